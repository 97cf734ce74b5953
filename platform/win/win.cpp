// Stand-in for the Windows calls: a counting Yield, a message-box sink, heap figures and clocks.
#include "platform/win/win.h"

#include <cstdio>
#include <ctime>
#include <malloc.h>

static unsigned long yieldCount;

void Yield() { ++yieldCount; }
unsigned long WIN_F_YieldCount() { return yieldCount; }
void WIN_F_ResetYieldCount() { yieldCount = 0; }

void UnlockSegment(int) {}
HWND GetFocus() { return nullptr; }

static void stderrSink(const char* caption, const char* text, unsigned) {
  std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
}

static WinMessageSink messageSink = stderrSink;

WinMessageSink WIN_F_SetMessageSink(WinMessageSink sink) {
  WinMessageSink old = messageSink;
  messageSink = sink ? sink : stderrSink;
  return old;
}

int MessageBox(HWND, const char* text, const char* caption, unsigned flags) {
  messageSink(caption, text, flags);
  return 1;  // IDOK
}

static WinMemoryFigures mallinfoFigures() {
  struct mallinfo2 mi = mallinfo2();
  WinMemoryFigures f;
  f.heapTotal = mi.arena + mi.hblkhd;
  f.inUse = mi.uordblks + mi.hblkhd;
  f.workingSet = f.heapTotal + mi.fordblks;
  return f;
}

static WinMemoryProvider memoryProvider = mallinfoFigures;

WinMemoryProvider WIN_F_SetMemoryProvider(WinMemoryProvider provider) {
  WinMemoryProvider old = memoryProvider;
  memoryProvider = provider ? provider : mallinfoFigures;
  return old;
}

WinMemoryFigures WIN_F_MemoryFigures() { return memoryProvider(); }

// Counted from the monotonic clock's own origin (the system's start), which lies before the process
// started, so that no reading taken in it is 0, the value that means "no reading". Counted from the
// library's loading, the reading at the start of its first conversion was 0.
static int32_t steadyClock() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Milliseconds modulo 2^32: differences stay right across the wrap, every 49.7 days.
  uint32_t ms = static_cast<uint32_t>(now.tv_sec) * 1000u + static_cast<uint32_t>(now.tv_nsec / 1000000);
  // The one millisecond of each wrap that reads 0 is taken as the next.
  if (ms == 0) ms = 1;
  return static_cast<int32_t>(ms);
}

static WinClock processClock = steadyClock;

WinClock WIN_F_SetProcessClock(WinClock clock) {
  WinClock old = processClock;
  processClock = clock ? clock : steadyClock;
  return old;
}

int32_t WIN_F_ProcessClock() { return processClock(); }

static time_t systemTime() { return std::time(nullptr); }

static WinWallClock wallClock = systemTime;

WinWallClock WIN_F_SetWallClock(WinWallClock clock) {
  WinWallClock old = wallClock;
  wallClock = clock ? clock : systemTime;
  return old;
}

time_t WIN_F_WallClock() { return wallClock(); }
