// Entry of the TALMOX library: one whole conversion from the kernel's aggregates to the destination file.
#include "ddif/ddp.h"
#include "wp/wpb.h"

static const char formatName[] = "WORDP";
static const char defaultExtension[] = ".wp";

DDP_EXPORT CdaStatus TALMOX(const uint32_t* one, const ItemListEntry* items, void*, const uint32_t* kernelContext,
                         void*) {
  return DDP_F_Convert(one, items, kernelContext, WPB_F_WriteDocument, formatName, defaultExtension, WriteBinary);
}

// Exit procedure of the library: nothing to release.
DDP_EXPORT int WEP(int) { return 1; }
