// Messages that both frameworks raise when the toolkit runs out of memory or space.
#pragma once
#include "allg/cms.h"

extern const CmsMessage DDX__AllocFail;
extern const CmsMessage DDX__WriteFail;
