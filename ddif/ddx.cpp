// Catalogue records of the messages both frameworks raise on exhausted memory or space.
#include "ddif/ddx.h"

CMS_MESSAGE(DDX__AllocFail, SevFatal, CmsScreenLog, 0, "Virtual memory is totally exhausted");
CMS_MESSAGE(DDX__WriteFail, SevFatal, CmsScreenLog, 0, "No space left on device");
