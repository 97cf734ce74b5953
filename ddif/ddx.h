// What both frameworks share: the messages they raise when the toolkit runs out of memory or space,
// the guard that runs a conversion's work under the recovery point, and the Include file reader.
#pragma once
#include "allg/cbo.h"
#include "allg/cms.h"

extern const CmsMessage DDX__AllocFail;
extern const CmsMessage DDX__WriteFail;
extern const CmsMessage DDX__IncLoop;
extern const CmsMessage DDX__IncDepth;

// Reads the file an Include option names (".OPT" by default) when the record was given as Include:
// a line applies when its key, in any case, is the format name or the line key (the format name with
// "_INPUT" or "_OUTPUT"); its option text is parsed at once, and an Include there reads that file
// before the next line. A file already being read, or one nested deeper than 16, is refused.
void DDX_F_Include(CnvContext* context, CboOption* record, const char* formatName, const char* lineKey);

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

// What a caller holds while it calls what may signal a fatal message: given back when the message
// unwinds past the caller as well as when the caller is done, unless it was kept.
template <typename Give>
struct DdxHeld {
  Give give;
  bool held = true;
  ~DdxHeld() {
    if (held) give();
  }
  void keep() { held = false; }
};
template <typename Give>
DdxHeld<Give> DDX_F_Hold(Give give) {
  return DdxHeld<Give>{give};
}

// The trace and dump names beside a conversion's full file name, their types replaced (the files lie
// in the current directory), and the log name given by the options completed with ".log"; the log
// name's old text is released.
void DDX_F_DiagnosisNames(CnvContext* context, const char* fullName, const char* traceType, const char* dumpType,
                          char** traceName, char** dumpName, char** logName);
