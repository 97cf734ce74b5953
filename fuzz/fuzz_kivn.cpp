// libFuzzer target: the whole RTF front end on arbitrary bytes, from the read to the last aggregate.
#include "allg/cms.h"
#include "fuzz/fuzz_frontend.h"
#include "rtf/rtp.h"

const CmsIdentity CMS_Identity = {"KIVN", "3.0-2"};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Pictures stay in the tree: the fuzzer writes no image files.
  static const FuzzFrontEnd kivn{"/tmp/fuzz-kivn-XXXXXX.rtf", 4, RTP_F_ReadDocument, RTP_F_Dispose, ".rtf", "RTF",
                                 OpenText, "InlineImage"};
  return FUZZ_F_FrontEnd(kivn, data, size);
}
