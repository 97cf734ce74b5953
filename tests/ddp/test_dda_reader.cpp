// Tests of the back end's reader layer: item getters and their marks, lists, stream and in-memory
// reads, definition lookups with their reports, and the header's dates.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "allg/cbo.h"
#include "allg/cms.h"
#include "allg/ctm.h"
#include "ddif/ddp_int.h"
#include "platform/cda/cda.h"
#include "platform/cda/ddv.h"
#include "tests/support/message_recorder.h"

namespace {

// A back-end state over a root built in the test, as the parse would see it.
struct Reader : ::testing::Test {
  TestContext context;
  MessageRecorder boxes;
  BackEndState state{};
  CdaHandle root = 0;
  unsigned long blocksBefore = 0;
  void SetUp() override {
    blocksBefore = CDA_F_LiveBlocks();
    ASSERT_EQ(CDACREATEROOTAGGREGATE(0, 0, 0, nullptr, DdifAggRoot, &root), ConvNormal);
    state.context = context;
    state.root = root;
    state.status = ConvNormal;
  }
  void TearDown() override {
    // Cleared first, so that a failure a test armed but did not use up cannot strike the release
    // calls that follow.
    CDA_F_ClearFailures();
    DDD_F_FreeReported(&state);
    CDADELETEROOTAGGREGATE(root);
  }
  CdaHandle make(uint16_t type) {
    CdaHandle a = 0;
    EXPECT_EQ(CDACREATEAGGREGATE(root, type, &a), ConvNormal);
    return a;
  }
  void storeText(CdaHandle a, uint32_t item, const std::string& text, uint16_t index = 0, uint32_t addInfo = 1) {
    EXPECT_EQ(CDASTOREITEM(root, a, item, static_cast<uint32_t>(text.size()), text.data(), index, addInfo), ConvNormal);
  }
  void storeLong(CdaHandle a, uint32_t item, int32_t value, uint16_t index = 0) {
    EXPECT_EQ(CDASTOREITEM(root, a, item, sizeof value, &value, index, 0), ConvNormal);
  }
  std::string value() const { return std::string(state.value, state.length); }
};

TEST_F(Reader, ItemGettersAndTheirMarks) {
  CdaHandle header = make(DdifAggHeader);
  storeText(header, DdifItemHeaderLanguages, "de_DE", 0);
  storeText(header, DdifItemHeaderLanguages, "en_Medical", 1, 1);
  storeLong(header, DdifItemHeaderLanguageCodes, 7, 0);
  storeLong(header, DdifItemHeaderLanguageCodes, -3, 1);
  state.aggregate = header;

  EXPECT_NE(DDA_F_GetStringAt(&state, DdifItemHeaderLanguages, 1), nullptr);
  EXPECT_EQ(value(), "en_Medical");
  EXPECT_EQ(state.mark, MarkPresent);
  EXPECT_EQ(DDA_F_ArraySize(&state, DdifItemHeaderLanguages), 2u);
  // The number getters return whether the item was found and leave its value in the state: GetLong
  // and GetLongAt in number, GetLong2 in number2, so that two can be held at once.
  EXPECT_EQ(DDA_F_GetLongAt(&state, DdifItemHeaderLanguageCodes, 1), 1);
  EXPECT_EQ(state.number, -3);
  // Without an index the first element is read: 7, not the -3 read before.
  EXPECT_EQ(DDA_F_GetLong(&state, DdifItemHeaderLanguageCodes), 1);
  EXPECT_EQ(state.number, 7);
  EXPECT_EQ(DDA_F_GetLong2(&state, DdifItemHeaderLanguageCodes), 1);
  EXPECT_EQ(state.number2, 7);
  EXPECT_EQ(DDA_F_GetAggregateType(&state, DdifItemAggregateType), 1);
  EXPECT_EQ(state.word, DdifAggHeader);

  // Absent items leave their target empty; a defaulted one is told apart by its mark.
  EXPECT_EQ(DDA_F_GetString(&state, DdifItemHeaderInfo2), nullptr);
  EXPECT_EQ(state.mark, MarkOther);
  EXPECT_EQ(DDA_F_GetLong(&state, DdifItemHeaderExternalRefCount), 0);
  // The 7 of the earlier read is gone: an absent item clears number, so no caller takes over a
  // stale value.
  EXPECT_EQ(state.number, 0);
  // The next locate call answers that the item is defaulted. The getter then returns 0 and clears
  // number although 7 is stored, and only the mark differs from an absent item.
  CDA_F_FailCall(CdaOpLocate, 1, ConvItemDefaulted);
  EXPECT_EQ(DDA_F_GetLong(&state, DdifItemHeaderLanguageCodes), 0);
  EXPECT_EQ(state.mark, MarkDefaulted);
  EXPECT_EQ(state.number, 0);
  EXPECT_EQ(DDA_F_ItemStatus(&state), 0);
  EXPECT_EQ(boxes.texts(), "") << "a missing item is no message";

  // Exhausted toolkit memory is the one status the layer reports.
  CDA_F_FailCall(CdaOpArraySize, 1, ConvNoMemory);
  // Two languages are stored, yet the failed count reads as 0; state.status is what tells this
  // from an empty array.
  EXPECT_EQ(DDA_F_ArraySize(&state, DdifItemHeaderLanguages), 0u);
  EXPECT_EQ(state.status, ConvNoMemory);
  EXPECT_NE(boxes.texts().find("ZENT:F:ALLOCFAIL, Virtual memory is totally exhausted"), std::string::npos);
}

TEST_F(Reader, ListsAreWalkedFromTheirOwner) {
  CdaHandle segment = make(DdifAggSegment);
  CdaHandle first = make(DdifAggText), second = make(DdifAggText);
  // The owner's content item holds the handle of the first element only; the second is linked
  // behind it by CDAINSERTAGGREGATE, which takes the new aggregate first and its predecessor
  // second.
  CDASTOREITEM(root, segment, DdifItemSegmentContent, sizeof first, &first, 0, 0);
  CDAINSERTAGGREGATE(second, first);
  state.aggregate = segment;
  EXPECT_EQ(DDA_F_LocateAggregate(&state, DdifItemSegmentContent), first);
  // Each step moves state.aggregate along the list. At the end it becomes 0, and a further step
  // answers 0 again.
  EXPECT_EQ(DDA_F_NextAggregate(&state), second);
  EXPECT_EQ(DDA_F_NextAggregate(&state), 0u) << "the end of the list";
  EXPECT_EQ(DDA_F_NextAggregate(&state), 0u) << "no current aggregate";
  state.aggregate = second;
  // A failed locate loses the owner as well: state.aggregate is 0 afterwards, so a caller that
  // still needs the owner has to keep its handle.
  EXPECT_EQ(DDA_F_LocateAggregate(&state, DdifItemSegmentContent), 0u);
  EXPECT_EQ(state.aggregate, 0u);
}

TEST_F(Reader, ContentListsInMemory) {
  // With layoutMode set, contents are read from the aggregates in memory; the stream test below
  // leaves it 0 and gets its answers from the convert call.
  state.layoutMode = 1;
  struct Row {
    const char* name;
    std::vector<uint16_t> content;
  };
  const Row rows[] = {
      {"an empty content list", {}},
      {"two texts and a directive", {DdifAggText, DdifAggText, DdifAggHardDirective}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CdaHandle segment = make(DdifAggSegment), last = 0;
    for (uint16_t type : row.content) {
      CdaHandle a = make(type);
      if (last)
        CDAINSERTAGGREGATE(a, last);
      else
        CDASTOREITEM(root, segment, DdifItemSegmentContent, sizeof a, &a, 0, 0);
      last = a;
    }
    state.aggregate = segment;
    // state.aggregate is still the segment itself, so the first read has to go down to its
    // content; the following reads go on to the next aggregate in the list.
    state.firstContentPending = 1;
    CdaHandle handle = 1;
    for (uint16_t type : row.content) {
      EXPECT_EQ(DDA_F_ReadAggregate(&state, ConvNormal, &handle), 1);
      EXPECT_EQ(state.aggregateType, type);
      EXPECT_EQ(handle, 0u) << "nothing is handed out of memory";
    }
    // The end of the list reads as the end of the segment, and succeeds.
    EXPECT_EQ(DDA_F_ReadAggregate(&state, ConvNormal, &handle), 1);
    EXPECT_EQ(state.aggregateType, DdifAggEndOfSegment);
  }
}

TEST_F(Reader, StreamReads) {
  struct Row {
    const char* name;
    CdaStatus answer;
    // The status the caller is prepared for: the end of the document succeeds only when it is the
    // expected one, and a note only when normal success is.
    CdaStatus expected;
    int16_t result;
  };
  const Row rows[] = {
      {"the end of the document where an aggregate is expected", ConvEndOfDocument, ConvNormal, 0},
      {"the end of the document where it is expected", ConvEndOfDocument, ConvEndOfDocument, 1},
      {"the first note", ConvConvertNote1, ConvNormal, 1},
      {"the second note", ConvConvertNote2, ConvNormal, 1},
      {"a note where the end is expected", ConvConvertNote1, ConvEndOfDocument, 0},
      {"a failure", ConvNoSpace, ConvNormal, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CDA_F_FailCall(CdaOpConvertAggregate, 1, row.answer);
    CdaHandle handle = 5;
    EXPECT_EQ(DDA_F_ReadAggregate(&state, row.expected, &handle), row.result);
    // state.status keeps the toolkit's answer unchanged even where the result is 1, as for the two
    // notes.
    EXPECT_EQ(state.status, row.answer);
    EXPECT_EQ(handle, 0u);
  }
}

// Missing definitions are reported once per name, case ignored; the two names every front end leaves
// undefined go to the log only.
TEST_F(Reader, MissingDefinitionsAreReportedOnce) {
  std::string dir = TEST_F_TempDir();
  CMS_F_Init(context, (dir + "/reader.log").c_str(), nullptr, nullptr);
  struct Row {
    const char* name;
    int times;
  };
  // Ten misses of Heading and one of HEADING make one message between them. Heading2 is a name of
  // its own, and the leading blank counts too: with it Writer$hidden-body goes to the log, without
  // it to a message.
  const Row rows[] = {{"Heading", 10}, {"HEADING", 1}, {"rootsegment", 2}, {"RootSegment", 1},
                      {" Writer$hidden-body", 2}, {"Writer$hidden-body", 1}, {"Heading2", 1}};
  for (const Row& row : rows)
    for (int i = 0; i < row.times; ++i) {
      state.value = row.name;
      state.length = static_cast<uint32_t>(std::strlen(row.name));
      // A repeated miss is silent but still fails with the same status.
      EXPECT_EQ(DDA_F_FindDefinition(&state), 0u) << row.name;
      EXPECT_EQ(state.status, ConvDefinitionNotFound);
    }
  EXPECT_EQ(boxes.texts(),
            "ZENT:W:DEFNOTFOU, Definition of style \"Heading\" not found\n"
            "ZENT:W:DEFNOTFOU, Definition of style \"Writer$hidden-body\" not found\n"
            "ZENT:W:DEFNOTFOU, Definition of style \"Heading2\" not found\n");
  // The message system is closed before the log is read, so that what it wrote is complete in the
  // file.
  CMS_F_Exit(context, 0);
  std::string log = TEST_F_ReadFile(dir + "/reader.log");
  EXPECT_NE(log.find("ZENT:I:DXDEFNOTFOU, Definition of style \"rootsegment\" not found"), std::string::npos) << log;
  EXPECT_NE(log.find("ZENT:I:DXDEFNOTFOU, Definition of style \" Writer$hidden-body\" not found"), std::string::npos);
  EXPECT_EQ(log.find("RootSegment"), std::string::npos) << "reported once, case ignored";
  std::string command = "rm -rf '" + dir + "'";
  EXPECT_EQ(std::system(command.c_str()), 0);
}

TEST_F(Reader, TheHeaderFillsTheDocumentInformation) {
  CdaHandle header = make(DdifAggHeader);
  storeText(header, DdifItemHeaderInfo2, "The title");
  const char* list[] = {"RTP", "RTF", "", "An author"};
  for (uint16_t i = 0; i < 4; ++i) storeText(header, DdifItemHeaderInfo3, list[i], i);
  storeText(header, DdifItemHeaderDate, "19990102030405");
  storeText(header, DdifItemHeaderLanguages, "de_DE", 0);
  storeText(header, DdifItemHeaderLanguages, "en_US", 1);
  CTM_F_Init(context);
  // ReadHeader writes into the descriptor of rootNode, so that node has to exist before the call.
  state.rootNode = CTM_F_CreateSubtreeDescriptorCopy(context, nullptr, "DDIF Parser", 0, 0, "", "", "", "", "", "", "");
  state.aggregate = header;
  DDA_F_ReadHeader(&state);
  EXPECT_EQ(state.aggregate, header);
  EXPECT_EQ(state.header, header);
  EXPECT_EQ(state.headerLanguages, 2);
  auto* info = static_cast<CtmSubtreeDescriptor*>(state.rootNode->object);
  EXPECT_STREQ(info->title, "The title");
  EXPECT_STREQ(info->author, "An author");
  EXPECT_EQ(info->creationTime, 915242645) << "an hour before 1999-01-02 03:04:05";
  // The header has one date, and it serves for both times.
  EXPECT_EQ(info->revisionTime, info->creationTime);
  CTM_F_DisposeTree(context, state.rootNode);
  CTM_F_Exit(context);
}

// The reader's and the format's names lead the header's list: the author is the fourth text, or there is
// none. Taking the first text gave every document the author "RTP".
TEST_F(Reader, TheAuthorIsTakenFromItsOwnPlace) {
  struct Row {
    const char* name;
    std::vector<std::string> list;
    const char* author;
  };
  const Row rows[] = {
      {"author alone", {"RTP", "RTF", "", "Jorg Example"}, "Jorg Example"},
      {"operator and author", {"RTP", "RTF", "Otto Operator", "Ann Author"}, "Ann Author"},
      {"no author", {"RTP", "RTF"}, ""},
      {"operator alone", {"RTP", "RTF", "Otto Operator"}, ""},
  };
  CTM_F_Init(context);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CdaHandle header = make(DdifAggHeader);
    for (size_t i = 0; i < row.list.size(); ++i)
      storeText(header, DdifItemHeaderInfo3, row.list[i], static_cast<uint16_t>(i));
    state.rootNode =
        CTM_F_CreateSubtreeDescriptorCopy(context, nullptr, "DDIF Parser", 0, 0, "", "", "", "", "", "", "");
    state.aggregate = header;
    DDA_F_ReadHeader(&state);
    // Without a fourth text the author is an empty string and not a null pointer, which
    // EXPECT_STREQ would tell apart from it.
    EXPECT_STREQ(static_cast<CtmSubtreeDescriptor*>(state.rootNode->object)->author, row.author);
    CTM_F_DisposeTree(context, state.rootNode);
    state.rootNode = nullptr;
  }
  CTM_F_Exit(context);
}

TEST(ParseDate, DatesAreReadAsTheyAlwaysWere) {
  struct Row {
    const char* text;
    int32_t length;
    // The 32 bits are part of the result: 2100-03-01 is 4107542400 seconds after 1970, less the
    // hour 4107538800, and less 2^32 that is -187428496.
    int32_t seconds;
  };
  // A text of 14 characters is read as UTC less one hour: 19700101000000 gives -3600 and
  // 19700101010000 gives 0. A text of another length gives 0 too, so a 0 does not tell a bad
  // length from that date.
  const Row rows[] = {
      {"19700101010000", 14, 0},
      {"19930315120000", 14, 732193200},  // 8475 days, from noon an hour back
      {"19700101000000", 14, -3600},
      {"19990102030405", 14, 915242645},
      {"20000301000000", 14, 951865200},  // 2000 is a leap year
      {"21000301000000", 14, -187428496},  // 2100 is no leap year, and the seconds wrap in 32 bits
      {"1999010203040", 13, 0},
      {"199901020304055", 15, 0},
      {"1999xx02030405", 14, 915058800},  // the fields after the year stay 0: the day before 1999, an hour early
  };
  // For 1999xx02030405 month, day and time are 0: day 0 is one before the first, so 915148800, the
  // start of 1999, less 86400 and less 3600 is 915058800.
  for (const Row& row : rows) EXPECT_EQ(DDA_F_ParseDate(row.text, row.length), row.seconds) << row.text;
}

}  // namespace
