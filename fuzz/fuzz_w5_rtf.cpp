// libFuzzer target: arbitrary bytes read by the Word 5 reader and the tree written by the RTF writer.
#include "fuzz/fuzz_reader.h"
#include "rtf/rtb.h"
#include "w5/w5p.h"

const CmsIdentity CMS_Identity = {"KIMX", "3.0-2"};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return FUZZ_F_Reader(W5P_F_ReadDocument, W5P_F_Dispose, "fuzz.doc", nullptr, data, size, RTB_F_WriteDocument,
                       "/tmp/fuzz-w5-rtf.rtf");
}
