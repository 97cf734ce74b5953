// The WordPerfect writer's characters as our reader and wpd2text read them: Windows punctuation, signs the
// maps once gave wrong, and every character of the tree's three sets.
#include <algorithm>

#include "tests/support/bracketed.h"
#include "tests/support/char_meaning.h"
#include "tests/support/command.h"
#include "tests/wpb/wpb_fixture.h"

namespace {

// What wpd2text shows between the brackets of each paragraph of the file.
std::vector<std::string> wpd2text(const Bytes& file) {
  return TEST_F_BracketedShownBy("wpd2text", std::string(file.begin(), file.end()), "chars.wp");
}

std::vector<std::string> readBack(const Bytes& file) {
  WpRead r;
  EXPECT_EQ(r.read(file), 0);
  return TEST_F_BracketedInTree(r.context, r.root);
}

struct CharCase {
  const char* name;
  int16_t set;
  const char* text;     // the tree's bytes
  const char* written;  // the bytes between the brackets of the file, in hexadecimal
  const char* read;     // what our reader gives back
  const char* shown;    // what wpd2text shows, in UTF-8
};

// The Windows characters came as (0, 0), the character without a form, which wpd2text shows as a block:
// "\x93q\x94 \x96\x97" gave "█ q█ ██". Our reader reads WordPerfect's typographic characters back into the
// Windows ones.
const CharCase charCases[] = {
    {"quotes and dashes", 0, "\x93q\x94 \x96\x97", "c0 20 04 c0 71 c0 1f 04 c0 20 c0 21 04 c0 c0 22 04 c0",
     "0:93 0:71 0:94 0:20 0:96 0:97", "\u201Cq\u201D \u2013\u2014"},
    {"single quotes", 0, "\x91\x92", "c0 1d 04 c0 c0 1c 04 c0", "0:91 0:92", "\u2018\u2019"},
    {"low quotes", 0, "\x82\x84", "c0 3e 04 c0 c0 3f 04 c0", "0:82 0:84", "\u201A\u201E"},
    {"angle quotes", 0, "\x8b\x9b", "c0 23 04 c0 c0 24 04 c0", "0:8b 0:9b", "\u2039\u203A"},
    {"bullet", 0, "\x95", "c0 03 04 c0", "0:95", "\u2022"},
    {"ellipsis", 0, "\x85", "c0 38 04 c0", "0:85", "\u2026"},
    {"trade mark", 0, "\x99", "c0 29 04 c0", "0:99", "\u2122"},
    {"euro", 0, "\x80", "c0 48 04 c0", "0:80", "\u20AC"},
    {"daggers and per mille", 0, "\x86\x87\x89", "c0 27 04 c0 c0 28 04 c0 c0 4b 04 c0", "0:86 0:87 0:89",
     "\u2020\u2021\u2030"},
    {"florin", 0, "\x83", "c0 0e 04 c0", "0:83", "\u0192"},
    {"letters with caron, OE, Y with diaeresis", 0, "\x8a\x9a\x8e\x9e\x8c\x9c\x9f",
     "c0 b0 01 c0 c0 b1 01 c0 c0 ce 01 c0 c0 cf 01 c0 c0 a6 01 c0 c0 a7 01 c0 c0 4a 01 c0",
     "0:8a 0:9a 0:8e 0:9e 0:8c 0:9c 0:9f", "\u0160\u0161\u017D\u017E\u0152\u0153\u0178"},
    // WordPerfect has no spacing circumflex or tilde: the plain ones stand.
    {"circumflex and tilde", 0, "\x88\x98", "5e 7e", "0:5e 0:7e", "^~"},
    // The codes Windows leaves unused have no character.
    {"unused Windows code", 0, "\x81", "c0 03 03 c0", "1:61", "\u2588"},
    // This gave set 5, 0x10, which reads as the reversed not sign.
    {"not sign", 0, "\xac", "c0 14 06 c0", "2:d8", "\u00AC"},
    // This gave set 1, 0x0F, a dot above the character before it.
    {"middle dot", 0, "\xb7", "c0 20 06 c0", "0:b7", "\u00B7"},
    // This gave set 4, 0x2D, a white bullet.
    {"degree", 0, "\xb0", "c0 0e 01 c0", "0:b0", "\u00B0"},
    // These gave a plain 1 and x.
    {"superscript one and multiplication", 0, "\xb9\xd7", "c0 4e 04 c0 c0 27 06 c0", "0:b9 2:b4", "\u00B9\u00D7"},
    // These gave the left arrow and infinity.
    {"DEC right arrow and proportional", 1, "\xfd\xc1", "c0 15 06 c0 c0 04 06 c0", "2:ae 2:b5", "\u2192\u221D"},
    // These gave blocks.
    {"DEC control pictures", 1, "\x62\x65", "c0 4f 04 c0 c0 52 04 c0", "1:62 1:65", "\u2409\u240A"},
    // Box drawing keeps WordPerfect's line-drawing set.
    {"DEC box drawing", 1, "\x6c\x71\x6b\x78", "c0 0a 03 c0 c0 08 03 c0 c0 0b 03 c0 c0 09 03 c0", "1:6c 1:71 1:6b 1:78",
     "\u250C\u2500\u2510\u2502"},
    // These gave omega and the floor sign.
    {"Symbol superset and return arrow", 2, "\xc9\xbf", "c0 44 06 c0 c0 14 05 c0", "2:c9 2:bf", "\u2283\u21B5"},
    // The summation's foot gave the en dash (4,33), into which our reader once read WordPerfect's en dashes,
    // and its diagonals WordPerfect's large slashes (7,141 and 7,137), which wpd2text shows as blanks. The
    // top and foot are WordPerfect's own pieces, which neither reader knows; the diagonals are the set minus
    // and the division slash.
    {"DEC summation pieces", 1, "\xb1\xb2\xb3\xb4", "c0 42 07 c0 c0 46 07 c0 c0 07 06 c0 c0 06 06 c0",
     "0:f0 0:f0 0:5c 2:a4", "  \u2216\u2215"},
    // This gave a hyphen, written so while our reader read WordPerfect's minus sign as a DEC scan line.
    {"Symbol minus", 2, "\x2d", "c0 00 06 c0", "2:2d", "\u2212"},
};

TEST(WpbChars, WrittenAndReadBack) {
  bool oracle = TEST_F_Installed("wpd2text");
  for (int16_t set = 0; set < 3; ++set) {
    std::vector<const CharCase*> cases;
    std::vector<std::string> texts;
    for (const CharCase& c : charCases)
      if (c.set == set) cases.push_back(&c), texts.push_back(c.text);
    WpbWrite w;
    Bytes file = w.write(TEST_F_Bracketed(w.context, set, texts));
    std::string written = hex(body(file));
    std::vector<std::string> read = readBack(file);
    std::vector<std::string> shown = oracle ? wpd2text(file) : std::vector<std::string>();
    ASSERT_EQ(read.size(), cases.size()) << written;
    if (oracle) {
      ASSERT_EQ(shown.size(), cases.size()) << written;
    }
    for (size_t i = 0; i < cases.size(); ++i) {
      SCOPED_TRACE(cases[i]->name);
      EXPECT_NE(written.find(std::string("5b ") + cases[i]->written + " 5d"), std::string::npos) << written;
      EXPECT_EQ(read[i], cases[i]->read);
      if (oracle) {
        EXPECT_EQ(shown[i], cases[i]->shown);
      }
    }
  }
  if (!oracle) GTEST_SKIP() << "wpd2text is not installed: only the bytes and our reader were checked";
}

// ---- Every character ----

struct StandIn {
  int16_t set;
  uint8_t byte;
  const char* shown;  // what wpd2text shows in its place
};

// Characters that wpd2text shows as another: where WordPerfect has none of the same meaning the nearest
// stands, and a few are kept for what our reader or the sources mean by them.
const StandIn standIns[] = {
    // set byte  shown
    // No spacing circumflex, tilde, soft hyphen, macron, acute or cedilla, no broken bar: plain ones.
    {0, 0x88, "^"}, {0, 0x98, "~"}, {0, 0xA0, " "}, {0, 0xA6, "|"}, {0, 0xAD, "-"}, {0, 0xAF, "-"},
    {0, 0xB4, "'"}, {0, 0xB8, ","},
    // DEC scan lines and the radical's foot: the nearest lines and the radical sign.
    {1, 0x6F, "‾"}, {1, 0x70, "─"}, {1, 0x72, "_"}, {1, 0xA1, "√"},
    // DEC's summation pieces: WordPerfect's own top and foot, which wpd2text does not know (blank), and the
    // set minus and division slash for the diagonals.
    {1, 0xB1, " "}, {1, 0xB2, " "}, {1, 0xB3, "∖"}, {1, 0xB4, "∕"}, {1, 0xB7, "⟩"},
    // Code page 437's nearly-equal sign reaches the tree as DEC's asymptotically-equal one.
    {1, 0xC9, "≈"},
    // wpd2text names WordPerfect's two phi forms the other way round from the Symbol font's.
    {1, 0xE6, "ϕ"}, {2, 0x66, "ϕ"}, {2, 0x6A, "φ"},
    // WordPerfect's bracket bottom (7, 0x70), which wpd2text shows as a brace middle.
    {1, 0xAE, "⎨"}, {2, 0xF8, "⎨"},
    // Symbol's asterisk operator: the plain asterisk.
    {2, 0x2A, "*"},
    // WordPerfect's final sigma (8, 0x27), which wpd2text shows as a stigma.
    {2, 0x56, "ϛ"},
    // Look-alikes: division slash, divides, em dash, alef, lozenge, mathematical angle brackets, brace
    // extender for the integral's.
    {2, 0xA4, "∕"}, {2, 0xBD, "∣"}, {2, 0xBE, "—"}, {2, 0xC0, "א"}, {2, 0xE0, "◊"}, {2, 0xE1, "⟨"},
    {2, 0xF1, "⟩"}, {2, 0xF4, "⎪"},
};

TEST(WpbChars, EveryCharacterAsWpd2textReadsIt) {
  if (!TEST_F_Installed("wpd2text")) GTEST_SKIP() << "wpd2text is not installed";
  std::string expected;
  // The stand-ins in the order of the check, by set and byte.
  std::vector<std::string> lines;
  for (const StandIn& s : standIns) {
    char line[64];
    std::snprintf(line, sizeof line, "%d %02x %s\n", s.set, s.byte, s.shown);
    lines.push_back(line);
  }
  std::sort(lines.begin(), lines.end());
  for (const std::string& line : lines) expected += line;
  CharWalk walk = TEST_F_WalkSets([](int16_t set, const std::vector<std::string>& texts) {
    WpbWrite w;
    return wpd2text(w.write(TEST_F_Bracketed(w.context, set, texts)));
  });
  EXPECT_EQ(walk.otherwise, expected);
  // Only WordPerfect's own summation pieces show as blanks; the summation's foot used to show as an en dash.
  EXPECT_EQ(walk.nothing, "1 b1\n1 b2\n");
}

// Without an outside reader: no byte with a character other than a blank is written as WordPerfect's
// character without a form or as a blank.
TEST(WpbChars, NoCharacterIsWrittenAsABlockOrABlank) {
  std::string found;
  for (int16_t set = 0; set < 3; ++set) {
    for (int b = 0x20; b <= 0xFF; ++b) {
      char32_t want = TEST_F_CharMeaning(set, b);
      WpbChar c = WPB_F_MapChar(set, static_cast<uint8_t>(b));
      bool blank = want == U' ' || want == U'\u00A0';
      if (want != U'\uFFFD' && !blank && c.set == 0 && (c.character == 0 || c.character == 0x20))
        found += std::to_string(set) + " " + std::to_string(b) + "\n";
    }
  }
  EXPECT_EQ(found, "");
}

}  // namespace
