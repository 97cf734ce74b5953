// Identity of the TALVEN library: the module name and version its messages and log banner show.
#include "allg/cms.h"

const CmsIdentity CMS_Identity = {"TALVEN", "2.9-6"};
