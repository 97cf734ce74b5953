// Tests of the DDIF vocabulary table: lookups, sides, and the names both frameworks share.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/cda/ddv.h"

namespace {

// Checks the vocabulary through its lookups: an aggregate type or item code gives a pointer to its
// row, or null when it has none. Three of the four tests put expected values in a local array and
// loop over it, while the naming test walks DDV_Vocabulary itself. The last test needs no lookup
// and compares name constants with literal text. Nothing here changes the table, so the tests do
// not depend on their order.
TEST(Vocabulary, LookupsFindTheirRows) {
  struct Row {
    const char* name;
    const DdvRow* row;
    uint32_t code;
    const char* rowName;
    DdvKind kind;
  };
  // The lookups run while this array is built, so a missing row shows up only as a null pointer
  // that the loop has to test.
  const Row rows[] = {
      {"root", DDV_F_Aggregate(1), DdifAggRoot, "DdifAggRoot", DdvAggregate},
      {"end of segment", DDV_F_Aggregate(20), DdifAggEndOfSegment, "DdifAggEndOfSegment", DdvTypeOnly},
      {"tab stop", DDV_F_Aggregate(0x2D), DdifAggTabStop, "DdifAggTabStop", DdvAggregate},
      {"type of any aggregate", DDV_F_Item(0x0002), DdifItemAggregateType, "DdifItemAggregateType", DdvUnsigned},
      {"text", DDV_F_Item(0x0501), DdifItemTextContent, "DdifItemTextContent", DdvTextInfo},
      {"private value", DDV_F_Item(0x1203), DdifItemPrivateValue, "DdifItemPrivateValue", DdvPrivateValue},
      {"int list", DDV_F_Item(0x1501), DdifItemExternalRefData, "DdifItemExternalRefData", DdvIntList},
      {"private list", DDV_F_Item(0x2A02), DdifItemPageLayoutPrivate, "DdifItemPageLayoutPrivate", DdvPrivateList},
      {"last item", DDV_F_Item(0x2D04), DdifItemTabLeader, "DdifItemTabLeader", DdvTextInfo},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Ends the test at a null row, because the checks below read through the pointer.
    ASSERT_NE(row.row, nullptr);
    EXPECT_EQ(row.row->code, row.code);
    EXPECT_STREQ(row.row->name, row.rowName);
    EXPECT_EQ(row.row->kind, row.kind);
  }
  // 0x11 is 17, a gap between types 16 and 20, which both have rows.
  EXPECT_EQ(DDV_F_Aggregate(0x11), nullptr);
  EXPECT_EQ(DDV_F_Aggregate(0x0201), nullptr) << "an item code is no aggregate type";
  // 0x0003 directly follows a code that has a row, so the lookup must match exactly and not settle
  // for a neighbour.
  EXPECT_EQ(DDV_F_Item(0x0002 + 1), nullptr);
  EXPECT_EQ(DDV_F_Item(DdifAggText), nullptr) << "an aggregate type is no item code";
  // The item's aggregate type is the high byte of its code: 0x2D04 gives 0x2D, the tab stop.
  EXPECT_EQ(DDV_F_ItemType(DdifItemTabLeader), DdifAggTabStop);
}

TEST(Vocabulary, NamesAreUniqueAndFollowTheirKind) {
  std::set<std::string> names;
  for (const DdvRow& row : DDV_Vocabulary) {
    SCOPED_TRACE(row.name);
    // insert gives false in second for a name already in the set; holding std::string makes this a
    // comparison of text, not of pointers.
    EXPECT_TRUE(names.insert(row.name).second);
    bool aggregate = row.kind == DdvAggregate || row.kind == DdvTypeOnly;
    // rfind from position 0 can match only at the start, so it gives 0 or npos. Type-only rows
    // take the aggregate prefix too.
    EXPECT_EQ(std::string(row.name).rfind(aggregate ? "DdifAgg" : "DdifItem", 0), 0u);
  }
}

TEST(Vocabulary, RowsOnlyOneSideKnows) {
  struct Row {
    const char* name;
    const DdvRow* row;
    DdvFrontEnd frontEnd;
    DdvBackEnd backEnd;
  };
  // Front ends never write these; the back end handles documents without them.
  const Row rows[] = {
      {"computed content", DDV_F_Aggregate(16), DdvNoWrite, DdvReads},
      {"computed attribute", DDV_F_Aggregate(25), DdvNoWrite, DdvReads},
      {"layout arrays", DDV_F_Aggregate(38), DdvNoWrite, DdvReads},
      {"outline, never read", DDV_F_Aggregate(23), DdvWrites, DdvNoRead},
      {"0x0406", DDV_F_Item(0x0406), DdvNoWrite, DdvReads},
      {"0x1002", DDV_F_Item(0x1002), DdvNoWrite, DdvReads},
      {"0x1821", DDV_F_Item(0x1821), DdvNoWrite, DdvReads},
      {"0x1822", DDV_F_Item(0x1822), DdvNoWrite, DdvReads},
      {"0x182E", DDV_F_Item(0x182E), DdvNoWrite, DdvReads},
      {"0x1901", DDV_F_Item(0x1901), DdvNoWrite, DdvReads},
      {"0x1904", DDV_F_Item(0x1904), DdvNoWrite, DdvReads},
      {"0x1F02", DDV_F_Item(0x1F02), DdvNoWrite, DdvReads},
      {"0x2601", DDV_F_Item(0x2601), DdvNoWrite, DdvReads},
      {"0x2602", DDV_F_Item(0x2602), DdvNoWrite, DdvReads},
      {"0x2810", DDV_F_Item(0x2810), DdvNoWrite, DdvReads},
      {"0x2811", DDV_F_Item(0x2811), DdvNoWrite, DdvReads},
      {"0x2B0F", DDV_F_Item(0x2B0F), DdvNoWrite, DdvReads},
      {"header private list", DDV_F_Item(0x0301), DdvWrites, DdvNoRead},
      {"unit name", DDV_F_Item(0x1816), DdvWrites, DdvNoRead},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_NE(row.row, nullptr);
    // Both sides are compared, so a row whose reader or writer changes must be changed in this
    // list as well.
    EXPECT_EQ(row.row->frontEnd, row.frontEnd);
    EXPECT_EQ(row.row->backEnd, row.backEnd);
  }
}

TEST(Vocabulary, SharedNamesAreByteExact) {
  struct Row {
    const char* constant;
    const char* text;
  };
  const Row rows[] = {
      {DdifPrivWrite_DD_2S, "Write$DD_2S"},
      {DdifPrivPresent_IsCell, "Present$IsCell"},
      {DdifPrivVNDR_PG_NOBREAK, "VNDR$PG_NOBREAK"},
      {DdifPriv_SUPITEM, "$SUPITEM"},
      {DdifNameParText, "VNDR$ParText"},
      {DdifNameHiddenBody, " Writer$hidden-body"},
      {DdifNameRtfDate, "VNDR$RTF \\chdate"},
      {DdifPatternGalley, "GLY$%s.%s.%d"},
      {DdifPatternTitleScan, "$TTL.%*[^.].%ld"},
      {DdifNameFootnoteId, "FN$Vndr$"},
      {DdifNameStyleLabel, "$MDS"},
      {DdifNameUnits, "centipoints"},
  };
  // Compares the characters themselves, so the leading space of the hidden-body name counts, and
  // the doubled backslash stands for one in memory.
  for (const Row& row : rows) EXPECT_STREQ(row.constant, row.text);
}

}  // namespace
