// Entry of the KIMX library: one whole conversion from the kernel's aggregates to the destination file.
#include "ddif/ddp.h"
#include "rtf/rtb.h"

static const char formatName[] = "RTF";
static const char defaultExtension[] = ".rt";

DDP_EXPORT CdaStatus KIMX(const uint32_t* one, const ItemListEntry* items, void*, const uint32_t* kernelContext,
                         void*) {
  return DDP_F_Convert(one, items, kernelContext, RTB_F_WriteDocument, formatName, defaultExtension, WriteText);
}

// Exit procedure of the library: nothing to release.
DDP_EXPORT int WEP(int) { return 1; }
