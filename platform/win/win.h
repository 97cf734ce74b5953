// Stand-in for the few Windows KERNEL and USER calls the converters make, with seams for tests.
#pragma once
#include <cstdint>
#include <ctime>

using HWND = void*;

// Message box flags.
enum : unsigned {
  MB_OK = 0x0000,
  MB_ICONSTOP = 0x0010,
  MB_ICONQUESTION = 0x0020,
  MB_ICONEXCLAMATION = 0x0030,
  MB_ICONINFORMATION = 0x0040,
};

// Gives control back to other tasks; here it only counts calls.
void Yield();
unsigned long WIN_F_YieldCount();
void WIN_F_ResetYieldCount();

void UnlockSegment(int segment);
HWND GetFocus();

// Shows text in a box; the sink decides where it goes (standard error by default).
int MessageBox(HWND owner, const char* text, const char* caption, unsigned flags);
using WinMessageSink = void (*)(const char* caption, const char* text, unsigned flags);
// Installs a sink (null restores the default) and returns the one it replaces.
WinMessageSink WIN_F_SetMessageSink(WinMessageSink sink);

// Heap figures in bytes; the default provider reads mallinfo2.
struct WinMemoryFigures {
  unsigned long heapTotal;
  unsigned long inUse;
  unsigned long workingSet;
};
using WinMemoryProvider = WinMemoryFigures (*)();
WinMemoryProvider WIN_F_SetMemoryProvider(WinMemoryProvider provider);
WinMemoryFigures WIN_F_MemoryFigures();

// Milliseconds of a monotonic clock whose origin lies before the process started (modulo 2^32, never
// 0, so a reading taken is never "no reading"); only differences of two readings mean anything.
int32_t WIN_F_ProcessClock();
using WinClock = int32_t (*)();
WinClock WIN_F_SetProcessClock(WinClock clock);

// Wall-clock time in seconds since 1970; tests fix it.
time_t WIN_F_WallClock();
using WinWallClock = time_t (*)();
WinWallClock WIN_F_SetWallClock(WinWallClock clock);
