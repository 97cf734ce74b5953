// Tests of the character sets, the CharSetMap option, the font-name hash and the font classification.
#include <cstring>

#include "tests/support/bracketed.h"
#include "tests/support/char_meaning.h"
#include "tests/support/command.h"
#include "tests/wp/wp_fixture.h"

using namespace wpw;

namespace {

struct MapCase {
  const char* name;
  uint8_t minor;
  int16_t set;
  uint8_t character;
  int16_t target;
  uint8_t mapped;
};

TEST(WpCharMap, BuiltInTablesAndBounds) {
  const MapCase cases[] = {
      {"ascii letter", 1, 0, 'A', 1, 'A'},
      {"ascii below its lowest", 1, 0, 10, 1, 240},
      {"inter1 e acute", 1, 1, 41, 1, 233},
      {"inter1 unmapped 79", 1, 1, 79, 1, 240},
      {"inter1 past its highest", 1, 1, 240, 1, 240},
      {"box to DEC technical", 1, 3, 0, 3, 97},
      {"typograph bullet to Symbol", 1, 4, 0, 2, 183},
      // This gave the dirty character: the table ended at 78.
      {"typograph 84 in 5.1, the last control picture", 1, 4, 84, 3, 105},
      {"typograph 77 in 5.0 is past the bound", 0, 4, 77, 1, 240},
      {"typograph 77 in 5.1", 1, 4, 77, 1, 0x97},
      // These gave the dirty character: the tables ended at 218 and 222.
      {"math1 234 in 5.1", 1, 6, 234, 2, 195},
      {"math1 234 in 5.0 is past the bound", 0, 6, 234, 1, 240},
      {"math2 223 in 5.1", 1, 7, 223, 2, 233},
      {"math2 224 in 5.1 is past the table", 1, 7, 224, 1, 240},
      {"math2 5 in 5.0 is below the bound", 0, 7, 5, 1, 240},
      {"math2 5 in 5.1", 1, 7, 5, 3, 111},
      {"math2 220 in 5.1", 1, 7, 220, 1, 124},
      {"greek alpha", 1, 8, 1, 2, 97},
      {"russian 149 in 5.1 is past the table", 1, 10, 149, 1, 240},
      {"set 13 exists in 5.0", 0, 13, 5, 1, 240},
      {"set 13 is beyond the sets of 5.1", 1, 13, 5, 1, 240},
      {"set 200", 1, 200, 5, 1, 240},
  };
  for (const MapCase& c : cases) {
    SCOPED_TRACE(c.name);
    WpRead r;
    ASSERT_EQ(r.read(document(text("x"), c.minor).bytes()), 0);
    EXPECT_EQ(r.state()->charSetCount, c.minor == 0 ? 14 : 13);
    uint8_t character = c.character;
    EXPECT_EQ(WPR_F_MapChar(r.state(), &character, c.set), c.target);
    EXPECT_EQ(character, c.mapped);
  }
}

TEST(WpCharMap, CharSetMapOption) {
  struct Case {
    const char* option;
    int16_t set;
    uint8_t character;
    int16_t target;
    uint8_t mapped;
  };
  const Case cases[] = {
      {"CharSetMap 1 inter1 169 isolatin1", 1, 1, 1, 169},
      {"CharSetMap 1 inter1 169 isolatin1", 1, 2, 1, 126},  // the rest of the set keeps its mapping
      {"CharSetMap 5 INTER2 65 symbol", 2, 5, 2, 65},
      {"CharSetMap 9 box 120 dectech", 3, 9, 3, 120},
      {"CharSetMap 120 russian 42 isolatin1", 10, 120, 1, 42},  // past the built-in table: the copy holds zeros
      {"CharSetMap 119 russian 33 isolatin1", 10, 121, 1, 240},
      {"CharSetMap 300 inter1 65 isolatin1", 1, 44, 1, 203},  // out of bounds: ignored
      {"CharSetMap 1 inter1 300 isolatin1", 1, 1, 1, 183},    // target above 255: ignored
      {"CharSetMap 1 nosuchset 65 isolatin1", 1, 1, 1, 183},
      {"CharSetMap nonsense", 1, 1, 1, 183},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    unsigned long live = CDA_F_LiveBlocks();
    {
      WpRead r({c.option});
      ASSERT_EQ(r.read(document(text("x")).bytes()), 0);
      uint8_t character = c.character;
      EXPECT_EQ(WPR_F_MapChar(r.state(), &character, c.set), c.target);
      EXPECT_EQ(character, c.mapped);
    }
    EXPECT_EQ(CDA_F_LiveBlocks(), live);
  }
}

// ---- Every character against wpd2text ----

std::string utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6), out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | c >> 12), out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// A run of characters whose tree character means another than wpd2text shows: one character of each text
// per code from first to last.
struct Departure {
  int set, first, last;
  const char* shown;  // by wpd2text; a blank for a character it does not know
  const char* ours;   // what the tree's character means
};

// Where the tree's sets have no such character the nearest one stands; a few of wpd2text's readings break
// the order of WordPerfect's own pieces and letters, and those are kept.
const Departure departures[] = {
    // Diacritics, which the tree has only as spacing characters or not at all, and letters it lacks.
    {1, 0, 0, "\u0300", "`"},
    {1, 2, 13, "\u0303\u0302\u0335\u0338\u0301\u0308\u0304\u0313\u0315ʼ\u0326\u0315", "~^-/'\"-''',,"},
    {1, 15, 22, "\u0307\u030B\u0327\u0328\u030C\u0337\u0305\u0306", "·\", ^'-^"},
    {1, 24, 24, "ĸ", "i"},
    {1, 78, 78, "Đ", "Ð"},
    {2, 0, 6, "\u0323\u0324˚\u0325ʼ\u032D‗", ".\"·.'~="},
    {2, 8, 8, "ĸ", "k"},
    // Shades, double and heavy lines: DEC has one shade and single lines.
    {3, 0, 0, "░", "▒"},
    {3, 2, 3, "▓█", "▒▒"},
    {3, 19, 47, "═║╔╗╝╚╠╦╣╩╬╒╕╛╘╓╖╜╙╞╥╡╨╟╤╢╧╫╪", "─│┌┐┘└├┬┤┴┼┌┐┘└┌┐┘└├┬┤┴├┬┤┴┼┼"},
    {3, 56, 87, "╼╾╽╿┟┢┞┡┮┲┭┱┧┦┪┩┶┺┵┹╁╆┾╀╄╊┽╅╈╃╉╇", "──││├├├├┬┬┬┬┤┤┤┤┴┴┴┴┼┼┼┼┼┼┼┼┼┼┼┼"},
    // Circles, quotes without a Windows form, the figure dash, the lira and signs of the picture set.
    {4, 0, 1, "●○", "•o"},
    {4, 27, 27, "‛", "`"},
    {4, 30, 30, "‟", "\""},
    {4, 37, 37, "○", "O"},
    {4, 44, 45, "●◦", "•°"},
    {4, 50, 50, "‒", "–"},
    {4, 61, 61, "₤", "£"},
    {5, 16, 16, "⌐", "¬"},
    {5, 27, 27, "♯", "#"},
    {5, 34, 34, "⎵", "_"},
    // Look-alikes among the mathematical signs; the down tack is drawn as the tee that points down.
    {6, 6, 7, "∕∖", "⁄\\"},
    {6, 9, 11, "∣⟨⟩", "│〈〉"},
    {6, 33, 35, "∘∙\u212B", "°•Å"},
    {6, 73, 78, "⌈⌉⌊⌋≪≫", "⎡⎤⎣⎦«»"},
    {6, 88, 88, "⊤", "┬"},
    {6, 91, 92, "⊢⊣", "├┤"},
    {6, 95, 95, "◊", "⋄"},
    {6, 109, 109, "\u20DD", "o"},
    {6, 112, 112, "⋆", "*"},
    {6, 136, 137, "△▽", "Δ∇"},
    {6, 143, 143, "◯", "O"},
    {6, 184, 184, "★", "*"},
    // The integral's extender, after its top and bottom at 0 and 1.
    {7, 2, 2, "⎥", "⎮"},
    // Pieces, arrows and bars wpd2text does not know.
    {7, 5, 5, " ", "⎺"},
    {7, 15, 15, " ", "|"},
    {7, 43, 44, "  ", "⎽⎢"},
    {7, 47, 48, "  ", "⎽⎥"},
    {7, 53, 53, " ", "⎺"},
    {7, 59, 60, "  ", "⎺⎮"},
    {7, 85, 86, "  ", "←→"},
    {7, 91, 92, "  ", "⇒⇐"},
    {7, 94, 98, "     ", "↑↓|⇑⇓"},
    // The right parenthesis' bottom, between its top and extender at 111 and 113.
    {7, 112, 112, "⎨", "⎠"},
    {7, 137, 137, " ", "╱"},
    {7, 141, 141, " ", "╲"},
    {7, 220, 220, " ", "|"},
    // Greek: the lunate sigma, rho with breathing, the numeral signs and the stigma have no form of their own,
    // and 39 is the final sigma after the sigmas at 36 to 38; 45 is the letter phi beside the capital at 44
    // and 67 its symbol form; the question mark and the raised dot are ; and the middle dot.
    {8, 38, 39, "Ϲϛ", "Σς"},
    {8, 45, 45, "ϕ", "φ"},
    {8, 65, 65, "ῥ", "ρ"},
    {8, 67, 67, "φ", "ϕ"},
    {8, 69, 70, "\u037E\u0387", ";·"},
    {8, 194, 196, "\u0374\u0375ϛ", "',ς"},
};

// The departures, one line each ("set,character shown ours"), in the order of the check.
std::string departureLines() {
  std::string lines;
  for (const Departure& d : departures) {
    std::u32string shown = TEST_F_DecodeUtf8(d.shown), ours = TEST_F_DecodeUtf8(d.ours);
    EXPECT_EQ(shown.size(), static_cast<size_t>(d.last - d.first + 1)) << d.set << "," << d.first;
    EXPECT_EQ(ours.size(), shown.size()) << d.set << "," << d.first;
    for (size_t i = 0; i < shown.size() && i < ours.size(); ++i)
      lines += std::to_string(d.set) + "," + std::to_string(d.first + static_cast<int>(i)) + " " + utf8(shown[i]) +
               " " + utf8(ours[i]) + "\n";
  }
  return lines;
}

// Every character of sets 1 to 8 that the reader maps, one bracketed paragraph each in a 5.1 file, read by
// our reader and by wpd2text: what the tree's byte means must be what wpd2text shows, but for the departures.
// This found the en dash read as DEC's summation foot, therefore as a backslash and Y with diaeresis as the
// dirty character, among others.
TEST(WpCharMap, EveryMappedCharacterAsWpd2textReadsIt) {
  if (!TEST_F_Installed("wpd2text")) GTEST_SKIP() << "wpd2text is not installed";
  std::vector<std::pair<int, int>> codes;
  Bytes body;
  {
    WpRead probe;
    ASSERT_EQ(probe.read(document(text("x")).bytes()), 0);
    for (int set = 1; set <= 8; ++set) {
      const WpCharSet& cs = probe.state()->charSets[set];
      for (int c = cs.lowest; c <= cs.highest && c < cs.entries; ++c) {
        if (cs.table[2 * c + 1] == 0) continue;
        codes.emplace_back(set, c);
        body = cat({body, text("["), extChar(static_cast<uint8_t>(set), static_cast<uint8_t>(c)), text("]"),
                    hardReturn()});
      }
    }
  }
  Bytes file = document(body).bytes();
  WpRead r;
  ASSERT_EQ(r.read(file), 0);
  std::vector<std::string> read = TEST_F_BracketedInTree(r.context, r.root);
  std::vector<std::string> shown =
      TEST_F_BracketedShownBy("wpd2text", std::string(file.begin(), file.end()), "chars.wp");
  ASSERT_EQ(read.size(), codes.size());
  ASSERT_EQ(shown.size(), codes.size());
  std::string found;
  for (size_t i = 0; i < codes.size(); ++i) {
    int16_t set = -1;
    unsigned byte = 0;
    ASSERT_EQ(std::sscanf(read[i].c_str(), "%hd:%x", &set, &byte), 2) << read[i];
    char32_t ours = TEST_F_CharMeaning(set, static_cast<int>(byte));
    if (TEST_F_DecodeUtf8(shown[i]) == std::u32string(1, ours)) continue;
    found += std::to_string(codes[i].first) + "," + std::to_string(codes[i].second) + " " + shown[i] + " " +
             utf8(ours) + "\n";
  }
  EXPECT_EQ(found, departureLines());
}

TEST(WpFonts, Hash) {
  const std::pair<const char*, uint16_t> cases[] = {{"A", 65}, {"AB", 192}, {"", 0}};
  for (auto [name, hash] : cases) {
    uint16_t h = 1;
    WPX_F_HashFontName(name, &h);
    EXPECT_EQ(h, hash) << name;
  }
  // Long names rotate the top bit into the bottom one.
  const char* name = "New Century Schoolbook Bold Italic";
  uint32_t expected = 0;
  for (const char* p = name; *p; ++p) expected = (((expected << 1) | (expected >> 15)) & 0xFFFF) ^ uint8_t(*p);
  uint16_t h = 0;
  WPX_F_HashFontName(name, &h);
  EXPECT_EQ(h, expected);
}

TEST(WpFonts, ClassifyFont) {
  struct Case {
    const char* name;
    const char* psName;
    int16_t adjust;
    int16_t flags;
  };
  const Case cases[] = {
      {"Courier Bold Oblique", "Courier", 268, WpFontBold | WpFontItalic},
      {"Courier 10pt Line Draw", "Courier", 0, 0},
      {"Symbol", "AvantGarde", 58, 0},
      {"Times Roman", "Times-Roman", 127, 0},
      {"ITC Bookman Demi Italic", "Bookman", 92, WpFontBold | WpFontItalic},
      {"Helvetica Narrow Bold", "Helvetica Narrow", 54, WpFontBold},
      {"Line Draw", "Courier", 268, 0},
      {"Unheard Of", "Courier", 0, 0},
  };
  WpRead r;
  ASSERT_EQ(r.read(document(text("x")).bytes()), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char name[64];
    std::strcpy(name, c.name);
    WpFont font = {};
    font.wpName = name;
    WPX_F_ClassifyFont(&font, r.context, r.state());
    EXPECT_STREQ(font.psName, c.psName);
    EXPECT_EQ(font.adjust, c.adjust);
    EXPECT_EQ(font.flags, c.flags);
  }
  EXPECT_EQ(r.recorder.texts(), "");
  EXPECT_EQ(r.state()->fontCount, 35);
  EXPECT_STREQ(r.state()->fonts[35].wpName, "times roman bold italic");
  EXPECT_STREQ(WPX_F_CheckPSFont("times-roman", r.context), "times-roman");
}

}  // namespace
