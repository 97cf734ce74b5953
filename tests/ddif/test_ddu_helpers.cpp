// Tests of the style-name map, the table grid, the text helpers and the case changes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "allg/cbo.h"
#include "allg/ctm.h"
#include "ddif/ddb_int.h"
#include "ddif/ddi.h"
#include "ddif/ddu.h"
#include "platform/cda/cda.h"
#include "tests/support/fe_driver.h"
#include "tests/support/message_recorder.h"
#include "tests/support/tree_print.h"

namespace {

TEST(StyleMap, SplitPairCases) {
  struct Case {
    const char* name;
    const char* text;
    const char* left;
    const char* right;
  };
  // Quotes of either kind and blanks around the equals sign are dropped. A name without an equals
  // sign stands for both sides, and a text with nothing before the sign is returned whole on both
  // sides.
  const Case cases[] = {
      {"plain", "VNDR$ParText=Body", "VNDR$ParText", "Body"},
      {"quoted two words", "'VNDR$ParTitle' = \"Big Title\"", "VNDR$ParTitle", "Big Title"},
      {"name alone", "VNDR$ParText", "VNDR$ParText", "VNDR$ParText"},
      {"blanks and tabs", "A \t= B", "A", "B"},
      {"empty name", "=x", "=x", "=x"},
  };
  for (const Case& k : cases) {
    // The split works in place and returns pointers into the text, so it needs a writable copy
    // that lives until both sides are compared.
    std::string buffer = k.text;
    char *left = nullptr, *right = nullptr;
    DDU_F_SplitPair(buffer.data(), &left, &right);
    EXPECT_STREQ(left, k.left) << k.name;
    EXPECT_STREQ(right, k.right) << k.name;
  }
}

TEST(StyleMap, RenamesAndLooksUp) {
  TestContext context;
  // 26 is the length of the option text without its terminating null. A change to the text needs a
  // new length.
  CBO_F_SetOption(context, "StyleMap VNDR$ParText=Body", 26);
  // Starts with a non-null value, so that the null expected below proves that DDU_F_StyleMap wrote
  // to it.
  const char* styleFile = "unset";
  StyleMapEntry* map = DDU_F_StyleMap(context, &styleFile);
  EXPECT_EQ(styleFile, nullptr);
  EXPECT_STREQ(DDU_F_MappedStyle(map, StyleKindText), "Body");
  // The option renames the text style only; other kinds keep their built-in names. A kind without
  // an entry, such as 10 in the next check, yields the fallback name instead of null.
  EXPECT_STREQ(DDU_F_MappedStyle(map, StyleKindTable), "VNDR$ParTable");
  EXPECT_STREQ(DDU_F_MappedStyle(map, 10), "VNDR$NoStyle");
  const char* name = nullptr;
  EXPECT_STREQ(DDU_F_ParagraphStyle(map, &name, 0, 1, 0, 1, 0), "VNDR$ParFooter");
  EXPECT_STREQ(name, "VNDR$ParFooter");
  EXPECT_STREQ(DDU_F_ParagraphStyle(map, &name, 0, 1, 1, 0, 1), "VNDR$ParTable");
  EXPECT_STREQ(DDU_F_ParagraphStyle(map, &name, 0, 1, 0, 0, 0), "VNDR$ParFootnote");
  // The head of the chain is the last entry created.
  EXPECT_EQ(map->kind, StyleKindPage);
  DDU_F_FreeStyleMap(context, map);
}

TEST(TextHelpers, FillLineAndSplitText) {
  std::string text(300, 'x');
  const char* position = nullptr;
  int32_t chunk = 0, used = 0;
  // A null position means the start of the text. Position, chunk and used carry the state from
  // call to call, so the second call must get the same variables. The result is 1 while text
  // remains: 300 characters give a chunk of 256, then the last 44 with result 0.
  EXPECT_EQ(DDU_F_FillLine(&position, &chunk, &used, text.data(), 300, 256), 1);
  EXPECT_EQ(chunk, 256);
  EXPECT_EQ(DDU_F_FillLine(&position, &chunk, &used, text.data(), 300, 256), 0);
  EXPECT_EQ(chunk, 44);
  EXPECT_EQ(used, 44);

  struct Case {
    const char* name;
    const char* text;
    const char* pieces;  // joined by "|"
  };
  // Pieces come back last first, and beyond the limit of four the earliest are lost: of a to f
  // only f, e, d and c remain. The literals are split after each \x03 because a hex escape takes
  // in all hex digits that follow, so "\x03b" would be a single character.
  const Case cases[] = {
      {"three parts", "a\x03" "b\x03" "c", "c|b|a"},
      {"six parts keep four", "a\x03" "b\x03" "c\x03" "d\x03" "e\x03" "f", "f|e|d|c"},
      {"no separator", "abc", "abc"},
      {"empty", "", ""},
  };
  for (const Case& k : cases) {
    std::string buffer = k.text;
    // One slot more than the limit passed below. It stays null and ends the joining loop when all
    // four pieces are filled.
    char* pieces[5] = {};
    DDU_F_SplitText(pieces, 4, buffer.data(), 0x03, 1);
    std::string joined;
    for (int i = 0; pieces[i]; ++i) joined += (i ? "|" : "") + std::string(pieces[i]);
    EXPECT_EQ(joined, k.pieces) << k.name;
  }
}

// Builds a cell from the values these tests vary; the remaining arguments are the same for every
// cell.
CtmNode* cell(CnvContext* c, int16_t row, int16_t column, int32_t width, CtmNode* content = nullptr) {
  return CTM_F_CreateCell(c, content, row, column, CtmNotGiven, CtmNotGiven, CtmNotGiven, CtmNotGiven, width,
                          CtmNotGiven, CtmNotGiven, 2, 1, 1, 3, 0);
}

CtmNode* blockOf(CnvContext* c, std::initializer_list<CtmNode*> entries) {
  CtmNode* block = CTM_F_CreateBlock(c, CtmBlkCompound);
  for (CtmNode* e : entries) CTM_F_AppendBlock(c, block, e);
  return block;
}

TEST(TableGrid, ColumnWidthsRowsAndBounds) {
  TestContext context;
  CTM_F_Init(context);
  FrontEndState state{};
  state.context = context;
  state.unitDivisor = 10;
  // Row 2 has no cell in column 0, and the last two cells have row numbers outside the accepted
  // range. Both kinds of gap are checked below.
  CtmNode* table = CTM_F_CreateTable(context, blockOf(context, {cell(context, 0, 0, 100), cell(context, 0, 1, 200),
                                                                cell(context, 1, 0, 300), cell(context, 1, 1, 50),
                                                                cell(context, 2, 1, 0), cell(context, -3, 0, 10),
                                                                cell(context, 30000, 0, 10)}),
                                     CtmNotGiven, CtmNotGiven, CtmNotGiven, 0, 0, 0, 0);
  TableGrid grid{};
  DDU_F_TableGeometry(&state, table, &grid);
  // Negative and out-of-range indices are left out; the largest kept row is 2.
  EXPECT_EQ(grid.rowCount, 3);
  EXPECT_EQ(grid.columnCount, 2);
  // A column is as wide as its widest cell, divided by the unit divisor of 10. Column 0 has 100
  // and 300, giving 30; column 1 has 200, 50 and 0, giving 20; together they make 50. Cells in
  // column 1 therefore run from 30 to 50.
  EXPECT_EQ(grid.totalWidth, 50);
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(DDU_F_FindCell(grid.rows, r, 0)->width, 30);
    EXPECT_EQ(DDU_F_FindCell(grid.rows, r, 1)->rect[0], 30);
    EXPECT_EQ(DDU_F_FindCell(grid.rows, r, 1)->rect[2], 50);
  }
  EXPECT_EQ(DDU_F_FindCell(grid.rows, 3, 0), nullptr);
  EXPECT_EQ(DDU_F_FindCell(grid.rows, 0, 2), nullptr);
  EXPECT_EQ(DDU_F_FindCell(grid.rows, -1, 0), nullptr);
  EXPECT_EQ(DDU_F_FindCell(grid.rows, 0, -1), nullptr);
  // The grid has an entry for every position within its bounds, even where the table has no cell.
  // A missing cell shows as a null cell pointer, whereas a position outside the grid gives no
  // entry at all.
  EXPECT_EQ(DDU_F_FindCell(grid.rows, 2, 0)->cell, nullptr);
  // DDU_F_FreeGrids releases the list node along with its rows, so the local grid can't be passed
  // to it. The copy on the heap takes over the rows, and the local one must not be used
  // afterwards.
  TableGrid* list = static_cast<TableGrid*>(CBO_F_Malloc(context, CBO_POS(FacDDU), sizeof(TableGrid)));
  *list = grid;
  DDU_F_FreeGrids(context, list);
  CTM_F_DisposeTree(context, table);
  CTM_F_Exit(context);
}

TEST(TableGrid, HeightEstimateFromTheText) {
  TestContext context;
  CTM_F_Init(context);
  FrontEndState state{};
  state.context = context;
  state.unitDivisor = 10;
  CtmNode* text = CTM_F_CreateTextCopy(context, std::string(100, 'x').c_str());
  CtmNode* para = CTM_F_CreateParagraph(context, CTM_F_CreateFont(context, text, 10000, "Courier", 0, 0));
  // Set to zero so that only the text, the font size and the cell width enter the expected height.
  static_cast<CtmParagraph*>(para->object)->leading = 0;
  // The cell is passed directly, without a compound block around it, so the geometry has to accept
  // a single cell as the table's content too.
  CtmNode* table = CTM_F_CreateTable(context, cell(context, 0, 0, 60000, para), CtmNotGiven, CtmNotGiven,
                                     CtmNotGiven, 0, 0, 0, 0);
  TableGrid grid{};
  DDU_F_TableGeometry(&state, table, &grid);
  EXPECT_EQ(DDU_F_FindCell(grid.rows, 0, 0)->height, 10000);  // 100000 before the division by 10
  TableGrid* list = static_cast<TableGrid*>(CBO_F_Malloc(context, CBO_POS(FacDDU), sizeof(TableGrid)));
  *list = grid;
  DDU_F_FreeGrids(context, list);
  CTM_F_DisposeTree(context, table);
  CTM_F_Exit(context);
}

TEST(CaseChange, LowerCaseOfABorrowedTextWorksOnACopy) {
  TestContext context;
  CTM_F_Init(context);
  // A borrowed constant: changing it in place would write to read-only memory.
  static const char borrowed[] = "ABC Def";
  CtmNode* text = CTM_F_CreateTextN(context, borrowed, 7);
  CtmNode* lower = CTM_F_CreateEnhancement(context, text, CtmEnhLowerCase);
  DDU_F_LowerText(context, lower);
  auto* t = static_cast<CtmText*>(text->object);
  // The length is given explicitly because the text is counted, not null-terminated by contract.
  EXPECT_EQ(std::string(t->text, 7), "abc def");
  EXPECT_STREQ(borrowed, "ABC Def");
  EXPECT_TRUE(t->flags & CtmTextOwned);
  // The new enhancement sits on top of the first one, so DDU_F_UpperText must pass through it to
  // reach the text. The pointer t stays usable because the same text object is changed, and
  // disposing of the topmost node releases the whole chain.
  CtmNode* upper = CTM_F_CreateEnhancement(context, lower, CtmEnhCapitals);
  DDU_F_UpperText(context, upper);
  EXPECT_EQ(std::string(t->text, 7), "ABC DEF");
  CTM_F_DisposeTree(context, upper);
  CTM_F_Exit(context);
}

// ---- Post-pass ----

struct RemoverCase {
  const char* name;
  CtmNode* (*build)(CnvContext*);
  // Returns the new top of the tree, since the top node may itself be removed. The pointer passed
  // in must not be used afterwards.
  CtmNode* (*remover)(FrontEndState*, CtmNode*);
  const char* expected;  // the tree afterwards
};

CtmNode* plain(CnvContext* c, const char* t) { return CTM_F_CreateTextCopy(c, t); }
CtmNode* font(CnvContext* c, CtmNode* below) { return CTM_F_CreateFont(c, below, 12000, "Courier", 0, 0); }
CtmNode* image(CnvContext* c) { return CTM_F_CreateImage(c, "a.cgm", nullptr, "CGM", 20000, 40000, 0); }
CtmNode* descriptor(CnvContext* c, CtmNode* below) {
  return CTM_F_CreateSubtreeDescriptor(c, below, "p", 0, 0, "f", "Title", "", "", "", "", "");
}

const RemoverCase removerCases[] = {
    // A removed node's SubTree takes its place, in a SubTree chain and in a block entry alike; an entry
    // left with nothing goes, and a node of the kind that takes a place is removed in its turn.
    {"fonts in a chain and in entries",
     [](CnvContext* c) {
       // The outer font goes and the block moves up under the paragraph. Entry 0 becomes its text,
       // entry 1 loses two nested fonts, and the font with nothing below disappears along with its
       // entry, so "c" moves from index 3 to 2.
       return CTM_F_CreateParagraph(
           c, font(c, blockOf(c, {font(c, plain(c, "a")), font(c, font(c, plain(c, "b"))), font(c, nullptr),
                                  plain(c, "c")})));
     },
     DDU_F_RemoveFonts,
     "Paragraph\n  Block Compound\n    [0] Text \"a\" flags=owned\n    [1] Text \"b\" flags=owned\n"
     "    [2] Text \"c\" flags=owned\n"},
    {"pictures", [](CnvContext* c) { return CTM_F_CreateParagraph(c, blockOf(c, {image(c), plain(c, "a"), image(c)})); },
     DDU_F_RemoveImages, "Paragraph\n  Block Compound\n    [0] Text \"a\" flags=owned\n"},
    {"document information at the top",
     [](CnvContext* c) { return descriptor(c, descriptor(c, CTM_F_CreateParagraph(c, plain(c, "a")))); },
     DDU_F_RemoveDescriptors, "Paragraph\n  Text \"a\" flags=owned\n"},
    {"a top of the kind with nothing below", [](CnvContext* c) { return image(c); }, DDU_F_RemoveImages, "-\n"},
    {"the post-pass takes all three kinds",
     [](CnvContext* c) {
       // Each kind occurs once: the descriptor at the top, the font in the first entry and the
       // image in the second. With the image entry gone, "b" becomes entry 1.
       return descriptor(c, CTM_F_CreateParagraph(c, blockOf(c, {font(c, plain(c, "a")), image(c), plain(c, "b")})));
     },
     DDU_F_PostPass,
     "Paragraph\n  Block Compound\n    [0] Text \"a\" flags=owned\n    [1] Text \"b\" flags=owned\n"},
    {"other kinds stay",
     [](CnvContext* c) { return CTM_F_CreateParagraph(c, blockOf(c, {font(c, plain(c, "a")), image(c)})); },
     DDU_F_RemoveDescriptors,
     "Paragraph\n  Block Compound\n    [0] Font size=12000 name=\"Courier\"\n      Text \"a\" flags=owned\n"
     "    [1] Image fileName=\"a.cgm\" formatName=\"CGM\" height=20000 width=40000 value3=0\n"},
};

TEST(PostPass, EachRemoverTakesItsKindOutAndLeavesWhatHungBelow) {
  for (const RemoverCase& k : removerCases) {
    TestContext context;
    CTM_F_Init(context);
    FrontEndState state{};
    state.context = context;
    // Counted before the tree is built, so the later comparison covers the nodes the remover took
    // out as well as those released with the remaining tree.
    unsigned long before = CDA_F_LiveBlocks();
    CtmNode* top = k.remover(&state, k.build(context));
    EXPECT_EQ(TEST_F_PrintTree(top), k.expected) << k.name;
    CTM_F_DisposeTree(context, top);
    // The removed nodes were released with what they owned.
    EXPECT_EQ(CDA_F_LiveBlocks(), before) << k.name;
    CTM_F_Exit(context);
  }
}

// The start runs the post-pass between the parse and the pre-pass only when bit 1 of the flags is set;
// the test sets it while the reader runs, as nothing in the libraries does.
TEST(PostPass, RunsUnderItsFlagBeforeThePrePass) {
  struct Case {
    const char* name;
    bool flag;
    const char* summary;
    std::vector<std::string> present, absent;
  };
  // Each removed node leaves a trace in the first row: the descriptor gives the "Report" title,
  // the image the $LINK reference, and the font of 24000 the measure 2400. With the flag set these
  // traces are gone, as are the nested segments, and both texts stand directly in the paragraph.
  const Case cases[] = {
      {"flag clear", false,
       "Segment VNDR$ParText\nSegment\nText 3 \"big\"\nEnd\nSegment\nSegment\nSegment\nEnd\nEnd\nEnd\nText 1 \"b\"\n"
       "Hard 2\nEnd\nFinish ConvNormal\n",
       {"DdifItemHeaderInfo2[0] = \"Report\"", "\"$LINK\"", "DdifItemSegAttrMeasure52 = 2400"},
       {}},
      {"flag set", true, "Segment VNDR$ParText\nText 3 \"big\"\nText 1 \"b\"\nHard 2\nEnd\nFinish ConvNormal\n", {},
       {"\"Report\"", "\"$LINK\"", "DdifItemExternalRefName", "DdifItemSegAttrMeasure52 = 2400"}},
  };
  for (const Case& k : cases) {
    MessageRecorder boxes;
    FeRun run = FE_F_Run(
        [](CnvContext* c) {
          CtmNode* big = CTM_F_CreateFont(c, plain(c, "big"), 24000, "Times-Roman", 0, 0);
          CtmNode* content = CTM_F_CreateParagraph(c, blockOf(c, {big, image(c), plain(c, "b")}));
          return CTM_F_CreateSubtreeDescriptor(c, content, "p", 0, 0, "f", "Report", "", "", "", "", "");
        },
        FeOptions{}, [&k](FrontEndState* state) {
          // The bit is added to the flags already set, so the other settings of the run stay as
          // they are.
          if (k.flag) state->flags |= FlagRunPostPass;
        });
    // Without a successful start the summary and the dump mean nothing, so the test ends here
    // instead of reporting follow-up failures.
    ASSERT_EQ(run.startStatus, ConvNormal) << k.name;
    EXPECT_EQ(run.summary, k.summary) << k.name;
    for (const std::string& p : k.present) EXPECT_NE(run.dump.find(p), std::string::npos) << k.name << ": " << p;
    for (const std::string& a : k.absent) EXPECT_EQ(run.dump.find(a), std::string::npos) << k.name << ": " << a;
    EXPECT_EQ(run.blocksAfter, run.blocksBefore) << k.name;
  }
}

}  // namespace
