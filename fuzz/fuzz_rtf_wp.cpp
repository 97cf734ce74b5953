// libFuzzer target: arbitrary bytes read by the RTF reader and the tree written by the WordPerfect writer.
#include "fuzz/fuzz_reader.h"
#include "rtf/rtp.h"
#include "wp/wpb.h"

const CmsIdentity CMS_Identity = {"TALMOX", "2.9-9"};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Pictures stay in the tree: the fuzzer writes no image files.
  return FUZZ_F_Reader(RTP_F_ReadDocument, RTP_F_Dispose, "fuzz.rtf", "InlineImage", data, size, WPB_F_WriteDocument,
                       "/tmp/fuzz-rtf-wp.wp");
}
