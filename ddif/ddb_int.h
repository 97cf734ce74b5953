// Front-end framework internals: the state of a front-end conversion, the kernel's routines and the passes.
#pragma once
#include <cstdint>
#include <cstdio>

#include "ddif/ddb.h"
#include "platform/cda/cda.h"

struct CnvContext;
struct CtmNode;
struct DdifBuilder;
struct NodeRecord;
struct PageRecord;
struct StyleMapEntry;
struct TableGrid;

// Next thing DDB_F_GETAGGR hands out.
enum DdbPhase : int16_t {
  PhaseDescriptor = 0,
  PhaseHeader = 1,
  PhaseRootSegment = 2,
  PhaseContent = 3,
  PhaseFinished = 4,
};

// Kind of nested pass running.
enum : int32_t { SubPassNone = 0, SubPassWindow = 1, SubPassTitles = 2, SubPassFootnotes = 4 };

// Bits of FrontEndState.flags.
enum : uint16_t {
  FlagFootnoteDefinitionPending = 0x0001,
  FlagRunPostPass = 0x0002,
  FlagsSetAtStart = 0x0FFC,  // bits 2 to 11
};

struct FrontEndState {
  int16_t phase;
  DdifBuilder* builder;
  DdifBuilder* savedBuilder;
  void* contentStack;
  int32_t subPass;
  CdaStatus status;
  int32_t subStep;
  CtmNode* treeRoot;
  CtmNode* currentNode;
  CtmNode* parentNode;
  int32_t indexInParent;
  CtmNode* rootStyle;
  CtmNode* styleBlocks;
  CnvContext* context;
  ReadCallback readCallback;
  DisposeCallback releaseCallback;
  TableGrid* currentGrid;
  CdaHandle prePassList;
  StyleMapEntry* styleMap;
  const char* styleFile;  // owned by the option table
  int16_t maxDepth;
  int16_t depth;
  int16_t stackTop;
  uint32_t nodesEmitted;
  uint32_t nodesAtLastTrace;
  uint32_t nodeCount;
  int32_t titleCount;
  uint32_t headerLevelsSeen;
  int32_t flowOpen;
  int32_t tableCount;
  int32_t unitDivisor;
  char yearText[8];
  char monthText[12];
  char dayText[12];
  char timeText[12];
  const char* chunkStart;
  int32_t chunkLength;
  int32_t lineUsed;
  int32_t maxTextChunk;
  int32_t startClock;
  char* versionText;
  char* formatName;
  char* inputKey;
  char* sourceName;
  char* givenSourceName;
  char* item12Text;
  char* item18Text;
  char* traceName;
  char* logName;
  char* dumpName;
  char* hiddenText;
  char* traceSelect;
  uint32_t traceDepth;
  uint8_t closeWithBreak;
  uint8_t advance;
  uint8_t pending;
  uint8_t ready;
  uint8_t skipSubtree;
  uint8_t parseOk;
  uint8_t statistic;
  uint8_t autoTest;
  uint8_t dumpTree;
  uint8_t infoLine;
  uint8_t hyphenation;
  uint8_t trace;
  int32_t pageCount;
  uint16_t flags;
  // Node records by the number a node's user value holds (1-based); the table owns them.
  NodeRecord** records;
  int32_t recordCount;     // numbers given out so far
  int32_t recordCapacity;
  int32_t liveRecords;
  int32_t contentCapacity;  // entries of contentStack
};

// Shared font identity and sizes of the nodes whose records point here (reference-counted).
struct AttributeBlock {
  int32_t refCount;
  const char* pageName;  // page description the following content uses
  int32_t fontId;
  int32_t fontScale;     // centipoints the width scale of the font in force adds; 0 at normal width
  int32_t fontSize;      // centipoints
  int32_t paragraphFontSize;
  int32_t minFontSize;
  int32_t maxFontSize;
  int32_t contentValue;
  uint8_t contentFlag;
  uint8_t fontStyle;     // 0 normal, 1 bold, 2 italic, 3 bold italic
};

// What a node inherits from its ancestors; shared by a node and its descendants until one changes it.
struct NodeRecord {
  int32_t refCount;
  int16_t windowRole;     // 1 header, 2 footer while a page block's window is converted
  uint8_t endsParagraph;
  uint8_t inTitle;
  CtmNode* paragraph;
  CtmNode* headerLevel;
  CtmNode* footnote;
  CtmNode* font;
  CtmNode* tabLayout;
  CtmNode* language;
  CtmNode* charSet;
  CtmNode* table;
  CtmNode* cell;
  CtmNode* style;
  PageRecord* pageRecord;
  AttributeBlock* attributes;
  int32_t number;  // what the user values of its nodes hold
};

// The kernel's three routines; the handle slot holds the FrontEndState.
extern "C" {
CdaStatus DDB_F_GETAGGR(void** handleSlot, CdaHandle* aggregate, uint32_t* type);
CdaStatus DDB_F_GETPOSITION(void** handleSlot, uint32_t* position, uint32_t* size);
CdaStatus DDB_F_CLOSE(void** handleSlot);
}

// Sets up the conversion and reads the whole source; on failure the conversion is already closed.
CdaStatus DDB_F_Start(const ItemListEntry* items, void** handleSlot, ReadCallback read,
                      DisposeCallback release, const char* defaultExtension, const char* formatName,
                      int16_t openMode);

void DDB_F_InitState(FrontEndState* state, CnvContext* context, const char* formatName);
void DDB_F_ReadItemList(FrontEndState* state, const ItemListEntry* items);
int16_t DDB_F_FileNames(FrontEndState* state, const char* defaultExtension);
int16_t DDB_F_Parse(FrontEndState* state, int16_t openMode);

// ---- Pre-pass and content pass ----

void DDB_F_PrePass(FrontEndState* state);
void DDB_F_StartContent(FrontEndState* state);
// 1 when the builder's current aggregate is ready to be handed out, 0 when the content is exhausted.
int16_t DDB_F_NextAggregate(FrontEndState* state);
// Releases the node records of a whole subtree and disposes of its nodes.
void DDB_F_ReleaseNode(FrontEndState* state, CtmNode* node);

// ---- Node records (pre-pass) ----

// The record a node's user value names, or null.
NodeRecord* DDB_F_NodeRecord(const FrontEndState* state, const CtmNode* node);
// Hangs the record on the node (one more reference); a record the node held before loses its reference.
void DDB_F_HangRecord(FrontEndState* state, CtmNode* node, NodeRecord* record);
NodeRecord* DDB_F_RootRecord(FrontEndState* state);
NodeRecord* DDB_F_CopyRecord(FrontEndState* state, const NodeRecord* record);
NodeRecord* DDB_F_OwnRecord(FrontEndState* state, CtmNode* node);
NodeRecord* DDB_F_OwnAttributes(FrontEndState* state, CtmNode* node);
// One reference less; the record (and a block no other record uses) is freed at the last.
void DDB_F_DropRecord(FrontEndState* state, NodeRecord* record);
// Frees every record and block still there, and the table; called once the tree is gone.
void DDB_F_FreeRecords(FrontEndState* state);
CtmNode* DDB_F_PreNode(CtmNode* node, FrontEndState* state);
void DDB_F_PreSubTree(CtmNode* node, FrontEndState* state);
// Font values of the record's attribute block from a Font node.
void DDB_F_ResolveFont(CtmNode* fontNode, FrontEndState* state, NodeRecord* record);
// Pre-pass handlers that the page-set, picture, title and footnote passes complete.
void DDB_F_PrePageLayout(CtmNode* node, FrontEndState* state);
void DDB_F_PageBlockWindows(CtmNode* blockNode, FrontEndState* state);
void DDB_F_Graphic(CtmNode* imageNode, FrontEndState* state);
// The external reference a picture was recorded under; 0 when the pre-pass recorded none (no file
// name), and then no frame, link or image of it is handed out.
uint32_t DDB_F_PictureReference(const NodeRecord* record);
void DDB_F_PreDescriptor(CtmNode* node, FrontEndState* state);
void DDB_F_PreVarRef(CtmNode* node, FrontEndState* state);
void DDB_F_TitleDefinition(CtmNode* node, FrontEndState* state);
void DDB_F_FootnoteDefinition(CtmNode* node, FrontEndState* state);
void DDB_F_MoveFootnoteMark(FrontEndState* state, CtmNode* footnote);

// Deepest nesting the passes walk; what lies deeper is released unseen, so neither pass can overflow.
enum : int32_t { DdbMaxNesting = 30000 };

// ---- Content pass ----

// What a level's close emits.
enum : int16_t { CloseNothing = 0, CloseShared = 1, CloseSegment = 2, CloseLineBreak = 3 };

// One open level of the content pass.
struct ContentLevel {
  int16_t closeAction;
  CtmNode* levelNode;
  CdaHandle ownSegment;  // a paragraph's segment while it waits in the builder, not yet handed out
};

int16_t DDB_F_Step(FrontEndState* state);
void DDB_F_ContentNode(FrontEndState* state);
void DDB_F_Advance(FrontEndState* state);
void DDB_F_CloseElement(FrontEndState* state);
void DDB_F_ParagraphAttributes(FrontEndState* state, CtmNode* paragraph, const NodeRecord* record);
void DDB_F_TabStops(FrontEndState* state, CtmNode* tabLayout);
void DDB_F_Language(FrontEndState* state, CtmNode* language, const char* decimals);

// ---- Nested passes: titles, footnotes and window content ----

// Forgets the builder's current aggregate and the pre-pass list value.
void DDB_F_ResetBuilder(FrontEndState* state);
void DDB_F_TitleNode(FrontEndState* state, CtmNode* node);
// A null node resets the builder.
void DDB_F_InlineNode(FrontEndState* state, CtmNode* node);
// Nesting the nested passes follow; what lies deeper is left out of titles and windows.
enum : int32_t { DdbNestedPassDepth = 200 };
// Title levels that have a title definition of their own.
enum : int32_t { DdbFirstTitleLevel = 1, DdbLastTitleLevel = 31 };
// A copy of the whole builder for a nested pass (it becomes savedBuilder), and the return from it: the
// fields that describe the aggregate under construction come back, the list anchors stay advanced.
DdifBuilder* DDB_F_SaveBuilder(FrontEndState* state);
void DDB_F_RestoreBuilder(FrontEndState* state, DdifBuilder* saved, DdifBuilder* outerSaved);
// Renditions of an enhancement code into the builder's current attributes; 0 for an unknown code.
int16_t DDB_F_EnhancementRenditions(FrontEndState* state, int16_t code);
