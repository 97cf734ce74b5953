// Builders: footnotes and their definition, titles, variable references and index entries.
#include <cstdio>

#include "ddif/ddi.h"
#include "ddif/ddu.h"

enum : uint32_t { CodeFootnote = 10, CodeLabel = 12, CodeTitle = 13 };
enum : uint32_t { ContentVariable = 2, ContentLabelReference = 3, ContentField = 4 };
enum : uint32_t { PartLiteral = 0, PartVariable = 1, FootnoteNumbering = 2 };
enum : int16_t { PieceVariable = 1, PieceLiteral = 2 };
enum : int32_t { MostSuperiorPieces = 3 };

void DDI_F_Footnote(DdifBuilder* b) {
  DDI_F_EnsureVariables(b);
  CdaHandle v = b->lastVariable;
  DDI_F_StoreText(b, v, DdifNameFootnoteLabel, DdifItemVariableName);
  DDI_F_StoreUnsigned(b, v, 1, DdifItemVariableKind);
  DDI_F_StoreUnsignedArray(b, v, 1, DdifItemVariablePartKinds, 0);
  DDI_F_StoreTextArray(b, v, DdifNameFootnoteLabel, DdifItemVariableParts, 0);
  DDI_F_StoreText(b, b->current, DdifNameFootnoteType, DdifItemSegmentTypeName);
  char id[48];
  std::snprintf(id, sizeof id, DdifPatternNumbered, DdifNameFootnoteId, static_cast<unsigned long>(b->footnoteCount));
  DDI_F_StoreText(b, b->current, id, DdifItemSegmentId);
  DDI_F_StoreTextArray(b, b->currentAttributes, DdifNameFootnote, DdifItemSegAttrFlows, 0);
  DDI_F_StoreTextInfo(b, b->currentAttributes, DdifNameFootnote, DdifItemSegAttrTypes, CodeFootnote);
  b->footnoteCount++;
}

// A label type "LBL" under the type-definition list of attributes; its attributes are returned.
static CdaHandle labelType(DdifBuilder* b, CdaHandle owner) {
  CdaHandle type = DDI_F_CreateAggregate(b, DdifAggTypeDefinition);
  DDI_F_StoreHandle(b, type, owner, DdifItemSegAttrTypeDefs);
  DDI_F_StoreText(b, type, DdifNameLabelType, DdifItemTypeName);
  CdaHandle a = DDI_F_CreateAggregate(b, DdifAggSegmentAttributes);
  DDI_F_StoreHandle(b, a, type, DdifItemTypeAttributes);
  b->currentAttributes = a;
  DDI_F_StoreTextInfo(b, a, DdifNameLabel, DdifItemSegAttrTypes, CodeLabel);
  return a;
}

static CdaHandle labelVariable(DdifBuilder* b, CdaHandle a) {
  CdaHandle v = DDI_F_CreateAggregate(b, DdifAggVariableDefinition);
  DDI_F_StoreHandle(b, v, a, DdifItemSegAttrVariables);
  DDI_F_StoreText(b, v, DdifNameLabel, DdifItemVariableName);
  DDI_F_StoreUnsigned(b, v, 1, DdifItemVariableKind);
  return v;
}

static void labelReference(DdifBuilder* b, CdaHandle a) {
  DDI_F_StoreUnsigned(b, a, ContentVariable, DdifItemSegAttrContentKind);
  DDI_F_StoreText(b, a, DdifNameLabel, DdifItemSegAttrVariableRef);
}

CdaHandle DDI_F_FootnoteDefinition(DdifBuilder* b) {
  CdaHandle type = DDI_F_CreateAggregate(b, DdifAggTypeDefinition);
  b->current = type;
  DDI_F_StoreText(b, type, DdifNameFootnoteType, DdifItemTypeName);
  CdaHandle a = DDI_F_CreateAggregate(b, DdifAggSegmentAttributes);
  DDI_F_StoreHandle(b, a, type, DdifItemTypeAttributes);
  b->currentAttributes = a;
  DDI_F_StoreTextArray(b, a, DdifNameFootnote, DdifItemSegAttrFlows, 0);
  DDI_F_StoreTextInfo(b, a, DdifNameFootnote, DdifItemSegAttrTypes, CodeFootnote);
  DDI_F_StoreUnsigned(b, a, 0, DdifItemSegAttrFormatKind);
  CdaHandle label = labelType(b, a);
  CdaHandle v = labelVariable(b, label);
  DDI_F_StoreUnsignedArray(b, v, 1, DdifItemVariablePartKinds, 0);
  DDI_F_StoreTextArray(b, v, DdifNameFootnotePage, DdifItemVariableParts, 0);
  labelReference(b, label);
  CdaHandle p = DDI_F_PrivateInteger(b, type, DdifPrivWrite_FN_NSC, FootnoteNumbering, DdifItemTypePrivate, 0);
  DDI_F_PrivateString(b, p, DdifPrivWrite_FN_PGF, DDU_F_MappedStyle(b->styleMap, StyleKindFootnote), 0, 1);
  return type;
}

CdaHandle DDI_F_TitleDefinition(DdifBuilder* b, uint32_t n, const TitlePiece* parts) {
  if (!parts) {
    CdaHandle type = DDI_F_CreateAggregate(b, DdifAggTypeDefinition);
    b->current = type;
    char name[48];
    std::snprintf(name, sizeof name, DdifPatternDotted, DdifNameTitle, static_cast<unsigned long>(n));
    DDI_F_StoreText(b, type, name, DdifItemTypeName);
    CdaHandle a = DDI_F_CreateAggregate(b, DdifAggSegmentAttributes);
    DDI_F_StoreHandle(b, a, type, DdifItemTypeAttributes);
    b->currentAttributes = a;
    std::snprintf(name, sizeof name, DdifPatternTitleType, static_cast<unsigned long>(n));
    DDI_F_StoreTextInfo(b, a, name, DdifItemSegAttrTypes, CodeTitle);
    DDI_F_StoreUnsigned(b, a, 0, DdifItemSegAttrFormatKind);
    return type;
  }
  bool any = false;
  for (const TitlePiece* p = parts; p; p = p->next) any = any || p->kind == PieceVariable || p->kind == PieceLiteral;
  if (!any) return b->current;
  CdaHandle label = labelType(b, b->currentAttributes);
  CdaHandle v = labelVariable(b, label);
  uint16_t i = 0;
  for (const TitlePiece* p = parts; p; p = p->next, ++i) {
    if (p->kind == PieceLiteral) {
      DDI_F_StoreUnsignedArray(b, v, PartLiteral, DdifItemVariablePartKinds, i);
      DDI_F_StoreTextArrayInfo(b, v, p->text ? p->text : "", DdifItemVariableParts, i, DdifCharSetStandard);
    } else if (p->kind == PieceVariable) {
      DDI_F_StoreUnsignedArray(b, v, PartVariable, DdifItemVariablePartKinds, i);
      DDI_F_StoreTextArray(b, v, p->text ? p->text : "", DdifItemVariableParts, i);
    }
  }
  labelReference(b, label);
  return b->current;
}

void DDI_F_VariableSegment(DdifBuilder* b, const char* name, uint32_t item, int16_t labelForm) {
  DDI_F_EnsurePlainAttributes(b);
  if (labelForm) {
    DDI_F_StoreText(b, b->current, DdifNameLabelType, DdifItemSegmentTypeName);
    return;
  }
  CdaHandle a = b->currentAttributes;
  if (item == DdifItemSegAttrLabelRef2) {
    DDI_F_StoreUnsigned(b, a, ContentLabelReference, DdifItemSegAttrContentKind);
    char id[48];
    std::snprintf(id, sizeof id, DdifPatternNumbered, DdifNameFootnoteId, static_cast<unsigned long>(b->footnoteCount));
    DDI_F_StoreText(b, a, id, DdifItemSegAttrLabelRef);
  } else {
    DDI_F_StoreUnsigned(b, a, ContentVariable, DdifItemSegAttrContentKind);
  }
  DDI_F_StoreText(b, a, name, item);
}

void DDI_F_VariableRefItems(DdifBuilder* b, CdaHandle a, uint32_t form) {
  static constexpr const char* names[] = {DdifNamePage, DdifNamePageUpperRoman, DdifNamePageLowerRoman,
                                          DdifNamePageUpperAlpha, DdifNamePageLowerAlpha};
  DDI_F_StoreUnsigned(b, a, ContentVariable, DdifItemSegAttrContentKind);
  DDI_F_StoreText(b, a, form >= 1 && form <= 5 ? names[form - 1] : "", DdifItemSegAttrVariableRef);
}

void DDI_F_TitleVariableRef(DdifBuilder* b, CdaHandle a, uint32_t n, int16_t labelFlag) {
  char name[48];
  std::snprintf(name, sizeof name, labelFlag ? DdifPatternTitleLabel : DdifPatternTitleName, static_cast<unsigned long>(n));
  DDI_F_StoreUnsigned(b, a, ContentVariable, DdifItemSegAttrContentKind);
  DDI_F_StoreText(b, a, name, DdifItemSegAttrVariableRef);
}

// A nested list of up to three string pieces after the first, inserted after anchor.
static CdaHandle superiorList(DdifBuilder* b, CdaHandle anchor, const char* name, char* const* pieces) {
  if (!pieces || !pieces[0] || !pieces[1]) return anchor;
  CdaHandle list = DDI_F_CreateAggregate(b, DdifAggPrivate);
  DDI_F_InsertHandle(b, list, anchor);
  DDI_F_StoreText(b, list, name, DdifItemPrivateName);
  DDI_F_StoreInt(b, list, DdifPrivateNested, DdifItemPrivateKind);
  CdaHandle previous = 0;
  for (int32_t i = 1; i <= MostSuperiorPieces && pieces[i]; ++i) {
    CdaHandle piece = DDI_F_CreateAggregate(b, DdifAggPrivate);
    if (previous)
      DDI_F_InsertHandle(b, piece, previous);
    else
      DDI_F_StoreHandle(b, piece, list, DdifItemPrivateValue);
    DDI_F_StoreText(b, piece, "", DdifItemPrivateName);
    DDI_F_StoreInt(b, piece, DdifPrivateString, DdifItemPrivateKind);
    DDI_F_StoreTextArrayInfo(b, piece, pieces[i], DdifItemPrivateValue, 0, DdifCharSetStandard);
    previous = piece;
  }
  return list;
}

void DDI_F_IndexEntry(DdifBuilder* b, char* const* items, char* const* sorts, const char* seeText, int16_t showPage,
                      int16_t highlight, int16_t highlightPage, int16_t highlightSee) {
  DDI_F_EnsurePlainAttributes(b);
  CdaHandle a = b->currentAttributes;
  DDI_F_StoreUnsigned(b, a, ContentField, DdifItemSegAttrContentKind);
  DDI_F_StoreText(b, a, DdifNameIndexItem, DdifItemSegAttrFieldName);
  const char* item = items && items[0] ? items[0] : "";
  CdaHandle p = DDI_F_PrivateString(b, a, DdifPriv_ITEM, item, DdifItemSegAttrFieldArgs, 0);
  if (sorts && sorts[0]) p = DDI_F_PrivateString(b, p, DdifPriv_SORT, sorts[0], 0, 1);
  if (seeText) p = DDI_F_PrivateString(b, p, DdifPriv_SEE, seeText, 0, 1);
  if (showPage) p = DDI_F_PrivateBool(b, p, DdifPriv_SHOPAG, 0, 0, 1);
  if (highlight) p = DDI_F_PrivateBool(b, p, DdifPriv_HL, 1, 0, 1);
  if (highlightPage) p = DDI_F_PrivateBool(b, p, DdifPriv_HLPAG, 1, 0, 1);
  if (highlightSee) p = DDI_F_PrivateBool(b, p, DdifPriv_HLSEE, 1, 0, 1);
  // The sort list goes in right after the same attribute, so it ends up before the item list.
  superiorList(b, p, DdifPriv_SUPITEM, items);
  superiorList(b, p, DdifPriv_SUPSORT, sorts);
}
