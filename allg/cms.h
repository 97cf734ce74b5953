// Message catalogue records and the router that formats them for the log file and message boxes.
#pragma once
#include <cstdint>
#include <cstdio>

struct CnvContext;

enum CmsSeverity : int16_t { SevSuccess = 0, SevInfo = 1, SevWarning = 2, SevError = 3, SevFatal = 4 };

// Destination bits of a record.
enum : uint16_t {
  CmsScreen = 0x01,
  CmsLog = 0x02,
  CmsNoFacility = 0x04,
  CmsNoSeverity = 0x08,
  CmsNoIdent = 0x10,
  CmsNoText = 0x20,
  CmsNoNewline = 0x40,
  CmsScreenLog = CmsScreen | CmsLog,
  CmsLogBare = 0x1E,
  CmsScreenLogBare = 0x1F,
};

// Class bits of a record.
enum : uint16_t { CmsInternal = 0x8000 };

struct CmsMessage {
  char magic[4];  // "MSMC"
  int16_t severity;
  uint16_t destination;
  uint16_t msgClass;
  uint16_t reserved1;  // 2 in every record
  uint16_t reserved2;  // 0 in every record
  const char* key;     // facility "__" identifier
  const char* text;    // printf-style format
  const CmsMessage* self;
};

// Defines a catalogue record: CMS_MESSAGE(CBO__OutOfMem, SevFatal, CmsScreenLog, 0, "text").
#define CMS_MESSAGE(name, severity, destination, msgClass, text) \
  extern const CmsMessage name;                                  \
  const CmsMessage name = {{'M', 'S', 'M', 'C'}, severity, destination, msgClass, 2, 0, #name, text, &name}

struct CmsState {
  int16_t silent;
  int16_t internalErrorRun;
  int16_t silentChecked;
  char* logName;             // owned
  const char* programName;   // the library's own module name
  const char* version;       // the library's own version
  FILE* logFile;
  int16_t fatalSeen;  // a fatal message was signalled; read by the frameworks when no jump could be taken
};

// The library's own name and version, defined once in each deliverable.
struct CmsIdentity {
  const char* moduleName;
  const char* version;
};
extern const CmsIdentity CMS_Identity;

// What a framework catches at its recovery point; value is the jump value (4 fatal, 1 after the
// fifth internal error in a row).
struct CmsRecovery {
  int value;
};

// Writes the message, its text formatted with the values, to the screen and the log as its record says, and
// returns its severity; a fatal one, or the fifth internal error in a row, unwinds to an armed recovery point.
int16_t CMS_F_Signal(CnvContext* context, const CmsMessage* message, ...);
// Creates the message state, or closes its log and takes the new log name (null: none); the name and
// version shown are the library's own, whatever is passed. 0, or 4 without a context.
int16_t CMS_F_Init(CnvContext* context, const char* logName, const char* programName, const char* version);
// Closes the log and forgets its name; releaseState non-zero frees the state too. 0, or 4 without a state.
int16_t CMS_F_Exit(CnvContext* context, int16_t releaseState);
// 1 once a fatal message (or the fifth internal error in a row) was signalled in this conversion.
int16_t CMS_F_FatalSeen(CnvContext* context);

extern const CmsMessage CMS__INTERNERROR;
extern const CmsMessage CMS__LOGBANNER;
extern const CmsMessage CMS__LOGFILNOTOP;
extern const CmsMessage CMS__PROGTERM;
extern const CmsMessage CMS__WRONGDATTYP;
