// The Word 5 writer's characters as our reader and wps2text read them: the Windows punctuation the tree
// carries at Latin-1 0x80 to 0x9F, and line drawing, which keeps code page 437's characters.
#include "tests/support/bracketed.h"
#include "tests/support/command.h"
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
    // Line drawing keeps code page 437's own characters.
    {"DEC box drawing", 1, "\x6c\x71\x6b\x78", "\xda\xc4\xbf\xb3", "1:6c 1:71 1:6b 1:78", "\u250C\u2500\u2510\u2502"},
};

std::vector<std::string> wps2text(const w5w::Bytes& file) {
  return TEST_F_BracketedShownBy("wps2text", std::string(file.begin(), file.end()), "chars.doc");
}

TEST(W5bChars, WrittenAndReadBack) {
  bool oracle = TEST_F_Installed("wps2text");
  for (int16_t set = 0; set < 2; ++set) {
    std::vector<const CharCase*> cases;
    std::vector<std::string> texts;
    for (const CharCase& c : charCases)
      if (c.set == set) cases.push_back(&c), texts.push_back(c.text);
    W5Write w;
    CtmNode* tree = TEST_F_Bracketed(w.context, set, texts);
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

// No Latin-1 byte from 0x80 to 0x9F that Windows gives a character becomes a blank or code page 437's block.
TEST(W5bChars, NoWindowsCharacterIsABlankOrABlock) {
  const uint8_t* table = W5B_F_Table(CtmCharSetLatin1);
  std::string blanks;
  for (int b = 0x80; b < 0xA0; ++b)
    if (table[b] == 0x20 || table[b] == 0xDB) blanks += std::to_string(b) + " ";
  EXPECT_EQ(blanks, "129 141 143 144 157 ");
}

}  // namespace
