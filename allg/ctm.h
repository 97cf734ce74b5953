// Document tree manager: nodes, blocks, objects, labels, styles, walker, copy, disposal and dump.
#pragma once

struct CnvContext;

// Closes the tree dump of the conversion, if one is open.
void CTM_F_EndDump(CnvContext* context);
