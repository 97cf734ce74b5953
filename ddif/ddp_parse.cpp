// Document parse: the descriptor, the header and the root segment pulled from the kernel into a document tree.
#include <cstring>

#include "allg/cbo.h"
#include "allg/cms.h"
#include "allg/ctm.h"
#include "ddif/ddp_int.h"
#include "platform/cda/ddv.h"

static const char sourceFile[] = "ddif/ddp_parse";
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
  state->result = DDD_F_Append(state, state->result, DDP_F_Markers(state, nullptr, nullptr));
  DDP_F_Layout(state);
  DDD_F_FreeReported(state);
  CTM_F_EntrySubTree(context, state->rootNode, state->result);
  state->result = state->rootNode;
  state->rootNode = nullptr;
  DDD_F_ReleaseTables(state);
  state->parseAttributes = DDD_F_FreeAttr(state, state->parseAttributes);
  state->attributes = nullptr;
}

// Opens the record of a segment being translated: from here on an abnormal end finds what it holds.
static DdpSegmentFrame* openSegment(BackEndState* state) {
  CnvContext* context = state->context;
  auto* frame = static_cast<DdpSegmentFrame*>(CBO_F_Malloc(context, CBO_POS(FacDDP), sizeof(DdpSegmentFrame)));
  if (!frame) return nullptr;
  *frame = DdpSegmentFrame{};
  frame->segmentAttributes = state->attributes;
  frame->outer = state->openSegments;
  state->openSegments = frame;
  frame->itemAttributes = DDD_F_NewAttr(state);
  frame->accumulated = DDD_F_NewAttr(state);
  return frame;
}

// Closes the innermost segment record; its chain becomes the result.
static void closeSegment(BackEndState* state, DdpSegmentFrame* frame) {
  state->attributes = frame->segmentAttributes;
  state->result = frame->result;
  frame->result = nullptr;
  state->openSegments = frame->outer;
  DDD_F_FreeAttr(state, frame->itemAttributes);
  DDD_F_FreeAttr(state, frame->accumulated);
  CBO_F_Free(state->context, frame, sourceFile, __LINE__);
}

void DDP_F_Segment(BackEndState* state, int16_t rootFlag, int16_t* centreSlot) {
  (void)rootFlag;
  uint16_t aggregateType = state->aggregateType;
  uint8_t tabFlag = state->tabFlag, paragraphFlag = state->paragraphFlag;
  int16_t listState = state->listState;
  int32_t titleLevel = state->titleLevel;
  ++state->nestingDepth;
  state->currentLevel = state->nestingDepth;
  state->alignmentSeen = DdpAlignmentUndefined;
  CtmNode* header = DDP_F_SegmentHeader(state);
  DdpSegmentFrame* frame = openSegment(state);
  if (frame) {
    frame->result = header;
    if (state->layoutMode) state->firstContentPending = 1;
    CdaHandle remembered = state->aggregate;
    if (frame->accumulated && frame->segmentAttributes)
      frame->accumulated->unitsPerInch = frame->segmentAttributes->unitsPerInch;
    state->attributes = frame->itemAttributes;
    CdaHandle handle = 0;
    for (;;) {
      if (frame->itemAttributes && frame->segmentAttributes)
        DDD_F_CopyAttr(frame->itemAttributes, frame->segmentAttributes);
      if (!DDA_F_ReadAggregate(state, ConvNormal, &handle) || state->aggregateType == DdifAggEndOfSegment) break;
      if (!DDP_F_Content(state, centreSlot)) continue;
      frame->result = DDD_F_Append(state, frame->result, state->result);
      state->result = nullptr;
      state->alignmentSeen = DdpAlignmentUndefined;
    }
    if (state->layoutMode && state->aggregateType == DdifAggEndOfSegment) state->aggregate = remembered;
    closeSegment(state, frame);
  } else {
    state->result = header;
  }
  state->alignmentSeen = DdpAlignmentUndefined;
  DDD_F_ReleaseLevel(state);
  --state->nestingDepth;
  state->currentLevel = state->nestingDepth;
  state->aggregateType = aggregateType;
  state->tabFlag = tabFlag;
  state->paragraphFlag = paragraphFlag;
  state->listState = listState;
  state->titleLevel = titleLevel;
}

CtmNode* DDP_F_SegmentHeader(BackEndState* state) {
  state->result = nullptr;
  CdaHandle segment = state->aggregate;
  // The type's definition is looked up so that a missing one is reported; its attributes come later.
  if (DDA_F_GetString(state, DdifItemSegmentTypeName)) DDA_F_FindDefinition(state);
  state->aggregate = segment;
  return state->result;
}

int16_t DDP_F_Content(BackEndState* state, int16_t* centreSlot) {
  state->result = nullptr;
  switch (state->aggregateType) {
    case DdifAggSegment: DDP_F_Segment(state, 0, centreSlot); return 1;
    case DdifAggText: DDP_F_Text(state); return 1;
    case DdifAggCharSetText: DDP_F_CharSetText(state); return 1;
    default: return 0;
  }
}

// The text just read as a Text node; the item that holds it is filled.
static CtmNode* textNode(BackEndState* state) {
  if (state->attributes) {
    state->attributes->flags[0] |= AttrFilled;
    state->attributes->flags[0] &= static_cast<uint8_t>(~AttrInterPar);
  }
  return CTM_F_CreateTextCopyN(state->context, state->value, static_cast<int32_t>(state->length));
}

void DDP_F_Text(BackEndState* state) {
  if (!DDA_F_GetString(state, DdifItemTextContent)) return;
  state->result = textNode(state);
}

// Bytes of character set 37 that the writers know by their ISO Latin-1 or ASCII stand-ins.
struct TypographicByte {
  unsigned char from;
  unsigned char to;
};
static const TypographicByte typographicBytes[] = {
    // from  to
    {0xC4, 0xB7},  // bullet: middle dot
    {0xE2, 0x22},  // left double quotation mark
    {0xE3, 0x22},  // right double quotation mark
    {0xF3, 0x2D},  // en dash
    {0xF4, 0x2D},  // em dash
};

void DDP_F_CharSetText(BackEndState* state) {
  if (!DDA_F_GetString(state, DdifItemCharSetTextContent)) return;
  int16_t code = CtmCharSetLatin1;
  if (state->addInfo == DdifCharSetSymbol) {
    code = CtmCharSetDecTech;
  } else if (state->addInfo == DdifCharSetTypographic) {
    // The toolkit's value belongs to the aggregate until the root is deleted: it is rewritten in place.
    auto* text = const_cast<unsigned char*>(reinterpret_cast<const unsigned char*>(state->value));
    for (uint32_t i = 0; i < state->length && text[i]; ++i)
      for (const TypographicByte& t : typographicBytes)
        if (text[i] == t.from) {
          text[i] = t.to;
          break;
        }
  }
  CtmNode* text = textNode(state);
  int16_t joined = 0;
  state->result = DDD_F_Join(state, state->result, CTM_F_CreateCharSet(state->context, text, code), &joined);
}

CtmNode* DDP_F_Markers(BackEndState*, void* oldEntry, void* newEntry) {
  // Without galleys there is no change of galley to mark.
  (void)oldEntry;
  (void)newEntry;
  return nullptr;
}

void DDP_F_Layout(BackEndState*) {
  // Without page geometries the document has no markers: it stays the plain content, without pages.
}
