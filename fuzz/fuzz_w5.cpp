// libFuzzer target: feeds arbitrary bytes to the Word 5 reader and frees what it built.
#include "fuzz/fuzz_reader.h"
#include "w5/w5p.h"

const CmsIdentity CMS_Identity = {"SEPVEN", "2.9-9"};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return FUZZ_F_Reader(W5P_F_ReadDocument, W5P_F_Dispose, "fuzz.doc", nullptr, data, size);
}
