// Front-end utilities: options applied to the state, Include files, progress points, case and time texts.
#include "ddif/ddu.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "allg/cbo.h"
#include "allg/cms.h"
#include "allg/csi.h"
#include "ddif/ddb_int.h"
#include "ddif/ddx.h"
#include "platform/win/win.h"

// Carries the option table into the front-end state and supplies small text helpers. Texts and
// numbers are read through one lookup per option, and an option that is not given leaves its field
// alone, so starting values must be in the state before options are applied. Texts are stored as
// copies the state owns, and replacing one frees the old copy first. Case changes work in place on
// bytes, while time stamps and formatted texts are new allocations that pass to the caller and may
// be null.
static const char sourceFile[] = "ddif/ddu";

// Bits named by neither mask keep their value.
void DDU_F_InitFlags(FrontEndState* state) {
  state->flags = static_cast<uint16_t>((state->flags & ~FlagRunPostPass) | FlagsSetAtStart);
}

// Latin-1 case pairs: a-z, 224-246 and 248-253 against their capitals; 247 (the division sign) goes
// to 215 (the multiplication sign) as the framework has always done.
unsigned char DDU_F_UpperChar(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
  // For example 228 becomes 196. The codes 223, 254 and 255 fall outside the ranges and come back
  // unchanged.
  if ((c >= 224 && c <= 246) || (c >= 248 && c <= 253)) return static_cast<unsigned char>(c - 32);
  if (c == 247) return 215;
  return c;
}

unsigned char DDU_F_LowerChar(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
  if ((c >= 192 && c <= 214) || (c >= 216 && c <= 221)) return static_cast<unsigned char>(c + 32);
  if (c == 215) return 247;
  return c;
}

char* DDU_F_UpperCase(char* text) {
  if (text)
    for (char* p = text; *p; ++p) *p = static_cast<char>(DDU_F_UpperChar(static_cast<unsigned char>(*p)));
  return text;
}

char* DDU_F_LowerCase(char* text) {
  if (text)
    for (char* p = text; *p; ++p) *p = static_cast<char>(DDU_F_LowerChar(static_cast<unsigned char>(*p)));
  return text;
}

static char* copyOf(CnvContext* context, const char* text) {
  size_t n = std::strlen(text);
  auto* copy = static_cast<char*>(CBO_F_Malloc(context, CBO_POS(FacDDU), static_cast<uint32_t>(n + 1)));
  if (copy) std::memcpy(copy, text, n + 1);
  return copy;
}

// The slot must hold null or a text from CBO_F_Malloc, since the old text is released here before
// the new value is known.
void DDU_F_OptionText(FrontEndState* state, int16_t index, char** slot) {
  CnvContext* context = state->context;
  CboOption* rec = CBO_F_GetOption(context, index, 1);
  if (!rec) return;
  if (*slot) *slot = static_cast<char*>(CBO_F_Free(context, *slot, sourceFile, __LINE__));
  const char* value = CBO_F_OptionValue(context, rec);
  if (value && *value) *slot = copyOf(context, value);
}

// A returned record says only that the option was given, not that its value was a number.
CboOption* DDU_F_OptionNumber(FrontEndState* state, int16_t index, uint32_t* slot, uint32_t defaultValue) {
  CnvContext* context = state->context;
  CboOption* rec = CBO_F_GetOption(context, index, 1);
  if (!rec) return nullptr;
  const char* value = CBO_F_OptionValue(context, rec);
  unsigned long number = 0;
  // Scanning stops at the first character that is no digit, so "12abc" stores 12, while "abc"
  // leaves the slot as it was.
  if (!value || !*value)
    *slot = defaultValue;
  else if (std::sscanf(value, "%lu", &number) == 1)
    *slot = static_cast<uint32_t>(number);
  return rec;
}

// Sets flag to on when the option is given in this form.
static void flagOption(FrontEndState* state, int16_t index, uint8_t* flag, uint8_t on) {
  if (CBO_F_GetOption(state->context, index, 1)) *flag = on;
}

// Order decides when both forms of an option are given: the No form is applied second and wins,
// except for Trace, which is applied last and overrides NoTrace.
void DDU_F_ApplyOptions(FrontEndState* state) {
  CnvContext* context = state->context;
  flagOption(state, OptStatistic, &state->statistic, 1);
  flagOption(state, OptNoStatistic, &state->statistic, 0);
  flagOption(state, OptInfoLine, &state->infoLine, 1);
  flagOption(state, OptNoInfoLine, &state->infoLine, 0);
  flagOption(state, OptHyphenation, &state->hyphenation, 1);
  flagOption(state, OptNoHyphenation, &state->hyphenation, 0);
  flagOption(state, OptAutoTest, &state->autoTest, 1);
  flagOption(state, OptNoAutoTest, &state->autoTest, 0);
  flagOption(state, OptDumpTree, &state->dumpTree, 1);
  flagOption(state, OptNoDumpTree, &state->dumpTree, 0);
  flagOption(state, OptNoTrace, &state->trace, 0);
  DDU_F_OptionText(state, OptLog, &state->logName);
  DDU_F_OptionText(state, OptHidden, &state->hiddenText);
  DDU_F_UpperCase(state->hiddenText);
  DDU_F_OptionText(state, OptTraceSelect, &state->traceSelect);
  DDU_F_UpperCase(state->traceSelect);
  DDU_F_OptionText(state, OptVersion, &state->versionText);
  // Capitals first, so that "dx" also matches the exact comparison below; a null text passes
  // through.
  DDU_F_UpperCase(state->versionText);
  if (state->versionText && std::strcmp(state->versionText, "DX") == 0) state->maxTextChunk = 80;
  // Runs after Log has been stored, so NoLog drops the name even when both are given.
  if (CBO_F_GetOption(context, OptNoLog, 1) && state->logName)
    state->logName = static_cast<char*>(CBO_F_Free(context, state->logName, sourceFile, __LINE__));
  // An empty Trace value gives depth 10000; one that is no number keeps the earlier depth but
  // still turns tracing on.
  if (DDU_F_OptionNumber(state, OptTrace, &state->traceDepth, 10000)) state->trace = 1;
}

void DDU_F_Include(FrontEndState* state, CboOption* record) {
  DDX_F_Include(state->context, record, state->formatName, state->inputKey);
}

void DDU_F_StatPoint(FrontEndState* state, const char* label) {
  if (!state->statistic) return;
  // Multiplying before the whole-number division keeps the share: 30 of 120 nodes give 25. A count
  // of zero gives 0 instead of a division by zero.
  uint32_t percent = state->nodeCount ? state->nodesEmitted * 100u / state->nodeCount : 0;
  CBO_F_Statistics(state->context, label, state->startClock, percent);
}

char* DDU_F_TimeStamp(CnvContext* context, time_t time) {
  if (time == 0) time = WIN_F_WallClock();
  struct tm broken {};
  localtime_r(&time, &broken);
  char text[32];
  int year = broken.tm_year + 1900;
  // The century is a fixed prefix, so the digits hold for the years 1900 to 2099. Local time 5
  // March 2024, 09:07:02 gives "20240305090702"; tm_mon counts from 0, hence the added 1.
  std::snprintf(text, sizeof text, year < 2000 ? "19%02d%02d%02d%02d%02d%02d" : "20%02d%02d%02d%02d%02d%02d",
                year % 100, broken.tm_mon + 1, broken.tm_mday, broken.tm_hour, broken.tm_min, broken.tm_sec);
  auto* result = static_cast<char*>(CBO_F_Malloc(context, CBO_POS(FacDDU), 32));
  if (result) std::memcpy(result, text, std::strlen(text) + 1);
  return result;
}

char* DDU_F_Format(CnvContext* context, const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  // The measuring pass uses up its argument list, so it works on a copy and leaves args for the
  // pass that writes.
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  char* text = nullptr;
  // A negative length means the formatting failed, and the result stays null. The length leaves
  // out the closing zero byte, hence n + 1 in both the allocation and the write.
  if (n >= 0) {
    text = static_cast<char*>(CBO_F_Malloc(context, CBO_POS(FacDDU), static_cast<uint32_t>(n + 1)));
    if (text) std::vsnprintf(text, static_cast<size_t>(n) + 1, format, args);
  }
  va_end(args);
  return text;
}
