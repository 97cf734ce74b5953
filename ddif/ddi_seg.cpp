// Builders: the current segment and the parts of its attributes, created when first needed.
#include "ddif/ddi.h"

enum : uint32_t { FormatPlain = 0, FormatFontSize = 2 };

void DDI_F_EnsureSegment(DdifBuilder* b) {
  if (b->current) return;
  b->currentType = DdifAggSegment;
  b->current = DDI_F_CreateAggregate(b, DdifAggSegment);
}

static void ensureAttributes(DdifBuilder* b, bool withFormat, uint32_t format) {
  if (b->currentAttributes) return;
  DDI_F_EnsureSegment(b);
  b->currentAttributes = DDI_F_CreateAggregate(b, DdifAggSegmentAttributes);
  if (withFormat) DDI_F_StoreUnsigned(b, b->currentAttributes, format, DdifItemSegAttrFormatKind);
  DDI_F_StoreHandle(b, b->currentAttributes, b->current, DdifItemSegmentAttributes);
}

void DDI_F_EnsureAttributes(DdifBuilder* b) { ensureAttributes(b, true, FormatPlain); }
void DDI_F_EnsureSizeAttributes(DdifBuilder* b) { ensureAttributes(b, true, FormatFontSize); }
void DDI_F_EnsurePlainAttributes(DdifBuilder* b) { ensureAttributes(b, false, 0); }

void DDI_F_EnsureAlignment(DdifBuilder* b) {
  if (b->currentAlignment) return;
  DDI_F_EnsureAttributes(b);
  b->currentAlignment = DDI_F_CreateAggregate(b, DdifAggAlignment);
  DDI_F_StoreHandle(b, b->currentAlignment, b->currentAttributes, DdifItemSegAttrAlignment);
}

void DDI_F_EnsureParagraph(DdifBuilder* b) {
  if (b->currentParagraph) return;
  DDI_F_EnsureAttributes(b);
  b->currentParagraph = DDI_F_CreateAggregate(b, DdifAggParagraphFormat);
  DDI_F_StoreHandle(b, b->currentParagraph, b->currentAttributes, DdifItemSegAttrParagraph);
}

void DDI_F_EnsureVariables(DdifBuilder* b) {
  if (b->lastVariable) return;
  DDI_F_EnsureAttributes(b);
  b->lastVariable = DDI_F_CreateAggregate(b, DdifAggVariableDefinition);
  DDI_F_StoreHandle(b, b->lastVariable, b->currentAttributes, DdifItemSegAttrVariables);
}

void DDI_F_NextVariable(DdifBuilder* b) {
  CdaHandle variable = DDI_F_CreateAggregate(b, DdifAggVariableDefinition);
  DDI_F_InsertHandle(b, variable, b->lastVariable);
  b->lastVariable = variable;
}
