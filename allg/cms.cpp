// Message router: formats catalogue messages and sends them to the log file and message boxes.
#include "allg/cms.h"

#include <cctype>
#include <cstdarg>
#include <cstring>

#include "allg/cbo.h"
#include "allg/ctm.h"
#include "platform/win/win.h"

// Turns a message record and its arguments into a line of text for the log file, a message box or
// both, as the record's destination bits say. The state hangs on the context from CMS_F_Init on;
// without one, a temporary default state serves and messages can still reach the screen. The log
// file is opened only when a message for it arrives. CMS_F_Signal calls itself for follow-up
// messages, and the order of its steps keeps that recursion finite.
CMS_MESSAGE(CMS__INTERNERROR, SevInfo, CmsScreenLog, 0,
            "internal error, please send a Software Performance Report");
CMS_MESSAGE(CMS__LOGBANNER, SevInfo, CmsLogBare, 0, "\n    This is %s V%s\n");
CMS_MESSAGE(CMS__LOGFILNOTOP, SevError, CmsScreen, 0, "could not open logfile: \"%s\"");
CMS_MESSAGE(CMS__PROGTERM, SevInfo, CmsScreenLog, 0, "Program terminated abnormally");
CMS_MESSAGE(CMS__WRONGDATTYP, SevError, CmsScreenLog, CmsInternal, "wrong message passed to router");

static const char severityLetters[] = "SIWEF";
enum { ScreenTextMax = 255 };

static const char* facilityWord = "ZENT";

// Appends to the bounded screen text; what does not fit is cut.
struct ScreenText {
  char text[ScreenTextMax + 1];
  size_t length;
  void append(const char* piece) {
    size_t n = std::strlen(piece);
    // length never exceeds 255, so the subtraction cannot wrap; at length 250 a piece of 10
    // characters is cut to 5.
    if (n > ScreenTextMax - length) n = ScreenTextMax - length;
    std::memcpy(text + length, piece, n);
    length += n;
    text[length] = '\0';
  }
};

static CmsState* contextState(CnvContext* context) { return context ? context->cmsState : nullptr; }

static void readSilentOption(CnvContext* context, CmsState* state) {
  // Without an option table nothing is marked as checked, so the next message tries again; once
  // read, the answer stays fixed.
  if (state->silentChecked || !context->optionTable) return;
  state->silent = CBO_F_GetOption(context, OptSilent, 1) ? 1 : 0;
  state->silentChecked = 1;
}

static bool validRecord(const CmsMessage* message) {
  return message && std::memcmp(message->magic, "MSMC", 4) == 0;
}

static void openLog(CnvContext* context, CmsState* state) {
  if (state->logFile || !state->logName) return;
  state->logFile = std::fopen(state->logName, "w");
  if (!state->logFile) {
    // The name is detached before the signal but released only after it, because the message still
    // prints it.
    char* name = state->logName;
    state->logName = nullptr;  // never tried again
    CMS_F_Signal(context, &CMS__LOGFILNOTOP, name);
    CBO_F_Free(context, name, "allg/cms", __LINE__);
    return;
  }
  // logFile is set by now, so a nested openLog returns at once and the banner becomes the log's
  // first line.
  CMS_F_Signal(context, &CMS__LOGBANNER, state->programName, state->version);
}

static void identifierOf(const char* key, char* out, size_t size) {
  // What follows the first double underscore counts, in upper case: "CMS__LOGBANNER" gives
  // "LOGBANNER". A key without one is used whole.
  const char* sep = std::strstr(key, "__");
  const char* ident = sep ? sep + 2 : key;
  size_t i = 0;
  for (; ident[i] && i + 1 < size; ++i) out[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(ident[i])));
  out[i] = '\0';
}

static unsigned iconOf(int16_t severity) {
  switch (severity) {
    case SevInfo: return MB_ICONINFORMATION;
    case SevWarning: return MB_ICONQUESTION;
    case SevError: return MB_ICONEXCLAMATION;
    case SevFatal: return MB_ICONSTOP;
  }
  return MB_ICONINFORMATION;  // no severity-0 record shows a box; information fits best
}

static void emitLine(CmsState* state, const CmsMessage* message, uint16_t d, bool toScreen, va_list args) {
  bool toLog = (d & CmsLog) && state->logFile;
  ScreenText screen{};
  auto put = [&](const char* piece) {
    if (toScreen) screen.append(piece);
    if (toLog) std::fputs(piece, state->logFile);
  };
  if (!(d & CmsNoFacility)) put(facilityWord);
  if (!(d & CmsNoSeverity)) {
    int s = message->severity;
    char sev[3] = {':', (s >= 0 && s <= 4) ? severityLetters[s] : '?', '\0'};
    put(sev);
  }
  if (!(d & CmsNoIdent)) {
    char ident[128];
    identifierOf(message->key ? message->key : "", ident, sizeof ident);
    put(":");
    put(ident);
  }
  // With no part suppressed, a record of severity 2 and key "CEI__MISSVAL" starts with
  // "ZENT:W:MISSVAL, ".
  if (!(d & (CmsNoFacility | CmsNoSeverity | CmsNoIdent))) put(", ");
  if (!(d & CmsNoText) && message->text) {
    if (toScreen) {
      va_list copy;
      // Formatting uses up the list it is given, so the box works on a copy and args stays intact
      // for the log.
      va_copy(copy, args);
      char piece[ScreenTextMax + 1];
      std::vsnprintf(piece, sizeof piece, message->text, copy);
      va_end(copy);
      screen.append(piece);
    }
    if (toLog) std::vfprintf(state->logFile, message->text, args);
  }
  if (!(d & CmsNoNewline)) put("\n");
  if (toLog) std::fflush(state->logFile);
  if (toScreen) {
    if (screen.length && screen.text[screen.length - 1] == '\n') screen.text[--screen.length] = '\0';
    MessageBox(GetFocus(), screen.text, state->programName, MB_OK | iconOf(message->severity));
  }
}

int16_t CMS_F_Signal(CnvContext* context, const CmsMessage* message, ...) {
  CmsState* ctxState = contextState(context);
  CmsState defaultState{};
  defaultState.programName = CMS_Identity.moduleName;
  defaultState.version = CMS_Identity.version;
  CmsState* state = ctxState ? ctxState : &defaultState;

  if (ctxState) readSilentOption(context, ctxState);
  if (!validRecord(message)) return CMS_F_Signal(context, &CMS__WRONGDATTYP);

  uint16_t d = message->destination;
  uint16_t c = message->msgClass;
  if (d & CmsScreenLog) {
    if (c & CmsInternal) {
      d &= static_cast<uint16_t>(~(CmsNoFacility | CmsNoSeverity | CmsNoIdent));
      if (ctxState) ++ctxState->internalErrorRun;
    } else if (ctxState && message != &CMS__INTERNERROR) {
      // Another message ends the run of internal errors, but the follow-up CMS__INTERNERROR must
      // not, or the count could never build up to 5.
      ctxState->internalErrorRun = 0;
    }
    if ((d & CmsLog) && ctxState) openLog(context, ctxState);
    va_list args;
    va_start(args, message);
    emitLine(state, message, d, (d & CmsScreen) && !state->silent, args);
    va_end(args);
    if (c & CmsInternal) CMS_F_Signal(context, &CMS__INTERNERROR);
  }

  // At the fifth internal error in a row, the nested CMS__INTERNERROR call is the one that finds
  // the count at 5. Its CMS__PROGTERM message sets the run back to 0, so the outer call, if
  // control returns to it, does not end the program a second time on that count.
  bool fatal = message->severity >= SevFatal || (ctxState && ctxState->internalErrorRun == 5);
  if (fatal) {
    if (ctxState) ctxState->fatalSeen = 1;
    CMS_F_Signal(context, &CMS__PROGTERM);
    if (context) {
      CTM_F_EndDump(context);
      // Control leaves by exception only with a recovery point; otherwise even a fatal message
      // returns its severity to the caller.
      if (context->recoveryPoint) throw CmsRecovery{message->severity};
    }
  }
  return message->severity;
}

int16_t CMS_F_Init(CnvContext* context, const char* logName, const char*, const char*) {
  if (!context) return 4;
  CmsState* state = context->cmsState;
  if (!state) {
    state = static_cast<CmsState*>(CBO_F_Malloc(context, 10000496, sizeof(CmsState)));
    if (!state) return 4;
    *state = CmsState{};
    context->cmsState = state;
  } else {
    // A repeated call closes the old log and drops its name, but keeps the rest of the state, such
    // as fatalSeen and the silent setting.
    if (state->logFile) std::fclose(state->logFile);
    state->logFile = nullptr;
    if (state->logName) state->logName = static_cast<char*>(CBO_F_Free(context, state->logName, "allg/cms", __LINE__));
  }
  if (logName) {
    size_t n = std::strlen(logName);
    char* copy = static_cast<char*>(CBO_F_Malloc(context, 10000505, static_cast<uint32_t>(n + 1)));
    if (copy) {
      std::memcpy(copy, logName, n + 1);
      state->logName = copy;
    }
  }
  state->programName = CMS_Identity.moduleName;
  state->version = CMS_Identity.version;
  return 0;
}

int16_t CMS_F_Exit(CnvContext* context, int16_t releaseState) {
  if (!context || !context->cmsState) return 4;
  CmsState* state = context->cmsState;
  if (state->logFile) std::fclose(state->logFile);
  state->logFile = nullptr;
  if (state->logName) state->logName = static_cast<char*>(CBO_F_Free(context, state->logName, "allg/cms", __LINE__));
  // With releaseState 0 the state stays, so CMS_F_FatalSeen still answers; later messages find no
  // log name and open no file.
  if (releaseState) {
    CBO_F_Free(context, state, "allg/cms", __LINE__);
    context->cmsState = nullptr;
  }
  return 0;
}

int16_t CMS_F_FatalSeen(CnvContext* context) {
  CmsState* state = contextState(context);
  return state ? state->fatalSeen : 0;
}
