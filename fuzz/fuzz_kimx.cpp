// libFuzzer target: arbitrary bytes read by the RTF reader and the tree written by the RTF writer.
#include "fuzz/fuzz_reader.h"
#include "rtf/rtb.h"
#include "rtf/rtp.h"

const CmsIdentity CMS_Identity = {"KIMX", "3.0-2"};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Pictures stay in the tree: the fuzzer writes no image files.
  return FUZZ_F_Reader(RTP_F_ReadDocument, RTP_F_Dispose, "fuzz.rtf", "InlineImage", data, size, RTB_F_WriteDocument,
                       "/tmp/fuzz-kimx.rtf");
}
