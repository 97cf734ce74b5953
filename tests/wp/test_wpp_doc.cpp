// Tests of whole WordPerfect documents read into trees, each built byte by byte and compared as a tree.
#include <map>
#include <string>
#include <vector>

#include "tests/support/golden.h"
#include "tests/wp/wp_fixture.h"

using namespace wpw;

namespace {

// What a case's expected tree in golden/trees.txt shows.
enum Shown : bool { Sections = false, Whole = true };

struct Doc {
  const char* name;
  Bytes body;
  Shown shown;  // the paragraph block of every section, or the whole tree
};

// The expected trees of golden/trees.txt by case name; rewritten from the actual ones with VANDRX_UPDATE_GOLDEN=1.
std::map<std::string, std::string> goldenTrees(const std::string& actual) {
  std::map<std::string, std::string> trees;
  std::string text = TEST_F_Golden("tests/wp/golden/trees.txt", actual);
  std::string name;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size() - 1;
    std::string line = text.substr(at, end + 1 - at);
    if (line.rfind("==== ", 0) == 0) name = line.substr(5, line.size() - 6);
    else trees[name] += line;
    at = end + 1;
  }
  return trees;
}

uint16_t hashOf(const char* name) {
  uint16_t h = 0;
  WPX_F_HashFontName(name, &h);
  return h;
}

// The printed paragraph blocks of every section, or the whole tree.
std::string sections(WpRead& r, bool whole) {
  if (whole) return r.tree();
  std::string out;
  CtmNode* block = r.root->subTree;
  for (int32_t i = 0; i < CTM_F_BlockLength(r.context, block); ++i) {
    CtmNode* n = CTM_F_BlockElement(r.context, block, i);
    while (n && !(n->opcode == CtmOpBlock && CTM_F_BlockOpcode(r.context, n) == CtmBlkCompound)) n = n->subTree;
    out += n ? TEST_F_PrintTree(n) : std::string("(none)\n");
  }
  return out;
}

// The tree a case reads to, after checking that it reads without a message and leaves no block.
std::string readCase(const Doc& d) {
  SCOPED_TRACE(d.name);
  unsigned long live = CDA_F_LiveBlocks();
  std::string got;
  {
    WpRead r;
    EXPECT_EQ(r.read(document(d.body).bytes()), 0) << r.recorder.texts();
    got = sections(r, d.shown == Whole);
    EXPECT_EQ(r.recorder.texts(), "");
  }
  EXPECT_EQ(CDA_F_LiveBlocks(), live);
  return got;
}

TEST(WpDocument, Trees) {
  const Doc docs[] = {
      // This gave one paragraph holding both words, the second run glued to the first.
      {"text, hard return, text", cat({text("Hello"), hardReturn(), text("World")}), Sections},
      {"two hard returns", cat({text("A"), hardReturn(), hardReturn(), text("B"), hardReturn()}), Sections},
      {"bold, italic, underline", cat({text("plain "), attrOn(12), text("bold"), attrOff(12), attrOn(8), text("it"),
                                        attrOff(8), attrOn(14), text("under"), attrOff(14), hardReturn()}), Sections},
      {"fonts and sizes", cat({fontChange(600, hashOf("Helvetica")), text("Helv"), fontChange(1000, hashOf("Times Roman Bold")),
                                text("Big"), hardReturn()}), Sections},
      {"margins", cat({margins(1200, 600), text("Wide"), hardReturn()}), Sections},
      {"tabs", cat({tabSet({{1200, 0}, {2400, 3}}), text("a"), tab(), text("b"), hardReturn()}), Sections},
      {"justification", cat({justification(2), text("Centre"), hardReturn(), justification(0), text("Left"), hardReturn()}), Sections},
      {"header and footer", cat({headerFooter(0, 1, 600, text("Head")), headerFooter(2, 1, 600, text("Foot")),
                                  text("Body"), hardReturn()}), Whole},
      {"footnote", cat({text("Noted"), footnote(text("The note")), text(" here"), hardReturn()}), Sections},
      {"page number", cat({text("Page "), pageNumber(), hardReturn()}), Sections},
      {"extended characters", cat({text("caf"), extChar(1, 41), text(" "), extChar(8, 1), extChar(3, 9), extChar(6, 250), hardReturn()}), Sections},
      {"heading", cat({headingMark(1), text("Title"), hardReturn(), text("Body"), hardReturn()}), Sections},
      {"a paragraph of codes only is removed", cat({text("A"), hardReturn(), lineHeight(0), hardReturn(), text("B")}), Sections},
      {"indent after two tabs erases them", cat({tab(), tab(), indent(1200), text("Indented"), hardReturn()}), Sections},
      // A comment is hidden text: the hard return inside it goes, the Latin-1 character stays as its byte, the
      // typographic bullet (a Symbol character) is left out.
      {"comment", cat({text("x"), embedded(cat({text("hid"), byte(0x0A), extChar(1, 41), extChar(4, 0), text("den")})), hardReturn()}), Sections},
      // The paper size changes on the second page, so the new section starts at the hard page after it.
      {"page size change starts a section at the next hard page",
       cat({text("One"), byte(0x0C), text("Two"), paperForm(16800, 10200), byte(0x0C), text("Three")}), Whole},
      {"soft return, hard space, hyphens", cat({text("a"), byte(0x0D), text("b"), byte(0xA0), text("c"), byte(0xA9), text("d"), byte(0xAC), text("e")}), Sections},
      {"empty document", Bytes{}, Whole},
  };
  std::string all;
  std::vector<std::string> got;
  for (const Doc& d : docs) {
    got.push_back(readCase(d));
    all += std::string("==== ") + d.name + "\n" + got.back();
  }
  std::map<std::string, std::string> expected = goldenTrees(all);
  ASSERT_FALSE(expected.empty()) << "tests/wp/golden/trees.txt is missing";
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], expected[docs[i].name]) << docs[i].name;
  EXPECT_EQ(expected.size(), got.size());
}

// The margin minima of a section come from the Paragraph below a HeaderLevel entry; reading the HeaderLevel's own
// object as a Paragraph gave minima from its level number and the bytes after it.
TEST(WpDocument, HeadingParagraphGivesTheSectionMargins) {
  WpRead r;
  ASSERT_EQ(r.read(document(cat({headingMark(0), text("Only a heading"), hardReturn()})).bytes()), 0);
  auto* page = static_cast<CtmPageLayout*>(CTM_F_BlockElement(r.context, r.root->subTree, 0)->object);
  EXPECT_EQ(page->leftMargin, 69000);
  EXPECT_EQ(page->textWidth, 612000 - 2 * 69000);
}

// Tab codes before an indent are found token by token: a 0xC1 byte inside another code is no tab. Erasing
// by byte cut nine bytes from the middle of the font code and its neighbour, and the text after them was lost.
TEST(WpDocument, TabErasureWalksByToken) {
  Bytes font = fontChange(600, 1);
  put(font, 31, 0xC1, 1);
  WpRead r;
  ASSERT_EQ(r.read(document(cat({tab(), font, tab(), indent(1200), text("Indented"), hardReturn()})).bytes()), 0);
  std::string tree = r.tree();
  EXPECT_NE(tree.find("Text \"Indented\""), std::string::npos) << tree;
  EXPECT_EQ(tree.find("Break code=7012"), std::string::npos) << tree;
}

// The text of comments and of every run is copied into the tree: the file image is gone when the tree is read
// (under AddressSanitizer a borrowed text here is a use after free).
TEST(WpDocument, TextOutlivesTheFileImage) {
  WpRead r;
  ASSERT_EQ(r.read(document(cat({embedded(text("kept")), text("run"), hardReturn()})).bytes()), 0);
  std::string tree = r.tree();
  EXPECT_NE(tree.find("Text \"kept\" flags=owned"), std::string::npos) << tree;
  EXPECT_NE(tree.find("Text \"run\" flags=owned"), std::string::npos) << tree;
}

}  // namespace
