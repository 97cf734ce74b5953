// Builders: segments, directives and the items of a paragraph's format, alignment, tabs and language.
#include <algorithm>

#include "ddif/ddi.h"
#include "ddif/ddb_int.h"

// Measure pairs: a kind (always 0, an absolute measure) and the value.
enum : uint32_t { MeasureAbsolute = 0 };
enum : uint32_t { ScriptFormat = 3 };
enum : uint32_t { AlignmentRight = 2, AlignmentCentred = 3, AlignmentOther = 1 };

CdaHandle DDI_F_NewSegment(DdifBuilder* b) { return DDI_F_CreateAggregate(b, DdifAggSegment); }

void DDI_F_EndSegment(DdifBuilder* b) {
  b->currentType = DdifAggEndOfSegment;
  b->current = 0;
}

void DDI_F_LineBreak(DdifBuilder* b) {
  b->currentType = DdifAggHardDirective;
  b->current = DDI_F_CreateAggregate(b, DdifAggHardDirective);
  DDI_F_StoreUnsigned(b, b->current, DdifHardLineBreak, DdifItemHardDirectiveCode);
}

void DDI_F_Directive(DdifBuilder* b, int16_t hard, uint32_t code) {
  uint16_t type = hard ? DdifAggHardDirective : DdifAggSoftDirective;
  b->currentType = type;
  b->current = DDI_F_CreateAggregate(b, type);
  DDI_F_StoreUnsigned(b, b->current, code, hard ? DdifItemHardDirectiveCode : DdifItemSoftDirectiveCode);
}

void DDI_F_InsertBreak(DdifBuilder* b, int16_t hard) {
  uint16_t type = hard ? DdifAggHardDirective : DdifAggSoftDirective;
  CdaHandle directive = DDI_F_CreateAggregate(b, type);
  if (hard) DDI_F_StoreUnsigned(b, directive, DdifHardLineBreak, DdifItemHardDirectiveCode);
  else DDI_F_StoreUnsigned(b, directive, DdifSoftLineBreak, DdifItemSoftDirectiveCode);
  DDI_F_InsertHandle(b, directive, b->current);
}

void DDI_F_SegmentKind(DdifBuilder* b, const char* typeName, const char* kind, uint32_t code) {
  DDI_F_EnsureAttributes(b);
  DDI_F_StoreText(b, b->current, typeName, DdifItemSegmentTypeName);
  if (kind) DDI_F_StoreTextInfo(b, b->currentAttributes, kind, DdifItemSegAttrTypes, code);
}

void DDI_F_SegmentTypeName(DdifBuilder* b, const char* name) {
  DDI_F_EnsureSegment(b);
  DDI_F_StoreText(b, b->current, name, DdifItemSegmentTypeName);
}

void DDI_F_SegmentTypeFromName(DdifBuilder* b, const AttributeBlock* block) {
  DDI_F_EnsureSegment(b);
  DDI_F_StoreText(b, b->current, block && block->pageName ? block->pageName : "", DdifItemSegmentTypeName);
}

static void measure(DdifBuilder* b, uint32_t kindItem, uint32_t valueItem, int32_t value) {
  DDI_F_EnsureParagraph(b);
  DDI_F_StoreUnsigned(b, b->currentParagraph, MeasureAbsolute, kindItem);
  DDI_F_StoreInt(b, b->currentParagraph, value, valueItem);
}

void DDI_F_RightIndent(DdifBuilder* b, int32_t v) { measure(b, DdifItemParagraphKind10, DdifItemParagraphMeasure11, v); }
void DDI_F_LeftIndent(DdifBuilder* b, int32_t v) { measure(b, DdifItemParagraphKind8, DdifItemParagraphMeasure9, v); }
void DDI_F_FirstIndent(DdifBuilder* b, int32_t v) { measure(b, DdifItemParagraphKind6, DdifItemParagraphMeasure7, v); }
void DDI_F_SpaceAbove(DdifBuilder* b, int32_t v) { measure(b, DdifItemParagraphKind12, DdifItemParagraphMeasure13, v); }
void DDI_F_SpaceBelow(DdifBuilder* b, int32_t v) { measure(b, DdifItemParagraphKind14, DdifItemParagraphMeasure15, v); }

// The extra spacing beyond the font sizes of the paragraph's texts; without a sized text, beyond
// the paragraph's font.
static int32_t extraSpacing(const AttributeBlock* block, int32_t v) {
  if (!block) return 0;
  int32_t low = block->minFontSize, high = block->maxFontSize;
  if (v > low && v > high) return v - high;
  if ((v < low && v < high) || low == high) return v - low;
  if (low <= high) return 0;
  return v - block->paragraphFontSize;
}

void DDI_F_LineSpacing(DdifBuilder* b, const AttributeBlock* block, int32_t v, int16_t flag) {
  measure(b, DdifItemParagraphKind18, DdifItemParagraphMeasure19, flag ? 0 : extraSpacing(block, v));
}

void DDI_F_KeepWithNext(DdifBuilder* b, uint32_t v) {
  DDI_F_EnsureParagraph(b);
  DDI_F_StoreUnsigned(b, b->currentParagraph, v, DdifItemParagraphValue4);
}

void DDI_F_KeepLines(DdifBuilder* b, int16_t first, int16_t second) {
  DDI_F_EnsureAlignment(b);
  DDI_F_StoreInt(b, b->currentAlignment, first, DdifItemAlignmentValue5);
  DDI_F_StoreInt(b, b->currentAlignment, second, DdifItemAlignmentValue6);
}

void DDI_F_Alignment(DdifBuilder* b, uint32_t a) {
  DDI_F_EnsureAlignment(b);
  uint32_t second = a == AlignmentRight || a == AlignmentCentred ? a : AlignmentOther;
  DDI_F_StoreUnsigned(b, b->currentAlignment, second, DdifItemAlignmentValue2);
  DDI_F_StoreUnsigned(b, b->currentAlignment, a, DdifItemAlignmentMode);
}

void DDI_F_ParagraphName(DdifBuilder* b, const char* text) {
  DDI_F_EnsureParagraph(b);
  DDI_F_StoreText(b, b->currentParagraph, text, DdifItemParagraphName);
}

CdaHandle DDI_F_TabStop(DdifBuilder* b, uint32_t alignment, int32_t position, char leader) {
  CdaHandle tab = DDI_F_CreateAggregate(b, DdifAggTabStop);
  DDI_F_StoreUnsigned(b, tab, 0, DdifItemTabKind);
  DDI_F_StoreInt(b, tab, position, DdifItemTabPosition);
  DDI_F_StoreUnsigned(b, tab, alignment, DdifItemTabAlignment);
  char text[2] = {leader, '\0'};
  DDI_F_StoreTextInfo(b, tab, text, DdifItemTabLeader, DdifCharSetStandard);
  return tab;
}

void DDI_F_TabList(DdifBuilder* b, CdaHandle first) {
  DDI_F_EnsureParagraph(b);
  DDI_F_StoreHandle(b, first, b->currentParagraph, DdifItemParagraphTabs);
}

// Locales whose decimal separator is a comma when the document gives none: German, Swiss German.
static const char* defaultSeparator(uint32_t index) { return index == 0 || index == 1 || index == 6 ? "," : "."; }

void DDI_F_Language(DdifBuilder* b, uint32_t index, const char* characters) {
  DDI_F_EnsureAttributes(b);
  DDI_F_StoreUnsigned(b, b->currentAttributes, index ? index : 1, DdifItemSegAttrLanguage);
  if (!characters) {
    DDI_F_StoreTextArrayInfo(b, b->currentAttributes, defaultSeparator(index), DdifItemSegAttrSeparators, 0,
                             DdifCharSetStandard);
    return;
  }
  uint16_t i = 0;
  for (const char* c = characters; *c; ++c) {
    char one[2] = {*c, '\0'};
    DDI_F_StoreTextArrayInfo(b, b->currentAttributes, one, DdifItemSegAttrSeparators, i++, DdifCharSetStandard);
  }
}

void DDI_F_ScriptPosition(DdifBuilder* b, uint32_t v) {
  DDI_F_EnsureAttributes(b);
  DDI_F_StoreUnsigned(b, b->currentAttributes, ScriptFormat, DdifItemSegAttrFormatKind);
  DDI_F_StoreUnsigned(b, b->currentAttributes, v, DdifItemSegAttrListFormat);
}
