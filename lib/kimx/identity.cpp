// Identity of the KIMX library: the module name and version its messages and log banner show.
#include "allg/cms.h"

const CmsIdentity CMS_Identity = {"KIMX", "3.0-2"};
