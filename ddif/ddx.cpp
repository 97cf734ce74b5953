// What both frameworks share: the messages of exhausted memory or space, and the names of the diagnosis files.
#include "ddif/ddx.h"

#include "allg/csi.h"

CMS_MESSAGE(DDX__AllocFail, SevFatal, CmsScreenLog, 0, "Virtual memory is totally exhausted");
CMS_MESSAGE(DDX__WriteFail, SevFatal, CmsScreenLog, 0, "No space left on device");

void DDX_F_DiagnosisNames(CnvContext* context, const char* fullName, const char* traceType, const char* dumpType,
                          char** traceName, char** dumpName, char** logName) {
  *traceName = CSI_F_BuildFileSpec(context, fullName, traceType, "", 1, 0, nullptr);
  *dumpName = CSI_F_BuildFileSpec(context, fullName, dumpType, "", 1, 0, nullptr);
  if (!*logName) return;
  char* log = CSI_F_BuildFileSpec(context, *logName, ".log", "", 0, 0, nullptr);
  CBO_F_Free(context, *logName, "ddif/ddx", __LINE__);
  *logName = log;
}
