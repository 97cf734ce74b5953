// Tests of labels, groups, variable names, the style table, the tree manager state and number formatting.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "allg/cbo.h"
#include "allg/csi.h"
#include "allg/cms.h"
#include "allg/ctm.h"
#include "platform/cda/cda.h"
#include "tests/support/message_recorder.h"
#include "tests/support/tree_print.h"

namespace {

// Covers what the tree manager keeps for a context: its styles, labels, groups, font settings and
// the text of formatted numbers. Styles tests start with an open state, while State tests open it
// themselves because options must be set before CTM_F_Init reads them. A style lives in its node
// and in a key table of the state, so defining and releasing nodes must keep both in step. This
// helper gives the recorded messages without the INTERNERROR boxes.
std::vector<std::string> messages(const MessageRecorder& recorder) {
  std::vector<std::string> out;
  for (const RecordedBox& b : recorder.boxes())
    if (b.text.find("INTERNERROR") == std::string::npos) out.push_back(b.text);
  return out;
}

// Init and Exit frame each test, so every one starts with an empty style table and no messages.
struct Styles : ::testing::Test {
  TestContext context;
  MessageRecorder recorder;
  void SetUp() override { CTM_F_Init(context); }
  void TearDown() override { CTM_F_Exit(context); }
};

TEST(StyleKeys, EncodeAndDecode) {
  struct Case {
    int32_t number;
    const char* key;
  };
  const Case cases[] = {{0, "00000000"}, {1, "01000000"}, {0x12345678, "78563412"}, {255, "??000000"},
                        {-1, "????????"}, {0xAB, ":;000000"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    char key[9];
    EXPECT_STREQ(CTM_F_EncodeKey(c.number, key), c.key);
    EXPECT_EQ(CTM_F_DecodeKey(key), c.number);
    // The raw form writes exactly 8 characters and returns the place after them. The x at index 8
    // must survive, which shows that no terminator is written, so keys can be put side by side.
    char raw[10] = "xxxxxxxxx";
    EXPECT_EQ(CTM_F_EncodeKeyRaw(c.number, raw), raw + 8);
    EXPECT_EQ(raw[8], 'x');
  }
}

TEST_F(Styles, TableGrowsAndFindsEveryStyle) {
  std::vector<CtmNode*> nodes;
  // The table starts with room for 128 styles, so the 129th makes it grow to 256. The names come
  // from temporary strings, which works because each style keeps a copy, as its nameOwned flag
  // shows.
  for (int32_t i = 0; i < 129; ++i)
    nodes.push_back(CTM_F_DefineStyle(context, nullptr, i * 7, ("S" + std::to_string(i)).c_str(), CtmOpParagraph, 0, 0));
  EXPECT_EQ(context->ctmState->styleCapacity, 256);
  for (int32_t i = 0; i < 129; ++i) EXPECT_EQ(CTM_F_FindStyle(context, i * 7), nodes[static_cast<size_t>(i)]) << i;
  EXPECT_STREQ(CTM_F_StyleName(context, 7 * 100), "S100");
  // Only multiples of 7 were defined. An unknown number gives an empty name, not null.
  EXPECT_STREQ(CTM_F_StyleName(context, 3), "");
  EXPECT_EQ(TEST_F_PrintNode(nodes[2]), "StyleDescriptor styleNumber=14 name=\"S2\" styleKind=1001 flags=nameOwned");
  for (CtmNode* n : nodes) CTM_F_DisposeTree(context, n);
  EXPECT_TRUE(messages(recorder).empty()) << recorder.texts();
}

TEST_F(Styles, NoMatchAcrossKeyBorders) {
  // Keys "10000000" and "00000001" side by side hold "00000000" across their border.
  CtmNode* a = CTM_F_DefineStyle(context, nullptr, 0x01, "a", CtmOpParagraph, 0, 0);
  CtmNode* b = CTM_F_DefineStyle(context, nullptr, 0x10000000, "b", CtmOpParagraph, 0, 0);
  // The stored keys are "01000000" and "00000010", with twelve zeros in a row from position 2 to
  // 13. A plain text search for style 0 would hit at position 2, so a match may count only at a
  // multiple of 8.
  EXPECT_STREQ(context->ctmState->styleKeys, "0100000000000010");
  EXPECT_EQ(CTM_F_FindStyle(context, 0), nullptr);
  EXPECT_EQ(CTM_F_FindStyle(context, 0x10000000), b);
  CTM_F_DisposeTree(context, a);
  CTM_F_DisposeTree(context, b);
}

TEST_F(Styles, DefiningTwiceAndDisposing) {
  CtmNode* below = CTM_F_CreateText(context, "x");
  CtmNode* first = CTM_F_DefineStyle(context, below, 5, "Heading", CtmOpParagraph, 1, 2);
  EXPECT_EQ(first->subTree, below);
  CtmNode* other = CTM_F_CreateEmpty(context);
  // A second definition of number 5 makes no descriptor. The caller gets back the subtree it
  // passed in, still its own to release.
  EXPECT_EQ(CTM_F_DefineStyle(context, other, 5, "Again", CtmOpParagraph, 0, 0), other);
  EXPECT_EQ(messages(recorder), std::vector<std::string>{"ZENT:E:STYLEDEF, style 5 \"Again\" already defined."});
  // A released style leaves the table, so no lookup reads freed memory.
  CtmNode* later = CTM_F_DefineStyle(context, nullptr, 6, "Body", CtmOpParagraph, 0, 0);
  CTM_F_DisposeTree(context, first);
  EXPECT_EQ(CTM_F_FindStyle(context, 5), nullptr);
  EXPECT_EQ(CTM_F_FindStyle(context, 6), later);
  // The table closes the gap: the key of style 6 moves to the front, and its node must move with
  // it for the lookup above to work.
  EXPECT_STREQ(context->ctmState->styleKeys, "06000000");
  // A copy is not registered, and releasing it leaves the original in place.
  CtmNode* copy = CTM_F_CopyElement(context, later);
  CTM_F_DisposeTree(context, copy);
  EXPECT_EQ(CTM_F_FindStyle(context, 6), later);
  CTM_F_DisposeTree(context, later);
  CTM_F_DisposeTree(context, other);
}

TEST_F(Styles, Labels) {
  CtmNode* n = CTM_F_CreateParagraph(context, nullptr);
  EXPECT_EQ(CTM_F_Label(context, n), nullptr);
  CTM_F_AddLabel(context, n, "first");
  // Adding keeps a label that is already there and only warns. Changing it takes
  // CTM_F_ReplaceLabel, or CTM_F_SetLabel with 1 as its last argument.
  CTM_F_AddLabel(context, n, "second");
  EXPECT_STREQ(CTM_F_Label(context, n), "first");
  EXPECT_EQ(messages(recorder),
            std::vector<std::string>{"ZENT:W:LABNOTCHA, node label not changed from \"first\" to \"second\""});
  CTM_F_ReplaceLabel(context, n, "third");
  EXPECT_STREQ(CTM_F_Label(context, n), "third");
  CTM_F_SetLabel(context, n, "fourth", 1);
  EXPECT_STREQ(CTM_F_Label(context, n), "fourth");
  EXPECT_EQ(TEST_F_PrintNode(n), "Paragraph label=\"fourth\"");
  CTM_F_DisposeTree(context, n);
}

TEST_F(Styles, Groups) {
  CtmNode* n = CTM_F_CreateParagraph(context, nullptr);
  EXPECT_EQ(CTM_F_GetGroup(context, n), CtmGrpNone);
  EXPECT_EQ(CTM_F_GetGroupValue(context, n), CtmMissing32);
  // A value needs a group to belong to, so this call is refused while the node has none. The next
  // call is refused for its group number, and neither changes the node.
  CTM_F_EntryGroupValue(context, n, 3);
  CTM_F_EntryGroup(context, n, 7);
  EXPECT_EQ(messages(recorder), (std::vector<std::string>{"ZENT:E:INVGRPTP, error in CTM_F_EntryGroupValue: invalid group 6.",
                                                          "ZENT:E:INVGRPTP, error in CTM_F_EntryGroup: invalid group 7."}));
  CTM_F_EntryGroup(context, n, CtmGrpTable);
  CTM_F_EntryGroupValue(context, n, 42);
  // Setting the same group again keeps the value 42. Changing to another group, as done below,
  // resets it to missing.
  CTM_F_EntryGroup(context, n, CtmGrpTable);
  EXPECT_EQ(CTM_F_GetGroupValue(context, n), 42);
  EXPECT_EQ(TEST_F_PrintNode(n), "Paragraph group=Tablegroup:42");
  CTM_F_EntryGroup(context, n, CtmGrpList);
  EXPECT_EQ(CTM_F_Group(context, n), CtmGrpList);
  EXPECT_EQ(CTM_F_GetGroupValue(context, n), CtmMissing32);
  EXPECT_STREQ(CTM_F_GroupName(CtmGrpFootnoteReference), "Footnotereferencegroup");
  // Both sides of the range are tried, so the name lookup must check for negative numbers as well.
  EXPECT_STREQ(CTM_F_GroupName(99), "missing group");
  EXPECT_STREQ(CTM_F_GroupName(-1), "missing group");
  CTM_F_DisposeTree(context, n);
}

TEST_F(Styles, VarName) {
  CtmNode* date = CTM_F_CreateVarRef(context, nullptr, 0, CtmVarPrintDate, CtmNumArabic, 0);
  CtmNode* named = CTM_F_CreateVarRef(context, nullptr, 0, "Total", CtmNumArabic, 0);
  CtmNode* def = CTM_F_CreateElement(context, CtmOpVarDef);
  // The name is set directly and the flags stay 0, so the literal counts as borrowed and is not
  // freed with the node.
  static_cast<CtmVarDef*>(def->object)->name = "Total";
  CtmNode* odd = CTM_F_CreateVarRef(context, nullptr, 0, static_cast<CtmStdVariable>(12), CtmNumArabic, 0);
  CtmNode* text = CTM_F_CreateText(context, "t");
  EXPECT_STREQ(CTM_F_VarName(context, date), "PrintDate");
  EXPECT_STREQ(CTM_F_VarName(context, named), "Total");
  EXPECT_STREQ(CTM_F_VarName(context, def), "Total");
  // A standard variable without a name gives null silently. A node of the wrong kind also gives
  // null but raises the one message expected below.
  EXPECT_EQ(CTM_F_VarName(context, odd), nullptr);
  EXPECT_EQ(CTM_F_VarName(context, text), nullptr);
  EXPECT_EQ(messages(recorder),
            std::vector<std::string>{"ZENT:E:WRGNODTYPE, function CTM_F_VarName may not be called with a Text element."});
  for (CtmNode* n : {date, named, def, odd, text}) CTM_F_DisposeTree(context, n);
}

// ---- State ----

struct State : ::testing::Test {
  TestContext context;
  MessageRecorder recorder;
  // A test may have closed the state itself or never opened one, and CTM_F_Exit then returns 4.
  void TearDown() override {
    if (context->ctmState) CTM_F_Exit(context);
  }
  void option(const char* text) { CBO_F_SetOption(context, text, static_cast<uint32_t>(std::strlen(text))); }
};

TEST_F(State, FontMapOutcomes) {
  struct Case {
    const char* name;
    std::vector<const char*> values;  // FontMap values, set on the records directly
    int16_t fontMode;
    const char* defaultFont;
    const char* map;
    std::vector<std::string> texts;
  };
  // The values are applied in order, and a later mode replaces an earlier one: "ps" followed by
  // "asis" leaves mode 0. Keywords ignore case, and "POST" is enough for the PostScript mode. In
  // pairs, blanks and commas around the names are dropped, so " Helv = , Helvetica" becomes the
  // line "Helv=Helvetica". An invalid value raises a warning and leaves the defaults.
  const std::vector<Case> cases = {
      {"ps in lower case", {"ps"}, 1, "Courier", "", {}},
      {"asis in lower case", {"ps", "asis"}, 0, "Courier", "", {}},
      {"first four of postscript", {"POST"}, 1, "Courier", "", {}},
      {"DEF Arial", {"DEF Arial"}, 0, "Arial", "", {}},
      {"default with tabs", {"default\t\tTimes Roman"}, 0, "Times Roman", "", {}},
      {"asis with a letter added", {"ASISX"}, 0, "Courier", "", {"ZENT:W:INVFNTMAP, invalid fontmap option: \"ASISX\"."}},
      {"asis after a blank", {" ASIS"}, 0, "Courier", "", {"ZENT:W:INVFNTMAP, invalid fontmap option: \" ASIS\"."}},
      {"empty value reported twice", {""}, 0, "Courier", "",
       {"ZENT:W:INVFNTMAP, invalid fontmap option: \"\".", "ZENT:W:INVFNTMAP, invalid fontmap option: \"\"."}},
      {"pairs in order", {" Helv = , Helvetica", "ps", "Tms Rmn=Times"}, 1, "Courier",
       "Helv=Helvetica\nTms Rmn=Times\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestContext local;
    recorder.clear();
    // The option parser trims values, so the records get the exact texts of each case.
    for (size_t i = 0; i < c.values.size(); ++i) {
      // The x is a placeholder that gives the record a value of its own, replaced in the next
      // steps by the exact text of the case. This has to happen before Init, which reads the
      // records.
      CboOption* rec = CBO_F_SetOption(local, "FontMap x", 9);
      ASSERT_NE(rec, nullptr);
      rec->value = const_cast<char*>(c.values[i]);
    }
    ASSERT_EQ(CTM_F_Init(local), 0);
    CtmState* state = local->ctmState;
    EXPECT_EQ(state->fontMode, c.fontMode);
    EXPECT_STREQ(state->defaultFont, c.defaultFont);
    // The buffer may be null when no pair was given, and a std::string must not be built from a
    // null pointer.
    EXPECT_EQ(std::string(state->fontMap->buffer ? state->fontMap->buffer : "", state->fontMap->length), c.map);
    EXPECT_EQ(messages(recorder), c.texts);
    CboOption* rec = CBO_F_GetOption(local, OptFontMap, 0);
    EXPECT_TRUE(rec && rec->isUsed);
    // Restore the records' own values before they are released.
    for (CboOption* r = rec; r; r = r->next) r->value = r->text + 8;
    CTM_F_Exit(local);
  }
}

TEST_F(State, InitTwiceAndExit) {
  // Init without a context and Exit without a state both return 4.
  EXPECT_EQ(CTM_F_Init(nullptr), 4);
  EXPECT_EQ(CTM_F_Exit(context), 4);
  ASSERT_EQ(CTM_F_Init(context), 0);
  CtmState* first = context->ctmState;
  EXPECT_EQ(first->walkMask, 0xFFFFFFFFu);
  EXPECT_EQ(first->styleCapacity, 128);
  EXPECT_STREQ(first->styleKeys, "");
  EXPECT_STREQ(first->defaultFont, "Courier");
  first->fontMode = 1;
  CTM_F_DefineStyle(context, nullptr, 9, "Kept", CtmOpParagraph, 0, 0);
  // A second Init succeeds but keeps the state as it is. The mode set by hand and the defined
  // style must both still be there.
  EXPECT_EQ(CTM_F_Init(context), 0);
  EXPECT_EQ(context->ctmState, first);
  EXPECT_EQ(first->fontMode, 1);
  EXPECT_STREQ(CTM_F_StyleName(context, 9), "Kept");
  // The style is released before the count is taken, so its node and name do not mix with the
  // three blocks that Exit frees.
  CTM_F_DisposeTree(context, CTM_F_FindStyle(context, 9));
  unsigned long live = CDA_F_LiveBlocks();
  EXPECT_EQ(CTM_F_Exit(context), 0);
  EXPECT_EQ(context->ctmState, nullptr);
  EXPECT_EQ(CDA_F_LiveBlocks(), live - 3);  // keys, nodes and the state
}

TEST_F(State, LanguageCodes) {
  struct Case {
    const char* name;
    int16_t code;
  };
  // Short codes and full names are both accepted, in either case. The whole text has to match, so
  // "German!" is unknown like the empty text.
  const Case cases[] = {{"DE", 8000},          {"german", 8000},      {"EN_US", 8003},  {"NL", 8016},
                        {"Nederlands", 8016},  {"nl_be", 8018},       {"Hebrew", 8026}, {"F/F/", 8006},
                        {"XX", CtmMissing16},  {"", CtmMissing16},    {"German!", CtmMissing16}};
  for (const Case& c : cases) EXPECT_EQ(CTM_F_LanguageCode(context, c.name), c.code) << c.name;
  EXPECT_EQ(CTM_F_LanguageCode(context, nullptr), CtmMissing16);
  EXPECT_STREQ(CTM_F_LanguageName(CtmLangChinese), "Chinese (Peoples Republic of China)");
  EXPECT_EQ(CTM_F_LanguageName(8027), nullptr);
  EXPECT_EQ(CTM_F_PostScriptFontCount(), 74);
  EXPECT_STREQ(CTM_F_PostScriptFont(0), "AvantGarde");
  EXPECT_STREQ(CTM_F_PostScriptFont(73), "decwrite boxes");
  // The valid indexes run from 0 to 73, one less than the count. The index 74 gives null.
  EXPECT_EQ(CTM_F_PostScriptFont(74), nullptr);
}

// ---- Numbers ----

TEST_F(State, FormatNumber) {
  CTM_F_Init(context);
  struct Case {
    int32_t number;
    int16_t style;
    const char* text;
  };
  // Letters count in base 24 with A for 1 up to X for 24. So 25 is 1*24+1, "AA", and 49 is 2*24+1,
  // "BA". Zero has no Roman or letter form and gives an empty text, while Arabic gives "0". A
  // negative number is formatted from its magnitude behind a minus sign.
  const Case cases[] = {
      {1994, CtmNumUpperRoman, "MCMXCIV"},  {4000, CtmNumUpperRoman, "MA"},
      {99999, CtmNumUpperRoman, ""},        {-12, CtmNumUpperRoman, "-XII"},
      {-12, CtmNumArabic, "-12"},           {0, CtmNumArabic, "0"},
      {0, CtmNumUpperRoman, ""},            {0, CtmNumLowerLetters, ""},
      {3, CtmNumLowerLetters, "c"},         {2024, CtmNumLowerRoman, "mmxxiv"},
      {24, CtmNumUpperLetters, "X"},        {25, CtmNumUpperLetters, "AA"},
      {26, CtmNumUpperLetters, "AB"},       {49, CtmNumUpperLetters, "BA"},
      {INT32_MIN, CtmNumArabic, "-2147483648"}, {INT32_MAX, 9, "2147483647"},
      {100000, CtmNumUpperRoman, "I"},
  };
  for (const Case& c : cases) EXPECT_STREQ(CTM_F_FormatNumber(context, c.number, c.style), c.text) << c.number;
  // Letters never give '@' (this once wrote "A@" for 25).
  for (int32_t n = 1; n < 5000; ++n)
    EXPECT_EQ(std::string(CTM_F_FormatNumber(context, n, CtmNumUpperLetters)).find('@'), std::string::npos) << n;
  // The magnitude 2147483648 does not fit into int32_t, so the smallest number tests that negating
  // it does not overflow.
  EXPECT_STREQ(CTM_F_FormatNumber(context, INT32_MIN, CtmNumUpperLetters), "-KEPPNEH");
  const char* first = CTM_F_FormatNumber(context, 5, CtmNumArabic);
  const char* second = CTM_F_FormatNumber(context, 6, CtmNumArabic);
  // Both calls return the same buffer, and the second overwrites the first. A caller who needs two
  // numbers must copy the first before asking for the next.
  EXPECT_EQ(first, second);
  EXPECT_STREQ(first, "6");
  EXPECT_EQ(CTM_F_DumpTree(context, nullptr, "t"), 0);
  CTM_F_EndDump(context);
}

}  // namespace

namespace {

// A definition whose allocations fail, returning or unwinding, leaves neither a node nor a table entry.
TEST_F(Styles, AFailingAllocationOfADefinitionLeavesNothing) {
  // Enough definitions that the table grows on the way.
  auto defineAll = [&](std::vector<CtmNode*>& made) {
    for (int32_t i = 0; i < 70; ++i) {
      CtmNode* n = CTM_F_DefineStyle(context, nullptr, i, "Style", CtmOpParagraph, 0, 0);
      if (n) made.push_back(n);
    }
  };
  // Closes the state opened by SetUp, so the baseline holds no tree manager blocks and each pass
  // below can open its own.
  CTM_F_Exit(context);
  unsigned long before = CDA_F_LiveBlocks();
  unsigned long first = CDA_F_Allocations();
  CTM_F_Init(context);
  {
    std::vector<CtmNode*> made;
    defineAll(made);
    for (CtmNode* n : made) CTM_F_DisposeTree(context, n);
  }
  CTM_F_Exit(context);
  // The trial run counts its allocations, including those of Init. This gives an upper bound for
  // the ordinals, so the loop follows the code when the number of allocations changes.
  unsigned long count = CDA_F_Allocations() - first;
  ASSERT_EQ(CDA_F_LiveBlocks(), before);
  for (int recover = 0; recover < 2; ++recover) {
    for (unsigned long nth = 1; nth <= count; ++nth) {
      SCOPED_TRACE(nth);
      // Init runs before the failure is armed, so only the definitions are hit. The highest
      // ordinals therefore strike nothing and cover plain success.
      CTM_F_Init(context);
      std::vector<CtmNode*> made;
      int point = 0;
      // The address of a local variable will do, as a set recovery point only has to be non-null
      // here. It is cleared before the variable goes out of scope.
      if (recover) context->recoveryPoint = &point;
      CDA_F_FailAllocation(nth);
      try {
        defineAll(made);
      } catch (const CmsRecovery&) {
      }
      CDA_F_FailAllocation(0);
      context->recoveryPoint = nullptr;
      // Releases the surviving nodes while the state is still open, since each release also takes
      // its style out of the table.
      for (CtmNode* n : made) CTM_F_DisposeTree(context, n);
      CTM_F_Exit(context);
      // Stops at the first difference, because blocks left by one pass would make all later
      // comparisons fail too.
      ASSERT_EQ(CDA_F_LiveBlocks(), before) << (recover ? "unwinding" : "returning");
    }
  }
  // Opens a state again for the Exit in TearDown.
  CTM_F_Init(context);
}

}  // namespace
