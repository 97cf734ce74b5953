// Tests of node objects: defaults, field order, constructors, owned and borrowed texts, hex data.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "allg/cbo.h"
#include "allg/cms.h"
#include "allg/ctm.h"
#include "platform/cda/cda.h"
#include "tests/support/message_recorder.h"
#include "tests/support/tree_print.h"

namespace {

// Node objects are followed here from construction to release. The fixture opens a context with
// CTM_F_Init, the tests build nodes bottom up or append them to a Block, and the result is
// compared through its typed object or through TEST_F_PrintNode and TEST_F_PrintTree.
// CTM_F_DisposeTree then releases from the root, so each node must hang in one tree only. The live
// block count before and after shows whether owned parts were freed and borrowed ones left alone.
// Tests of failing allocations arm one failure by its ordinal and disarm it before they clean up.
constexpr int32_t M32 = CtmMissing32;
constexpr int16_t M16 = CtmMissing16;
constexpr int32_t NG = CtmNotGiven;

// Boxes whose text holds INTERNERROR are left out, so an empty result means that no other message
// was raised.
std::vector<std::string> messages(const MessageRecorder& recorder) {
  std::vector<std::string> out;
  for (const RecordedBox& b : recorder.boxes())
    if (b.text.find("INTERNERROR") == std::string::npos) out.push_back(b.text);
  return out;
}

// GoogleTest builds a new fixture for each test, so messages, styles and options do not carry over
// from one test to the next. TearDown also runs after a failed ASSERT, which lets a test stop
// early and still close its context.
struct Objects : ::testing::Test {
  TestContext context;
  MessageRecorder recorder;
  void SetUp() override { CTM_F_Init(context); }
  void TearDown() override { CTM_F_Exit(context); }
};

// The cast is unchecked: T must be the type that belongs to node->opcode, and node->object must
// not be null. An Empty node has no object and can't be passed here.
template <typename T>
const T& as(const CtmNode* node) {
  return *static_cast<const T*>(node->object);
}

TEST_F(Objects, DefaultsOfEveryKind) {
  // Pairs an opcode with a predicate on a node fresh from CTM_F_CreateElement. The predicate gets
  // the whole node, not its object, because the Empty case has to look at the object pointer
  // itself.
  struct Case {
    int16_t opcode;
    std::function<bool(const CtmNode*)> defaults;
  };
  // Absent measures are checked against two named markers, which are not interchangeable in these
  // rows: Paragraph and Image use M32, Table and Cell use NG, and PageLayout uses both. A new
  // field needs the marker its constructor really sets.
  const std::vector<Case> cases = {
      {CtmOpParagraph, [](const CtmNode* n) {
         auto& o = as<CtmParagraph>(n);
         return o.rightIndent == M32 && o.leftIndent == M32 && o.firstIndent == M32 && o.leading == M32 &&
                o.spaceBefore == M32 && o.spaceAfter == M32 && o.alignment == CtmAlignUndefined &&
                o.keepLines == M16 && o.paragraphKind == 3 && o.flags == 0;
       }},
      {CtmOpBlock, [](const CtmNode* n) {
         auto& o = as<CtmBlock>(n);
         // A new Block has no entries, so the head is null and the length 0. Its cursor index
         // starts at -2 beside a null cursor entry, which keeps it apart from the valid index 0.
         return o.magic == CtmBlockMagic && o.blockOpcode == CtmBlkCompound && o.length == 0 &&
                o.cursorIndex == -2 && !o.cursorEntry && !o.head && !o.listParams;
       }},
      {CtmOpText, [](const CtmNode* n) {
         auto& o = as<CtmText>(n);
         // The default length is -2 and not 0, because 0 is the length of a real empty text: a
         // counted copy of 0 bytes has length 0 and a non-null pointer.
         return o.length == -2 && !o.text && o.flags == 0;
       }},
      {CtmOpFont, [](const CtmNode* n) {
         auto& o = as<CtmFont>(n);
         // The size starts as missing while the width starts as 0, so the two can't be tested for
         // absence in the same way.
         return o.size == M32 && o.width == 0 && !o.name && o.value == 0 && o.flags == 0;
       }},
      {CtmOpEnhancement, [](const CtmNode* n) { return as<CtmEnhancement>(n).code == M16; }},
      {CtmOpImage, [](const CtmNode* n) {
         auto& o = as<CtmImage>(n);
         return !o.fileName && !o.formatName && !o.data && o.height == M32 && o.width == M32 && o.value3 == M32 &&
                o.value4 == 0 && o.flags == 0;
       }},
      {CtmOpBreak, [](const CtmNode* n) { return as<CtmBreak>(n).code == M16; }},
      {CtmOpFootnote, [](const CtmNode* n) { return as<CtmFootnote>(n).placement == 0; }},
      {CtmOpPageLayout, [](const CtmNode* n) {
         auto& o = as<CtmPageLayout>(n);
         // The counts use NG and the measures use M32. The page kind starts at 5, so a layout with
         // nothing set is not all zero there.
         return o.columns == NG && o.lineNumberStart == NG && o.lineNumberStep == NG && o.pageHeight == M32 &&
                o.pageWidth == M32 && o.leftMargin == M32 && o.topMargin == M32 && o.textHeight == M32 &&
                o.textWidth == M32 && o.gutter == M32 && o.columnSpacing == M32 && o.lineNumberDistance == M32 &&
                o.pageKind == 5 && o.pageFlags == 0 && o.orientation == 0;
       }},
      {CtmOpEmpty, [](const CtmNode* n) { return n->object == nullptr; }},
      {CtmOpTabLayout, [](const CtmNode* n) {
         auto& o = as<CtmTabLayout>(n);
         return o.count == 0 && !o.stops && !o.name && o.flags == 0;
       }},
      {CtmOpLanguage, [](const CtmNode* n) { return as<CtmLanguage>(n).code == M16; }},
      {CtmOpCharSet, [](const CtmNode* n) { return as<CtmCharSet>(n).code == CtmCharSetLatin1; }},
      {CtmOpVarDef, [](const CtmNode* n) {
         auto& o = as<CtmVarDef>(n);
         return !o.name && o.value == 0 && o.kind == 0 && o.kindValue == 0 && o.flags == 0;
       }},
      {CtmOpVarRef, [](const CtmNode* n) {
         auto& o = as<CtmVarRef>(n);
         return !o.name && o.standardVariable == 0 && o.value == 0 && o.numberingStyle == 0 && o.flags == 0;
       }},
      {CtmOpWindow, [](const CtmNode* n) {
         auto& o = as<CtmWindow>(n);
         return o.horizontal == M32 && o.vertical == M32 && o.height == M32 && o.width == M32 && o.pageKind == 5 &&
                o.role == 4 && o.value == 0;
       }},
      {CtmOpHeaderLevel, [](const CtmNode* n) { return as<CtmHeaderLevel>(n).level == 0; }},
      {CtmOpIndexEntry, [](const CtmNode* n) {
         auto& o = as<CtmIndexEntry>(n);
         return !o.term && !o.sortText && o.kind == 0 && !o.seeText && o.flags == 0;
       }},
      {CtmOpTable, [](const CtmNode* n) {
         auto& o = as<CtmTable>(n);
         return o.indent == NG && o.spaceAbove == NG && o.spaceBelow == NG && o.value4 == NG && o.value5 == NG &&
                o.value6 == NG && o.alignment == 0;
       }},
      {CtmOpCell, [](const CtmNode* n) {
         auto& o = as<CtmCell>(n);
         // Positions, paddings and sizes start as not given, but the four borders start at 1. Code
         // that looks for a border set by the caller has to compare with 1, not with NG.
         return o.row == NG && o.column == NG && o.leftPadding == NG && o.rightPadding == NG &&
                o.topPadding == NG && o.bottomPadding == NG && o.width == NG && o.minHeight == NG &&
                o.maxHeight == NG && o.borderTop == 1 && o.borderLeft == 1 && o.borderRight == 1 &&
                o.borderBottom == 1 && o.flags == 0;
       }},
      {CtmOpSubtreeDescriptor, [](const CtmNode* n) {
         auto& o = as<CtmSubtreeDescriptor>(n);
         // The parser name is an empty text and not null, unlike the other texts of the
         // descriptor. The pointer is tested before it is read, so a null name fails the check and
         // does not crash the test.
         return o.parserName && !*o.parserName && o.creationTime == 0 && o.revisionTime == 0 && !o.formatName &&
                !o.title && !o.subject && !o.author && !o.operatorName && !o.version && !o.keywords && o.flags == 0;
       }},
      {CtmOpStyleReference, [](const CtmNode* n) { return as<CtmStyleReference>(n).styleNumber == NG; }},
  };
  // Taken once for all rows: each pass releases its own node, so a block left by any row shows in
  // the comparison after the loop.
  unsigned long before = CDA_F_LiveBlocks();
  for (const Case& c : cases) {
    SCOPED_TRACE(CTM_F_OpcodeName(c.opcode));
    CtmNode* node = CTM_F_CreateElement(context, c.opcode);
    // The checks below read through the node, so a missing one has to end the test here.
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->magic, CtmNodeMagic);
    EXPECT_EQ(node->opcode, c.opcode);
    EXPECT_EQ(node->annotation, nullptr);
    EXPECT_EQ(node->userValue, 0);
    EXPECT_EQ(node->subTree, nullptr);
    EXPECT_EQ(node->superTree, nullptr);
    EXPECT_EQ(node->parentIndex, CtmNotInBlock);
    // Comparing the two conditions checks both directions at once: an Empty node must have no
    // object, and every other opcode in the table must have one.
    EXPECT_EQ(c.opcode == CtmOpEmpty, node->object == nullptr);
    // A predicate reads through the object, so it is skipped when an object is missing against
    // expectation; the check above has then already failed. Empty passes the guard because its
    // predicate only tests the pointer.
    if (node->object || c.opcode == CtmOpEmpty) {
      EXPECT_TRUE(c.defaults(node));
    }
    // Defaults print as the bare opcode name.
    EXPECT_EQ(TEST_F_PrintNode(node), c.opcode == CtmOpBlock ? "Block Compound" : CTM_F_OpcodeName(c.opcode));
    CTM_F_DisposeTree(context, node);
  }
  EXPECT_EQ(CDA_F_LiveBlocks(), before);
  EXPECT_TRUE(messages(recorder).empty()) << recorder.texts();
}

// Offsets of a record's fields in their stated order must increase.
bool increasing(std::initializer_list<size_t> offsets) {
  size_t last = 0;
  // The flag exempts the first offset from the comparison. A first field usually sits at offset 0,
  // and 0 <= last would refuse it. Later offsets must rise strictly, so {0, 4, 4} gives false.
  bool first = true;
  for (size_t o : offsets) {
    if (!first && o <= last) return false;
    last = o;
    first = false;
  }
  return true;
}

// Needs no context, as it looks at types and not at nodes. Most records are tested for order
// alone, which leaves the padding between fields free to differ between platforms.
TEST(ObjectLayout, FieldsInTheirOrder) {
  EXPECT_TRUE(increasing({offsetof(CtmNode, magic), offsetof(CtmNode, opcode), offsetof(CtmNode, annotation),
                          offsetof(CtmNode, userValue), offsetof(CtmNode, object), offsetof(CtmNode, subTree),
                          offsetof(CtmNode, superTree), offsetof(CtmNode, parentIndex)}));
  EXPECT_TRUE(increasing({offsetof(CtmBlock, magic), offsetof(CtmBlock, blockOpcode), offsetof(CtmBlock, length),
                          offsetof(CtmBlock, cursorIndex), offsetof(CtmBlock, cursorEntry), offsetof(CtmBlock, head),
                          offsetof(CtmBlock, listParams)}));
  EXPECT_TRUE(increasing({offsetof(CtmEntry, next), offsetof(CtmEntry, prev), offsetof(CtmEntry, node)}));
  EXPECT_TRUE(increasing({offsetof(CtmAnnotation, label), offsetof(CtmAnnotation, groupKind),
                          offsetof(CtmAnnotation, groupValue)}));
  EXPECT_TRUE(increasing({offsetof(CtmImage, fileName), offsetof(CtmImage, formatName), offsetof(CtmImage, data),
                          offsetof(CtmImage, height), offsetof(CtmImage, width), offsetof(CtmImage, value3),
                          offsetof(CtmImage, value4), offsetof(CtmImage, flags)}));
  EXPECT_TRUE(increasing({offsetof(CtmCell, row), offsetof(CtmCell, column), offsetof(CtmCell, leftPadding),
                          offsetof(CtmCell, rightPadding), offsetof(CtmCell, topPadding),
                          offsetof(CtmCell, bottomPadding), offsetof(CtmCell, width), offsetof(CtmCell, minHeight),
                          offsetof(CtmCell, maxHeight), offsetof(CtmCell, borderTop), offsetof(CtmCell, borderLeft),
                          offsetof(CtmCell, borderRight), offsetof(CtmCell, borderBottom), offsetof(CtmCell, flags)}));
  EXPECT_EQ(offsetof(CtmTabStop, alignment), 4u);
  EXPECT_EQ(offsetof(CtmTabStop, leader), 6u);
  // A size of 7 with the leader at offset 6 means that no padding follows the last byte. In an
  // array, stop 1 begins at byte 7 and stop 2 at byte 14, so later stops are not aligned to their
  // fields.
  EXPECT_EQ(sizeof(CtmTabStop), 7u);
  // Naming the member inside sizeof needs no CtmState object, because the operand is not
  // evaluated.
  EXPECT_EQ(sizeof(CtmState::scratch), 1024u);
}

TEST_F(Objects, ConstructorsFillTheirFields) {
  // Each constructor takes the node that goes below it, so the chain is built from the innermost
  // node outwards. The last one made, the page layout, is the root, and releasing it releases all
  // five.
  CtmNode* text = CTM_F_CreateText(context, "Hi");
  CtmNode* para = CTM_F_CreateParagraph(context, text);
  CtmNode* font = CTM_F_CreateFont(context, para, 12000, "Arial", 3, 2);
  CtmNode* lang = CTM_F_CreateLanguage(context, font, CtmLangGerman);
  CtmNode* page = CTM_F_CreatePageLayout(context, lang, 792000, 612000, 72000, 36000, 700000, 468000);
  // Only fields that differ from their defaults are printed. Columns, gutter and line numbering
  // were not passed, so they must not appear.
  EXPECT_EQ(TEST_F_PrintTree(page),
            "PageLayout pageHeight=792000 pageWidth=612000 leftMargin=72000 topMargin=36000 textHeight=700000 "
            "textWidth=468000\n"
            "  Language code=8000\n"
            "    Font size=12000 name=\"Arial\" flags=bold\n"
            "      Paragraph\n"
            "        Text \"Hi\"\n");
  // Passing a node as subtree also sets its link upwards. Walks that climb out of a subtree depend
  // on this link.
  EXPECT_EQ(text->superTree, para);
  CTM_F_DisposeTree(context, page);

  // The arguments are chosen to differ within each group, so that two swapped ones would show in
  // the print. The paddings 10, 20, 30, 40 must come out as left, right, top, bottom, and the
  // borders 2, 3, 4, 5 as top, left, right, bottom. The final 1 prints as the merged flag.
  CtmNode* cell = CTM_F_CreateCell(context, nullptr, 0, 1, 10, 20, 30, 40, 5000, 100, 200, 2, 3, 4, 5, 1);
  CtmNode* table = CTM_F_CreateTable(context, cell, 100, 200, 300, 4, 5, 6, CtmAlignCentred);
  // The last three arguments are not in print order: 9 is the value, 2 the role and 3 the page
  // kind, while the print gives pageKind, role, value.
  CtmNode* window = CTM_F_CreateWindow(context, table, 1, 2, 3, 4, 9, 2, 3);
  // The page block is made without content and gets the window as an entry. An entry prints with
  // its index, here [0], while a subtree prints just indented.
  CtmNode* pages = CTM_F_CreatePageBlock(context, nullptr);
  CTM_F_AppendBlock(context, pages, window);
  EXPECT_EQ(TEST_F_PrintTree(pages),
            "Block Page\n"
            "  [0] Window horizontal=1 vertical=2 height=3 width=4 pageKind=3 role=2 value=9\n"
            "    Table indent=100 spaceAbove=200 spaceBelow=300 value4=4 value5=5 value6=6 alignment=2\n"
            "      Cell row=0 column=1 leftPadding=10 rightPadding=20 topPadding=30 bottomPadding=40 width=5000 "
            "minHeight=100 maxHeight=200 borderTop=2 borderLeft=3 borderRight=4 borderBottom=5 flags=merged\n");
  CTM_F_DisposeTree(context, pages);

  // Gathers the remaining kinds in one Block. An appended node belongs to the Block, so none of
  // them needs a name of its own or a separate release.
  CtmNode* misc = CTM_F_CreateBlock(context, CtmBlkCompound);
  CTM_F_AppendBlock(context, misc, CTM_F_CreateBreak(context, CtmBrkHardLine));
  CTM_F_AppendBlock(context, misc, CTM_F_CreateEnhancement(context, nullptr, CtmEnhUnderline));
  CTM_F_AppendBlock(context, misc, CTM_F_CreateCharSet(context, nullptr, CtmCharSetSymbol));
  CTM_F_AppendBlock(context, misc, CTM_F_CreateHeaderLevel(context, nullptr, 2));
  CTM_F_AppendBlock(context, misc, CTM_F_CreateFootnote(context, CTM_F_CreateEmpty(context)));
  // The text is borrowed and goes on after the third byte, so there is no terminator behind "abc".
  // Printing has to go by the stored length of 3.
  CTM_F_AppendBlock(context, misc, CTM_F_CreateTextN(context, "abcdef", 3));
  // The subject, the operator name and the keywords are passed as null and must be absent from the
  // print. That the others land in the right fields shows that a null in between shifts nothing.
  CTM_F_AppendBlock(context, misc, CTM_F_CreateSubtreeDescriptor(context, nullptr, "RTP", 10, 20, "RTF", "T", nullptr,
                                                                 "A", nullptr, "1.0", nullptr));
  EXPECT_EQ(TEST_F_PrintTree(misc),
            "Block Compound\n"
            "  [0] Break code=7007\n"
            "  [1] Enhancement code=5004\n"
            "  [2] CharSet code=2\n"
            "  [3] HeaderLevel level=2\n"
            "  [4] Footnote\n"
            "    Empty\n"
            "  [5] Text \"abc\"\n"
            "  [6] SubtreeDescriptor parserName=\"RTP\" creationTime=10 revisionTime=20 formatName=\"RTF\" "
            "title=\"T\" author=\"A\" version=\"1.0\"\n");
  CTM_F_DisposeTree(context, misc);
  EXPECT_TRUE(messages(recorder).empty()) << recorder.texts();
}

TEST_F(Objects, OwnedAndBorrowedTextsOnRelease) {
  // Two baselines are kept: this one without the shared name, and a second one with it. The second
  // serves the loop, the first the check after the name has been freed.
  unsigned long start = CDA_F_LiveBlocks();
  // The caller's own name: a borrowing node must leave it alone.
  char* name = static_cast<char*>(CBO_F_Malloc(context, 12000001, 6));
  std::memcpy(name, "Arial", 6);
  // Each case must come back to exactly this count. A lower one would mean that a node freed the
  // borrowed name, a higher one that a copy or an array of stops was left behind.
  unsigned long withName = CDA_F_LiveBlocks();
  struct Case {
    const char* name;
    std::function<CtmNode*()> make;
  };
  const std::vector<Case> cases = {
      {"font borrows", [&] { return CTM_F_CreateFont(context, nullptr, 1, name, 0, 0); }},
      {"font copy owns", [&] { return CTM_F_CreateFontCopy(context, nullptr, 1, name, 0, 0); }},
      {"text borrows", [&] { return CTM_F_CreateText(context, name); }},
      {"text copy owns", [&] { return CTM_F_CreateTextCopy(context, name); }},
      {"counted copy owns", [&] { return CTM_F_CreateTextCopyN(context, name, 3); }},
      {"image borrows names", [&] { return CTM_F_CreateImage(context, name, nullptr, name, 1, 2, 3); }},
      {"image owns its data", [&] {
         // Ownership differs within one node: the image borrows both names but takes over the data
         // object made from the hex text. The two bytes of "0102" must go when the image is
         // released.
         return CTM_F_CreateImage(context, name, CTM_F_HexToData(context, "0102", nullptr), name, 1, 2, 3);
       }},
      {"image copy owns names", [&] { return CTM_F_CreateImageCopy(context, name, name, 1, 2, 3); }},
      {"tab layout owns name and stops", [&] { return CTM_F_CreateTabLayout(context, 3, nullptr, name); }},
      {"var ref copy owns", [&] { return CTM_F_CreateVarRefCopy(context, nullptr, 0, 0, name, 0); }},
      {"index entry borrows", [&] { return CTM_F_CreateIndexEntry(context, nullptr, name, name, name); }},
      {"index entry copy owns", [&] { return CTM_F_CreateIndexEntryCopy(context, nullptr, name, 2, name, name); }},
      {"descriptor copy owns", [&] {
         return CTM_F_CreateSubtreeDescriptorCopy(context, nullptr, "P", 0, 0, name, name, name, name, name, name,
                                                  name);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CtmNode* node = c.make();
    CTM_F_DisposeTree(context, node);
    EXPECT_EQ(CDA_F_LiveBlocks(), withName);
    // The count alone would not show a node that writes into a borrowed text, so the content is
    // compared as well.
    EXPECT_STREQ(name, "Arial");
  }
  // The caller frees the name, as no node took it over. Only then can the count fall back to its
  // first value.
  CBO_F_Free(context, name, "test", 0);
  EXPECT_EQ(CDA_F_LiveBlocks(), start);
  // A borrowed font name stays borrowed; a copy is a new text.
  CtmNode* borrowed = CTM_F_CreateFont(context, nullptr, 1, "Times", 0, 0);
  CtmNode* owned = CTM_F_CreateFontCopy(context, nullptr, 1, "Times", 0, 0);
  EXPECT_EQ(TEST_F_PrintNode(borrowed), "Font size=1 name=\"Times\"");
  // The two nodes print the same name, and only the nameOwned flag tells the copy apart. The
  // release goes by this ownership, so a name put into the object by hand must agree with the
  // flag.
  EXPECT_EQ(TEST_F_PrintNode(owned), "Font size=1 name=\"Times\" flags=nameOwned");
  CTM_F_DisposeTree(context, borrowed);
  CTM_F_DisposeTree(context, owned);
  EXPECT_TRUE(messages(recorder).empty()) << recorder.texts();
}

TEST_F(Objects, FailedAllocationsLeakNothing) {
  unsigned long start = CDA_F_LiveBlocks();
  // Moves the failure along one allocation at a time. Once nth is larger than the number of
  // allocations the constructor makes, nothing fails in it and the pass covers plain success.
  for (unsigned long nth = 1; nth <= 8; ++nth) {
    SCOPED_TRACE(nth);
    // Made before the failure is armed, so the ordinal counts the constructor's own allocations
    // and not those of this subtree.
    CtmNode* below = CTM_F_CreateTextCopy(context, "t");
    CDA_F_FailAllocation(nth);
    CtmNode* node = CTM_F_CreateIndexEntryCopy(context, below, "term", -1, "see", "sort");
    // Disarmed before the release, so that a failure not yet used up can't strike in later code.
    CDA_F_FailAllocation(0);
    // Without a node the subtree stays the caller's.
    CTM_F_DisposeTree(context, node ? node : below);
    EXPECT_EQ(CDA_F_LiveBlocks(), start);
  }
}

TEST_F(Objects, TabLayouts) {
  // With no stops the list prints empty, yet the layout still carries stopsOwned. The name is
  // copied even from a literal, hence nameOwned.
  CtmNode* none = CTM_F_CreateTabLayout(context, 0, nullptr, ".");
  EXPECT_EQ(TEST_F_PrintNode(none), "TabLayout stops=[] name=\".\" flags=nameOwned|stopsOwned");
  CtmNode* tabs = CTM_F_CreateTabLayout(context, 2, nullptr, nullptr);
  // The arguments after the index are position, alignment and leader, printed as 36000/3/. for
  // stop 1. Stop 0 is not touched and keeps its defaults, a missing position and alignment 4.
  CTM_F_SetTab(context, tabs, 1, 36000, CtmAlignDecimal, '.');
  EXPECT_EQ(TEST_F_PrintNode(tabs), "TabLayout stops=[missing/4 36000/3/.] flags=stopsOwned");
  // The stop index is checked against the count; this once wrote past the stops.
  CTM_F_SetTab(context, tabs, 2, 1, 0, 0);
  CTM_F_SetTab(context, tabs, -1, 1, 0, 0);
  // With two stops the valid indexes are 0 and 1, so 2 is the first one too high and -1 the first
  // too low. Each refused call gives one message.
  EXPECT_EQ(messages(recorder), (std::vector<std::string>{"ZENT:E:INVIND, Error in CTM_F_SetTab, Invalid Index: 2",
                                                          "ZENT:E:INVIND, Error in CTM_F_SetTab, Invalid Index: -1"}));
  CTM_F_AllocTabs(context, tabs, 4);  // replaces the owned stops
  EXPECT_EQ(as<CtmTabLayout>(tabs).count, 4);
  CTM_F_DisposeTree(context, none);
  CTM_F_DisposeTree(context, tabs);
}

TEST_F(Objects, VariableReferences) {
  // The type of the fourth argument picks the overload: a CtmStdVariable sets standardVariable, a
  // text sets the name. The other of the two keeps its default and is not printed.
  CtmNode* page = CTM_F_CreateVarRef(context, nullptr, 0, CtmVarPageNumber, CtmNumUpperRoman, 0);
  EXPECT_EQ(TEST_F_PrintNode(page), "VarRef standardVariable=1 numberingStyle=1");
  EXPECT_STREQ(CTM_F_VarName(context, page), "PageNumber");
  CtmNode* named = CTM_F_CreateVarRef(context, nullptr, 0, "Chapter", CtmNumArabic, 4);
  EXPECT_EQ(TEST_F_PrintNode(named), "VarRef name=\"Chapter\" value=4");
  // Checked before the two faulty calls, so that both messages expected below must come from them.
  EXPECT_TRUE(messages(recorder).empty());
  // A reserved value other than 0 is reported, but the node is still made and has to be released.
  CtmNode* reserved = CTM_F_CreateVarRef(context, nullptr, 5, "X", CtmNumArabic, 0);
  EXPECT_NE(reserved, nullptr);
  // In contrast to the reserved value, a copying reference to a standard variable is refused
  // outright: null and a message. There is no text to copy for it.
  EXPECT_EQ(CTM_F_CreateVarRefCopy(context, nullptr, 0, CtmNumArabic, CtmVarPrintDate, 0), nullptr);
  EXPECT_EQ(messages(recorder),
            (std::vector<std::string>{"ZENT:E:INVRESVAL, invalid reserved value 5 in function CTM_F_CreateVarRef.",
                                      "ZENT:E:INTVARNOTALC, internal variables references may not be allocated."}));
  for (CtmNode* n : {page, named, reserved}) CTM_F_DisposeTree(context, n);
}

TEST_F(Objects, IndexEntries) {
  // The argument after the term selects the overload. An index kind is stored as it is, while a
  // text becomes the seeText and sets the kind to 7. In both forms the sort text comes last and
  // may be null.
  CtmNode* kind = CTM_F_CreateIndexEntry(context, nullptr, "term", CtmIdxHighlighted, "sort");
  EXPECT_EQ(TEST_F_PrintNode(kind), "IndexEntry term=\"term\" sortText=\"sort\" kind=3");
  CtmNode* see = CTM_F_CreateIndexEntry(context, nullptr, "term", "other", nullptr);
  EXPECT_EQ(TEST_F_PrintNode(see), "IndexEntry term=\"term\" kind=7 seeText=\"other\"");
  // Only 4 bytes of "terminal" are copied, giving "term". The flags name just the texts that were
  // copied; there is no see text here, so no flag for one.
  CtmNode* copy = CTM_F_CreateIndexEntryCopy(context, nullptr, "terminal", 4, CtmIdxOrdinary, "s");
  EXPECT_EQ(TEST_F_PrintNode(copy), "IndexEntry term=\"term\" sortText=\"s\" flags=termOwned|sortOwned");
  for (CtmNode* n : {kind, see, copy}) CTM_F_DisposeTree(context, n);
}

TEST_F(Objects, CountedCopies) {
  // A count of 0 still allocates room for the terminator. The result is an owned empty text, not
  // an absent one.
  CtmNode* empty = CTM_F_CreateTextCopyN(context, "abc", 0);
  const CtmText& t = as<CtmText>(empty);
  EXPECT_EQ(t.length, 0);
  ASSERT_NE(t.text, nullptr);
  EXPECT_EQ(t.text[0], '\0');
  EXPECT_EQ(t.flags, CtmTextOwned);
  // Copying a counted, borrowed text: its bytes, now terminated, and the length it had.
  CtmNode* counted = CTM_F_CreateTextN(context, "abcdef", 3);
  // The copy owns its text although the source borrows, so it stays valid without the source. It
  // has to copy 3 bytes and add a terminator, since the source goes on with "def".
  CtmNode* copy = CTM_F_CopyElement(context, counted);
  const CtmText& c = as<CtmText>(copy);
  EXPECT_EQ(c.length, 3);
  EXPECT_STREQ(c.text, "abc");
  EXPECT_EQ(c.flags, CtmTextOwned);
  for (CtmNode* n : {empty, counted, copy}) CTM_F_DisposeTree(context, n);
}

TEST_F(Objects, HexToData) {
  struct Case {
    const char* name;
    const char* text;
    std::string bytes;
    size_t end;
  };
  // The end is the offset at which reading stops. Blanks and line ends are skipped even inside a
  // pair, so "4\n8" is the byte 48 hex. In "ABC}" the lone last digit fills the high half of a
  // byte, giving AB and C0, and the end is 3. A text that starts with no hex digit gives no bytes
  // and end 0, but still a data object.
  const Case cases[] = {
      {"pairs", "48656C6c6F}", "Hello", 10},
      {"across blanks and lines", "4\n8 65\r\n6c6c 6F\n}", "Hello", 16},
      {"odd digit count", "ABC}", std::string("\xAB\xC0", 2), 3},
      {"nothing", "xyz", "", 0},
      {"white space only", "  \n", "", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const char* end = nullptr;
    CtmText* data = CTM_F_HexToData(context, c.text, &end);
    ASSERT_NE(data, nullptr);
    // Built from pointer and length, because data may hold zero bytes and a plain C string would
    // stop at the first.
    EXPECT_EQ(std::string(data->text, static_cast<size_t>(data->length)), c.bytes);
    EXPECT_EQ(data->flags, CtmTextOwned);
    EXPECT_EQ(end, c.text + c.end);
    // The image takes over the data, so releasing the image releases both, and the data must not
    // be freed separately.
    CtmNode* image = CTM_F_CreateImage(context, nullptr, data, "TIFF", 1, 2, 3);
    CTM_F_DisposeTree(context, image);
  }
}

}  // namespace

// A constructor whose second allocation unwinds to the recovery point leaves no block behind; the
// subtree it was given stays the caller's.
TEST_F(Objects, ConstructorsThatUnwindLeakNothing) {
  struct Case {
    const char* name;
    std::function<CtmNode*(CtmNode*)> make;
  };
  const Case cases[] = {
      {"FontCopy", [&](CtmNode* below) { return CTM_F_CreateFontCopy(context, below, 12000, "Courier", 1, 0); }},
      {"TabLayout", [&](CtmNode* below) { return CTM_F_CreateTabLayout(context, 3, below, "name"); }},
      {"VarRefCopy", [&](CtmNode* below) { return CTM_F_CreateVarRefCopy(context, below, 0, 7, "label", 0); }},
      {"IndexEntryCopy",
       [&](CtmNode* below) { return CTM_F_CreateIndexEntryCopy(context, below, "term", -1, "see", "sort"); }},
  };
  // Counts the passes that really unwound. Without it the test would succeed even if no failure
  // ever reached a constructor.
  int unwinds = 0;
  for (const Case& c : cases) {
    for (unsigned long nth = 1; nth <= 4; ++nth) {
      SCOPED_TRACE(std::string(c.name) + " allocation " + std::to_string(nth));
      CtmNode* below = CTM_F_CreateTextCopy(context, "t");
      // Counted with the subtree alive but before the recovery point is allocated, so that one has
      // to be freed again before the comparison.
      unsigned long start = CDA_F_LiveBlocks();
      void* rp = CBO_F_Malloc(context, CBO_POS(FacCBO), 18);
      CtmNode* node = nullptr;
      bool unwound = false;
      try {
        // With a recovery point set, a failed allocation throws CmsRecovery instead of giving
        // null. It is set only around the constructor call.
        context->recoveryPoint = rp;
        CDA_F_FailAllocation(nth);
        node = c.make(below);
      } catch (const CmsRecovery&) {
        unwound = true;
      }
      // The failure is disarmed, the recovery point cleared and its block freed, in this order,
      // before anything is counted. Clearing first keeps the context from pointing at a freed
      // block.
      CDA_F_FailAllocation(0);
      context->recoveryPoint = nullptr;
      CBO_F_Free(context, rp, "tests/ctm_objects", __LINE__);
      // These gave a node that no one held, as the unwinding copy skipped its placing.
      if (unwound) {
        EXPECT_EQ(CDA_F_LiveBlocks(), start);
      }
      // After an unwind node is still null, because the assignment never took place, so the
      // subtree is released by itself. Otherwise it goes with the node above it.
      CTM_F_DisposeTree(context, node ? node : below);
      unwinds += unwound;
    }
  }
  // There are 16 passes, 4 constructors with 4 ordinals each. At least 8 must unwind, as an
  // ordinal past a constructor's last allocation fails nothing.
  EXPECT_GE(unwinds, 8) << "the names, copies and stops of each constructor are further allocations";
}
