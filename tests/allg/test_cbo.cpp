// Tests of the conversion context, the memory wrappers and the statistics line.
#include <gtest/gtest.h>

#include <cstring>

#include "allg/cbo.h"
#include "allg/cms.h"
#include "platform/cda/cda.h"
#include "platform/win/win.h"
#include "tests/support/message_recorder.h"

TEST(Memory, OneYieldPerMemoryCallAndNoneForTheContext) {
  WIN_F_ResetYieldCount();
  unsigned long before = CDA_F_LiveBlocks();
  CnvContext* context = CBO_F_NewContext();
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(context->cmsState, nullptr);
  EXPECT_EQ(context->recoveryPoint, nullptr);
  EXPECT_EQ(WIN_F_YieldCount(), 0u);

  void* block = CBO_F_Malloc(context, CBO_POS(FacCBO), 40);
  EXPECT_EQ(WIN_F_YieldCount(), 1u);
  block = CBO_F_Realloc(context, block, 4000, "tests/cbo", __LINE__);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(WIN_F_YieldCount(), 2u);
  EXPECT_EQ(CBO_F_Free(context, block, "tests/cbo", __LINE__), nullptr);
  EXPECT_EQ(WIN_F_YieldCount(), 3u);

  CBO_F_FreeContext(context);
  EXPECT_EQ(WIN_F_YieldCount(), 3u);
  EXPECT_EQ(CDA_F_LiveBlocks(), before);
}

TEST(Memory, ReallocToZeroReleasesAndReturnsNull) {
  TestContext context(false);
  unsigned long before = CDA_F_LiveBlocks();
  void* block = CBO_F_Malloc(context, CBO_POS(FacCBO), 16);
  EXPECT_EQ(CDA_F_LiveBlocks(), before + 1);
  EXPECT_EQ(CBO_F_Realloc(context, block, 0, "tests/cbo", __LINE__), nullptr);
  EXPECT_EQ(CDA_F_LiveBlocks(), before);
}

TEST(Memory, FailedReallocKeepsTheCallersBlock) {
  MessageRecorder boxes;
  TestContext context(false);
  auto* block = static_cast<char*>(CBO_F_Malloc(context, CBO_POS(FacCBO), 8));
  std::memcpy(block, "kept", 5);
  CDA_F_FailAllocation(1);
  EXPECT_EQ(CBO_F_Realloc(context, block, 1 << 20, "tests/cbo", __LINE__), nullptr);
  EXPECT_STREQ(block, "kept");  // still ours, still readable
  CBO_F_Free(context, block, "tests/cbo", __LINE__);
  EXPECT_EQ(boxes.boxes().at(0).text, "ZENT:F:OUTOFMEM, unable to allocate 1048576 bytes of virtual memory");
}

TEST(Memory, FailedAllocationIsFatalAndUnwinds) {
  MessageRecorder boxes;
  TestContext context(false);
  int recoveryValue = 0;
  void* rp = CBO_F_Malloc(context, CBO_POS(FacCBO), 18);
  try {
    context->recoveryPoint = rp;
    CDA_F_FailAllocation(1);
    CBO_F_Malloc(context, CBO_POS(FacCBO), 100000);
    ADD_FAILURE() << "a fatal allocation failure returned";
  } catch (const CmsRecovery& r) {
    recoveryValue = r.value;
  }
  context->recoveryPoint = nullptr;
  CBO_F_Free(context, rp, "tests/cbo", __LINE__);
  EXPECT_EQ(recoveryValue, 4);
  EXPECT_EQ(boxes.texts(),
            "ZENT:F:OUTOFMEM, unable to allocate 100000 bytes of virtual memory\n"
            "ZENT:I:PROGTERM, Program terminated abnormally\n");
  EXPECT_EQ(CMS_F_FatalSeen(context), 1);
}

TEST(Memory, FailedAllocationWithoutRecoveryPointReturnsNull) {
  MessageRecorder boxes;
  TestContext context(false);
  CDA_F_FailAllocation(1);
  EXPECT_EQ(CBO_F_Malloc(context, CBO_POS(FacCBO), 100), nullptr);
  EXPECT_EQ(CMS_F_FatalSeen(context), 1);
}

TEST(Memory, FacilityCodes) {
  EXPECT_STREQ(CBO_F_FacilityCode(6), "CBO");
  EXPECT_STREQ(CBO_F_FacilityCode(29), "WPP");
  EXPECT_EQ(CBO_F_FacilityCode(7), nullptr);
  EXPECT_EQ(CBO_F_FacilityCode(30), nullptr);
  EXPECT_EQ(CBO_POS(FacCBO) / 1000000, 6);
}

static WinMemoryFigures fixedFigures() { return {512 * 300, 512 * 120, 512 * 4000}; }
static int32_t clockNow;
static int32_t fixedClock() { return clockNow; }

TEST(Statistics, ExactLines) {
  struct Case {
    const char* name;
    int32_t start;
    int32_t now;
    const char* expected;
  };
  const Case cases[] = {
      {"no start clock", 0, 90000, "      Before Parsing: WS= 4000, VP=  120, Hp=  300,   0:00' 5%"},
      {"75 seconds", 1000, 76000, "      Before Parsing: WS= 4000, VP=  120, Hp=  300,   1:15' 5%"},
      {"59.9 seconds", 100, 60000, "      Before Parsing: WS= 4000, VP=  120, Hp=  300,   0:59' 5%"},
  };
  WinMemoryProvider oldFigures = WIN_F_SetMemoryProvider(fixedFigures);
  WinClock oldClock = WIN_F_SetProcessClock(fixedClock);
  for (const Case& c : cases) {
    MessageRecorder boxes;
    TestContext context(false);
    clockNow = c.now;
    CBO_F_Statistics(context, "Before Parsing", c.start, 5);
    ASSERT_EQ(boxes.boxes().size(), 1u) << c.name;
    EXPECT_EQ(boxes.boxes()[0].text, std::string("ZENT:I:STAT, ") + c.expected) << c.name;
  }
  // Without a context the line still reaches the screen.
  MessageRecorder boxes;
  CBO_F_Statistics(nullptr, "After Close", 0, 100);
  EXPECT_EQ(boxes.boxes().at(0).text, "ZENT:I:STAT,          After Close: WS= 4000, VP=  120, Hp=  300,   0:00' 100%");
  WIN_F_SetMemoryProvider(oldFigures);
  WIN_F_SetProcessClock(oldClock);
}
