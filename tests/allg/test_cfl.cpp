// Tests of the environment switches with the empty lookup and with a test environment.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "allg/cbo.h"
#include "allg/cfl.h"
#include "allg/csi.h"
#include "platform/cda/cda.h"
#include "tests/support/message_recorder.h"

static void release(CnvContext* context, char* text) {
  if (text) CBO_F_Free(context, text, "tests/cfl", __LINE__);
}

TEST(Switches, AllOffWithTheEmptyLookup) {
  unsigned long before = CDA_F_LiveBlocks();
  {
    TestContext context;
    EXPECT_EQ(CFL_F_InfoLine(context), 0);
    EXPECT_EQ(CFL_F_Statistic(context), 0);
    EXPECT_EQ(CFL_F_Dump(context), 0);
    EXPECT_EQ(CFL_F_Trace(context), 0);
    EXPECT_EQ(CFL_F_AutoTest(context), 0);
    EXPECT_EQ(CFL_F_Check(context), 0);
    EXPECT_EQ(CFL_F_IsStatistic(context), 0);
    EXPECT_EQ(CFL_F_TraceSelect(context), nullptr);
    EXPECT_EQ(CFL_F_Language(context), nullptr);
    EXPECT_EQ(CFL_F_TraceDepth(context), 10000);
    char* analyze = CFL_F_Analyze(context);
    char* hidden = CFL_F_Hidden(context);
    ASSERT_NE(analyze, nullptr);
    ASSERT_NE(hidden, nullptr);
    EXPECT_STREQ(analyze, "");
    EXPECT_STREQ(hidden, "");
    release(context, analyze);
    release(context, hidden);
  }
  EXPECT_EQ(CDA_F_LiveBlocks(), before);
}

static std::map<std::string, std::string> environment;

static const char* lookup(const char* name) {
  auto it = environment.find(name);
  return it == environment.end() ? nullptr : it->second.c_str();
}

TEST(Switches, GivenValuesThroughTheSeam) {
  environment = {{"VANDRX_STATISTIC", "VANDRX_SWITCH_ON"},
                 {"VANDRX_TRACE", "vandrx_switch_on"},
                 {"VANDRX_TRACE_DEPTH", "20000"},
                 {"VANDRX_LANGUAGE", "  de \t"},
                 {"VANDRX_TRACE_SELECT", "ddb"},
                 {"VANDRX_HIDDEN", " show "}};
  CsiEnvLookup old = CSI_F_SetEnvLookup(lookup);
  TestContext context;
  EXPECT_EQ(CFL_F_Statistic(context), 1);
  EXPECT_EQ(CFL_F_Trace(context), 0) << "the switch-on value is case-sensitive";
  EXPECT_EQ(CFL_F_TraceDepth(context), 10000);
  environment["VANDRX_TRACE_DEPTH"] = "-3";
  EXPECT_EQ(CFL_F_TraceDepth(context), -3);
  environment["VANDRX_TRACE_DEPTH"] = "42x";
  EXPECT_EQ(CFL_F_TraceDepth(context), 42);
  char* language = CFL_F_Language(context);
  EXPECT_STREQ(language, "de");
  char* select = CFL_F_TraceSelect(context);
  EXPECT_STREQ(select, "ddb");
  char* hidden = CFL_F_Hidden(context);
  EXPECT_STREQ(hidden, "show");
  char* lower = CSI_F_GetEnv(context, "vandrx_language");
  EXPECT_STREQ(lower, "  de \t") << "names are looked up in upper case";
  release(context, language);
  release(context, select);
  release(context, hidden);
  release(context, lower);
  CSI_F_SetEnvLookup(old);
}
