// libFuzzer target: feeds arbitrary bytes to the RTF reader and frees what it built.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "allg/cbo.h"
#include "allg/cms.h"
#include "allg/ctm.h"
#include "platform/cda/cda.h"
#include "platform/win/win.h"
#include "rtf/rtp.h"

const CmsIdentity CMS_Identity = {"KIVN", "3.0-2"};

static void quietSink(const char*, const char*, unsigned) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (WIN_F_SetMessageSink(quietSink), true);
  (void)quiet;
  unsigned long live = CDA_F_LiveBlocks();
  CnvContext* context = CBO_F_NewContext();
  CMS_F_Init(context, nullptr, nullptr, nullptr);
  CBO_F_InitOptions(context);
  // Pictures stay in the tree: the fuzzer writes no image files.
  CBO_F_SetOption(context, "InlineImage", 11);
  CTM_F_Init(context);
  // fmemopen refuses an empty buffer; a one-byte stream of it reads as a file too short to be a document.
  static const uint8_t empty[1] = {0};
  FILE* stream = fmemopen(const_cast<uint8_t*>(size ? data : empty), size ? size : 1, "rb");
  CtmNode* root = nullptr;
  if (stream) {
    RTP_F_ReadDocument(stream, "fuzz.rtf", &root, context);
    std::fclose(stream);
  }
  if (root) CTM_F_DisposeTree(context, root);
  RTP_F_Dispose(context);
  CTM_F_Exit(context);
  CBO_F_FreeOptions(context, 0);
  CMS_F_Exit(context, 1);
  CBO_F_FreeContext(context);
  if (CDA_F_LiveBlocks() != live) __builtin_trap();
  return 0;
}
