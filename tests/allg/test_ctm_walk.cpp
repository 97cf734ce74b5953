// Tests of the tree walker, copying and disposal, deep trees included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "allg/cbo.h"
#include "allg/cms.h"
#include "allg/ctm.h"
#include "platform/cda/cda.h"
#include "tests/support/message_recorder.h"
#include "tests/support/tree_print.h"

namespace {

// Keeps the boxes' order but drops any whose text contains INTERNERROR, so a test using it doesn't
// notice those; reading recorder.boxes() directly does.
std::vector<std::string> messages(const MessageRecorder& recorder) {
  std::vector<std::string> out;
  for (const RecordedBox& b : recorder.boxes())
    if (b.text.find("INTERNERROR") == std::string::npos) out.push_back(b.text);
  return out;
}

std::string visits;  // what the callbacks saw, in order

// A Text node goes by its own characters and any other node by its opcode name, so the trace of
// the fixture tree tells "a", "b" and "c" apart.
std::string nameOf(const CtmNode* node) {
  if (node->opcode == CtmOpText) return static_cast<const CtmText*>(node->object)->text;
  return CTM_F_OpcodeName(node->opcode);
}

// A node callback gets index -2 and phase 0, while a filter gets the index of a block entry.
// Returning nullptr leaves the node as the result.
CtmNode* pre(CnvContext*, CtmNode* node, int16_t opcode, int32_t index, int16_t phase) {
  EXPECT_EQ(opcode, node->opcode);
  EXPECT_EQ(index, -2);
  EXPECT_EQ(phase, 0);
  visits += "<" + nameOf(node);
  return nullptr;
}

// Writes no name, since the nesting shows which node closes: in "<Paragraph<b>>" the first ">"
// ends b and the second ends Paragraph.
CtmNode* post(CnvContext*, CtmNode* node, int16_t, int32_t, int16_t phase) {
  EXPECT_EQ(phase, 1);
  visits += ">";
  (void)node;
  return nullptr;
}

// Each test gets a fresh context and tree. A test may change the tree, but must leave it fit for
// the disposal in TearDown and dispose whatever else it creates.
struct Walk : ::testing::Test {
  TestContext context;
  MessageRecorder recorder;
  CtmNode* tree = nullptr;
  void SetUp() override {
    CTM_F_Init(context);
    visits.clear();
    // Block [a, Paragraph(b), -] with SubTree Font(c).
    tree = CTM_F_CreateBlock(context, CtmBlkCompound);
    CTM_F_AppendBlock(context, tree, CTM_F_CreateText(context, "a"));
    CTM_F_AppendBlock(context, tree, CTM_F_CreateParagraph(context, CTM_F_CreateText(context, "b")));
    // An empty entry takes up an index: filters are called for it and a copy keeps it, but pre and
    // post are not.
    CTM_F_AppendBlock(context, tree, nullptr);
    CTM_F_EntrySubTree(context, tree, CTM_F_CreateFont(context, CTM_F_CreateText(context, "c"), 1, "F", 0, 0));
  }
  // The tree goes first, because its disposal still works through the context that CTM_F_Exit
  // closes down.
  void TearDown() override {
    CTM_F_DisposeTree(context, tree);
    CTM_F_Exit(context);
  }
};

TEST_F(Walk, VisitOrder) {
  struct Case {
    const char* name;
    // Nonzero walks a block's entries before its SubTree, zero the SubTree before the entries.
    int16_t entriesFirst;
    std::vector<int16_t> list;  // empty: no list
    const char* visits;
  };
  const std::vector<Case> cases = {
      {"entries first", 1, {}, "<Block<a><Paragraph<b>><Font<c>>>"},
      {"entries last", 0, {}, "<Block<Font<c>><a><Paragraph<b>>>"},
      {"texts only", 1, {CtmOpText, 0}, "<a><b><c>"},
      {"empty list", 1, {0}, ""},
      {"list ends at the first value out of range", 1, {CtmOpFont, 999, CtmOpText, 0}, "<Font>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    visits.clear();
    // A null list and an empty one differ: null calls back for all opcodes, while {0} ends at once
    // and calls back for none. A list limits the callbacks, not the descent: with {CtmOpText, 0},
    // b is reached through a Paragraph that is not reported.
    const int16_t* list = c.list.empty() ? nullptr : c.list.data();
    EXPECT_EQ(CTM_F_WalkTree(context, tree, pre, post, nullptr, c.entriesFirst, list), tree);
    EXPECT_EQ(visits, c.visits);
    // The mask must be all ones again after a walk with a list, or that list would still restrict
    // the next walk.
    EXPECT_EQ(context->ctmState->walkMask, 0xFFFFFFFFu);
  }
  EXPECT_EQ(CTM_F_WalkTree(context, nullptr, pre, post, nullptr, 0, nullptr), nullptr);
}

CtmNode* replacement;
CtmNode* replacingPost(CnvContext*, CtmNode*, int16_t, int32_t, int16_t) { return replacement; }

// The callback answers the same node for the whole tree, yet entry 0 is still the Text: the walk
// hands the answer back without linking it in. So the fixture still owns the old tree, and the
// replacement needs its own disposal.
TEST_F(Walk, PostReplacesOnlyTheResult) {
  replacement = CTM_F_CreateEmpty(context);
  EXPECT_EQ(CTM_F_WalkTree(context, tree, nullptr, replacingPost, nullptr, 0, nullptr), replacement);
  EXPECT_EQ(CTM_F_BlockElement(context, tree, 0)->opcode, CtmOpText);
  CTM_F_DisposeTree(context, replacement);
}

int filterCalls;
std::vector<int32_t> filterSeen;

// Answers "ask again" for entry 0 without changing anything.
int16_t stubbornFilter(CnvContext*, CtmNode*, int16_t opcode, int32_t index, int16_t phase) {
  EXPECT_EQ(opcode, CtmOpBlock);
  ++filterCalls;
  if (phase == 0) filterSeen.push_back(index);
  // Zero only for index 0 in phase 0, the call before the entry is walked; the other calls let the
  // walk go on.
  return !(phase == 0 && index == 0);
}

// Removes every Text entry before it is walked.
int16_t deletingFilter(CnvContext* context, CtmNode* block, int16_t, int32_t index, int16_t phase) {
  // Phase 1 comes after the entry has been walked, and zero there would end the block's entries.
  if (phase == 1) return 1;
  CtmNode* entry = CTM_F_BlockElement(context, block, index);
  if (entry && entry->opcode == CtmOpText) {
    // Taking the entry out shortens the block and leaves its node to this filter. Disposal alone
    // would only empty the entry and keep its index.
    CTM_F_DeleteBlockEntry(context, block, index);
    CTM_F_DisposeTree(context, entry);
    // Zero has the same index asked again, now holding the next entry. With [a, Paragraph, -],
    // index 0 loses a, is asked again and finds the Paragraph; index 1 is then the empty entry and
    // the last.
    return 0;
  }
  return 1;
}

// Answers 1 before an entry and 0 after it, so the walk leaves the entries once the first is done.
// The SubTree is still walked, hence Font and c in the expected trace.
int16_t stopAfterFirst(CnvContext*, CtmNode*, int16_t, int32_t, int16_t phase) { return phase == 0; }

TEST_F(Walk, Filters) {
  filterCalls = 0;
  // An "ask again" that changes nothing passes the entry over; this once looped for ever.
  CTM_F_WalkTree(context, tree, pre, nullptr, stubbornFilter, 1, nullptr);
  // Index 0 appears once although its answer was zero, and index 2 shows that the filter is asked
  // about the empty entry too.
  EXPECT_EQ(filterSeen, (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(visits, "<Block<Paragraph<b<Font<c");
  visits.clear();
  CTM_F_WalkTree(context, tree, pre, nullptr, stopAfterFirst, 1, nullptr);
  EXPECT_EQ(visits, "<Block<a<Font<c");
  visits.clear();
  // The length is read again after each filter call, so a shrinking block is walked to its new end.
  CTM_F_WalkTree(context, tree, pre, nullptr, deletingFilter, 1, nullptr);
  EXPECT_EQ(visits, "<Block<Paragraph<b<Font<c");
  EXPECT_EQ(TEST_F_PrintTree(tree),
            "Block Compound\n"
            "  [0] Paragraph\n"
            "    Text \"b\"\n"
            "  [1] -\n"
            "  [sub] Font size=1 name=\"F\"\n"
            "    Text \"c\"\n");
}

// The copied Paragraph is an entry of the fixture's block, so this also shows what a copy leaves
// behind: the link to the parent and the user value 99. Label, group and group value 3 come along.
TEST_F(Walk, CopyTree) {
  CtmNode* para = CTM_F_BlockElement(context, tree, 1);
  CTM_F_SetLabel(context, para, "p1", 0);
  CTM_F_EntryGroup(context, para, CtmGrpFootnote);
  CTM_F_EntryGroupValue(context, para, 3);
  CTM_F_EntryUserValue(context, para, 99);
  CtmNode* copy = CTM_F_CopyTree(context, para);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->magic, CtmNodeMagic);
  // Compares addresses: the printed label is the same "p1", but it must lie in storage of the
  // copy's own, or disposing both trees would release it twice.
  EXPECT_NE(copy->annotation->label, para->annotation->label);
  EXPECT_EQ(copy->superTree, nullptr);
  EXPECT_EQ(copy->userValue, 0);
  // The source text was made without a copy of its characters; the copy's is marked owned, so it
  // doesn't depend on the source's storage.
  EXPECT_EQ(TEST_F_PrintTree(copy),
            "Paragraph label=\"p1\" group=Footnotegroup:3\n"
            "  Text \"b\" flags=owned\n");
  CTM_F_DisposeTree(context, copy);

  CtmNode* whole = CTM_F_CopyTree(context, tree);
  EXPECT_EQ(TEST_F_PrintTree(whole),
            "Block Compound\n"
            "  [0] Text \"a\" flags=owned\n"
            "  [1] Paragraph label=\"p1\" group=Footnotegroup:3\n"
            "    Text \"b\" flags=owned\n"
            "  [2] -\n"
            "  [sub] Font size=1 name=\"F\" flags=nameOwned\n"
            "    Text \"c\" flags=owned\n");
  EXPECT_EQ(CTM_F_CopyTree(context, nullptr), nullptr);
  CTM_F_DisposeTree(context, whole);
  EXPECT_TRUE(messages(recorder).empty()) << recorder.texts();
}

// What the tree holds: blocks of the toolkit beside the context's chunks, and the chunks' pieces.
unsigned long held(CnvContext* context) {
  // A chunk may hold many pieces, so chunks are taken out of the count and their live pieces put
  // in. With 10 live blocks, 2 of them chunks holding 30 pieces, the answer is 10 - 2 + 30 = 38.
  return CDA_F_LiveBlocks() - CBO_F_ChunkBlocks(context) + static_cast<unsigned long>(CBO_F_LivePieces(context));
}

TEST_F(Walk, DisposalReturnsEveryBlock) {
  unsigned long before = held(context);
  CtmNode* copy = CTM_F_CopyTree(context, tree);
  // Gives the copy an annotation as well, so the count below also covers the release of a label.
  CTM_F_SetLabel(context, copy, "root", 0);
  EXPECT_GT(held(context), before);
  EXPECT_EQ(CTM_F_DisposeTree(context, copy), 0);
  EXPECT_EQ(held(context), before);
  EXPECT_EQ(CTM_F_DisposeTree(context, nullptr), 0);

  // Disposing an entry's tree empties its entry in the parent.
  CtmNode* para = CTM_F_BlockElement(context, tree, 1);
  // The emptied entry matters to TearDown, which disposes the same tree later and must not meet
  // the released Paragraph.
  CTM_F_DisposeTree(context, para);
  EXPECT_EQ(CTM_F_BlockElement(context, tree, 1), nullptr);

  // A Block node released alone leaves its entries' nodes with the caller, unlinked.
  CtmNode* block = CTM_F_CreateBlock(context, CtmBlkCompound);
  CtmNode* kept = CTM_F_CreateText(context, "kept");
  CTM_F_AppendBlock(context, block, kept);
  CTM_F_DisposeElement(context, block);
  EXPECT_EQ(kept->superTree, nullptr);
  CTM_F_DisposeElement(context, kept);

  // A null here is reported, whereas CTM_F_DisposeTree took one silently above; the comparison
  // below would show any extra message.
  CTM_F_DisposeBlockNode(context, nullptr);
  CtmBlock bad{};
  CTM_F_DisposeBlockObject(context, &bad);
  EXPECT_EQ(messages(recorder),
            (std::vector<std::string>{"ZENT:E:NULLOBJ, Error in CTM_F_DisposeBlockNode: NULL-Object",
                                      "ZENT:E:INVBLNDTP, Error in CTM_F_DisposeBlockObject, Invalid BlockNodeType: 0"}));
  CtmNode* listBlock = CTM_F_CreateBlock(context, CtmBlkList);
  CTM_F_AppendBlock(context, listBlock, CTM_F_CreateTextCopy(context, "x"));
  before = held(context);
  // Unlike CTM_F_DisposeElement, this takes the nodes in the entries along. The "x" was made by
  // CTM_F_CreateTextCopy, so its characters count as the sixth block.
  CTM_F_DisposeBlockNode(context, static_cast<CtmBlock*>(listBlock->object));
  // The object is already released; clearing the pointer keeps the disposal of the node from
  // releasing it again.
  listBlock->object = nullptr;
  EXPECT_EQ(held(context), before - 6);  // block, list parameters, entry, node, object, text
  CTM_F_DisposeElement(context, listBlock);
}

int32_t preCount;
CtmNode* countingPre(CnvContext*, CtmNode*, int16_t, int32_t, int16_t) {
  ++preCount;
  return nullptr;
}

// A walk, copy or disposal that called itself once per level would risk exhausting the call stack
// at this depth.
TEST_F(Walk, DeepTreesNeedNoStack) {
  enum { Depth = 100000 };
  unsigned long before = CDA_F_LiveBlocks();
  // A SubTree chain and a chain of nested blocks, each 100000 deep.
  CtmNode* chain = CTM_F_CreateText(context, "leaf");
  for (int i = 0; i < Depth; ++i) chain = CTM_F_CreateEnhancement(context, chain, CtmEnhUnderline);
  CtmNode* nested = CTM_F_CreateText(context, "leaf");
  for (int i = 0; i < Depth; ++i) {
    CtmNode* b = CTM_F_CreateBlock(context, CtmBlkCompound);
    CTM_F_AppendBlock(context, b, nested);
    nested = b;
  }
  for (CtmNode* root : {chain, nested}) {
    preCount = 0;
    CTM_F_WalkTree(context, root, countingPre, nullptr, nullptr, 1, nullptr);
    // One call for each of the 100000 enclosing nodes and one for the leaf: 100001.
    EXPECT_EQ(preCount, Depth + 1);
    CtmNode* copy = CTM_F_CopyTree(context, root);
    preCount = 0;
    // Walks the copy in the other order, so SubTree-first is tried at full depth too; the count
    // must not change.
    CTM_F_WalkTree(context, copy, countingPre, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(preCount, Depth + 1);
    CTM_F_DisposeTree(context, copy);
    CTM_F_DisposeTree(context, root);
  }
  EXPECT_EQ(CDA_F_LiveBlocks(), before);
  EXPECT_TRUE(messages(recorder).empty()) << recorder.texts();
}

// Looks at the raw boxes, not through messages(), so an INTERNERROR box would fail the test as
// well.
TEST_F(Walk, DumpComposesNothingVisible) {
  EXPECT_EQ(CTM_F_DumpTree(context, tree, "After Parsing"), 0);
  EXPECT_TRUE(recorder.boxes().empty());
}

}  // namespace

namespace {

// Runs work with a recovery point armed, as a framework does: a failed allocation's fatal message
// unwinds out of it. Answers 1 when it did.
template <typename Work>
int unwinding(CnvContext* context, Work work) {
  int point = 0;
  // Points at a local, so it must be cleared before the return; the normal path and the caught
  // exception both pass the line that does it.
  context->recoveryPoint = &point;
  int unwound = 0;
  try {
    work();
  } catch (const CmsRecovery&) {
    unwound = 1;
  }
  context->recoveryPoint = nullptr;
  return unwound;
}

// A tree with something of every kind a copy must make its own: texts, a font name, tab stops, a label.
CtmNode* richTree(CnvContext* context) {
  CtmNode* block = CTM_F_CreateBlock(context, CtmBlkCompound);
  // Forty owned texts make a copy take over a hundred allocations, which gives the failure test
  // many different places to break off.
  for (int i = 0; i < 40; ++i) CTM_F_AppendBlock(context, block, CTM_F_CreateTextCopy(context, "word"));
  CtmNode* tabs = CTM_F_CreateTabLayout(context, 3, CTM_F_CreateTextCopy(context, "tabbed"), "stops");
  for (int32_t i = 0; i < 3; ++i) CTM_F_SetTab(context, tabs, i, 720 * (i + 1), CtmAlignLeft, ' ');
  CTM_F_AppendBlock(context, block, tabs);
  CtmNode* para = CTM_F_CreateParagraph(context, CTM_F_CreateFont(context, block, 240, "Times", 0, 0));
  CTM_F_ReplaceLabel(context, para, "label");
  return para;
}

// A first copy is made undisturbed to count its allocations. Then the copy is repeated with the
// 1st, 2nd and so on up to the last of them failing, once without a recovery point and once with
// one, and the live blocks must return to the same number each time.
TEST_F(Walk, CopyTreeLeavesNothingWhenAnAllocationFails) {
  CtmNode* source = richTree(context);
  unsigned long before = CDA_F_LiveBlocks();
  unsigned long first = CDA_F_Allocations();
  CTM_F_DisposeTree(context, CTM_F_CopyTree(context, source));
  unsigned long count = CDA_F_Allocations() - first;
  ASSERT_GT(count, 100u);
  const std::string printed = TEST_F_PrintTree(source);
  int unwound = 0;
  for (int recover = 0; recover < 2; ++recover) {
    for (unsigned long nth = 1; nth <= count; ++nth) {
      SCOPED_TRACE(nth);
      // Stays null when the copy unwinds, since the assignment is never reached. The test then has
      // nothing to dispose, and CTM_F_CopyTree itself must have released the partial copy.
      CtmNode* copy = nullptr;
      CDA_F_FailAllocation(nth);
      if (recover)
        unwound += unwinding(context, [&] { copy = CTM_F_CopyTree(context, source); });
      else
        copy = CTM_F_CopyTree(context, source);
      // Disarmed before the disposal and the checks, so that a failure not yet used up can't
      // strike outside the copy.
      CDA_F_FailAllocation(0);
      if (copy) CTM_F_DisposeTree(context, copy);
      // Stops at the first difference, because blocks left behind would put each later comparison
      // off as well.
      ASSERT_EQ(CDA_F_LiveBlocks(), before) << (recover ? "unwinding" : "returning");
    }
  }
  // Without this the second round could pass without one failure having unwound.
  EXPECT_GT(unwound, 0);
  // The source lent nothing to a copy that went: it is whole.
  EXPECT_EQ(TEST_F_PrintTree(source), printed);
  CTM_F_DisposeTree(context, source);
}

TEST_F(Walk, DisposingNeedsNoMemory) {
  unsigned long empty = CDA_F_LiveBlocks();
  // Wide and deep enough that a stack of pending nodes would outgrow any fixed room.
  CtmNode* block = CTM_F_CreateBlock(context, CtmBlkCompound);
  for (int i = 0; i < 5000; ++i) {
    CtmNode* inner = CTM_F_CreateBlock(context, CtmBlkCompound);
    CTM_F_AppendBlock(context, inner, CTM_F_CreateTextCopy(context, "x"));
    CTM_F_AppendBlock(context, inner, CTM_F_CreateTextCopy(context, "y"));
    CTM_F_AppendBlock(context, block, inner);
  }
  unsigned long first = CDA_F_Allocations();
  // Armed only once the tree of 15001 nodes is built (the outer block, 5000 inner ones and 10000
  // texts), so the first request made during disposal would be the one to fail.
  CDA_F_FailAllocation(1);
  CTM_F_DisposeTree(context, block);
  CDA_F_FailAllocation(0);
  EXPECT_EQ(CDA_F_Allocations(), first) << "releasing a tree asked for memory";
  EXPECT_EQ(CDA_F_LiveBlocks(), empty);
}

}  // namespace
