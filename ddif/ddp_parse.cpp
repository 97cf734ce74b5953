// Document parse: the descriptor, the header and the root segment pulled from the kernel into a document tree.
#include <cstring>

#include "allg/cbo.h"
#include "allg/cms.h"
#include "allg/ctm.h"
#include "ddif/ddp_int.h"
#include "platform/cda/ddv.h"


static const char parserName[] = "DDIF Parser";

// Statuses with which the document goes on: the toolkit's two notes count as normal.
static bool goesOn(CdaStatus status) {
  return status == ConvNormal || status == ConvConvertNote1 || status == ConvConvertNote2;
}

void DDP_F_Parse(BackEndState* state) {
  CnvContext* context = state->context;
  state->parseAttributes = DDD_F_NewAttr(state);
  state->attributes = state->parseAttributes;
  DDD_F_TitleLabels(state);
  state->pendingBreak = nullptr;
  state->rootNode = CTM_F_CreateSubtreeDescriptorCopy(context, nullptr, parserName, 0, 0, "", "", "", "", "", "", "");
  CdaHandle handle = 0;
  bool wellFormed = false;
  if (DDA_F_ReadAggregate(state, ConvNormal, &handle) && state->aggregateType == DdifAggDescriptor &&
      DDA_F_ReadAggregate(state, ConvNormal, &handle) && state->aggregateType == DdifAggHeader) {
    DDA_F_ReadHeader(state);
    if (DDA_F_ReadAggregate(state, ConvNormal, &handle) && state->aggregateType == DdifAggSegment) {
      wellFormed = true;
      state->rootSegment = state->aggregate;
      int16_t centre = 0;
      DDP_F_Segment(state, 1, &centre);
      if (goesOn(state->status)) {
        // The end of the document, or a further aggregate in its place, which is left unread.
        DDA_F_ReadAggregate(state, ConvEndOfDocument, &handle);
        if (state->status == ConvEndOfDocument || goesOn(state->status)) state->status = ConvNormal;
      }
    }
  }
  // Aggregates out of order fail the parse; a stream that failed keeps the toolkit's status.
  if (!wellFormed && goesOn(state->status)) state->status = ConvParseFailed;
  // What was read is laid out and written all the same.
  // The text ends in the galley it last flowed into.
  DDP_F_AppendMarkers(state, state->currentGalley, nullptr);
  state->currentGalley = nullptr;
  DDP_F_Layout(state);
  DDD_F_FreeReported(state);
  CTM_F_EntrySubTree(context, state->rootNode, state->result);
  state->result = state->rootNode;
  state->rootNode = nullptr;
  DDD_F_ReleaseTables(state);
  state->parseAttributes = DDD_F_FreeAttr(state, state->parseAttributes);
  state->attributes = nullptr;
}
