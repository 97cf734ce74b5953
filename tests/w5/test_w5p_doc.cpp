// Tests of whole Word 5 documents read into trees, each built byte by byte and compared with its golden tree.
#include <map>
#include <string>
#include <vector>

#include "tests/support/golden.h"
#include "tests/w5/w5_cases.h"
#include "tests/w5/w5_fixture.h"

using namespace w5w;

namespace {

// The name is the key of the case's tree in the golden file, so it must be unique: two cases of
// one name would have their trees joined. Left at its default, messages demands a read that
// reports nothing.
struct Case {
  const char* name;
  Doc doc;
  const char* messages = "";
};

// The expected trees of golden/trees.txt by case name; rewritten from the actual ones with VANDRX_UPDATE_GOLDEN=1.
std::map<std::string, std::string> goldenTrees(const std::string& actual) {
  std::map<std::string, std::string> trees;
  std::string text = TEST_F_Golden("tests/w5/golden/trees.txt", actual);
  std::string name;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    // A last line without a newline is still taken: the substr then reaches the end of the text
    // and the next position ends the loop.
    if (end == std::string::npos) end = text.size() - 1;
    std::string line = text.substr(at, end + 1 - at);
    // A header loses its 5-character prefix and its newline, 6 in all: of the 19 characters for
    // "an empty text" the 13 of the name remain. Tree lines keep their newline.
    if (line.rfind("==== ", 0) == 0)
      name = line.substr(5, line.size() - 6);
    else
      trees[name] += line;
    at = end + 1;
  }
  return trees;
}

Doc body(const std::string& s) {
  Doc d;
  d.body = text(s);
  return d;
}

// Run lengths count characters, each paragraph's \r\n included, and add up to the body's length in
// the cases below. The caller's Doc stays unchanged, being passed by value.
Doc withParas(Doc d, std::vector<Run> paras) {
  d.paras = std::move(paras);
  return d;
}

Doc withChars(Doc d, std::vector<Run> chars) {
  d.chars = std::move(chars);
  return d;
}

// Pages whose running heads (header, footer) stand before the body.
Doc runningHeads(uint8_t headerCode, uint8_t footerCode, bool pageNumbers) {
  Doc d = body("Head\r\nFoot\r\nBody\r\n");
  d.paras = {{6, pap({{W5PapRunningHead, headerCode, 1}}), false},
             {6, pap({{W5PapRunningHead, footerCode, 1}, {W5PapFlags, 0, 1}}), false},
             {6, {}, true}};
  Bytes s = defaultSep();
  if (pageNumbers) s = with(s, {{W5SepFlags, W5SepPageNumbers, 1}, {W5SepStart, 0x02 | (2 << W5SepFormatShift), 1}});
  // The one section ends one past the 18 characters, at 19.
  d.sections = {{static_cast<uint32_t>(d.body.size()) + 1, s}};
  return d;
}

std::vector<Case> cases() {
  std::vector<Case> c;
  c.push_back({"two paragraphs, the second bold", plainDoc()});
  Doc other = plainDoc();
  other.ident = W5IdentWord5Other;
  c.push_back({"identifier 0x6031", other});
  Doc noTable = body("One\r\n");
  noTable.sections = {};
  c.push_back({"no section table entry: the default SEP", noTable});
  c.push_back({"a paragraph of only its mark", body("A\r\n\r\nB\r\n")});
  c.push_back({"the last paragraph ends at the text", [] {
                 Doc d = body("End\r\n");
                 d.lastParaPastText = false;
                 return d;
               }()});
  // Three sections, each ended by its mark (a paragraph of its own); the last entry ends past the text.
  Doc three = body("One\r\n\x0cTwo\r\n\x0cThree\r\n");
  // Each \x0c is a paragraph of length 1, so the lengths give 5 + 1 + 5 + 1 + 7 = 19. The section
  // ends are running totals with the mark included, 6 and 12, then 19 + 1 = 20.
  three.paras = {{5, {}, true}, {1, {}, true}, {5, {}, true}, {1, {}, true}, {7, {}, true}};
  three.sections = {{6, sep({{W5SepColumns, 2, 1}})},
                    {12, sep({{W5SepStart, 3, 1}, {W5SepFlags, W5SepRestartLines, 1}})},
                    {static_cast<uint32_t>(three.body.size()) + 1, sep({{W5SepStart, 4, 1}})}};
  c.push_back({"several sections", three});
  // The run lengths are those of the four lines with their \r\n. Negative values are written as
  // 16-bit two's complement: 0xFEE8 is -280 and 0xFFB0 is -80.
  c.push_back({"paragraph formats",
               withParas(body("Centred\r\nRight\r\nIndented\r\nHeading\r\n"),
                         {{9, pap({{W5PapFlags, 1 | (1 << W5PapFlagShift), 1}}), false},
                          {7, pap({{W5PapFlags, 2, 1}, {W5PapSpaceBefore, 240, 2}, {W5PapSpaceAfter, 120, 2}}), false},
                          {10, pap({{W5PapFlags, 3, 1}, {W5PapLeftIndent, 720, 2}, {W5PapFirstIndent, 0xFEE8, 2},
                                    {W5PapRightIndent, 360, 2}, {W5PapLineSpacing, 0xFFB0, 2}}), false},
                          {9, pap({{W5PapOutline, 2, 1}}), false}})});
  // The stops start 4 bytes apart: a 2-byte position, then a byte with the alignment low and the
  // leader shifted up. The third stop has the bare value 5 there instead of a named alignment.
  c.push_back({"tab stops",
               withParas(body("a\tb\tc\td\r\nplain\r\n"),
                         {{9, pap({{W5PapTabs, 1440, 2}, {W5PapTabs + 2, W5TabRight | (1 << W5TabLeaderShift), 1},
                                   {W5PapTabs + 4, 2880, 2}, {W5PapTabs + 6, W5TabDecimal, 1},
                                   {W5PapTabs + 8, 3000, 2}, {W5PapTabs + 10, 5, 1},
                                   {W5PapTabs + 12, 4320, 2}, {W5PapTabs + 14, W5TabCentred | (3 << W5TabLeaderShift), 1}}),
                           false},
                          {7, {}, true}})});
  Bytes twenty = defaultPap();
  // Gives each slot a position other than 0, from 100 for the first to 2000 for the twentieth, so
  // only the table's size can end the list.
  for (uint32_t i = 0; i < W5TabStops; ++i) put(twenty, W5PapTabs + i * W5TabSize, 100 * (i + 1), 2);
  c.push_back({"twenty tab stops need no terminating 0", withParas(body("x\r\n"), {{3, twenty, false}})});
  // Each run is a word with its trailing space, the last with \r\n. In the position byte 0xFD is
  // -3, the counterpart of the 3 before it.
  c.push_back({"character formats",
               withChars(body("plain bold italic under double strike caps small hidden up down\r\n"),
                         {{6, {}, true},
                          {5, chp({{W5ChpStyle, style(true, false, 8), 1}, {W5ChpSize2, 20, 1}}), false},
                          {7, chp({{W5ChpStyle, style(false, true, 24), 1}}), false},
                          {6, chp({{W5ChpLines, W5ChpUnderline, 1}}), false},
                          {7, chp({{W5ChpLines, W5ChpDoubleUnderline, 1}}), false},
                          {7, chp({{W5ChpLines, W5ChpStrike, 1}}), false},
                          {5, chp({{W5ChpLines, 1 << W5ChpCapsShift, 1}}), false},
                          {6, chp({{W5ChpLines, W5CapsSmall << W5ChpCapsShift, 1}}), false},
                          {7, chp({{W5ChpLines, W5ChpHidden, 1}}), false},
                          {3, chp({{W5ChpPosition, 3, 1}}), false},
                          {6, chp({{W5ChpPosition, 0xFD, 1}}), false}})});
  // A run that spans two paragraphs wraps its part of each.
  c.push_back({"a run across paragraphs",
               withChars(body("one two\r\nthree\r\n"),
                         {{4, {}, true}, {8, chp({{W5ChpStyle, style(true, false, 24), 1}}), false}, {4, {}, true}})});
  c.push_back({"a property offset of 0xFFFF keeps the defaults",
               withChars(body("Plain\r\n"), {{7, {}, true}})});
  // Records longer than their structures: the bytes past 8, 108 and 35 are not taken.
  Doc longer = body("Long\r\n");
  Bytes longChp = chp({{W5ChpStyle, style(true, false, 24), 1}});
  // The filler goes after the bytes chp wrote and leaves those as they are. Being 0xFF and not 0,
  // it would show if it were read as properties.
  longChp.resize(12, 0xFF);
  longer.chars = {{6, longChp, false}};
  Bytes longPap = pap({{W5PapFlags, 1, 1}});
  longPap.resize(W5PapSize + 4, 0xFF);
  longer.paras = {{6, longPap, false}};
  Bytes longSep = sep({{W5SepColumns, 3, 1}});
  longSep.resize(W5SepSize + 5, 0xFF);
  longer.sections = {{7, longSep}};
  c.push_back({"records longer than their structures are cut", longer});
  // The literal is split between \x0b and c because a hex escape takes all hex digits that follow
  // it: unsplit, the two would read as the single escape \x0bc.
  c.push_back({"special characters",
               body(std::string("Page\x01 \x02\x03\x05 a\tb\x0b""c\x0c\x0e\x1f\xff.\r\n") +
                    "\xc4\xc4 x\xc4y \x81 \xe0 \x04 \xb3\xc4\xda z\x7f\xfb\r\n")});
  c.push_back({"a header and a footer for every page", runningHeads(W5HeadOdd | W5HeadEven, W5HeadFooter | W5HeadOdd | W5HeadEven, false)});
  c.push_back({"running heads on the first page too",
               runningHeads(W5HeadOdd | W5HeadEven | W5HeadFirst, W5HeadFooter | W5HeadOdd | W5HeadEven | W5HeadFirst, false)});
  c.push_back({"a header on the first page only, a footer on odd pages",
               runningHeads(W5HeadFirst, W5HeadFooter | W5HeadOdd, false)});
  c.push_back({"page numbers and a first-page header", runningHeads(W5HeadOdd | W5HeadEven | W5HeadFirst, W5HeadFooter | W5HeadEven, true)});
  Doc numbersOnly = body("Body\r\n");
  numbersOnly.sections = {{6, sep({{W5SepFlags, W5SepPageNumbers, 1}, {W5SepPageNumberTop, 15000, 2}})}};
  c.push_back({"page numbers at the foot and no running heads", numbersOnly});
  Doc again = body("Head\r\nBody\r\nHead 2\r\nMore\r\n");
  again.paras = {{6, pap({{W5PapRunningHead, W5HeadOdd | W5HeadEven, 1}}), false}, {6, {}, true},
                 {8, pap({{W5PapRunningHead, W5HeadOdd | W5HeadEven, 1}}), false}, {6, {}, true}};
  c.push_back({"running heads again after body text", again});
  Doc note = body("Body\r\nNote text\r\n");
  // Each pair holds the place of the reference and the start of a note's text. The body line is 6
  // long and the note 11, so the note starts at 6 and the closing pair marks its end, 17.
  note.notes = {{1, 6}, {0, 17}};
  c.push_back({"a footnote", note});
  Doc single = body("Body\r\nNote text\r\n");
  // Without a closing pair, nothing marks where the note ends.
  single.notes = {{1, 6}};
  c.push_back({"a single-entry footnote table moves no footnote", single});
  Doc atEnd = body("Mark\x05\r\nFirst\r\nSecond\r\n");
  atEnd.notes = {{4, 7}, {0, 21}};
  c.push_back({"a two-paragraph footnote after the last character", atEnd});
  c.push_back({"a hidden picture paragraph",
               withChars(body(".z.C:\\PICS\\CHART.TIF;3in;2,54cm;tif\r\nAfter\r\n"),
                         {{37, chp({{W5ChpLines, W5ChpHidden, 1}}), false}, {7, {}, true}})});
  c.push_back({"a picture in PostScript without a path",
               withChars(body(".Z.../up/pic.eps;10;20;PostScript\r\n"), {{35, chp({{W5ChpLines, W5ChpHidden, 1}}), false}})});
  // The pictures above have a path, two sizes and a format; here the format is missing.
  c.push_back({"a .Z. paragraph of three fields stays text",
               withChars(body(".Z.pic.tif;1in;1in\r\n"), {{20, chp({{W5ChpLines, W5ChpHidden, 1}}), false}})});
  // Has all four fields but no hidden run, so that attribute alone keeps it from being a picture.
  c.push_back({"a .Z. paragraph that is not hidden stays text", body(".Z.pic.tif;1in;1in;TIF\r\n")});
  Doc tabs = body("x\r\n");
  tabs.tabWidth = 720;
  c.push_back({"the file's tab width", tabs});
  Doc empty = body("");
  c.push_back({"an empty text", empty});
  return c;
}

TEST(W5Document, Trees) {
  std::vector<Case> all = cases();
  std::string actual;
  std::vector<std::string> got;
  for (const Case& c : all) {
    SCOPED_TRACE(c.name);
    // Counted before the reader exists and again after the inner block has destroyed it, so a
    // block the reader fails to free shows up under the case's name.
    unsigned long live = CDA_F_LiveBlocks();
    {
      W5Read r;
      // EXPECT and not ASSERT: a failed read must still add its tree, because got and all are
      // matched by index below.
      EXPECT_EQ(r.read(c.doc.bytes()), 0) << r.recorder.texts();
      EXPECT_EQ(r.recorder.texts(), c.messages);
      got.push_back(r.tree());
    }
    EXPECT_EQ(CDA_F_LiveBlocks(), live);
    // The tree has to end in a newline, or the next header would not start a line and goldenTrees
    // would miss it.
    actual += std::string("==== ") + c.name + "\n" + got.back();
  }
  std::map<std::string, std::string> expected = goldenTrees(actual);
  // A name absent from the golden text yields an empty string through operator[], so a case
  // without a stored tree fails as soon as it prints anything.
  for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(got[i], expected[all[i].name]) << all[i].name;
}

}  // namespace
