// Tests of the back-end run: item lists, file names, options and Include files, the parse's statuses,
// the write callback's results and the abnormal ends.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/ddp/be_fixture.h"
#include "tests/support/golden.h"

namespace be {
namespace {

bool exists(const std::string& path) { return std::filesystem::exists(path); }

// What stands in the destination's place before a run: bytes no writer makes.
const std::string oldBytes("old destination\0\xFF\r\n", 20);

// Runs that end before the kernel is asked for anything: no toolkit call, no file.
TEST_F(BackEnd, ItemListsAndMarkersThatEndTheRunEarly) {
  const uint32_t one = 1, zero = 0, two = 2;
  struct Row {
    const char* name;
    const uint32_t* marker;
    bool withDestination;
    const char* destination;  // below the test's directory; null: an empty name
    CdaStatus expected;
    const char* message;
  };
  const Row rows[] = {
      {"first entry has code 0", &one, false, nullptr, ConvFileError, "ZENT:E:DESTFLNM, Destination Filename Missing"},
      {"empty destination name", &one, true, nullptr, ConvFileError, "ZENT:E:DESTFLNM, Destination Filename Missing"},
      {"marker points to 0", &zero, true, "out", ConvBadRootArgument, nullptr},
      {"marker points to 2", &two, true, "out", ConvBadRootArgument, nullptr},
      {"no marker", nullptr, true, "out", ConvBadRootArgument, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    boxes.clear();
    Items items;
    if (row.withDestination) items.add(ItemDestinationName, row.destination ? dir + "/" + row.destination : "");
    const uint32_t kernelContext = 99;  // no conversion of the kernel has it: a pull would fail
    CDA_F_ResetCallLog();
    CDA_F_LogCalls(true);
    CdaStatus status = DDP_F_Convert(row.marker, items.list(), &kernelContext, snapshotAndWrite, "WORDP", ".wp",
                                     WriteBinary);
    CDA_F_LogCalls(false);
    EXPECT_EQ(status, row.expected);
    EXPECT_TRUE(CDA_F_CallLog().empty()) << CDA_F_CallText(CDA_F_CallLog().front());
    EXPECT_TRUE(std::filesystem::is_empty(dir)) << "no file is created";
    EXPECT_FALSE(snapshot.taken);
    if (row.message) {
      EXPECT_TRUE(said(row.message)) << boxes.texts();
    }
    if (!row.message) {
      EXPECT_EQ(boxes.texts(), "");
    }
  }
}

TEST_F(BackEnd, DestinationTraceAndDumpNames) {
  std::string here = std::filesystem::current_path().string();
  struct Row {
    const char* name;
    const Identity* library;
    const char* given;
    const char* written;
    const char* trace;
    const char* dump;
  };
  const Row rows[] = {
      {"the default type is added", &talmox, "letter", "letter.wp", "letter.TRC", "letter.DMP"},
      {"a type of its own is kept", &talmox, "letter.doc", "letter.doc", "letter.TRC", "letter.DMP"},
      {"the RTF back end's type", &kimx, "memo", "memo.rt", "memo.TRC", "memo.DMP"},
      {"the Word 5 back end's type", &sepmox, "memo", "memo.w5", "memo.TRC", "memo.DMP"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    identity = *row.library;
    EXPECT_EQ(convert(wholeDocument, {}, row.given), ConvNormal);
    EXPECT_EQ(snapshot.destinationName, dir + "/" + row.written);
    EXPECT_TRUE(exists(dir + "/" + row.written));
    // The trace and dump names lie in the current directory, whatever directory the destination names.
    EXPECT_EQ(snapshot.traceName, here + "/" + row.trace);
    EXPECT_EQ(snapshot.dumpName, here + "/" + row.dump);
    EXPECT_FALSE(exists(snapshot.traceName)) << "no trace file is written";
  }
}

TEST_F(BackEnd, TheLaterOfTwoDestinationsIsUsed) {
  Items items;
  items.add(ItemDestinationName, dir + "/first").add(ItemOptionText, "Statistic").add(ItemDestinationName, dir + "/second");
  ownItems = items.list();
  EXPECT_EQ(convert(wholeDocument), ConvNormal);
  EXPECT_EQ(snapshot.destinationName, dir + "/second.wp");
  EXPECT_TRUE(exists(dir + "/second.wp"));
  EXPECT_FALSE(exists(dir + "/first.wp"));
  EXPECT_TRUE(said("ZENT:I:DESTFILE, Output-File: <" + dir + "/second.wp>")) << boxes.texts();
}

// What the state holds after an Include file: the options its lines set.
struct Expect {
  int statistic = 0, dumpTree = 0;
  const char* logBase = nullptr;  // below the test's directory, without ".log"
  const char* message = nullptr;  // the start of a message box
};

TEST_F(BackEnd, IncludeFiles) {
  std::string longName(300, 'n');
  struct Row {
    const char* name;
    const Identity* library;
    std::string lines;
    Expect expect;
  };
  const Row rows[] = {
      {"keyed lines", &talmox, "WORDP Statistic\n  wordp_output   DumpTree\nRTF Log " + dir + "/rtf\n", {1, 1}},
      // this applied nothing: the key WORD5 was compared with the format name Word5 as it stands
      {"the Word 5 keys in any case", &sepmox, "WORD5 Statistic\nword5_output DumpTree\n", {1, 1}},
      {"the format name as given", &sepmox, "Word5 Log " + dir + "/w5\n", {0, 0, "w5"}},
      {"another format's output key", &talmox, "RTF_OUTPUT Statistic\nWORDP_INPUT DumpTree\n", {0, 0}},
      {"an equals sign stays with the option", &talmox, "WORDP=Statistic\n", {0, 0, nullptr, "ZENT:W:INVOPT, Invalid Option: =Statistic"}},
      {"blank lines and keys alone", &talmox, "\n   \nWORDP\nWORDP   \n\t\n", {0, 0}},
      // this lost the "c" of Statistic: the last character was taken for a line end
      {"a last line without its line end", &talmox, "WORDP NoDumpTree\nWORDP Statistic", {1, 0}},
      {"a line end of two characters", &talmox, "WORDP Log " + dir + "/crlf\r\nWORDP DumpTree\r\n", {0, 1, "crlf"}},
      // this read the line in 254-byte pieces, and the log name was cut
      {"a line longer than 254 characters", &talmox, "WORDP Log " + dir + "/" + longName + "\n", {0, 0, longName.c_str()}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    boxes.clear();
    identity = *row.library;
    writeFile("opts.OPT", row.lines);
    EXPECT_EQ(convert(wholeDocument, {"Include " + dir + "/opts"}), ConvNormal);
    ASSERT_TRUE(snapshot.taken);
    EXPECT_EQ(snapshot.statistic, row.expect.statistic);
    EXPECT_EQ(snapshot.dumpTree, row.expect.dumpTree);
    EXPECT_EQ(snapshot.hasLog, row.expect.logBase != nullptr) << snapshot.logName;
    if (row.expect.logBase) {
      EXPECT_EQ(snapshot.logName, dir + "/" + row.expect.logBase + ".log");
    }
    if (row.expect.message) {
      EXPECT_TRUE(saidSomething(row.expect.message)) << boxes.texts();
    }
    // A dump was asked for: it goes to the current directory, and is removed here.
    if (snapshot.dumpTree) std::filesystem::remove(snapshot.dumpName);
  }
}

TEST_F(BackEnd, IncludeFilesThatLoopOrNestTooDeeplyAreRefused) {
  writeFile("self.OPT", "WORDP Include " + dir + "/self\nWORDP Statistic\n");
  EXPECT_EQ(convert(wholeDocument, {"Include " + dir + "/self"}), ConvNormal);
  EXPECT_TRUE(said("ZENT:W:INCLOOP, Include file ignored, it is already being read: " + dir + "/self.OPT")) << boxes.texts();
  EXPECT_EQ(snapshot.statistic, 1) << "the rest of the file is read";

  // Files 0 to 19, each including the next: the 17th level is refused, and the lines after the
  // refused Include are still read at every level.
  boxes.clear();
  for (int i = 0; i < 20; ++i)
    writeFile("n" + std::to_string(i) + ".OPT",
              "WORDP Include " + dir + "/n" + std::to_string(i + 1) + "\n" + (i == 15 ? "WORDP DumpTree\n" : ""));
  EXPECT_EQ(convert(wholeDocument, {"Include " + dir + "/n0"}), ConvNormal);
  EXPECT_TRUE(said("ZENT:W:INCDEPTH, Include file ignored, nested too deeply: " + dir + "/n16.OPT")) << boxes.texts();
  EXPECT_EQ(snapshot.dumpTree, 1) << "the 16th file is read";
  std::filesystem::remove(snapshot.dumpName);
}

TEST_F(BackEnd, OptionsWithAndWithoutValues) {
  struct Row {
    const char* name;
    std::vector<std::string> options;
    bool hasLog;
    int trace;
    uint32_t traceDepth;
    const char* traceSelect;
  };
  const Row rows[] = {
      {"Log and Trace without values", {"Log", "Trace"}, false, 1, 10000, nullptr},
      {"Trace with a depth", {"Trace 25"}, false, 1, 25, nullptr},
      {"Trace wins over NoTrace", {"NoTrace", "Trace 7"}, false, 1, 7, nullptr},
      {"NoTrace alone", {"NoTrace"}, false, 0, 0, nullptr},
      {"NoLog wins over Log", {"Log x", "NoLog"}, false, 0, 0, nullptr},
      {"TraceSelect with a value", {"TraceSelect abc"}, false, 0, 0, "abc"},
      {"TraceSelect without one", {"TraceSelect"}, false, 0, 0, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(convert(wholeDocument, row.options), ConvNormal);
    EXPECT_EQ(snapshot.hasLog, row.hasLog);
    EXPECT_EQ(snapshot.trace, row.trace);
    if (row.trace) {
      EXPECT_EQ(snapshot.traceDepth, row.traceDepth);
    }
    EXPECT_EQ(snapshot.hasTraceSelect, row.traceSelect != nullptr);
    if (row.traceSelect) {
      EXPECT_EQ(snapshot.traceSelect, row.traceSelect);
    }
  }
  // The log file, once named, gets the banner of the library at its first message.
  EXPECT_EQ(convert(wholeDocument, {"Log " + dir + "/conv", "CharSetDir /x"}), ConvNormal);
  EXPECT_EQ(TEST_F_ReadFile(dir + "/conv.log").substr(0, 27), "\n    This is TALVEN V2.9-6\n");
}

TEST_F(BackEnd, ProgressPoints) {
  const char* const points[] = {"Before Parser", "After Parser", "After Builder", "After Conversion",
                                "After Dispose", "After Close"};
  EXPECT_EQ(convert(wholeDocument, {"Statistic"}), ConvNormal);
  for (const char* point : points) EXPECT_TRUE(saidSomething(point)) << point << "\n" << boxes.texts();
  boxes.clear();
  EXPECT_EQ(convert(wholeDocument, {"Statistic", "NoStatistic"}), ConvNormal);
  for (const char* point : points) EXPECT_FALSE(saidSomething(point)) << point;
  EXPECT_FALSE(saidSomething("Output-File"));
}

// Documents as the kernel hands them out, and what the run makes of them: its status and the tree.
TEST_F(BackEnd, DocumentsAndTheirStatuses) {
  const ScriptStep D{DdifAggDescriptor, ConvNormal}, H{DdifAggHeader, ConvNormal}, S{DdifAggSegment, ConvNormal},
      T{DdifAggText, ConvNormal}, E{DdifAggEndOfSegment, ConvNormal}, X{DdifAggHardDirective, ConvNormal};
  struct Row {
    const char* name;
    std::vector<ScriptStep> steps;
    CdaStatus expected;
  };
  const Row rows[] = {
      {"a whole document", wholeDocument, ConvNormal},
      {"an empty but well-formed document", {D, H, S, E}, ConvNormal},
      {"nested segments", {D, H, S, T, S, T, S, T, E, X, E, T, E}, ConvNormal},
      {"a further aggregate after the root segment is left unread", {D, H, S, T, E, T, T}, ConvNormal},
      {"notes of the toolkit are taken as normal", {D, H, S, {DdifAggText, ConvConvertNote1}, {DdifAggEndOfSegment, ConvConvertNote2}}, ConvNormal},
      // the kernel ends right after the header: its answer is the status
      {"the document ends after the header", {D, H}, ConvEndOfDocument},
      {"the document ends inside the root segment", {D, H, S, T, S, T}, ConvEndOfDocument},
      {"a failing answer inside the root segment", {D, H, S, T, {DdifAggText, ConvNoSpace}, T, E}, ConvNoSpace},
      // this gave ConvNormal: the missing descriptor went unnoticed
      {"no descriptor", {H, S, T, E}, ConvParseFailed},
      {"the header before the descriptor", {H, D, S, T, E}, ConvParseFailed},
      {"no header", {D, S, T, E}, ConvParseFailed},
      {"no root segment", {D, H, T, E}, ConvParseFailed},
      {"nothing at all", {}, ConvEndOfDocument},
  };
  std::string all;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    writeFile("out.wp", oldBytes);
    CdaStatus status = convert(row.steps);
    EXPECT_EQ(status, row.expected);
    // What was read is handed to the writer all the same, but only a whole document replaces the old
    // file: this left the part read in its place.
    std::string tree = snapshot.tree;
    EXPECT_EQ(tree.rfind("SubtreeDescriptor", 0), 0u) << tree;
    EXPECT_EQ(TEST_F_ReadFile(dir + "/out.wp"), status == ConvNormal ? tree : oldBytes);
    EXPECT_EQ(TEST_F_Entries(dir), std::vector<std::string>{"out.wp"});
    const char* name = CDA_F_StatusName(status);
    all += std::string("== ") + row.name + ": " + (name ? name : "?") + "\n" + tree;
  }
  EXPECT_EQ(all, TEST_F_Golden("tests/ddp/golden/documents.txt", all));
}

TEST_F(BackEnd, UnreadOptionsAreReportedOnlyAfterAWriteThatDidNotFail) {
  const std::string invalid = "ZENT:W:INVOPT, Invalid Option: CharSetDir /x";
  // The write fails: what it wrote is not kept, and the unread option is not reported.
  TEST_F_SetWriteMode(TestWriteReturnOne);
  EXPECT_EQ(convert(wholeDocument, {"CharSetDir /x"}), ConvWriteFailed);
  EXPECT_EQ(TEST_F_WriteCalls(), 1);
  EXPECT_NE(snapshot.tree.find("Text \"step 3\""), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  EXPECT_FALSE(said(invalid)) << boxes.texts();
  // A successful write, and a failed parse, report it.
  for (const std::vector<ScriptStep>& steps : {wholeDocument, std::vector<ScriptStep>{{DdifAggHeader, ConvNormal}}}) {
    boxes.clear();
    TEST_F_SetWriteMode(TestWritePrint);
    convert(steps, {"CharSetDir /x"});
    EXPECT_TRUE(said(invalid)) << boxes.texts();
  }
}

TEST_F(BackEnd, DestinationsThatCannotBeWritten) {
  EXPECT_EQ(convert(wholeDocument, {"CharSetDir /x"}, dir + "/no/such/dir/out"), ConvFileError);
  EXPECT_TRUE(said("ZENT:E:OPNDEST, Can't open destination file: " + dir + "/no/such/dir/out.wp")) << boxes.texts();
  EXPECT_TRUE(said("ZENT:I:SYSMSG, No such file or directory")) << boxes.texts();
  EXPECT_EQ(TEST_F_WriteCalls(), 0) << "the write callback is called only when the file opened";
  EXPECT_FALSE(said("ZENT:W:INVOPT, Invalid Option: CharSetDir /x"));
  if (!exists("/dev/full")) GTEST_SKIP() << "no /dev/full to write to";
  // A destination on a full device: the buffered tree fails only at the flush.
  std::filesystem::create_symlink("/dev/full", dir + "/full.wp");
  boxes.clear();
  // this gave ConvNormal: the write callback returned 0, and the close was not checked
  EXPECT_EQ(convert(wholeDocument, {}, "full.wp"), ConvWriteFailed);
  EXPECT_EQ(TEST_F_WriteCalls(), 1);
  EXPECT_TRUE(said("ZENT:E:WRTDEST, Can't write destination file: " + dir + "/full.wp")) << boxes.texts();
  EXPECT_TRUE(said("ZENT:I:SYSMSG, No space left on device")) << boxes.texts();
}

// The document goes to a new file beside the destination, which replaces the old file only when the
// conversion is whole: this wrote over the old file at once, and a failure left what was written.
TEST_F(BackEnd, TheOldDestinationStaysUntilAWholeDocumentReplacesIt) {
  const std::vector<ScriptStep> endsEarly = {{DdifAggDescriptor, ConvNormal}, {DdifAggHeader, ConvNormal},
                                             {DdifAggSegment, ConvNormal}, {DdifAggText, ConvNoSpace}};
  struct Row {
    const char* name;
    TestWriteMode mode;
    const std::vector<ScriptStep>* steps;
    bool throughLink;  // the destination is a symbolic link to the old file
    CdaStatus expected;
    bool replaced;
  };
  const Row rows[] = {
      {"a whole document", TestWritePrint, &wholeDocument, false, ConvNormal, true},
      {"a whole document through a link", TestWritePrint, &wholeDocument, true, ConvNormal, true},
      {"a writer that refuses", TestWriteReturnOne, &wholeDocument, false, ConvWriteFailed, false},
      {"a writer that refuses, through a link", TestWriteReturnOne, &wholeDocument, true, ConvWriteFailed, false},
      {"a fatal message in the writer", TestWriteFatal, &wholeDocument, false, ConvAborted, false},
      {"a document only partly read", TestWritePrint, &endsEarly, false, ConvNoSpace, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string caseDir = dir + "/" + std::to_string(&row - rows);
    ASSERT_TRUE(std::filesystem::create_directories(caseDir + "/real"));
    // The old file is in another directory when a link names it: the new one is made beside the file.
    std::string old = row.throughLink ? caseDir + "/real/kept.wp" : caseDir + "/out.wp";
    writeFile(old.substr(dir.size() + 1), oldBytes);
    ASSERT_EQ(chmod(old.c_str(), 0640), 0);
    if (row.throughLink) std::filesystem::create_symlink("real/kept.wp", caseDir + "/out.wp");
    TEST_F_SetWriteMode(row.mode);
    EXPECT_EQ(convert(*row.steps, {}, caseDir + "/out.wp"), row.expected);
    EXPECT_EQ(snapshot.destinationName, caseDir + "/out.wp") << "the writer sees the destination's name";
    EXPECT_EQ(TEST_F_ReadFile(old), row.replaced ? snapshot.tree : oldBytes);
    EXPECT_EQ(TEST_F_Permissions(old), 0640u) << "a replaced file keeps its permission bits";
    EXPECT_EQ(std::filesystem::is_symlink(caseDir + "/out.wp"), row.throughLink);
    std::vector<std::string> left = {"out.wp", "real"};
    if (row.throughLink) left.push_back("real/kept.wp");
    EXPECT_EQ(TEST_F_Entries(caseDir), left);
  }
}

// A new destination is made as an open would make it: the permission bits the umask leaves.
TEST_F(BackEnd, ANewDestinationTakesTheUmask) {
  mode_t mask = umask(027);
  EXPECT_EQ(convert(wholeDocument), ConvNormal);
  umask(mask);
  EXPECT_EQ(TEST_F_Permissions(dir + "/out.wp"), 0640u);
  EXPECT_EQ(TEST_F_Entries(dir), std::vector<std::string>{"out.wp"});
}

// A device or a FIFO is written as named, without a type: this wrote "/dev/null.wp". A regular file of
// the name still gets the type, and is left alone.
TEST_F(BackEnd, DestinationsThatAreNoRegularFilesAreWrittenAsNamed) {
  ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0600), 0);
  writeFile("letter", oldBytes);
  struct Row {
    const char* name;
    std::string given;
    std::string written;
  };
  const Row rows[] = {
      {"a device", "/dev/null", "/dev/null"},
      {"a FIFO", dir + "/pipe", dir + "/pipe"},
      {"a regular file without a type", dir + "/letter", dir + "/letter.wp"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string received;
    std::thread reader;
    bool fifo = row.given == dir + "/pipe";
    if (fifo)
      reader = std::thread([&] {
        int fd = open(row.given.c_str(), O_RDONLY);
        char buffer[4096];
        ssize_t n;
        while (fd >= 0 && (n = read(fd, buffer, sizeof buffer)) > 0) received.append(buffer, static_cast<size_t>(n));
        if (fd >= 0) close(fd);
      });
    CdaStatus status = convert(wholeDocument, {}, row.given);
    // A run that never opened the FIFO would leave its reader waiting.
    if (fifo && status != ConvNormal) close(open(row.given.c_str(), O_WRONLY | O_NONBLOCK));
    if (reader.joinable()) reader.join();
    EXPECT_EQ(status, ConvNormal);
    EXPECT_EQ(snapshot.destinationName, row.written);
    if (fifo) {
      EXPECT_EQ(received, snapshot.tree);
    }
  }
  struct stat st;
  ASSERT_EQ(stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode)) << "/dev/null is still the device";
  EXPECT_FALSE(exists("/dev/null.wp"));
  EXPECT_EQ(TEST_F_ReadFile(dir + "/letter"), oldBytes);
  EXPECT_EQ(TEST_F_ReadFile(dir + "/letter.wp"), snapshot.tree);
  EXPECT_EQ(TEST_F_Entries(dir), (std::vector<std::string>{"letter", "letter.wp", "pipe"}));
}

TEST_F(BackEnd, AbnormalEndsInTheWriteCallback) {
  struct Row {
    const char* name;
    TestWriteMode mode;
    const char* message;
    size_t count;
  };
  const Row rows[] = {
      {"a fatal message", TestWriteFatal, "ZENT:F:WRITERGAVEUP, writer gave up", 1},
      {"the fifth internal error in a row", TestWriteInternal, "ZENT:E:WRITERLOST, writer lost its way", 5},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    boxes.clear();
    TEST_F_SetWriteMode(row.mode);
    EXPECT_EQ(convert(wholeDocument, {"CharSetDir /x"}), ConvAborted);
    size_t count = 0;
    for (const RecordedBox& b : boxes.boxes()) count += b.text == row.message;
    EXPECT_EQ(count, row.count) << boxes.texts();
    EXPECT_TRUE(said("ZENT:I:PROGTERM, Program terminated abnormally")) << boxes.texts();
    // this reported the unread option: a write that unwound counted as one that succeeded
    EXPECT_FALSE(said("ZENT:W:INVOPT, Invalid Option: CharSetDir /x")) << "the write did not succeed";
    // The file the framework opened is closed and removed; the writer's state is gone (the fixture
    // counts blocks and open files at the end).
    EXPECT_TRUE(std::filesystem::is_empty(dir));
    EXPECT_EQ(CDA_F_LiveBlocks(), blocksBefore);
    EXPECT_EQ(openDescriptors(), descriptorsBefore);
  }
}

// Exhausted toolkit memory at any item read ends the run: nothing is written, nothing is left.
TEST_F(BackEnd, NoMemoryAtEveryItemRead) {
  const std::vector<ScriptStep> nested = {
      {DdifAggDescriptor, ConvNormal}, {DdifAggHeader, ConvNormal},      {DdifAggSegment, ConvNormal},
      {DdifAggText, ConvNormal},       {DdifAggSegment, ConvNormal},     {DdifAggCharSetText, ConvNormal},
      {DdifAggText, ConvNormal},       {DdifAggEndOfSegment, ConvNormal}, {DdifAggText, ConvNormal},
      {DdifAggEndOfSegment, ConvNormal}};
  int aborted = 0;
  for (unsigned long nth = 1; nth < 200; ++nth) {
    SCOPED_TRACE("CDALOCATEITEM " + std::to_string(nth));
    boxes.clear();
    CDA_F_FailCall(CdaOpLocate, nth, ConvNoMemory);
    CdaStatus status = convert(nested);
    CDA_F_ClearFailures();
    if (status == ConvNormal) break;
    ++aborted;
    EXPECT_EQ(status, ConvAborted);
    EXPECT_TRUE(said("ZENT:F:ALLOCFAIL, Virtual memory is totally exhausted")) << boxes.texts();
    EXPECT_FALSE(exists(dir + "/out.wp")) << "no destination file is created";
    EXPECT_EQ(CDA_F_LiveBlocks(), blocksBefore);
  }
  EXPECT_GE(aborted, 5) << "every segment's type name and every text is read through CDALOCATEITEM";
}

// Every allocation of the conversion failing in turn: the run ends one way or another, and leaves
// nothing behind. Past the last allocation of a run, the runs end normally.
TEST_F(BackEnd, EveryAllocationFailingInTurn) {
  int aborted = 0, normalInARow = 0;
  for (unsigned long nth = 1; normalInARow < 300; ++nth) {
    SCOPED_TRACE("allocation " + std::to_string(nth));
    TEST_F_SetWriteMode(TestWritePrint);
    writeFile("out.wp", oldBytes);
    CDA_F_FailAllocation(nth);
    CdaStatus status = convert(wholeDocument);
    CDA_F_FailAllocation(0);
    // Memory running out anywhere leaves the old file as it was, and nothing beside it.
    if (status != ConvNormal) {
      EXPECT_EQ(TEST_F_ReadFile(dir + "/out.wp"), oldBytes);
    }
    EXPECT_EQ(TEST_F_Entries(dir), std::vector<std::string>{"out.wp"});
    normalInARow = status == ConvNormal ? normalInARow + 1 : 0;
    aborted += status == ConvAborted;
    if (status == ConvAborted) {
      EXPECT_TRUE(saidSomething("ZENT:F:OUTOFMEM, unable to allocate ")) << boxes.texts();
    }
    // this left blocks behind: the tree manager's state, the document information and nodes that
    // were half made when the allocation failed
    EXPECT_EQ(CDA_F_LiveBlocks(), blocksBefore);
    EXPECT_EQ(openDescriptors(), descriptorsBefore);
    std::filesystem::remove(dir + "/out.wp");
    boxes.clear();
  }
  EXPECT_GT(aborted, 10);
}

}  // namespace
}  // namespace be
