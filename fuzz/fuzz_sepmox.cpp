// libFuzzer target: reads arbitrary bytes with the Word 5 reader and writes the tree with the Word 5 writer.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "allg/cbo.h"
#include "allg/cei.h"
#include "allg/cms.h"
#include "allg/ctm.h"
#include "platform/cda/cda.h"
#include "platform/win/win.h"
#include "w5/w5b.h"
#include "w5/w5p.h"

const CmsIdentity CMS_Identity = {"SEPMOX", "2.9-9"};

static void quietSink(const char*, const char*, unsigned) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (WIN_F_SetMessageSink(quietSink), true);
  (void)quiet;
  unsigned long live = CDA_F_LiveBlocks();
  CnvContext* context = CBO_F_NewContext();
  CMS_F_Init(context, nullptr, nullptr, nullptr);
  CBO_F_InitOptions(context);
  CTM_F_Init(context);
  CEI_F_Init(context);
  static const uint8_t empty[1] = {0};
  FILE* stream = fmemopen(const_cast<uint8_t*>(size ? data : empty), size ? size : 1, "rb");
  CtmNode* root = nullptr;
  if (stream) {
    W5P_F_ReadDocument(stream, "fuzz.doc", &root, context);
    std::fclose(stream);
  }
  W5P_F_Dispose(context);
  // Pictures of the document would be written beside the destination: it lies in the temporary directory.
  if (root) {
    FILE* out = std::tmpfile();
    if (out) {
      W5B_F_WriteDocument(out, "/tmp/fuzz-sepmox.w5", &root, context);
      std::fclose(out);
    }
    CTM_F_DisposeTree(context, root);
  }
  CEI_F_Exit(context);
  CTM_F_Exit(context);
  CBO_F_FreeOptions(context, 0);
  CMS_F_Exit(context, 1);
  CBO_F_FreeContext(context);
  if (CDA_F_LiveBlocks() != live) __builtin_trap();
  return 0;
}
