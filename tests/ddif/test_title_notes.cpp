// Tests of titles, footnotes and window content built before the content is handed out.
#include <gtest/gtest.h>

#include <string>

#include "allg/ctm.h"
#include "ddif/ddb_int.h"
#include "tests/support/fe_driver.h"
#include "tests/support/message_recorder.h"

namespace {

CtmNode* paragraph(CnvContext* c, CtmNode* content) { return CTM_F_CreateParagraph(c, content); }
CtmNode* text(CnvContext* c, const char* t) { return CTM_F_CreateTextCopy(c, t); }

// Appends the entries in list order, so the order inside the braces is the order of the content in
// the finished tree. The block and its entries have to be built in the same context.
CtmNode* blockOf(CnvContext* c, std::initializer_list<CtmNode*> entries) {
  CtmNode* block = CTM_F_CreateBlock(c, CtmBlkCompound);
  for (CtmNode* e : entries) CTM_F_AppendBlock(c, block, e);
  return block;
}

// The search resumes one character after each hit, so overlapping occurrences count as well: "aa"
// is found twice in "aaa".
size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The text is wrapped in a paragraph before the level is put on it. The level is passed on
// unchanged, which lets a test ask for 20 or 21.
CtmNode* heading(CnvContext* c, int32_t level, const char* t) {
  return CTM_F_CreateHeaderLevel(c, paragraph(c, text(c, t)), level);
}

TEST(Titles, TwoHeadingsOfLevelTwoGiveOneDefinitionAndTheNextParagraphItsOwnSegment) {
  MessageRecorder boxes;
  FeRun run = FE_F_Run([](CnvContext* c) {
    return blockOf(c, {heading(c, 2, "One"), paragraph(c, text(c, "body")), heading(c, 2, "Two"),
                       heading(c, 20, "x"), heading(c, 21, "y")});
  });
  ASSERT_EQ(run.startStatus, ConvNormal);
  // The closing quote belongs to the pattern: without it, VNDRtitle.2 would also match
  // VNDRtitle.20 and VNDRtitle.21. A count of one for two headings of level 2 shows that the
  // second one reuses the first one's definition.
  EXPECT_EQ(count(run.dump, "DdifItemTypeName = \"VNDRtitle.2\""), 1u);
  EXPECT_EQ(count(run.dump, "DdifItemTypeName = \"VNDRtitle.20\""), 1u);
  EXPECT_EQ(count(run.dump, "DdifItemTypeName = \"VNDRtitle.21\""), 1u);
  // Before the builder was restored the body paragraph was built into the title's type.
  EXPECT_NE(run.summary.find("Segment VNDR$ParText\nText 4 \"body\""), std::string::npos) << run.summary;
  EXPECT_EQ(run.blocksAfter, run.blocksBefore);
}

TEST(Titles, ATitleOpeningWithAVariableNamesItsFirstPiece) {
  MessageRecorder boxes;
  FeRun run = FE_F_Run([](CnvContext* c) {
    // The last argument is the title number that ends up behind "$TTL.hd.". The reference stands
    // ahead of the text in the block, so its name has to appear as part 0 of the variable.
    CtmNode* number = CTM_F_CreateVarRef(c, nullptr, 0, CtmVarHeaderLevelNumber, 0, 1);
    return CTM_F_CreateHeaderLevel(c, paragraph(c, blockOf(c, {number, text(c, " Intro")})), 1);
  });
  ASSERT_EQ(run.startStatus, ConvNormal);
  EXPECT_NE(run.dump.find("DdifItemVariableParts[0] = \"$TTL.hd.1\""), std::string::npos);
  EXPECT_EQ(run.blocksAfter, run.blocksBefore);
}

TEST(Titles, ATitleNumberFromTheDocumentIsClamped) {
  MessageRecorder boxes;
  FeRun run = FE_F_Run([](CnvContext* c) {
    // No heading surrounds this reference, so the number can come only from its last argument. It
    // is far above the highest title number, 31, and has to be lowered to it, with a message that
    // names both values.
    return paragraph(c, CTM_F_CreateVarRef(c, nullptr, 0, CtmVarHeaderLevelNumber, 0, 2000000000));
  });
  ASSERT_EQ(run.startStatus, ConvNormal);
  EXPECT_NE(run.dump.find("\"$TTL.hd.31\""), std::string::npos);
  EXPECT_EQ(run.dump.find("\"$TTL.hd.32\""), std::string::npos);
  EXPECT_NE(boxes.texts().find("Title number 2000000000 taken as 31"), std::string::npos) << boxes.texts();
}

// Builds a footnote from a mark and one paragraph. The mark is a footnote number reference placed
// in the footnote reference group; markAfter puts it behind the paragraph, the order in which it
// has to be moved, while false gives the order that is already right.
CtmNode* footnote(CnvContext* c, const char* t, bool markAfter) {
  CtmNode* mark = CTM_F_CreateVarRef(c, nullptr, 0, CtmVarFootnoteNumber, 0, 0);
  CTM_F_EntryGroup(c, mark, CtmGrpFootnoteReference);
  CtmNode* body = paragraph(c, text(c, t));
  return CTM_F_CreateFootnote(c, markAfter ? blockOf(c, {body, mark}) : blockOf(c, {mark, body}));
}

TEST(Footnotes, OnlyTheFirstMakesTheVariablesAndTheMarkIsMovedInFront) {
  MessageRecorder boxes;
  CtmNode* moved = nullptr;
  FeRun run = FE_F_Run([&](CnvContext* c) {
    CtmNode* first = footnote(c, "one", true);
    moved = first;
    // The two footnotes sit in separate paragraphs of one document, the first with its mark behind
    // the text and the second with it in front. A count of one below therefore means that the
    // second footnote reuses what the first one defined.
    return blockOf(c, {paragraph(c, blockOf(c, {text(c, "a"), first})), paragraph(c, footnote(c, "two", false))});
  });
  ASSERT_EQ(run.startStatus, ConvNormal);
  EXPECT_EQ(count(run.dump, "DdifItemTypeName = \"VNDR$FootNoteVars\""), 1u);
  EXPECT_EQ(count(run.dump, "DdifItemTypeName = \"VNDRfootnote\""), 1u);
  // The mark goes out before the footnote's first paragraph.
  size_t label = run.summary.find("Segment LBL");
  size_t one = run.summary.find("\"one\"");
  EXPECT_NE(label, std::string::npos) << run.summary;
  EXPECT_LT(label, one) << run.summary;
  EXPECT_EQ(run.blocksAfter, run.blocksBefore);
}

// A mark that holds the footnote's paragraph stays where it is: moving it in front of its own
// descendant would tie the tree in a loop.
TEST(Footnotes, AMarkThatHoldsTheParagraphIsNotMoved) {
  MessageRecorder boxes;
  FeRun run = FE_F_Run([](CnvContext* c) {
    // The paragraph is handed over as the content of the mark itself, where the other marks pass
    // null. The footnote's only child is then the mark, and the paragraph is reached through it.
    CtmNode* mark = CTM_F_CreateVarRef(c, paragraph(c, text(c, "inside")), 0, CtmVarFootnoteNumber, 0, 0);
    CTM_F_EntryGroup(c, mark, CtmGrpFootnoteReference);
    return paragraph(c, blockOf(c, {text(c, "a"), CTM_F_CreateFootnote(c, mark)}));
  });
  ASSERT_EQ(run.startStatus, ConvNormal);
  EXPECT_NE(run.summary.find("\"inside\""), std::string::npos) << run.summary;
  // The last status has to be the end of the document, which shows that the walk through the tree
  // came to its end and did not stop early with another status.
  EXPECT_EQ(run.statuses.back(), ConvEndOfDocument);
  EXPECT_EQ(run.blocksAfter, run.blocksBefore);
}

// A window whose block begins with an entry that yields no aggregate keeps the rest of its content.
TEST(Windows, ABlockWhoseFirstEntryYieldsNothingKeepsItsContent) {
  MessageRecorder boxes;
  FeRun run = FE_F_Run([](CnvContext* c) {
    // The empty node is the entry that yields no aggregate. The paragraph behind it is what would
    // be lost if the window's content were given up at its first entry.
    CtmNode* content = blockOf(c, {CTM_F_CreateEmpty(c), paragraph(c, text(c, "kept header"))});
    CtmNode* win = CTM_F_CreateWindow(c, content, 72000, 36000, 36000, 468000, 0, 1, 1);
    CtmNode* page = CTM_F_CreatePageBlock(c, nullptr);
    CTM_F_AppendBlock(c, page, win);
    CtmNode* layout = CTM_F_CreatePageLayout(c, blockOf(c, {page, paragraph(c, text(c, "x"))}), CtmMissing32,
                                             CtmMissing32, CtmMissing32, CtmMissing32, CtmMissing32, CtmMissing32);
    // The page kind is set on the finished layout through the node's object pointer. The cast
    // holds because the node was made by CTM_F_CreatePageLayout just above.
    static_cast<CtmPageLayout*>(layout->object)->pageKind = 1;
    return layout;
  });
  ASSERT_EQ(run.startStatus, ConvNormal);
  size_t flow = run.dump.find("DdifItemSegmentTypeName = \"Flow\"");
  ASSERT_NE(flow, std::string::npos);
  // The search starts at the Flow segment, so the same text further up in the dump would not
  // count. Together with the last position check this pins the header's text between the Flow type
  // and the line "GETAGGR 4:".
  size_t kept = run.dump.find("\"kept header\"", flow);
  EXPECT_NE(kept, std::string::npos) << "the header's content was lost";
  EXPECT_LT(kept, run.dump.find("GETAGGR 4:"));
  EXPECT_EQ(run.blocksAfter, run.blocksBefore);
}

TEST(Windows, TextIsCutInPiecesAndStoredUnderTheFlow) {
  struct Row {
    const char* name;
    std::vector<std::string> options;
    const char* pieces;
  };
  // Each row adds up to the 300 characters put into the window: 256 + 44 without options, and 80 +
  // 80 + 80 + 60 with "Version DX", where a piece holds at most 80.
  const Row rows[] = {{"plain", {}, "256 44"}, {"DX", {"Version DX"}, "80 80 80 60"}};
  for (const Row& row : rows) {
    MessageRecorder boxes;
    FeRun run = FE_F_Run(
        [](CnvContext* c) {
          // The temporary string lives until the end of the whole statement, so its characters are
          // valid through all the nested calls.
          CtmNode* win = CTM_F_CreateWindow(c, paragraph(c, text(c, std::string(300, 'a').c_str())), 72000, 36000,
                                            36000, 468000, 0, 1, 1);
          CtmNode* page = CTM_F_CreatePageBlock(c, nullptr);
          CTM_F_AppendBlock(c, page, win);
          CtmNode* layout = CTM_F_CreatePageLayout(c, blockOf(c, {page, paragraph(c, text(c, "x"))}), CtmMissing32,
                                                   CtmMissing32, CtmMissing32, CtmMissing32, CtmMissing32, CtmMissing32);
          static_cast<CtmPageLayout*>(layout->object)->pageKind = 1;
          return layout;
        },
        FeOptions{row.options});
    ASSERT_EQ(run.startStatus, ConvNormal) << row.name;
    size_t flow = run.dump.find("DdifItemSegmentTypeName = \"Flow\"");
    ASSERT_NE(flow, std::string::npos) << row.name;
    std::string seen;
    // Visits the text aggregates from the Flow segment up to "GETAGGR 4:". The text "x" of the
    // page body is not part of the window and must not add a piece to the list.
    for (size_t at = run.dump.find("DdifAggText", flow); at != std::string::npos && at < run.dump.find("GETAGGR 4:");
         at = run.dump.find("DdifAggText", at + 1)) {
      // 23 is the length of the search pattern, its opening quote included, so content is the
      // position of the first character of the text. The text consists of the letter a alone, so
      // the next quote is the closing one and the difference is the piece's length.
      size_t content = run.dump.find("DdifItemTextContent = \"", at) + 23;
      size_t end = run.dump.find('"', content);
      seen += (seen.empty() ? "" : " ") + std::to_string(end - content);
    }
    EXPECT_EQ(seen, row.pieces) << row.name;
    EXPECT_EQ(run.blocksAfter, run.blocksBefore) << row.name;
  }
}

}  // namespace
