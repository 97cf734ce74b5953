// Back-end framework internals: the state of a back-end conversion, the reader layer, helpers and the parse.
#pragma once
#include <cstdint>
#include <cstdio>

#include "allg/cbo.h"
#include "allg/csi.h"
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

// Missing value of the 32-bit measures of an AttrState.
enum : int32_t { DdpUnset32 = static_cast<int32_t>(0x80000002u), DdpNotGiven = -2 };
// Defaults of an AttrState that are not "unset".
enum : int32_t {
  DdpDefaultUnits = 1200,
  DdpNoUnits = 7200,  // what a units value of 0 counts as
  DdpMinFontSizeStart = 1000000,
};
// Deeper than this, nested segments are skipped without being entered.
enum : int32_t { DdpMaxNesting = 200 };

// One stop of a tab list; a list is a chain of them.
struct DdpTabStop {
  DdpTabStop* next;
  int32_t position;   // 1/1000 point
  int16_t alignment;  // 0 left, 1 right, 2 centred, 3 decimal
  uint8_t leader;     // the leader character, 0 for none
  int16_t used;       // on the first stop: a TabLayout node was made from the list
};

// A registered tab list: equal lists are one list, so equal tabs are equal pointers.
struct DdpTabList {
  DdpTabList* next;
  DdpTabStop* stops;
};

// One DDIF font definition, newest first on the state's font list.
struct DdpFontRecord {
  DdpFontRecord* next;
  int32_t level;
  int32_t id;      // -2 until set
  int32_t size;    // 1/1000 point
  char* family;    // owned
  uint8_t style;   // DdpFontBold, DdpFontItalic
};
enum : uint8_t { DdpFontBold = 0x01, DdpFontItalic = 0x02 };

// An external reference of the document header, in header order.
struct DdpExtRef {
  DdpExtRef* next;
  int16_t number;  // 1-based position in the header
  char* name;      // owned, or null
  char* format;    // owned "DDIF" as found, or null
};

// A segment identifier, recorded at the level of its segment.
struct DdpSegmentId {
  DdpSegmentId* next;
  char* identifier;
  int32_t level;
};

// A cell of a table, made for a Cell node, newest first on its table's open cells.
struct DdpCellRecord {
  DdpCellRecord* next;
  CtmNode* node;
  char* galleyName;  // owned: the frame galley that names the cell, or null
  CtmNode* linked;   // the node the cell was linked to, on the linked cells
  int32_t width;     // as given; -2 while not given, as the next four
  int32_t cellFlags;
  int32_t startColumn, endColumn;
  int32_t startRow;  // from 0
  int16_t placed;    // the node is in the tree (below its Table node): the teardown leaves it
  int32_t serial;    // opening order within its table, from 1
};
// A table made for a Table node, newest first.
struct DdpTableRecord {
  DdpTableRecord* next;
  CtmNode* node;
  int16_t* rowCounts;  // owned: the cells placed so far in each row from 0, for countedRows rows
  DdpCellRecord* cells;       // open cells, newest first
  DdpCellRecord* otherCells;  // linked cells
  int32_t rows, columns, tableFlag, paddingHeight, paddingWidth, ruleCode, fill;
  int32_t cellsOpened;  // the serial of its newest cell
  int16_t placed;  // the node is in the tree
  int32_t countedRows;  // grown as the rows come
};
// Rows of a table whose cells are counted: all that a Cell's 16-bit row can number.
enum : int32_t { DdpTableRows = INT16_MAX + 1 };

// Attributes of a segment as the readers fill them; measures in 1/1000 point, DdpUnset32 when unset.
// The texts and lists it points to belong to the font list, the tab-list register and the frame records.
struct AttrState {
  int32_t unitsPerInch;
  int32_t leftIndent, firstIndent, rightIndent, spaceBefore, spaceAfter, leading;
  int32_t spacingNum, spacingDen;
  int32_t sizeOffset, sizeRatioNum, sizeRatioDen;
  int32_t topMargin, leftMargin, rightMargin, bottomMargin;
  int16_t alignment;  // 0 left, 1 right, 2 centred, 3 justified, 4 undefined
  int16_t lineValue;  // the paragraph mark; -2 not given
  int16_t keepLines;  // 0 not given
  const char* fontName;
  int16_t italic, bold;
  uint32_t enhancements;  // AttrEnh* bits
  DdpTabStop* tabs;
  int32_t fontNumber;  // -2 not given
  int32_t fontSize;
  int32_t minFontSize, maxFontSize;
  uint8_t flags[3];
  int32_t regionType;
  const char* formatText;
  int16_t pageNumberStyle;
  const char* pageFormat;
  const char* nextPage;
  int32_t noPageBreak;
  int16_t pageFr;
  int16_t fnNumberStyle;
  int16_t fnNsc;
  int32_t refValue;
  void* frame;
  void* cell;
  int32_t frameWidth, frameHeight;
  char* variableName;  // owned; released with the level that set it
};

// Region types of galleys: 1 to 3 running heads, 4 to 11 unused content, any other a text galley.
enum : int32_t { DdpRegionHeadFirst = 1, DdpRegionHeadLast = 3 };
// Buckets of the definition hash in which galleys are found by name.
enum : int32_t { DdpHashBuckets = 1024 };

struct DdpHashEntry;

// A rectangle of a page geometry that text flows into, or a running head.
struct DdpGalley {
  DdpGalley* next;
  DdpHashEntry* cachedNext;  // the entry of the next galley, once looked up
  int32_t x1, y1, x2, y2;    // y counts from the bottom of the page; DdpUnset32 when not given
  char* name;                // owned, or null
  char* nextName;            // owned, or null
  int32_t flowKind;
  AttrState attributes;      // its regionType is the galley's region type
  CtmNode* startMarker;
  CtmNode* endMarker;
  CtmNode* content;        // owned until the layout places it
  CtmNode* originContent;  // borrowed: recognises galleys of one origin
  CtmNode* text;           // owned: the document's text that flowed into it, once the layout split it
  int16_t used, visited;
};

// A page geometry: a page template, a page of the sequence, or a numbered instance of a template.
struct DdpPageGeometry {
  DdpPageGeometry* next;
  int32_t left, right, lower, upper, height, width;
  int32_t textHeight, textWidth, topMargin, leftMargin;
  char* name;  // owned
  int16_t orientation;  // 0 portrait, 1 landscape, 2 not given
  char* text;  // owned: the name of the alternate page template, or null
  DdpGalley* firstGalley;
  DdpGalley* lastGalley;
  int32_t side;
  int16_t instantiable, instanceCount, hardChange, numberingStyle;
  char* numberTemplate;  // owned, or null
  char* nextPage;        // owned, or null
  int32_t noBreak;
  int16_t firstPageCode;
  int16_t instanceNumber;           // of a numbered instance, else 0
  const DdpPageGeometry* origin;  // the page template a numbered instance was made from
};

// A marker node placed in the text where it starts (or stops) flowing into a galley.
struct DdpMarker {
  DdpMarker* next;
  CtmNode* node;  // an Empty node whose user value is serial
  DdpGalley* galley;
  DdpPageGeometry* geometry;
  int32_t serial;
  int16_t start;
};

// An owned text that lives until the end of the parse.
struct DdpKeptText {
  DdpKeptText* next;
  char* text;
};

// A galley found by name: the galley and its geometry; the name is the galley's.
struct DdpHashEntry {
  DdpHashEntry* next;
  const char* name;
  DdpGalley* galley;
  DdpPageGeometry* geometry;
};

// Bits of the three flag bytes of an AttrState.
enum : uint8_t {
  AttrPar = 0x01, AttrInterPar = 0x02, AttrFilled = 0x04, AttrInheritFont = 0x08,
  AttrTypedFont = 0x10, AttrMixedFont = 0x20, AttrInheritEnh = 0x40, AttrTypedEnh = 0x80,
};
enum : uint8_t {
  AttrMixedEnh = 0x01, AttrTitle = 0x02, AttrFootnote = 0x04, AttrGraphic = 0x08,
  AttrLabel = 0x10, AttrFigure = 0x20, AttrInheritTab = 0x40, AttrTypedTab = 0x80,
};
enum : uint8_t {
  AttrMixedTab = 0x01, AttrSegment = 0x02, AttrCptVar = 0x04, AttrTbl = 0x08,
  AttrLink = 0x10, AttrList = 0x20, AttrListItem = 0x40,
};

// Enhancement bits of an AttrState; bold and italic are fields of their own.
enum : uint32_t {
  AttrEnhSubscript = 1u << 0, AttrEnhSuperscript = 1u << 1, AttrEnhStrikethru = 1u << 2,
  AttrEnhFaint = 1u << 3, AttrEnhSlowBlink = 1u << 4, AttrEnhFastBlink = 1u << 5,
  AttrEnhUnderline = 1u << 6, AttrEnhDblUnderline = 1u << 7, AttrEnhBox = 1u << 8,
  AttrEnhEncircle = 1u << 9, AttrEnhOverline = 1u << 10, AttrEnhIdeoUnderline = 1u << 11,
  AttrEnhIdeoDblUnderline = 1u << 12, AttrEnhIdeoOverline = 1u << 13, AttrEnhIdeoDblOverline = 1u << 14,
  AttrEnhStress = 1u << 15, AttrEnhCenter = 1u << 16, AttrEnhDefault = 1u << 17,
  AttrEnhChangeBars = 1u << 18, AttrEnhReverse = 1u << 19, AttrEnhConceal = 1u << 20,
};

// A name whose missing definition was reported already.
struct ReportedName {
  ReportedName* next;
  char* name;
};

// One part of a variable made of parts: a text shown as it is, or the name of another variable.
struct DdpVariablePart {
  DdpVariablePart* next;
  int16_t variable;  // 1: text names a variable
  char* text;        // owned
};

// Kinds of a variable definition.
enum : int16_t { DdpVariableValue = 0, DdpVariableParts = 1 };

// A variable definition on the state's list, newest first.
struct DdpVariable {
  DdpVariable* next;
  char* name;
  int32_t level;  // DdpLevelPredefined for the ones every conversion starts with
  int16_t standardVariable;
  int32_t value;
  int16_t format;
  int16_t kind;            // DdpVariableValue or DdpVariableParts
  DdpVariablePart* parts;  // owned, in order
  char* valueText;         // owned, or null
};

// A segment type read once, appended to the state's type list.
struct DdpTypeDef {
  DdpTypeDef* next;
  char* name;        // owned
  char* parentName;  // owned, or null
  int32_t level;
  AttrState* attributes;  // owned
};

// A reference to a label, whose VarRef takes the value of the variable it names once that is resolved.
struct DdpLabelRef {
  DdpLabelRef* next;
  char* variableName;  // owned
  char* labelName;     // owned
  CtmNode* node;       // the VarRef made for it, in the tree
};

// A segment being translated: what it holds while its content is read, so that an abnormal end can
// release it.
struct DdpSegmentFrame {
  DdpSegmentFrame* outer;
  CtmNode* result;             // the node chain collected from its items so far
  CtmNode* label;              // a list item's label, held back for its item
  CtmNode* pending;            // borrowed: the last item's result, which a later centring may wrap
  CdaHandle segment;           // the segment aggregate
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
  DdpHashEntry* definitions[DdpHashBuckets];
  DdpPageGeometry* templates;  // the page templates, in reading order
  DdpPageGeometry* pages;      // the page sequence
  DdpHashEntry* currentGalley;  // where the text flows now, or null
  DdpPageGeometry* currentGeometry;  // the page geometry whose content is being read, or null
  DdpMarker* markers;      // newest first
  int32_t markerCount;
  DdpKeptText* keptTexts;  // galley names that type definitions select
  char* layoutFormat;  // owned: the page number template of the page layout being read
  char* layoutNext;    // owned: the next page layout's name of the page layout being read
  DdpTypeDef* types;  // in the order they were met
  DdpLabelRef* labelRefs;  // newest first
  ReportedName* reportedNames;
  int16_t alignmentSeen;
  int16_t centerPending;
  int16_t deepWarned;  // the skip of too deeply nested segments was reported
  CtmNode* pendingBreak;  // the Break of a hard line break when it was the last thing built
  DdpFontRecord* fonts;
  DdpTabList* tabLists;
  DdpTabStop* newTabs;  // a tab list being read, not yet shared
  CtmNode* looseBlock;  // a Block node being filled, released by an abnormal end with what it holds
  void* looseBytes;     // a work copy, released by an abnormal end
  DdpSegmentId* segmentIds;
  DdpTableRecord* tables;
  DdpExtRef* extRefs;  // in header order
  DdpExtRef* extRefTail;
  int16_t extRefCount;
  int32_t refNumber, refType, refWidth, refHeight;
  const char* refFormat;
  CtmNode* result;
  CtmNode* rootNode;  // the document information; joins the tree at the end of the parse
  DdpSegmentFrame* openSegments;  // innermost first
  AttrState* parseAttributes;     // owned: the attributes of the whole parse
  WriteCallback writeCallback;
  CsiOutput destination;  // open only around the write callback
  int32_t startClock;
  int32_t nestingDepth;
  int32_t currentLevel;
  int32_t titleLevel;
  int32_t variableDepth;
  CtmNode* variableChains[11];  // the parts of a variable being translated, one per nested resolution
  CtmNode* loosePiece;          // a variable's piece on its way into a chain
  // Markers and pages on their way to their place, and the root header's result while the page layouts
  // are read; released by an abnormal end.
  CtmNode* looseNodes[3];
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
// The number of the five reference arguments of a field found (0 to 5).
int16_t DDA_F_ReadRefInfo(BackEndState* state);
// 1 when the four coordinate pairs of the reference were read.
int16_t DDA_F_ReadRefGeometry(BackEndState* state);
const char* DDA_F_ImageFormatName(uint32_t code);

// ---- Segment attribute readers, on the current aggregate into the current attributes ----

// A DDIF measure in 1/1000 point, at the given units per inch (0 counts as 7200).
int32_t DDA_F_Convert(int32_t value, int32_t unitsPerInch);
// The units of a measure: the layout units when set, else those of the current attributes.
int32_t DDA_F_LayoutUnits(BackEndState* state);
void DDA_F_ReadSegmentTypes(BackEndState* state);
void DDA_F_ReadAlignment(BackEndState* state);
void DDA_F_ReadTabStops(BackEndState* state);
int16_t DDA_F_ReadTabList(BackEndState* state);
void DDA_F_ReadFonts(BackEndState* state);
int16_t DDA_F_ApplyFont(BackEndState* state);
void DDA_F_ReadLanguage(BackEndState* state);
void DDA_F_ReadListFormat(BackEndState* state);
void DDA_F_ReadRenditions(BackEndState* state);
void DDA_F_ReadMargins(BackEndState* state);
void DDA_F_ReadFrameGeometry(BackEndState* state);
// The attribute trace of a segment: composes a text of the current attributes (alignment, flags,
// enhancements, spacing, indents, margins, font) and has no other effect; the text goes nowhere.
void DDA_F_DumpAttr(const BackEndState* state);
// Fills the newest font record from the font id in number and the font name in value and length.
void DDA_F_MapFont(BackEndState* state);
// A field of a font name: the text between two dashes, counted.
struct DdaNameField {
  const char* text;
  uint32_t length;
};
// The fields of a font name that a row of the family table looks at.
struct DdaFontFields {
  DdaNameField family, pointSize, weight, slant;
};
// One row of the family table for the newest font record: when no row matched before and the family
// field is the key (case ignored), the record takes the family name, the point size, bold when the
// weight is the bold key and italic when the slant is one of the slant keys. 0 when the row does not apply.
int16_t DDA_F_MatchFamily(BackEndState* state, const char* key, const char* boldKey, const char* slantKey,
                          const char* otherSlantKey, const char* familyName, const DdaFontFields& name);

// ---- Variable definitions, type definitions, variable and label references, index fields ----

// Walks the private attribute list of item 0x1801 (a segment's) or 0x1F04 (a type's) of the current aggregate.
void DDA_F_ReadPrivate(BackEndState* state, uint32_t listItem);
// Reads the variable list (item 0x1805) of the current segment attributes; the aggregate stays current.
void DDA_F_ReadVariables(BackEndState* state);
void DDA_F_ReadVariableDef(BackEndState* state, DdpVariable* variable);
// 1 when the record stays, 0 when its two part arrays differ in size.
int16_t DDA_F_ReadVariableParts(BackEndState* state, DdpVariable* variable);
void DDD_F_FreeVariable(BackEndState* state, DdpVariable* variable);
void DDD_F_FreeTypeDef(BackEndState* state, DdpTypeDef* type);
// Nodes of one definition; *abort is set when it cannot be shown.
CtmNode* DDP_F_Variable(BackEndState* state, DdpVariable* variable, int16_t* abort);
CtmNode* DDP_F_ResolveVariable(BackEndState* state, const char* name);
void DDP_F_VariableRef(BackEndState* state, uint32_t itemCode);
void DDP_F_LabelRef(BackEndState* state);
void DDP_F_Field(BackEndState* state);
void DDP_F_IndexItem(BackEndState* state);
// Merges the attributes of the segment's type (its name in value and length) into the current ones.
int16_t DDP_F_TypeLookup(BackEndState* state);
DdpTypeDef* DDP_F_TypeDefinition(BackEndState* state);
void DDP_F_TypeDefinitions(BackEndState* state);

// ---- Page geometries, galleys and the definition hash ----

DdpPageGeometry* DDD_F_NewPageGeometry(BackEndState* state, int16_t instantiable);
DdpGalley* DDD_F_NewGalley(BackEndState* state);
DdpHashEntry* DDD_F_NewHashEntry(BackEndState* state);
// The bucket of a name: its bytes summed as signed 8-bit values, capitals and small letters alike.
int32_t DDD_F_HashBucket(const char* name, uint32_t length);
void DDD_F_HashInsert(BackEndState* state, DdpHashEntry* entry);
DdpHashEntry* DDD_F_HashLookup(BackEndState* state, const char* name, uint32_t length);
// Builds a galley from the current galley aggregate at the end of the geometry's galleys.
void DDA_F_AppendGalley(BackEndState* state, DdpPageGeometry* geometry);
// A coordinate of a galley given by a kind item of 0 and the value item after it, converted; false (and
// the field unchanged) when either is missing or the kind is another.
bool DDA_F_Coordinate(BackEndState* state, uint32_t kindItem, int32_t* field);
// Reads the private attributes of the current page layout into the current attributes.
void DDA_F_ReadPageFormat(BackEndState* state);
// The node of the cell of the current table that a frame galley of that name names, or null.
CtmNode* DDD_F_FrameGalleyNode(BackEndState* state, const char* name, uint16_t length);
// A numbered instance of a geometry, its galleys named like it; the entry's galley's copy becomes current.
DdpPageGeometry* DDD_F_CopyPageDef(BackEndState* state, DdpPageGeometry* geometry, DdpHashEntry* entry, int16_t hard);
int32_t DDD_F_UsableHeight(const DdpPageGeometry* geometry);
// Whether galley a comes before galley b on the page: higher, then further left, within 50, then exactly.
bool DDD_F_SameGalleyOrder(const DdpGalley* a, const DdpGalley* b);
// The first galley of a geometry in layout order that no page took yet, or null.
DdpGalley* DDD_F_NextGalley(BackEndState* state, DdpPageGeometry* geometry, int16_t skipLinked);
// Whether two geometries make the same page; with onlyMeasures, the page measures alone decide.
bool DDD_F_SameGeometry(const DdpPageGeometry* a, const DdpPageGeometry* b, int16_t onlyMeasures);
// The page template that serves as the alternate page of a geometry, or null.
DdpPageGeometry* DDD_F_FindAlternatePage(BackEndState* state, const DdpPageGeometry* geometry);
// The top inner offset of each geometry's first galley in layout order moves its text area's top down.
void DDD_F_GalleyTopOffsets(BackEndState* state);
// Releases the text and the own content of every galley no page took.
void DDD_F_DropUnusedGalleys(BackEndState* state);
// Releases a geometry list with its galleys, then every entry of the hash.
void DDD_F_FreeGeometries(BackEndState* state, DdpPageGeometry** list);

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
// Puts a new node, made without subtree, above the chain in slot: a constructor that fails half way
// then leaves the chain where it was.
CtmNode* DDD_F_Above(BackEndState* state, CtmNode* node, CtmNode** slot);
CtmNode* DDD_F_Join(BackEndState* state, CtmNode* a, CtmNode* b, int16_t* flag);
void DDD_F_TitleLabels(BackEndState* state);
void DDD_F_ReleaseLevel(BackEndState* state);
void DDD_F_InitAttr(BackEndState* state, AttrState* attributes);
AttrState* DDD_F_NewAttr(BackEndState* state);
// Copies from into to; with clear, the flag bytes and the Default enhancement are cleared. The
// variable name stays with from.
void DDD_F_CopyAttr(BackEndState* state, AttrState* to, const AttrState* from, int16_t clear);
void DDD_F_MergeAttr(BackEndState* state, AttrState* to, const AttrState* from, int16_t typed);
AttrState* DDD_F_FreeAttr(BackEndState* state, AttrState* attributes);
// Makes the current tabs the registered list equal to them, releasing a new duplicate.
void DDD_F_ShareTabs(BackEndState* state);
bool DDD_F_SameTabs(const DdpTabStop* a, const DdpTabStop* b);
// Releases every element of a singly linked list of records that own nothing beside themselves.
template <typename Record>
void DDD_F_FreeList(BackEndState* state, Record* list) {
  while (list) {
    Record* next = list->next;
    CBO_F_Free(state->context, list, "ddif/ddd_list", __LINE__);
    list = next;
  }
}
CtmNode* DDD_F_CopyTree(BackEndState* state, CtmNode* node);
int16_t DDD_F_CompareMeasure(int32_t a, int32_t b, int16_t exact, int32_t tolerance);
int16_t DDD_F_NumberStyle(int32_t code);
int16_t DDD_F_VarNumberStyle(int32_t code);
int16_t DDD_F_PaddingKind(int32_t code);
int16_t DDD_F_LineKind(int32_t code, int32_t flag);
DdpTableRecord* DDD_F_NewTable(BackEndState* state);
// A cell record and Cell node at the head of the open cells of the current attributes' table, or null.
DdpCellRecord* DDD_F_NewCell(BackEndState* state);
// Clears the paragraph measures, alignment and marks of the current attributes and the list state.
void DDD_F_ResetParagraph(BackEndState* state);
CtmNode* DDD_F_PageNumberNodes(BackEndState* state, const char* pageTemplate, int16_t style);
void DDD_F_CopyVarValue(BackEndState* state, CtmNode* to, const CtmNode* from);
// The parse-time tables, released at the end of the parse (and again, finding nothing, at close).
void DDD_F_ReleaseTables(BackEndState* state);
// What an abnormal end leaves: the destination being written (its temporary file), the root
// aggregate, the open segments with their chains and attributes, the document information not yet
// joined, the reported names and the tables. A normal end leaves none of them.
void DDD_F_ReleaseRun(BackEndState* state);

// ---- Run and parse ----

int16_t DDP_F_RootAggregate(BackEndState* state, const uint32_t* marker);
void DDP_F_Parse(BackEndState* state);
uint8_t DDP_F_Build(BackEndState* state, int16_t openMode);
// Translates the current segment aggregate (its type 4 read) into the node chain it leaves in the result
// field; the centre slot receives a centring it asked of the content before it.
void DDP_F_Segment(BackEndState* state, int16_t rootFlag, int16_t* centreSlot);
CtmNode* DDP_F_SegmentHeader(BackEndState* state, int16_t* pageSlot, CtmNode** holderSlot);
// Reads the current segment attributes aggregate into the current attributes; 1 when a galley was
// selected by the paragraph format's name, the holder slot a frame's cell node when one was named.
int16_t DDP_F_SegmentAttributes(BackEndState* state, CtmNode** holderSlot);
// The alignment and the paragraph format of the current segment attributes, when their format kind (item
// 0x1818) is 0; 1 when the paragraph format's name selected a galley.
int16_t DDP_F_FormatKind(BackEndState* state, CtmNode** holderSlot);
// The current paragraph format aggregate into the current attributes: indents, spacing, leading, tab stops
// and its name, which a type keeps, a segment selects a galley by (then 1) or a frame's cell receives the
// segment by (into the holder slot).
int16_t DDP_F_ParagraphFormat(BackEndState* state, CtmNode** holderSlot);
// The font size ratio and offset of the current segment attributes into the current attributes.
void DDP_F_FontSizes(BackEndState* state);
// One content aggregate of a segment into the result field, by its type; 0 for a type that is ignored.
int16_t DDP_F_Content(BackEndState* state, CtmNode** segmentResult, int16_t* centreSlot);
void DDP_F_Text(BackEndState* state);
void DDP_F_CharSetText(BackEndState* state);
void DDP_F_HardDirective(BackEndState* state, CtmNode** segmentResult);
void DDP_F_SoftDirective(BackEndState* state, CtmNode** segmentResult);
// A computed content: the print date or time, or the text of the computed-content entry of its name.
void DDP_F_ComputedContent(BackEndState* state);
// The print date or time named by a computed content (its name in value and length, compared exactly):
// a VarRef in the result field, and 1; 0 for any other name.
int16_t DDP_F_DateTime(BackEndState* state);
// What the item just translated (the current attributes) shares with the items before it, into the
// accumulated attributes; property nodes where it differs from its segment.
void DDP_F_MergeItem(BackEndState* state, AttrState* accumulated, AttrState* segment, CtmNode** segmentResult);
// A later item's alignment merged into the accumulated one: an undefined one changes nothing, the
// accumulated one takes it while undefined or equal, and a centred item among items of another alignment
// gets an Enhancement node of its own above the result field.
void DDP_F_MergeAlignment(BackEndState* state, AttrState* accumulated, const AttrState* item);
void DDP_F_CloseSegment(BackEndState* state, AttrState* accumulated, AttrState* segment, int16_t rootFlag,
                        int16_t pageFlag);
void DDP_F_Paragraph(BackEndState* state, const uint8_t* segmentFlags);
void DDP_F_CenterPending(BackEndState* state, DdpSegmentFrame* frame, int16_t* centreSlot, int16_t nestedCentre);
CtmNode* DDP_F_ListLabel(BackEndState* state, CtmNode* item, CtmNode* label);
CtmNode* DDP_F_FootnoteMark(BackEndState* state, CtmNode* segmentResult, CtmNode* item);
void DDP_F_ExternalContent(BackEndState* state, CdaHandle segment);
void DDP_F_ImageFromReference(BackEndState* state);
// The nested segments of a computed variable's segment, up to its end, without translating any content:
// each one's attributes are read as a type's are, into a copy of the current attributes one level deeper,
// and the variable name found by one with content of its own becomes the current attributes'. 1 when the
// segment holds content other than segments.
int16_t DDP_F_CptVarSegment(BackEndState* state);
// The nodes of a table's cells not yet placed, chained in the order the cells were opened; each cell is
// placed from then on.
CtmNode* DDP_F_NodeChain(BackEndState* state, DdpTableRecord* table);
// Walk callback that reports every Image node of a skipped link with its file name; it never stops the walk.
CtmNode* DDP_F_LinkSkippedCallback(CnvContext* context, CtmNode* node, int16_t opcode, int32_t index, int16_t phase);
// Puts a new Enhancement node in the place of node: in its block, as its parent's subtree, or in *top.
CtmNode* DDP_F_EnhanceInPlace(BackEndState* state, CtmNode* node, int16_t code, CtmNode** top);

// ---- Property nodes above a node chain ----

int16_t DDP_F_FontNode(BackEndState* state, const AttrState* attributes, CtmNode** slot, int16_t force);
void DDP_F_EnhancementNodes(BackEndState* state, const AttrState* attributes, CtmNode** slot, int16_t force);
// A TabLayout node of count stops and the name above the chain in slot.
CtmNode* DDP_F_PlaceTabLayout(BackEndState* state, CtmNode** slot, int32_t count, const char* name);
void DDP_F_TabNode(BackEndState* state, const AttrState* attributes, CtmNode** slot, int16_t force);
CtmNode* DDP_F_ParagraphNode(BackEndState* state);
void DDP_F_FootnoteNode(BackEndState* state, const uint8_t* segmentFlags);
void DDP_F_HeaderLevelNode(BackEndState* state, const uint8_t* segmentFlags);
// Whether two attribute states have the same font (number, size, bold, italic, offset, ratio).
bool DDP_F_SameFont(const AttrState* a, const AttrState* b);
// The marker nodes of a change of galley, in a Block (end marker first), or null.
CtmNode* DDP_F_Markers(BackEndState* state, void* oldEntry, void* newEntry);
// The markers of a change of galley appended to the result.
void DDP_F_AppendMarkers(BackEndState* state, void* oldEntry, void* newEntry);
// The pass after the parse: the text split among the galleys it flowed into, then one PageLayout per page.
void DDP_F_Layout(BackEndState* state);

// ---- The layout pass ----

// The markers of the text while it is split, and the pieces the split makes (defined by the pass).
struct DdpSplit;
struct DdpPieces;
// A page the layout pass is building.
struct DdpPage {
  CtmNode* content;     // owned: the text of its galleys so far
  CtmNode* block;       // owned: the Page block of its windows, made with the first window
  int32_t usable;       // from the bottom of the page, in 1/1000 point: where the next text galley may start
  int32_t textGalleys;  // text galleys of the geometry being taken
  int16_t continued;    // a following geometry was joined on: its heads are not taken again
};

// 0 when the text flowed into no galley and stays as it is; else the text is handed to the galleys it
// flowed into (by its start markers, or without any by its end markers) and the pages are to be built.
int16_t DDP_F_PrepareSplit(BackEndState* state);
// Distributes the orphan tree node into out, from slot *slot on: a piece without markers goes whole, a
// Block entry by entry, any other node above its subtree's part in each slot it reaches.
void DDP_F_SplitContent(DdpSplit* split, CtmNode* node, int32_t* slot, DdpPieces* out);
// A part of a Paragraph cut at a change of galley, the text going on before or after it: the spaces and
// the first-line indent stay with the paragraph's ends, and a hard line break ending a part before a cut
// is taken away. Returns what is left of the part.
CtmNode* DDP_F_CutParagraph(BackEndState* state, CtmNode* paragraph, CtmNode* part, int16_t cutBefore,
                            int16_t cutAfter);
// Releases a marker's node, taken out of the text; its galley forgets it.
void DDP_F_DropMarker(BackEndState* state, DdpMarker* marker);
// One PageLayout per page of the page sequence, joined to the result, after the first galleys' top offsets.
void DDP_F_BuildPages(BackEndState* state);
// Moves the paragraphs of content in by the galley's distance, inside its inner offsets, from the text
// area's edges (a running head, geometry null, stands inside them already); unset top and bottom offsets
// become 0.
void DDP_F_FitContent(DdpGalley* galley, const DdpPageGeometry* geometry, CtmNode* content);
// Adds left and right (1/1000 point) to the indents of the chain's Paragraphs; the tab stops a TabLayout
// owns move by left with them.
void DDP_F_ShiftParagraphs(CtmNode* node, int32_t left, int32_t right);
// A text galley's share of the text onto the page. A gap below the text above it stands in front as a
// Paragraph of that leading; on the page's first text galley it moves the top margin down instead.
void DDP_F_TextGalley(BackEndState* state, DdpPage* page, DdpGalley* galley, DdpPageGeometry* geometry);
// A running head's content (with copy, a copy of it) as a Window of the page kind on the page's Page block.
void DDP_F_WindowNode(BackEndState* state, DdpPage* page, DdpGalley* galley, const DdpPageGeometry* geometry,
                      int16_t kind, int16_t copy);
// Walk callback: a PageLayout or Window without a page kind is given all pages.
CtmNode* DDP_F_MarkNodeCallback(CnvContext* context, CtmNode* node, int16_t opcode, int32_t index, int16_t phase);

// ---- Page layouts, galleys met in the text, and the changes of galley ----

// Item 0x0405 of the root segment: the page templates.
void DDP_F_LayoutHolder(BackEndState* state);
// Item 0x0406 of the root segment: the page sequence given in advance.
void DDP_F_LayoutArrays(BackEndState* state);
// Walks a list of page layouts (the current aggregate its first) into a geometry list.
void DDP_F_PageLayout(BackEndState* state, DdpPageGeometry** list, int16_t instantiable);
void DDP_F_PageLayoutEntries(BackEndState* state, DdpPageGeometry** list, const char* name, int16_t instantiable);
DdpPageGeometry* DDP_F_PageGeometry(BackEndState* state, DdpPageGeometry** list, const char* name, int32_t side,
                                    int16_t instantiable);
// A galley aggregate met in a segment's content.
void DDP_F_Galley(BackEndState* state);
// A galley of a table frame: links the open cell of its name.
void DDP_F_FrameGalley(BackEndState* state);
// Makes the galley of that name current; 1 when a galley is current afterwards.
int16_t DDP_F_SelectPage(BackEndState* state, const char* name, uint32_t length);
// Directive 3 and directive 1: the text moves on to the next galley, or to the next page geometry.
void DDP_F_NextGalley(BackEndState* state, int16_t hard);
void DDP_F_NextPage(BackEndState* state, int16_t hard);
// Keeps a copy of a counted text until the end of the parse.
const char* DDD_F_KeepText(BackEndState* state, const char* text, uint32_t length);
// Disposes of a tree, and first of the label references that point into it.
void DDD_F_DisposeContent(BackEndState* state, CtmNode* tree);
