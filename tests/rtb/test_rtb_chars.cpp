// The RTF writer's characters as our reader and unrtf read them: line drawing as plain characters, the
// DEC signs in the Symbol font, the Windows punctuation the tree carries at Latin-1 0x80 to 0x9F, and every
// character of the tree's three sets.
#include "rtf/rtp.h"
#include "tests/rtb/rtb_fixture.h"
#include "tests/rtf/rtf_fixture.h"
#include "tests/support/bracketed.h"
#include "tests/support/char_meaning.h"
#include "tests/support/command.h"

namespace {

struct CharCase {
  const char* name;
  int16_t set;
  const char* font;     // the Font above the text, or null
  const char* text;     // the tree's bytes
  const char* written;  // the RTF written for the bracketed text
  const char* read;     // what our reader gives back, as "set:byte"
  const char* shown;    // what unrtf shows, in UTF-8
};

// Line drawing was written as letters of the Symbol font: "\x6c\x71\x71\x6b" gave "{\f10 lqqk}", which
// reads as "λθθκ".
const CharCase charCases[] = {
    {"box top", 1, nullptr, "\x6c\x71\x71\x6b", "[+--+]", "0:2b 0:2d 0:2d 0:2b", "+--+"},
    {"box side and tees", 1, nullptr, "\x78\x74\x75\x76\x77\x6e", "[|+++++]", "0:7c 0:2b 0:2b 0:2b 0:2b 0:2b", "|+++++"},
    {"shade", 1, nullptr, "\x61\x61", "[##]", "0:23 0:23", "##"},
    {"signs among lines", 1, nullptr, "\x78\x79\x7a\x78", "[|{\\f10\\'a3\\'b3}|]", "0:7c 2:a3 2:b3 0:7c", "|\u2264\u2265|"},
    {"degree, plus-minus, pound", 1, nullptr, "\x66\x67\x7d", "[\\'b0\\'b1\\'a3]", "0:b0 0:b1 0:a3", "\u00B0\u00B1\u00A3"},
    {"DEC Greek", 1, nullptr, "\xe1\xe2", "[{\\f10 ab}]", "2:61 2:62", "\u03B1\u03B2"},
    // In the DECtech font, written as the Symbol font, the plain characters take the plain font.
    {"lines in the DECtech font", 1, "DECtech", "\x71\xe1", "{\\f2 -}{\\f10 a}", "0:2d 2:61", "-\u03B1"},
    // These were blanks. They are the marks word processors show for a tab, a line feed, a carriage return, a
    // new line and a vertical tab; the form feed stays a blank, no character being near a page's end.
    {"DEC control pictures", 1, nullptr, "\x62\x63\x64\x65\x68\x69", "[{\\f10\\'ae} {\\f10\\'bf\\'af}\\'b6{\\f10\\'af}]",
     "2:ae 0:20 2:bf 2:af 0:b6 2:af", "\u2192 \u21B5\u2193\u00B6\u2193"},
    // DEC's ASCII part was written in the Symbol font: Alpha, Phi, therefore and the congruence sign; and the
    // summation's top diagonal as the Symbol code of therefore.
    {"DEC ASCII and summation diagonal", 1, nullptr, "AF\\@\xb3", "[AF\\'5c@\\'5c]", "0:41 0:46 0:5c 0:40 0:5c", "AF\\@\\"},
    // These gave the summation sign and upsilon with hook.
    {"DEC capital sigma and upsilon", 1, nullptr, "\xd3\xd9", "[{\\f10 SU}]", "2:53 2:55", "\u03A3\u03A5"},
    // The Windows punctuation stays as it is: the ellipsis is not written as 0x84.
    {"Windows punctuation", 0, nullptr, "\x85\x93\x94\x96\x97", "[\\'85\\'93\\'94\\'96\\'97]", "0:85 0:93 0:94 0:96 0:97",
     "\u2026\u201C\u201D\u2013\u2014"},
};

// What unrtf's HTML shows between the brackets of each paragraph (its plain text spells Symbol-font
// characters as the letters of their codes).
std::vector<std::string> unrtf(const std::string& rtf) {
  std::vector<std::string> shown = TEST_F_BracketedShownBy("unrtf --html", rtf, "chars.rtf");
  for (std::string& html : shown) html = TEST_F_HtmlText(html);
  return shown;
}

TEST(RtbChars, WrittenAndReadBack) {
  bool oracle = TEST_F_Installed("unrtf");
  for (const CharCase& c : charCases) {
    SCOPED_TRACE(c.name);
    RtbWrite w;
    std::string rtf = w.write(TEST_F_Bracketed(w.context, c.set, {c.text}, c.font));
    std::string body = bodyOf(rtf);
    EXPECT_NE(body.find(c.written), std::string::npos) << body;
    RtfRead r;
    ASSERT_EQ(r.read(rtf), 0) << r.messages();
    std::vector<std::string> read = TEST_F_BracketedInTree(r.context, r.root);
    ASSERT_EQ(read.size(), 1u) << r.tree();
    EXPECT_EQ(read[0], c.read) << r.tree();
    if (oracle) {
      std::vector<std::string> shown = unrtf(rtf);
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0], c.shown);
    }
  }
  if (!oracle) GTEST_SKIP() << "unrtf is not installed: only the RTF and our reader were checked";
}

// What unrtf shows for each code 0x20 to 0xFF alone, in the plain font and in the Symbol font: the
// characters RTF holds here.
std::u32string rtfRepertoire() {
  std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times;}{\\f1\\ftech Symbol;}}\\pard ";
  char code[16];
  for (const char* font : {"\\f0", "\\f1"})
    for (int c = 0x20; c <= 0xFF; ++c) {
      std::snprintf(code, sizeof code, "\\'%02x", c);
      rtf += std::string("[{") + font + code + "}]\\par ";
    }
  std::vector<std::string> shown = unrtf(rtf + "}");
  EXPECT_EQ(shown.size(), 2u * (0x100 - 0x20));
  return TEST_F_Repertoire(shown);
}

// Every byte of the tree's three sets as unrtf reads it: each is shown as itself wherever RTF can show it,
// and none as a blank or not at all but the form feed's picture.
TEST(RtbChars, EveryCharacterAsUnrtfReadsIt) {
  if (!TEST_F_Installed("unrtf")) GTEST_SKIP() << "unrtf is not installed";
  std::u32string repertoire = rtfRepertoire();
  CharWalk walk = TEST_F_WalkSets(
      [](int16_t set, const std::vector<std::string>& texts) {
        RtbWrite w;
        return unrtf(w.write(TEST_F_Bracketed(w.context, set, texts, set == 2 ? "Symbol" : nullptr)));
      },
      &repertoire);
  // The verticals of box drawing are the plain bar, like the rest of it; unrtf would show the Symbol font's
  // vertical extender as one. DEC's capital sigma and upsilon gave the summation sign and upsilon with hook.
  EXPECT_EQ(walk.otherwise, "1 78 |\n1 a6 |\n");
  EXPECT_EQ(walk.nothing, "1 63\n");
}

// Without an outside reader: no byte of the three sets with a character other than a blank is written as
// a blank, as our reader reads the file back, but the form feed's picture; the DEC control pictures were.
TEST(RtbChars, NoCharacterIsWrittenAsABlank) {
  std::string found;
  for (int16_t set = 0; set < 3; ++set) {
    std::vector<std::string> texts;
    for (int b = 0x20; b <= 0xFF; ++b) texts.emplace_back(1, static_cast<char>(b));
    RtbWrite w;
    std::string rtf = w.write(TEST_F_Bracketed(w.context, set, texts, set == 2 ? "Symbol" : nullptr));
    RtfRead r;
    ASSERT_EQ(r.read(rtf), 0) << r.messages();
    std::vector<std::string> read = TEST_F_BracketedInTree(r.context, r.root);
    ASSERT_EQ(read.size(), texts.size());
    for (int b = 0x20; b <= 0xFF; ++b) {
      char32_t want = TEST_F_CharMeaning(set, b);
      const std::string& got = read[static_cast<size_t>(b - 0x20)];
      bool blank = got.size() == 4 && got.compare(1, 3, ":20") == 0;
      if (want != U'\uFFFD' && want != U' ' && want != U'\u00A0' && (got.empty() || blank))
        found += std::to_string(set) + " " + std::to_string(b) + "\n";
    }
  }
  EXPECT_EQ(found, "1 99\n");
}

}  // namespace
