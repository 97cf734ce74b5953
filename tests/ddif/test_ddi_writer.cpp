// Tests of the LIBCDA writer layer: stores, text aggregates, private attributes and failure reports.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "ddif/ddi.h"
#include "tests/support/message_recorder.h"

namespace {

// Sets up a bare builder by hand: context, both statuses and a root aggregate, without the
// document-level definitions. TearDown also checks for each test that deleting the root released
// every aggregate created under it.
struct Writer : ::testing::Test {
  TestContext context;
  MessageRecorder boxes;
  DdifBuilder builder{};
  unsigned long aggregatesBefore = 0;

  void SetUp() override {
    CDA_F_ClearFailures();
    // Taken before the root exists, so that the comparison in TearDown covers the root as well.
    aggregatesBefore = CDA_F_LiveAggregates();
    builder.context = context;
    builder.lastStatus = ConvNormal;
    builder.firstFailure = ConvNormal;
    DDI_F_CreateRoot(&builder);
    ASSERT_NE(builder.root, 0u);
    // Messages from the set-up are dropped, so the tests can compare the complete recorded text
    // with what they caused themselves.
    boxes.clear();
    errno = 0;
  }
  void TearDown() override {
    // Planned failures and the call log belong to the toolkit, not to this fixture, and would
    // carry over into the next test. The failures are cleared first, so that none is pending while
    // the root is deleted.
    CDA_F_ClearFailures();
    CDA_F_LogCalls(false);
    CDA_F_ResetCallLog();
    CDADELETEROOTAGGREGATE(builder.root);
    EXPECT_EQ(CDA_F_LiveAggregates(), aggregatesBefore);
  }
  // The store calls the layer made, as the toolkit logged them (handles left out).
  static std::string storesLogged() {
    std::string lines;
    for (const CdaCall& call : CDA_F_CallLog()) {
      if (call.operation != CdaOpStore) continue;
      std::string a = call.arguments;
      // The handles come before "item=" in the logged arguments. Cutting there leaves only item,
      // length, index and add-info, which do not depend on how many aggregates were created
      // earlier.
      lines += a.substr(a.find("item=")) + "\n";
    }
    return lines;
  }
  // Reads the type back from the toolkit instead of relying on the builder's own note of it. The
  // result is 0 if the item can't be located, because the address then stays null.
  uint32_t typeOf(CdaHandle aggregate) {
    void* address = nullptr;
    uint32_t length = 0, addInfo = 0, type = 0;
    CDALOCATEITEM(builder.root, aggregate, DdifItemAggregateType, &address, &length, 0, &addInfo);
    if (address) std::memcpy(&type, address, sizeof type);
    return type;
  }
};

TEST_F(Writer, EachStoreMakesOneToolkitCallWithItsLengthIndexAndAddInfo) {
  CdaHandle segment = DDI_F_CreateAggregate(&builder, DdifAggSegment);
  CdaHandle attributes = DDI_F_CreateAggregate(&builder, DdifAggSegmentAttributes);
  CdaHandle paragraph = DDI_F_CreateAggregate(&builder, DdifAggParagraphFormat);
  CdaHandle header = DDI_F_CreateAggregate(&builder, DdifAggHeader);
  CdaHandle reference = DDI_F_CreateAggregate(&builder, DdifAggExternalRef);
  CdaHandle priv = DDI_F_CreateAggregate(&builder, DdifAggPrivate);
  CdaHandle tab = DDI_F_CreateAggregate(&builder, DdifAggTabStop);
  const int32_t data[] = {1, 3, 12, 1011, 1, 3, 1};
  // Logging starts once the aggregates exist, so the log covers just the eleven store calls that
  // follow, in the order of the expected lines.
  CDA_F_LogCalls(true);
  DDI_F_StoreHandle(&builder, attributes, segment, DdifItemSegmentAttributes);
  DDI_F_StoreBool(&builder, priv, 1, DdifItemPrivateValue);
  DDI_F_StoreUnsigned(&builder, attributes, 7200, DdifItemSegAttrUnits);
  DDI_F_StoreInt(&builder, paragraph, -720, DdifItemParagraphMeasure7);
  DDI_F_StoreUnsignedArray(&builder, attributes, 5, DdifItemSegAttrRenditions, 2);
  // Text lengths leave out the terminating null: "VNDR$ParText" is stored with 12 bytes. The empty
  // text in the next call still produces a store, with length 0, and is not skipped.
  DDI_F_StoreText(&builder, segment, "VNDR$ParText", DdifItemSegmentTypeName);
  DDI_F_StoreText(&builder, segment, "", DdifItemSegmentId);
  DDI_F_StoreTextInfo(&builder, tab, ".", DdifItemTabLeader, 1);
  DDI_F_StoreTextArray(&builder, header, "de_DE", DdifItemHeaderLanguages, 0);
  // The index comes before the add-info in the arguments: 23 is the position in the language array
  // and 1 the add-info.
  DDI_F_StoreTextArrayInfo(&builder, header, "en_Medical", DdifItemHeaderLanguages, 23, 1);
  // The list length is given in bytes, not in elements: seven 32-bit integers make the 28 in the
  // last expected line.
  DDI_F_StoreIntList(&builder, reference, data, sizeof data, DdifItemExternalRefData);
  EXPECT_EQ(storesLogged(),
            "item=0x0404 length=4 index=0 addInfo=0\n"
            "item=0x1203 length=1 index=0 addInfo=0\n"
            "item=0x1815 length=4 index=0 addInfo=0\n"
            "item=0x2807 length=4 index=0 addInfo=0\n"
            "item=0x1832 length=4 index=2 addInfo=0\n"
            "item=0x0403 length=12 index=0 addInfo=0\n"
            "item=0x0401 length=0 index=0 addInfo=0\n"
            "item=0x2D04 length=1 index=0 addInfo=1\n"
            "item=0x0309 length=5 index=0 addInfo=0\n"
            "item=0x0309 length=10 index=23 addInfo=1\n"
            "item=0x1501 length=28 index=0 addInfo=0\n");
  EXPECT_EQ(boxes.texts(), "");
  EXPECT_EQ(builder.lastStatus, ConvNormal);
  EXPECT_EQ(DDI_F_FirstFailure(&builder), ConvNormal);
}

TEST_F(Writer, StoredValuesReadBackThroughTheToolkit) {
  CdaHandle priv = DDI_F_CreateAggregate(&builder, DdifAggPrivate);
  CdaHandle paragraph = DDI_F_CreateAggregate(&builder, DdifAggParagraphFormat);
  DDI_F_StoreBool(&builder, priv, 1, DdifItemPrivateValue);
  DDI_F_StoreInt(&builder, paragraph, -720, DdifItemParagraphMeasure7);
  void* address = nullptr;
  uint32_t length = 0, addInfo = 0;
  // A failed lookup must end the test here, because the address is dereferenced right after.
  ASSERT_EQ(CDALOCATEITEM(builder.root, priv, DdifItemPrivateValue, &address, &length, 0, &addInfo), ConvNormal);
  EXPECT_EQ(length, 1u) << "the boolean store passes exactly one byte";
  EXPECT_EQ(*static_cast<const uint8_t*>(address), 1);
  ASSERT_EQ(CDALOCATEITEM(builder.root, paragraph, DdifItemParagraphMeasure7, &address, &length, 0, &addInfo),
            ConvNormal);
  int32_t value = 0;
  // Copied byte by byte, since the toolkit hands out a plain address with no promise of alignment
  // for an int32_t. The negative value shows that the sign survives the store.
  std::memcpy(&value, address, sizeof value);
  EXPECT_EQ(value, -720);
}

TEST_F(Writer, TextAggregatesFollowTheCharacterSet) {
  struct Row {
    const char* name;
    uint32_t charSet;
    uint32_t type;
    uint32_t item;
  };
  // The character set selects both the aggregate type and the item that holds the text, and its
  // own value is stored as the add-info of that item.
  const Row rows[] = {
      {"standard set", DdifCharSetStandard, DdifAggText, DdifItemTextContent},
      {"symbol set", DdifCharSetSymbol, DdifAggCharSetText, DdifItemCharSetTextContent},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    DDI_F_CreateText(&builder, "abc", 3, row.charSet);
    EXPECT_EQ(builder.currentType, row.type);
    EXPECT_EQ(typeOf(builder.current), row.type);
    void* address = nullptr;
    uint32_t length = 0, addInfo = 0;
    ASSERT_EQ(CDALOCATEITEM(builder.root, builder.current, row.item, &address, &length, 0, &addInfo), ConvNormal);
    EXPECT_EQ(std::string(static_cast<const char*>(address), length), "abc");
    EXPECT_EQ(addInfo, row.charSet);

    CdaHandle before = builder.current;
    // Makes the same kind of aggregate as DDI_F_CreateText but hands it back to the caller,
    // leaving builder.current as it was.
    CdaHandle made = DDI_F_CreateTextAggr(&builder, "de", 2, row.charSet);
    EXPECT_EQ(builder.current, before) << "the current aggregate is not touched";
    EXPECT_EQ(typeOf(made), row.type);
  }
  EXPECT_EQ(boxes.texts(), "");
}

TEST_F(Writer, PrivateAttributesHangUnderTheOwnerOrAfterTheAnchor) {
  CdaHandle attributes = DDI_F_CreateAggregate(&builder, DdifAggSegmentAttributes);
  // The last argument tells how the handle is meant. With 0 it is the owner and the new aggregate
  // goes under the given item; with 1 it is an earlier aggregate and the new one follows it. Each
  // call therefore passes on the handle returned by the one before.
  CdaHandle first = DDI_F_PrivateInteger(&builder, attributes, DdifPrivPresent_IsCell, 1, DdifItemSegAttrPrivate, 0);
  CdaHandle second = DDI_F_PrivateString(&builder, first, DdifPrivVNDR_PG_NXT, "next", DdifItemSegAttrPrivate, 1);
  CdaHandle third = DDI_F_PrivateBool(&builder, second, DdifPrivWrite_DD_2S, 1, DdifItemSegAttrPrivate, 1);
  DDI_F_PrivateReference(&builder, third, DdifPriv_INPUT, 3, DdifItemSegAttrPrivate, 1);
  // All four aggregates appear as siblings under a single DdifItemSegAttrPrivate, in the order of
  // the calls. The kind tells the value types apart: 0 boolean, 1 integer, 2 string and 4
  // reference, which has an item of its own for its value.
  EXPECT_EQ(CDA_F_DumpTree(attributes),
            "#1 DdifAggSegmentAttributes\n"
            "  DdifItemSegAttrPrivate = #2\n"
            "    #2 DdifAggPrivate\n"
            "      DdifItemPrivateName = \"Present$IsCell\"\n"
            "      DdifItemPrivateKind = 1\n"
            "      DdifItemPrivateValue = 1\n"
            "    #3 DdifAggPrivate\n"
            "      DdifItemPrivateName = \"VNDR$PG_NXT\"\n"
            "      DdifItemPrivateKind = 2\n"
            "      DdifItemPrivateValue[0] = \"next\" add-info 1\n"
            "    #4 DdifAggPrivate\n"
            "      DdifItemPrivateName = \"Write$DD_2S\"\n"
            "      DdifItemPrivateKind = 0\n"
            "      DdifItemPrivateValue = true\n"
            "    #5 DdifAggPrivate\n"
            "      DdifItemPrivateName = \"$INPUT\"\n"
            "      DdifItemPrivateKind = 4\n"
            "      DdifItemPrivateReference = 3\n");
  EXPECT_EQ(boxes.texts(), "");
}

TEST_F(Writer, AFailedStoreIsReportedAndTheFirstFailureKept) {
  CdaHandle text = DDI_F_CreateAggregate(&builder, DdifAggText);
  // Handle 0 names no aggregate, so the toolkit refuses the store. The message names the operation
  // without its DDI_F_ prefix and gives the status as a decimal number.
  DDI_F_StoreText(&builder, 0, "x", DdifItemTextContent);
  EXPECT_EQ(boxes.texts(),
            "ZENT:E:CDAERROR, CDA-Errorcondition in «StoreText» received: 28609042\n"
            "ZENT:I:SYSMSG, Unknown Error\n");
  EXPECT_EQ(builder.lastStatus, ConvInvalidAggregate);
  boxes.clear();
  // An item code of another type is a front-end fault the toolkit refuses too.
  DDI_F_StoreUnsigned(&builder, text, 4, DdifItemHardDirectiveCode);
  // One failure produces two boxes, the error and the system message. The recorder was cleared
  // before, so only the second failure is counted.
  EXPECT_EQ(boxes.boxes().size(), 2u);
  EXPECT_EQ(builder.lastStatus, ConvInvalidItem);
  // The layer goes on; a later success overwrites the last status but not the first failure.
  DDI_F_StoreText(&builder, text, "x", DdifItemTextContent);
  EXPECT_EQ(builder.lastStatus, ConvNormal);
  // Three stores have run: an invalid aggregate, an invalid item and a success. Only the first of
  // these statuses is kept here.
  EXPECT_EQ(builder.firstFailure, ConvInvalidAggregate);
  EXPECT_EQ(DDI_F_FirstFailure(&builder), ConvInvalidAggregate);
}

TEST_F(Writer, AFailedCreationYieldsANullHandle) {
  // Makes the first creation that follows fail. The failure is set up again below for the second
  // half of the test.
  CDA_F_FailCall(CdaOpCreate, 1, ConvInvalidArgument);
  EXPECT_EQ(DDI_F_CreateAggregate(&builder, DdifAggText), 0u);
  EXPECT_NE(boxes.texts().find("«CreateAggregate» received: 28609058\n"), std::string::npos)
      << boxes.texts();
  CDA_F_FailCall(CdaOpCreate, 1, ConvInvalidArgument);
  DDI_F_CreateText(&builder, "a", 1, DdifCharSetStandard);
  EXPECT_EQ(builder.current, 0u);
  // The creation and the store into the null handle both report, under the operation's own name.
  size_t reports = 0;
  // Boxes of the first half are still recorded, but they name CreateAggregate, so the filter skips
  // them. Of the two boxes for each failure only the error names the operation, so two hits mean
  // two failures.
  for (const RecordedBox& box : boxes.boxes())
    if (box.text.find("«CreateText»") != std::string::npos) ++reports;
  EXPECT_EQ(reports, 2u);
}

TEST_F(Writer, ExhaustedMemoryAndSpaceAreFatal) {
  struct Row {
    const char* name;
    CdaStatus status;
    const char* lines;
  };
  // These two statuses add a fatal message and a termination notice to the usual pair of lines, so
  // each row expects four.
  const Row rows[] = {
      {"no memory", ConvNoMemory,
       "ZENT:E:CDAERROR, CDA-Errorcondition in «StoreUnsigned» received: 28608978\n"
       "ZENT:I:SYSMSG, Unknown Error\n"
       "ZENT:F:ALLOCFAIL, Virtual memory is totally exhausted\n"
       "ZENT:I:PROGTERM, Program terminated abnormally\n"},
      {"no space", ConvNoSpace,
       "ZENT:E:CDAERROR, CDA-Errorcondition in «StoreUnsigned» received: 28609026\n"
       "ZENT:I:SYSMSG, Unknown Error\n"
       "ZENT:F:WRITEFAIL, No space left on device\n"
       "ZENT:I:PROGTERM, Program terminated abnormally\n"},
  };
  CdaHandle directive = DDI_F_CreateAggregate(&builder, DdifAggHardDirective);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Without a recovery point the messages are only reported, and the layer goes on.
    boxes.clear();
    // The first failure is kept until it is reset. Without this line the second row would still
    // see the status of the first one.
    builder.firstFailure = ConvNormal;
    CDA_F_FailCall(CdaOpStore, 1, row.status);
    DDI_F_StoreUnsigned(&builder, directive, 1, DdifItemHardDirectiveCode);
    EXPECT_EQ(boxes.texts(), row.lines);
    EXPECT_EQ(DDI_F_FirstFailure(&builder), row.status);

    // With one armed, the fatal message unwinds to it, the first failure already kept.
    builder.firstFailure = ConvNormal;
    CDA_F_FailCall(CdaOpStore, 1, row.status);
    // Stays 0 if nothing is thrown, so a store that simply returns fails the comparison with
    // SevFatal.
    int jump = 0;
    int armed = 1;
    context->recoveryPoint = &armed;
    try {
      DDI_F_StoreUnsigned(&builder, directive, 1, DdifItemHardDirectiveCode);
    } catch (const CmsRecovery& r) {
      jump = r.value;
    }
    // The recovery point refers to a local variable of this loop pass, so it must be disarmed
    // before that variable goes out of scope.
    context->recoveryPoint = nullptr;
    EXPECT_EQ(jump, SevFatal);
    // The exception leaves the store halfway through, so this holds only if the failure is
    // recorded before the fatal message is issued.
    EXPECT_EQ(DDI_F_FirstFailure(&builder), row.status);
  }
}

TEST_F(Writer, RootCreationFailureIsReported) {
  // A second builder is used because the fixture's own already has a root. Its creation fails and
  // leaves the handle 0, so there is nothing to delete afterwards.
  DdifBuilder other{};
  other.context = context;
  CDA_F_FailCall(CdaOpCreateRoot, 1, ConvInvalidArgument);
  DDI_F_CreateRoot(&other);
  EXPECT_EQ(other.root, 0u);
  EXPECT_EQ(other.lastStatus, ConvInvalidArgument);
  EXPECT_EQ(boxes.boxes().at(0).text,
            "ZENT:E:CDAERROR, CDA-Errorcondition in «CreateRootAggregate» received: 28609058");
}

TEST_F(Writer, ForgetCurrentClearsWhatWasHandedOut) {
  // The numbers are made up and refer to no real aggregates. That works as long as
  // DDI_F_ForgetCurrent only resets fields and passes none of these handles to the toolkit.
  builder.current = 5;
  builder.currentAttributes = 6;
  builder.lastVariable = 7;
  builder.currentAlignment = 8;
  builder.currentParagraph = 9;
  builder.renditionIndex = 3;
  builder.rootSegment = 4;
  DDI_F_ForgetCurrent(&builder);
  EXPECT_EQ(builder.current, 0u);
  EXPECT_EQ(builder.currentAttributes, 0u);
  EXPECT_EQ(builder.lastVariable, 0u);
  EXPECT_EQ(builder.currentAlignment, 0u);
  EXPECT_EQ(builder.currentParagraph, 0u);
  EXPECT_EQ(builder.renditionIndex, 0);
  EXPECT_EQ(builder.rootSegment, 4u) << "the document's own aggregates stay";
}

}  // namespace
