// Converter doubles the kernel loads like deliverables: a scripted front end, a recording back end, and a
// back end that relays the kernel's call to the test program.
#pragma once
#include <string>
#include <vector>

#include "platform/cda/cda.h"

#define DOUBLE_API __attribute__((visibility("default")))

// One answer of the scripted front end: an aggregate of that type (none for type 20) and the status.
struct ScriptStep {
  uint16_t type;
  CdaStatus status;
  bool plain = false;  // a segment with attributes but no type definition of its own
};

struct ScriptRecord {
  unsigned long entryCalls;
  unsigned long getAggrCalls;
  unsigned long positionCalls;
  unsigned long closeCalls;
  std::string sourceName;
  std::vector<std::string> options;
};

// Replaces the script and clears the record; the entry answers entryStatus (a failure closes at once).
DOUBLE_API void SCRIPTFE_F_SetScript(const std::vector<ScriptStep>& steps, CdaStatus entryStatus);
DOUBLE_API const ScriptRecord& SCRIPTFE_F_Record();
// The root the running script creates its aggregates in, or 0 outside a conversion; a test may add to
// it between pulls as the front end would.
DOUBLE_API CdaHandle SCRIPTFE_F_Root();

// One CDACONVERTAGGREGATE answer as the recording back end saw it.
struct RecordedPull {
  CdaHandle handle;
  uint16_t type;
  CdaStatus status;
  std::string text;      // the segment's type name or the text's content, read through the toolkit
  bool definitionFound;  // for a segment: its type name found as a definition in the back end's root
};

struct BackEndRecord {
  unsigned long entryCalls;
  uint32_t marker;  // the value the first argument pointed to
  std::string destinationName;
  std::vector<std::string> options;
  std::vector<RecordedPull> pulls;
};

// Clears the record; after the first failing answer, extraPulls more are made.
DOUBLE_API void RECORDBE_F_Reset(unsigned extraPulls);
DOUBLE_API const BackEndRecord& RECORDBE_F_Record();

// The routine the relaying back end's entry calls with the kernel's five arguments; null answers
// ConvLibraryNotLoaded. The test program runs the back-end framework in its own process image there.
DOUBLE_API void RELAYBE_F_SetRoutine(CdaBackEndEntry routine);
