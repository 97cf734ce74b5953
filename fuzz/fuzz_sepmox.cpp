// libFuzzer target: reads arbitrary bytes with the Word 5 reader and writes the tree with the Word 5 writer.
#include "fuzz/fuzz_reader.h"
#include "w5/w5b.h"
#include "w5/w5p.h"

const CmsIdentity CMS_Identity = {"SEPMOX", "2.9-9"};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Pictures of the document would be written beside the destination: it lies in the temporary directory.
  return FUZZ_F_Reader(W5P_F_ReadDocument, W5P_F_Dispose, "fuzz.doc", nullptr, data, size, W5B_F_WriteDocument,
                       "/tmp/fuzz-sepmox.w5");
}
