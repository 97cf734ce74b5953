// Tests of the front-end run: item lists, options and Include files, file names, failures and the close.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "allg/ctm.h"
#include "ddif/ddb_int.h"
#include "ddif/ddi.h"
#include "platform/cda/cda.h"
#include "platform/win/win.h"
#include "tests/support/message_recorder.h"

namespace {

int releaseCalls;
enum ReadBehaviour { ReadParagraph, ReadFails, ReadNoTree, ReadFatal };
ReadBehaviour behaviour = ReadParagraph;

CMS_MESSAGE(TST__Fatal, SevFatal, CmsScreenLog, 0, "reader gave up");

std::string nameRead;  // the name the read callback was handed

int16_t readCallback(FILE*, const char* name, CtmNode** root, CnvContext* context) {
  nameRead = name ? name : "";
  switch (behaviour) {
    case ReadFails: return 1;
    case ReadNoTree: return 0;
    case ReadFatal: CMS_F_Signal(context, &TST__Fatal); return 0;
    case ReadParagraph: break;
  }
  // The text is in the root slot while the paragraph is made, so the framework frees it if that fails.
  *root = CTM_F_CreateTextCopy(context, "hello");
  if (CtmNode* paragraph = CTM_F_CreateParagraph(context, *root)) *root = paragraph;
  return 0;
}

int16_t releaseCallback(CnvContext*) {
  ++releaseCalls;
  return 0;
}

struct Items {
  std::vector<std::string> texts;
  std::vector<ItemListEntry> entries;
  void add(uint16_t code, const std::string& text) { texts.push_back(text), entries.push_back({0, code, nullptr}); }
  const ItemListEntry* list() {
    for (size_t i = 0; i < texts.size(); ++i) {
      entries[i].length = static_cast<uint16_t>(texts[i].size());
      entries[i].address = texts[i].data();
    }
    entries.push_back({0, ItemEnd, nullptr});
    return entries.data();
  }
};

struct Run : ::testing::Test {
  std::string dir;
  std::string source;
  unsigned long blocksBefore = 0;
  CdaHandle mark = 0;
  MessageRecorder boxes;
  void SetUp() override {
    dir = TEST_F_TempDir();
    source = dir + "/doc.wp";
    FILE* f = std::fopen(source.c_str(), "wb");
    std::fputs("x", f);
    std::fclose(f);
    behaviour = ReadParagraph;
    releaseCalls = 0;
    blocksBefore = CDA_F_LiveBlocks();
    mark = CDA_F_HandleMark();
  }
  void TearDown() override {
    CDA_F_DeleteRootsFrom(mark);  // the kernel's part: the aggregates handed out are its own
    EXPECT_EQ(CDA_F_LiveBlocks(), blocksBefore) << "the conversion left toolkit memory behind";
    std::string command = "rm -rf '" + dir + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
  }
  CdaStatus start(Items& items, void** handle) {
    return DDB_F_Start(items.list(), handle, readCallback, releaseCallback, ".doc", "WORDP", OpenBinary);
  }
  void writeFile(const std::string& name, const std::string& text) {
    FILE* f = std::fopen((dir + "/" + name).c_str(), "wb");
    std::fputs(text.c_str(), f);
    std::fclose(f);
  }
};

// Every answer of DDB_F_GETAGGR until the end of the document and three calls more.
struct Answer {
  uint32_t type;
  CdaStatus status;
};

static std::vector<Answer> pullAll(void** handle) {
  std::vector<Answer> answers;
  int after = 0;
  for (int i = 0; i < 10000 && after < 3; ++i) {
    CdaHandle aggregate = 0;
    uint32_t type = 0;
    CdaStatus status = DDB_F_GETAGGR(handle, &aggregate, &type);
    answers.push_back({type, status});
    if (status == ConvEndOfDocument) ++after;
  }
  return answers;
}

// The answer that ends the content: the last one before the first ConvEndOfDocument.
static size_t endOfContent(const std::vector<Answer>& answers) {
  size_t i = 0;
  while (i < answers.size() && answers[i].status != ConvEndOfDocument) ++i;
  return i - 1;
}

TEST_F(Run, SequenceOfAggregatesAndClose) {
  Items items;
  items.add(ItemSourceName, source);
  void* handle = nullptr;
  ASSERT_EQ(start(items, &handle), ConvNormal);
  std::vector<Answer> answers = pullAll(&handle);
  ASSERT_GE(answers.size(), 8u);
  EXPECT_EQ(answers[0].type, 2u);
  EXPECT_EQ(answers[1].type, 3u);
  EXPECT_EQ(answers[2].type, 4u);
  size_t end = endOfContent(answers);
  ASSERT_GT(end, 3u) << "the paragraph is handed out between the root segment and the end";
  EXPECT_EQ(answers[end].type, 20u);
  EXPECT_EQ(answers[end].status, ConvNormal);
  for (size_t i = end + 1; i < answers.size(); ++i) {
    EXPECT_EQ(answers[i].type, 20u);
    EXPECT_EQ(answers[i].status, ConvEndOfDocument);
  }
  uint32_t position = 0, size = 0;
  EXPECT_EQ(DDB_F_GETPOSITION(&handle, &position, &size), ConvNormal);
  EXPECT_EQ(position, 100u);
  EXPECT_EQ(size, 1000u);
  EXPECT_EQ(DDB_F_CLOSE(&handle), ConvNormal);
  EXPECT_EQ(releaseCalls, 1);
  EXPECT_EQ(handle, nullptr);
}

TEST_F(Run, FailuresOfTheStart) {
  struct Case {
    const char* name;
    bool withSource;
    const char* sourceName;  // null: the test's file
    ReadBehaviour read;
    CdaStatus expected;
    const char* firstMessage;
  };
  const Case cases[] = {
      {"no source name", false, nullptr, ReadParagraph, ConvFileError, "ZENT:E:SRCFLNM, Source Filename Missing"},
      {"empty source name", true, "", ReadParagraph, ConvFileError, "ZENT:E:SRCFLNM, Source Filename Missing"},
      {"source cannot be opened", true, "/nonexistent/a.wp", ReadParagraph, ConvFileError,
       "ZENT:E:OPNSRC, Can't open Source-File: /nonexistent/a.wp"},
      {"read callback fails", true, nullptr, ReadFails, ConvParseFailed, nullptr},
      {"read callback leaves no tree", true, nullptr, ReadNoTree, ConvParseFailed, nullptr},
      {"fatal message while reading", true, nullptr, ReadFatal, ConvAborted, "ZENT:F:FATAL, reader gave up"},
  };
  for (const Case& c : cases) {
    boxes.clear();
    behaviour = c.read;
    releaseCalls = 0;
    Items items;
    if (c.withSource) items.add(ItemSourceName, c.sourceName ? c.sourceName : source);
    void* handle = reinterpret_cast<void*>(1);
    EXPECT_EQ(start(items, &handle), c.expected) << c.name;
    EXPECT_EQ(handle, nullptr) << c.name << ": the conversion is closed";
    EXPECT_EQ(releaseCalls, 1) << c.name;
    if (c.firstMessage) {
      ASSERT_FALSE(boxes.boxes().empty()) << c.name;
      EXPECT_EQ(boxes.boxes()[0].text, c.firstMessage) << c.name;
    }
  }
  // The system's text follows the refused file.
  behaviour = ReadParagraph;
  boxes.clear();
  Items items;
  items.add(ItemSourceName, "/nonexistent/a.wp");
  void* handle = nullptr;
  start(items, &handle);
  ASSERT_GE(boxes.boxes().size(), 2u);
  EXPECT_EQ(boxes.boxes()[1].text, "ZENT:I:SYSMSG, No such file or directory");
}

// A name that names a file is that file's name, whatever its type: the full name, and the trace and
// dump names made from it, come from the name as given. Only a name that names nothing gets the
// reader's type.
TEST_F(Run, SourceNamesAndTheReadersType) {
  writeFile("report", "x");
  writeFile("report.doc", "x");
  writeFile("memo.doc", "x");
  writeFile("notes.v2", "x");
  struct Case {
    const char* name;
    const char* given;   // in the test's directory
    const char* opened;  // the full name, in the test's directory
    CdaStatus expected;
  };
  const Case cases[] = {
      // this opened report.doc
      {"a name without a type that names a file", "report", "report", ConvNormal},
      {"a name that names nothing", "memo", "memo.doc", ConvNormal},
      {"a name with a type of its own", "notes.v2", "notes.v2", ConvNormal},
      {"a name that names nothing, with the type added", "letter", "letter.doc", ConvFileError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.clear();
    nameRead.clear();
    Items items;
    items.add(ItemSourceName, dir + "/" + c.given);
    void* handle = nullptr;
    ASSERT_EQ(start(items, &handle), c.expected);
    std::string opened = dir + "/" + c.opened;
    if (c.expected != ConvNormal) {
      EXPECT_EQ(boxes.boxes().at(0).text, "ZENT:E:OPNSRC, Can't open Source-File: " + opened);
      continue;
    }
    auto* state = static_cast<FrontEndState*>(handle);
    EXPECT_EQ(nameRead, opened);
    EXPECT_STREQ(state->sourceName, opened.c_str());
    std::string stem = std::string(c.opened).substr(0, std::string(c.opened).find('.'));
    EXPECT_EQ(std::filesystem::path(state->traceName).filename().string(), stem + ".trc");
    DDB_F_CLOSE(&handle);
  }
}

TEST_F(Run, ItemListAndOptions) {
  writeFile("first.opt",
            "wordp_input Statistic\n"
            "WORDP=NoStatistic\n"
            "RTF Trace\n"
            "WORDP Include " + dir + "/second\n"
            "WORDP Version dx\n");
  writeFile("second.opt", "WORDP Hidden show\r\nWORDP NoDumpTree");
  Items items;
  items.add(ItemSourceName, dir + "/ignored.wp");
  items.add(ItemSourceName, source);
  items.add(ItemOptionFile, "first18");
  items.add(ItemOptionFile, "second18");
  items.add(ItemDestinationName, "out.rtf");
  items.add(ItemOptionText, "DumpTree");
  items.add(ItemOptionText, "Include " + dir + "/first");
  items.add(ItemOptionText, "Log " + dir + "/conv");
  void* handle = nullptr;
  ASSERT_EQ(start(items, &handle), ConvNormal);
  auto* state = static_cast<FrontEndState*>(handle);
  EXPECT_STREQ(state->givenSourceName, source.c_str()) << "the later code-4 entry wins";
  EXPECT_STREQ(state->sourceName, source.c_str());
  EXPECT_STREQ(state->item18Text, "first18") << "the first code-18 entry wins";
  EXPECT_STREQ(state->item12Text, "out.rtf");
  EXPECT_EQ(state->statistic, 1) << "wordp_input Statistic applies";
  EXPECT_EQ(state->trace, 0) << "lines of another format do not apply";
  EXPECT_STREQ(state->hiddenText, "SHOW") << "the nested file is read before the next line";
  EXPECT_EQ(state->dumpTree, 0) << "the last form given wins";
  EXPECT_STREQ(state->versionText, "DX");
  EXPECT_EQ(state->maxTextChunk, 80);
  EXPECT_NE(std::string(state->traceName).find("/doc.trc"), std::string::npos);
  EXPECT_EQ(std::string(state->traceName).find(dir), std::string::npos) << "the trace file lies in the current directory";
  EXPECT_NE(std::string(state->dumpName).find("/doc.dmp"), std::string::npos);
  EXPECT_EQ(std::string(state->logName), dir + "/conv.log") << "the log name gets its default type";
  bool invalid = false;
  for (const RecordedBox& b : boxes.boxes()) invalid |= b.text == "ZENT:W:INVOPT, Invalid Option: =NoStatistic";
  EXPECT_TRUE(invalid) << "an equals sign after the key begins the option text";
  DDB_F_CLOSE(&handle);
  EXPECT_EQ(TEST_F_ReadFile(dir + "/conv.log").substr(0, 27), "\n    This is TALVEN V2.9-6\n");
}

TEST_F(Run, IncludeFilesThatLoopAreRefused) {
  writeFile("self.opt", "WORDP Include " + dir + "/self\nWORDP Statistic");
  Items items;
  items.add(ItemSourceName, source);
  items.add(ItemOptionText, "Include " + dir + "/self");
  void* handle = nullptr;
  ASSERT_EQ(start(items, &handle), ConvNormal);
  auto* state = static_cast<FrontEndState*>(handle);
  EXPECT_EQ(state->statistic, 1) << "the rest of the file is still read; its last line keeps its last character";
  bool refused = false;
  for (const RecordedBox& b : boxes.boxes()) refused |= b.text.find("ZENT:W:INCLOOP") == 0;
  EXPECT_TRUE(refused);
  DDB_F_CLOSE(&handle);
}

TEST_F(Run, UnreadOptionsAreReportedOnlyAfterASuccessfulParse) {
  for (ReadBehaviour read : {ReadParagraph, ReadFails}) {
    boxes.clear();
    behaviour = read;
    Items items;
    items.add(ItemSourceName, source);
    items.add(ItemOptionText, "CharSetDir /x");
    void* handle = nullptr;
    if (start(items, &handle) == ConvNormal) DDB_F_CLOSE(&handle);
    bool reported = false;
    for (const RecordedBox& b : boxes.boxes()) reported |= b.text == "ZENT:W:INVOPT, Invalid Option: CharSetDir /x";
    EXPECT_EQ(reported, read == ReadParagraph);
  }
}

}  // namespace

namespace {

// A toolkit failure that does not end the run is not lost: the end of the content reports it.
TEST_F(Run, FirstFailingToolkitStatusEndsTheContent) {
  Items items;
  items.add(ItemSourceName, source);
  void* handle = nullptr;
  CDA_F_FailCall(CdaOpStore, 5, ConvInvalidItem);
  ASSERT_EQ(start(items, &handle), ConvNormal);
  CDA_F_ClearFailures();
  std::vector<Answer> answers = pullAll(&handle);
  size_t end = endOfContent(answers);
  EXPECT_EQ(answers[end].type, 20u);
  EXPECT_EQ(answers[end].status, ConvInvalidItem) << "this gave ConvNormal over incomplete DDIF";
  bool reported = false;
  for (const RecordedBox& b : boxes.boxes()) reported |= b.text.find("ZENT:E:CDAERROR, CDA-Errorcondition in") == 0;
  EXPECT_TRUE(reported);
  DDB_F_CLOSE(&handle);
}

// An allocation that fails while the content is handed out (no recovery point then) ends the content
// with a failure status instead of passing on half-built aggregates.
TEST_F(Run, AllocationFailureWhileHandingOutEndsTheContent) {
  Items items;
  items.add(ItemSourceName, source);
  void* handle = nullptr;
  ASSERT_EQ(start(items, &handle), ConvNormal);
  CDA_F_FailCall(CdaOpCreate, 1, ConvNoMemory);
  std::vector<Answer> answers = pullAll(&handle);
  CDA_F_ClearFailures();
  size_t end = endOfContent(answers);
  EXPECT_EQ(answers[end].type, 20u);
  EXPECT_FALSE(CDA_F_Success(answers[end].status));
  bool fatal = false;
  for (const RecordedBox& b : boxes.boxes()) fatal |= b.text == "ZENT:F:ALLOCFAIL, Virtual memory is totally exhausted";
  EXPECT_TRUE(fatal);
  DDB_F_CLOSE(&handle);
}

// Whichever allocation fails while the content goes out, the run ends with a failure and no crash.
TEST_F(Run, EveryFailingAllocationWhileHandingOut) {
  for (unsigned long nth = 1; nth <= 40; ++nth) {
    unsigned long live = CDA_F_LiveBlocks();
    Items items;
    items.add(ItemSourceName, source);
    void* handle = nullptr;
    ASSERT_EQ(start(items, &handle), ConvNormal);
    CDA_F_FailAllocation(nth);
    std::vector<Answer> answers = pullAll(&handle);
    CDA_F_FailAllocation(0);
    EXPECT_EQ(answers.back().status, ConvEndOfDocument) << nth;
    DDB_F_CLOSE(&handle);
    EXPECT_EQ(CDA_F_LiveBlocks(), live) << "allocation " << nth << " failing left memory behind";
  }
}

// 2000-01-02 03:04:05 UTC
time_t fixedClock() { return 946782245; }

// The conversion's date texts come from the wall clock, so a fixed clock fixes them.
TEST_F(Run, DateTextsFollowTheWallClock) {
  WinWallClock old = WIN_F_SetWallClock(fixedClock);
  Items items;
  items.add(ItemSourceName, source);
  void* handle = nullptr;
  ASSERT_EQ(start(items, &handle), ConvNormal);
  auto* state = static_cast<FrontEndState*>(handle);
  EXPECT_STREQ(state->yearText, "2000");
  EXPECT_STREQ(state->monthText, "Jan");
  EXPECT_STREQ(state->dayText, "2");
  EXPECT_STREQ(state->timeText, " 3: 4: 5");
  DDB_F_CLOSE(&handle);
  WIN_F_SetWallClock(old);
}

}  // namespace

namespace {

// However early memory runs out, even before the recovery point is armed or while the file name is
// made, the start answers what happened: never a bad file or a bad document, and nothing is left.
TEST_F(Run, EveryFailingAllocationOfTheStart) {
  unsigned long first = CDA_F_Allocations();
  {
    Items items;
    items.add(ItemSourceName, source);
    void* handle = nullptr;
    ASSERT_EQ(start(items, &handle), ConvNormal);
    DDB_F_CLOSE(&handle);
  }
  unsigned long count = CDA_F_Allocations() - first;
  ASSERT_GT(count, 5u);
  for (unsigned long nth = 1; nth <= count; ++nth) {
    SCOPED_TRACE(nth);
    unsigned long live = CDA_F_LiveBlocks();
    Items items;
    items.add(ItemSourceName, source);
    void* handle = nullptr;
    CDA_F_FailAllocation(nth);
    CdaStatus status = start(items, &handle);
    CDA_F_FailAllocation(0);
    EXPECT_TRUE(status == ConvNormal || status == ConvNoMemory || status == ConvAborted)
        << CDA_F_StatusName(status);
    if (handle) DDB_F_CLOSE(&handle);
    EXPECT_EQ(CDA_F_LiveBlocks(), live);
  }
}

// Once the content has failed, every later call answers the failure again: the back end that asks
// once more never takes an end of document for a whole one.
TEST_F(Run, AFailedContentKeepsAnsweringItsFailure) {
  Items items;
  items.add(ItemSourceName, source);
  void* handle = nullptr;
  ASSERT_EQ(start(items, &handle), ConvNormal);
  CDA_F_FailCall(CdaOpCreate, 1, ConvNoMemory);
  CdaStatus status = ConvNormal;
  for (int i = 0; i < 1000 && status == ConvNormal; ++i) {
    CdaHandle aggregate = 0;
    uint32_t type = 0;
    status = DDB_F_GETAGGR(&handle, &aggregate, &type);
  }
  CDA_F_ClearFailures();
  ASSERT_FALSE(CDA_F_Success(status));
  ASSERT_NE(status, ConvEndOfDocument);
  for (int i = 0; i < 3; ++i) {
    CdaHandle aggregate = 0;
    uint32_t type = 0;
    EXPECT_EQ(DDB_F_GETAGGR(&handle, &aggregate, &type), status) << "call " << i << " after the failure";
    EXPECT_EQ(aggregate, 0u);
  }
  DDB_F_CLOSE(&handle);
}

}  // namespace
