// Entry of the SEPMOX library: one whole conversion from the kernel's aggregates to the destination file.
#include "ddif/ddp.h"
#include "w5/w5b.h"

static const char formatName[] = "Word5";
static const char defaultExtension[] = ".w5";

DDP_EXPORT CdaStatus SEPMOX(const uint32_t* one, const ItemListEntry* items, void*, const uint32_t* kernelContext,
                         void*) {
  return DDP_F_Convert(one, items, kernelContext, W5B_F_WriteDocument, formatName, defaultExtension, WriteBinary);
}

// Exit procedure of the library: nothing to release.
DDP_EXPORT int WEP(int) { return 1; }
