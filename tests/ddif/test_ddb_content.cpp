// Tests of the content pass: the stream a tree built in code is handed out as.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "allg/ctm.h"
#include "ddif/ddb.h"
#include "tests/support/fe_driver.h"
#include "tests/support/message_recorder.h"

namespace {

using Build = std::function<CtmNode*(CnvContext*)>;

std::string letters(int n, int blankEvery) {
  std::string t;
  for (int i = 0; i < n; ++i) t += blankEvery && i % blankEvery == blankEvery - 1 ? ' ' : 'a';
  return t;
}

CtmNode* paragraphOf(CnvContext* c, CtmNode* content) { return CTM_F_CreateParagraph(c, content); }

CtmNode* blockOf(CnvContext* c, std::initializer_list<CtmNode*> entries) {
  CtmNode* block = CTM_F_CreateBlock(c, CtmBlkCompound);
  for (CtmNode* e : entries) CTM_F_AppendBlock(c, block, e);
  return block;
}

TEST(ContentRun, OneParagraphGoesOutBetweenTheRootSegmentAndTheEnd) {
  MessageRecorder boxes;
  FeRun run = FE_F_Run([](CnvContext* c) { return paragraphOf(c, CTM_F_CreateTextCopy(c, "hello")); });
  ASSERT_EQ(run.startStatus, ConvNormal);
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
  EXPECT_EQ(run.statuses[n - 4], ConvNormal);
  EXPECT_EQ(run.position, 100u);
  EXPECT_EQ(run.size, 1000u);
  EXPECT_EQ(run.releaseCalls, 1);
  EXPECT_TRUE(run.treeConsumed);
  EXPECT_EQ(run.blocksAfter, run.blocksBefore);
  EXPECT_EQ(boxes.texts(), "");
}

struct StreamCase {
  const char* name;
  Build build;
  std::vector<std::string> options;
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
       static_cast<CtmText*>(t->object)->length = -5;
       return paragraphOf(c, t);
     },
     {},
     "Segment VNDR$ParText\nHard 2\nEnd\nFinish ConvNormal\n"},
    {"font scale nests a segment",
     [](CnvContext* c) {
       CtmNode* font = CTM_F_CreateFont(c, CTM_F_CreateTextCopy(c, "wide"), 12000, "Times-Roman", 0, 0);
       static_cast<CtmFont*>(font->object)->width = 50000;
       return paragraphOf(c, font);
     },
     {},
     "Segment VNDR$ParText\nSegment\nText 4 \"wide\"\nEnd\nHard 2\nEnd\nFinish ConvNormal\n"},
    {"break table",
     [](CnvContext* c) {
       return paragraphOf(c, blockOf(c, {CTM_F_CreateTextCopy(c, "a"), CTM_F_CreateBreak(c, CtmBrkHardPage),
                                         CTM_F_CreateBreak(c, CtmBrk7009), CTM_F_CreateBreak(c, CtmBrkTab),
                                         CTM_F_CreateBreak(c, CtmBrkSoftPage)}));
     },
     {},
     "Segment VNDR$ParText\nText 1 \"a\"\nHard 1\nSoft 6\nHard 4\nHard 2\nEnd\nFinish ConvNormal\n"},
    {"break table DX",
     [](CnvContext* c) {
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
    EXPECT_EQ(run.startStatus, ConvNormal) << k.name;
    EXPECT_EQ(run.summary, k.expected) << k.name;
    EXPECT_TRUE(run.treeConsumed) << k.name;
    EXPECT_EQ(run.blocksAfter, run.blocksBefore) << k.name;
  }
}

}  // namespace
