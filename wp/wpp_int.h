// WordPerfect reader internals shared by its modules: reader state, code table and routines.
#pragma once
#include <cstdint>
#include <cstdio>

#include "allg/cms.h"
#include "allg/ctm.h"
#include "wp/wp5.h"

struct CnvContext;

// Prefix walk results (3 is not used: a file without a prefix area is read with the defaults).
enum : int16_t { WpPfxOk = 0, WpPfxNoImage = 1, WpPfxEncrypted = 2, WpPfxWrongType = 4 };

struct WpPrefix {
  WpFileHeader header;
  WpIndexHeader index;  // the last block header read
  WpIndexEntry entry;   // the last entry read
  const uint8_t* documentEnd;
};

// Packet statistics lines, in printout order.
enum WpPacketLine : int16_t {
  WpStatSummary, WpStatInitialCodes, WpStatFlags, WpStatFontPool, WpStatGraphic, WpStatHash, WpStatFontList,
  WpStatPrinter, WpStatStyle, WpStatPostScript, WpStatDeleted, WpStatReserved, WpStatUnknown, WpStatLines
};

struct WpPacketStat {
  int32_t count[WpStatLines];
  int32_t bytes[WpStatLines];
  int32_t fileSize;
  int32_t prefixSize;
  int32_t indexBlocks;
};

// ---- Code table and tokenizer ----

// Nodes a document may copy for windows carried into later sections: many sections under a large header
// would otherwise cost their product. Past it, later sections get no copies.
enum : int32_t { WpCarriedNodeBudget = 1 << 16 };

struct WpCode;
using WpCodeHandler = void (*)(WpCode* code);

struct WpCodeEntry {
  int32_t length;  // fixed-length codes only
  int32_t group;
  int32_t code;
  WpCodeHandler handler;  // null: known and skipped
};

struct WpState;

struct WpCode {
  int32_t textLength;
  int16_t tabCount;
  uint8_t* code;
  uint8_t* textStart;
  uint8_t* textEnd;
  uint8_t group;
  uint8_t codeByte;
  WpState* state;
  CnvContext* context;
  uint8_t* codeEnd;     // end of the code's bytes, never past the range
  uint8_t* rangeStart;  // first byte of the range being read
  uint8_t* rangeEnd;    // the range's end, exclusive
};

enum : int32_t { WpCodeTableSize = 138 };

// ---- Character sets and fonts ----

struct WpFontMap {
  int16_t adjust;  // thousandths added to the size
  const char* psName;
  const char* wpName;  // lower case
  WpFontMap* next;
};

enum : int16_t { WpFontItalic = 0x01, WpFontBold = 0x02 };

struct WpFont {
  int16_t flags;
  uint16_t hash;
  int16_t adjust;
  const char* psName;
  char* wpName;  // into the state's pool copy, lower case
};

// ---- Reader state ----

enum : int16_t { WpPassInitial = 0, WpPassScan = 1, WpPassWindow = 2, WpPassEmit = 4 };
enum : int32_t { WpTabStops = 40, WpIndentStack = 32, WpDefaultDirtyChar = 240 };
// Enhancements in force at once; each text run nests all of them, so a file cannot make that chain unbounded.
enum : int32_t { WpMaxEnhancements = 32 };
// Slots of the six current attribute nodes.
enum WpCurrent : int16_t { WpCurPage, WpCurFont, WpCurPara, WpCurEnh, WpCurTab, WpCurLang, WpCurCount };

// A paragraph of the layout pass, kept until the emit pass has filled it.
struct WpParagraph {
  int16_t lineCount;
  uint8_t* start;
  uint8_t* end;
  int32_t noText;
  int32_t textCount;
  CtmNode* content;
  int32_t largestFont;
  CtmNode* entry;  // the paragraph block entry
};

// A section of the scan pass.
struct WpSection {
  uint8_t* start;
  uint8_t* end;
  CtmNode* paragraphBlock;
  CtmNode* node;  // its PageLayout
  int32_t firstParagraph;
  int32_t paragraphCount;
};

struct WpState {
  const char* defaultPsFont;
  WpCodeEntry* codeTable;
  int32_t codeCount;
  int32_t minorVersion;
  const char* sourceName;
  FILE* statStream;
  int16_t pass;
  uint8_t* image;
  uint8_t* docStart;
  uint8_t* graphic;
  int32_t graphicOffset;  // file offset of the graphic packet, -1 for none
  uint8_t* initStart;
  uint8_t* initEnd;
  uint8_t* poolStart;
  uint8_t* poolEnd;
  int32_t statisticsFlag;
  char alignChars[4];
  int32_t tabPos[WpTabStops];
  int16_t tabKind[WpTabStops];
  uint8_t tabLeader[WpTabStops];
  int16_t tabSetSeen;
  int16_t dirtyChar;
  int16_t userFontInfo;
  int32_t lineSpacing;  // thousandths
  WpFontMap* fontMaps;
  int32_t fontSize;    // 1/1000 point
  int32_t lineHeight;  // tree units
  int32_t largestFont;
  int32_t headerExtent;
  int32_t footerExtent;
  int16_t applySpacing;
  WpPacketStat stats;
  char* poolCopy;
  WpFont* fonts;
  WpFont* currentFont;
  int32_t fontCount;  // records minus one
  WpCharSet charSets[WpCharSetMax];
  int16_t charSetCount;
  WpPrefix* prefix;
  int16_t prefixError;
  CtmLanguage* rootLanguage;
  CtmText* currentText;
  void* curObj[WpCurCount];
  CtmNode* curNode[WpCurCount];
  CtmNode** rootSlot;
  CtmNode* enhBlock;
  CtmNode* currentBlock;
  CtmNode* sectionBlock;
  CtmNode* windowBlock;
  CtmNode* windowNode;
  CtmNode* paraBlock;
  CtmNode* headingLevel;
  int16_t inNote;
  int16_t bothMargins;
  int32_t indentStack[WpIndentStack][2];  // (right, left)
  int32_t indentDepth;
  int32_t noteNumber;
  int16_t notePlacement;   // Footnote placement of the pending note: 0, or 3 for an endnote
  int16_t rowOpen;         // a table row began, so its first cell needs no separation
  int16_t alignmentSaved;  // a centring or flush right is in force, and alignmentBefore holds what it replaced
  int16_t alignmentBefore;
  WpState* parent;
  uint8_t* nestedEnd;
  uint8_t* nestedStart;
  // Beyond the records of the file: the image size and the records of the passes.
  uint8_t* imageEnd;
  uint8_t* docEnd;  // exclusive: after the last non-NUL byte
  int32_t imageSize;
  WpParagraph* paragraphs;
  int32_t paragraphCount;
  int32_t paragraphCapacity;
  WpSection* sections;
  int32_t sectionCount;
  int32_t sectionCapacity;
  CtmNode* lastSection;
  int16_t ownFont;  // a nested state made its own Font node
  CtmNode* pending;  // a node on its way into a block, freed by the release should the way fail
  // The header and footer windows in force, one per slot, during the scan: borrowed from the last section
  // that holds them, or from the window block of the step being scanned.
  CtmNode* windowsInForce[WpWindowSlots];
  int32_t carriedNodes;  // nodes copied so far for windows carried into later sections
  int16_t damageSeen;    // the kinds of damage reported so far (WpDamage bits), kept in the outermost state
};

// Kinds of damage the reader reads past, each reported once per document.
enum : int16_t { WpDamageCode = 0x01, WpDamageCut = 0x02, WpDamagePrefix = 0x04 };

// ---- Messages ----

extern const CmsMessage WPP__WpfNotStat;
extern const CmsMessage WPP__PfxParseError;
extern const CmsMessage WPP__IllFontDef;
extern const CmsMessage WPP__IncomplFontDef;
extern const CmsMessage WPP__IllegalDirtyChar;
extern const CmsMessage WPP__GenUserFontInfo;
extern const CmsMessage WPP__UnknownPSFont;
extern const CmsMessage WPP__DamagedCode;
extern const CmsMessage WPP__CutCode;
extern const CmsMessage WPP__PfxDamaged;

#define WPP_SOURCE "wp/wpp"

// ---- wpp: entry, options, tokenizer, passes ----

void WPP_F_InitState(CnvContext* context, WpState* state, CtmNode** rootSlot);
void WPP_F_ReadOptions(CnvContext* context, WpState* state);
int16_t WPP_F_StrCaseCmp(CnvContext* context, const char* a, const char* b);
int16_t WPP_F_NextToken(uint8_t* end, WpCode* code, uint8_t** cursor, WpCodeHandler* handler);
// Reports damage of one kind (WpDamageCode, WpDamageCut, WpDamagePrefix) the first time the document shows
// it; at is where in the file image it lies, or null.
void WPP_F_ReportDamage(CnvContext* context, WpState* state, int16_t kind, const uint8_t* at);
void WPP_F_ReadCharSetMap(CnvContext* context, WpState* state);
void WPP_F_ParseDocument(CnvContext* context, WpState* state);
int16_t WPP_F_ScanSections(CnvContext* context, WpState* state);
// One step of the scan, from the cursor up to a hard page or the end; 1 while the cursor is before the end.
int16_t WPP_F_ScanToBreak(CnvContext* context, WpState* state, uint8_t* end, WpCode* code, uint8_t** start,
                          uint8_t** stop, uint8_t** cursor, int16_t* windowSeen);
int16_t WPP_F_SameLayout(CnvContext* context, WpState* state);
void WPP_F_LayoutSections(CnvContext* context, WpState* state);
uint8_t* WPP_F_BuildParagraphs(CnvContext* context, WpState* state, uint8_t* start, uint8_t* end, CtmNode* block);
void WPP_F_EraseTabCodes(CnvContext* context, WpState* state, uint8_t* from, uint8_t* to);
void WPP_F_AppendText(WpCode* code);
void WPP_F_ParseNested(CnvContext* context, WpState* state, CtmNode* parent);
WpState* WPP_F_BeginNested(CnvContext* context, WpState* state);
WpState* WPP_F_EndNested(CnvContext* context, WpState* child);
void WPP_F_ShiftPositions(CnvContext* context, WpState* state, CtmNode* node, int32_t left, int32_t right);
// Frees what a state (and, for a nested one, its parents) holds; the tree in the root slot stays.
void WPP_F_FreeState(CnvContext* context, WpState* state);
// Frees what a nested state made for itself, and the state; the parts it shares stay.
void WPP_F_FreeNested(CnvContext* context, WpState* child);
// 1 once the conversion met a fatal message, so the passes stop.
int16_t WPP_F_Failed(CnvContext* context);

// ---- wpr: code table, handlers and node routines ----

void WPR_F_InitCodeTable(int32_t* count, WpCodeEntry** table, CnvContext* context);
void WPR_F_SortCodeTable(int32_t count, WpCodeEntry* table);
int32_t WPR_F_FindCode(uint8_t codeByte, uint8_t group, WpCodeHandler* handler, int32_t count,
                       const WpCodeEntry* table);
// Copies the first size bytes of the code into record; bytes past the code's end read as zero.
void WPR_F_GetCode(const WpCode* code, uint8_t* record, uint32_t size);
uint16_t WPR_F_Word(const uint8_t* record, uint32_t offset);
int16_t WPR_F_Signed(const uint8_t* record, uint32_t offset);

void WPR_F_DoPageNumber(WpCode* code);
void WPR_F_DoPageBreak(WpCode* code);
void WPR_F_DoSoftReturn(WpCode* code);
void WPR_F_DoJustifyOn(WpCode* code);
void WPR_F_DoJustifyOff(WpCode* code);
void WPR_F_DoEndAlign(WpCode* code);
void WPR_F_DoNoteNumber(WpCode* code);
void WPR_F_DoHyphen(WpCode* code);
void WPR_F_DoHardSpace(WpCode* code);
void WPR_F_DoExtChar(WpCode* code);
void WPR_F_DoTabAlign(WpCode* code);
void WPR_F_DoIndent(WpCode* code);
void WPR_F_DoAttributeOn(WpCode* code);
void WPR_F_DoAttributeOff(WpCode* code);
void WPR_F_DoEndIndent(WpCode* code);
void WPR_F_DoLineHeight(WpCode* code);
void WPR_F_DoLeftRightMargins(WpCode* code);
void WPR_F_DoLineSpacing(WpCode* code);
void WPR_F_DoTabSet(WpCode* code);
void WPR_F_DoTopBottomMargins(WpCode* code);
void WPR_F_DoJustification(WpCode* code);
void WPR_F_DoPaperForm(WpCode* code);
void WPR_F_DoFontChange(WpCode* code);
void WPR_F_DoAlignChars(WpCode* code);
void WPR_F_DoLanguage(WpCode* code);
void WPR_F_DoHeaderFooter(WpCode* code);
void WPR_F_DoFootnote(WpCode* code);
void WPR_F_DoHeadingMark(WpCode* code);
void WPR_F_DoEmbeddedText(WpCode* code);
void WPR_F_ResetText(WpCode* code);
void WPR_F_DoTableCell(WpCode* code);
void WPR_F_DoTableRow(WpCode* code);
// A hard return or hard page ends the indents and the centring or flush right of its line (layout passes).
void WPR_F_EndLine(WpState* state);

CtmNode* WPR_F_NewText(CnvContext* context, const uint8_t* bytes, int32_t n);
CtmNode* WPR_F_CopyEnhancement(CnvContext* context, CtmNode* node);
CtmNode* WPR_F_CopyFont(CnvContext* context, CtmNode* node);
CtmNode* WPR_F_CopyParagraph(CnvContext* context, CtmNode* node);
CtmNode* WPR_F_CopyTabLayout(CnvContext* context, WpState* state, CtmNode* node);
CtmNode* WPR_F_CopyPageLayout(CnvContext* context, WpState* state, CtmNode* node);
void WPR_F_StartParagraph(CnvContext* context, WpState* state, CtmNode* block);
int16_t WPR_F_MapChar(WpState* state, uint8_t* character, int16_t charSet);
// Appends a node to the state's current block.
bool WPR_F_Append(CnvContext* context, WpState* state, CtmNode* node);
// Frees a node and everything below it.
void WPR_F_Free(CnvContext* context, CtmNode* node);
// Appends a node to a block; a node the block did not take is freed. True when it was taken.
bool WPR_F_AppendTo(CnvContext* context, CtmNode* block, CtmNode* node);

CtmNode* WPR_F_DefaultLanguage(CnvContext* context, WpState* state);
CtmNode* WPR_F_DefaultPageLayout(CnvContext* context, WpState* state);
CtmNode* WPR_F_DefaultTabLayout(CnvContext* context, WpState* state);
CtmNode* WPR_F_DefaultEnhancement(CnvContext* context, WpState* state);
CtmNode* WPR_F_DefaultParagraph(CnvContext* context, WpState* state);
CtmNode* WPR_F_DefaultFont(CnvContext* context, WpState* state);

// The object of one of the state's current nodes, or null.
inline CtmParagraph* WPR_F_CurPara(WpState* s) { return static_cast<CtmParagraph*>(s->curObj[WpCurPara]); }
inline CtmFont* WPR_F_CurFont(WpState* s) { return static_cast<CtmFont*>(s->curObj[WpCurFont]); }
inline CtmPageLayout* WPR_F_CurPage(WpState* s) { return static_cast<CtmPageLayout*>(s->curObj[WpCurPage]); }
inline CtmEnhancement* WPR_F_CurEnh(WpState* s) { return static_cast<CtmEnhancement*>(s->curObj[WpCurEnh]); }

// ---- wpx: prefix, character sets and fonts ----

int16_t WPX_F_ParsePrefix(CnvContext* context, WpState* state, WpPrefix** prefix);
void WPX_F_SetupCharSets(WpState* state);
void WPX_F_HashFontName(const char* name, uint16_t* hash);
void WPX_F_BuildFontList(int32_t* count, WpFont** list, CnvContext* context, WpState* state);
void WPX_F_ClassifyFont(WpFont* font, CnvContext* context, WpState* state);
const char* WPX_F_CheckPSFont(const char* name, CnvContext* context);
// The built-in FontMap rows as a list, last row first.
void WPX_F_BuiltinFontMaps(CnvContext* context, WpState* state);
void WPX_F_PrintStatistics(WpState* state);
