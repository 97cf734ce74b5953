// Tests of mended faults of the front end, each a small tree built in code and the stream it gives.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "allg/ctm.h"
#include "ddif/ddb_int.h"
#include "tests/support/fe_driver.h"
#include "tests/support/message_recorder.h"

namespace {

using Build = std::function<CtmNode*(CnvContext*)>;
constexpr int32_t M = CtmMissing32;

CtmNode* text(CnvContext* c, const char* t) { return CTM_F_CreateTextCopy(c, t); }
CtmNode* paragraph(CnvContext* c, CtmNode* content) { return CTM_F_CreateParagraph(c, content); }

CtmNode* blockOf(CnvContext* c, std::initializer_list<CtmNode*> entries, int16_t kind = CtmBlkCompound) {
  CtmNode* block = CTM_F_CreateBlock(c, kind);
  for (CtmNode* e : entries) CTM_F_AppendBlock(c, block, e);
  return block;
}

CtmNode* cell(CnvContext* c, CtmNode* content, int16_t column) {
  return CTM_F_CreateCell(c, content, 0, column, CtmNotGiven, CtmNotGiven, CtmNotGiven, CtmNotGiven, 10000,
                          CtmNotGiven, CtmNotGiven, 0, 0, 0, 0, 0);
}

CtmNode* header(CnvContext* c, int16_t kind, const char* t) {
  return CTM_F_CreateWindow(c, paragraph(c, text(c, t)), 72000, 36000, 36000, 468000, 0, 1, kind);
}

CtmNode* pageLayout(CnvContext* c, CtmNode* below, int16_t kind) {
  CtmNode* n = CTM_F_CreatePageLayout(c, below, M, M, M, M, M, M);
  static_cast<CtmPageLayout*>(n->object)->pageKind = kind;
  return n;
}

// A page block of windows above what follows it.
CtmNode* pageBlock(CnvContext* c, std::initializer_list<CtmNode*> windows, CtmNode* below) {
  CtmNode* page = blockOf(c, windows, CtmBlkPage);
  CTM_F_EntrySubTree(c, page, below);
  return page;
}

struct FaultCase {
  const char* name;
  Build build;
  std::vector<std::string> options;
  const char* summary;                // the content answers, or null when the case is about items only
  std::vector<std::string> present;   // texts the whole dump holds
  std::vector<std::string> absent;    // texts it does not hold
  const char* messages;               // the message boxes, one per line
};

const FaultCase faultCases[] = {
    // This gave four end markers: the empty-paragraph rule took the footnote's pending flag for the
    // paragraph's own, and the last two markers closed the root segment early.
    {"paragraph ending in an empty footnote",
     [](CnvContext* c) { return paragraph(c, blockOf(c, {text(c, "a"), CTM_F_CreateFootnote(c, nullptr)})); },
     {},
     "Segment VNDR$ParText\nText 1 \"a\"\nSegment VNDRfootnote\nEnd\nEnd\nFinish ConvNormal\n",
     {},
     {},
     ""},
    // This gave six end markers: the "LBL" label left the pending flag set for the footnote's paragraph.
    {"footnote whose text ends in its number",
     [](CnvContext* c) {
       CtmNode* number = CTM_F_CreateVarRef(c, nullptr, 0, CtmVarFootnoteNumber, 0, 0);
       CtmNode* note = CTM_F_CreateFootnote(c, paragraph(c, blockOf(c, {text(c, "note"), number})));
       return paragraph(c, blockOf(c, {text(c, "a"), note}));
     },
     {},
     "Segment VNDR$ParText\nText 1 \"a\"\nSegment VNDRfootnote\nSegment VNDR$ParFootnote\nText 4 \"note\"\n"
     "Segment LBL\nEnd\nEnd\nEnd\nEnd\nFinish ConvNormal\n",
     {},
     {},
     ""},
    // This gave five end markers after the text block's: the last cell's flow left the pending flag set.
    {"paragraph with a table whose last cell holds only an Empty node",
     [](CnvContext* c) {
       CtmNode* table = CTM_F_CreateTable(c, cell(c, blockOf(c, {CTM_F_CreateEmpty(c)}), 0), CtmNotGiven, CtmNotGiven,
                                          CtmNotGiven, 0, 0, 0, 0);
       return paragraph(c, blockOf(c, {text(c, "t"), table}));
     },
     {},
     "Segment VNDR$ParText\nText 1 \"t\"\nSegment\nSegment VNDRtextblock\nGalley\nEnd\nSegment Flow\nHard 2\n"
     "End\nEnd\nEnd\nFinish ConvNormal\n",
     {},
     {},
     ""},
    // An empty paragraph whose segment never went out still closes with a marker of its own.
    {"empty paragraph after a footnote",
     [](CnvContext* c) {
       return blockOf(c, {paragraph(c, blockOf(c, {text(c, "a"), CTM_F_CreateFootnote(c, nullptr)})),
                          CTM_F_CreateParagraph(c, nullptr), paragraph(c, text(c, "b"))});
     },
     {},
     "Segment VNDR$ParText\nText 1 \"a\"\nSegment VNDRfootnote\nEnd\nEnd\nSegment VNDR$ParText\nEnd\n"
     "Segment VNDR$ParText\nText 1 \"b\"\nHard 2\nEnd\nFinish ConvNormal\n",
     {},
     {},
     ""},
    // This gave a frame, a link and an image segment whose "$INPUT" reference was 0, naming nothing.
    {"picture without a file name",
     [](CnvContext* c) { return paragraph(c, CTM_F_CreateImage(c, nullptr, nullptr, "CGM", 20000, 40000, 0)); },
     {},
     "Segment VNDR$ParText\nHard 2\nEnd\nFinish ConvNormal\n",
     {},
     {"\"$INPUT\"", "\"$LINK\"", "DdifItemExternalRefName"},
     "ZENT:W:IMGINLINE, Picture without a file name skipped\n"},
    {"picture without a file name in a header",
     [](CnvContext* c) {
       CtmNode* window = CTM_F_CreateWindow(c, paragraph(c, CTM_F_CreateImage(c, "", nullptr, "CGM", 20000, 40000, 0)),
                                            72000, 36000, 36000, 468000, 0, 1, 1);
       return pageLayout(c, pageBlock(c, {window}, paragraph(c, text(c, "x"))), 1);
     },
     {},
     nullptr,
     {"DdifItemGalleyName = \"GLY$VNDRpage1.hdr.1\""},
     {"\"$INPUT\"", "\"$LINK\""},
     "ZENT:W:IMGINLINE, Picture without a file name skipped\n"},
    // This wrote "$KEEP_SIZE" false into the link of every picture whose size was given.
    {"picture of a given size keeps no size",
     [](CnvContext* c) { return paragraph(c, CTM_F_CreateImage(c, "a.cgm", nullptr, "CGM", 20000, 40000, 0)); },
     {},
     "Segment VNDR$ParText\nSegment\nSegment\nSegment\nEnd\nEnd\nEnd\nHard 2\nEnd\nFinish ConvNormal\n",
     {"DdifItemPrivateName = \"$INPUT\"", "DdifItemPrivateReference = 1"},
     {"$KEEP_SIZE"},
     ""},
    {"picture without a height keeps its size",
     [](CnvContext* c) { return paragraph(c, CTM_F_CreateImage(c, "a.cgm", nullptr, "CGM", M, 40000, 0)); },
     {},
     nullptr,
     {"DdifItemPrivateName = \"$KEEP_SIZE\""},
     {},
     ""},
    // This gave -599: a tenth of the size was taken in whole numbers, 1200 for 1200.9.
    {"width scale in double precision",
     [](CnvContext* c) {
       CtmNode* font = CTM_F_CreateFont(c, text(c, "narrow"), 12009, "Times-Roman", 0, 0);
       static_cast<CtmFont*>(font->object)->width = 50000;
       return paragraph(c, font);
     },
     {},
     "Segment VNDR$ParText\nSegment\nText 6 \"narrow\"\nEnd\nHard 2\nEnd\nFinish ConvNormal\n",
     {"DdifItemSegAttrFontSize = -600"},
     {"DdifItemSegAttrFontSize = -599"},
     ""},
    // The header had no reference count: the style file was recorded with the number 0.
    {"style file is the first external reference",
     [](CnvContext* c) { return paragraph(c, text(c, "x")); },
     {"StyleFile house.dcs"},
     nullptr,
     {"DdifItemHeaderExternalRefCount = 1", "DdifItemExternalRefName = \"house.dcs\" add-info 1"},
     {},
     ""},
    // The second page block hangs below the first: it gave no footer, as the search stopped at the first.
    {"page block below a page block",
     [](CnvContext* c) {
       CtmNode* footer = CTM_F_CreateWindow(c, paragraph(c, text(c, "foot")), 72000, 36000, 36000, 468000, 0, 2, 1);
       return pageLayout(c, pageBlock(c, {header(c, 1, "head")}, pageBlock(c, {footer}, paragraph(c, text(c, "x")))), 1);
     },
     {},
     nullptr,
     {"DdifItemGalleyName = \"GLY$VNDRpage1.hdr.1\"", "DdifItemGalleyName = \"GLY$VNDRpage1.ftr.1\"", "\"head\"",
      "\"foot\""},
     {},
     ""},
    // A block's entries come before its SubTree: this took "third" (the SubTree) and "first", not "second".
    {"page blocks of the entries before that of the SubTree",
     [](CnvContext* c) {
       CtmNode* block = blockOf(c, {pageBlock(c, {header(c, 1, "first")}, nullptr),
                                    pageBlock(c, {header(c, 1, "second")}, nullptr), paragraph(c, text(c, "x"))});
       CTM_F_EntrySubTree(c, block, pageBlock(c, {header(c, 1, "third")}, nullptr));
       return pageLayout(c, block, 1);
     },
     {},
     nullptr,
     {"\"first\"", "\"second\""},
     {"\"third\""},
     ""},
    // A header of page kind 9 on a first page: before the all-pages description was made first, the
    // first page led to a page that had no layout.
    {"window of another page kind makes the all-pages description",
     [](CnvContext* c) { return pageLayout(c, pageBlock(c, {header(c, 4, "first"), header(c, 9, "odd")}, paragraph(c, text(c, "x"))), 4); },
     {},
     nullptr,
     {"DdifItemPageLayoutName = \"VNDRpage1\"", "DdifItemPageLayoutName = \"VNDRpage2\"", "\"first\""},
     {"\"odd\""},
     ""},
};

TEST(StreamFaults, EachTreeGivesItsBalancedStreamAndItems) {
  for (const FaultCase& k : faultCases) {
    MessageRecorder boxes;
    FeRun run = FE_F_Run(k.build, FeOptions{k.options});
    ASSERT_EQ(run.startStatus, ConvNormal) << k.name;
    if (k.summary) {
      EXPECT_EQ(run.summary, k.summary) << k.name;
    }
    EXPECT_EQ(run.balanceFault, "") << k.name;
    for (const std::string& p : k.present) EXPECT_NE(run.dump.find(p), std::string::npos) << k.name << ": " << p;
    for (const std::string& a : k.absent) EXPECT_EQ(run.dump.find(a), std::string::npos) << k.name << ": " << a;
    EXPECT_EQ(boxes.texts(), k.messages) << k.name;
    EXPECT_TRUE(run.treeConsumed) << k.name;
    EXPECT_EQ(run.blocksAfter, run.blocksBefore) << k.name;
  }
}

}  // namespace
