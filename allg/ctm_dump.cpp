// Tree dump hooks.
#include "allg/ctm.h"

void CTM_F_EndDump(CnvContext*) {}
