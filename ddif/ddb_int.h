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
// The descriptor, the header, the root segment, then one content aggregate per call; at the end type 20
// with the conversion's status once, then ConvEndOfDocument (a content that failed keeps its failure).
CdaStatus DDB_F_GETAGGR(void** handleSlot, CdaHandle* aggregate, uint32_t* type);
// 100 of 1000, whatever the progress; ConvNormal.
CdaStatus DDB_F_GETPOSITION(void** handleSlot, uint32_t* position, uint32_t* size);
// Ends the conversion: the reader's release callback, the tree, the state, the options (those never read
// reported after a successful parse), the context. ConvNormal.
CdaStatus DDB_F_CLOSE(void** handleSlot);
}

// Sets up the conversion and reads the whole source: ConvNormal with the content pass ready, else the status
// (ConvFileError, ConvParseFailed, ConvNoMemory, ConvAborted after a fatal message), the conversion closed.
CdaStatus DDB_F_Start(const ItemListEntry* items, void** handleSlot, ReadCallback read,
                      DisposeCallback release, const char* defaultExtension, const char* formatName,
                      int16_t openMode);

// Starting values: the environment switches, the format name and its "_INPUT" key, the date texts; a
// VANDRX_LANGUAGE text becomes a DocLanguage option.
void DDB_F_InitState(FrontEndState* state, CnvContext* context, const char* formatName);
// Sets each option text (reading an Include at once), keeps the last source and destination names and
// the first option-file name.
void DDB_F_ReadItemList(FrontEndState* state, const ItemListEntry* items);
// The full source name (the default extension only for a name that names nothing) and the trace, dump and
// log names; creates the tree manager's state. 0 after DDB__SrcFlNm or DDB__OpnSrc, status ConvFileError.
int16_t DDB_F_FileNames(FrontEndState* state, const char* defaultExtension);
// Opens the source (OpenText or OpenBinary) and runs the read callback: 1 when it returned 0, else 0 with
// the status ConvFileError (DDB__OpnSrc, with the system's text) or ConvParseFailed.
int16_t DDB_F_Parse(FrontEndState* state, int16_t openMode);

// ---- Pre-pass and content pass ----

// Gives every node its record, cuts the style and page blocks out, defines the fonts, pictures, pages,
// titles and footnotes, and opens the main flow.
void DDB_F_PrePass(FrontEndState* state);
// Sets the content pass at the tree root, its stack sized by the deepest nesting the pre-pass met.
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
// A new record with the root attribute block and the paragraph style "VNDR$ParText"; null without memory.
NodeRecord* DDB_F_RootRecord(FrontEndState* state);
// A copy with refCount 0, sharing the attribute block (one reference more).
NodeRecord* DDB_F_CopyRecord(FrontEndState* state, const NodeRecord* record);
// The node's record, copied first when shared, so that the node may change it; a node without a record
// gets a root record.
NodeRecord* DDB_F_OwnRecord(FrontEndState* state, CtmNode* node);
// As DDB_F_OwnRecord, the record's attribute block copied too when shared.
NodeRecord* DDB_F_OwnAttributes(FrontEndState* state, CtmNode* node);
// One reference less; the record (and a block no other record uses) is freed at the last.
void DDB_F_DropRecord(FrontEndState* state, NodeRecord* record);
// Frees every record and block still there, and the table; called once the tree is gone.
void DDB_F_FreeRecords(FrontEndState* state);
// The pre-pass over the node and everything below it, on a stack of its own; returns the node.
CtmNode* DDB_F_PreNode(CtmNode* node, FrontEndState* state);
// Hands the node's record to its SubTree and runs the pre-pass there; its font range joins the node's.
void DDB_F_PreSubTree(CtmNode* node, FrontEndState* state);
// Font values of the record's attribute block from a Font node: size, width scale, DDIF font and style;
// the enclosing paragraph's font size too.
void DDB_F_ResolveFont(CtmNode* fontNode, FrontEndState* state, NodeRecord* record);
// Pre-pass handlers that the page-set, picture, title and footnote passes complete.
// The page record of a PageLayout chain; the innermost PageLayout names its descriptions and hands the
// record to the builder.
void DDB_F_PrePageLayout(CtmNode* node, FrontEndState* state);
// The content of each Window of a page block, by the inline pass, into its window's flow segment.
void DDB_F_PageBlockWindows(CtmNode* blockNode, FrontEndState* state);
// Labels an Image "L: R: K: T:" and records its file (converted first for PICT and TIFF) as an external
// reference; a picture without a file, or whose file is not found, is reported and recorded nowhere.
void DDB_F_Graphic(CtmNode* imageNode, FrontEndState* state);
// The external reference a picture was recorded under; 0 when the pre-pass recorded none (no file
// name), and then no frame, link or image of it is handed out.
uint32_t DDB_F_PictureReference(const NodeRecord* record);
// Hands the texts of a SubtreeDescriptor and its creation time to the document header.
void DDB_F_PreDescriptor(CtmNode* node, FrontEndState* state);
// Opens the main flow at the first reference; a header-level number gets the title segments up to its
// level (31 at most, beyond that DDB__TtlNum).
void DDB_F_PreVarRef(CtmNode* node, FrontEndState* state);
// The title definition of a HeaderLevel's level (1 to 31, once each), by the title pass over its SubTree.
void DDB_F_TitleDefinition(CtmNode* node, FrontEndState* state);
// The footnote variables and the footnote definition, at the first Footnote only.
void DDB_F_FootnoteDefinition(CtmNode* node, FrontEndState* state);
// Moves the footnote's reference mark (the first node of the reference group) before its first paragraph.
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

// Closes the innermost level once its node is done, else handles the current node; 0 when the walk is over.
int16_t DDB_F_Step(FrontEndState* state);
// Handles the current node by its opcode: what it builds, and whether the same node comes again.
void DDB_F_ContentNode(FrontEndState* state);
// Moves to the next node: the SubTree, else the first entry, else the next entry up the tree; a SubTree
// left out is released.
void DDB_F_Advance(FrontEndState* state);
// Closes the innermost open level: its end marker or line break goes out, its node is detached and released.
void DDB_F_CloseElement(FrontEndState* state);
// The segment's type and kind (a title for a HeaderLevel) and the paragraph's measures, keep values and
// alignment (DDB__ParAlgn for an unknown one).
void DDB_F_ParagraphAttributes(FrontEndState* state, CtmNode* paragraph, const NodeRecord* record);
// The TabLayout's stops as the paragraph format's tab list; missing and negative positions are left out.
void DDB_F_TabStops(FrontEndState* state, CtmNode* tabLayout);
// The locale of a Language node's code, with the decimal characters; an unknown code: DDB__LngCd.
void DDB_F_Language(FrontEndState* state, CtmNode* language, const char* decimals);

// ---- Nested passes: titles, footnotes and window content ----

// Forgets the builder's current aggregate and the pre-pass list value.
void DDB_F_ResetBuilder(FrontEndState* state);
// The title pass: the paragraph measures, text attributes and renditions of the subtree, no content.
void DDB_F_TitleNode(FrontEndState* state, CtmNode* node);
// The inline pass: the whole content of the subtree as DDIF, its first aggregate left as the pre-pass list
// value. A null node resets the builder.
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
