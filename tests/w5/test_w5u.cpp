// Tests of the Word 5 utilities: measures read from text and written as text, and option values.
#include <gtest/gtest.h>

#include <string>

#include "allg/cbo.h"
#include "tests/support/message_recorder.h"
#include "w5/w5u.h"

namespace {

// Feeds texts to the measure parser and compares its thousandths of a point. The cases pin down
// that case and a space before the unit don't matter, that a missing unit means points, and that a
// value too large stops at INT32_MAX. A foot is twelve inches: 12 × 72270 = 867240.
TEST(W5Measure, ParsedIntoThousandthsOfAPoint) {
  struct Case {
    const char* text;
    int32_t expected;
  };
  const Case cases[] = {
      {"12", 12000},
      {"12 pt", 12000},
      {"12P", 12000},
      {"12p", 12000},
      {"2,54 cm", 72002},  // 2.54 × 1000 × 28.3475727390842, truncated
      {"2.54C", 72002},
      {"1in", 72270},
      {"1 I", 72270},
      {"1\"", 72270},
      {"1'", 867240},  // a foot
      {"3x", 3000},    // a letter outside the table counts as points
      {"no number", 0},
      {"", 0},
      {"-1.5 pt", -1500},
      {"1e30 pt", INT32_MAX},  // this overflowed the 32-bit result
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The parser writes into its argument, so each case gets a writable copy instead of the
    // literal.
    std::string text = c.text;
    EXPECT_EQ(W5U_F_ParseMeasure(text.data()), c.expected);
  }
}

TEST(W5Measure, CommasBecomePointsInTheCallersText) {
  std::string text = "2,54 cm";
  W5U_F_ParseMeasure(text.data());
  EXPECT_EQ(text, "2.54 cm");
}

TEST(W5Measure, Formatted) {
  struct Case {
    const char* unit;
    int32_t value;
    const char* expected;
  };
  // The number is rounded for output: 2834756 / 28347.5727 is about 99.99996 and prints as 100.
  // The unit is echoed as given, except that an unknown letter becomes "pt"; an empty one still
  // leaves the space.
  const Case cases[] = {
      {"pt", 12000, "12 pt"},
      {"x", 12000, "12 pt"},  // an unknown unit letter
      {"", 12000, "12 "},
      {"cm", 2834756, "100 cm"},
      {"in", 72270, "1 in"},
      {"P", 1500, "1.5 P"},
      {"\"", 144540, "2 \""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit);
    char buffer[64];
    EXPECT_STREQ(W5U_F_FormatMeasure(buffer, sizeof buffer, c.unit, c.value), c.expected);
  }
}

TEST(W5Options, RequiredValues) {
  struct Case {
    const char* name;
    const char* option;  // null: not given
    int16_t required;
    const char* expected;  // null: no value
    const char* messages;
  };
  const Case cases[] = {
      {"not given", nullptr, 1, nullptr, ""},
      {"given with a value", "FontMapFile my.fnt", 1, "my.fnt", ""},
      {"empty, required", "FontMapFile", 1, nullptr, "ZENT:W:MISSVAL, option FontMapFile requires value\n"},
      {"empty, not required", "FontMapFile", 0, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh for each case, so no option or message carries over into the next.
    MessageRecorder recorder;
    TestContext context;
    if (c.option) CBO_F_SetOption(context, c.option, static_cast<uint32_t>(std::string(c.option).size()));
    const char* value = W5U_F_GetOption(context, OptFontMapFile, c.required);
    // Null and "" are different results: an empty value gives null only when one is required.
    if (c.expected) {
      EXPECT_STREQ(value, c.expected);
    } else {
      EXPECT_EQ(value, nullptr);
    }
    EXPECT_EQ(recorder.texts(), c.messages);
    // An option given without its required value must still end up marked as used.
    if (c.option) {
      EXPECT_TRUE(CBO_F_GetOption(context, OptFontMapFile, 0)->isUsed);
    }
  }
}

}  // namespace
