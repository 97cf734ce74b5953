// Round trips: documents read by the Word 5 reader, written by the writer and read back to the same tree.
#include <fstream>
#include <iterator>

#include "tests/w5b/w5b_fixture.h"

using namespace w5w;

namespace {

Bytes fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(W5bRoundTrip, Explore) {
  std::string path = std::string(VANDRX_SOURCE_DIR) + "/../shared/corpus/word5/gsm0320.doc";
  Bytes source = fileBytes(path);
  if (source.empty()) GTEST_SKIP() << "corpus not found";
  W5Read first;
  ASSERT_EQ(first.read(source, "gsm0320.doc"), 0);
  W5Write w;
  Bytes written = w.write(first.root, "gsm0320.w5");
  EXPECT_EQ(w.result, 0) << w.recorder.texts();
  W5Read second;
  EXPECT_EQ(second.read(written, "gsm0320.doc"), 0) << second.recorder.texts();
  std::ofstream("/tmp/w5b_a.txt") << first.tree();
  std::ofstream("/tmp/w5b_b.txt") << second.tree();
  std::ofstream("/tmp/w5b_out.w5", std::ios::binary).write(reinterpret_cast<const char*>(written.data()), written.size());
}

}  // namespace
