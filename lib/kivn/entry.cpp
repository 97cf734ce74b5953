// Entry of the KIVN library: hands the kernel the front-end routines and starts a conversion.
#include "ddif/ddb.h"
#include "rtf/rtp.h"

static const char formatName[] = "RTF";
static const char defaultExtension[] = ".rtf";

DDB_EXPORT CdaStatus KIVN(const ItemListEntry* items, void* unused, void** handle, CdaGetAggrRoutine* getAggr,
                         CdaGetPositionRoutine* getPosition, CdaCloseRoutine* close) {
  return DDB_F_Entry(items, unused, handle, getAggr, getPosition, close, RTP_F_ReadDocument, RTP_F_Dispose,
                     defaultExtension, formatName, OpenText);
}

// Exit procedure of the library: nothing to release.
DDB_EXPORT int WEP(int) { return 1; }
