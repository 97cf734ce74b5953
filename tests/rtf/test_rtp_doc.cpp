// RTF documents written in the tests, read into whole trees compared with golden/trees.txt.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/rtf/rtf_fixture.h"
#include "tests/support/golden.h"

namespace {

// Reads small RTF documents held in strings and checks what the reader builds from them, in two
// ways. The tree test prints the body of each document together with the messages of its read,
// joins these sections into one text and compares them by name with the sections of a stored
// golden text. The information test instead looks straight at the strings of the tree's top node
// and at the body text. Each document gets an RtfRead of its own, whose destructor frees the tree
// and the reader state, so whatever is compared later has to be copied out first.
struct TreeCase {
  // Heads the section in the golden text and is the key in both maps, so it must be unique and
  // without a line break.
  const char* name;
  std::string file;
  // Set when the RtfRead is built, before the read begins; the picture cases need theirs in place
  // by then.
  std::vector<std::string> options;
};

// The list is built on the first call and shared afterwards, so the reading loop and the comparing
// loop walk the same cases in the same order.
const std::vector<TreeCase>& treeCases() {
  static const std::vector<TreeCase> cases = {
      {"group settings restored", "{\\rtf1\\ansi plain {\\b\\i\\ul bold} plain\\par}", {}},
      {"\\* groups skipped", "{\\rtf1\\ansi a{\\*\\generator x}{\\*\\unknown {nested}}b\\par}", {}},
      {"SYMBOL field", "{\\rtf1\\ansi x{\\field{\\*\\fldinst SYMBOL 183 \\\\f \"Symbol\" \\\\s 10}{\\fldrslt y}}\\par}", {}},
      {"last section closed", "{\\rtf1\\ansi\\paperw12240\\margl1440 One\\par Two\\par}", {}},
      {"\\sect before the last brace", "{\\rtf1\\ansi One\\par\\sect}", {}},
      {"\\f300 undeclared", "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f300 a\\f300 b\\par}", {}},
      {"font families", "{\\rtf1\\ansi{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fmodern Courier New;}"
                        "{\\f2\\fswiss\\fcharset2 Symbol;}}\\f0 a\\f1 b\\f2 c\\par}", {}},
      {"\\lang1040 and \\lang1039", "{\\rtf1\\ansi{\\lang1040 it}{\\lang1039 none}\\par}", {}},
      {"\\mac\\'c9", "{\\rtf1\\mac x\\'c9\\'8e\\par}", {}},
      {"\\pc\\'c4", "{\\rtf1\\pc \\'c4\\'e0\\'e1\\par}", {}},
      {"heading styles", "{\\rtf1\\ansi{\\stylesheet{\\s0 Normal;}{\\s2\\b heading 2;}}\\pard\\s2 Title\\par"
                         "\\pard\\s0 Body\\par}", {}},
      {"tab stops out of order and replaced", "{\\rtf1\\ansi\\pard\\tx2000\\tqr\\tx1000\\tldot\\tx2000 a\\tab b\\par}", {}},
      {"hanging indent", "{\\rtf1\\ansi\\deftab720\\pard\\fi-360\\li720 item\\par}", {}},
      {"\\row without \\intbl", "{\\rtf1\\ansi a\\row b\\par}", {}},
      {"table", "{\\rtf1\\ansi\\trowd\\trgaph108\\trleft-108\\clbrdrt\\brdrs\\cellx2000\\clmrg\\cellx4000"
                "\\pard\\intbl A\\cell B\\cell\\row\\trowd\\cellx2000\\cellx4000\\pard\\intbl C\\cell D\\cell\\row"
                "\\pard after\\par}", {}},
      {"PAGE field with \\fldrslt", "{\\rtf1\\ansi p {\\field{\\*\\fldinst PAGE \\\\* ROMAN}{\\fldrslt 3}}\\par}", {}},
      {"PAGE too short for its format", "{\\rtf1\\ansi {\\field{\\*\\fldinst PAGE}{\\fldrslt 3}}\\par}", {}},
      {"date and time fields", "{\\rtf1\\ansi \\chdate\\chtime{\\field{\\*\\fldinst DATE}{\\fldrslt 1.1.}}\\par}", {}},
      {"footnote inside a paragraph", "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times;}{\\f1\\fswiss Arial;}}\\f1 Before"
                                      "{\\footnote\\pard\\f0 Note text\\par} after\\par}", {}},
      {"header and footer", "{\\rtf1\\ansi{\\header Head\\par}{\\footer Foot\\par}Body\\par}", {}},
      {"\\bkmkend alone", "{\\rtf1\\ansi a{\\*\\bkmkend nothing}b\\par}", {}},
      {"index range", "{\\rtf1\\ansi {\\*\\bkmkstart r}from to{\\*\\bkmkend r}{\\xe {\\v term\\:sub}{\\rxe r}}\\par}", {}},
      {"index entry", "{\\rtf1\\ansi word{\\xe\\bxe {\\v word}}\\par}", {}},
      {"contents entry", "{\\rtf1\\ansi Chapter{\\tc\\tcl2 {\\v Chapter}}\\par Next\\par}", {}},
      {"special characters", "{\\rtf1\\ansi a\\~b\\-c\\_d\\line e\\page f\\emdash\\lquote g\\rquote\\bullet\\par}", {}},
      {"superscript and expansion", "{\\rtf1\\ansi a{\\super 2}{\\expndtw20 wide}\\par}", {}},
      // \nosupersub kept the halved size, so C, E and H came out at 6 points and G at 3; \fs in a
      // superscript is the size given back at its end.
      {"superscript and subscript give the size back",
       "{\\rtf1\\ansi\\fs24 A\\super B\\nosupersub C\\sub D\\nosupersub E\\super F\\super G\\nosupersub H"
       "{\\super\\fs20 I\\nosupersub J}\\super K\\plain L\\par}", {}},
      // Text after a run in another character set took that set from the paragraph's font: "Bullet item
      // caf\'e9" was Symbol text, and "Caf\'82" after box drawing DECtech text.
      {"plain text after a Symbol run", "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times;}{\\f3\\fcharset2 Symbol;}}"
                                        "\\pard{\\pntext\\f3\\'b7\\tab}Bullet item caf\\'e9\\par}", {}},
      {"plain text after box drawing", "{\\rtf1\\pc \\'c4\\'c4 Caf\\'82\\par}", {}},
      {"a note in a paragraph that opens with a Symbol run",
       "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times;}{\\f3\\fcharset2 Symbol;}}{\\f3\\'b7}\\tab Text"
       "{\\footnote Note caf\\'e9}\\par}", {}},
      {"pictures inline", "{\\rtf1\\ansi {\\pict\\wmetafile8\\picwgoal1440\\pichgoal720 0102 0304}"
                          "{\\pict\\macpict\\picwgoal1440 {\\pict\\wmetafile8 99}0506}{\\pict}{\\pict\\pngblip 0708}"
                          "{\\pict\\wbitmap0 \\bin3 abc}\\par}",
       {"InlineImage"}},
      {"INCLUDEPICTURE of .EPS", "{\\rtf1\\ansi {\\field{\\*\\fldinst INCLUDEPICTURE \"C:\\\\\\\\pics\\\\\\\\figure.EPS\" "
                                 "\\\\* MERGEFORMAT}{\\fldrslt {\\pict\\wmetafile8 0102}}}\\par}",
       {"InlineImage"}},
  };
  return cases;
}

// Splits a golden text into its sections, keyed by the name in the "==== " line above each. Lines
// keep their newline, so a section equals the printed text byte for byte. Lines ahead of the first
// header go under the empty name, and a repeated header adds to the section it already has.
std::map<std::string, std::string> parseGolden(const std::string& text) {
  std::map<std::string, std::string> trees;
  std::string name;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    // A last line without a newline ends at the last character, so that end + 1 is the size of the
    // text: the substring takes the whole rest and the loop stops.
    if (end == std::string::npos) end = text.size() - 1;
    std::string line = text.substr(at, end + 1 - at);
    if (line.rfind("==== ", 0) == 0)
      name = line.substr(5, line.size() - 6);
    else
      trees[name] += line;
    at = end + 1;
  }
  return trees;
}

TEST(RtfTrees, WholeTreesAndMessages) {
  std::string actual;
  std::map<std::string, std::string> got;
  for (const TreeCase& c : treeCases()) {
    RtfRead r(c.options);
    // A failed expectation does not end the loop, so the sections of the later cases are still put
    // together and compared.
    EXPECT_EQ(r.read(c.file), 0) << c.name;
    // Starting at the root Block leaves the document information, language and default tab nodes
    // out of the golden text. The messages follow under a line of their own, so a changed message
    // fails the case even when the tree is the same.
    std::string text = TEST_F_PrintTree(rtfBody(r.root)) + "---- messages\n" + r.messages();
    got[c.name] = text;
    // A header is recognised only at the start of a line, so the text before it has to end in a
    // newline.
    actual += std::string("==== ") + c.name + "\n" + text;
  }
  std::map<std::string, std::string> expected = parseGolden(TEST_F_Golden("tests/rtf/golden/trees.txt", actual));
  // A name the golden text lacks yields an empty string here, which never matches, as the text
  // read holds at least the "---- messages" line.
  for (const TreeCase& c : treeCases()) EXPECT_EQ(got[c.name], expected[c.name]) << c.name;
}

// The information texts read like body text. They were kept as written, escapes and all: the title
// "Caf\\'e9" went to every writer with its backslash.
TEST(RtfInformation, TextsAreDecodedLikeBodyText) {
  // One information group and the strings expected from it. A text the group does not give is
  // expected as "", and since EXPECT_STREQ tells a null pointer from an empty string, the reader
  // must leave an empty string there.
  struct Case {
    const char* name;
    // The character set word put after \rtf1; it decides what an escape means, so \'8e under "mac"
    // is expected as the byte e9.
    const char* codePage;
    std::string info;
    const char* title;
    const char* subject;
    const char* author;
    const char* operatorName;
    const char* keywords;
  };
  const Case cases[] = {
      {"hexadecimal escapes", "ansi", "{\\title Caf\\'e9}{\\author L\\'e1szl\\'f3}", "Caf\xe9", "", "L\xe1szl\xf3", "",
       ""},
      {"escaped symbols and quotes", "ansi", "{\\title \\{x\\} a\\\\b}{\\keywords \\lquote k\\rquote}", "{x} a\\b", "",
       "", "", "\x91k\x92"},
      {"the code page of the document", "mac", "{\\operator \\'8e}", "", "", "", "\xe9", ""},
      {"groups and words inside", "ansi", "{\\subject a {\\b b} c\\par d}{\\author Jorg\\~Example}", "", "a b cd",
       "Jorg Example", "", ""},
      {"line ends and unknown words", "ansi", "{\\title One\r\n Two \\unknownword Three\\u8211?}", "One Two Three?", "",
       "", "", ""},
      {"breaks as blanks", "ansi", "{\\title a\\tab b\\_c\\-d\\line e}", "a b-cde", "", "", "", ""},
      {"the comment as subject", "ansi", "{\\doccomm A comment}", "", "A comment", "", "", ""},
      // This gave the author "T" and no title: \stylesheet overwrote the group's note of the text it reads.
      {"a style sheet word in a title", "ansi", "{\\author A}{\\title T\\stylesheet{\\s1 x;}}", "T", "", "A", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RtfRead r;
    // The ASSERT checks leave the whole test at the first failure, so later cases are not run; the
    // RtfRead still cleans up on the way out.
    ASSERT_EQ(r.read(std::string("{\\rtf1\\") + c.codePage + "{\\info" + c.info + "}Body\\par}"), 0);
    ASSERT_NE(r.root, nullptr);
    // The cast below checks nothing itself; the opcode is what tells which type the object has.
    ASSERT_EQ(r.root->opcode, CtmOpSubtreeDescriptor);
    auto* d = static_cast<const CtmSubtreeDescriptor*>(r.root->object);
    EXPECT_STREQ(d->title, c.title);
    EXPECT_STREQ(d->subject, c.subject);
    EXPECT_STREQ(d->author, c.author);
    EXPECT_STREQ(d->operatorName, c.operatorName);
    EXPECT_STREQ(d->keywords, c.keywords);
    // Searches the tree from the top, so an information text that strayed into the body would show
    // up beside "Body"; the "|" marks the end of its paragraph.
    EXPECT_EQ(rtfTexts(r.root), "Body|");
  }
}

}  // namespace
