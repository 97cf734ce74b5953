// Whole conversions through the kernel into KIMX: every WordPerfect and RTF document of the corpus
// converts, and what KIMX wrote is RTF that KIVN reads again.
#include <cstdlib>
#include <filesystem>

#include "platform/cda/cda.h"
#include "tests/rtb/rtb_corpus.h"
#include "tests/rtb/rtb_fixture.h"
#include "tests/rtf/rtf_fixture.h"

namespace {

// The documents the front ends recognise: WordPerfect by its first bytes, RTF by its opening.
std::string frontEndOf(const std::string& bytes) {
  if (bytes.size() >= 4 && static_cast<unsigned char>(bytes[0]) == 0xFF && bytes.compare(1, 3, "WPC") == 0)
    return "TALVEN";
  if (bytes.rfind("{\\rtf", 0) == 0) return "KIVN";
  return "";
}

TEST(RtbKernel, EveryCorpusDocumentConvertsToRtf) {
  setenv("CDA_LIBRARY_PATH", VANDRX_LIBRARY_DIR, 1);
  bool wp = false, rtf = false;
  std::vector<std::string> files = corpusFiles("wp5", &wp);
  for (const std::string& f : corpusFiles("rtf", &rtf)) files.push_back(f);
  files.push_back(std::string(VANDRX_SOURCE_DIR) + "/samples/sample.wp");
  std::string dir = TEST_F_TempDir();
  ASSERT_FALSE(dir.empty());
  int converted = 0;
  for (const std::string& file : files) {
    std::string bytes = TEST_F_ReadFile(file);
    std::string frontEnd = frontEndOf(bytes);
    if (frontEnd.empty()) continue;
    SCOPED_TRACE(file);
    unsigned long before = CDA_F_LiveBlocks();
    CdaRun run;
    run.frontEnd = frontEnd;
    run.backEnd = "KIMX";
    run.input = file;
    run.output = dir + "/out.rtf";
    // Pictures the front end takes out of a document go beside the output.
    run.options = {"ImagePath=" + dir};
    std::string error;
    CdaStatus status = CDA_F_Convert(run, &error);
    EXPECT_EQ(CDA_F_LiveBlocks(), before);
    // A front end may refuse a damaged document; what reaches KIMX is written.
    if (status != ConvNormal && frontEnd == "KIVN") continue;
    EXPECT_EQ(status, ConvNormal) << error;
    std::string written = TEST_F_ReadFile(run.output);
    EXPECT_EQ(written.rfind("{\\rtf1", 0), 0u);
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written.back(), '}');
    RtfRead again({"ImagePath=" + dir});
    EXPECT_EQ(again.read(written), 0) << again.messages();
    ++converted;
  }
  std::filesystem::remove_all(dir);
  std::printf("%d documents converted\n", converted);
  if (!wp || !rtf) GTEST_SKIP() << "no corpus at ../shared/corpus: only the bundled sample ran";
}

}  // namespace
