// The bundled sample document reads to a tree with its heading, text, footnote and header.
#include "tests/wp/wp_fixture.h"
#include "tests/wp/wp_sample.h"
#include "tests/support/message_recorder.h"

#include <algorithm>
#include <string>

namespace {

TEST(WpSample, ReadsToATree) {
  unsigned long live = CDA_F_LiveBlocks();
  {
    WpRead r;
    ASSERT_EQ(r.read(wpw::sampleDocument(), "sample.wp"), 0) << r.recorder.texts();
    std::string tree = r.tree();
    for (const char* part : {"Text \"Vandrx sample\"", "HeaderLevel level=1", "name=\"Helvetica\" flags=bold",
                             "Text \"A WordPerfect sample\"", "name=\"Times-Roman\"", "flags=italic",
                             "Enhancement code=5004", "Text \"\\xE9\"", "Footnote", "Text \"A footnote of the sample.\"",
                             "alignment=2", "VarRef standardVariable=1", "Window"})
      EXPECT_NE(tree.find(part), std::string::npos) << part << "\n" << tree;
    EXPECT_EQ(r.recorder.texts(), "");
  }
  EXPECT_EQ(CDA_F_LiveBlocks(), live);
}

// The file the README converts is the generator's output, byte for byte.
TEST(WpSample, BundledFileIsTheGeneratorsOutput) {
  std::string path = std::string(VANDRX_SOURCE_DIR) + "/samples/sample.wp";
  std::string bytes = TEST_F_ReadFile(path);
  wpw::Bytes expected = wpw::sampleDocument();
  ASSERT_EQ(bytes.size(), expected.size()) << path;
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), reinterpret_cast<const uint8_t*>(bytes.data())));
}

}  // namespace
