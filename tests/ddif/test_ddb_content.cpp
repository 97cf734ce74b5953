// Tests of the content pass: the stream a tree built in code is handed out as.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "allg/ctm.h"
#include "ddif/ddb_int.h"
#include "tests/support/fe_driver.h"
#include "tests/support/message_recorder.h"

namespace {

using Build = std::function<CtmNode*(CnvContext*)>;

// A blank falls at the last place of each group of blankEvery characters, and a blankEvery of 0
// gives letters only, the test for it coming first so that nothing is divided by 0. With
// letters(600, 10) the blanks are at 9, 19 and so on up to 599. The first chunk ends before the
// blank at 249, the second runs from 249 to 498, and the 101 characters from 499 remain: the 249,
// 250 and 101 expected below.
std::string letters(int n, int blankEvery) {
  std::string t;
  for (int i = 0; i < n; ++i) t += blankEvery && i % blankEvery == blankEvery - 1 ? ' ' : 'a';
  return t;
}

CtmNode* paragraphOf(CnvContext* c, CtmNode* content) { return CTM_F_CreateParagraph(c, content); }

// The entries are appended in the order of the braces, which is the order the streams below expect
// them back in.
CtmNode* blockOf(CnvContext* c, std::initializer_list<CtmNode*> entries) {
  CtmNode* block = CTM_F_CreateBlock(c, CtmBlkCompound);
  for (CtmNode* e : entries) CTM_F_AppendBlock(c, block, e);
  return block;
}

TEST(ContentRun, OneParagraphGoesOutBetweenTheRootSegmentAndTheEnd) {
  // Set up before the run, so that a message raised during it is recorded and the empty text at
  // the end shows that none came.
  MessageRecorder boxes;
  FeRun run = FE_F_Run([](CnvContext* c) { return paragraphOf(c, CTM_F_CreateTextCopy(c, "hello")); });
  ASSERT_EQ(run.startStatus, ConvNormal);
  // Stops the test when there are too few answers: the indexes below need them, and n - 4 is
  // unsigned and would wrap for a short list.
  ASSERT_GE(run.types.size(), 8u);
  EXPECT_EQ(run.types[0], 2u);
  EXPECT_EQ(run.types[1], 3u);
  EXPECT_EQ(run.types[2], 4u);
  EXPECT_EQ(run.summary,
            "Segment VNDR$ParText\n"
            "Text 5 \"hello\"\n"
            "Hard 2\n"
            "End\n"
            "Finish ConvNormal\n");
  // After the answer that ends the content, every call says the end of the document.
  size_t n = run.types.size();
  for (size_t i = n - 3; i < n; ++i) {
    EXPECT_EQ(run.types[i], 20u);
    EXPECT_EQ(run.statuses[i], ConvEndOfDocument);
  }
  // The fourth answer from the end is the one that closes the content. It has the same type as the
  // three after it, and only its status sets it apart.
  EXPECT_EQ(run.statuses[n - 4], ConvNormal);
  EXPECT_EQ(run.position, 100u);
  EXPECT_EQ(run.size, 1000u);
  EXPECT_EQ(run.releaseCalls, 1);
  EXPECT_TRUE(run.treeConsumed);
  // Equal counts mean that the tree, the aggregates and the state of the run were all given back.
  EXPECT_EQ(run.blocksAfter, run.blocksBefore);
  EXPECT_EQ(boxes.texts(), "");
}

// One tree and the stream expected from it. The summary is compared as a whole, so the order of
// the lines and the balance of Segment and End count as much as the texts.
struct StreamCase {
  const char* name;
  Build build;
  // The options can change the chunk limit: 300 letters give 256 and 44 without any, but 80, 80,
  // 80 and 60 with "Version DX".
  std::vector<std::string> options;
  // A text that fills its chunk exactly still gets the soft break, so 256 letters are followed by
  // a text of length 0.
  const char* expected;
};

// The text of a paragraph's chunks: each but the last ends before a blank and carries a soft break.
const StreamCase chunkCases[] = {
    {"600 with blanks", [](CnvContext* c) { return paragraphOf(c, CTM_F_CreateTextCopy(c, letters(600, 10).c_str())); }, {},
     "Segment VNDR$ParText\nText 249 +Soft\nText 250 +Soft\nText 101\nHard 2\nEnd\nFinish ConvNormal\n"},
    {"300 without blanks", [](CnvContext* c) { return paragraphOf(c, CTM_F_CreateTextCopy(c, letters(300, 0).c_str())); }, {},
     "Segment VNDR$ParText\nText 256 +Soft\nText 44\nHard 2\nEnd\nFinish ConvNormal\n"},
    {"exactly 256", [](CnvContext* c) { return paragraphOf(c, CTM_F_CreateTextCopy(c, letters(256, 0).c_str())); }, {},
     "Segment VNDR$ParText\nText 256 +Soft\nText 0 \"\"\nHard 2\nEnd\nFinish ConvNormal\n"},
    {"250 then hello world",
     [](CnvContext* c) {
       // The limit counts across neighbouring texts. After 250 letters 6 of the 256 places are
       // left, which "hello " would fill; the cut goes before the blank, so "hello" takes the soft
       // break and " world" opens the next chunk. The 250 letters end with their own text, not at
       // a cut, and carry no break.
       return paragraphOf(c, blockOf(c, {CTM_F_CreateTextCopy(c, letters(250, 0).c_str()),
                                         CTM_F_CreateTextCopy(c, "hello world")}));
     },
     {},
     "Segment VNDR$ParText\nText 250\nText 5 \"hello\" +Soft\nText 6 \" world\"\nHard 2\nEnd\nFinish ConvNormal\n"},
    {"DX chunks of 80", [](CnvContext* c) { return paragraphOf(c, CTM_F_CreateTextCopy(c, letters(300, 0).c_str())); },
     {"Version DX"},
     "Segment VNDR$ParText\nText 80 +Soft\nText 80 +Soft\nText 80 +Soft\nText 60\nHard 2\nEnd\nFinish ConvNormal\n"},
    // An empty paragraph used to stay pending, so the blank line was lost and the next paragraph
    // was written into its segment.
    {"empty paragraph keeps its line",
     [](CnvContext* c) {
       // The paragraph with null content gets a segment that closes at once, without the Hard 2
       // that ends the other paragraphs. A paragraph around an empty block, the next case, does
       // get its Hard 2.
       return blockOf(c, {CTM_F_CreateParagraph(c, nullptr), paragraphOf(c, CTM_F_CreateTextCopy(c, "next"))});
     },
     {},
     "Segment VNDR$ParText\nEnd\nSegment VNDR$ParText\nText 4 \"next\"\nHard 2\nEnd\nFinish ConvNormal\n"},
    {"empty block gains an Empty node",
     [](CnvContext* c) { return paragraphOf(c, CTM_F_CreateBlock(c, CtmBlkCompound)); }, {},
     "Segment VNDR$ParText\nHard 2\nEnd\nFinish ConvNormal\n"},
    {"negative text length is no text",
     [](CnvContext* c) {
       CtmNode* t = CTM_F_CreateTextCopy(c, "abc");
       // The bad length has to be put in by hand after the node is made. The cast holds because
       // the node was just created as a text. The text vanishes from the stream, yet its paragraph
       // is still closed normally.
       static_cast<CtmText*>(t->object)->length = -5;
       return paragraphOf(c, t);
     },
     {},
     "Segment VNDR$ParText\nHard 2\nEnd\nFinish ConvNormal\n"},
    {"font scale nests a segment",
     [](CnvContext* c) {
       CtmNode* font = CTM_F_CreateFont(c, CTM_F_CreateTextCopy(c, "wide"), 12000, "Times-Roman", 0, 0);
       // The width is what this case turns on: the text goes into an unnamed segment, which must
       // be closed before the paragraph's own Hard 2.
       static_cast<CtmFont*>(font->object)->width = 50000;
       return paragraphOf(c, font);
     },
     {},
     "Segment VNDR$ParText\nSegment\nText 4 \"wide\"\nEnd\nHard 2\nEnd\nFinish ConvNormal\n"},
    {"break table",
     [](CnvContext* c) {
       // Four breaks go in, but only Hard 1, Soft 6 and Hard 4 come out before the Hard 2 of the
       // paragraph's end: the soft page break leaves nothing.
       return paragraphOf(c, blockOf(c, {CTM_F_CreateTextCopy(c, "a"), CTM_F_CreateBreak(c, CtmBrkHardPage),
                                         CTM_F_CreateBreak(c, CtmBrk7009), CTM_F_CreateBreak(c, CtmBrkTab),
                                         CTM_F_CreateBreak(c, CtmBrkSoftPage)}));
     },
     {},
     "Segment VNDR$ParText\nText 1 \"a\"\nHard 1\nSoft 6\nHard 4\nHard 2\nEnd\nFinish ConvNormal\n"},
    {"break table DX",
     [](CnvContext* c) {
       // With "Version DX" these three breaks leave a single Hard 2; the second one is the end of
       // the paragraph.
       return paragraphOf(c, blockOf(c, {CTM_F_CreateTextCopy(c, "a"), CTM_F_CreateBreak(c, CtmBrk7009),
                                         CTM_F_CreateBreak(c, CtmBrkOptionalHyphen), CTM_F_CreateBreak(c, CtmBrkHardLine)}));
     },
     {"Version DX"},
     "Segment VNDR$ParText\nText 1 \"a\"\nHard 2\nHard 2\nEnd\nFinish ConvNormal\n"},
    {"hidden text without a setting is plain",
     [](CnvContext* c) { return paragraphOf(c, CTM_F_CreateEnhancement(c, CTM_F_CreateTextCopy(c, "h"), CtmEnhHidden)); },
     {},
     "Segment VNDR$ParText\nText 1 \"h\"\nHard 2\nEnd\nFinish ConvNormal\n"},
    {"hidden text XYZ is dropped",
     [](CnvContext* c) {
       // The visible "v" after the hidden text shows that only the enhanced branch is dropped and
       // the walk goes on with its neighbour.
       return paragraphOf(c, blockOf(c, {CTM_F_CreateEnhancement(c, CTM_F_CreateTextCopy(c, "h"), CtmEnhHidden),
                                         CTM_F_CreateTextCopy(c, "v")}));
     },
     {"Hidden XYZ"},
     "Segment VNDR$ParText\nText 1 \"v\"\nHard 2\nEnd\nFinish ConvNormal\n"},
    {"variable definition",
     [](CnvContext* c) { return paragraphOf(c, CTM_F_CreateElement(c, CtmOpVarDef)); }, {},
     "Segment VNDR$ParText\nText 6 \"VarDef\"\nHard 2\nEnd\nFinish ConvNormal\n"},
    {"picture: three segments, three markers",
     [](CnvContext* c) { return paragraphOf(c, CTM_F_CreateImage(c, "a.cgm", nullptr, "CGM", 20000, 40000, 0)); },
     {},
     "Segment VNDR$ParText\nSegment\nSegment\nSegment\nEnd\nEnd\nEnd\nHard 2\nEnd\nFinish ConvNormal\n"},
};

TEST(ContentRun, StreamsOfTextsBreaksAndPictures) {
  for (const StreamCase& k : chunkCases) {
    MessageRecorder boxes;
    FeRun run = FE_F_Run(k.build, FeOptions{k.options});
    // The checks do not stop the loop, so one failing case still lets the others run; the name
    // tells which one it was.
    EXPECT_EQ(run.startStatus, ConvNormal) << k.name;
    EXPECT_EQ(run.summary, k.expected) << k.name;
    EXPECT_TRUE(run.treeConsumed) << k.name;
    EXPECT_EQ(run.blocksAfter, run.blocksBefore) << k.name;
  }
}

}  // namespace

namespace {

// Row and column count from 0. The width is in thousandths of a point, ten times finer than in the
// stream: 10000 goes out as 1000.
CtmNode* cellOf(CnvContext* c, int16_t row, int16_t column, int32_t width, const char* text) {
  CtmNode* content = CTM_F_CreateBlock(c, CtmBlkCompound);
  CTM_F_AppendBlock(c, content, CTM_F_CreateParagraph(c, CTM_F_CreateTextCopy(c, text)));
  return CTM_F_CreateCell(c, content, row, column, CtmNotGiven, CtmNotGiven, CtmNotGiven, CtmNotGiven, width,
                          CtmNotGiven, CtmNotGiven, 2, 1, 1, 3, 0);
}

CtmNode* threeByTwo(CnvContext* c) {
  CtmNode* cells = CTM_F_CreateBlock(c, CtmBlkCompound);
  // The cells are appended row by row, and the width depends on the column alone, so all rows
  // agree on 10000 and 20000.
  for (int16_t r = 0; r < 3; ++r)
    for (int16_t col = 0; col < 2; ++col) CTM_F_AppendBlock(c, cells, cellOf(c, r, col, col ? 20000 : 10000, "x"));
  return CTM_F_CreateTable(c, cells, CtmNotGiven, CtmNotGiven, CtmNotGiven, 0, 0, 0, 0);
}

TEST(ContentTables, ThreeByTwoTableGivesEachCellItsTextBlockGalleyAndFlow) {
  MessageRecorder boxes;
  FeRun run = FE_F_Run(threeByTwo);
  // Each cell gives two segments side by side: a text block with its galley, then the flow with
  // the text. A paragraph inside a table is tagged VNDR$ParTable instead of VNDR$ParText.
  std::string cellPart = "Segment VNDRtextblock\nGalley\nEnd\nSegment Flow\nSegment VNDR$ParTable\nText 1 \"x\"\nHard 2\nEnd\nEnd\n";
  std::string expected = "Segment\n";
  for (int i = 0; i < 6; ++i) expected += cellPart;
  expected += "End\nFinish ConvNormal\n";
  EXPECT_EQ(run.summary, expected);
  // Names and measures do not show in the summary, so they are looked up in the full content.
  EXPECT_NE(run.content.find("\"Present$Nrows\""), std::string::npos);
  EXPECT_NE(run.content.find("DdifItemGalleyName = \"VNDRtable-1.1-1\""), std::string::npos);
  // The names count rows and columns from 1, row first: the cell at row 2, column 1 of the tree
  // becomes 3-2.
  EXPECT_NE(run.content.find("DdifItemGalleyName = \"VNDRtable-1.3-2\""), std::string::npos);
  EXPECT_NE(run.content.find("DdifItemParagraphName = \"VNDRtable-1.2-1\""), std::string::npos);
  // Column widths 1000 and 2000 centipoints: the frame is 3000 wide.
  EXPECT_NE(run.content.find("DdifItemSegAttrGeometry6 = 3000"), std::string::npos);
  EXPECT_EQ(run.blocksAfter, run.blocksBefore);
  EXPECT_EQ(boxes.texts(), "");
}

// A cell outside any table used to be looked up in a grid that did not exist.
TEST(ContentTables, CellOutsideATableIsOrdinaryContent) {
  FeRun run = FE_F_Run([](CnvContext* c) { return cellOf(c, 0, 0, 1000, "loose"); });
  // Without a table the cell itself leaves no mark: no text block, galley or flow, and its
  // paragraph is tagged as ordinary text.
  EXPECT_EQ(run.summary, "Segment VNDR$ParText\nText 5 \"loose\"\nHard 2\nEnd\nFinish ConvNormal\n");
  EXPECT_EQ(run.blocksAfter, run.blocksBefore);
}

TEST(ContentStyles, StyleBlockIsCutOutAndFreedAtClose) {
  MessageRecorder boxes;
  FeRun run = FE_F_Run([](CnvContext* c) {
    CtmNode* style = CTM_F_CreateBlock(c, CtmBlkStyle);
    CTM_F_AppendBlock(c, style, CTM_F_DefineStyle(c, nullptr, 7, "Heading", CtmOpParagraph, 0, 0));
    // The body hangs below the style block, so taking the block out of the tree must leave this
    // branch in its place.
    CTM_F_EntrySubTree(c, style, CTM_F_CreateParagraph(c, CTM_F_CreateTextCopy(c, "body")));
    return style;
  });
  EXPECT_EQ(run.summary, "Segment VNDR$ParText\nText 4 \"body\"\nHard 2\nEnd\nFinish ConvNormal\n");
  // The style's name must not reach any part of the content, not just be absent from the summary.
  EXPECT_EQ(run.content.find("Heading"), std::string::npos);
  EXPECT_EQ(boxes.texts(), "");
  EXPECT_EQ(run.blocksAfter, run.blocksBefore);
}

TEST(ContentAttributes, RenditionsLanguagesTabsAndLineSpacing) {
  FeRun run = FE_F_Run([](CnvContext* c) {
    CtmNode* tabs = CTM_F_CreateTabLayout(c, 2, nullptr, nullptr);
    // The count covers the indexes 0 to 2 that are set below.
    CTM_F_AllocTabs(c, tabs, 3);
    // Goes out as 7200, a tenth of the tree's value.
    CTM_F_SetTab(c, tabs, 0, 72000, CtmAlignRight, '.');
    CTM_F_SetTab(c, tabs, 1, CtmMissing32, CtmAlignLeft, 0);
    CTM_F_SetTab(c, tabs, 2, 0, CtmAlignCentred, 0);
    CtmNode* text = CTM_F_CreateEnhancement(c, CTM_F_CreateTextCopy(c, "u"), CtmEnhUnderline);
    // Enhancement, font and language are nested around one text, and their effects are expected
    // together: the language, and one list of renditions with the indexes 0 to 2.
    CTM_F_EntrySubTree(c, tabs, CTM_F_CreateLanguage(c, CTM_F_CreateFont(c, text, 12000, "Times-Roman", 1, 1), CtmLangFrench));
    CtmNode* p = CTM_F_CreateParagraph(c, tabs);
    // The leading exceeds the font size of 12000 by 2000, which is 200 in the stream's unit, the
    // paragraph measure looked for below.
    static_cast<CtmParagraph*>(p->object)->leading = 14000;
    return p;
  });
  const char* wanted[] = {
      "DdifItemTabPosition = 7200", "DdifItemTabLeader = \".\"", "DdifItemTabAlignment = 3",
      "DdifItemTabPosition = 1", "DdifItemSegAttrLanguage = 4", "DdifItemParagraphMeasure19 = 200",
      "DdifItemSegAttrRenditions[0] = 3", "DdifItemSegAttrRenditions[1] = 1", "DdifItemSegAttrRenditions[2] = 4",
  };
  // Each item may stand anywhere in the content; their order is not checked.
  for (const char* w : wanted) EXPECT_NE(run.content.find(w), std::string::npos) << w;
  EXPECT_EQ(run.blocksAfter, run.blocksBefore);
}

// Every language of the tree has a locale of the header: Swiss French and the others after Finnish were an
// internal error per paragraph, and five paragraphs in one of them stopped the conversion.
TEST(ContentAttributes, EveryLanguageHasALocale) {
  struct Row {
    int16_t language;
    uint32_t locale;  // in the header's list, from 1
  };
  const Row rows[] = {
      {CtmLangGerman, 1},          {CtmLangAmericanEnglish, 2}, {CtmLangFinnish, 15},     {CtmLangSwissFrench, 20},
      {CtmLangWalonianFrench, 22}, {CtmLangSwissItalian, 21},   {CtmLangFlemishDutch, 11}, {CtmLangJapanese, 16},
      {CtmLangChinese, 17},        {CtmLangTaiwaneseChinese, 18}, {CtmLangKorean, 19},    {CtmLangHebrew, 23},
      {CtmLangBusinessEnglish, 25}, {CtmLangMedicalEnglish, 24},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.language);
    MessageRecorder boxes;
    int16_t language = row.language;
    FeRun run = FE_F_Run([language](CnvContext* c) {
      CtmNode* block = CTM_F_CreateBlock(c, CtmBlkCompound);
      // Six paragraphs, one more than the five that were enough to stop the conversion.
      for (int i = 0; i < 6; ++i)
        CTM_F_AppendBlock(c, block, CTM_F_CreateParagraph(c, CTM_F_CreateLanguage(c, CTM_F_CreateTextCopy(c, "w"), language)));
      return block;
    });
    // The newline ends the number, so that locale 2 is not found in 20 or 25.
    EXPECT_NE(run.content.find("DdifItemSegAttrLanguage = " + std::to_string(row.locale) + "\n"), std::string::npos)
        << run.content;
    // A language without a locale would show up here as a message, even if the run went on.
    EXPECT_EQ(boxes.texts(), "");
    EXPECT_EQ(run.blocksAfter, run.blocksBefore);
  }
}

// Stops left of the margin (a WordPerfect default set shifted by the margin) are left out: stored
// as unsigned they gave positions such as 4294960396.
TEST(ContentAttributes, TabStopsLeftOfTheMarginAreLeftOut) {
  FeRun run = FE_F_Run([](CnvContext* c) {
    CtmNode* tabs = CTM_F_CreateTabLayout(c, 2, nullptr, nullptr);
    CTM_F_AllocTabs(c, tabs, 2);
    // A tenth of this is -6900, which as an unsigned 32-bit number is 4294967296 - 6900 =
    // 4294960396.
    CTM_F_SetTab(c, tabs, 0, -69000, CtmAlignLeft, 0);
    CTM_F_SetTab(c, tabs, 1, 27000, CtmAlignLeft, 0);
    CTM_F_EntrySubTree(c, tabs, CTM_F_CreateTextCopy(c, "t"));
    return CTM_F_CreateParagraph(c, tabs);
  });
  EXPECT_NE(run.content.find("DdifItemTabPosition = 2700"), std::string::npos) << run.content;
  // The leading digits are enough: any position from -1 down to -67296 wraps to a number that
  // begins with 42949.
  EXPECT_EQ(run.content.find("DdifItemTabPosition = 42949"), std::string::npos) << run.content;
  EXPECT_EQ(run.blocksAfter, run.blocksBefore);
}

}  // namespace

namespace {

// Nesting far past what any document needs: neither pass recurses, and what lies past the limit goes
// with its branch instead of overrunning the stack of open levels.
TEST(ContentDepth, DeepTreeIsWalkedWithoutRecursionAndFreed) {
  MessageRecorder boxes;
  FeRun run = FE_F_Run(
      [](CnvContext* c) {
        CtmNode* node = CTM_F_CreateTextCopy(c, "deep");
        // Each turn wraps the tree built so far, so the text ends up below 40000 enhancements, and
        // the tree itself is built without recursion too.
        for (int i = 0; i < 40000; ++i) node = CTM_F_CreateEnhancement(c, node, CtmEnhUnderline);
        return CTM_F_CreateParagraph(c, node);
      },
      FeOptions{{}, false});
  // Passing the limit costs content but does not fail the start. What comes out is not compared
  // here.
  EXPECT_EQ(run.startStatus, ConvNormal);
  EXPECT_TRUE(run.treeConsumed);
  // The count also covers the nodes past the limit, which have to be freed although they are never
  // handed out.
  EXPECT_EQ(run.blocksAfter, run.blocksBefore);
}

}  // namespace
