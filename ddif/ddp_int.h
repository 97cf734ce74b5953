// Back-end framework internals: the state of a back-end conversion, the reader layer, helpers and the parse.
#pragma once
#include <cstdint>
#include <cstdio>

#include "ddif/ddp.h"
#include "platform/cda/cda.h"

struct CnvContext;
struct CtmNode;
struct CboOption;

struct CmsMessage;
// Raised by the run and by the file names alike.
extern const CmsMessage DDP__OpnDest;

// Marks of the last item read.
enum : char { MarkPresent = ' ', MarkDefaulted = '*', MarkOther = '?' };

// Missing value of the 16-bit fields the back end reads.
enum : int16_t { DdpUnset16 = static_cast<int16_t>(0x8002) };
// Level of the definitions that live until the end of the conversion.
enum : int32_t { DdpLevelPredefined = -1 };
// Numbering style of a variable that shows no number.
enum : int16_t { DdpNumberNone = 7 };
// Alignment code that says no alignment was read.
enum : int16_t { DdpAlignmentUndefined = 4 };

// Attributes of a segment as the readers fill them. Only what the run needs so far: the flag bytes and
// the units per inch; the font, enhancement, tab and paragraph values join them with the attribute readers.
struct AttrState {
  uint8_t flags[3];
  int32_t unitsPerInch;
  char* variableName;  // owned; released with the level that set it
};

// Bits of the first flag byte of an AttrState.
enum : uint8_t { AttrPar = 0x01, AttrInterPar = 0x02, AttrFilled = 0x04 };

// A name whose missing definition was reported already.
struct ReportedName {
  ReportedName* next;
  char* name;
};

// A variable definition on the state's list, newest first.
struct DdpVariable {
  DdpVariable* next;
  char* name;
  int32_t level;  // DdpLevelPredefined for the ones every conversion starts with
  int16_t standardVariable;
  int32_t value;
  int16_t format;
};

// A segment being translated: what it holds while its content is read, so that an abnormal end can
// release it.
struct DdpSegmentFrame {
  DdpSegmentFrame* outer;
  CtmNode* result;             // the node chain collected from its items so far
  AttrState* itemAttributes;   // owned: the attributes each content item starts from
  AttrState* accumulated;      // owned: what the filled items had in common
  AttrState* segmentAttributes;  // borrowed: the attributes that were current when it began
};

struct BackEndState {
  CdaStatus status;
  AttrState* attributes;  // the current attributes
  int16_t typeDefinition;
  int16_t layoutMode;  // 1 while an in-memory content list is walked
  int16_t firstGalley;
  int16_t firstContentPending;
  int16_t layoutUnitsSet;
  int32_t layoutUnits;
  int16_t listState;
  CnvContext* context;
  uint16_t aggregateType;
  CdaHandle aggregate;
  uint32_t kernelContext;
  char mark;
  const char* value;
  int32_t number;
  int32_t number2;
  uint32_t length;
  uint16_t index;
  uint32_t addInfo;
  CdaHandle root;
  CdaHandle rootSegment;
  CdaHandle header;
  int32_t headerLanguages;
  int16_t segmentLanguage;
  uint16_t word;
  DdpVariable* variables;
  ReportedName* reportedNames;
  int16_t alignmentSeen;
  CtmNode* result;
  CtmNode* rootNode;  // the document information; joins the tree at the end of the parse
  DdpSegmentFrame* openSegments;  // innermost first
  AttrState* parseAttributes;     // owned: the attributes of the whole parse
  WriteCallback writeCallback;
  FILE* destination;  // open only around the write callback
  int32_t startClock;
  int32_t nestingDepth;
  int32_t currentLevel;
  int32_t titleLevel;
  int32_t variableDepth;
  int32_t footnoteMarkPending;
  char* formatName;
  char* outputKey;
  char* destinationName;
  char* defaultExtension;
  char* traceName;
  char* logName;
  char* dumpName;
  char* traceSelect;
  uint32_t traceDepth;
  uint32_t analyzeFlags;
  uint8_t runOk;
  uint8_t statistic;
  uint8_t dumpTree;
  uint8_t trace;
  uint8_t tabFlag;
  uint8_t paragraphFlag;
};

// ---- Reader layer over the toolkit ----

int16_t DDA_F_ItemStatus(BackEndState* state);
CdaHandle DDA_F_LocateAggregate(BackEndState* state, uint32_t itemCode);
CdaHandle DDA_F_NextAggregate(BackEndState* state);
const char* DDA_F_GetString(BackEndState* state, uint32_t itemCode);
const char* DDA_F_GetStringAt(BackEndState* state, uint32_t itemCode, uint16_t index);
int16_t DDA_F_GetLong(BackEndState* state, uint32_t itemCode);
int16_t DDA_F_GetLongAt(BackEndState* state, uint32_t itemCode, uint16_t index);
int16_t DDA_F_GetLong2(BackEndState* state, uint32_t itemCode);
int16_t DDA_F_GetAggregateType(BackEndState* state, uint32_t itemCode);
uint32_t DDA_F_ArraySize(BackEndState* state, uint32_t itemCode);
CdaHandle DDA_F_FindDefinition(BackEndState* state);
int16_t DDA_F_ReadAggregate(BackEndState* state, CdaStatus expected, CdaHandle* handle);
void DDA_F_SkipSegment(BackEndState* state);
void DDA_F_ReadHeader(BackEndState* state);
// Seconds since 1970 of a 14-digit date text (YYYYMMDDhhmmss), or 0.
int32_t DDA_F_ParseDate(const char* text, int32_t length);

// ---- Run helpers: state, options, file names, close ----

void DDD_F_InitState(BackEndState* state, CnvContext* context, const char* formatName,
                     const char* defaultExtension, const uint32_t* kernelContext);
uint32_t DDD_F_AnalyzeFlags(BackEndState* state);
CdaStatus DDD_F_ReadItemList(BackEndState* state, const ItemListEntry* items);
void DDD_F_Include(BackEndState* state, CboOption* record);
void DDD_F_ApplyOptions(BackEndState* state);
void DDD_F_OptionText(BackEndState* state, int16_t index, char** slot);
CboOption* DDD_F_OptionNumber(BackEndState* state, int16_t index, uint32_t* slot, int16_t defaultValue);
int16_t DDD_F_FileNames(BackEndState* state);
void DDD_F_StatPoint(BackEndState* state, const char* label, uint32_t percent);
// Releases what an abnormal end left (the open stream, the root aggregate, the parse's records and
// chains), then everything of the conversion, the context included.
CdaStatus DDD_F_Close(BackEndState* state);

// ---- Tree and list helpers ----

int16_t DDD_F_SameName(const char* text, const char* counted, uint32_t count);
int16_t DDD_F_FirstReport(BackEndState* state);
void DDD_F_FreeReported(BackEndState* state);
CtmNode* DDD_F_Append(BackEndState* state, CtmNode* a, CtmNode* b);
CtmNode* DDD_F_Join(BackEndState* state, CtmNode* a, CtmNode* b, int16_t* flag);
void DDD_F_TitleLabels(BackEndState* state);
void DDD_F_ReleaseLevel(BackEndState* state);
void DDD_F_InitAttr(BackEndState* state, AttrState* attributes);
AttrState* DDD_F_NewAttr(BackEndState* state);
// Copies from into to with the flag bytes cleared; the variable name stays with from.
void DDD_F_CopyAttr(AttrState* to, const AttrState* from);
AttrState* DDD_F_FreeAttr(BackEndState* state, AttrState* attributes);
// The parse-time tables, released at the end of the parse (and again, finding nothing, at close).
void DDD_F_ReleaseTables(BackEndState* state);
// What an abnormal end leaves: the open destination stream, the root aggregate, the open segments with
// their chains and attributes, the document information not yet joined, the reported names and the
// tables. A normal end leaves none of them.
void DDD_F_ReleaseRun(BackEndState* state);

// ---- Run and parse ----

int16_t DDP_F_RootAggregate(BackEndState* state, const uint32_t* marker);
void DDP_F_Parse(BackEndState* state);
uint8_t DDP_F_Build(BackEndState* state, int16_t openMode);
void DDP_F_Segment(BackEndState* state, int16_t rootFlag, int16_t* centreSlot);
CtmNode* DDP_F_SegmentHeader(BackEndState* state);
int16_t DDP_F_Content(BackEndState* state, int16_t* centreSlot);
void DDP_F_Text(BackEndState* state);
void DDP_F_CharSetText(BackEndState* state);
// The marker nodes of a change of galley; null while the document has no galleys.
CtmNode* DDP_F_Markers(BackEndState* state, void* oldEntry, void* newEntry);
void DDP_F_Layout(BackEndState* state);
