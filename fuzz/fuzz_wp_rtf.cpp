// libFuzzer target: arbitrary bytes read by the WordPerfect reader and the tree written by the RTF writer.
#include "fuzz/fuzz_reader.h"
#include "rtf/rtb.h"
#include "wp/wpp.h"

const CmsIdentity CMS_Identity = {"KIMX", "3.0-2"};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return FUZZ_F_Reader(WPP_F_ReadDocument, WPP_F_Dispose, "fuzz.wp", nullptr, data, size, RTB_F_WriteDocument,
                       "/tmp/fuzz-wp-rtf.rtf");
}
