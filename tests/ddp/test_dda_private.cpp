// Tests of the private attributes of segments and types: tables, cells, their measures and columns.
#include <string>

#include "tests/ddp/attr_fixture.h"
#include "tests/support/golden.h"

namespace attr {
namespace {

// Each test feeds (name, value) pairs to DDA_F_ReadPrivate and looks at what it left in the
// attribute state and the table records. The records hang on state.tables, newest first; frame and
// cell in the attribute state point to the current ones.
struct Private : Fixture {
  void SetUp() override {
    Fixture::SetUp();
    state.layoutMode = 1;
    // A table's lengths come out as value * 72000 / 1200, so one unit is worth 60: 1200 gives
    // 72000, 120 gives 7200 and 60 gives 3600.
    attributes().unitsPerInch = 1200;
  }
  CdaHandle element(const std::string& name, int32_t value, int32_t kind = DdifPrivateInteger) {
    CdaHandle p = make(DdifAggPrivate);
    text(p, DdifItemPrivateName, name);
    number(p, DdifItemPrivateKind, kind);
    number(p, DdifItemPrivateValue, value);
    return p;
  }
  // Reads one list of (name, value) elements as a segment's private attributes.
  void read(const std::vector<std::pair<std::string, int32_t>>& list) {
    CdaHandle a = make(DdifAggSegmentAttributes);
    std::vector<CdaHandle> elements;
    for (const auto& [name, value] : list) elements.push_back(element(name, value));
    chain(a, DdifItemSegAttrPrivate, elements);
    state.aggregate = a;
    DDA_F_ReadPrivate(&state, DdifItemSegAttrPrivate);
    EXPECT_EQ(state.aggregate, a);
  }
  int tables() {
    int n = 0;
    for (DdpTableRecord* t = state.tables; t; t = t->next) ++n;
    return n;
  }
  DdpTableRecord* table() { return static_cast<DdpTableRecord*>(attributes().frame); }
  CtmTable& tableObject() { return *static_cast<CtmTable*>(CTM_F_Object(context, table()->node)); }
  DdpCellRecord* cellRecord() { return static_cast<DdpCellRecord*>(attributes().cell); }
  CtmCell& cell() { return *static_cast<CtmCell*>(CTM_F_Object(context, cellRecord()->node)); }
};

// IsTable opens a table even with the value 0, and present$nrows shows that names are matched
// without case. The elements after it in the list fill the table.
TEST_F(Private, TablesOpenWhateverTheirValue) {
  read({{"Present$IsTable", 0}, {"present$nrows", 3}, {"Present$Ncols", 2}, {"Present$Align", 3},
        {"Present$PadH", 1200}, {"Present$Vspace", 120}, {"Present$SpBelow", 60}, {"Present$Indent", 1200}});
  ASSERT_EQ(tables(), 1);
  EXPECT_TRUE(attributes().flags[2] & AttrTbl);
  EXPECT_EQ(table()->rows, 3);
  EXPECT_EQ(table()->columns, 2);
  EXPECT_EQ(table()->paddingHeight, 72000);
  // Alignments count from 1 in the list and from 0 in the table: 3 becomes 2.
  EXPECT_EQ(tableObject().alignment, 2);
  EXPECT_EQ(tableObject().spaceAbove, 7200);
  EXPECT_EQ(tableObject().spaceBelow, 3600);
  EXPECT_EQ(tableObject().indent, 72000);
  EXPECT_EQ(tableObject().value4, DdpUnset32) << "no galley is current: the width left is not known";
}

TEST_F(Private, TheIndentLeavesTheTableTheRestOfTheCurrentGalley) {
  DdpGalley galley{};
  galley.x1 = 72000;
  galley.x2 = 540000;
  DdpHashEntry entry{nullptr, "G", &galley, nullptr};
  state.currentGalley = &entry;
  read({{"Present$IsTable", 1}, {"Present$Hspace", 1200}});
  EXPECT_EQ(tableObject().indent, 72000);
  // The galley is 540000 - 72000 = 468000 wide; the indent of 72000 leaves 396000.
  EXPECT_EQ(tableObject().value4, 540000 - 72000 - 72000);
  // The entry and the galley are locals of this test, while the state lives on into TearDown; the
  // pointer must not outlast them.
  state.currentGalley = nullptr;
}

// IsTableJoin opens a table of its own, put in front of the first one, so state.tables is the
// later of the two.
TEST_F(Private, TwoTablesInOneList) {
  read({{"Present$IsTable", 1}, {"Present$Nrows", 1}, {"Present$IsTableJoin", 1}, {"Present$Nrows", 2}});
  ASSERT_EQ(tables(), 2);
  EXPECT_EQ(state.tables->rows, 2) << "the second table takes what follows it";
  EXPECT_EQ(state.tables->next->rows, 1);
}

TEST_F(Private, TableAndCellAttributesNeedTheirOpeningInTheSameList) {
  read({{"Present$Nrows", 4}, {"Present$IsCell", 1}, {"Present$BaseW", 1200}});
  EXPECT_EQ(tables(), 0);
  EXPECT_EQ(attributes().cell, nullptr) << "without a table no cell is made";
  read({{"Present$IsTable", 1}});
  // The table of the list before is still the current one, yet Nrows in a list without IsTable
  // leaves its rows not given. A cell is less strict: the next test opens one in a list of its
  // own.
  read({{"Present$Nrows", 4}});
  EXPECT_EQ(table()->rows, DdpNotGiven);
}

TEST_F(Private, BordersFromTheFrameBitsAndTheRuleKinds) {
  read({{"Present$IsTable", 1}});
  read({{"Present$IsCell", 1}, {"VNDR$CE_FRM", 5}});
  EXPECT_EQ(cell().borderTop, 2);
  EXPECT_EQ(cell().borderLeft, 1);
  EXPECT_EQ(cell().borderRight, 2);
  EXPECT_EQ(cell().borderBottom, 1);
  // The second cell has the same frame bits, but the rule kind 4 takes the place of the left
  // border they gave.
  read({{"Present$IsCell", 1}, {"VNDR$CE_FRM", 5}, {"VNDR$CE_LRT", 4}, {"Present$BaseH", 120}, {"Present$BaseW", 600}});
  EXPECT_EQ(cell().borderLeft, 4);
  EXPECT_EQ(cell().minHeight, 7200);
  EXPECT_EQ(cell().maxHeight, DdpUnset32);
  EXPECT_EQ(cell().width, 36000);
  // The record keeps the width in the list's units, 600, beside the converted 36000 in the cell.
  EXPECT_EQ(cellRecord()->width, 600);
}

// The cases share one table and its counters, so their order matters. Row 1 runs like this: the
// first cell takes column 0 and the counter goes to 1; the spanning cell raises it to 2 and drops
// it back to 1, ending at column 0; the third cell then takes column 1 and leaves the counter at
// 2.
TEST_F(Private, ColumnsCountedPerRow) {
  read({{"Present$IsTable", 1}});
  struct Case {
    std::vector<std::pair<std::string, int32_t>> list;
    // Expected values in 16 bits, counted from 0: RowNum 32769 is index 32768, which wraps to
    // -32768.
    int16_t row, column;
  };
  const Case cases[] = {
      {{{"Present$IsCell", 1}, {"Present$RowNum", 1}}, 0, 0},
      // Spanning columns 2 to 3, it gives its column back at the end of its own list.
      {{{"Present$IsCell", 1}, {"Present$RowNum", 1}, {"Present$StartCol", 2}, {"Present$EndCol", 3}}, 0, 0},
      {{{"Present$IsCell", 1}, {"Present$RowNum", 1}}, 0, 1},
      {{{"Present$IsCell", 1}, {"Present$RowNum", 2}}, 1, 0},
      // Continued from the row above: its column goes back too.
      {{{"Present$IsCell", 1}, {"Present$StartRow", 1}, {"Present$RowNum", 2}}, 1, 0},
      {{{"Present$IsCell", 1}, {"Present$RowNum", 2}}, 1, 1},
      // Rows past the hundredth are counted too: they used to give every cell column -2 (not given).
      {{{"Present$IsCell", 1}, {"Present$RowNum", 101}}, 100, 0},
      {{{"Present$IsCell", 1}, {"Present$RowNum", 101}}, 100, 1},
      {{{"Present$IsCell", 1}, {"Present$RowNum", 32768}}, 32767, 0},
      // Rows that no Cell can number leave the column not given and change no counter.
      {{{"Present$IsCell", 1}, {"Present$RowNum", 32769}}, -32768, DdpNotGiven},
      {{{"Present$IsCell", 1}, {"Present$RowNum", 0}}, -1, DdpNotGiven},
      {{{"Present$IsCell", 1}, {"Present$RowNum", -5}}, -6, DdpNotGiven},
  };
  for (const Case& c : cases) {
    read(c.list);
    SCOPED_TRACE(c.list.back().first + " " + std::to_string(c.list.back().second));
    EXPECT_EQ(cell().row, c.row);
    EXPECT_EQ(cell().column, c.column);
  }
  ASSERT_EQ(table()->countedRows, DdpTableRows);
  const int16_t* counters = table()->rowCounts;
  for (int row = 0; row < DdpTableRows; ++row) {
    // Only cells that kept their column are counted: three cells were opened in rows 0 and 1 each,
    // but the one that gave its column back leaves 2. The refused row numbers 32769, 0 and -5 show
    // up in no counter.
    int16_t placed = row == 0 || row == 1 || row == 100 ? 2 : row == 32767 ? 1 : 0;
    ASSERT_EQ(counters[row], placed) << row;
  }
}

// The counters grow with the table: every row of a long table numbers its cells from 0.
TEST_F(Private, ColumnsOfALongTable) {
  read({{"Present$IsTable", 1}});
  for (int32_t row = 1; row <= 1000; ++row)
    for (int16_t column = 0; column < 3; ++column) {
      read({{"Present$IsCell", 1}, {"Present$RowNum", row}});
      ASSERT_EQ(cell().row, row - 1);
      ASSERT_EQ(cell().column, column) << "row " << row;
    }
  EXPECT_GE(table()->countedRows, 1000);
  EXPECT_LT(table()->countedRows, 2048) << "the counters grow to the rows the table has, not to every row";
}

TEST_F(Private, ATypeListActsOnlyOnThreeNames) {
  // A set typeDefinition makes the same reader take the list as a type's: the three Write$ names
  // are used, IsTable and IsCell are passed over.
  state.typeDefinition = 1;
  read({{"Write$TR_TYP", 2}, {"Write$FN_NSTY", 2}, {"Write$FN_NSC", 1}, {"Present$IsTable", 1}, {"Present$IsCell", 1}});
  EXPECT_EQ(attributes().regionType, 2);
  EXPECT_EQ(attributes().fnNumberStyle, DDD_F_NumberStyle(2));
  EXPECT_EQ(attributes().fnNsc, DDD_F_PaddingKind(1));
  EXPECT_EQ(tables(), 0);
  EXPECT_FALSE(attributes().flags[2] & AttrTbl);
}

TEST_F(Private, WrongKindsAndMissingValuesArePassedOver) {
  CdaHandle a = make(DdifAggSegmentAttributes);
  CdaHandle noValue = make(DdifAggPrivate);
  text(noValue, DdifItemPrivateName, "Write$TR_TYP");
  number(noValue, DdifItemPrivateKind, DdifPrivateInteger);
  chain(a, DdifItemSegAttrPrivate, {element("Write$TR_TYP", 3, DdifPrivateBoolean), noValue, element("Unknown", 1)});
  // 9 is in none of the elements, so a change would show that the boolean's 3, or a 0 for the
  // missing value, had been stored.
  attributes().regionType = 9;
  state.aggregate = a;
  DDA_F_ReadPrivate(&state, DdifItemSegAttrPrivate);
  EXPECT_EQ(attributes().regionType, 9);
}

// A table segment of two cells, translated: the Table holds its cells in the order they were opened, each
// with its text; the teardown frees only what never reached the tree.
struct Tables : Private {
  CdaHandle segment(const std::vector<CdaHandle>& content, CdaHandle attributes = 0) {
    CdaHandle s = make(DdifAggSegment);
    if (attributes) handle(s, DdifItemSegmentAttributes, attributes);
    chain(s, DdifItemSegmentContent, content);
    return s;
  }
  CdaHandle textItem(const std::string& t) {
    CdaHandle a = make(DdifAggText);
    text(a, DdifItemTextContent, t);
    return a;
  }
  // Builds the same list as read() but does not read it: that happens while DDP_F_Segment
  // translates the segment it is attached to.
  CdaHandle privateAttributes(const std::vector<std::pair<std::string, int32_t>>& list) {
    CdaHandle a = make(DdifAggSegmentAttributes);
    std::vector<CdaHandle> elements;
    for (const auto& [name, value] : list) elements.push_back(element(name, value));
    chain(a, DdifItemSegAttrPrivate, elements);
    return a;
  }
  CdaHandle cellSegment(int32_t row, const std::string& t) {
    return segment({segment({textItem(t)})}, privateAttributes({{"Present$IsCell", 1}, {"Present$RowNum", row}}));
  }
  std::string translate(CdaHandle s) {
    state.aggregate = s;
    state.aggregateType = DdifAggSegment;
    int16_t centre = 0;
    DDP_F_Segment(&state, 1, &centre);
    return state.result ? TEST_F_PrintTree(state.result) : std::string("(nothing)\n");
  }
};

TEST_F(Tables, CellsBelowTheirTableInOpeningOrder) {
  CdaHandle table = segment({cellSegment(1, "a1"), cellSegment(1, "b1"), cellSegment(2, "a2")},
                            privateAttributes({{"Present$IsTable", 1}, {"Present$Nrows", 2}, {"Present$Ncols", 2}}));
  std::string tree = translate(segment({textItem("before"), table, textItem("after")}));
  EXPECT_EQ(tree, TEST_F_Golden("tests/ddp/golden/table.txt", tree));
  // placed records that the node went into the tree; from then on the tree, and not the table
  // record, has to free it.
  ASSERT_EQ(state.tables->placed, 1);
  for (DdpCellRecord* c = state.tables->cells; c; c = c->next) EXPECT_EQ(c->placed, 1);
  // The tree owns what it holds: the teardown leaves the placed nodes, and the tree frees them once.
  CTM_F_DisposeTree(context, state.result);
  state.result = nullptr;
}

TEST_F(Tables, ATableWithoutAlignmentTakesTheInheritedOne) {
  CdaHandle aligned = privateAttributes({{"Present$IsTable", 1}, {"Present$Align", 1}});
  CdaHandle plain = privateAttributes({{"Present$IsTable", 1}});
  state.aggregate = segment({cellSegment(1, "a")}, plain);
  state.aggregateType = DdifAggSegment;
  int16_t centre = 0;
  AttrState* outer = state.attributes;
  // Set on the enclosing state before the segment is translated; the table gives no alignment and
  // takes this one over.
  outer->alignment = CtmAlignCentred;
  DDP_F_Segment(&state, 0, &centre);
  auto* t = static_cast<CtmTable*>(CTM_F_Object(context, state.tables->node));
  EXPECT_EQ(t->alignment, CtmAlignCentred);
  CTM_F_DisposeTree(context, state.result);
  state.result = nullptr;
  state.aggregate = segment({cellSegment(1, "a")}, aligned);
  outer->alignment = CtmAlignCentred;
  DDP_F_Segment(&state, 0, &centre);
  t = static_cast<CtmTable*>(CTM_F_Object(context, state.tables->node));
  EXPECT_EQ(t->alignment, 0) << "its own alignment stays";
}

TEST_F(Tables, TheTeardownFreesCellsNeverPlaced) {
  unsigned long before = CDA_F_LiveBlocks();
  // No segment is translated here, so neither the table nor its two cells get a place in a tree,
  // and the release has to free records and nodes alike.
  read({{"Present$IsTable", 1}});
  read({{"Present$IsCell", 1}});
  read({{"Present$IsCell", 1}});
  DDD_F_ReleaseTables(&state);
  EXPECT_EQ(state.tables, nullptr);
  EXPECT_EQ(CDA_F_LiveBlocks(), before);
}

}  // namespace
}  // namespace attr
