// libFuzzer target: the whole Word 5 front end on arbitrary bytes, from the read to the last aggregate.
#include "allg/cms.h"
#include "fuzz/fuzz_frontend.h"
#include "w5/w5p.h"

const CmsIdentity CMS_Identity = {"SEPVEN", "2.9-9"};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const FuzzFrontEnd sepven{"/tmp/fuzz-sepven-XXXXXX.doc", 4, W5P_F_ReadDocument, W5P_F_Dispose, ".txt", "WORD5",
                                   OpenBinary};
  return FUZZ_F_FrontEnd(sepven, data, size);
}
