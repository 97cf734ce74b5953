// Call log and injected failures of the toolkit stand-in.
#include <cstdarg>
#include <cstdio>

#include "platform/cda/cda_int.h"

// name                       (indexed by CdaOperation)
static const char* const operationNames[] = {
    "any",
    "CDACONVERT",
    "CDACREATEROOTAGGREGATE",
    "CDACREATEAGGREGATE",
    "CDASTOREITEM",
    "CDAINSERTAGGREGATE",
    "CDACONVERTAGGREGATE",
    "CDANEXTAGGREGATE",
    "CDALOCATEITEM",
    "CDAGETARRAYSIZE",
    "CDAFINDDEFINITION",
    "CDADELETEROOTAGGREGATE",
};
static_assert(sizeof operationNames / sizeof operationNames[0] == CdaOperationCount);

struct PendingFailure {
  unsigned long countdown;  // 0: none pending
  CdaStatus status;
};

static PendingFailure pending[CdaOperationCount];
unsigned cdaFailuresPending;
bool cdaLoggingOn;
static std::vector<CdaCall> callLog;

CDA_API const char* CDA_F_OperationName(CdaOperation operation) {
  if (operation < 0 || operation >= CdaOperationCount) return "?";
  return operationNames[operation];
}

CDA_API void CDA_F_FailCall(CdaOperation operation, unsigned long nth, CdaStatus status) {
  if (operation < 0 || operation >= CdaOperationCount) return;
  if (pending[operation].countdown) --cdaFailuresPending;
  pending[operation] = {nth, status};
  if (nth) ++cdaFailuresPending;
}

CDA_API void CDA_F_ClearFailures() {
  for (PendingFailure& p : pending) p = {};
  cdaFailuresPending = 0;
}

// Counts the call down for its own operation and for "any"; both fire on the same call only once.
static bool countDown(PendingFailure& p, CdaStatus* status) {
  if (p.countdown == 0 || --p.countdown != 0) return false;
  --cdaFailuresPending;
  *status = p.status;
  return true;
}

bool CDA_F_CountDown(CdaOperation operation, CdaStatus* status) {
  bool own = countDown(pending[operation], status);
  CdaStatus anyStatus;
  bool any = countDown(pending[CdaOpAny], &anyStatus);
  if (!own && any) *status = anyStatus;
  return own || any;
}

CdaStatus CDA_F_Log(CdaOperation operation, CdaStatus status, const char* format, ...) {
  if (!cdaLoggingOn) return status;
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  callLog.push_back({operation, text, status});
  return status;
}

CDA_API void CDA_F_LogCalls(bool on) { cdaLoggingOn = on; }
CDA_API const std::vector<CdaCall>& CDA_F_CallLog() { return callLog; }
CDA_API void CDA_F_ResetCallLog() { callLog.clear(); }

CDA_API std::string CDA_F_CallText(const CdaCall& call) {
  std::string line = CDA_F_OperationName(call.operation);
  line += "(" + call.arguments + ") = ";
  if (const char* name = CDA_F_StatusName(call.status)) {
    line += name;
  } else {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X", call.status);
    line += hex;
  }
  return line;
}
