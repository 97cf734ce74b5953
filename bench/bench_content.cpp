// Benchmark: hands out a document of 100000 paragraphs through the front-end framework, as the kernel
// pulls it, and reports aggregates per second at several sizes to show the time grows linearly.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "allg/cms.h"
#include "allg/ctm.h"
#include "ddif/ddb_int.h"
#include "ddif/ddi.h"

const CmsIdentity CMS_Identity = {"TALVEN", "2.9-6"};

namespace {

long paragraphs = 0;

// A Compound block of paragraphs, each with a font and a text of 80 characters.
int16_t readTree(FILE*, const char*, CtmNode** root, CnvContext* c) {
  static const char text[] = "The quick brown fox jumps over the lazy dog, and then it runs far away from here.";
  CtmNode* block = CTM_F_CreateBlock(c, CtmBlkCompound);
  for (long i = 0; i < paragraphs; ++i)
    CTM_F_AppendBlock(c, block, CTM_F_CreateParagraph(c, CTM_F_CreateFont(c, CTM_F_CreateText(c, text), 12000, "Times-Roman", 0, 0)));
  *root = block;
  return 0;
}

int16_t releaseReader(CnvContext*) { return 0; }

}  // namespace

int main(int argc, char** argv) {
  long largest = argc > 1 ? std::atol(argv[1]) : 100000;
  char dir[] = "/tmp/vandrx-bench-XXXXXX";
  if (!mkdtemp(dir)) return 1;
  std::string source = std::string(dir) + "/doc.txt";
  if (FILE* f = std::fopen(source.c_str(), "w")) {
    std::fputs("document\n", f);
    std::fclose(f);
  }
  ItemListEntry items[] = {{static_cast<uint16_t>(source.size()), ItemSourceName, source.c_str()}, {0, ItemEnd, nullptr}};
  std::printf("%10s %12s %10s %14s\n", "paragraphs", "aggregates", "seconds", "aggregates/s");
  for (long n = largest / 8; n <= largest; n *= 2) {
    paragraphs = n;
    auto begin = std::chrono::steady_clock::now();
    void* handle = nullptr;
    if (DDB_F_Start(items, &handle, readTree, releaseReader, ".txt", "WORDP", OpenText) != ConvNormal) return 1;
    CdaHandle root = static_cast<FrontEndState*>(handle)->builder->root;
    unsigned long handed = 0;
    for (;;) {
      CdaHandle aggregate = 0;
      uint32_t type = 0;
      if (DDB_F_GETAGGR(&handle, &aggregate, &type) == ConvEndOfDocument) break;
      ++handed;
    }
    DDB_F_CLOSE(&handle);
    CDADELETEROOTAGGREGATE(root);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    std::printf("%10ld %12lu %10.3f %14.0f\n", n, handed, seconds, handed / seconds);
    if (n == largest) break;
    if (n * 2 > largest) n = largest / 2;
  }
  std::remove(source.c_str());
  rmdir(dir);
  return 0;
}
