// Through the kernel: cdaconv writes Word 5 files from WordPerfect and Word 5 sources that the reader reads back.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/w5b/w5b_fixture.h"

using namespace w5w;

namespace {

Bytes fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Today the back end hands the writer the document's text: the written file holds it.
TEST(W5bKernel, CdaconvConvertsToWord5) {
  setenv("CDA_LIBRARY_PATH", VANDRX_LIBRARY_DIR, 1);
  const struct {
    std::string source;
    const char* word;  // a word of the source's text
  } cases[] = {
      {std::string(VANDRX_SOURCE_DIR) + "/samples/sample.wp", nullptr},
      {std::string(VANDRX_SOURCE_DIR) + "/../shared/corpus/word5/gsm0320.doc", "Recommendation"},
      {std::string(VANDRX_SOURCE_DIR) + "/../shared/corpus/wp5/tika-51.wp", nullptr},
  };
  std::string dir = TEST_F_TempDir();
  ASSERT_FALSE(dir.empty());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    if (!std::filesystem::exists(c.source)) {
      std::printf("skipped %s: not found\n", c.source.c_str());
      continue;
    }
    std::string destination = dir + "/out.w5";
    std::string command = std::string(VANDRX_LIBRARY_DIR) + "/cdaconv '" + c.source + "' '" + destination + "' 2>" + dir + "/err";
    EXPECT_EQ(std::system(command.c_str()), 0) << TEST_F_ReadFile(dir + "/err");
    Bytes written = fileBytes(destination);
    EXPECT_EQ(written.size() % W5PageSize, 0u);
    W5Read r;
    EXPECT_EQ(r.read(written, "out.doc"), 0) << r.recorder.texts();
    W5File f{written};
    EXPECT_GT(f.textLength(), 2u);
    if (c.word) {
      EXPECT_NE(f.text().find(c.word), std::string::npos);
    }
    std::filesystem::remove(destination);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
