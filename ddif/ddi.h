// LIBCDA writer layer of the front end: every DDIF aggregate and item is made through these calls.
#pragma once
#include <cstdint>

#include "allg/cbo.h"
#include "allg/cms.h"
#include "ddif/ddv.h"
#include "platform/cda/cda.h"

// The front end's DDIF production context, one per conversion.
struct DdifBuilder {
  CnvContext* context;
  CdaHandle root;
  CdaHandle descriptor;
  CdaHandle header;
  CdaHandle rootSegment;
  CdaHandle lastTypeDef;      // anchor for inserting the next type definition
  CdaHandle lastPageLayout;
  CdaHandle lastSelectType;
  CdaHandle lastFontDef;
  CdaHandle current;          // what DDB_F_GETAGGR hands out next
  CdaHandle lastExternalRef;
  CdaHandle currentAttributes;
  CdaHandle lastVariable;
  CdaHandle currentAlignment;
  CdaHandle currentParagraph;
  uint32_t descriptorType;
  uint32_t headerType;
  uint32_t currentType;
  uint32_t currentItem;
  // The font family list comes here.
  uint32_t defaultFont;
  uint16_t pageEntryCount;
  uint16_t externalRefCount;
  CdaStatus lastStatus;    // of the most recent toolkit call
  CdaStatus firstFailure;  // the first failing status of the conversion; ConvNormal (or 0) while none
  uint32_t footnoteCount;
  uint16_t renditionIndex;
  // The page records and the table grids come here.
  uint16_t hyphenation;
  // The style-name map comes here.
};

extern const CmsMessage DDI__CdaError;
extern const CmsMessage DDI__SysMsg;

// The first failing status of the conversion, or ConvNormal when every call succeeded.
CdaStatus DDI_F_FirstFailure(const DdifBuilder* builder);

void DDI_F_CreateRoot(DdifBuilder* builder);
// The new handle, or 0 when the toolkit refused.
CdaHandle DDI_F_CreateAggregate(DdifBuilder* builder, uint16_t type);
// The handle value comes before the aggregate, unlike in the other stores.
void DDI_F_StoreHandle(DdifBuilder* builder, CdaHandle value, CdaHandle aggregate, uint32_t item);
void DDI_F_StoreBool(DdifBuilder* builder, CdaHandle aggregate, int16_t value, uint32_t item);
void DDI_F_StoreUnsigned(DdifBuilder* builder, CdaHandle aggregate, uint32_t value, uint32_t item);
void DDI_F_StoreInt(DdifBuilder* builder, CdaHandle aggregate, int32_t value, uint32_t item);
void DDI_F_StoreUnsignedArray(DdifBuilder* builder, CdaHandle aggregate, uint32_t value, uint32_t item,
                              uint16_t index);
void DDI_F_StoreText(DdifBuilder* builder, CdaHandle aggregate, const char* text, uint32_t item);
void DDI_F_StoreTextInfo(DdifBuilder* builder, CdaHandle aggregate, const char* text, uint32_t item,
                         uint32_t addInfo);
void DDI_F_StoreTextArray(DdifBuilder* builder, CdaHandle aggregate, const char* text, uint32_t item,
                          uint16_t index);
void DDI_F_StoreTextArrayInfo(DdifBuilder* builder, CdaHandle aggregate, const char* text, uint32_t item,
                              uint16_t index, uint32_t addInfo);
// length in bytes, not in numbers.
void DDI_F_StoreIntList(DdifBuilder* builder, CdaHandle aggregate, const int32_t* numbers, uint32_t length,
                        uint32_t item);
void DDI_F_InsertHandle(DdifBuilder* builder, CdaHandle newAggregate, CdaHandle after);

// A text aggregate (type 5 for character set 1, else type 6) holding length bytes of text; it becomes
// the builder's current aggregate.
void DDI_F_CreateText(DdifBuilder* builder, const char* text, uint32_t length, uint32_t charSet);
// The same aggregate, returned; the current aggregate is left alone.
CdaHandle DDI_F_CreateTextAggr(DdifBuilder* builder, const char* text, uint32_t length, uint32_t charSet);

// Private attributes: with chain clear the new one is stored into anchor under ownerItem (the first
// of the owner's list); with chain set it is inserted after anchor (the previous attribute). Each
// returns the new attribute, the anchor of the next.
CdaHandle DDI_F_PrivateBool(DdifBuilder* builder, CdaHandle anchor, const char* name, int16_t value,
                            uint32_t ownerItem, int16_t chain);
CdaHandle DDI_F_PrivateInteger(DdifBuilder* builder, CdaHandle anchor, const char* name, uint32_t value,
                               uint32_t ownerItem, int16_t chain);
CdaHandle DDI_F_PrivateString(DdifBuilder* builder, CdaHandle anchor, const char* name, const char* value,
                              uint32_t ownerItem, int16_t chain);
CdaHandle DDI_F_PrivateReference(DdifBuilder* builder, CdaHandle anchor, const char* name, uint32_t value,
                                 uint32_t ownerItem, int16_t chain);

// After DDB_F_GETAGGR handed out the current aggregate, which now belongs to the kernel.
void DDI_F_ForgetCurrent(DdifBuilder* builder);
