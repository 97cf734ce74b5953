// What both frameworks share: the messages they raise when the toolkit runs out of memory or space,
// and the guard that runs a conversion's work under the recovery point.
#pragma once
#include "allg/cbo.h"
#include "allg/cms.h"

extern const CmsMessage DDX__AllocFail;
extern const CmsMessage DDX__WriteFail;

// Runs work with the context's recovery point armed: the point is published only once the catch is in
// place and cleared after, so a fatal message outside the work never unwinds. Returns 0 when the work
// returned, else the jump value (4 after a fatal message, 1 after the fifth internal error in a row).
template <typename Work>
int DDX_F_Guarded(CnvContext* context, void* recoveryPoint, Work&& work) {
  int value = 0;
  try {
    context->recoveryPoint = recoveryPoint;
    work();
  } catch (const CmsRecovery& jump) {
    value = jump.value ? jump.value : 1;
  }
  context->recoveryPoint = nullptr;
  return value;
}
