// Reader layer: every read of DDIF in the back end, over the toolkit, with the position and last value in the state.
#include <cstdio>
#include <cstring>

#include "allg/cbo.h"
#include "allg/cms.h"
#include "allg/ctm.h"
#include "ddif/ddp_int.h"
#include "ddif/ddx.h"
#include "platform/cda/ddv.h"

CMS_MESSAGE(DDP__DefNotFou, SevWarning, CmsScreenLog, 0, "Definition of style \"%0.*s\" not found");
CMS_MESSAGE(DDP__DxDefNotFou, SevInfo, CmsLog, 0, "Definition of style \"%0.*s\" not found");

static const char sourceFile[] = "ddif/dda";

// Every toolkit call's status is kept; exhausted toolkit memory ends the conversion.
static void checkMemory(BackEndState* state, CdaStatus status) {
  state->status = status;
  if (status == ConvNoMemory) CMS_F_Signal(state->context, &DDX__AllocFail);
}

int16_t DDA_F_ItemStatus(BackEndState* state) {
  if (state->status == ConvNormal) {
    state->mark = MarkPresent;
    return 1;
  }
  state->mark = state->status == ConvItemDefaulted ? MarkDefaulted : MarkOther;
  return 0;
}

// One CDALOCATEITEM of the current aggregate; the value's address, or null when it is not present.
static const void* locate(BackEndState* state, uint32_t itemCode, uint16_t index) {
  void* address = nullptr;
  state->length = 0;
  state->addInfo = 0;
  CdaStatus status =
      CDALOCATEITEM(state->root, state->aggregate, itemCode, &address, &state->length, index, &state->addInfo);
  checkMemory(state, status);
  return DDA_F_ItemStatus(state) ? address : nullptr;
}

static int32_t read32(const void* address) {
  int32_t value = 0;
  std::memcpy(&value, address, sizeof value);
  return value;
}

CdaHandle DDA_F_LocateAggregate(BackEndState* state, uint32_t itemCode) {
  state->index = 0;
  const void* at = locate(state, itemCode, 0);
  state->aggregate = at ? static_cast<CdaHandle>(read32(at)) : 0;
  return state->aggregate;
}

CdaHandle DDA_F_NextAggregate(BackEndState* state) {
  state->mark = MarkPresent;
  if (!state->aggregate) return 0;
  CdaHandle next = 0;
  checkMemory(state, CDANEXTAGGREGATE(state->aggregate, &next));
  state->aggregate = state->status == ConvNormal ? next : 0;
  return state->aggregate;
}

const char* DDA_F_GetString(BackEndState* state, uint32_t itemCode) {
  state->index = 0;
  state->value = static_cast<const char*>(locate(state, itemCode, 0));
  return state->value;
}

const char* DDA_F_GetStringAt(BackEndState* state, uint32_t itemCode, uint16_t index) {
  state->value = static_cast<const char*>(locate(state, itemCode, index));
  return state->value;
}

int16_t DDA_F_GetLong(BackEndState* state, uint32_t itemCode) {
  state->index = 0;
  const void* at = locate(state, itemCode, 0);
  state->number = at ? read32(at) : 0;
  return at ? 1 : 0;
}

int16_t DDA_F_GetLongAt(BackEndState* state, uint32_t itemCode, uint16_t index) {
  const void* at = locate(state, itemCode, index);
  state->number = at ? read32(at) : 0;
  return at ? 1 : 0;
}

int16_t DDA_F_GetLong2(BackEndState* state, uint32_t itemCode) {
  state->index = 0;
  const void* at = locate(state, itemCode, 0);
  state->number2 = at ? read32(at) : 0;
  return at ? 1 : 0;
}

int16_t DDA_F_GetAggregateType(BackEndState* state, uint32_t itemCode) {
  state->index = 0;
  const void* at = locate(state, itemCode, 0);
  uint16_t word = 0;
  if (at) std::memcpy(&word, at, sizeof word);
  state->word = word;
  return at ? 1 : 0;
}

uint32_t DDA_F_ArraySize(BackEndState* state, uint32_t itemCode) {
  uint32_t count = 0;
  checkMemory(state, CDAGETARRAYSIZE(state->aggregate, itemCode, &count));
  return state->status == ConvNormal ? count : 0;
}

// Names whose missing definition is expected of any document: the front ends never define them.
static bool expectedMissing(const BackEndState* state) {
  return DDD_F_SameName(DdifNameRootSegment, state->value, state->length) ||
         DDD_F_SameName(DdifNameHiddenBody, state->value, state->length);
}

CdaHandle DDA_F_FindDefinition(BackEndState* state) {
  CdaHandle found = 0;
  checkMemory(state, CDAFINDDEFINITION(state->root, DdifAggTypeDefinition, state->length, state->value, &found));
  state->aggregate = found;
  if (state->status == ConvDefinitionNotFound) {
    if (DDD_F_FirstReport(state)) {
      int shown = static_cast<int>(state->length);
      CMS_F_Signal(state->context, expectedMissing(state) ? &DDP__DxDefNotFou : &DDP__DefNotFou, shown, state->value);
    }
    state->aggregate = 0;
  }
  return state->aggregate;
}

static bool accepted(CdaStatus status, CdaStatus expected, CdaStatus alsoOne, CdaStatus alsoTwo) {
  return status == expected || (expected == ConvNormal && (status == alsoOne || status == alsoTwo));
}

int16_t DDA_F_ReadAggregate(BackEndState* state, CdaStatus expected, CdaHandle* handle) {
  *handle = 0;
  if (state->layoutMode == 0) {
    CdaStatus status = CDACONVERTAGGREGATE(state->root, state->kernelContext, &state->aggregate, &state->aggregateType);
    checkMemory(state, status);
    if (!accepted(status, expected, ConvConvertNote1, ConvConvertNote2)) return 0;
    *handle = state->aggregate;
    return 1;
  }
  // In memory: step into the segment's content first, then along its list.
  if (state->firstContentPending) {
    state->firstContentPending = 0;
    DDA_F_LocateAggregate(state, DdifItemSegmentContent);
  } else {
    DDA_F_NextAggregate(state);
  }
  CdaStatus walked = state->status;
  CdaHandle current = state->aggregate;
  state->aggregateType = DdifAggEndOfSegment;
  if (current && DDA_F_GetAggregateType(state, DdifItemAggregateType)) state->aggregateType = state->word;
  state->aggregate = current;
  state->status = walked;
  return accepted(walked, expected, ConvEndOfList, ConvItemMissing) ? 1 : 0;
}

void DDA_F_SkipSegment(BackEndState* state) {
  // In memory the segment is passed over as a whole: the next read goes to its sibling.
  if (state->layoutMode) {
    state->firstContentPending = 0;
    return;
  }
  // Counted, not recursive: however deep the nesting, the skip ends at this segment's end. The result
  // stays as the segment's header left it.
  ++state->nestingDepth;
  int32_t open = 1;
  CdaHandle handle = 0;
  while (open > 0 && DDA_F_ReadAggregate(state, ConvNormal, &handle)) {
    if (state->aggregateType == DdifAggSegment) ++open;
    if (state->aggregateType == DdifAggEndOfSegment) --open;
  }
  --state->nestingDepth;
}

// The text just read as an owned copy, for the document information.
static char* copyValue(BackEndState* state) {
  auto* copy = static_cast<char*>(CBO_F_Malloc(state->context, CBO_POS(FacDDA), state->length + 1));
  if (!copy) return nullptr;
  std::memcpy(copy, state->value, state->length);
  copy[state->length] = '\0';
  return copy;
}

// Replaces one owned text of the document information with the text just read.
static void replaceInfo(BackEndState* state, const char** slot, uint16_t owned) {
  auto* info = static_cast<CtmSubtreeDescriptor*>(state->rootNode ? state->rootNode->object : nullptr);
  if (!info) return;
  char* text = copyValue(state);
  if (!text) return;
  if (*slot && (info->flags & owned)) CBO_F_Free(state->context, const_cast<char*>(*slot), sourceFile, __LINE__);
  *slot = text;
  info->flags |= owned;
}

// The owned style guide name of a reference labelled as the document's style.
static char* styleGuideName(BackEndState* state, const char* name) {
  static const char prefix[] = "%CDALIB%\\", suffix[] = ".dcs";
  size_t n = sizeof prefix - 1 + std::strlen(name) + sizeof suffix - 1;
  auto* text = static_cast<char*>(CBO_F_Malloc(state->context, CBO_POS(FacDDA), static_cast<uint32_t>(n + 1)));
  if (text) std::snprintf(text, n + 1, "%s%s%s", prefix, name, suffix);
  return text;
}

// Label type of a reference whose label names the document's style.
enum : uint32_t { StyleLabelType = 4 };

static void readExtRef(BackEndState* state) {
  auto* e = static_cast<DdpExtRef*>(CBO_F_Malloc(state->context, CBO_POS(FacDDA), sizeof(DdpExtRef)));
  if (!e) return;
  *e = DdpExtRef{};
  if (state->extRefTail)
    state->extRefTail->next = e;
  else
    state->extRefs = e;
  state->extRefTail = e;
  e->number = ++state->extRefCount;
  if (DDA_F_GetString(state, DdifItemExternalRefName)) {
    e->name = copyValue(state);
    const size_t labelLength = sizeof DdifNameStyleDocLabel - 1;
    if (e->name && DDA_F_GetString(state, DdifItemExternalRefLabel) && state->addInfo == StyleLabelType &&
        state->length >= labelLength && std::memcmp(state->value, DdifNameStyleDocLabel, labelLength) == 0) {
      char* style = styleGuideName(state, e->name);
      if (style) {
        CBO_F_Free(state->context, e->name, sourceFile, __LINE__);
        e->name = style;
      }
    }
  }
  uint32_t formats = DDA_F_ArraySize(state, DdifItemExternalRefFormats);
  for (uint32_t i = 0; !e->format && i < formats && i <= 0xFFFF && state->status == ConvNormal; ++i)
    if (DDA_F_GetStringAt(state, DdifItemExternalRefFormats, static_cast<uint16_t>(i)) &&
        DDD_F_SameName(DdifNameFormatDdif, state->value, state->length))
      e->format = copyValue(state);
}

void DDA_F_ReadHeader(BackEndState* state) {
  CdaHandle header = state->aggregate;
  if (DDA_F_LocateAggregate(state, DdifItemHeaderExternalRefs)) {
    ++state->nestingDepth;
    for (; state->aggregate; DDA_F_NextAggregate(state)) readExtRef(state);
    --state->nestingDepth;
  }
  state->aggregate = header;
  state->header = header;
  state->headerLanguages = static_cast<int32_t>(DDA_F_ArraySize(state, DdifItemHeaderLanguages));
  auto* info = static_cast<CtmSubtreeDescriptor*>(state->rootNode ? state->rootNode->object : nullptr);
  if (info && DDA_F_GetStringAt(state, DdifItemHeaderInfo2, 0)) replaceInfo(state, &info->title, CtmDescTitleOwned);
  // The reader's and the format's names come first: the author has a place of its own, or is not there.
  if (info && DDA_F_GetStringAt(state, DdifItemHeaderInfo3, DdifInfoAuthor))
    replaceInfo(state, &info->author, CtmDescAuthorOwned);
  if (info && DDA_F_GetString(state, DdifItemHeaderDate)) {
    int32_t seconds = DDA_F_ParseDate(state->value, static_cast<int32_t>(state->length));
    info->creationTime = seconds;
    info->revisionTime = seconds;
  }
  state->aggregate = header;
}

enum : int32_t { DateTextLength = 14, FirstYear = 1970, FirstLeapYear = 1972, LastLeapYear = 2096 };

static bool leapYear(int year) { return year % 4 == 0 && year >= FirstLeapYear && year <= LastLeapYear; }

// Days of a month; a month number past December counts like February.
static int monthDays(int month, int year) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month >= 1 && month <= 12 && month != 2) return days[month - 1];
  return leapYear(year) ? 29 : 28;
}

int32_t DDA_F_ParseDate(const char* text, int32_t length) {
  if (!text || length != DateTextLength) return 0;
  char digits[DateTextLength + 1];
  std::memcpy(digits, text, DateTextLength);
  digits[DateTextLength] = '\0';
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  std::sscanf(digits, "%4d%2d%2d%2d%2d%2d", &year, &month, &day, &hour, &minute, &second);
  // 32-bit arithmetic that wraps as the framework's always has, without overflowing in C++.
  uint32_t days = static_cast<uint32_t>(day);
  for (int m = 1; m < month; ++m) days += static_cast<uint32_t>(monthDays(m, year));
  for (int y = FirstYear; y < year; ++y) days += leapYear(y) ? 366u : 365u;
  // One hour earlier than the written time, as the dates of this framework have always been read.
  uint32_t seconds = (((days - 1u) * 24u + static_cast<uint32_t>(hour) - 1u) * 60u + static_cast<uint32_t>(minute)) * 60u +
                     static_cast<uint32_t>(second);
  return static_cast<int32_t>(seconds);
}
