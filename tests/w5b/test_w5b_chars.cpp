// The Word 5 writer's characters as our reader and wps2text read them: the Windows punctuation the tree
// carries at Latin-1 0x80 to 0x9F, line drawing, which keeps code page 437's characters, and every character
// of the tree's three sets, which is code page 437's own or the nearest plain one.
#include "tests/support/bracketed.h"
#include "tests/support/char_meaning.h"
#include "tests/support/command.h"
#include "tests/w5/w5_writer.h"
#include "tests/w5b/w5b_fixture.h"

namespace {

struct CharCase {
  const char* name;
  int16_t set;
  const char* text;     // the tree's bytes
  const char* written;  // the bytes of the file's text between the brackets
  const char* read;     // what our reader gives back, as "set:byte"
  const char* shown;    // what wps2text shows, in UTF-8
};

// The Windows characters were written as blanks: "\x93q\x94 \x96\x97" gave "[ q    ]". Code page 437 has
// none of the quotes, dashes or the ellipsis: the nearest plain characters stand; the florin and the
// bullet are its own.
const CharCase charCases[] = {
    {"quotes and dashes", 0, "\x93q\x94 \x96\x97", "\"q\" --", "0:22 0:71 0:22 0:20 0:2d 0:2d", "\"q\" --"},
    {"single and low quotes", 0, "\x91\x92\x82\x84", "'',\"", "0:27 0:27 0:2c 0:22", "'',\""},
    {"angle quotes", 0, "\x8b\x9b", "<>", "0:3c 0:3e", "<>"},
    {"ellipsis, euro, trade mark", 0, "\x85\x80\x99", ".ET", "0:2e 0:45 0:54", ".ET"},
    {"daggers, per mille, circumflex, tilde", 0, "\x86\x87\x89\x88\x98", "++%^~", "0:2b 0:2b 0:25 0:5e 0:7e", "++%^~"},
    {"letters with caron, OE, Y with diaeresis", 0, "\x8a\x9a\x8e\x9e\x8c\x9c\x9f", "SsZzOoY",
     "0:53 0:73 0:5a 0:7a 0:4f 0:6f 0:59", "SsZzOoY"},
    {"florin", 0, "\x83", "\x9f", "1:f6", "\u0192"},
    {"bullet", 0, "\x95", "\xf9", "0:b7", "\u2219"},
    // The codes Windows leaves unused have no character: blanks, like the control codes.
    {"unused Windows code", 0, "\x81", " ", "0:20", " "},
    // These gave code page 437's block (0xDB), which our reader reads as DEC's shade.
    {"diaeresis, copyright, registered, currency", 0, "\xa8\xa9\xae\xa4", "\"CR$", "0:22 0:43 0:52 0:24", "\"CR$"},
    {"superscript one, three quarters, multiplication", 0, "\xb9\xbe\xd7", "13x", "0:31 0:33 0:78", "13x"},
    {"eth and thorn", 0, "\xd0\xf0\xde\xfe", "DdPp", "0:44 0:64 0:50 0:70", "DdPp"},
    // The soft hyphen gave a double line (0xCD), read back as DEC's line, the no-break space a blank: they are
    // Word's optional hyphen and hard space, which our reader reads as those breaks.
    {"soft hyphen and no-break space", 0, "\xad\xa0", "\x1f\xff", "", "\u00AD\u00A0"},
    // Line drawing keeps code page 437's own characters.
    {"DEC box drawing", 1, "\x6c\x71\x6b\x78", "\xda\xc4\xbf\xb3", "1:6c 1:71 1:6b 1:78", "\u250C\u2500\u2510\u2502"},
    // These gave blocks. They are the marks Word shows for a tab, a paragraph's end and a new line (code page
    // 437's characters below 0x20, which wps2text leaves out); the form feed is a blank.
    {"DEC control pictures", 1, "\x62\x63\x64\x65\x68\x69", "\x1a \x14\x19\x14\x19", "1:fd 0:20 0:b6 1:fe 0:b6 1:fe", " "},
    // Therefore gave code page 437's triangle, read back as delta; nabla Word's optional hyphen (0x1F), which
    // hid it; the diamond Word's mark 0x04, which our reader drops.
    {"DEC therefore, nabla, diamond", 1, "\xc0\xc5\x60", ":V*", "0:3a 0:56 0:2a", ":V*"},
    // These gave greater-or-equal, omega and capital phi, code page 437's neighbours of its own characters.
    {"DEC less-or-equal, delta, phi", 1, "\xbc\xe4\xe6", "\xf3\xeb\xed", "1:79 1:e4 0:d8", "\u2264\u03B4\u03C6"},
    // These gave blocks: bracket pieces are brackets, Greek letters without a form the Symbol font's letters.
    {"DEC brackets, lambda", 1, "\xa7\xaa\xab\xae\xcc\xec", "[]()Ll", "0:5b 0:5d 0:28 0:29 0:4c 0:6c", "[]()Ll"},
    // The Symbol set went through the Latin-1 table: therefore, the quantifiers and every sign of the upper half
    // came out as the plain characters of their codes (a backslash, a quote, a dollar, a pound sign for
    // less-or-equal, a small a with ring for the summation) or blocks. Our reader takes what stands in the
    // Symbol font as the Symbol font's codes: the quantifiers' letters come back as Alpha and Epsilon, the
    // diamond's as Delta.
    {"Symbol therefore and quantifiers", 2, "\x5c\x22\x24", ":AE", "2:3a 2:41 2:45", ":AE"},
    {"Symbol signs", 2, "\xa3\xb9\xe5\xa8\xb4\xb6", "\xf3#\xe4" "D*\xeb", "1:79 2:23 1:d3 2:44 2:2a 1:e4",
     "\u2264#\u03A3D*\u03B4"},
    // Code page 437's alpha; beta and lambda as the Symbol font's letters (our reader reads its beta as sharp s).
    {"Symbol Greek", 2, "\x61\x62\x6c", "\xe0" "bl", "1:e1 2:62 2:6c", "\u03B1bl"},
};

// A document of the texts in a set; the Symbol set as whole conversions bring it, text in the Symbol font (it
// went through the Latin-1 table: therefore came out as a backslash).
CtmNode* bracketed(CnvContext* c, int16_t set, const std::vector<std::string>& texts) {
  return set == CtmCharSetSymbol ? TEST_F_Bracketed(c, CtmCharSetLatin1, texts, "Symbol") : TEST_F_Bracketed(c, set, texts);
}

std::vector<std::string> wps2text(const w5w::Bytes& file) {
  return TEST_F_BracketedShownBy("wps2text", std::string(file.begin(), file.end()), "chars.doc");
}

TEST(W5bChars, WrittenAndReadBack) {
  bool oracle = TEST_F_Installed("wps2text");
  for (int16_t set = 0; set < 3; ++set) {
    std::vector<const CharCase*> cases;
    std::vector<std::string> texts;
    for (const CharCase& c : charCases)
      if (c.set == set) cases.push_back(&c), texts.push_back(c.text);
    W5Write w;
    CtmNode* tree = bracketed(w.context, set, texts);
    w5w::Bytes file = w.write(tree);
    CTM_F_DisposeTree(w.context, tree);
    ASSERT_EQ(w.result, 0) << w.recorder.texts();
    std::vector<std::string> written = TEST_F_BracketedInText(W5File{file}.text());
    W5Read r;
    ASSERT_EQ(r.read(file), 0) << r.recorder.texts();
    std::vector<std::string> read = TEST_F_BracketedInTree(r.context, r.root);
    std::vector<std::string> shown = oracle ? wps2text(file) : std::vector<std::string>();
    ASSERT_EQ(written.size(), cases.size());
    ASSERT_EQ(read.size(), cases.size()) << r.tree();
    if (oracle) {
      ASSERT_EQ(shown.size(), cases.size());
    }
    for (size_t i = 0; i < cases.size(); ++i) {
      SCOPED_TRACE(cases[i]->name);
      EXPECT_EQ(written[i], cases[i]->written);
      EXPECT_EQ(read[i], cases[i]->read);
      if (oracle) {
        EXPECT_EQ(shown[i], cases[i]->shown);
      }
    }
  }
  if (!oracle) GTEST_SKIP() << "wps2text is not installed: only the bytes and our reader were checked";
}

// Word's codes that are no text: fields, breaks, the optional hyphen and the hard space.
bool wordControl(uint8_t code) {
  return (code >= W5ChPageNumber && code <= W5ChTime) || code == 0x04 || code == W5ChFootnote ||
         (code >= W5ChTab && code <= W5ChColumnBreak) || code == W5ChOptionalHyphen || code == W5ChHardSpace;
}

// No byte of the three sets with a character becomes a blank, code page 437's block or a code Word reads as
// no text: the Windows characters were blanks, ten Latin-1 characters, most of the DEC set and the Symbol
// set's upper half blocks. The soft hyphen is Word's optional hyphen, the form feed's picture a blank.
TEST(W5bChars, NoCharacterIsABlankOrABlock) {
  std::string found;
  for (int16_t set = 0; set < 3; ++set) {
    const uint8_t* table = W5B_F_Table(set);
    for (int b = 0x20; b <= 0xFF; ++b) {
      char32_t want = TEST_F_CharMeaning(set, b);
      if (want == U'\uFFFD' || want == U' ' || want == U'\u00A0') continue;
      if (table[b] == 0x20 || table[b] == 0xDB || wordControl(table[b]))
        found += std::to_string(set) + " " + std::to_string(b) + "\n";
    }
  }
  EXPECT_EQ(found, "0 173\n1 99\n");
  // The codes Windows leaves unused stay blanks, like the control codes.
  std::string unused;
  for (int b = 0x80; b < 0xA0; ++b)
    if (W5B_F_Table(CtmCharSetLatin1)[b] == 0x20) unused += std::to_string(b) + " ";
  EXPECT_EQ(unused, "129 141 143 144 157 ");
}

// What wps2text shows for each code 0x20 to 0xFE of code page 437 alone: the characters Word 5 can hold.
std::u32string codePage() {
  w5w::Doc doc;
  for (int c = 0x20; c < 0xFF; ++c) doc.body.insert(doc.body.end(), {'[', static_cast<uint8_t>(c), ']', '\r', '\n'});
  w5w::Bytes file = doc.bytes();
  std::vector<std::string> shown = wps2text(file);
  EXPECT_EQ(shown.size(), 0xFFu - 0x20u);
  return TEST_F_Repertoire(shown);
}

// Every byte of the tree's three sets as wps2text reads it: where code page 437 has the character, it is
// shown; nothing is shown as a blank, a block or not at all but the listed ones.
TEST(W5bChars, EveryCharacterAsWps2textReadsIt) {
  if (!TEST_F_Installed("wps2text")) GTEST_SKIP() << "wps2text is not installed";
  std::u32string cp437 = codePage();
  CharWalk walk = TEST_F_WalkSets(
      [](int16_t set, const std::vector<std::string>& texts) {
        W5Write w;
        CtmNode* tree = bracketed(w.context, set, texts);
        std::vector<std::string> shown = wps2text(w.write(tree));
        CTM_F_DisposeTree(w.context, tree);
        return shown;
      },
      &cp437);
  // The Symbol set's phi is the Symbol font's letter, as our reader reads code page 437's phi under that font
  // as another sign.
  EXPECT_EQ(walk.otherwise, "2 66 f\n");
  // Code page 437's characters below 0x20 (section and paragraph signs, arrows, the triangle for delta), which
  // Word shows and wps2text leaves out, and the form feed's picture.
  EXPECT_EQ(walk.nothing, "0 a7\n0 b6\n1 62\n1 63\n1 64\n1 65\n1 68\n1 69\n1 c4\n1 fb\n1 fc\n1 fd\n1 fe\n"
                          "2 44\n2 ac\n2 ad\n2 ae\n2 af\n2 bf\n");
}

}  // namespace
