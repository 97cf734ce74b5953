// Tests of whole WordPerfect documents read into trees, each built byte by byte and compared as a tree.
#include <cstdlib>

#include "tests/wp/wp_fixture.h"

using namespace wpw;

namespace {

struct Doc {
  const char* name;
  Bytes body;
  const char* tree;  // the paragraph block of the first section, or the whole tree when it starts with "Language"
};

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

void check(const Doc& d) {
  SCOPED_TRACE(d.name);
  unsigned long live = CDA_F_LiveBlocks();
  {
    WpRead r;
    ASSERT_EQ(r.read(document(d.body).bytes()), 0) << r.recorder.texts();
    std::string got = sections(r, std::string(d.tree).rfind("Language", 0) == 0);
    if (std::getenv("WP_PRINT")) std::printf("==== %s\n%s", d.name, got.c_str());
    EXPECT_EQ(got, d.tree);
    EXPECT_EQ(r.recorder.texts(), "");
  }
  EXPECT_EQ(CDA_F_LiveBlocks(), live);
}

TEST(WpDocument, Trees) {
  const Doc docs[] = {
      // This gave one paragraph holding both words, the second run glued to the first.
      {"text, hard return, text", cat({text("Hello"), hardReturn(), text("World")}), R"(Block Compound
  [0] Paragraph rightIndent=0 leftIndent=0 firstIndent=0 leading=13200 spaceBefore=0 spaceAfter=0 alignment=3 keepLines=0 paragraphKind=0 flags=autoLeading
    Block Compound
      [0] Font size=12000 name="Courier" flags=nameOwned
        Block Compound
          [0] Text "Hello" flags=owned
  [1] Paragraph rightIndent=0 leftIndent=0 firstIndent=0 leading=13200 spaceBefore=0 spaceAfter=0 alignment=3 keepLines=0 paragraphKind=0 flags=autoLeading
    Block Compound
      [0] Font size=12000 name="Courier" flags=nameOwned
        Block Compound
          [0] Text "World" flags=owned
)"},
      {"two hard returns", cat({text("A"), hardReturn(), hardReturn(), text("B"), hardReturn()}), R"(Block Compound
  [0] Paragraph rightIndent=0 leftIndent=0 firstIndent=0 leading=13200 spaceBefore=0 spaceAfter=13200 alignment=3 keepLines=0 paragraphKind=0 flags=autoLeading
    Block Compound
      [0] Font size=12000 name="Courier" flags=nameOwned
        Block Compound
          [0] Text "A" flags=owned
  [1] Paragraph rightIndent=0 leftIndent=0 firstIndent=0 leading=13200 spaceBefore=0 spaceAfter=0 alignment=3 keepLines=0 paragraphKind=0 flags=autoLeading
    Block Compound
      [0] Font size=12000 name="Courier" flags=nameOwned
        Block Compound
          [0] Text "B" flags=owned
)"},
      {"bold, italic, underline", cat({text("plain "), attrOn(12), text("bold"), attrOff(12), attrOn(8), text("it"),
                                        attrOff(8), attrOn(14), text("under"), attrOff(14), hardReturn()}), R"(Block Compound
  [0] Paragraph rightIndent=0 leftIndent=0 firstIndent=0 leading=13200 spaceBefore=0 spaceAfter=0 alignment=3 keepLines=0 paragraphKind=0 flags=autoLeading
    Block Compound
      [0] Font size=12000 name="Courier" flags=nameOwned
        Block Compound
          [0] Text "plain " flags=owned
      [1] Font size=12000 name="Courier" flags=bold|nameOwned
        Block Compound
          [0] Text "bold" flags=owned
      [2] Font size=12000 name="Courier" flags=italic|nameOwned
        Block Compound
          [0] Text "it" flags=owned
      [3] Font size=12000 name="Courier" flags=nameOwned
        Enhancement code=5004
          Block Compound
            [0] Text "under" flags=owned
)"},
      {"fonts and sizes", cat({fontChange(600, hashOf("Helvetica")), text("Helv"), fontChange(1000, hashOf("Times Roman Bold")),
                                text("Big"), hardReturn()}), R"(Block Compound
  [0] Paragraph rightIndent=0 leftIndent=0 firstIndent=0 leading=13200 spaceBefore=0 spaceAfter=0 alignment=3 keepLines=0 paragraphKind=0 flags=autoLeading
    Block Compound
      [0] Font size=12500 name="Helvetica" flags=nameOwned
        Block Compound
          [0] Text "Helv" flags=owned
      [1] Font size=22500 name="Times-Roman" flags=bold|nameOwned
        Block Compound
          [0] Text "Big" flags=owned
)"},
      {"margins", cat({margins(1200, 600), text("Wide"), hardReturn()}), R"(Block Compound
  [0] Paragraph rightIndent=0 leftIndent=0 firstIndent=0 leading=13200 spaceBefore=0 spaceAfter=0 alignment=3 keepLines=0 paragraphKind=0 flags=autoLeading
    Block Compound
      [0] Font size=12000 name="Courier" flags=nameOwned
        Block Compound
          [0] Text "Wide" flags=owned
)"},
      {"tabs", cat({tabSet({{1200, 0}, {2400, 3}}), text("a"), tab(), text("b"), hardReturn()}), R"(Block Compound
  [0] Paragraph rightIndent=0 leftIndent=0 firstIndent=0 leading=13200 spaceBefore=0 spaceAfter=0 alignment=3 keepLines=0 paragraphKind=0 flags=autoLeading
    TabLayout stops=[3000/0/  75000/3/ ] name=".," flags=nameOwned|stopsOwned
      Block Compound
        [0] Font size=12000 name="Courier" flags=nameOwned
          Block Compound
            [0] Text "a" flags=owned
            [1] Break code=7012
        [1] Font size=12000 name="Courier" flags=nameOwned
          Block Compound
            [0] Text "b" flags=owned
)"},
      {"justification", cat({justification(2), text("Centre"), hardReturn(), justification(0), text("Left"), hardReturn()}), R"(Block Compound
  [0] Paragraph rightIndent=0 leftIndent=0 firstIndent=0 leading=13200 spaceBefore=0 spaceAfter=0 alignment=2 keepLines=0 paragraphKind=0 flags=autoLeading
    Block Compound
      [0] Font size=12000 name="Courier" flags=nameOwned
        Block Compound
          [0] Text "Centre" flags=owned
  [1] Paragraph rightIndent=0 leftIndent=0 firstIndent=0 leading=13200 spaceBefore=0 spaceAfter=0 alignment=0 keepLines=0 paragraphKind=0 flags=autoLeading
    Block Compound
      [0] Font size=12000 name="Courier" flags=nameOwned
        Block Compound
          [0] Text "Left" flags=owned
)"},
      {"header and footer", cat({headerFooter(0, 1, 600, text("Head")), headerFooter(2, 1, 600, text("Foot")),
                                  text("Body"), hardReturn()}), R"(Language code=8003
  Block Compound
    [0] PageLayout columns=1 lineNumberStart=1 lineNumberStep=50 pageHeight=792000 pageWidth=612000 leftMargin=69000 topMargin=120000 textHeight=552000 textWidth=474000 gutter=0 columnSpacing=35400 lineNumberDistance=28000 pageKind=1
      TabLayout stops=[-69000/0/  -37000/0/  -5000/0/  27000/0/  59000/0/  91000/0/  123000/0/  155000/0/  187000/0/  219000/0/  251000/0/  283000/0/  315000/0/  347000/0/  379000/0/  411000/0/  443000/0/  475000/0/  507000/0/ ] name=".," flags=nameOwned|stopsOwned
        Block Page
          [0] Window horizontal=69000 vertical=72000 height=36000 width=474000 pageKind=1 role=1
            Block Compound
              [0] Paragraph rightIndent=0 leftIndent=0 firstIndent=0 leading=13200 spaceBefore=0 spaceAfter=0 alignment=3 keepLines=0 paragraphKind=0 flags=autoLeading
                Block Compound
                  [0] Font size=12000 name="Courier" flags=nameOwned
                    Block Compound
                      [0] Text "Head" flags=owned
          [1] Window horizontal=69000 vertical=732000 height=36000 width=474000 pageKind=1 role=2
            Block Compound
              [0] Paragraph rightIndent=0 leftIndent=0 firstIndent=0 leading=13200 spaceBefore=0 spaceAfter=0 alignment=3 keepLines=0 paragraphKind=0 flags=autoLeading
                Block Compound
                  [0] Font size=12000 name="Courier" flags=nameOwned
                    Block Compound
                      [0] Text "Foot" flags=owned
          [sub] Block Compound
            [0] Paragraph rightIndent=0 leftIndent=0 firstIndent=0 leading=13200 spaceBefore=0 spaceAfter=0 alignment=3 keepLines=0 paragraphKind=0 flags=autoLeading
              Block Compound
                [0] Font size=12000 name="Courier" flags=nameOwned
                  Block Compound
                    [0] Text "Body" flags=owned
)"},
      {"footnote", cat({text("Noted"), footnote(text("The note")), text(" here"), hardReturn()}), R"(Block Compound
  [0] Paragraph rightIndent=0 leftIndent=0 firstIndent=0 leading=13200 spaceBefore=0 spaceAfter=0 alignment=3 keepLines=0 paragraphKind=0 flags=autoLeading
    Block Compound
      [0] Font size=12000 name="Courier" flags=nameOwned
        Block Compound
          [0] Text "Noted" flags=owned
          [1] Font size=7200 name="Courier" flags=nameOwned
            Enhancement code=5008
              VarRef standardVariable=5
          [2] Footnote
            Font size=7200 name="Courier" flags=nameOwned
              Enhancement code=5000
                Block Compound
                  [0] Paragraph rightIndent=0 leftIndent=0 firstIndent=0 leading=13200 spaceBefore=0 spaceAfter=0 alignment=3 keepLines=0 paragraphKind=0 flags=autoLeading
                    Block Compound
                      [0] Font size=12000 name="Courier" flags=nameOwned
                        Block Compound
                          [0] Text "The note" flags=owned
      [1] Font size=12000 name="Courier" flags=nameOwned
        Block Compound
          [0] Text " here" flags=owned
)"},
      {"page number", cat({text("Page "), pageNumber(), hardReturn()}), R"(Block Compound
  [0] Paragraph rightIndent=0 leftIndent=0 firstIndent=0 leading=13200 spaceBefore=0 spaceAfter=0 alignment=3 keepLines=0 paragraphKind=0 flags=autoLeading
    Block Compound
      [0] Font size=12000 name="Courier" flags=nameOwned
        Block Compound
          [0] Text "Page " flags=owned
          [1] VarRef standardVariable=1
)"},
      {"extended characters", cat({text("caf"), extChar(1, 41), text(" "), extChar(8, 1), extChar(3, 9), extChar(6, 250), hardReturn()}), R"(Block Compound
  [0] Paragraph rightIndent=0 leftIndent=0 firstIndent=0 leading=13200 spaceBefore=0 spaceAfter=0 alignment=3 keepLines=0 paragraphKind=0 flags=autoLeading
    Block Compound
      [0] Font size=12000 name="Courier" flags=nameOwned
        Block Compound
          [0] Text "caf" flags=owned
          [1] Text "\xE9" flags=owned
          [2] Text " " flags=owned
          [3] CharSet code=2
            Text "a" flags=owned
          [4] CharSet code=1
            Text "x" flags=owned
          [5] Text "\xF0" flags=owned
)"},
      {"heading", cat({headingMark(1), text("Title"), hardReturn(), text("Body"), hardReturn()}), R"(Block Compound
  [0] HeaderLevel level=2
    Paragraph rightIndent=0 leftIndent=0 firstIndent=0 leading=13200 spaceBefore=0 spaceAfter=0 alignment=0 keepLines=0 paragraphKind=0 flags=autoLeading
      Block Compound
        [0] Font size=12000 name="Courier" flags=nameOwned
          Block Compound
            [0] Text "Title" flags=owned
  [1] Paragraph rightIndent=0 leftIndent=0 firstIndent=0 leading=13200 spaceBefore=0 spaceAfter=0 alignment=3 keepLines=0 paragraphKind=0 flags=autoLeading
    Block Compound
      [0] Font size=12000 name="Courier" flags=nameOwned
        Block Compound
          [0] Text "Body" flags=owned
)"},
      {"a paragraph of codes only is removed", cat({text("A"), hardReturn(), lineHeight(0), hardReturn(), text("B")}), R"(Block Compound
  [0] Paragraph rightIndent=0 leftIndent=0 firstIndent=0 leading=13200 spaceBefore=0 spaceAfter=13200 alignment=3 keepLines=0 paragraphKind=0 flags=autoLeading
    Block Compound
      [0] Font size=12000 name="Courier" flags=nameOwned
        Block Compound
          [0] Text "A" flags=owned
  [1] Paragraph rightIndent=0 leftIndent=0 firstIndent=0 leading=13200 spaceBefore=0 spaceAfter=0 alignment=3 keepLines=0 paragraphKind=0 flags=autoLeading
    Block Compound
      [0] Font size=12000 name="Courier" flags=nameOwned
        Block Compound
          [0] Text "B" flags=owned
)"},
      {"indent after two tabs erases them", cat({tab(), tab(), indent(1200), text("Indented"), hardReturn()}), R"(Block Compound
  [0] Paragraph rightIndent=0 leftIndent=0 firstIndent=0 leading=13200 spaceBefore=0 spaceAfter=0 alignment=3 keepLines=0 paragraphKind=0 flags=autoLeading
    Block Compound
      [0] Font size=12000 name="Courier" flags=nameOwned
        Block Compound
          [0] Text "Indented" flags=owned
)"},
      // A comment is left out: this gave an Enhancement 5010 holding "hid\xE9den", which the front end
      // hands out as body text.
      {"comment", cat({text("x"), embedded(cat({text("hid"), byte(0x0A), extChar(1, 41), extChar(4, 0), text("den")})), hardReturn()}), R"(Block Compound
  [0] Paragraph rightIndent=0 leftIndent=0 firstIndent=0 leading=13200 spaceBefore=0 spaceAfter=0 alignment=3 keepLines=0 paragraphKind=0 flags=autoLeading
    Block Compound
      [0] Font size=12000 name="Courier" flags=nameOwned
        Block Compound
          [0] Text "x" flags=owned
)"},
      // The paper size changes on the second page, so the new section starts at the hard page after it.
      {"page size change starts a section at the next hard page",
       cat({text("One"), byte(0x0C), text("Two"), paperForm(16800, 10200), byte(0x0C), text("Three")}), R"(Language code=8003
  Block Compound
    [0] PageLayout columns=1 lineNumberStart=1 lineNumberStep=50 pageHeight=792000 pageWidth=612000 leftMargin=69000 topMargin=72000 textHeight=648000 textWidth=474000 gutter=0 columnSpacing=35400 lineNumberDistance=28000 pageKind=1
      TabLayout stops=[-69000/0/  -37000/0/  -5000/0/  27000/0/  59000/0/  91000/0/  123000/0/  155000/0/  187000/0/  219000/0/  251000/0/  283000/0/  315000/0/  347000/0/  379000/0/  411000/0/  443000/0/  475000/0/  507000/0/ ] name=".," flags=nameOwned|stopsOwned
        Block Compound
          [0] Paragraph rightIndent=0 leftIndent=0 firstIndent=0 leading=13200 spaceBefore=0 spaceAfter=0 alignment=3 keepLines=0 paragraphKind=0 flags=autoLeading
            Block Compound
              [0] Font size=12000 name="Courier" flags=nameOwned
                Block Compound
                  [0] Text "One" flags=owned
          [1] Paragraph rightIndent=0 leftIndent=0 firstIndent=0 leading=13200 spaceBefore=0 spaceAfter=0 alignment=3 keepLines=0 paragraphKind=0 flags=autoLeading
            Block Compound
              [0] Break code=7001
              [1] Font size=12000 name="Courier" flags=nameOwned
                Block Compound
                  [0] Text "Two" flags=owned
    [1] PageLayout columns=1 lineNumberStart=1 lineNumberStep=50 pageHeight=1008000 pageWidth=612000 leftMargin=69000 topMargin=72000 textHeight=864000 textWidth=474000 gutter=0 columnSpacing=35400 lineNumberDistance=28000 pageKind=1
      TabLayout stops=[-69000/0/  -37000/0/  -5000/0/  27000/0/  59000/0/  91000/0/  123000/0/  155000/0/  187000/0/  219000/0/  251000/0/  283000/0/  315000/0/  347000/0/  379000/0/  411000/0/  443000/0/  475000/0/  507000/0/ ] name=".," flags=nameOwned|stopsOwned
        Block Compound
          [0] Paragraph rightIndent=0 leftIndent=0 firstIndent=0 leading=13200 spaceBefore=0 spaceAfter=0 alignment=3 keepLines=0 paragraphKind=0 flags=autoLeading
            Block Compound
              [0] Break code=7001
              [1] Font size=12000 name="Courier" flags=nameOwned
                Block Compound
                  [0] Text "Three" flags=owned
)"},
      {"soft return, hard space, hyphens", cat({text("a"), byte(0x0D), text("b"), byte(0xA0), text("c"), byte(0xA9), text("d"), byte(0xAC), text("e")}), R"(Block Compound
  [0] Paragraph rightIndent=0 leftIndent=0 firstIndent=0 leading=13200 spaceBefore=0 spaceAfter=0 alignment=3 keepLines=0 paragraphKind=0 flags=autoLeading
    Block Compound
      [0] Font size=12000 name="Courier" flags=nameOwned
        Block Compound
          [0] Text "a" flags=owned
          [1] Text " " flags=owned
          [2] Break code=7006
      [1] Font size=12000 name="Courier" flags=nameOwned
        Block Compound
          [0] Text "b" flags=owned
          [1] Break code=7013
      [2] Font size=12000 name="Courier" flags=nameOwned
        Block Compound
          [0] Text "c-d" flags=owned
          [1] Break code=7009
      [3] Font size=12000 name="Courier" flags=nameOwned
        Block Compound
          [0] Text "e" flags=owned
)"},
      {"empty document", Bytes{}, R"(Language code=8003
  Block Compound
    [0] PageLayout columns=1 lineNumberStart=1 lineNumberStep=50 pageHeight=792000 pageWidth=612000 leftMargin=0 topMargin=72000 textHeight=648000 textWidth=612000 gutter=0 columnSpacing=35400 lineNumberDistance=28000 pageKind=1
      TabLayout stops=[0/0/  32000/0/  64000/0/  96000/0/  128000/0/  160000/0/  192000/0/  224000/0/  256000/0/  288000/0/  320000/0/  352000/0/  384000/0/  416000/0/  448000/0/  480000/0/  512000/0/  544000/0/  576000/0/ ] name=".," flags=nameOwned|stopsOwned
        Block Compound
)"},
  };
  for (const Doc& d : docs) check(d);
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

// The text of every run is copied into the tree: the file image is gone when the tree is read (under
// AddressSanitizer a borrowed text here is a use after free).
TEST(WpDocument, TextOutlivesTheFileImage) {
  WpRead r;
  ASSERT_EQ(r.read(document(cat({embedded(text("left out")), text("run"), hardReturn()})).bytes()), 0);
  std::string tree = r.tree();
  EXPECT_EQ(tree.find("left out"), std::string::npos) << tree;
  EXPECT_NE(tree.find("Text \"run\" flags=owned"), std::string::npos) << tree;
}

}  // namespace
