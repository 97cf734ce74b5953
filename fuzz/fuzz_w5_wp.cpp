// libFuzzer target: arbitrary bytes read by the Word 5 reader and the tree written by the WordPerfect writer.
#include "fuzz/fuzz_reader.h"
#include "w5/w5p.h"
#include "wp/wpb.h"

const CmsIdentity CMS_Identity = {"TALMOX", "2.9-9"};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return FUZZ_F_Reader(W5P_F_ReadDocument, W5P_F_Dispose, "fuzz.doc", nullptr, data, size, WPB_F_WriteDocument,
                       "/tmp/fuzz-w5-wp.wp");
}
