// Tests of the property nodes built from attributes, the item merge's font and enhancement flags, and the
// back end's small helpers: measure comparison, code conversions, page number templates, tables, teardown.
#include <cstring>

#include "ddif/ddx.h"
#include "tests/ddp/attr_fixture.h"

namespace attr {
namespace {

// Fixture for the tests that need a parse state. It adds an AttrState of its own, apart from the
// one state.attributes points to, preset to a complete font: number 1, size 10000 and a name.
// Tests change single fields of it and pass it to the node builders.
struct Prop : Fixture {
  AttrState a{};
  void SetUp() override {
    // The base set-up comes first because DDD_F_InitAttr is handed the state. The font fields
    // follow the initialisation, which would otherwise overwrite them.
    Fixture::SetUp();
    DDD_F_InitAttr(&state, &a);
    a.fontNumber = 1;
    a.fontSize = 10000;
    a.fontName = "Times-Roman";
  }
  // A null tree prints as a fixed line, so a builder that returns nothing shows up as a readable
  // mismatch and the printer is not handed a null pointer.
  std::string print(CtmNode* node) { return node ? TEST_F_PrintTree(node) : std::string("(nothing)\n"); }
};

// The ratio and the offset both add to the size, and the expected width is ten times the sum. For
// 150/100, 10000 + 10000 * 150 / 100 = 25000, giving 250000; for the offset, 10000 + 2000 = 12000,
// giving 120000. A numerator without a denominator counts as a percentage: 10000 + 5000 = 15000.
// The rows with a zero still expect a return of 1 and a Font node, with width 0.
TEST_F(Prop, FontWidthFromRatioAndOffset) {
  struct Row {
    const char* name;
    int32_t size, num, den, offset, width;
  };
  const Row rows[] = {
      {"ratio 150/100: effective 25000", 10000, 150, 100, DdpUnset32, 250000},
      {"an offset alone", 10000, DdpUnset32, DdpUnset32, 2000, 120000},
      {"a numerator alone counts over 100", 10000, 50, DdpUnset32, DdpUnset32, 150000},
      // These divided by zero.
      {"a denominator of 0 gives no width", 10000, 150, 0, DdpUnset32, 0},
      {"a size of 0 gives no width", 0, 150, 100, DdpUnset32, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    a.fontSize = row.size;
    a.sizeRatioNum = row.num;
    a.sizeRatioDen = row.den;
    a.sizeOffset = row.offset;
    // The slot holds the text at first. The builder puts its node above it and stores the new top
    // in the slot, so the Font object is read from there and one dispose at the end releases both.
    CtmNode* slot = CTM_F_CreateTextCopy(context, "x");
    EXPECT_EQ(DDP_F_FontNode(&state, &a, &slot, 0), 1);
    auto* font = static_cast<CtmFont*>(CTM_F_Object(context, slot));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->width, row.width);
    CTM_F_DisposeTree(context, slot);
  }
}

// The return value says whether the request could be met, not whether a node was made: an empty
// slot and an existing Font node on top both give 1 and leave the slot as it was. Only the missing
// name gives 0, even when the last argument forces a node.
TEST_F(Prop, FontNodesAreNotStacked) {
  CtmNode* slot = nullptr;
  EXPECT_EQ(DDP_F_FontNode(&state, &a, &slot, 0), 1) << "an empty slot needs nothing";
  EXPECT_EQ(slot, nullptr);
  slot = CTM_F_CreateTextCopy(context, "x");
  EXPECT_EQ(DDP_F_FontNode(&state, &a, &slot, 0), 1);
  CtmNode* first = slot;
  EXPECT_EQ(DDP_F_FontNode(&state, &a, &slot, 0), 1);
  EXPECT_EQ(slot, first) << "no Font node directly above a Font node";
  EXPECT_EQ(DDP_F_FontNode(&state, &a, &slot, 1), 1);
  EXPECT_NE(slot, first) << "unless forced";
  a.fontName = nullptr;
  EXPECT_EQ(DDP_F_FontNode(&state, &a, &slot, 1), 0) << "no font without a name";
  CTM_F_DisposeTree(context, slot);
}

// Each enhancement wraps the slot in a node of its own, so two set bits give two nested levels
// with the text innermost. In both two-bit rows the lower code is outermost. Bits that have no
// node, such as change bars alone, leave the slot untouched.
TEST_F(Prop, EnhancementNodesInTheirOrder) {
  struct Row {
    const char* name;
    uint32_t set;
    const char* tree;
  };
  const Row rows[] = {
      {"subscript and underline", AttrEnhSubscript | AttrEnhUnderline,
       "Enhancement code=5004\n  Enhancement code=5007\n    Text \"x\" flags=owned\n"},
      {"change bars alone make none", AttrEnhChangeBars, "Text \"x\" flags=owned\n"},
      {"reverse and default", AttrEnhReverse | AttrEnhDefault,
       "Enhancement code=5000\n  Enhancement code=5022\n    Text \"x\" flags=owned\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    a.enhancements = row.set;
    CtmNode* slot = CTM_F_CreateTextCopy(context, "x");
    DDP_F_EnhancementNodes(&state, &a, &slot, 0);
    EXPECT_EQ(print(slot), row.tree);
    CTM_F_DisposeTree(context, slot);
  }
}

// Both rows with sizes equal the midpoint of the smallest and largest size plus the leading: 11000
// + 2000 = 13000 and 11000 + 1000 = 12000. Without sized text the base is 12000, and a ratio of
// 1/2 adds half of it, giving 18000. An unset leading stays unset even though sizes are known.
TEST_F(Prop, ParagraphLeading) {
  struct Row {
    const char* name;
    int32_t leading, minSize, maxSize, num, den, expected;
  };
  const Row rows[] = {
      {"sizes 10000 to 12000, leading 2000", 2000, 10000, 12000, DdpUnset32, DdpUnset32, 13000},
      {"a leading below the spread", 1000, 10000, 12000, DdpUnset32, DdpUnset32, 12000},
      {"no sized text, leading 0", 0, DdpMinFontSizeStart, 0, DdpUnset32, DdpUnset32, 12000},
      {"a spacing ratio of one half", 0, DdpMinFontSizeStart, 0, 1, 2, 18000},
      // This divided by zero.
      {"a spacing denominator of 0", 0, DdpMinFontSizeStart, 0, 1, 0, 12000},
      {"no leading stays unset", DdpUnset32, 10000, 12000, DdpUnset32, DdpUnset32, DdpUnset32},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // DDP_F_ParagraphNode gets only the state, so the inputs go into the state's own attributes
    // and not into the fixture's a. Initialising them for each row keeps one row's values out of
    // the next.
    DDD_F_InitAttr(&state, state.attributes);
    attributes().leading = row.leading;
    attributes().minFontSize = row.minSize;
    attributes().maxFontSize = row.maxSize;
    attributes().spacingNum = row.num;
    attributes().spacingDen = row.den;
    attributes().lineValue = 1;
    state.result = CTM_F_CreateTextCopy(context, "x");
    CtmNode* node = DDP_F_ParagraphNode(&state);
    auto* p = static_cast<CtmParagraph*>(CTM_F_Object(context, node));
    EXPECT_EQ(p->leading, row.expected);
    EXPECT_EQ(p->keepLines, CtmMissing16) << "0 lines kept together is not given";
    EXPECT_EQ(p->flags & CtmParaKeep, CtmParaKeep) << "the paragraph mark";
    CTM_F_DisposeTree(context, state.result);
    // The tree has just been released, so the pointer is cleared before the next row or the
    // teardown can meet it.
    state.result = nullptr;
  }
}

TEST_F(Prop, TabLayoutFromTheTabList) {
  // The records form a linked list through their first member, so the second stop is declared
  // first to let the first one point to it. They live on the stack, and the layout printed below
  // owns its own array of stops.
  DdpTabStop second{nullptr, 72000, CtmAlignRight, '.', 0};
  DdpTabStop first{&second, 36000, CtmAlignLeft, 0, 0};
  a.tabs = &first;
  CtmNode* slot = CTM_F_CreateTextCopy(context, "x");
  DDP_F_TabNode(&state, &a, &slot, 0);
  // Each stop prints as position/alignment, followed by the leader character if there is one: the
  // left stop at 36000 has none, the right stop at 72000 has a dot.
  EXPECT_EQ(print(slot), "TabLayout stops=[36000/0 72000/1/.] name=\".,\" flags=nameOwned|stopsOwned\n  Text \"x\" flags=owned\n");
  EXPECT_EQ(first.used, 1);
  CtmNode* top = slot;
  DDP_F_TabNode(&state, &a, &slot, 0);
  EXPECT_EQ(slot, top) << "no TabLayout directly above a TabLayout";
  CTM_F_DisposeTree(context, slot);
}

// The item merge, step by step: the accumulated state after two items and what each item got.
TEST_F(Prop, ItemMergeOfFonts) {
  AttrState seg = a, acc{}, item{};
  DDD_F_InitAttr(&state, &acc);
  struct Row {
    const char* name;
    int32_t secondFont;
    bool secondTyped;
    const char* secondTree;
    uint8_t accFlags;
  };
  const Row rows[] = {
      {"the same font twice", 1, false, "Text \"2\" flags=owned\n", AttrFilled | AttrInheritFont | AttrInheritEnh},
      {"a second font", 2, false, "Font size=10000 name=\"Times-Roman\" flags=nameOwned\n  Text \"2\" flags=owned\n",
       AttrFilled | AttrInheritFont | AttrMixedFont | AttrInheritEnh},
      {"a typed second font gets no second Font node", 2, true, "Text \"2\" flags=owned\n",
       AttrFilled | AttrInheritFont | AttrInheritEnh},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    DDD_F_InitAttr(&state, &acc);
    CtmNode* segmentResult = nullptr;
    for (int i = 0; i < 2; ++i) {
      DDD_F_CopyAttr(&state, &item, &seg, 1);
      // The assignment replaces the flags copied from seg, so the typed mark is present only where
      // the row asks for it.
      item.flags[0] = AttrFilled;
      if (i == 1) {
        // Only the number changes; name and size are still those copied from seg. That is why the
        // expected Font node for font 2 prints Times-Roman at 10000.
        item.fontNumber = row.secondFont;
        if (row.secondTyped) item.flags[0] |= AttrTypedFont;
      }
      state.attributes = &item;
      state.result = CTM_F_CreateTextCopy(context, i == 0 ? "1" : "2");
      // The merge runs before the item is appended, while state.result still holds this item alone
      // and can be wrapped without touching its predecessors. The earlier items are passed by
      // address, so their head may be replaced too.
      DDP_F_MergeItem(&state, &acc, &seg, &segmentResult);
      if (i == 1) {
        EXPECT_EQ(print(state.result), row.secondTree);
      }
      // Append returns the head of the joined list, which now holds the item; state.result is
      // cleared so that the item has a single holder.
      segmentResult = DDD_F_Append(&state, segmentResult, state.result);
      state.result = nullptr;
    }
    EXPECT_EQ(acc.flags[0], row.accFlags);
    CTM_F_DisposeTree(context, segmentResult);
  }
  // state.attributes still points to the local item, so it is set back before that goes out of
  // scope.
  state.attributes = state.parseAttributes;
}

// Measures within the tolerance compare equal, unless exact is set. Zero is set apart: 0 against
// 30 gives -1 despite a tolerance of 50. An unset measure sorts below a set one. The last row
// guards against 32-bit subtraction: INT32_MIN + 3 less INT32_MAX would wrap to 4 and pass as
// equal.
TEST(CompareMeasure, ToleranceAndZero) {
  struct Row {
    int32_t a, b;
    int16_t exact;
    int32_t tolerance;
    int16_t expected;
  };
  const Row rows[] = {
      {0, 30, 0, 50, -1}, {100, 130, 0, 50, 0}, {100, 130, 1, 50, -1}, {130, 100, 0, 10, 1},
      {5, 5, 1, 0, 0},    {DdpUnset32, 5, 0, 50, -1}, {5, DdpUnset32, 0, 50, 1}, {0, -30, 0, 50, 1},
      {-30, 0, 0, 50, -1}, {INT32_MIN + 3, INT32_MAX, 0, 50, -1},
  };
  for (const Row& r : rows)
    EXPECT_EQ(DDD_F_CompareMeasure(r.a, r.b, r.exact, r.tolerance), r.expected) << r.a << " " << r.b;
}

TEST(CodeConversions, DdifEnumerationsToTreeCodes) {
  // The index is the DDIF value, the entry the expected tree code. Values 1 to 6 map to one less;
  // 0 and 7 lie outside that range and fall back to 7.
  const int16_t styles[] = {7, 0, 1, 2, 3, 4, 5, 7};
  for (int32_t c = 0; c < 8; ++c) EXPECT_EQ(DDD_F_NumberStyle(c), styles[c]) << c;
  // The two style conversions are not interchangeable: 2 and 3 give 2 and 1 here but 1 and 2
  // above, and 4 and 5 are exchanged likewise.
  const int16_t varStyles[] = {7, 0, 2, 1, 4, 3, 7};
  for (int32_t c = 0; c < 7; ++c) EXPECT_EQ(DDD_F_VarNumberStyle(c), varStyles[c]) << c;
  const int16_t padding[] = {1, 2, 3, 0};
  for (int32_t c = 0; c < 4; ++c) EXPECT_EQ(DDD_F_PaddingKind(c), padding[c]) << c;
  EXPECT_EQ(DDD_F_PaddingKind(-1), 0);
  // Line kinds are not a plain shift by one, since 4 stays 4. A nonzero second argument turns kind
  // 1 into 4 as well.
  EXPECT_EQ(DDD_F_LineKind(1, 0), 0);
  EXPECT_EQ(DDD_F_LineKind(3, 0), 2);
  EXPECT_EQ(DDD_F_LineKind(4, 0), 4);
  EXPECT_EQ(DDD_F_LineKind(1, 1), 4);
}

// The last # becomes variable 1. If there are several, the first becomes variable 3 and those in
// between turn into blanks, so "#a#b#" gives variable 3, "a b", variable 1. Text after the last
// sign hangs below its VarRef instead of taking a block entry. Without a sign, variable 1 follows
// the text. None of the rows may raise a message.
TEST_F(Prop, PageNumberTemplates) {
  struct Row {
    const char* name;
    const char* text;
    const char* tree;
  };
  const Row rows[] = {
      {"a single #", "#", "VarRef standardVariable=1 value=1\n"},
      {"a hyphen on each side", "-#-",
       "Block Compound\n  [0] Text \"-\" flags=owned\n  [1] VarRef standardVariable=1 value=1\n    Text \"-\" flags=owned\n"},
      {"a word and a blank", "Page #",
       "Block Compound\n  [0] Text \"Page \" flags=owned\n  [1] VarRef standardVariable=1 value=1\n"},
      {"chapter and page", "Page #-#",
       "Block Compound\n  [0] Text \"Page \" flags=owned\n  [1] VarRef standardVariable=3 value=1\n"
       "  [2] Text \"-\" flags=owned\n  [3] VarRef standardVariable=1 value=1\n"},
      {"more signs in between become blanks", "#a#b#",
       "Block Compound\n  [0] VarRef standardVariable=3 value=1\n  [1] Text \"a b\" flags=owned\n"
       "  [2] VarRef standardVariable=1 value=1\n"},
      {"no template", nullptr, "VarRef standardVariable=1 value=1\n"},
      {"no sign", "Seite", "Block Compound\n  [0] Text \"Seite\" flags=owned\n  [1] VarRef standardVariable=1 value=1\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CtmNode* nodes = DDD_F_PageNumberNodes(&state, row.text, DdpNumberNone);
    EXPECT_EQ(print(nodes), row.tree);
    EXPECT_EQ(boxes.texts(), "");
    CTM_F_DisposeTree(context, nodes);
  }
}

// Fails the first allocation, then the second, and so on, and checks after each run that no block
// is left over. The template has text before, between and after its signs, so that each kind of
// part is under construction at some failure. The loop ends after ten runs in a row without a
// jump, as a single clean run need not mean that the last allocation has been passed.
TEST_F(Prop, PageNumberNodesWithEveryAllocationFailingInTurn) {
  unsigned long before = CDA_F_LiveBlocks();
  int unwound = 0;
  for (unsigned long nth = 1, clean = 0; clean < 10; ++nth) {
    SCOPED_TRACE("allocation " + std::to_string(nth));
    CtmNode* nodes = nullptr;
    CmsRecovery recovery{};
    CDA_F_FailAllocation(nth);
    int jumped = DDX_F_Guarded(context, &recovery, [&] { nodes = DDD_F_PageNumberNodes(&state, "Page #-#-", 0); });
    // Disarmed at once, because in a run that ended before the nth allocation the failure is still
    // pending and would hit a later call.
    CDA_F_FailAllocation(0);
    clean = jumped ? 0 : clean + 1;
    unwound += jumped != 0;
    // The assignment inside the guarded call happens only on a normal return. After a jump nodes
    // is still null, and the parts have to be found through state.looseBlock.
    if (nodes) CTM_F_DisposeTree(context, nodes);
    // An abnormal end releases the parts made so far with the run.
    if (state.looseBlock) CTM_F_DisposeTree(context, state.looseBlock);
    state.looseBlock = nullptr;
    EXPECT_EQ(CDA_F_LiveBlocks(), before);
    boxes.clear();
  }
  // Ensures that the loop really exercised the unwinding: at least nine of the failures must have
  // ended in a jump.
  EXPECT_GT(unwound, 8);
}

TEST_F(Prop, ANewTableStartsUndefined) {
  DdpTableRecord* t = DDD_F_NewTable(&state);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(state.tables, t);
  auto* table = static_cast<CtmTable*>(CTM_F_Object(context, t->node));
  EXPECT_EQ(table->alignment, DdpAlignmentUndefined);
  EXPECT_EQ(table->indent, DdpUnset32);
  // The node belongs to whoever places it; the record goes with the tables.
  CTM_F_DisposeTree(context, t->node);
  // The record is still linked from state.tables, so its pointer must not go on naming the
  // released node.
  t->node = nullptr;
}

TEST_F(Prop, TheTeardownReleasesFontsTabsAndReferences) {
  // Counted before the aggregates are built, so equality at the end means that nothing allocated
  // since is still live.
  unsigned long before = CDA_F_LiveBlocks();
  CdaHandle a = make(DdifAggSegmentAttributes);
  CdaHandle font = make(DdifAggFontDefinition);
  number(font, DdifItemFontId, 1);
  text(font, DdifItemFontName, "-ADOBE-Courier-Medium-R-Normal--*-120-*-*-M-*-ISO8859-1");
  chain(a, DdifItemSegAttrFonts, {font});
  state.aggregate = a;
  DDA_F_ReadFonts(&state);
  // Without a font record read from the aggregate, the null check after the release would prove
  // nothing.
  ASSERT_NE(state.fonts, nullptr);
  DDD_F_ReleaseTables(&state);
  // This kept the font records and their names.
  EXPECT_EQ(state.fonts, nullptr);
  EXPECT_EQ(CDA_F_LiveBlocks(), before);
}

// The callback is run over a list of two pictures with text between them. Each picture yields one
// warning with its own file name, in list order and whatever its format, and the text yields none.
TEST_F(Prop, SkippedLinksAreReportedByTheirPictures) {
  CtmNode* tree = DDD_F_Append(&state, CTM_F_CreateImageCopy(context, "a.eps", "EPS", 1, 2, 3),
                               CTM_F_CreateTextCopy(context, "between"));
  tree = DDD_F_Append(&state, tree, CTM_F_CreateImageCopy(context, "b.bmp", "DDIF-BM", 1, 2, 3));
  CTM_F_WalkTree(context, tree, DDP_F_LinkSkippedCallback, nullptr, nullptr, 0, nullptr);
  EXPECT_EQ(boxes.texts(), "ZENT:W:SKIPPEDMSG, Link skipped: a.eps\nZENT:W:SKIPPEDMSG, Link skipped: b.bmp\n");
  CTM_F_DisposeTree(context, tree);
}

}  // namespace
}  // namespace attr
