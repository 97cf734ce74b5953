// Tests of the option table: keyword matching, pairs, multi-valued chains and the unread report.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "allg/cbo.h"
#include "platform/cda/cda.h"
#include "tests/support/message_recorder.h"

// The length goes with the text and leaves out the terminating null.
static CboOption* set(CnvContext* context, const char* text) {
  return CBO_F_SetOption(context, text, static_cast<uint32_t>(std::strlen(text)));
}

TEST(Options, TextsToIndexAndValue) {
  struct Case {
    const char* name;
    const char* text;
    int16_t index;  // -1: invalid
    const char* value;
  };
  // Blanks and equals signs before a value are skipped, so "Log  == f" yields "f". An equals sign
  // further on belongs to the value, as in the font pair, and blanks inside a value stay while
  // those at its end go.
  const Case cases[] = {
      {"bare keyword", "Statistic", OptStatistic, ""},
      {"lower case", "statistic", OptStatistic, ""},
      {"capitals and blanks around", "  STATISTIC \t", OptStatistic, ""},
      {"a letter too many", "Statistics", -1, nullptr},
      {"two equals signs", "Log  == f", OptLog, "f"},
      {"equals sign", "Log=out.log", OptLog, "out.log"},
      {"font pair with a blank", "FontMap Times New Roman=Times-Roman", OptFontMap, "Times New Roman=Times-Roman"},
      {"negative form", "NoTrace", OptNoTrace, ""},
      {"value with blanks", "DocLanguage   en us  ", OptDocLanguage, "en us"},
      {"unknown keyword", "Frobnicate 3", -1, nullptr},
      {"blanks only", "   ", -1, nullptr},
      {"underscore keyword", "ignore_footnotes", OptIgnoreFootnotes, ""},
  };
  for (const Case& c : cases) {
    // Made anew for each case, so neither boxes nor options of an earlier row are seen. The
    // recorder is declared first and therefore outlives the context.
    MessageRecorder boxes;
    TestContext context;
    CboOption* rec = set(context, c.text);
    if (c.index < 0) {
      EXPECT_EQ(rec, nullptr) << c.name;
      std::string trimmed = c.text;
      // For a text of blanks only the search gives npos and this empties the string. The next line
      // then gets npos + 1 = 0, which is a valid position in an empty string.
      trimmed.erase(0, trimmed.find_first_not_of(" \t"));
      trimmed.erase(trimmed.find_last_not_of(" \t") + 1);
      if (trimmed.find_first_not_of(' ') == std::string::npos) trimmed.clear();
      EXPECT_EQ(boxes.texts(), "ZENT:W:INVOPT, Invalid Option: " + trimmed + "\n") << c.name;
      continue;
    }
    ASSERT_NE(rec, nullptr) << c.name;
    EXPECT_EQ(CBO_F_OptionForm(context, rec), c.index) << c.name;
    EXPECT_EQ(CBO_F_GetOption(context, c.index, 1), rec) << c.name;
    EXPECT_STREQ(CBO_F_OptionValue(context, rec), c.value) << c.name;
    EXPECT_TRUE(boxes.boxes().empty()) << c.name;
  }
}

// A keyword and its negative form share one record, which remembers the form given last. The same
// record takes a new value when a single-valued option is given again.
TEST(Options, LastFormGivenWins) {
  TestContext context;
  set(context, "Statistic");
  CboOption* rec = set(context, "NoStatistic");
  // The question is answered with null because the other form was given, yet it counts as reading
  // the pair, so the option would not be reported as unread.
  EXPECT_EQ(CBO_F_GetOption(context, OptStatistic, 1), nullptr);
  EXPECT_EQ(CBO_F_GetOption(context, OptNoStatistic, 0), rec);
  EXPECT_EQ(rec->isUsed, 1) << "asking for Statistic marks the pair used";
  set(context, "Log=a.log");
  set(context, "Log=b.log");
  EXPECT_STREQ(CBO_F_OptionValue(context, CBO_F_GetOption(context, OptLog, 1)), "b.log");
  EXPECT_EQ(CBO_F_GetOption(context, OptTrace, 1), nullptr);
  // Trace was not given and index 75 yields no record; both are answered with null, so a caller
  // cannot tell them apart.
  EXPECT_EQ(CBO_F_GetOption(context, 75, 1), nullptr);
}

TEST(Options, MultiValuedChainKeepsEveryValue) {
  // Counted outside the inner block, so that the context and its options are gone when the count
  // is compared.
  unsigned long before = CDA_F_LiveBlocks();
  {
    TestContext context;
    set(context, "Include one.opt");
    set(context, "Include two.opt");
    set(context, "Include three.opt");
    CboOption* first = CBO_F_GetOption(context, OptInclude, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(CBO_F_OptionValue(context, first), "one.opt");
    CboOption* second = CBO_F_NextOption(context, first);
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(CBO_F_OptionValue(context, second), "two.opt");
    CboOption* third = CBO_F_NextOption(context, second);
    ASSERT_NE(third, nullptr);
    EXPECT_STREQ(CBO_F_OptionValue(context, third), "three.opt");
    EXPECT_EQ(CBO_F_NextOption(context, third), nullptr);
    // Asking for an option marks only the record returned. Stepping along the chain marks nothing,
    // so code that uses a later value has to mark it itself or it is reported as unread.
    EXPECT_EQ(first->isUsed, 1);
    EXPECT_EQ(second->isUsed, 0);
    CBO_F_MarkOptionUsed(context, second, 1);
    EXPECT_EQ(second->isUsed, 1);
    EXPECT_EQ(CBO_F_NextOption(context, nullptr), nullptr);
    EXPECT_EQ(CBO_F_OptionValue(context, nullptr), nullptr);
  }
  EXPECT_EQ(CDA_F_LiveBlocks(), before) << "every chain text and record is released once";
}

TEST(Options, FreeReportsGivenButUnreadAmongTheFirstThirty) {
  MessageRecorder boxes;
  // Built by hand because the test releases the option table itself, with the report switched on,
  // and looks at the context afterwards.
  CnvContext* context = CBO_F_NewContext();
  CMS_F_Init(context, nullptr, nullptr, nullptr);
  CBO_F_InitOptions(context);
  set(context, "Trace");                 // reported: given, never read
  set(context, "Statistic");             // read below: not reported
  set(context, "FontMap Arial=Helvetica");  // never reported
  set(context, "CharSetMap 1=2");           // never reported
  set(context, "Version DX");            // beyond the first thirty
  set(context, "Include a.opt");
  set(context, "Include b.opt");         // the second record is never marked
  CBO_F_GetOption(context, OptStatistic, 1);
  CBO_F_GetOption(context, OptInclude, 1);
  // Drops whatever was recorded so far, leaving only the report made by the release.
  boxes.clear();
  CBO_F_FreeOptions(context, 1);
  // The report follows the table and not the order in which the options were given: Trace was set
  // first but comes last. Of the two Include records only the second appears, since reading the
  // option marked the first.
  EXPECT_EQ(boxes.texts(), "ZENT:W:INVOPT, Invalid Option: Include b.opt\nZENT:W:INVOPT, Invalid Option: Trace\n");
  EXPECT_EQ(context->optionTable, nullptr);
  CMS_F_Exit(context, 1);
  CBO_F_FreeContext(context);
}

TEST(Options, KeywordsAndPairsShareRecords) {
  TestContext context;
  EXPECT_STREQ(CBO_F_OptionKeyword(OptNoEmulateSpaceBefore), "NoEmulate_Space_Before");
  EXPECT_STREQ(CBO_F_OptionKeyword(OptSilent), "Silent");
  // Equal pointers show that both forms lead to one record, so a table walk meets it twice and
  // must release it once.
  EXPECT_EQ(context->optionTable[OptAutoTest], context->optionTable[OptNoAutoTest]);
  EXPECT_EQ(context->optionTable[OptDumpTree], context->optionTable[OptNoDumpTree]);
  EXPECT_NE(context->optionTable[OptApplLanguage], context->optionTable[OptDocLanguage]);
  // The shared record starts out with the positive keyword, even when reached through the negative
  // index.
  EXPECT_STREQ(context->optionTable[OptNoLog]->text, "Log");
  EXPECT_EQ(context->optionTable[OptFontMap]->reportUnused, 0);
  EXPECT_EQ(context->optionTable[OptDirtyChar]->reportUnused, 1);
  EXPECT_EQ(context->optionTable[OptDocFont]->reportUnused, 0);
}
