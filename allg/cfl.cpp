// Environment switches: boolean, text and number switches over the environment lookup.
#include "allg/cfl.h"

#include <cstdio>
#include <cstring>

#include "allg/cbo.h"
#include "allg/csi.h"

// Reads diagnostic settings from environment variables, afresh on each call, since nothing is kept
// in between. Boolean switches share one comparison and release the text they fetched; the depth
// is parsed, clamped and its text released likewise. The text switches hand their allocated value
// on to the caller, some after trimming or after turning an empty text into null.
static const char switchOn[] = "VANDRX_SWITCH_ON";

static int16_t booleanSwitch(CnvContext* context, const char* name) {
  char* value = CSI_F_GetEnv(context, name);
  // The match is exact and case-sensitive, so "1" or "on" gives 0, as does a null value.
  int16_t on = value && std::strcmp(value, switchOn) == 0;
  if (value) CBO_F_Free(context, value, "allg/cfl", __LINE__);
  return on;
}

// The value, or null (released) when it is empty.
static char* nonEmpty(CnvContext* context, char* value) {
  if (value && !*value) return static_cast<char*>(CBO_F_Free(context, value, "allg/cfl", __LINE__));
  return value;
}

int16_t CFL_F_InfoLine(CnvContext* context) { return booleanSwitch(context, "VANDRX_INFOLINE"); }
int16_t CFL_F_Statistic(CnvContext* context) { return booleanSwitch(context, "VANDRX_STATISTIC"); }
int16_t CFL_F_Dump(CnvContext* context) { return booleanSwitch(context, "VANDRX_DUMP"); }
int16_t CFL_F_Trace(CnvContext* context) { return booleanSwitch(context, "VANDRX_TRACE"); }
int16_t CFL_F_AutoTest(CnvContext* context) { return booleanSwitch(context, "VANDRX_AUTOTEST"); }
int16_t CFL_F_Check(CnvContext* context) { return booleanSwitch(context, "VANDRX_CHECK"); }
int16_t CFL_F_IsInfoLine(CnvContext* context) { return CFL_F_InfoLine(context); }
int16_t CFL_F_IsStatistic(CnvContext* context) { return CFL_F_Statistic(context); }
int16_t CFL_F_IsAutoTest(CnvContext* context) { return CFL_F_AutoTest(context); }
int16_t CFL_F_IsCheck(CnvContext* context) { return CFL_F_Check(context); }

char* CFL_F_TraceSelect(CnvContext* context) {
  return nonEmpty(context, CSI_F_GetEnv(context, "VANDRX_TRACE_SELECT"));
}

enum : int { TraceDepthMax = 10000 };

int16_t CFL_F_TraceDepth(CnvContext* context) {
  char* value = CSI_F_GetEnv(context, "VANDRX_TRACE_DEPTH");
  int depth = 0;
  // "25" gives 25; a missing value, "abc" and "20000" all give 10000.
  if (!value || std::sscanf(value, "%d", &depth) != 1 || depth > TraceDepthMax) depth = TraceDepthMax;
  // Negative numbers pass, but are raised to the int16_t minimum so that the cast below keeps the
  // value: "-40000" gives -32768.
  if (depth < INT16_MIN) depth = INT16_MIN;
  if (value) CBO_F_Free(context, value, "allg/cfl", __LINE__);
  return static_cast<int16_t>(depth);
}

char* CFL_F_Analyze(CnvContext* context) { return CSI_F_GetEnv(context, "VANDRX_ANALYZE"); }

char* CFL_F_Language(CnvContext* context) {
  // Trimming comes first, so a value of blanks only counts as empty and yields null.
  return nonEmpty(context, CSI_F_Trim(CSI_F_GetEnv(context, "VANDRX_LANGUAGE")));
}

char* CFL_F_Hidden(CnvContext* context) { return CSI_F_Trim(CSI_F_GetEnv(context, "VANDRX_HIDDEN")); }
