// Tests of the toolkit stand-in's aggregate store: items, chains, definitions, refusals, injected failures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/cda/ddv.h"
#include "platform/cda/cda.h"

namespace {

// Each test drives the aggregate store through its public calls, against a root created just for
// it. Aggregates are made under that root, filled by item code and index, then read back through
// the address, length and add-info that a locate returns. Most cases are tables of rows run in a
// loop, with each row named in the trace. Injected failures, the call log and the live count are
// shared beyond any one root, so setup and teardown reset or compare them. A test that creates a
// second root must delete it itself, or the live count at teardown no longer matches.
struct Store : ::testing::Test {
  CdaHandle root = 0;
  unsigned long liveBefore = 0;

  void SetUp() override {
    // A failure still armed from elsewhere would otherwise strike the root creation below.
    CDA_F_ClearFailures();
    // Counted before the root exists, so that the root itself is part of the balance teardown
    // checks.
    liveBefore = CDA_F_LiveAggregates();
    ASSERT_EQ(CDACREATEROOTAGGREGATE(0, 0, 0, nullptr, DdifAggRoot, &root), ConvNormal);
  }
  // The status of the root's deletion is not looked at; a deletion that fails shows up in the live
  // count instead. The log is switched off before it is emptied, so the deletion leaves no entry
  // for the next test.
  void TearDown() override {
    CDA_F_ClearFailures();
    CDA_F_LogCalls(false);
    CDA_F_ResetCallLog();
    CDADELETEROOTAGGREGATE(root);
    EXPECT_EQ(CDA_F_LiveAggregates(), liveBefore);
  }
  // Uses a non-fatal check because the fatal ones work only in functions returning void. After a
  // refusal the caller goes on with handle 0, which the later calls refuse in turn.
  CdaHandle make(uint16_t type) {
    CdaHandle h = 0;
    EXPECT_EQ(CDACREATEAGGREGATE(root, type, &h), ConvNormal);
    return h;
  }
  // Hands the status back unchecked, so the same helper serves stores meant to succeed and stores
  // meant to fail. The length leaves out the terminator, and the aggregate has to belong to the
  // fixture's root.
  CdaStatus storeText(CdaHandle a, uint32_t item, const char* text, uint16_t index = 0, uint32_t addInfo = 0) {
    return CDASTOREITEM(root, a, item, static_cast<uint32_t>(std::strlen(text)), text, index, addInfo);
  }
  // Any status but ConvNormal becomes the marker text, which keeps an absent item apart from a
  // stored empty string.
  std::string text(CdaHandle a, uint32_t item, uint16_t index = 0) {
    void* address = nullptr;
    uint32_t length = 0, addInfo = 0;
    if (CDALOCATEITEM(root, a, item, &address, &length, index, &addInfo) != ConvNormal) return "<missing>";
    return std::string(static_cast<const char*>(address), length);
  }
  // Copies four bytes without looking at the length returned, so it suits only items with at least
  // four readable bytes. When the locate fails it records the failure and returns 0.
  uint32_t number(CdaHandle a, uint32_t item) {
    void* address = nullptr;
    uint32_t length = 0, addInfo = 0, value = 0;
    EXPECT_EQ(CDALOCATEITEM(root, a, item, &address, &length, 0, &addInfo), ConvNormal);
    if (address) std::memcpy(&value, address, sizeof value);
    return value;
  }
};

// Covers one row per kind of value, from a one-byte bool to a list of integers. Each row gets an
// aggregate of its own, so no row can read what another stored.
TEST_F(Store, EveryValueKindRoundTrips) {
  // A real handle for the three rows that store one: the single handle and both list kinds. A list
  // item holds just the handle of its first member, hence their length of 4.
  CdaHandle other = make(DdifAggSegmentAttributes);
  uint32_t handleValue = other;
  uint8_t boolValue = 1;
  uint32_t unsignedValue = 0xFFFFFFF0u;
  int32_t intValue = -7200;
  uint32_t arrayValue = 11;
  // Seven integers of four bytes, which gives the length of 28 in the row for this list.
  const int32_t intList[] = {1, 3, 12, 1011, 1, 3, 1};
  struct Row {
    const char* name;
    uint16_t type;
    uint32_t item;
    const void* value;
    uint32_t length;
    uint16_t index;
    uint32_t addInfo;
  };
  const Row rows[] = {
      // case                  type                        item                            value          length index addInfo
      {"handle",             DdifAggSegment,            DdifItemSegmentAttributes,    &handleValue,   4, 0, 0},
      {"bool",               DdifAggPrivate,            DdifItemPrivateValue,         &boolValue,     1, 0, 0},
      {"unsigned",           DdifAggHardDirective,      DdifItemHardDirectiveCode,    &unsignedValue, 4, 0, 0},
      {"int",                DdifAggParagraphFormat,    DdifItemParagraphMeasure7,    &intValue,      4, 0, 0},
      {"unsigned array",     DdifAggSegmentAttributes,  DdifItemSegAttrRenditions,    &arrayValue,    4, 3, 0},
      {"text",               DdifAggSegment,            DdifItemSegmentTypeName,      "VNDR$ParText", 12, 0, 0},
      {"text with add-info", DdifAggCharSetText,        DdifItemCharSetTextContent,   "ab",           2, 0, 33},
      {"text array",         DdifAggGalley,             DdifItemGalleyFlows,          "$RL",          3, 1, 0},
      {"int list",           DdifAggExternalRef,        DdifItemExternalRefData,      intList,        28, 0, 0},
      {"handle list",        DdifAggSegmentAttributes,  DdifItemSegAttrTypeDefs,      &handleValue,   4, 0, 0},
      {"private list",       DdifAggSegmentAttributes,  DdifItemSegAttrPrivate,       &handleValue,   4, 0, 0},
      {"empty text",         DdifAggText,               DdifItemTextContent,          "",             0, 0, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CdaHandle a = make(row.type);
    ASSERT_EQ(CDASTOREITEM(root, a, row.item, row.length, row.value, row.index, row.addInfo), ConvNormal);
    void* address = nullptr;
    // Starts from values no row expects, so an out parameter the call left alone would fail the
    // checks below.
    uint32_t length = 99, addInfo = 99;
    ASSERT_EQ(CDALOCATEITEM(root, a, row.item, &address, &length, row.index, &addInfo), ConvNormal);
    ASSERT_NE(address, nullptr);
    EXPECT_EQ(length, row.length);
    EXPECT_EQ(addInfo, row.addInfo);
    EXPECT_EQ(std::memcmp(address, row.value, row.length), 0);
    // Kept with a NUL and zero padding to at least 4 bytes.
    const char* bytes = static_cast<const char*>(address);
    // The two conditions cover short and long values alike. Length 1 checks bytes 1 to 3, length 0
    // checks bytes 0 to 3, length 4 checks byte 4 alone and length 12 checks byte 12 alone.
    for (uint32_t i = row.length; i < 4 || i == row.length; ++i) EXPECT_EQ(bytes[i], '\0') << "byte " << i;
  }
}

// A locate answers ConvItemMissing even for handle 0 or an unknown handle, where a store answers
// ConvInvalidAggregate. Readers can therefore follow a link that was never set without testing it
// first.
TEST_F(Store, AbsentItemsAreMissingWithNullAddressAndLengthZero) {
  CdaHandle segment = make(DdifAggSegment);
  // Gives the segment one real item at index 0, so the row asking for index 1 fails because of the
  // index alone.
  ASSERT_EQ(storeText(segment, DdifItemSegmentTypeName, "x"), ConvNormal);
  struct Row {
    const char* name;
    CdaHandle aggregate;
    uint32_t item;
    uint16_t index;
  };
  const Row rows[] = {
      {"item never stored", segment, DdifItemSegmentId, 0},
      {"other index", segment, DdifItemSegmentTypeName, 1},
      {"handle 0", 0, DdifItemSegmentTypeName, 0},
      {"unknown handle", 0x7FFFFFF0u, DdifItemSegmentTypeName, 0},
      {"type item at index 1", segment, DdifItemAggregateType, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Any non-null pointer will do here; it proves that the call itself writes the null.
    void* address = &address;
    uint32_t length = 5, addInfo = 5;
    EXPECT_EQ(CDALOCATEITEM(root, row.aggregate, row.item, &address, &length, row.index, &addInfo), ConvItemMissing);
    EXPECT_EQ(address, nullptr);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(addInfo, 0u);
  }
}

// Nothing stores the type item: the store answers it from the type given at creation. It behaves
// like a scalar, with an array size of 1, and the root has one too.
TEST_F(Store, TypeItemAnswersTheTypeOfAnyAggregate) {
  const uint16_t types[] = {DdifAggDescriptor, DdifAggSegment, DdifAggText, DdifAggPrivate, DdifAggTabStop};
  for (uint16_t type : types) {
    SCOPED_TRACE(type);
    CdaHandle a = make(type);
    EXPECT_EQ(number(a, DdifItemAggregateType), type);
    uint32_t count = 0;
    EXPECT_EQ(CDAGETARRAYSIZE(a, DdifItemAggregateType, &count), ConvNormal);
    EXPECT_EQ(count, 1u);
  }
  EXPECT_EQ(number(root, DdifItemAggregateType), DdifAggRoot);
}

// The size says how far the indexes reach, not how many values exist. Languages stored at 0 and 24
// give 25, so a caller looping up to the size must expect missing items in between.
TEST_F(Store, ArraySizeIsHighestIndexPlusOne) {
  CdaHandle header = make(DdifAggHeader);
  ASSERT_EQ(storeText(header, DdifItemHeaderLanguages, "de_DE", 0), ConvNormal);
  ASSERT_EQ(storeText(header, DdifItemHeaderLanguages, "en_Business", 24), ConvNormal);
  ASSERT_EQ(storeText(header, DdifItemHeaderDate, "19990102030405"), ConvNormal);
  struct Row {
    const char* name;
    CdaHandle aggregate;
    uint32_t item;
    uint32_t count;
    CdaStatus status;
  };
  const Row rows[] = {
      {"array with a gap", header, DdifItemHeaderLanguages, 25, ConvNormal},
      {"scalar", header, DdifItemHeaderDate, 1, ConvNormal},
      {"absent item", header, DdifItemHeaderInfo2, 0, ConvItemMissing},
      {"unknown handle", 0, DdifItemHeaderDate, 0, ConvItemMissing},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The rows for missing items expect 0, so the call has to write the count even when it fails.
    uint32_t count = 99;
    EXPECT_EQ(CDAGETARRAYSIZE(row.aggregate, row.item, &count), row.status);
    EXPECT_EQ(count, row.count);
  }
}

// Inserting b after a, when c already follows a, must hook c behind b. The insert of d covers the
// other case, adding behind the last member.
TEST_F(Store, InsertThenNextKeepsChainOrder) {
  CdaHandle a = make(DdifAggTabStop), b = make(DdifAggTabStop), c = make(DdifAggTabStop), d = make(DdifAggTabStop);
  ASSERT_EQ(CDAINSERTAGGREGATE(c, a), ConvNormal);  // a c
  ASSERT_EQ(CDAINSERTAGGREGATE(b, a), ConvNormal);  // a b c: spliced directly after a
  ASSERT_EQ(CDAINSERTAGGREGATE(d, c), ConvNormal);  // a b c d
  std::vector<CdaHandle> walked;
  CdaHandle h = a;
  CdaStatus status = ConvNormal;
  // The current handle is recorded before the next is asked for, so the last member is kept too.
  // The call takes the handle by value and overwrites it, ending at 0 together with ConvEndOfList.
  while (status == ConvNormal) {
    walked.push_back(h);
    status = CDANEXTAGGREGATE(h, &h);
  }
  EXPECT_EQ(walked, (std::vector<CdaHandle>{a, b, c, d}));
  EXPECT_EQ(status, ConvEndOfList);
  EXPECT_EQ(h, 0u);
}

// A member has at most one predecessor and a chain may not close on itself. With the chain a b,
// putting b after c would give b two predecessors, and putting a after b would make a ring that a
// walk never leaves.
TEST_F(Store, InsertRefusesWhatWouldBreakAChain) {
  CdaHandle a = make(DdifAggTabStop), b = make(DdifAggTabStop), c = make(DdifAggTabStop);
  ASSERT_EQ(CDAINSERTAGGREGATE(b, a), ConvNormal);
  // The insert call is given no root, so the store has to tell from the two handles alone that
  // they belong to different roots.
  CdaHandle otherRoot = 0, foreign = 0;
  ASSERT_EQ(CDACREATEROOTAGGREGATE(0, 0, 0, nullptr, DdifAggRoot, &otherRoot), ConvNormal);
  ASSERT_EQ(CDACREATEAGGREGATE(otherRoot, DdifAggTabStop, &foreign), ConvNormal);
  struct Row {
    const char* name;
    CdaHandle newAggregate;
    CdaHandle after;
    CdaStatus status;
  };
  const Row rows[] = {
      {"after itself", c, c, ConvInvalidArgument},
      {"already follows another", b, c, ConvInvalidArgument},
      {"chain head after its own member", a, b, ConvInvalidArgument},
      {"unknown handle", c, 0x7FFFFFF0u, ConvInvalidAggregate},
      {"handle 0", 0, a, ConvInvalidAggregate},
      {"another root's aggregate", foreign, a, ConvInvalidAggregate},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(CDAINSERTAGGREGATE(row.newAggregate, row.after), row.status);
  }
  // The refused inserts must leave the links untouched: a still leads to b, and b still ends the
  // chain.
  CdaHandle next = 0;
  EXPECT_EQ(CDANEXTAGGREGATE(a, &next), ConvNormal);
  EXPECT_EQ(next, b);
  EXPECT_EQ(CDANEXTAGGREGATE(b, &next), ConvEndOfList);
  EXPECT_EQ(CDADELETEROOTAGGREGATE(otherRoot), ConvNormal);
}

// The definitions hang from a segment's attributes: the item names the first, heading, and body
// follows it in the chain. The segment is linked to nothing itself; belonging to the root is
// enough for the search to reach it.
TEST_F(Store, FindDefinitionIgnoresCase) {
  CdaHandle segment = make(DdifAggSegment), attributes = make(DdifAggSegmentAttributes);
  CdaHandle heading = make(DdifAggTypeDefinition), body = make(DdifAggTypeDefinition);
  ASSERT_EQ(CDASTOREITEM(root, segment, DdifItemSegmentAttributes, 4, &attributes, 0, 0), ConvNormal);
  ASSERT_EQ(CDASTOREITEM(root, attributes, DdifItemSegAttrTypeDefs, 4, &heading, 0, 0), ConvNormal);
  ASSERT_EQ(CDAINSERTAGGREGATE(body, heading), ConvNormal);
  // The names are stored after the definitions were linked, so a lookup has to see names that
  // arrive late.
  ASSERT_EQ(storeText(heading, DdifItemTypeName, "Heading"), ConvNormal);
  ASSERT_EQ(storeText(body, DdifItemTypeName, "VNDR$ParText"), ConvNormal);
  struct Row {
    const char* name;
    const char* sought;
    CdaStatus status;
    CdaHandle found;
  };
  const Row rows[] = {
      {"same case", "Heading", ConvNormal, heading},
      {"upper case", "HEADING", ConvNormal, heading},
      {"second in the chain", "vndr$partext", ConvNormal, body},
      {"prefix only", "Head", ConvDefinitionNotFound, 0},
      {"longer", "Headings", ConvDefinitionNotFound, 0},
      {"empty name", "", ConvDefinitionNotFound, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A failed search must overwrite this with 0. The sought name has to match in full length: the
    // 4 letters of "Head" do not find the 7 of "Heading", nor do the 8 of "Headings".
    CdaHandle found = 99;
    EXPECT_EQ(CDAFINDDEFINITION(root, DdifAggTypeDefinition, static_cast<uint32_t>(std::strlen(row.sought)),
                                row.sought, &found),
              row.status);
    EXPECT_EQ(found, row.found);
  }
}

// A refused store reports which part was wrong: the root or aggregate, the item, or the value.
// Each row spoils one thing and keeps the rest valid, so the status can only come from that one.
TEST_F(Store, StoreRefusesFrontEndFaults) {
  CdaHandle text = make(DdifAggText);
  CdaHandle otherRoot = 0, foreign = 0;
  ASSERT_EQ(CDACREATEROOTAGGREGATE(0, 0, 0, nullptr, DdifAggRoot, &otherRoot), ConvNormal);
  ASSERT_EQ(CDACREATEAGGREGATE(otherRoot, DdifAggText, &foreign), ConvNormal);
  uint32_t four = 4;
  struct Row {
    const char* name;
    CdaHandle rootGiven;
    CdaHandle aggregate;
    uint32_t item;
    uint32_t length;
    const void* value;
    CdaStatus status;
  };
  // The row with the high word set would pass if the item code were cut to 16 bits, so the store
  // must compare all 32. The type item comes with a fitting length and value, so it is refused for
  // being the type item.
  const Row rows[] = {
      {"handle 0", root, 0, DdifItemTextContent, 1, "x", ConvInvalidAggregate},
      {"unknown handle", root, 0x7FFFFFF0u, DdifItemTextContent, 1, "x", ConvInvalidAggregate},
      {"aggregate of another root", root, foreign, DdifItemTextContent, 1, "x", ConvInvalidAggregate},
      {"unknown root", 0x7FFFFFF1u, text, DdifItemTextContent, 1, "x", ConvInvalidAggregate},
      {"into the root itself", root, root, DdifItemTextContent, 1, "x", ConvInvalidAggregate},
      {"item of another type", root, text, DdifItemCharSetTextContent, 1, "x", ConvInvalidItem},
      {"item unknown to the vocabulary", root, text, 0x0599, 1, "x", ConvInvalidItem},
      {"type item", root, text, DdifItemAggregateType, 4, &four, ConvInvalidItem},
      {"high word set", root, text, 0x10000u | DdifItemTextContent, 1, "x", ConvInvalidItem},
      {"null value with a length", root, text, DdifItemTextContent, 3, nullptr, ConvInvalidArgument},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(CDASTOREITEM(row.rootGiven, row.aggregate, row.item, row.length, row.value, 0, 0), row.status);
  }
  CdaHandle directive = make(DdifAggHardDirective), priv = make(DdifAggPrivate);
  // A number of the wrong size counts as a fault of the item, not of the argument.
  EXPECT_EQ(CDASTOREITEM(root, directive, DdifItemHardDirectiveCode, 2, "ab", 0, 0), ConvInvalidItem)
      << "an unsigned of two bytes";
  // A null value is refused only when the length says there is something to read; with length 0 it
  // stores an empty text.
  EXPECT_EQ(CDASTOREITEM(root, priv, DdifItemPrivateName, 0, nullptr, 0, 0), ConvNormal) << "an empty name";
  // The local handle hides the fixture's helper of the same name, hence the explicit this.
  EXPECT_EQ(this->text(text, DdifItemTextContent), "<missing>") << "nothing was stored";
  EXPECT_EQ(CDADELETEROOTAGGREGATE(otherRoot), ConvNormal);
}

// A root can come only from the root call, and that call accepts no other type. An end of segment
// is a mark in the stream of pulls and has no aggregate behind it. Each refusal sets the caller's
// handle to 0.
TEST_F(Store, CreateRefusesTypesThatCannotBeAggregates) {
  struct Row {
    const char* name;
    CdaHandle rootGiven;
    uint16_t type;
    CdaStatus status;
  };
  const Row rows[] = {
      {"end of segment", root, DdifAggEndOfSegment, ConvInvalidArgument},
      {"a second root", root, DdifAggRoot, ConvInvalidArgument},
      {"unknown type", root, 0x63, ConvInvalidArgument},
      {"no root", 0, DdifAggText, ConvInvalidAggregate},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CdaHandle h = 99;
    EXPECT_EQ(CDACREATEAGGREGATE(row.rootGiven, row.type, &h), row.status);
    EXPECT_EQ(h, 0u);
  }
  EXPECT_EQ(CDACREATEAGGREGATE(root, DdifAggText, nullptr), ConvInvalidArgument);
  CdaHandle other = 99;
  EXPECT_EQ(CDACREATEROOTAGGREGATE(0, 0, 0, nullptr, DdifAggSegment, &other), ConvInvalidArgument);
  EXPECT_EQ(other, 0u);
}

// A locate hands out an address inside the store, and callers may still hold it when the item is
// stored again. The new value must therefore go to a different place instead of over the old
// bytes.
TEST_F(Store, ReplacedValueStaysReadableUntilTheRootGoes) {
  CdaHandle segment = make(DdifAggSegment);
  ASSERT_EQ(storeText(segment, DdifItemSegmentTypeName, "first"), ConvNormal);
  void* address = nullptr;
  uint32_t length = 0, addInfo = 0;
  ASSERT_EQ(CDALOCATEITEM(root, segment, DdifItemSegmentTypeName, &address, &length, 0, &addInfo), ConvNormal);
  ASSERT_EQ(storeText(segment, DdifItemSegmentTypeName, "second value"), ConvNormal);
  EXPECT_STREQ(static_cast<const char*>(address), "first");
  EXPECT_EQ(text(segment, DdifItemSegmentTypeName), "second value");
}

TEST_F(Store, DeletingTheRootReleasesItsAggregates) {
  CdaHandle other = 0;
  ASSERT_EQ(CDACREATEROOTAGGREGATE(0, 0, 0, nullptr, DdifAggRoot, &other), ConvNormal);
  // This count already includes the second root. Five aggregates raise it by 5, and deleting the
  // root removes all six, which leaves it one lower than here.
  unsigned long live = CDA_F_LiveAggregates();
  CdaHandle a = 0;
  for (int i = 0; i < 5; ++i) ASSERT_EQ(CDACREATEAGGREGATE(other, DdifAggText, &a), ConvNormal);
  EXPECT_EQ(CDA_F_LiveAggregates(), live + 5);
  EXPECT_EQ(CDADELETEROOTAGGREGATE(other), ConvNormal);
  EXPECT_EQ(CDA_F_LiveAggregates(), live - 1);
  EXPECT_EQ(CDADELETEROOTAGGREGATE(other), ConvInvalidAggregate) << "deleted twice";
  EXPECT_EQ(CDADELETEROOTAGGREGATE(a), ConvInvalidAggregate) << "not a root";
}

TEST_F(Store, ItemsSortByCodeAndIndexWhateverTheOrderTheyCameIn) {
  // The items of an aggregate are kept in one sorted array: stores out of order insert in between.
  CdaHandle attributes = make(DdifAggSegmentAttributes);
  // The first store uses the highest index, and the later ones land before it, between others and
  // under other item codes, so both halves of the sort key are tried.
  const std::pair<uint32_t, uint16_t> stores[] = {
      {DdifItemSegAttrRenditions, 5}, {DdifItemSegAttrRenditions, 1}, {DdifItemSegAttrTypes, 0},
      {DdifItemSegAttrRenditions, 3}, {DdifItemSegAttrClass, 0},      {DdifItemSegAttrRenditions, 0},
  };
  for (auto [item, index] : stores) {
    // The value repeats its index, so 1005 in the dump must stand at index 5 and a misplaced entry
    // is easy to spot.
    uint32_t value = 1000u + index;
    if (item == DdifItemSegAttrRenditions)
      ASSERT_EQ(CDASTOREITEM(root, attributes, item, 4, &value, index, 0), ConvNormal);
    else
      ASSERT_EQ(storeText(attributes, item, item == DdifItemSegAttrClass ? "$T" : "$P", index, 3), ConvNormal);
  }
  // Handles depend on what was created earlier, while this text is fixed; the dump's own numbering
  // makes the comparison possible.
  EXPECT_EQ(CDA_F_DumpTree(attributes),
            "#1 DdifAggSegmentAttributes\n"
            "  DdifItemSegAttrClass = \"$T\" add-info 3\n"
            "  DdifItemSegAttrTypes = \"$P\" add-info 3\n"
            "  DdifItemSegAttrRenditions[0] = 1000\n"
            "  DdifItemSegAttrRenditions[1] = 1001\n"
            "  DdifItemSegAttrRenditions[3] = 1003\n"
            "  DdifItemSegAttrRenditions[5] = 1005\n");
  // Four renditions are stored, but the highest index is 5, so the size is 6.
  uint32_t count = 0;
  EXPECT_EQ(CDAGETARRAYSIZE(attributes, DdifItemSegAttrRenditions, &count), ConvNormal);
  EXPECT_EQ(count, 6u);
  EXPECT_EQ(CDAGETARRAYSIZE(attributes, DdifItemSegAttrClass, &count), ConvNormal);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(text(attributes, DdifItemSegAttrRenditions, 2), "<missing>") << "the gap";
}

TEST_F(Store, ValuesStayWhereTheyWereStoredUntilTheRootGoes) {
  // Enough values to fill many chunks, some too large to share one, each replaced once.
  struct Kept {
    CdaHandle aggregate;
    const char* address;
    std::string value;
  };
  std::vector<Kept> kept;
  for (int i = 0; i < 3000; ++i) {
    CdaHandle segment = make(DdifAggSegment);
    std::string value = "segment " + std::to_string(i);
    // Six of the 3000 values are made long. For i = 7 the 9 characters of "segment 7" grow by
    // 20007 to 20016.
    if (i % 500 == 7) value.append(static_cast<size_t>(20000 + i), 'x');
    ASSERT_EQ(storeText(segment, DdifItemSegmentTypeName, value.c_str()), ConvNormal);
    void* address = nullptr;
    uint32_t length = 0, addInfo = 0;
    ASSERT_EQ(CDALOCATEITEM(root, segment, DdifItemSegmentTypeName, &address, &length, 0, &addInfo), ConvNormal);
    // Keeps the store's own address next to an independent copy of the text, so the two can be
    // compared later.
    kept.push_back({segment, static_cast<const char*>(address), value});
  }
  // All values are replaced before any is checked, so a replacement that lands on another
  // aggregate's old value is noticed as well.
  for (const Kept& k : kept) ASSERT_EQ(storeText(k.aggregate, DdifItemSegmentTypeName, "replaced"), ConvNormal);
  for (const Kept& k : kept) {
    // Reads up to the terminator kept behind each value, so a lost terminator also shows as a
    // difference.
    ASSERT_EQ(std::string(k.address), k.value) << "a value moved or was overwritten";
    EXPECT_EQ(text(k.aggregate, DdifItemSegmentTypeName), "replaced");
  }
}

TEST_F(Store, HandlesOfDeletedRootsAreNeverGivenAgain) {
  // Two roots whose aggregates interleave over several pages of the handle table: deleting
  // either leaves the other whole.
  CdaHandle first = 0, second = 0;
  ASSERT_EQ(CDACREATEROOTAGGREGATE(0, 0, 0, nullptr, DdifAggRoot, &first), ConvNormal);
  ASSERT_EQ(CDACREATEROOTAGGREGATE(0, 0, 0, nullptr, DdifAggRoot, &second), ConvNormal);
  std::vector<CdaHandle> ofFirst, ofSecond;
  for (int i = 0; i < 50000; ++i) {
    CdaHandle h = 0;
    // Every third aggregate goes to the second root: 16667 of the 50000, against 33333 for the
    // first. The owners thus alternate closely all the way through the table.
    CdaHandle owner = i % 3 ? first : second;
    ASSERT_EQ(CDACREATEAGGREGATE(owner, DdifAggText, &h), ConvNormal);
    ASSERT_EQ(CDASTOREITEM(owner, h, DdifItemTextContent, 4, "text", 0, 1), ConvNormal);
    (owner == first ? ofFirst : ofSecond).push_back(h);
  }
  // Taken while both roots still exist, as the floor for any handle given after they are gone.
  CdaHandle highest = CDA_F_HandleMark();
  ASSERT_EQ(CDADELETEROOTAGGREGATE(first), ConvNormal);
  for (CdaHandle h : ofSecond) {
    void* address = nullptr;
    uint32_t length = 0, addInfo = 0;
    ASSERT_EQ(CDALOCATEITEM(second, h, DdifItemTextContent, &address, &length, 0, &addInfo), ConvNormal) << h;
  }
  // Tries the oldest and the newest aggregate of the deleted root, and the root's own handle. A
  // stale handle must be refused by each call in its usual way, not lead to another aggregate.
  for (CdaHandle h : {ofFirst.front(), ofFirst.back(), first}) {
    SCOPED_TRACE(h);
    void* address = &address;
    uint32_t length = 9, addInfo = 9;
    EXPECT_EQ(CDALOCATEITEM(first, h, DdifItemTextContent, &address, &length, 0, &addInfo), ConvItemMissing);
    EXPECT_EQ(CDASTOREITEM(first, h, DdifItemTextContent, 1, "x", 0, 0), ConvInvalidAggregate);
    CdaHandle next = 99;
    EXPECT_EQ(CDANEXTAGGREGATE(h, &next), ConvInvalidAggregate);
  }
  ASSERT_EQ(CDADELETEROOTAGGREGATE(second), ConvNormal);
  // Created after both deletions, when a store that reused handles would have some 50000 to choose
  // from.
  CdaHandle fresh = make(DdifAggText);
  EXPECT_GE(fresh, highest) << "a handle came back";
}

// The growth must be at least 40 bytes for each aggregate with its text, 800000 in all. After the
// deletion the figure must be exactly what it was, so nothing counted for the root may be held
// back.
TEST_F(Store, DeletingARootGivesBackItsMemory) {
  unsigned long before = CDA_F_StoreBytes();
  CdaHandle other = 0;
  ASSERT_EQ(CDACREATEROOTAGGREGATE(0, 0, 0, nullptr, DdifAggRoot, &other), ConvNormal);
  for (int i = 0; i < 20000; ++i) {
    CdaHandle h = 0;
    ASSERT_EQ(CDACREATEAGGREGATE(other, DdifAggText, &h), ConvNormal);
    ASSERT_EQ(CDASTOREITEM(other, h, DdifItemTextContent, 11, "a paragraph", 0, 1), ConvNormal);
  }
  EXPECT_GT(CDA_F_StoreBytes(), before + 20000 * 40);
  ASSERT_EQ(CDADELETEROOTAGGREGATE(other), ConvNormal);
  EXPECT_EQ(CDA_F_StoreBytes(), before);
}

TEST_F(Store, AnyCallCanBeMadeToFail) {
  CdaHandle text = make(DdifAggText);
  // Counting starts when the failure is armed and takes in only the chosen operation: "a" is the
  // first store, "b" the second and refused, "c" the third.
  CDA_F_FailCall(CdaOpStore, 2, ConvNoMemory);
  EXPECT_EQ(storeText(text, DdifItemTextContent, "a"), ConvNormal);
  EXPECT_EQ(storeText(text, DdifItemTextContent, "b"), ConvNoMemory);
  EXPECT_EQ(storeText(text, DdifItemTextContent, "c"), ConvNormal) << "only the Nth call fails";
  EXPECT_EQ(this->text(text, DdifItemTextContent), "c");

  struct Row {
    const char* name;
    CdaOperation operation;
  };
  const Row rows[] = {
      {"create", CdaOpCreate},
      {"any operation", CdaOpAny},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // With a count of 1 the very next matching call fails. The failure is then used up, so the
    // second create below succeeds even when any operation would match.
    CDA_F_FailCall(row.operation, 1, ConvNoSpace);
    CdaHandle h = 99;
    EXPECT_EQ(CDACREATEAGGREGATE(root, DdifAggText, &h), ConvNoSpace);
    EXPECT_EQ(h, 0u);
    EXPECT_EQ(CDACREATEAGGREGATE(root, DdifAggText, &h), ConvNormal);
  }
  // The item does hold a value here, so the null address comes from the injected failure alone.
  CDA_F_FailCall(CdaOpLocate, 1, ConvItemDefaulted);
  void* address = &address;
  uint32_t length = 9, addInfo = 9;
  EXPECT_EQ(CDALOCATEITEM(root, text, DdifItemTextContent, &address, &length, 0, &addInfo), ConvItemDefaulted);
  EXPECT_EQ(address, nullptr);
  CDA_F_FailCall(CdaOpStore, 1, ConvNoMemory);
  // A count of 0 withdraws what the line above armed; otherwise the store of "d" would get
  // ConvNoMemory.
  CDA_F_FailCall(CdaOpStore, 0, 0);
  EXPECT_EQ(storeText(text, DdifItemTextContent, "d"), ConvNormal) << "withdrawn";
}

TEST_F(Store, CallsAreLoggedWhenAsked) {
  CdaHandle text = make(DdifAggText);
  storeText(text, DdifItemTextContent, "a");  // not logged yet
  CDA_F_ResetCallLog();
  CDA_F_LogCalls(true);
  CdaHandle h = 0;
  // A refused call is logged like any other, with its status and the handle 0 it gave back.
  CDACREATEAGGREGATE(root, DdifAggEndOfSegment, &h);
  CDASTOREITEM(root, text, DdifItemTextContent, 2, "ab", 0, 1);
  uint32_t count = 0;
  CDAGETARRAYSIZE(text, DdifItemTextContent, &count);
  // Switching the log off keeps what was recorded, so the entries can still be read below, and the
  // store that follows adds none.
  CDA_F_LogCalls(false);
  storeText(text, DdifItemTextContent, "b");
  std::string lines;
  for (const CdaCall& call : CDA_F_CallLog()) lines += CDA_F_CallText(call) + "\n";
  // The handles differ from run to run, so the expected text is built from the current ones. Three
  // lines with handles of up to ten digits fit well within the buffer.
  char expected[512];
  std::snprintf(expected, sizeof expected,
                "CDACREATEAGGREGATE(root=%u type=20 aggregate=0) = ConvInvalidArgument\n"
                "CDASTOREITEM(root=%u aggregate=%u item=0x0501 length=2 index=0 addInfo=1) = ConvNormal\n"
                "CDAGETARRAYSIZE(aggregate=%u item=0x0501 count=1) = ConvNormal\n",
                root, root, text, text);
  EXPECT_EQ(lines, expected);
}

}  // namespace
