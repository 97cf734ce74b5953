// Tests of the conversion context, the memory wrappers and the statistics line.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ctime>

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
      // The clock counts from the system's start and wraps; the difference was once taken in signed
      // arithmetic, which overflows there.
      {"75 seconds across the wrap", INT32_MAX - 999, INT32_MIN + 74000,
       "      Before Parsing: WS= 4000, VP=  120, Hp=  300,   1:15' 5%"},
      {"75 seconds past 0", -5000, 70000, "      Before Parsing: WS= 4000, VP=  120, Hp=  300,   1:15' 5%"},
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

// The elapsed time was always 0:00: the clock counted from the library's loading, so the reading
// taken when the first conversion began was 0, which means "no reading". It counts from the
// monotonic clock's own origin, before the process started.
TEST(Statistics, TheProcessClockCountsFromBeforeTheProcess) {
  timespec now{};
  ASSERT_EQ(clock_gettime(CLOCK_MONOTONIC, &now), 0);
  uint32_t monotonic = static_cast<uint32_t>(now.tv_sec) * 1000u + static_cast<uint32_t>(now.tv_nsec / 1000000);
  int32_t reading = WIN_F_ProcessClock();
  EXPECT_NE(reading, 0);
  // Taken right after each other, the two differ by a few milliseconds at most (modulo 2^32).
  EXPECT_LT(static_cast<uint32_t>(reading) - monotonic, 1000u) << reading << " against " << monotonic;

  // A start reading is therefore a reading: a statistics line shows the time since it.
  WinMemoryProvider oldFigures = WIN_F_SetMemoryProvider(fixedFigures);
  MessageRecorder boxes;
  TestContext context(false);
  int32_t minuteAgo = static_cast<int32_t>(static_cast<uint32_t>(WIN_F_ProcessClock()) - 61500u);
  CBO_F_Statistics(context, "After Parsing", minuteAgo, 50);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_NE(boxes.boxes()[0].text.find(",   1:01' 50%"), std::string::npos) << boxes.boxes()[0].text;
  WIN_F_SetMemoryProvider(oldFigures);
}
