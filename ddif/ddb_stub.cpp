// Callbacks of a front end whose format module is missing: every file is refused.
#include "allg/cms.h"
#include "ddif/ddb.h"

CMS_MESSAGE(DDB__NoReader, SevError, CmsScreenLog, 0, "read callback failed");

int16_t DDB_F_RefuseRead(FILE*, const char*, CtmNode**, CnvContext* context) {
  CMS_F_Signal(context, &DDB__NoReader);
  return 1;
}

int16_t DDB_F_NoRelease(CnvContext*) { return 0; }
