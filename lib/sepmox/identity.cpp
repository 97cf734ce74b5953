// Identity of the SEPMOX library: the module name and version its messages and log banner show.
#include "allg/cms.h"

const CmsIdentity CMS_Identity = {"SEPMOX", "2.9-9"};
