// Internal interface between the parts of the toolkit stand-in: store, call log, dump and kernel.
#pragma once
#include <map>
#include <utility>
#include <vector>

#include "platform/cda/cda.h"

// One stored element: its bytes (NUL-terminated, zero-padded to at least 4), length and add-info.
struct CdaElement {
  char* bytes;
  uint32_t length;
  uint32_t addInfo;
};

using CdaItemKey = std::pair<uint32_t, uint16_t>;  // (item code, index)

struct CdaAggregate {
  CdaHandle self;
  CdaHandle root;  // the root it was created in; a root names itself
  CdaHandle next;  // chain successor, 0 at the end
  CdaHandle prev;  // chain predecessor, 0 for the first
  uint16_t type;
  uint32_t typeValue;  // what item 0x0002 answers; kept here so its address is stable
  std::map<CdaItemKey, CdaElement> items;
  // Roots only:
  std::vector<CdaHandle> members;   // every aggregate created in the root, in creation order
  std::vector<CdaHandle> segments;  // segments created in it or handed to it, searched for definitions
  std::vector<char*> retired;       // replaced values, kept until the root goes
};

// The aggregate of a handle, or null for 0 and unknown handles.
CdaAggregate* CDA_F_Find(CdaHandle handle);
// A segment handed to root by the kernel: its type definitions become visible there.
void CDA_F_NoteReached(CdaHandle root, CdaHandle aggregate);

// True when a failure is injected for this call of the operation; status receives it.
bool CDA_F_Injected(CdaOperation operation, CdaStatus* status);
bool CDA_F_Logging();
// Records a call when logging is on (arguments printf-style) and returns its status.
CdaStatus CDA_F_Log(CdaOperation operation, CdaStatus status, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Asks the front end of a running conversion for its next aggregate.
CdaStatus CDA_F_KernelPull(uint32_t kernelContext, CdaHandle* aggregate, uint32_t* type);
