// Tests run as the WordPerfect front end unless they say otherwise.
#include "allg/cms.h"

const CmsIdentity CMS_Identity = {"TALVEN", "2.9-6"};
