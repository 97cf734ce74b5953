// Tests of tree nodes and blocks: entries, cursor, renumbering, admission, re-parenting and misuse messages.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "allg/ctm.h"
#include "platform/cda/cda.h"
#include "tests/support/message_recorder.h"
#include "tests/support/tree_print.h"

namespace {

// Box texts without the router's follow-up line for internal errors.
std::vector<std::string> messages(const MessageRecorder& recorder) {
  // Texts keep the order in which they were recorded, so callers can compare an exact list, or an
  // empty one where silence is expected.
  std::vector<std::string> out;
  for (const RecordedBox& b : recorder.boxes())
    if (b.text.find("INTERNERROR") == std::string::npos) out.push_back(b.text);
  return out;
}

// Fixture that owns the trees the tests build. A node passed to keep is disposed in TearDown
// together with all that hangs below it, so only roots belong there: a node that still stands
// under another kept tree at the end would be disposed twice.
struct Tree : ::testing::Test {
  TestContext context;
  MessageRecorder recorder;
  std::vector<CtmNode*> roots;
  unsigned long liveBefore = CDA_F_LiveBlocks();
  void SetUp() override { CTM_F_Init(context); }
  void TearDown() override {
    // Disposal works through the context, so the trees go before CTM_F_Exit.
    for (CtmNode* root : roots) CTM_F_DisposeTree(context, root);
    CTM_F_Exit(context);
  }
  // Hands the node back so that it can wrap a create call in place.
  CtmNode* keep(CtmNode* node) {
    roots.push_back(node);
    return node;
  }
  CtmNode* text(const char* t) { return keep(CTM_F_CreateText(context, t)); }
};

// The cast is unchecked: it holds only for a node whose object is a CtmBlock, not for a text or
// another element.
const CtmBlock* blockOf(const CtmNode* node) { return static_cast<const CtmBlock*>(node->object); }

TEST_F(Tree, BlockEdgeCases) {
  struct Case {
    const char* name;
    // A function rather than a finished node, so that each tree is built inside the loop, on the
    // fixture's initialised context.
    std::function<CtmNode*(Tree&)> build;  // returns the Block node
    int32_t length;
    // The entry the last operation left current; an emptied block has -2.
    int32_t cursor;
    std::vector<int32_t> indices;  // parent index of each entry's node, -1 for an empty entry
  };
  const std::vector<Case> cases = {
      {"entry at 5 of an empty block", [](Tree& t) {
         CtmNode* b = t.keep(CTM_F_CreateBlock(t.context, CtmBlkCompound));
         CtmNode* n = CTM_F_CreateText(t.context, "x");
         // Entering at 5 fills the gap with empty entries 0 to 4, so the length becomes 6, not 1.
         CTM_F_EntryBlock(t.context, b, n, 5);
         return b;
       }, 6, 5, {-1, -1, -1, -1, -1, 5}},
      {"insert at 0 renumbers", [](Tree& t) {
         CtmNode* b = t.keep(CTM_F_CreateBlock(t.context, CtmBlkCompound));
         for (const char* s : {"a", "b", "c"}) CTM_F_AppendBlock(t.context, b, CTM_F_CreateText(t.context, s));
         // The old entries move from 0, 1, 2 to 1, 2, 3, and each node's parentIndex has to
         // follow; the cursor ends on the new node.
         CTM_F_InsertBlock(t.context, b, CTM_F_CreateText(t.context, "new"), 0);
         return b;
       }, 4, 0, {0, 1, 2, 3}},
      {"insert in the middle", [](Tree& t) {
         CtmNode* b = t.keep(CTM_F_CreateBlock(t.context, CtmBlkCompound));
         for (const char* s : {"a", "b", "c"}) CTM_F_AppendBlock(t.context, b, CTM_F_CreateText(t.context, s));
         // Only "c" stands at or after index 2, so it alone is renumbered, from 2 to 3.
         CTM_F_InsertBlock(t.context, b, CTM_F_CreateText(t.context, "new"), 2);
         return b;
       }, 4, 2, {0, 1, 2, 3}},
      {"insert past the end extends", [](Tree& t) {
         CtmNode* b = t.keep(CTM_F_CreateBlock(t.context, CtmBlkCompound));
         // Behaves like an entry at that index: 0 and 1 are created empty and the length becomes
         // 3.
         CTM_F_InsertBlock(t.context, b, CTM_F_CreateText(t.context, "z"), 2);
         return b;
       }, 3, 2, {-1, -1, 2}},
      {"delete the only entry", [](Tree& t) {
         CtmNode* b = t.keep(CTM_F_CreateBlock(t.context, CtmBlkCompound));
         // Registered through text() because deleting an entry takes the node out of the block
         // without disposing it; after that the block no longer frees it.
         CTM_F_AppendBlock(t.context, b, t.text("a"));
         CTM_F_DeleteBlockEntry(t.context, b, 0);
         return b;
       }, 0, -2, {}},
      {"delete the first renumbers", [](Tree& t) {
         CtmNode* b = t.keep(CTM_F_CreateBlock(t.context, CtmBlkCompound));
         CTM_F_AppendBlock(t.context, b, t.text("a"));
         CTM_F_AppendBlock(t.context, b, CTM_F_CreateText(t.context, "b"));
         CTM_F_AppendBlock(t.context, b, CTM_F_CreateText(t.context, "c"));
         // "b" and "c" move from 1, 2 to 0, 1, and the cursor stands on the entry that took the
         // deleted one's place.
         CTM_F_DeleteBlockEntry(t.context, b, 0);
         return b;
       }, 2, 0, {0, 1}},
      {"delete the last moves the cursor back", [](Tree& t) {
         CtmNode* b = t.keep(CTM_F_CreateBlock(t.context, CtmBlkCompound));
         CTM_F_AppendBlock(t.context, b, CTM_F_CreateText(t.context, "a"));
         CTM_F_AppendBlock(t.context, b, t.text("b"));
         // No entry follows the deleted one, so the cursor falls back from 1 to 0.
         CTM_F_DeleteBlockEntry(t.context, b, 1);
         return b;
       }, 1, 0, {0}},
      {"purge renumbers", [](Tree& t) {
         CtmNode* b = t.keep(CTM_F_CreateBlock(t.context, CtmBlkCompound));
         CTM_F_AppendBlock(t.context, b, CTM_F_CreateText(t.context, "a"));
         // A null node makes an empty entry, here index 1. The purge removes it, so "c" goes from
         // 2 to 1 and the length from 3 to 2.
         CTM_F_AppendBlock(t.context, b, nullptr);
         CTM_F_AppendBlock(t.context, b, CTM_F_CreateText(t.context, "c"));
         CTM_F_PurgeBlock(t.context, b);
         return b;
       }, 2, 1, {0, 1}},
      {"purge of empty entries only", [](Tree& t) {
         CtmNode* b = t.keep(CTM_F_CreateBlock(t.context, CtmBlkCompound));
         // A null node at 2 makes three empty entries. With all of them purged, the block must end
         // in the same state as after deleting its only entry: length 0, cursor -2.
         CTM_F_EntryBlock(t.context, b, nullptr, 2);
         CTM_F_PurgeBlock(t.context, b);
         return b;
       }, 0, -2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CtmNode* b = c.build(*this);
    const CtmBlock* block = blockOf(b);
    EXPECT_EQ(CTM_F_BlockLength(context, b), c.length);
    EXPECT_EQ(block->cursorIndex, c.cursor);
    std::vector<int32_t> indices;
    // Follows the links from the head instead of asking for elements by index, so the chain itself
    // is tested: a lost or surplus entry changes the size of the list compared below.
    for (const CtmEntry* e = block->head; e; e = e->next) {
      indices.push_back(e->node ? e->node->parentIndex : -1);
      if (e->node) {
        EXPECT_EQ(e->node->superTree, b);
      }
    }
    EXPECT_EQ(indices, c.indices);
    EXPECT_TRUE(messages(recorder).empty()) << recorder.texts();
  }
}

TEST_F(Tree, InsertAtZeroMakesTheHeadAndPrintsInOrder) {
  CtmNode* b = keep(CTM_F_CreateBlock(context, CtmBlkCompound));
  for (const char* s : {"a", "b", "c"}) CTM_F_AppendBlock(context, b, CTM_F_CreateText(context, s));
  CtmNode* first = CTM_F_CreateText(context, "new");
  CTM_F_InsertBlock(context, b, first, 0);
  // Compared by pointer, as the head must be this very node; the print below then shows the order
  // of the rest.
  EXPECT_EQ(blockOf(b)->head->node, first);
  EXPECT_EQ(TEST_F_PrintTree(b),
            "Block Compound\n"
            "  [0] Text \"new\"\n"
            "  [1] Text \"a\"\n"
            "  [2] Text \"b\"\n"
            "  [3] Text \"c\"\n");
}

TEST_F(Tree, WindowIntoCompoundIsKeptAndReported) {
  CtmNode* b = keep(CTM_F_CreateBlock(context, CtmBlkCompound));
  // Not passed to keep: the block takes the window in spite of the warning and disposes it with
  // the rest of its tree.
  CtmNode* w = CTM_F_CreateWindow(context, nullptr, 0, 0, 1000, 2000, 0, 1, 1);
  CTM_F_AppendBlock(context, b, w);
  EXPECT_EQ(CTM_F_BlockElement(context, b, 0), w);
  char expected[160];
  // The text holds the block's address and the node's address as a decimal number, so it can only
  // be put together at run time.
  std::snprintf(expected, sizeof expected,
                "ZENT:W:INVBLEN, Warning from CTM_F_AppendBlock, invalid insertion into Block %p of Entry %ld",
                static_cast<void*>(b), static_cast<long>(reinterpret_cast<intptr_t>(w)));
  EXPECT_EQ(messages(recorder), std::vector<std::string>{expected});
}

TEST_F(Tree, AdmissionRule) {
  struct Case {
    const char* name;
    int16_t blockOpcode;
    int16_t opcode;
    // Needed because the opcode alone does not decide: a font is admitted to an attributes block,
    // but the same font with a SubTree is not.
    bool withSubTree;
    int16_t admitted;
  };
  const Case cases[] = {
      {"text in compound", CtmBlkCompound, CtmOpText, false, 1},
      {"window in compound", CtmBlkCompound, CtmOpWindow, false, 0},
      {"window in list", CtmBlkList, CtmOpWindow, false, 0},
      {"window in page", CtmBlkPage, CtmOpWindow, false, 1},
      {"text in page", CtmBlkPage, CtmOpText, false, 0},
      {"font in font", CtmBlkFont, CtmOpFont, false, 1},
      {"text in font", CtmBlkFont, CtmOpText, false, 0},
      {"font in attributes", CtmBlkAttributes, CtmOpFont, false, 1},
      {"font with subtree in attributes", CtmBlkAttributes, CtmOpFont, true, 0},
      {"paragraph in attributes", CtmBlkAttributes, CtmOpParagraph, false, 0},
      {"text in define", CtmBlkDefine, CtmOpText, false, 1},
      {"window in define", CtmBlkDefine, CtmOpWindow, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CtmNode* b = keep(CTM_F_CreateBlock(context, c.blockOpcode));
    // Both nodes are kept as roots, since CTM_F_ValidBlockEntry only answers and places nothing.
    CtmNode* n = keep(CTM_F_CreateElement(context, c.opcode));
    if (c.withSubTree) CTM_F_EntrySubTree(context, n, CTM_F_CreateEmpty(context));
    EXPECT_EQ(CTM_F_ValidBlockEntry(context, b, n), c.admitted);
  }
  CtmNode* style = keep(CTM_F_DefineStyle(context, nullptr, 1, "S", CtmOpParagraph, 0, 0));
  EXPECT_EQ(CTM_F_ValidBlockEntry(context, keep(CTM_F_CreateBlock(context, CtmBlkStyle)), style), 1);
  EXPECT_EQ(CTM_F_ValidBlockEntry(context, keep(CTM_F_CreateBlock(context, CtmBlkCompound)), style), 0);
  // Null is admitted, in line with the empty entries that CTM_F_AppendBlock makes from it.
  EXPECT_EQ(CTM_F_ValidBlockEntry(context, keep(CTM_F_CreateBlock(context, CtmBlkCompound)), nullptr), 1);
  // A refusal is given through the return value alone; the warning comes when a node is actually
  // placed, as in WindowIntoCompoundIsKeptAndReported.
  EXPECT_TRUE(messages(recorder).empty()) << recorder.texts();
}

TEST_F(Tree, MisuseMessagesAndNeutralValues) {
  // Shared by all the cases and must stay empty throughout: several of them rely on index 0 being
  // invalid, and the last expects length 0.
  CtmNode* b = keep(CTM_F_CreateBlock(context, CtmBlkCompound));
  CtmNode* t = text("t");
  // A zeroed record with a wrong magic, which the messages print as 1234. It lives on the stack,
  // so it must not reach keep or a block that TearDown disposes.
  CtmNode bogus{};
  bogus.magic = 1234;
  struct Case {
    const char* name;
    // Wrapped in a bool because the neutral values differ in type: a missing opcode, a null
    // pointer, a length of 0, or the node that was passed in.
    std::function<bool()> call;  // true when the neutral value came back
    std::vector<std::string> texts;
  };
  const std::vector<Case> cases = {
      {"opcode of null", [&] { return CTM_F_Opcode(context, nullptr) == CtmMissing16; },
       {"ZENT:E:NULLELM, Error in CTM_F_Opcode: NULL-Element"}},
      {"opcode of a bad record", [&] { return CTM_F_Opcode(context, &bogus) == CtmMissing16; },
       {"ZENT:E:INVNDTP, Error in CTM_F_Opcode, Invalid NodeType: 1234"}},
      {"element of an empty block", [&] { return CTM_F_BlockElement(context, b, 0) == nullptr; },
       {"ZENT:E:INVIND, Error in CTM_F_BlockElement, Invalid Index: 0"}},
      {"negative entry index", [&] { return CTM_F_EntryBlock(context, b, nullptr, -3) == b; },
       {"ZENT:E:INVIND, Error in CTM_F_EntryBlock, Invalid Index: -3"}},
      {"length of null", [&] { return CTM_F_BlockLength(context, nullptr) == 0; },
       {"ZENT:E:NULLELM, Error in Object: NULL-Element", "ZENT:E:NULLBLOCK, Error in CTM_F_BlockLength: NULL-Block"}},
      {"length of a text node", [&] { return CTM_F_BlockLength(context, t) == 0; },
       {"ZENT:E:INVBLNDTP, Error in CTM_F_BlockLength, Invalid BlockNodeType: 1003"}},
      {"block opcode of a text node", [&] { return CTM_F_BlockOpcode(context, t) == CtmMissing16; }, {}},
      {"object of a compound block", [&] { return CTM_F_Object(context, b) == nullptr; },
       {"ZENT:E:INVBLOPCD, Error in CTM_F_Object, Invalid Block Opcode: 2000"}},
      {"create null", [&] {
         // An invalid opcode is reported and still yields a node, one without an object, so the
         // result needs disposal like any other.
         CtmNode* n = keep(CTM_F_CreateElement(context, CtmOpNull));
         return n && !n->object;
       }, {"ZENT:E:INVOPCD, Error in CTM_F_CreateElement, Invalid Opcode: 1000"}},
      {"create a style descriptor", [&] {
         CtmNode* n = keep(CTM_F_CreateElement(context, CtmOpStyleDescriptor));
         return n && n->opcode == CtmOpStyleDescriptor && !n->object;
       }, {"ZENT:E:INVOPCD, Error in CTM_F_CreateElement, Invalid Opcode: 1023"}},
      {"create block 1999", [&] {
         CtmNode* n = keep(CTM_F_CreateBlock(context, 1999));
         return n && !n->object;
       }, {"ZENT:E:INVOPCD, Error in CTM_F_CreateBlock, Invalid Opcode: 1999"}},
      {"delete past the end", [&] { return CTM_F_DeleteBlockEntry(context, b, 0) == b; },
       {"ZENT:E:INVIND, Error in CTM_F_DeleteBlockEntry, Invalid Index: 0"}},
      {"super tree index of null", [&] {
         // Starts at 0, a valid index, so the test can tell that CtmMissing32 was really written.
         int32_t index = 0;
         return CTM_F_BlockSuperTree(context, nullptr, &index) == nullptr && index == CtmMissing32;
       }, {"ZENT:E:NULLELM, Error in CTM_F_BlockSuperTree: NULL-Element"}},
      {"is-entry of null", [&] { return CTM_F_IsBlockEntry(context, nullptr) == 1; },
       {"ZENT:E:NULLELM, Error in CTM_F_IsBlockEntry: NULL-Element"}},
      {"subtree of a null node", [&] { return CTM_F_EntrySubTree(context, nullptr, t) == t; }, {}},
      // The node is checked before its parent link is read; this once read the parent of a null node.
      {"update of null", [&] { CTM_F_UpdateSuperTree(context, nullptr, b, 0); return true; },
       {"ZENT:E:NULLELM, Error in CTM_F_UpdateSuperTree: NULL-Element"}},
      {"update of a bad record", [&] {
         // Gives the record a parent link that is not null, so there is one to follow; the single
         // message expected shows that the record's own magic is tested. The link stays set for
         // the next case.
         bogus.superTree = reinterpret_cast<CtmNode*>(&bogus);
         CTM_F_UpdateSuperTree(context, &bogus, b, 0);
         return true;
       }, {"ZENT:E:INVNDTP, Error in CTM_F_UpdateSuperTree, Invalid NodeType: 1234"}},
      {"a record that is no node stays out of blocks", [&] {
         // Unlike the misplaced window, which is reported and kept, a record that is no node is
         // reported and left out.
         CTM_F_AppendBlock(context, b, &bogus);
         return CTM_F_BlockLength(context, b) == 0;
       }, {"ZENT:E:INVNDTP, Error in CTM_F_AppendBlock, Invalid NodeType: 1234"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The recorder gathers over the whole test, and the exact comparison below needs this case's
    // texts alone.
    recorder.clear();
    context->cmsState->internalErrorRun = 0;  // each case alone, not five in a row
    EXPECT_TRUE(c.call());
    EXPECT_EQ(messages(recorder), c.texts);
  }
}

TEST_F(Tree, FiveMisusesInARowEndTheConversion) {
  int armed = 0;
  // Arms the recovery with the address of a local. It has to be cleared before the test body ends,
  // because TearDown still works with the context after the local is gone.
  context->recoveryPoint = &armed;
  for (int i = 0; i < 4; ++i) EXPECT_NO_THROW(CTM_F_Opcode(context, nullptr)) << i;
  // The first four calls report and return; the fifth in a row throws CmsRecovery instead.
  EXPECT_THROW(CTM_F_Opcode(context, nullptr), CmsRecovery);
  context->recoveryPoint = nullptr;
}

TEST_F(Tree, NamesAndLeaves) {
  EXPECT_STREQ(CTM_F_OpcodeName(CtmOpNull), "Null");
  EXPECT_STREQ(CTM_F_OpcodeName(CtmOpSubtreeDescriptor), "SubtreeDescriptor");
  EXPECT_STREQ(CTM_F_OpcodeName(CtmOpStyleReference), "StyleReference");
  EXPECT_STREQ(CTM_F_OpcodeName(CtmMissing16), "Missing");
  // A number without a name still gives a string, while CtmMissing16 has a name of its own.
  EXPECT_STREQ(CTM_F_OpcodeName(999), "Unknown");
  EXPECT_STREQ(CTM_F_OpcodeName(1025), "Unknown");
  EXPECT_STREQ(CTM_F_BlockOpcodeName(CtmBlkList), "List");
  std::string leaves;
  // Goes through the whole opcode range and joins the names, so an opcode that becomes a leaf, or
  // stops being one, changes the string.
  for (int16_t op = CtmOpFirst; op <= CtmOpLast; ++op)
    if (CTM_F_IsLeafOpcode(op)) leaves += std::string(CTM_F_OpcodeName(op)) + " ";
  EXPECT_EQ(leaves, "Text Image Break Empty VarRef ");
  EXPECT_EQ(CTM_F_IsLeaf(context, text("x")), 1);
  EXPECT_EQ(CTM_F_TouchObject(context, nullptr), 0);
}

TEST_F(Tree, ReparentingKeepsOneNodeInOnePlace) {
  CtmNode* b = keep(CTM_F_CreateBlock(context, CtmBlkCompound));
  CtmNode* other = keep(CTM_F_CreateBlock(context, CtmBlkCompound));
  // Not kept, since it passes from parent to parent below and each step starts from the place the
  // step before left it in.
  CtmNode* n = CTM_F_CreateText(context, "n");
  CTM_F_AppendBlock(context, b, n);
  // Setting a node as SubTree of another node clears it from the entry that held it.
  CtmNode* para = keep(CTM_F_CreateParagraph(context, n));
  EXPECT_EQ(CTM_F_BlockElement(context, b, 0), nullptr);
  EXPECT_EQ(n->superTree, para);
  EXPECT_EQ(CTM_F_IsBlockEntry(context, n), 0);
  // Into another block: the paragraph loses its SubTree.
  CTM_F_EntryBlock(context, other, n, 1);
  EXPECT_EQ(para->subTree, nullptr);
  // Starts at 0, so the 1 expected below must come from the call.
  int32_t index = 0;
  EXPECT_EQ(CTM_F_BlockSuperTree(context, n, &index), other);
  EXPECT_EQ(index, 1);
  // Within the block to another index: the old entry is emptied.
  CTM_F_EntryBlock(context, other, n, 3);
  EXPECT_EQ(CTM_F_BlockElement(context, other, 1), nullptr);
  EXPECT_EQ(CTM_F_BlockElement(context, other, 3), n);
  // A node overwritten in its entry forgets the place, so no link outlives its parent.
  CtmNode* m = CTM_F_CreateText(context, "m");
  CTM_F_EntryBlock(context, other, m, 3);
  EXPECT_EQ(n->superTree, nullptr);
  EXPECT_EQ(n->parentIndex, CtmNotInBlock);
  // Without a parent and not among the roots, the node is freed by no one else.
  CTM_F_DisposeTree(context, n);
  // Inserting a node that already stands later in the same block moves it.
  CtmNode* c = keep(CTM_F_CreateBlock(context, CtmBlkCompound));
  CtmNode* x = CTM_F_CreateText(context, "x");
  CTM_F_AppendBlock(context, c, CTM_F_CreateText(context, "a"));
  CTM_F_AppendBlock(context, c, x);
  // The insertion shifts "a" to 1 and the node's old entry from 1 to 2, and that entry stays
  // behind empty. The length is therefore 3 although the block holds two nodes.
  CTM_F_InsertBlock(context, c, x, 0);
  EXPECT_EQ(TEST_F_PrintTree(c),
            "Block Compound\n"
            "  [0] Text \"x\"\n"
            "  [1] Text \"a\"\n"
            "  [2] -\n");
  EXPECT_EQ(x->parentIndex, 0);
  EXPECT_TRUE(messages(recorder).empty()) << recorder.texts();
}

// Global because the visitor is a plain function with fixed parameters; it must be set to 0 before
// each walk.
int32_t visited;
CtmNode* countVisit(CnvContext*, CtmNode*, int16_t, int32_t, int16_t) {
  ++visited;
  // The null result lets the walk go on, as the full counts expected by the tests show.
  return nullptr;
}

// The five nodes of a small tree: Paragraph -> Block [Text "a", Enhancement -> Text "b"].
struct Small {
  // Plain pointers for reaching the nodes; disposing root frees all five.
  CtmNode *root, *block, *first, *enhancement, *second;
};

// Every operation that places a node refuses to make a node its own ancestor: before, the tree
// took the node and every walk of it (the walker, the dump, disposal) went round for ever.
TEST_F(Tree, PlacementsThatWouldCloseACycle) {
  struct Case {
    const char* name;
    std::function<CtmNode*(Tree&, const Small&)> act;  // returns what the operation returned
    // The table exists before any tree does, and each case gets new nodes, so the expected node is
    // named by member and looked up as s.*c.returned.
    CtmNode* Small::*returned;                         // what it must return
    const char* text;                                  // its message, or null: not a cycle, done
  };
  const std::vector<Case> cases = {
      {"own SubTree", [](Tree& t, const Small& s) { return CTM_F_EntrySubTree(t.context, s.enhancement, s.enhancement); },
       &Small::enhancement, "ZENT:E:CYCLE, Error in CTM_F_EntrySubTree: Node would be its own ancestor"},
      {"the root as SubTree of a descendant",
       [](Tree& t, const Small& s) { return CTM_F_EntrySubTree(t.context, s.second, s.root); }, &Small::second,
       "ZENT:E:CYCLE, Error in CTM_F_EntrySubTree: Node would be its own ancestor"},
      {"a block as SubTree below itself",
       [](Tree& t, const Small& s) { return CTM_F_EntrySubTree(t.context, s.enhancement, s.block); }, &Small::enhancement,
       "ZENT:E:CYCLE, Error in CTM_F_EntrySubTree: Node would be its own ancestor"},
      {"a block appended to itself", [](Tree& t, const Small& s) { return CTM_F_AppendBlock(t.context, s.block, s.block); },
       &Small::block, "ZENT:E:CYCLE, Error in CTM_F_AppendBlock: Node would be its own ancestor"},
      {"an ancestor appended", [](Tree& t, const Small& s) { return CTM_F_AppendBlock(t.context, s.block, s.root); },
       &Small::block, "ZENT:E:CYCLE, Error in CTM_F_AppendBlock: Node would be its own ancestor"},
      {"an ancestor entered at an index",
       [](Tree& t, const Small& s) { return CTM_F_EntryBlock(t.context, s.block, s.root, 5); }, &Small::block,
       "ZENT:E:CYCLE, Error in CTM_F_EntryBlock: Node would be its own ancestor"},
      {"an ancestor inserted", [](Tree& t, const Small& s) { return CTM_F_InsertBlock(t.context, s.block, s.root, 0); },
       &Small::block, "ZENT:E:CYCLE, Error in CTM_F_InsertBlock: Node would be its own ancestor"},
      {"an ancestor inserted past the end",
       [](Tree& t, const Small& s) { return CTM_F_InsertBlock(t.context, s.block, s.root, 9); }, &Small::block,
       "ZENT:E:CYCLE, Error in CTM_F_InsertBlock: Node would be its own ancestor"},
      {"a parent link to a descendant",
       [](Tree& t, const Small& s) {
         // The call gives back no node to compare, so the lambda returns the root to fit the
         // table's signature.
         CTM_F_UpdateSuperTree(t.context, s.root, s.second, CtmNotInBlock);
         return s.root;
       },
       &Small::root, "ZENT:E:CYCLE, Error in CTM_F_UpdateSuperTree: Node would be its own ancestor"},
      // Moves inside the tree that close no cycle still take place.
      {"a leaf moved up into the block", [](Tree& t, const Small& s) { return CTM_F_AppendBlock(t.context, s.block, s.second); },
       &Small::block, nullptr},
      {"an entry moved within its block", [](Tree& t, const Small& s) { return CTM_F_EntryBlock(t.context, s.block, s.first, 2); },
       &Small::block, nullptr},
  };
  // Taken before the first tree and compared after the last: whether a case was refused or moved a
  // node, disposing its root must free everything the case allocated.
  unsigned long live = CDA_F_LiveBlocks();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    recorder.clear();
    // Nine cases here are refused with an error, and the fifth error in a row would otherwise
    // count towards the recovery that FiveMisusesInARowEndTheConversion shows.
    context->cmsState->internalErrorRun = 0;
    Small s{};
    s.first = CTM_F_CreateText(context, "a");
    s.second = CTM_F_CreateText(context, "b");
    // Built from the leaves up, so each create call receives a finished subtree and root is the
    // one node left without a parent.
    s.enhancement = CTM_F_CreateEnhancement(context, s.second, CtmEnhUnderline);
    s.block = CTM_F_CreateBlock(context, CtmBlkCompound);
    CTM_F_AppendBlock(context, s.block, s.first);
    CTM_F_AppendBlock(context, s.block, s.enhancement);
    s.root = CTM_F_CreateParagraph(context, s.block);
    // Printed before the operation, as a refusal must leave the tree exactly like this.
    std::string before = TEST_F_PrintTree(s.root);

    // A refused placement returns the node that was to receive the other one, not null, just as a
    // successful one does.
    EXPECT_EQ(c.act(*this, s), s.*c.returned);
    if (!c.text) {
      EXPECT_TRUE(messages(recorder).empty()) << recorder.texts();
    } else {
      EXPECT_EQ(messages(recorder), std::vector<std::string>{c.text});
      // Checked through the links first, so that a cycle cannot keep the walks below going.
      ASSERT_EQ(s.root->superTree, nullptr);
      ASSERT_NE(s.enhancement->subTree, s.enhancement);
      ASSERT_EQ(s.second->subTree, nullptr);
      // The refusal has to come before the block grows: entering at 5 would otherwise leave length
      // 6, and inserting at 9 length 10, with nothing in the new entries.
      ASSERT_EQ(CTM_F_BlockLength(context, s.block), 2);
      EXPECT_EQ(TEST_F_PrintTree(s.root), before);
      visited = 0;
      CTM_F_WalkTree(context, s.root, countVisit, nullptr, nullptr, 1, nullptr);
      // Paragraph, Block, Text "a", Enhancement and Text "b", each visited once.
      EXPECT_EQ(visited, 5);
    }
    // Disposed inside the loop rather than kept, so that the live count after the loop can be
    // compared.
    CTM_F_DisposeTree(context, s.root);
  }
  EXPECT_EQ(CDA_F_LiveBlocks(), live);
}

// The ancestry is found however deep the node stands, and building deep trees stays linear.
TEST_F(Tree, DeepAncestorIsRefused) {
  enum { Depth = 20000 };
  CtmNode* leaf = CTM_F_CreateText(context, "leaf");
  CtmNode* top = leaf;
  CtmNode* lowest = nullptr;
  for (int i = 0; i < Depth; ++i) {
    // Each pass wraps the chain in one more node. The first wrapper, directly above the leaf, is
    // remembered as lowest; the last one ends as top.
    top = CTM_F_CreateEnhancement(context, top, CtmEnhUnderline);
    if (!lowest) lowest = top;
  }
  // Kept only after the loop, when top is the final root; registering it earlier would list a node
  // that later gains a parent.
  keep(top);
  // From lowest to top there are 19999 parent links, so a check that gave up after some fixed
  // number of levels would miss the cycle.
  EXPECT_EQ(CTM_F_EntrySubTree(context, lowest, top), lowest);
  EXPECT_EQ(messages(recorder),
            std::vector<std::string>{"ZENT:E:CYCLE, Error in CTM_F_EntrySubTree: Node would be its own ancestor"});
  // Checked through the links first, so that a cycle cannot keep the copy below going.
  ASSERT_EQ(lowest->subTree, leaf);
  ASSERT_EQ(top->superTree, nullptr);
  // A copy is built from the top down: its placements walk no parent links.
  CtmNode* copy = keep(CTM_F_CopyTree(context, top));
  visited = 0;
  CTM_F_WalkTree(context, copy, countVisit, nullptr, nullptr, 1, nullptr);
  // The 20000 enhancements and the leaf, so the copy is complete at this depth too.
  EXPECT_EQ(visited, Depth + 1);
}

TEST_F(Tree, ListBlockParameters) {
  CtmNode* list = keep(CTM_F_CreateBlock(context, CtmBlkList));
  // For a list block CTM_F_Object gives its parameters, whereas the same call on a compound block
  // reports an error and returns null.
  auto* params = static_cast<CtmListParams*>(CTM_F_Object(context, list));
  // Stops the test here on null, as the loop below reads through the pointer.
  ASSERT_NE(params, nullptr);
  // A new list has no parameter set, and unset is written as CtmMissing32, not as 0.
  for (int32_t v : params->values) EXPECT_EQ(v, CtmMissing32);
  EXPECT_EQ(CTM_F_BlockOpcode(context, list), CtmBlkList);
}

TEST_F(Tree, AccessorsAndCursorWalk) {
  CtmNode* b = keep(CTM_F_CreateBlock(context, CtmBlkCompound));
  std::vector<CtmNode*> nodes;
  for (int i = 0; i < 50; ++i) {
    // All fifty breaks have the same content, so only the pointers can tell whether the right
    // entry came back.
    nodes.push_back(CTM_F_CreateBreak(context, CtmBrkTab));
    CTM_F_AppendBlock(context, b, nodes.back());
  }
  // Reads backwards one by one, then forwards in steps of 7 (0, 7, up to 49), so that lookups have
  // to work from a cursor standing on either side of the wanted entry.
  for (int i = 49; i >= 0; --i) EXPECT_EQ(CTM_F_BlockElement(context, b, i), nodes[static_cast<size_t>(i)]);
  for (int i = 0; i < 50; i += 7) EXPECT_EQ(CTM_F_BlockElement(context, b, i), nodes[static_cast<size_t>(i)]);
  CTM_F_EntryUserValue(context, nodes[3], 77);
  EXPECT_EQ(CTM_F_UserValue(context, nodes[3]), 77);
  EXPECT_EQ(CTM_F_SuperTree(context, nodes[3]), b);
  EXPECT_EQ(CTM_F_SubTree(context, nodes[3]), nullptr);
  CtmBreak replacement{CtmBrkHardLine};
  // Saved because the replacement is a local that the tree must not dispose. The old object has to
  // be back in the node before the test ends, or TearDown would work on the local and the old
  // object would be lost.
  void* old = nodes[3]->object;
  CTM_F_EntryObject(context, nodes[3], &replacement);
  // The same address is expected: the node takes the pointer itself and makes no copy of the
  // object.
  EXPECT_EQ(CTM_F_Object(context, nodes[3]), &replacement);
  CTM_F_EntryObject(context, nodes[3], old);
}

}  // namespace
