// libFuzzer target: feeds arbitrary bytes to the WordPerfect reader and frees what it built.
#include "fuzz/fuzz_reader.h"
#include "wp/wpp.h"

const CmsIdentity CMS_Identity = {"TALVEN", "2.9-6"};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return FUZZ_F_Reader(WPP_F_ReadDocument, WPP_F_Dispose, "fuzz.wp", nullptr, data, size);
}
