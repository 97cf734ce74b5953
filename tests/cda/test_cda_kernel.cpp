// Tests of the converter kernel with the scripted front end and the recording back end.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/cda/ddv.h"
#include "platform/cda/cda.h"
#include "tests/doubles/doubles.h"

namespace {

// The kernel looks beside the executable unless told otherwise; the doubles lie beside the
// libraries, which the test has loaded already, so their own directory is the one to name.
static void pointKernelAtDoubles() {
  const char* given = std::getenv("CDA_LIBRARY_PATH");
  // An empty variable counts as not given, so only a path with content is left as it is.
  if (given && *given) return;
  Dl_info info{};
  // dladdr reports which loaded object contains an address and returns 0 when it finds none. A
  // function of the front end double therefore leads to the file it was loaded from.
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&SCRIPTFE_F_SetScript), &info), 0);
  std::string path = info.dli_fname;
  // Cuts the path at its last slash, so /build/lib/libSCRIPTFE.so gives /build/lib. The final 1
  // allows overwriting; without it a variable that is set but empty would stay empty.
  setenv("CDA_LIBRARY_PATH", path.substr(0, path.rfind('/')).c_str(), 1);
}

struct Kernel : ::testing::Test {
  unsigned long aggregatesBefore = 0;
  unsigned long blocksBefore = 0;
  // Library names stand without the lib prefix and the .so ending, which the kernel adds. The
  // tests change only what they need in this description, and the first one expects both ends to
  // receive the options exactly as listed here.
  CdaRun run{"SCRIPTFE", "RECORDBE", "in.doc", "out.wp", {"Log conv.log", "Statistic"}};

  void SetUp() override {
    pointKernelAtDoubles();
    // The live counts are taken before the test runs and compared as differences, so whatever was
    // alive earlier in the process does not matter.
    aggregatesBefore = CDA_F_LiveAggregates();
    blocksBefore = CDA_F_LiveBlocks();
    // The record outlives a single test, so it is reset here; otherwise checks such as entryCalls
    // being 0 or 1 would count earlier conversions.
    RECORDBE_F_Reset(2);
  }
  // Runs after the test body has ended, so a test that makes its own root has to delete it before
  // it returns.
  void TearDown() override {
    EXPECT_EQ(CDA_F_LiveAggregates(), aggregatesBefore) << "aggregates left";
    EXPECT_EQ(CDA_F_LiveBlocks(), blocksBefore) << "toolkit blocks left";
  }
};

struct Expected {
  uint16_t type;
  CdaStatus status;
  // Handle values cannot be foretold, so a row says only whether a handle other than 0 came with
  // the pull.
  bool hasAggregate;
};

static void expectPulls(const std::vector<RecordedPull>& pulls, const std::vector<Expected>& expected) {
  // A mismatch has to stop the helper here, because the loop uses one index for both lists.
  ASSERT_EQ(pulls.size(), expected.size());
  for (size_t i = 0; i < pulls.size(); ++i) {
    SCOPED_TRACE("pull " + std::to_string(i + 1));
    EXPECT_EQ(pulls[i].type, expected[i].type);
    EXPECT_EQ(pulls[i].status, expected[i].status);
    EXPECT_EQ(pulls[i].handle != 0, expected[i].hasAggregate);
  }
}

TEST_F(Kernel, BackEndPullsTheFrontEndsStreamToTheEnd) {
  // The list holds one type and status for each pull, and the last argument is the status of the
  // front end's entry itself. These steps open two segments and close both.
  SCRIPTFE_F_SetScript({{DdifAggDescriptor, ConvNormal},
                        {DdifAggHeader, ConvNormal},
                        {DdifAggSegment, ConvNormal},
                        {DdifAggText, ConvNormal},
                        {DdifAggSegment, ConvNormal},
                        {DdifAggEndOfSegment, ConvNormal},
                        {DdifAggEndOfSegment, ConvNormal}},
                       ConvNormal);
  std::string error;
  EXPECT_EQ(CDA_F_Convert(run, &error), ConvNormal);
  EXPECT_EQ(error, "");
  const BackEndRecord& back = RECORDBE_F_Record();
  // Seven pulls come from the script. The three after it each give an end of segment without an
  // aggregate and with ConvEndOfDocument, so pulling beyond the end is allowed and repeats the
  // same answer.
  expectPulls(back.pulls, {{DdifAggDescriptor, ConvNormal, true},
                           {DdifAggHeader, ConvNormal, true},
                           {DdifAggSegment, ConvNormal, true},
                           {DdifAggText, ConvNormal, true},
                           {DdifAggSegment, ConvNormal, true},
                           {DdifAggEndOfSegment, ConvNormal, false},
                           {DdifAggEndOfSegment, ConvNormal, false},
                           {DdifAggEndOfSegment, ConvEndOfDocument, false},
                           {DdifAggEndOfSegment, ConvEndOfDocument, false},
                           {DdifAggEndOfSegment, ConvEndOfDocument, false}});
  // The back end reads the front end's aggregates, and finds the handed segments' definitions in its root.
  EXPECT_EQ(back.pulls[3].text, "step 3");
  // The numbers in the texts are positions in the script counted from 0, like the index into
  // pulls: the third step is a segment and carries Segment 2.
  EXPECT_EQ(back.pulls[2].text, "Segment 2");
  EXPECT_TRUE(back.pulls[2].definitionFound);
  EXPECT_TRUE(back.pulls[4].definitionFound);

  const ScriptRecord& front = SCRIPTFE_F_Record();
  EXPECT_EQ(front.entryCalls, 1u);
  EXPECT_EQ(front.closeCalls, 1u);
  // Equal counts show that the kernel passes every pull on to the front end, those after the end
  // included, and makes none of its own.
  EXPECT_EQ(front.getAggrCalls, back.pulls.size());
  EXPECT_EQ(front.sourceName, "in.doc");
  EXPECT_EQ(front.options, run.options);
  EXPECT_EQ(back.entryCalls, 1u);
  EXPECT_EQ(back.marker, 1u);
  EXPECT_EQ(back.destinationName, "out.wp");
  EXPECT_EQ(back.options, run.options);
}

TEST_F(Kernel, HandleTypeAndStatusPassUnchanged) {
  // Two statuses other than normal are mixed in: the note on the header lets the stream go on,
  // while the failure on the text is the last step of the script.
  SCRIPTFE_F_SetScript({{DdifAggDescriptor, ConvNormal},
                        {DdifAggHeader, ConvConvertNote1},
                        {DdifAggSegment, ConvNormal},
                        {DdifAggText, ConvParseFailed}},
                       ConvNormal);
  std::string error;
  // The failure wins although the pulls after it return ConvEndOfDocument. Its pull still carries
  // a handle, so a failing status does not clear the aggregate.
  EXPECT_EQ(CDA_F_Convert(run, &error), ConvParseFailed) << "the back end's status is the conversion's";
  expectPulls(RECORDBE_F_Record().pulls, {{DdifAggDescriptor, ConvNormal, true},
                                          {DdifAggHeader, ConvConvertNote1, true},
                                          {DdifAggSegment, ConvNormal, true},
                                          {DdifAggText, ConvParseFailed, true},
                                          {DdifAggEndOfSegment, ConvEndOfDocument, false},
                                          {DdifAggEndOfSegment, ConvEndOfDocument, false}});
  EXPECT_EQ(SCRIPTFE_F_Record().closeCalls, 1u);
}

TEST_F(Kernel, FailedFrontEndEntryEndsTheConversion) {
  SCRIPTFE_F_SetScript({{DdifAggDescriptor, ConvNormal}}, ConvFileError);
  std::string error;
  EXPECT_EQ(CDA_F_Convert(run, &error), ConvFileError);
  // The back end is entered only after the front end's entry has succeeded.
  EXPECT_EQ(RECORDBE_F_Record().entryCalls, 0u);
  EXPECT_EQ(SCRIPTFE_F_Record().closeCalls, 0u) << "a failing entry has closed itself";
}

TEST_F(Kernel, MissingLibrariesAreNamed) {
  struct Row {
    const char* name;
    const char* frontEnd;
    const char* backEnd;
    const char* said;
  };
  // Only the start of each loading message is compared, since the directory that follows depends
  // on the machine. The last row is refused for its form: a name with a path in it is not looked
  // up as a library.
  const Row rows[] = {
      {"front end", "NOSUCHFE", "RECORDBE", "cannot load libNOSUCHFE.so from "},
      {"back end", "SCRIPTFE", "NOSUCHBE", "cannot load libNOSUCHBE.so from "},
      {"a path for a name", "../SCRIPTFE", "RECORDBE", "not a converter library name: \"../SCRIPTFE\""},
  };
  SCRIPTFE_F_SetScript({}, ConvNormal);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row works on a copy, so a bad name from one row cannot reach the next.
    CdaRun bad = run;
    bad.frontEnd = row.frontEnd;
    bad.backEnd = row.backEnd;
    std::string error;
    EXPECT_EQ(CDA_F_Convert(bad, &error), ConvLibraryNotLoaded);
    EXPECT_NE(error.find(row.said), std::string::npos) << error;
  }
  // One count covers all rows. In the second row the front end can be loaded and is still not
  // entered, so both libraries must be found before either one runs.
  EXPECT_EQ(SCRIPTFE_F_Record().entryCalls, 0u) << "nothing runs when a library is missing";
}

TEST_F(Kernel, UnknownSymbolIsNamed) {
  std::string error;
  EXPECT_EQ(CDA_F_LoadSymbol("SCRIPTFE", "NOSUCHENTRY", &error), nullptr);
  EXPECT_EQ(error, "libSCRIPTFE.so has no entry NOSUCHENTRY");
  // The same library does have this entry, so the null result above came from the entry's name and
  // not from a failure to load the library.
  EXPECT_NE(CDA_F_LoadSymbol("SCRIPTFE", "WEP", &error), nullptr);
}

TEST_F(Kernel, ConvertAggregateOutsideAConversionIsRefused) {
  // The handle starts as 99 so that the 0 expected below proves the refused call cleared it.
  CdaHandle root = 0, handle = 99;
  uint16_t type = 0;
  ASSERT_EQ(CDACREATEROOTAGGREGATE(0, 0, 0, nullptr, DdifAggRoot, &root), ConvNormal);
  // The root is real; what is missing is a running conversion behind the second argument.
  EXPECT_EQ(CDACONVERTAGGREGATE(root, 0x7FFFFFF0u, &handle, &type), ConvInvalidArgument);
  EXPECT_EQ(handle, 0u);
  EXPECT_EQ(type, DdifAggEndOfSegment);
  // Without this the fixture's count of live aggregates would be too high at the end.
  CDADELETEROOTAGGREGATE(root);
}

TEST_F(Kernel, StreamDumpShowsWhatTheFrontEndHandsOut) {
  SCRIPTFE_F_SetScript({{DdifAggDescriptor, ConvNormal},
                        {DdifAggHeader, ConvNormal},
                        {DdifAggSegment, ConvNormal},
                        {DdifAggText, ConvNormal},
                        {DdifAggHardDirective, ConvNormal},
                        {DdifAggEndOfSegment, ConvNormal}},
                       ConvNormal);
  std::string dump, error;
  // The result is ConvNormal although the last pull reports ConvEndOfDocument, because the script
  // has closed the segment it opened. The dump stops at the first such pull, so the six steps give
  // seven lines starting with GETAGGR.
  EXPECT_EQ(CDA_F_DumpConversion(run, &dump, &error), ConvNormal);
  // Numbers run on through the whole stream: the segment in step 3 brings its attributes and type
  // definition as #4 and #5, so the text of step 4 is #6.
  EXPECT_EQ(dump,
            "GETAGGR 1: DdifAggDescriptor #1 ConvNormal\n"
            "  #1 DdifAggDescriptor\n"
            "    DdifItemDescriptorFormatTag = \"DDIF$\"\n"
            "GETAGGR 2: DdifAggHeader #2 ConvNormal\n"
            "  #2 DdifAggHeader\n"
            "    DdifItemHeaderDate = \"19990102030405\"\n"
            "GETAGGR 3: DdifAggSegment #3 ConvNormal\n"
            "  #3 DdifAggSegment\n"
            "    DdifItemSegmentTypeName = \"Segment 2\"\n"
            "    DdifItemSegmentAttributes = #4\n"
            "      #4 DdifAggSegmentAttributes\n"
            "        DdifItemSegAttrTypeDefs = #5\n"
            "          #5 DdifAggTypeDefinition\n"
            "            DdifItemTypeName = \"SEGMENT 2\"\n"
            "GETAGGR 4: DdifAggText #6 ConvNormal\n"
            "  #6 DdifAggText\n"
            "    DdifItemTextContent = \"step 3\" add-info 1\n"
            "GETAGGR 5: DdifAggHardDirective #7 ConvNormal\n"
            "  #7 DdifAggHardDirective\n"
            "GETAGGR 6: DdifAggEndOfSegment none ConvNormal\n"
            "GETAGGR 7: DdifAggEndOfSegment none ConvEndOfDocument\n");
  EXPECT_EQ(SCRIPTFE_F_Record().closeCalls, 1u);
  EXPECT_EQ(SCRIPTFE_F_Record().positionCalls, 1u);
}

TEST_F(Kernel, StreamDumpToAFileIsTheSameTextAsInAString) {
  // A long stream, so the dump runs through many steps and releases as it goes, over several
  // pages of the handle table.
  std::vector<ScriptStep> steps = {{DdifAggDescriptor, ConvNormal}, {DdifAggHeader, ConvNormal},
                                   {DdifAggSegment, ConvNormal}};
  // Counts the segments still to be closed, starting with the one already in the list.
  int open = 1;
  for (int i = 0; i < 30000; ++i) {
    // Every seventh step opens a segment that nothing closes until the end: 4286 of the 30000, for
    // i = 0, 7 and so on up to 29995. With the first one, 4287 segments lie inside each other.
    steps.push_back({i % 7 ? DdifAggText : DdifAggSegment, ConvNormal});
    if (i % 7 == 0) ++open;
  }
  // Adds one end for each open segment, which makes 34290 steps in all. Without the ends the
  // stream would stop early and the status would not be ConvNormal.
  for (; open > 0; --open) steps.push_back({DdifAggEndOfSegment, ConvNormal});
  std::string inString, error;
  SCRIPTFE_F_SetScript(steps, ConvNormal);
  EXPECT_EQ(CDA_F_DumpConversion(run, &inString, &error), ConvNormal) << error;
  FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  // The script is set again because the first dump has already run through it.
  SCRIPTFE_F_SetScript(steps, ConvNormal);
  EXPECT_EQ(CDA_F_DumpConversion(run, file, &error), ConvNormal) << error;
  std::rewind(file);
  std::string written(inString.size() + 1, '\0');
  written.resize(std::fread(written.data(), 1, written.size(), file));
  std::fclose(file);
  EXPECT_EQ(written, inString);
  // Three steps come before the loop, so pull 30003 is i = 29999. That leaves 4 when divided by 7
  // and is therefore a text, which proves the long stream was followed to the end of the loop.
  EXPECT_NE(inString.find("GETAGGR 30003: DdifAggText #"), std::string::npos);
}

TEST_F(Kernel, StreamDumpThatCannotBeWrittenFails) {
  // This gave ConvNormal, as the dump went to a string that the command line printed unchecked.
  FILE* full = std::fopen("/dev/full", "w");
  if (!full) GTEST_SKIP() << "no /dev/full here";
  SCRIPTFE_F_SetScript({{DdifAggDescriptor, ConvNormal}, {DdifAggHeader, ConvNormal}}, ConvNormal);
  std::string error;
  // The script opens no segment, so with a working file the status would be ConvEndOfDocument; the
  // failed write takes its place.
  EXPECT_EQ(CDA_F_DumpConversion(run, full, &error), ConvWriteFailed);
  std::fclose(full);
  EXPECT_EQ(SCRIPTFE_F_Record().closeCalls, 1u) << "the front end is closed all the same";
}

TEST_F(Kernel, StreamDumpOfAStreamThatEndsEarlyKeepsItsStatus) {
  // The stream stops after the header, before any segment has been opened.
  SCRIPTFE_F_SetScript({{DdifAggDescriptor, ConvNormal}, {DdifAggHeader, ConvNormal}}, ConvNormal);
  std::string dump, error;
  EXPECT_EQ(CDA_F_DumpConversion(run, &dump, &error), ConvEndOfDocument);
  // The closing pull is still in the string, so the dump is handed over even when the status is
  // not ConvNormal.
  EXPECT_NE(dump.find("GETAGGR 3: DdifAggEndOfSegment none ConvEndOfDocument\n"), std::string::npos) << dump;
}

}  // namespace
