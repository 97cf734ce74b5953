// Environment switches for diagnosis, read through the one environment lookup.
#pragma once
#include <cstdint>

struct CnvContext;

// Boolean switches: 1 when the switch's value is exactly "VANDRX_SWITCH_ON", else 0. The Is forms
// answer as InfoLine, Statistic, AutoTest and Check.
int16_t CFL_F_InfoLine(CnvContext* context);
int16_t CFL_F_Statistic(CnvContext* context);
int16_t CFL_F_Dump(CnvContext* context);
int16_t CFL_F_Trace(CnvContext* context);
int16_t CFL_F_AutoTest(CnvContext* context);
int16_t CFL_F_Check(CnvContext* context);
int16_t CFL_F_IsInfoLine(CnvContext* context);
int16_t CFL_F_IsStatistic(CnvContext* context);
int16_t CFL_F_IsAutoTest(CnvContext* context);
int16_t CFL_F_IsCheck(CnvContext* context);

// Allocated texts, released by the caller.
char* CFL_F_TraceSelect(CnvContext* context);  // null when empty
int16_t CFL_F_TraceDepth(CnvContext* context);  // a number: 10000 when none is given or it is above 10000
char* CFL_F_Analyze(CnvContext* context);      // possibly empty
char* CFL_F_Language(CnvContext* context);     // trimmed, null when empty
char* CFL_F_Hidden(CnvContext* context);       // trimmed, possibly empty
