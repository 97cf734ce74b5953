// The RTF writer's characters as our reader and unrtf read them: line drawing as plain characters, the
// DEC signs in the Symbol font, and the Windows punctuation the tree carries at Latin-1 0x80 to 0x9F.
#include <cstring>

#include "rtf/rtp.h"
#include "tests/rtb/rtb_fixture.h"
#include "tests/rtf/rtf_fixture.h"
#include "tests/support/bracketed.h"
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
    // The Windows punctuation stays as it is: the ellipsis is not written as 0x84.
    {"Windows punctuation", 0, nullptr, "\x85\x93\x94\x96\x97", "[\\'85\\'93\\'94\\'96\\'97]", "0:85 0:93 0:94 0:96 0:97",
     "\u2026\u201C\u201D\u2013\u2014"},
};

// The entities unrtf's HTML gives for the cases' characters (its plain text spells Symbol-font characters
// as the letters of their codes).
const char* const entities[][2] = {
    {"&le;", "\u2264"}, {"&ge;", "\u2265"}, {"&alpha;", "\u03B1"}, {"&beta;", "\u03B2"}, {"&deg;", "\u00B0"},
    {"&plusmn;", "\u00B1"}, {"&pound;", "\u00A3"}, {"&hellip;", "\u2026"}, {"&ldquo;", "\u201C"},
    {"&rdquo;", "\u201D"}, {"&ndash;", "\u2013"}, {"&mdash;", "\u2014"},
};

std::vector<std::string> unrtf(const std::string& rtf) {
  std::vector<std::string> shown = TEST_F_BracketedShownBy("unrtf --html", rtf, "chars.rtf");
  for (std::string& html : shown) {
    // Its tags (fonts, line breaks) are not text.
    for (size_t at = html.find('<'); at != std::string::npos; at = html.find('<', at)) {
      size_t end = html.find('>', at);
      if (end == std::string::npos) break;
      html.erase(at, end + 1 - at);
    }
    for (const auto& e : entities)
      for (size_t at = html.find(e[0]); at != std::string::npos; at = html.find(e[0], at))
        html.replace(at, std::strlen(e[0]), e[1]);
  }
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

}  // namespace
