// LIBCDA writer layer: one call per toolkit operation, each followed by the same status check.
#include "ddif/ddi.h"

#include <cerrno>
#include <cstring>

#include "allg/cms.h"
#include "allg/csi.h"
#include "ddif/ddx.h"

// Wraps the CDA toolkit calls that create aggregates, store items in them and chain them together.
// Creating, storing and inserting all pass through check, which records the status in the builder,
// so callers get no status back and can ask DDI_F_FirstFailure afterwards. DDI_F_CreateRoot has to
// run before the other calls, because creating and storing hand builder->root to the toolkit. The
// text and private-attribute functions are built from these simple steps and differ in the items
// and types they choose.
CMS_MESSAGE(DDI__CdaError, SevError, CmsScreenLog, 0, "CDA-Errorcondition in «%s» received: %lu");
CMS_MESSAGE(DDI__SysMsg, SevInfo, CmsScreenLog, 0, "%s");

// The root aggregate is made without allocation routines and without processing options.
enum : uint32_t { NoRoutine = 0 };
enum : uint16_t { ScalarIndex = 0 };
enum : uint32_t { NoAddInfo = 0 };
enum : uint16_t { LowByte = 0xFF };

// Zero is tested first because a zero-filled builder starts with firstFailure 0, which has to
// count as no failure whatever CDA_F_Success makes of it.
static bool failing(CdaStatus status) { return status != 0 && !CDA_F_Success(status); }

// A failed call is reported and the layer goes on; the first failure is kept, so that the run can
// return it rather than success over incomplete DDIF.
static void check(DdifBuilder* builder, CdaStatus status, const char* operation) {
  // Overwritten on success too: after a failing call and then a good one, lastStatus shows the
  // good one and only firstFailure still tells of the failure.
  builder->lastStatus = status;
  if (CDA_F_Success(status)) return;
  // Set before anything is signalled, so the status is already in place should a fatal message
  // below not return.
  if (!failing(builder->firstFailure)) builder->firstFailure = status;
  CnvContext* context = builder->context;
  CMS_F_Signal(context, &DDI__CdaError, operation, static_cast<unsigned long>(status));
  CMS_F_Signal(context, &DDI__SysMsg, CSI_F_ErrorText(errno));
  // The fatal messages come last, so that the operation's name and status are reported before
  // them.
  if (status == ConvNoMemory) CMS_F_Signal(context, &DDX__AllocFail);
  if (status == ConvNoSpace) CMS_F_Signal(context, &DDX__WriteFail);
}

// A null text counts as empty, which keeps strlen away from a null pointer; the text stores then
// pass the null on with length 0.
static uint32_t textLength(const char* text) { return text ? static_cast<uint32_t>(std::strlen(text)) : 0; }

// length counts bytes, and value points to the data even for a single number or handle. addInfo
// carries the character set when textAggregate calls.
static void store(DdifBuilder* builder, CdaHandle aggregate, uint32_t item, uint32_t length, const void* value,
                  uint16_t index, uint32_t addInfo, const char* operation) {
  check(builder, CDASTOREITEM(builder->root, aggregate, item, length, value, index, addInfo), operation);
}

CdaStatus DDI_F_FirstFailure(const DdifBuilder* builder) {
  // A firstFailure still at 0 is turned into ConvNormal, so callers need not know both forms of
  // success.
  return failing(builder->firstFailure) ? builder->firstFailure : ConvNormal;
}

void DDI_F_CreateRoot(DdifBuilder* builder) {
  // The toolkit writes the handle straight into builder->root. The builder's context must be set
  // by now, since a failure is signalled through it.
  check(builder, CDACREATEROOTAGGREGATE(NoRoutine, NoRoutine, NoRoutine, nullptr, DdifAggRoot, &builder->root),
        "CreateRootAggregate");
}

CdaHandle DDI_F_CreateAggregate(DdifBuilder* builder, uint16_t type) {
  // Preset so that a call that fails without writing a handle yields 0.
  CdaHandle aggregate = 0;
  check(builder, CDACREATEAGGREGATE(builder->root, type, &aggregate), "CreateAggregate");
  return aggregate;
}

void DDI_F_StoreHandle(DdifBuilder* builder, CdaHandle value, CdaHandle aggregate, uint32_t item) {
  // The item receives the handle itself, hence its own size and address.
  store(builder, aggregate, item, sizeof value, &value, ScalarIndex, NoAddInfo, "StoreHandle");
}

void DDI_F_StoreBool(DdifBuilder* builder, CdaHandle aggregate, int16_t value, uint32_t item) {
  // Narrowed into a byte of its own, so the stored byte does not depend on the machine's byte
  // order. 1 stays 1 and -1 becomes 255, but 256 becomes 0, so a flag has to show in the low eight
  // bits.
  uint8_t lowByte = static_cast<uint8_t>(value & LowByte);
  store(builder, aggregate, item, sizeof lowByte, &lowByte, ScalarIndex, NoAddInfo, "StoreBool");
}

void DDI_F_StoreUnsigned(DdifBuilder* builder, CdaHandle aggregate, uint32_t value, uint32_t item) {
  store(builder, aggregate, item, sizeof value, &value, ScalarIndex, NoAddInfo, "StoreUnsigned");
}

void DDI_F_StoreInt(DdifBuilder* builder, CdaHandle aggregate, int32_t value, uint32_t item) {
  store(builder, aggregate, item, sizeof value, &value, ScalarIndex, NoAddInfo, "StoreInt");
}

void DDI_F_StoreUnsignedArray(DdifBuilder* builder, CdaHandle aggregate, uint32_t value, uint32_t item,
                              uint16_t index) {
  // Stores one element per call; the caller counts index itself.
  store(builder, aggregate, item, sizeof value, &value, index, NoAddInfo, "StoreUnsignedArray");
}

void DDI_F_StoreText(DdifBuilder* builder, CdaHandle aggregate, const char* text, uint32_t item) {
  store(builder, aggregate, item, textLength(text), text, ScalarIndex, NoAddInfo, "StoreText");
}

void DDI_F_StoreTextInfo(DdifBuilder* builder, CdaHandle aggregate, const char* text, uint32_t item,
                         uint32_t addInfo) {
  store(builder, aggregate, item, textLength(text), text, ScalarIndex, addInfo, "StoreTextInfo");
}

void DDI_F_StoreTextArray(DdifBuilder* builder, CdaHandle aggregate, const char* text, uint32_t item,
                          uint16_t index) {
  store(builder, aggregate, item, textLength(text), text, index, NoAddInfo, "StoreTextArray");
}

void DDI_F_StoreTextArrayInfo(DdifBuilder* builder, CdaHandle aggregate, const char* text, uint32_t item,
                              uint16_t index, uint32_t addInfo) {
  store(builder, aggregate, item, textLength(text), text, index, addInfo, "StoreTextArrayInfo");
}

void DDI_F_StoreIntList(DdifBuilder* builder, CdaHandle aggregate, const int32_t* numbers, uint32_t length,
                        uint32_t item) {
  // The whole list goes over in one call, so three numbers need a length of 12.
  store(builder, aggregate, item, length, numbers, ScalarIndex, NoAddInfo, "StoreIntList");
}

void DDI_F_InsertHandle(DdifBuilder* builder, CdaHandle newAggregate, CdaHandle after) {
  check(builder, CDAINSERTAGGREGATE(newAggregate, after), "InsertHandle");
}

// Character set 1 is plain text; any other set needs the aggregate that carries its set.
static CdaHandle textAggregate(DdifBuilder* builder, const char* text, uint32_t length, uint32_t charSet,
                               const char* operation, uint16_t* type) {
  bool standard = charSet == DdifCharSetStandard;
  *type = standard ? DdifAggText : DdifAggCharSetText;
  // The content item has to match the aggregate type, so both are chosen by the same test.
  uint32_t item = standard ? DdifItemTextContent : DdifItemCharSetTextContent;
  CdaHandle aggregate = 0;
  // Both calls report under the caller's operation name, so a message tells CreateText from
  // CreateTextAggr.
  check(builder, CDACREATEAGGREGATE(builder->root, *type, &aggregate), operation);
  store(builder, aggregate, item, length, text, ScalarIndex, charSet, operation);
  return aggregate;
}

void DDI_F_CreateText(DdifBuilder* builder, const char* text, uint32_t length, uint32_t charSet) {
  uint16_t type;
  // The handle held in current before is overwritten, neither released nor linked; a caller that
  // still needs it must take it first. The local type is there because currentType is wider than
  // the 16-bit output.
  builder->current = textAggregate(builder, text, length, charSet, "CreateText", &type);
  builder->currentType = type;
}

CdaHandle DDI_F_CreateTextAggr(DdifBuilder* builder, const char* text, uint32_t length, uint32_t charSet) {
  uint16_t type;
  return textAggregate(builder, text, length, charSet, "CreateTextAggr", &type);
}

// The steps every private attribute shares: create, attach, name, kind; the caller stores the value.
static CdaHandle privateAttribute(DdifBuilder* builder, CdaHandle anchor, const char* name, int32_t kind,
                                  uint32_t ownerItem, int16_t chain) {
  CdaHandle attribute = DDI_F_CreateAggregate(builder, DdifAggPrivate);
  // ownerItem is read only when chain is clear. For a list of three, the first call passes the
  // owner with chain 0, and the next two pass the handle returned last with chain 1.
  if (chain)
    DDI_F_InsertHandle(builder, attribute, anchor);
  else
    DDI_F_StoreHandle(builder, attribute, anchor, ownerItem);
  DDI_F_StoreText(builder, attribute, name, DdifItemPrivateName);
  DDI_F_StoreInt(builder, attribute, kind, DdifItemPrivateKind);
  return attribute;
}

CdaHandle DDI_F_PrivateBool(DdifBuilder* builder, CdaHandle anchor, const char* name, int16_t value,
                            uint32_t ownerItem, int16_t chain) {
  CdaHandle attribute = privateAttribute(builder, anchor, name, DdifPrivateBoolean, ownerItem, chain);
  DDI_F_StoreBool(builder, attribute, value, DdifItemPrivateValue);
  return attribute;
}

CdaHandle DDI_F_PrivateInteger(DdifBuilder* builder, CdaHandle anchor, const char* name, uint32_t value,
                               uint32_t ownerItem, int16_t chain) {
  CdaHandle attribute = privateAttribute(builder, anchor, name, DdifPrivateInteger, ownerItem, chain);
  DDI_F_StoreUnsigned(builder, attribute, value, DdifItemPrivateValue);
  return attribute;
}

CdaHandle DDI_F_PrivateString(DdifBuilder* builder, CdaHandle anchor, const char* name, const char* value,
                              uint32_t ownerItem, int16_t chain) {
  CdaHandle attribute = privateAttribute(builder, anchor, name, DdifPrivateString, ownerItem, chain);
  // Goes through the array form with element 0, because the value carries a character set, which
  // DDI_F_StoreText would leave out.
  DDI_F_StoreTextArrayInfo(builder, attribute, value, DdifItemPrivateValue, ScalarIndex, DdifCharSetStandard);
  return attribute;
}

CdaHandle DDI_F_PrivateReference(DdifBuilder* builder, CdaHandle anchor, const char* name, uint32_t value,
                                 uint32_t ownerItem, int16_t chain) {
  CdaHandle attribute = privateAttribute(builder, anchor, name, DdifPrivateReference, ownerItem, chain);
  // A reference has its own item; the other three kinds share DdifItemPrivateValue.
  DDI_F_StoreUnsigned(builder, attribute, value, DdifItemPrivateReference);
  return attribute;
}

// Zeroes the handles of the segment in progress without any toolkit call. Anchors such as
// lastTypeDef and lastFontDef stay, since later definitions are still chained after them.
void DDI_F_ForgetCurrent(DdifBuilder* builder) {
  builder->current = 0;
  builder->currentAttributes = 0;
  builder->lastVariable = 0;
  builder->currentAlignment = 0;
  builder->currentParagraph = 0;
  // The next attributes aggregate has a rendition array of its own, which must be filled from
  // element 0.
  builder->renditionIndex = 0;
}
