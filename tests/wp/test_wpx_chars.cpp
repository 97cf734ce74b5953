// Tests of the character sets, the CharSetMap option, the font-name hash and the font classification.
#include <cstring>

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
      {"typograph 84 in 5.1 is past the table", 1, 4, 84, 1, 240},
      {"typograph 77 in 5.0 is past the bound", 0, 4, 77, 1, 240},
      {"typograph 77 in 5.1", 1, 4, 77, 2, 190},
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
      {"CharSetMap 80 typograph 42 isolatin1", 4, 80, 1, 42},  // past the built-in table: the copy holds zeros
      {"CharSetMap 78 typograph 33 isolatin1", 4, 79, 1, 240},
      {"CharSetMap 300 inter1 65 isolatin1", 1, 44, 1, 203},  // out of bounds: ignored
      {"CharSetMap 1 inter1 300 isolatin1", 1, 1, 1, 46},     // target above 255: ignored
      {"CharSetMap 1 nosuchset 65 isolatin1", 1, 1, 1, 46},
      {"CharSetMap nonsense", 1, 1, 1, 46},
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
