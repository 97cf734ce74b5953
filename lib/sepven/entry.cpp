// Entry of the SEPVEN library: hands the kernel the front-end routines and starts a conversion.
#include "ddif/ddb.h"
#include "w5/w5p.h"

static const char formatName[] = "WORD5";
static const char defaultExtension[] = ".txt";

DDB_EXPORT CdaStatus SEPVEN(const ItemListEntry* items, void* unused, void** handle, CdaGetAggrRoutine* getAggr,
                         CdaGetPositionRoutine* getPosition, CdaCloseRoutine* close) {
  return DDB_F_Entry(items, unused, handle, getAggr, getPosition, close, W5P_F_ReadDocument, W5P_F_Dispose,
                     defaultExtension, formatName, OpenBinary);
}

// Exit procedure of the library: nothing to release.
DDB_EXPORT int WEP(int) { return 1; }
