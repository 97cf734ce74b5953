// libFuzzer target: the whole WordPerfect front end on arbitrary bytes, from the read to the last aggregate.
#include "allg/cms.h"
#include "fuzz/fuzz_frontend.h"
#include "wp/wpp.h"

const CmsIdentity CMS_Identity = {"TALVEN", "2.9-6"};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const FuzzFrontEnd talven{"/tmp/fuzz-talven-XXXXXX.wp", 3, WPP_F_ReadDocument, WPP_F_Dispose, ".doc", "WORDP",
                                   OpenBinary};
  return FUZZ_F_FrontEnd(talven, data, size);
}
