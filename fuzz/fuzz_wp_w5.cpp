// libFuzzer target: arbitrary bytes read by the WordPerfect reader and the tree written by the Word 5 writer.
#include "fuzz/fuzz_reader.h"
#include "w5/w5b.h"
#include "wp/wpp.h"

const CmsIdentity CMS_Identity = {"SEPMOX", "2.9-9"};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return FUZZ_F_Reader(WPP_F_ReadDocument, WPP_F_Dispose, "fuzz.wp", nullptr, data, size, W5B_F_WriteDocument,
                       "/tmp/fuzz-wp-w5.w5");
}
