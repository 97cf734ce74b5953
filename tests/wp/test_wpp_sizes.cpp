// Relative size codes that repeat without end keep the font size within bounds.
#include "tests/wp/wp_fixture.h"
#include "tests/wp/wp_writer.h"

namespace {

using namespace wpw;

// Twenty "extra large" codes in a row multiplied the size past 32 bits (undefined behaviour).
TEST(WpSizes, RepeatedRelativeSizesStayBounded) {
  Bytes body;
  for (int i = 0; i < 20; ++i) body = cat({body, attrOn(0)});
  body = cat({body, text("huge"), hardReturn()});
  unsigned long live = CDA_F_LiveBlocks();
  {
    WpRead r;
    ASSERT_EQ(r.read(document(body).bytes(), "sizes.wp"), 0) << r.recorder.texts();
    std::string tree = r.tree();
    EXPECT_NE(tree.find("Text \"huge\""), std::string::npos) << tree;
    EXPECT_NE(tree.find("size=10000000"), std::string::npos) << tree;
  }
  EXPECT_EQ(CDA_F_LiveBlocks(), live);
}

}  // namespace
