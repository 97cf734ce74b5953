// Tests of the message router: line format, log file, message boxes, internal-error runs and fatal ends.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "allg/cbo.h"
#include "allg/cms.h"
#include "platform/cda/cda.h"
#include "tests/support/message_recorder.h"

CMS_MESSAGE(TST__InvOpt, SevWarning, CmsScreenLog, 0, "Invalid Option: %s");
CMS_MESSAGE(TST__Fatal, SevFatal, CmsScreenLog, 0, "it is over");
CMS_MESSAGE(TST__Silent0, SevFatal, 0, 0, "never shown");
CMS_MESSAGE(TST__Internal, SevError, CmsScreenLog, CmsInternal, "broken %d");
CMS_MESSAGE(TST__LogOnly, SevInfo, CmsLog, 0, "only in the log");
CMS_MESSAGE(TST__Bare, SevError, CmsScreenLogBare, 0, "bare text");
CMS_MESSAGE(NoSeparatorKey, SevInfo, CmsScreen, 0, "whole key");
CMS_MESSAGE(TST__Long, SevError, CmsScreen, 0, "%s");

// Runs fn with an armed recovery point; answers the jump value, or 0 when none was taken.
template <typename Fn>
static int withRecovery(CnvContext* context, Fn fn) {
  void* rp = CBO_F_Malloc(context, CBO_POS(FacCMS), 18);
  int value = 0;
  try {
    context->recoveryPoint = rp;
    fn();
  } catch (const CmsRecovery& r) {
    value = r.value;
  }
  context->recoveryPoint = nullptr;
  CBO_F_Free(context, rp, "tests/cms", __LINE__);
  return value;
}

TEST(Router, LineFormatsAndIcons) {
  MessageRecorder boxes;
  TestContext context;
  EXPECT_EQ(CMS_F_Signal(context, &TST__InvOpt, "x"), SevWarning);
  CMS_F_Signal(context, &TST__Bare);
  CMS_F_Signal(context, &NoSeparatorKey);
  ASSERT_EQ(boxes.boxes().size(), 3u);
  EXPECT_EQ(boxes.boxes()[0].text, "ZENT:W:INVOPT, Invalid Option: x");
  EXPECT_EQ(boxes.boxes()[0].caption, "TALVEN");
  EXPECT_EQ(boxes.boxes()[0].flags, static_cast<unsigned>(MB_OK | MB_ICONQUESTION));
  EXPECT_EQ(boxes.boxes()[1].text, "bare text");
  EXPECT_EQ(boxes.boxes()[1].flags, static_cast<unsigned>(MB_ICONEXCLAMATION));
  EXPECT_EQ(boxes.boxes()[2].text, "ZENT:I:NOSEPARATORKEY, whole key");
  EXPECT_EQ(boxes.boxes()[2].flags, static_cast<unsigned>(MB_ICONINFORMATION));
}

TEST(Router, ScreenTextIsCutAt255) {
  MessageRecorder boxes;
  TestContext context;
  std::string longText(1000, 'a');
  CMS_F_Signal(context, &TST__Long, longText.c_str());
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].text.size(), 255u);
  EXPECT_EQ(boxes.boxes()[0].text.substr(0, 20), "ZENT:E:LONG, aaaaaaa");
}

TEST(Router, LogOpensAtFirstLoggedLineWithBanner) {
  MessageRecorder boxes;
  std::string dir = TEST_F_TempDir();
  std::string log = dir + "/conv.log";
  TestContext context;
  CMS_F_Init(context, log.c_str(), "ignored", "0.0");
  CMS_F_Signal(context, &NoSeparatorKey);  // screen only: no log yet
  EXPECT_EQ(std::fopen(log.c_str(), "r"), nullptr);
  CMS_F_Signal(context, &TST__LogOnly);
  CMS_F_Signal(context, &TST__InvOpt, "y");
  CMS_F_Exit(context, 0);
  EXPECT_EQ(TEST_F_ReadFile(log),
            "\n    This is TALVEN V2.9-6\n\n"
            "ZENT:I:LOGONLY, only in the log\n"
            "ZENT:W:INVOPT, Invalid Option: y\n");
  std::remove(log.c_str());
  std::remove(dir.c_str());
}

TEST(Router, LogThatCannotOpenIsReportedOnce) {
  MessageRecorder boxes;
  TestContext context;
  CMS_F_Init(context, "/nonexistent-dir/x.log", nullptr, nullptr);
  CMS_F_Signal(context, &TST__LogOnly);
  CMS_F_Signal(context, &TST__LogOnly);
  EXPECT_EQ(boxes.texts(), "ZENT:E:LOGFILNOTOP, could not open logfile: \"/nonexistent-dir/x.log\"\n");
}

TEST(Router, FatalUnwindsWithItsSeverity) {
  MessageRecorder boxes;
  TestContext context;
  EXPECT_EQ(withRecovery(context, [&] { CMS_F_Signal(context, &TST__Fatal); }), 4);
  EXPECT_EQ(boxes.texts(), "ZENT:F:FATAL, it is over\nZENT:I:PROGTERM, Program terminated abnormally\n");
  // Destination 0: nothing shown, and still the end of the conversion.
  boxes.clear();
  EXPECT_EQ(withRecovery(context, [&] { CMS_F_Signal(context, &TST__Silent0); }), 4);
  EXPECT_EQ(boxes.texts(), "ZENT:I:PROGTERM, Program terminated abnormally\n");
}

TEST(Router, FatalWithoutRecoveryPointReturns) {
  MessageRecorder boxes;
  TestContext context;
  EXPECT_EQ(CMS_F_Signal(context, &TST__Fatal), SevFatal);
  EXPECT_EQ(CMS_F_FatalSeen(context), 1);
}

TEST(Router, FifthInternalErrorInARowUnwindsWithOne) {
  MessageRecorder boxes;
  TestContext context;
  int value = withRecovery(context, [&] {
    for (int i = 0; i < 4; ++i) CMS_F_Signal(context, &TST__Internal, i);
    CMS_F_Signal(context, &TST__InvOpt, "reset");
    for (int i = 0; i < 4; ++i) CMS_F_Signal(context, &TST__Internal, i);
  });
  EXPECT_EQ(value, 0) << "four in a row and a warning must not end the conversion";
  EXPECT_EQ(boxes.boxes()[0].text, "ZENT:E:INTERNAL, broken 0");
  EXPECT_EQ(boxes.boxes()[1].text, "ZENT:I:INTERNERROR, internal error, please send a Software Performance Report");
  value = withRecovery(context, [&] { CMS_F_Signal(context, &TST__Internal, 5); });
  EXPECT_EQ(value, 1);
  EXPECT_EQ(boxes.boxes().back().text, "ZENT:I:PROGTERM, Program terminated abnormally");
}

TEST(Router, RecordWithoutMagicIsRefused) {
  MessageRecorder boxes;
  TestContext context;
  CmsMessage forged = TST__InvOpt;
  forged.magic[0] = 'X';
  EXPECT_EQ(CMS_F_Signal(context, &forged, "x"), SevError);
  EXPECT_EQ(CMS_F_Signal(context, nullptr), SevError);
  EXPECT_EQ(boxes.boxes().at(0).text, "ZENT:E:WRONGDATTYP, wrong message passed to router");
  EXPECT_EQ(boxes.boxes().at(1).text,
            "ZENT:I:INTERNERROR, internal error, please send a Software Performance Report");
}

TEST(Router, SilentSuppressesBoxesButNotTheLog) {
  MessageRecorder boxes;
  std::string dir = TEST_F_TempDir();
  std::string log = dir + "/silent.log";
  TestContext context;
  CMS_F_Init(context, log.c_str(), nullptr, nullptr);
  const char silent[] = "Silent";
  CBO_F_SetOption(context, silent, sizeof silent - 1);
  boxes.clear();
  CMS_F_Signal(context, &TST__InvOpt, "z");
  CMS_F_Exit(context, 0);
  EXPECT_TRUE(boxes.boxes().empty());
  EXPECT_NE(TEST_F_ReadFile(log).find("ZENT:W:INVOPT, Invalid Option: z\n"), std::string::npos);
  std::remove(log.c_str());
  std::remove(dir.c_str());
}

TEST(Router, NoContextShowsButNeverLogs) {
  MessageRecorder boxes;
  EXPECT_EQ(CMS_F_Signal(nullptr, &TST__InvOpt, "q"), SevWarning);
  EXPECT_EQ(boxes.boxes().at(0).caption, "TALVEN");
  EXPECT_EQ(CMS_F_Init(nullptr, nullptr, nullptr, nullptr), 4);
  EXPECT_EQ(CMS_F_Exit(nullptr, 1), 4);
}

TEST(Router, ExitReleasesState) {
  unsigned long before = CDA_F_LiveBlocks();
  CnvContext* context = CBO_F_NewContext();
  CMS_F_Init(context, nullptr, nullptr, nullptr);
  CMS_F_Init(context, "a.log", nullptr, nullptr);
  EXPECT_STREQ(context->cmsState->logName, "a.log");
  EXPECT_EQ(CMS_F_Exit(context, 1), 0);
  EXPECT_EQ(context->cmsState, nullptr);
  EXPECT_EQ(CMS_F_Exit(context, 1), 4);
  CBO_F_FreeContext(context);
  EXPECT_EQ(CDA_F_LiveBlocks(), before);
}
