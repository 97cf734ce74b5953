// libFuzzer target: arbitrary bytes read by the WordPerfect reader and the tree written by the writer.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "allg/cbo.h"
#include "allg/cms.h"
#include "allg/ctm.h"
#include "platform/cda/cda.h"
#include "platform/win/win.h"
#include "wp/wpb.h"
#include "wp/wpp.h"

const CmsIdentity CMS_Identity = {"TALMOX", "2.9-6"};

static void quietSink(const char*, const char*, unsigned) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (WIN_F_SetMessageSink(quietSink), true);
  (void)quiet;
  unsigned long live = CDA_F_LiveBlocks();
  CnvContext* context = CBO_F_NewContext();
  CMS_F_Init(context, nullptr, nullptr, nullptr);
  CBO_F_InitOptions(context);
  CTM_F_Init(context);
  static const uint8_t empty[1] = {0};
  FILE* stream = fmemopen(const_cast<uint8_t*>(size ? data : empty), size ? size : 1, "rb");
  CtmNode* root = nullptr;
  if (stream) {
    WPP_F_ReadDocument(stream, "fuzz.wp", &root, context);
    std::fclose(stream);
  }
  WPP_F_Dispose(context);
  // The writer's output goes to a temporary file, as a destination would.
  if (root) {
    if (FILE* out = std::tmpfile()) {
      WPB_F_WriteDocument(out, "fuzz-out.wp", &root, context);
      std::fclose(out);
    }
    CTM_F_DisposeTree(context, root);
  }
  CTM_F_Exit(context);
  CBO_F_FreeOptions(context, 0);
  CMS_F_Exit(context, 1);
  CBO_F_FreeContext(context);
  if (CDA_F_LiveBlocks() != live) __builtin_trap();
  return 0;
}
