// Entry of the TALVEN library: hands the kernel the front-end routines and starts a conversion.
#include "ddif/ddb.h"
#include "wp/wpp.h"

static const char formatName[] = "WORDP";
static const char defaultExtension[] = ".doc";

DDB_EXPORT CdaStatus TALVEN(const ItemListEntry* items, void* unused, void** handle, CdaGetAggrRoutine* getAggr,
                         CdaGetPositionRoutine* getPosition, CdaCloseRoutine* close) {
  return DDB_F_Entry(items, unused, handle, getAggr, getPosition, close, WPP_F_ReadDocument, WPP_F_Dispose,
                     defaultExtension, formatName, OpenBinary);
}

// Exit procedure of the library: nothing to release.
DDB_EXPORT int WEP(int) { return 1; }
