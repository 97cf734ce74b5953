// Pre-pass and content pass over the document tree.
#include "allg/ctm.h"
#include "ddif/ddb.h"

void DDB_F_PrePass(FrontEndState*) {}

void DDB_F_StartContent(FrontEndState* state) { state->currentNode = state->treeRoot; }

int16_t DDB_F_NextAggregate(FrontEndState*) { return 0; }

void DDB_F_ReleaseNode(FrontEndState* state, CtmNode* node) { CTM_F_DisposeTree(state->context, node); }
