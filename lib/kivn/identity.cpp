// Identity of the KIVN library: the module name and version its messages and log banner show.
#include "allg/cms.h"

const CmsIdentity CMS_Identity = {"KIVN", "3.0-2"};
