// Failure sweeps over whole conversions: every pair of front end and back end on one small document per
// source format, with each toolkit allocation failing in turn and each toolkit call failing in turn, and
// each reader alone under every failing allocation. Every run must end with a failure the kernel knows
// (or ConvNormal where the failure is absorbed), leaving no block and no aggregate behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "allg/cbo.h"
#include "allg/cei.h"
#include "allg/cms.h"
#include "allg/ctm.h"
#include "ddif/ddb.h"
#include "platform/cda/cda.h"
#include "rtf/rtp.h"
#include "tests/support/message_recorder.h"
#include "tests/w5/w5_writer.h"
#include "w5/w5p.h"
#include "wp/wpp.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif
#include "tests/support/leak_check.h"

namespace {

// Small documents that still reach most of each reader: styles, notes, headers, a table, character runs,
// and in the RTF one, two pictures (a metafile referred to as it is, a Macintosh picture converted for the
// reference), written to image files in the documents' directory.
const char* const RtfDocument =
    "{\\rtf1\\ansi\\deff0\\deflang1033{\\fonttbl{\\f0\\froman Times;}{\\f1\\fswiss Arial;}}"
    "{\\colortbl;\\red255\\green0\\blue0;}"
    "{\\stylesheet{\\s0 Normal;}{\\s1\\b\\f1 Heading;}}"
    "{\\info{\\title Small}{\\author Someone}}"
    "{\\header H\\par}"
    "\\pard\\s1 Title\\par\\pard Text {\\b bold} {\\i\\cf1 red}{\\footnote N\\par} x\\tab y\\par"
    "\\trowd\\cellx1000\\cellx2000\\intbl A\\cell B\\cell\\row\\pard\\par"
    "\\pard{\\*\\bkmkstart here}Marked{\\*\\bkmkend here} {\\xe {\\v entry}}\\par"
    "\\pard\\tx720\\tx1440 A\\tab B\\par\\pard\\fi-360\\li720 Hanging\\par"
    "\\pard{\\pict\\wmetafile8\\picw100\\pich100\\picwgoal1440\\pichgoal1440 "
    "0100090000030a0000000000050000000b0200000000030000000000}\\par"
    "\\pard{\\pict\\macpict\\picw100\\pich100\\picwgoal1440\\pichgoal1440 000a0000000000640064ff}\\par"
    "\\pard\\qc Centred\\par}";

w5w::Bytes wordDocument() {
  using namespace w5w;
  Doc d;
  d.body = text("Head\r\nBody \x01\xc4\xc4\t\x0b\r\nBold end\r\nTitle\r\n");
  d.paras = {{6, pap({{W5PapRunningHead, W5HeadOdd | W5HeadEven | W5HeadFirst, 1}}), false}, {12, {}, true},
             {10, {}, true}, {7, pap({{W5PapOutline, 1, 1}}), false}};
  d.chars = {{18, {}, true}, {10, chp({{W5ChpStyle, style(true, false, 24), 1}}), false}, {7, {}, true}};
  d.sections = {{static_cast<uint32_t>(d.body.size()) + 1, sep({{W5SepFlags, W5SepPageNumbers, 1}})}};
  return d.bytes();
}

struct Documents {
  std::string dir, wp, w5, rtf;
  ~Documents() {
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }
};

// Written once for the whole program, removed at its end.
const Documents& documents() {
  static const Documents docs = [] {
    Documents d;
    d.dir = TEST_F_TempDir();
    d.wp = std::string(VANDRX_SOURCE_DIR) + "/samples/sample.wp";
    d.w5 = d.dir + "/small.doc";
    d.rtf = d.dir + "/small.rtf";
    w5w::Bytes w5 = wordDocument();
    FILE* f = std::fopen(d.w5.c_str(), "wb");
    if (f) {
      std::fwrite(w5.data(), 1, w5.size(), f);
      std::fclose(f);
    }
    f = std::fopen(d.rtf.c_str(), "wb");
    if (f) {
      std::fputs(RtfDocument, f);
      std::fclose(f);
    }
    return d;
  }();
  return docs;
}

// Each run makes picture files of its own and leaves those of earlier runs alone: they are removed after
// each run, so that the names of one run do not pile up for the next.
void removeRunFiles() {
  const Documents& d = documents();
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(d.dir, error)) {
    std::string path = entry.path().string();
    if (path != d.w5 && path != d.rtf) std::filesystem::remove_all(entry.path(), error);
  }
}

struct Pair {
  const char* name;
  const char* frontEnd;
  const char* backEnd;
  std::string Documents::*source;
  const char* destination;
};

void PrintTo(const Pair& pair, std::ostream* out) { *out << pair.name; }

const Pair pairs[] = {
    {"wp_to_wp", "TALVEN", "TALMOX", &Documents::wp, "out.wp"},
    {"wp_to_w5", "TALVEN", "SEPMOX", &Documents::wp, "out.doc"},
    {"wp_to_rtf", "TALVEN", "KIMX", &Documents::wp, "out.rtf"},
    {"w5_to_wp", "SEPVEN", "TALMOX", &Documents::w5, "out.wp"},
    {"w5_to_w5", "SEPVEN", "SEPMOX", &Documents::w5, "out.doc"},
    {"w5_to_rtf", "SEPVEN", "KIMX", &Documents::w5, "out.rtf"},
    {"rtf_to_wp", "KIVN", "TALMOX", &Documents::rtf, "out.wp"},
    {"rtf_to_w5", "KIVN", "SEPMOX", &Documents::rtf, "out.doc"},
    {"rtf_to_rtf", "KIVN", "KIMX", &Documents::rtf, "out.rtf"},
};

// Runs that may still go wrong, each with its reason; a run found here is reported, not failed.
struct KnownFault {
  const char* pair;
  const char* sweep;  // "allocation" or a toolkit call's name
  unsigned long nth;
  const char* reason;
};
const std::vector<KnownFault> knownFaults = {};

bool known(const char* pair, const std::string& sweep, unsigned long nth) {
  for (const KnownFault& k : knownFaults)
    if (sweep == k.sweep && k.nth == nth && std::string(pair) == k.pair) return true;
  return false;
}

bool acceptable(CdaStatus status) { return status == ConvAborted || status == ConvNoMemory || status == ConvNormal; }

std::string statusText(CdaStatus status) {
  const char* name = CDA_F_StatusName(status);
  if (name) return name;
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%08X", status);
  return buffer;
}

struct Sweep : ::testing::TestWithParam<Pair> {
  // Each converter library shows its message boxes on standard error: thousands of them in a sweep,
  // so standard error is set aside while the sweep runs.
  int savedError = -1;
  std::string output;

  void SetUp() override {
    std::fflush(stderr);
    savedError = dup(2);
    int quiet = open("/dev/null", O_WRONLY);
    if (quiet >= 0) {
      dup2(quiet, 2);
      close(quiet);
    }
#if defined(__SANITIZE_ADDRESS__)
    // What the sanitizers find still reaches the real standard error.
    if (savedError >= 0) __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<intptr_t>(savedError)));
#endif
    setenv("CDA_LIBRARY_PATH", VANDRX_LIBRARY_DIR, 1);
    CDA_F_ClearFailures();
    CDA_F_FailAllocation(0);
    output = documents().dir + "/" + GetParam().destination;
  }
  void TearDown() override {
    CDA_F_ClearFailures();
    CDA_F_FailAllocation(0);
    CDA_F_LogCalls(false);
    CDA_F_ResetCallLog();
    std::remove(output.c_str());
    if (savedError >= 0) {
      dup2(savedError, 2);
#if defined(__SANITIZE_ADDRESS__)
      __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<intptr_t>(2)));
#endif
      close(savedError);
    }
  }

  CdaStatus convert() {
    CdaRun run;
    run.frontEnd = GetParam().frontEnd;
    run.backEnd = GetParam().backEnd;
    run.input = documents().*GetParam().source;
    run.output = output;
    run.options = {"ImagePath=" + documents().dir};
    std::string error;
    CdaStatus status = CDA_F_Convert(run, &error);
    removeRunFiles();
    EXPECT_EQ(error, "");
    return status;
  }

  // The conversion without failures; the sweeps are only meaningful on a document that converts.
  bool converts() {
    CdaStatus status = convert();
    if (status == ConvNormal) return true;
    ADD_FAILURE() << "the document does not convert: " << statusText(status);
    return false;
  }

  // One run with a failure armed by arm(); false when it went wrong (and was not a known fault).
  template <typename Arm>
  bool failingRun(const std::string& sweep, unsigned long nth, Arm arm) {
    unsigned long blocks = CDA_F_LiveBlocks();
    unsigned long aggregates = CDA_F_LiveAggregates();
    arm();
    TEST_LEAK_CHECK_OFF();
    CdaStatus status = convert();
    TEST_LEAK_CHECK_ON();
    CDA_F_ClearFailures();
    CDA_F_FailAllocation(0);
    unsigned long blocksLeft = CDA_F_LiveBlocks() - blocks;
    unsigned long aggregatesLeft = CDA_F_LiveAggregates() - aggregates;
    bool good = acceptable(status) && blocksLeft == 0 && aggregatesLeft == 0;
    if (good) return true;
    if (known(GetParam().name, sweep, nth)) {
      std::printf("known fault: %s %s %lu\n", GetParam().name, sweep.c_str(), nth);
      return true;
    }
    ADD_FAILURE() << GetParam().name << ": " << sweep << " failing at call " << nth << " ended "
                  << statusText(status) << " with " << blocksLeft << " blocks and " << aggregatesLeft
                  << " aggregates left";
    return false;
  }
};

TEST_P(Sweep, EveryFailingAllocationEndsCleanly) {
  unsigned long first = CDA_F_Allocations();
  ASSERT_TRUE(converts());
  unsigned long count = CDA_F_Allocations() - first;
  ASSERT_GT(count, 0u);
  int faults = 0;
  for (unsigned long n = 1; n <= count && faults < 10; ++n)
    if (!failingRun("allocation", n, [n] { CDA_F_FailAllocation(n); })) ++faults;
  std::printf("%s: %lu allocation runs\n", GetParam().name, count);
}

TEST_P(Sweep, EveryFailingToolkitCallEndsCleanly) {
  CDA_F_ResetCallLog();
  CDA_F_LogCalls(true);
  bool ok = converts();
  CDA_F_LogCalls(false);
  ASSERT_TRUE(ok);
  unsigned long counts[CdaOperationCount] = {};
  for (const CdaCall& call : CDA_F_CallLog()) ++counts[call.operation];
  CDA_F_ResetCallLog();
  unsigned long runs = 0;
  for (int op = CdaOpAny + 1; op < CdaOperationCount; ++op) {
    auto operation = static_cast<CdaOperation>(op);
    int faults = 0;
    for (unsigned long n = 1; n <= counts[op] && faults < 10; ++n, ++runs)
      if (!failingRun(CDA_F_OperationName(operation), n,
                      [operation, n] { CDA_F_FailCall(operation, n, ConvNoMemory); }))
        ++faults;
  }
  std::printf("%s: %lu failing-call runs\n", GetParam().name, runs);
}

INSTANTIATE_TEST_SUITE_P(Pairs, Sweep, ::testing::ValuesIn(pairs),
                         [](const ::testing::TestParamInfo<Pair>& info) { return std::string(info.param.name); });

// Each reader alone, as the framework calls it: the fatal message of a failed allocation unwinds to the
// recovery point, then the reader is released and the tree freed.
struct Reader {
  const char* name;
  ReadCallback read;
  DisposeCallback release;
  std::string Documents::*source;
};

void PrintTo(const Reader& reader, std::ostream* out) { *out << reader.name; }

const Reader readers[] = {
    {"wp", WPP_F_ReadDocument, WPP_F_Dispose, &Documents::wp},
    {"w5", W5P_F_ReadDocument, W5P_F_Dispose, &Documents::w5},
    {"rtf", RTP_F_ReadDocument, RTP_F_Dispose, &Documents::rtf},
};

struct ReaderSweep : ::testing::TestWithParam<Reader> {
  MessageRecorder boxes;
  void TearDown() override { CDA_F_FailAllocation(0); }

  // Reads the document once, failing the nth allocation when nth is not 0; answers the read's result.
  int16_t read(unsigned long nth, bool recover) {
    CnvContext* context = CBO_F_NewContext();
    CMS_F_Init(context, nullptr, nullptr, nullptr);
    CBO_F_InitOptions(context);
    std::string imagePath = "ImagePath " + documents().dir;
    CBO_F_SetOption(context, imagePath.c_str(), static_cast<uint32_t>(imagePath.size()));
    CTM_F_Init(context);
    CEI_F_Init(context);
    std::string path = documents().*GetParam().source;
    FILE* stream = std::fopen(path.c_str(), "rb");
    EXPECT_NE(stream, nullptr) << path;
    CtmNode* root = nullptr;
    int16_t result = -1;
    int point = 0;
    if (recover) context->recoveryPoint = &point;
    CDA_F_FailAllocation(nth);
    if (stream) {
      try {
        result = GetParam().read(stream, path.c_str(), &root, context);
      } catch (const CmsRecovery& recovery) {
        result = static_cast<int16_t>(-recovery.value);
      }
      std::fclose(stream);
    }
    CDA_F_FailAllocation(0);
    context->recoveryPoint = nullptr;
    GetParam().release(context);
    if (root) CTM_F_DisposeTree(context, root);
    removeRunFiles();
    CEI_F_Exit(context);
    CTM_F_Exit(context);
    CBO_F_FreeOptions(context, 0);
    CMS_F_Exit(context, 1);
    CBO_F_FreeContext(context);
    boxes.clear();
    return result;
  }
};

// The reads run in an empty directory of their own: a picture must reach the ImagePath directory even
// when an allocation fails, never the current directory.
struct InEmptyDirectory {
  std::filesystem::path saved = std::filesystem::current_path();
  std::string dir = TEST_F_TempDir();
  InEmptyDirectory() { std::filesystem::current_path(dir); }
  ~InEmptyDirectory() {
    std::filesystem::current_path(saved);
    std::filesystem::remove_all(dir);
  }
  bool empty() const { return std::filesystem::is_empty(dir); }
};

TEST_P(ReaderSweep, EveryFailingAllocationLeavesNothing) {
  documents();
  InEmptyDirectory here;
  unsigned long blocks = CDA_F_LiveBlocks();
  unsigned long first = CDA_F_Allocations();
  ASSERT_EQ(read(0, false), 0);
  unsigned long count = CDA_F_Allocations() - first;
  ASSERT_EQ(CDA_F_LiveBlocks(), blocks);
  ASSERT_GT(count, 0u);
  for (bool recover : {false, true}) {
    int faults = 0;
    for (unsigned long n = 1; n <= count && faults < 10; ++n) {
      TEST_LEAK_CHECK_OFF();
      read(n, recover);
      TEST_LEAK_CHECK_ON();
      unsigned long left = CDA_F_LiveBlocks() - blocks;
      if (left != 0) {
        ADD_FAILURE() << GetParam().name << (recover ? " with" : " without") << " a recovery point: allocation "
                      << n << " failing left " << left << " blocks";
        ++faults;
      }
      blocks = CDA_F_LiveBlocks();
    }
  }
  EXPECT_TRUE(here.empty()) << "a file was written to the current directory";
}

INSTANTIATE_TEST_SUITE_P(Readers, ReaderSweep, ::testing::ValuesIn(readers),
                         [](const ::testing::TestParamInfo<Reader>& info) { return std::string(info.param.name); });

}  // namespace
