// Test back end built on the back-end framework: its write callback prints the tree it receives.
#include "allg/cms.h"
#include "ddif/ddp.h"
#include "tests/support/print_writer.h"

const CmsIdentity CMS_Identity = {"PRINTBE", "1.0"};

static const char formatName[] = "PRINT";
static const char defaultExtension[] = ".tree";

DDP_EXPORT CdaStatus PRINTBE(const uint32_t* one, const ItemListEntry* items, void*, const uint32_t* kernelContext,
                             void*) {
  return DDP_F_Convert(one, items, kernelContext, TEST_F_WriteTree, formatName, defaultExtension, WriteText);
}

DDP_EXPORT int WEP(int) { return 1; }
