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

// Zeroes the state and keeps the root slot, which it clears; single line spacing, no graphic packet.
void WPP_F_InitState(CnvContext* context, WpState* state, CtmNode** rootSlot);
// The character sets, the FontMap list (WPP__IllFontDef, WPP__IncomplFontDef), UserFontInfo, ApplySpacing,
// DirtyChar (240 after WPP__IllegalDirtyChar) and CharSetMap.
void WPP_F_ReadOptions(CnvContext* context, WpState* state);
// 0 when the texts are equal ignoring case, else -1 or 1 (also when no memory was left for the copies).
int16_t WPP_F_StrCaseCmp(CnvContext* context, const char* a, const char* b);
// Reads the code at *cursor and the text run after it into code and moves *cursor past both (never
// before end); 1 with *handler set when the code has one. A code that does not close reads as its first byte.
int16_t WPP_F_NextToken(uint8_t* end, WpCode* code, uint8_t** cursor, WpCodeHandler* handler);
// Reports damage of one kind (WpDamageCode, WpDamageCut, WpDamagePrefix) the first time the document shows
// it; at is where in the file image it lies, or null.
void WPP_F_ReportDamage(CnvContext* context, WpState* state, int16_t kind, const uint8_t* at);
// Applies the CharSetMap values to private copies of the set tables; ill-formed values are passed over.
void WPP_F_ReadCharSetMap(CnvContext* context, WpState* state);
// The tree into the root slot: the initial codes, the sections and their paragraphs, the emit pass.
void WPP_F_ParseDocument(CnvContext* context, WpState* state);
// Cuts the document into sections at hard pages, layout changes and headers or footers; 1 when the layout
// pass is needed, 0 for a document whose one section is empty.
int16_t WPP_F_ScanSections(CnvContext* context, WpState* state);
// One step of the scan, from the cursor up to a hard page or the end; 1 while the cursor is before the end.
int16_t WPP_F_ScanToBreak(CnvContext* context, WpState* state, uint8_t* end, WpCode* code, uint8_t** start,
                          uint8_t** stop, uint8_t** cursor, int16_t* windowSeen);
// 0 when the current page layout, with the room its windows keep, is the last section's; else 1.
int16_t WPP_F_SameLayout(CnvContext* context, WpState* state);
// The paragraphs of every section into its paragraph block.
void WPP_F_LayoutSections(CnvContext* context, WpState* state);
// Cuts [start, end) into paragraphs appended to block, each with its record; returns end.
uint8_t* WPP_F_BuildParagraphs(CnvContext* context, WpState* state, uint8_t* start, uint8_t* end, CtmNode* block);
// Overwrites the tab codes between the two positions of the file image with NUL bytes.
void WPP_F_EraseTabCodes(CnvContext* context, WpState* state, uint8_t* from, uint8_t* to);
// The code's text run as a new Text node of the current block, which becomes the current text.
void WPP_F_AppendText(WpCode* code);
// The nested stream whose bounds the state holds (a note's, header's or footer's), read on a child state
// into a new Block node below parent.
void WPP_F_ParseNested(CnvContext* context, WpState* state, CtmNode* parent);
// A child state for a nested stream, put in the context's reader slot; null without memory.
WpState* WPP_F_BeginNested(CnvContext* context, WpState* state);
// Frees the child and puts its parent, which it returns, back in the reader slot.
WpState* WPP_F_EndNested(CnvContext* context, WpState* child);
// Moves the positions below a section's PageLayout by the margin minima: tab stops, windows, paragraphs.
void WPP_F_ShiftPositions(CnvContext* context, WpState* state, CtmNode* node, int32_t left, int32_t right);
// Frees what a state (and, for a nested one, its parents) holds; the tree in the root slot stays.
void WPP_F_FreeState(CnvContext* context, WpState* state);
// Frees what a nested state made for itself, and the state; the parts it shares stay.
void WPP_F_FreeNested(CnvContext* context, WpState* child);
// 1 once the conversion met a fatal message, so the passes stop.
int16_t WPP_F_Failed(CnvContext* context);

// ---- wpr: code table, handlers and node routines ----

// The 138 entries of the code table in a new allocation; 0 and null without memory.
void WPR_F_InitCodeTable(int32_t* count, WpCodeEntry** table, CnvContext* context);
// Sorts by code; the entries of one code in different groups end in no particular order.
void WPR_F_SortCodeTable(int32_t count, WpCodeEntry* table);
// The length of the entry of the code byte in group (0 but for fixed-length codes), its handler in
// *handler; -1 and null when there is none.
int32_t WPR_F_FindCode(uint8_t codeByte, uint8_t group, WpCodeHandler* handler, int32_t count,
                       const WpCodeEntry* table);
// Copies the first size bytes of the code into record; bytes past the code's end read as zero.
void WPR_F_GetCode(const WpCode* code, uint8_t* record, uint32_t size);
// Little-endian 16-bit field of a code record, unsigned or signed.
uint16_t WPR_F_Word(const uint8_t* record, uint32_t offset);
int16_t WPR_F_Signed(const uint8_t* record, uint32_t offset);

// Code handlers: each reads its code's fields and changes the state's current objects, or appends nodes
// to the current block, in the passes it acts in.
void WPR_F_DoPageNumber(WpCode* code);  // a page-number VarRef (emit pass)
void WPR_F_DoPageBreak(WpCode* code);  // Break 7001 at a hard page, else 7000 (a soft return before it at 0x0B)
void WPR_F_DoSoftReturn(WpCode* code);  // a blank and Break 7006
void WPR_F_DoJustifyOn(WpCode* code);  // justified paragraphs
void WPR_F_DoJustifyOff(WpCode* code);  // left-aligned paragraphs
void WPR_F_DoEndAlign(WpCode* code);  // back to the alignment a centring or flush right replaced
void WPR_F_DoNoteNumber(WpCode* code);  // a superscript note-number VarRef at 60 %, in the note reference group
void WPR_F_DoHyphen(WpCode* code);  // scan: hard hyphens become "-"; later passes: hyphen breaks
void WPR_F_DoHardSpace(WpCode* code);  // Break 7013
void WPR_F_DoExtChar(WpCode* code);  // the mapped character as a Text (below a CharSet in the other sets)
void WPR_F_DoTabAlign(WpCode* code);  // a tab (Break 7012 when emitting), or centred or flush-right text
void WPR_F_DoIndent(WpCode* code);  // saves the indents and indents to the code's position
void WPR_F_DoAttributeOn(WpCode* code);  // size, bold, italic or an enhancement switched on
void WPR_F_DoAttributeOff(WpCode* code);  // the same switched off
void WPR_F_DoEndIndent(WpCode* code);  // back to the indents before the first indent
void WPR_F_DoLineHeight(WpCode* code);  // a fixed line height, or automatic leading
void WPR_F_DoLeftRightMargins(WpCode* code);  // the paragraph indents from the page margins
void WPR_F_DoLineSpacing(WpCode* code);  // the line spacing, in thousandths
void WPR_F_DoTabSet(WpCode* code);  // a new current TabLayout (not when emitting)
void WPR_F_DoTopBottomMargins(WpCode* code);  // the page's top margin and text height
void WPR_F_DoJustification(WpCode* code);  // the paragraph alignment
void WPR_F_DoPaperForm(WpCode* code);  // page size and orientation (5.0 and 5.1 layouts)
void WPR_F_DoFontChange(WpCode* code);  // the font of the name hash, and the size
void WPR_F_DoAlignChars(WpCode* code);  // the decimal alignment characters
void WPR_F_DoLanguage(WpCode* code);  // the document and current language
void WPR_F_DoHeaderFooter(WpCode* code);  // a header or footer Window and its stream's bounds (window scan)
void WPR_F_DoFootnote(WpCode* code);  // a footnote's or endnote's stream bounds; the emit pass builds the note
void WPR_F_DoHeadingMark(WpCode* code);  // the HeaderLevel that the next paragraph goes below
void WPR_F_DoEmbeddedText(WpCode* code);  // its text as hidden text (Enhancement 5010) of the paragraph
void WPR_F_ResetText(WpCode* code);  // forgets the current text (not when emitting)
void WPR_F_DoTableCell(WpCode* code);  // a tab between the cells of a row (emit pass)
void WPR_F_DoTableRow(WpCode* code);  // a row starts a paragraph of its own
// A hard return or hard page ends the indents and the centring or flush right of its line (layout passes).
void WPR_F_EndLine(WpState* state);

// A Text node owning a terminated copy of n bytes.
CtmNode* WPR_F_NewText(CnvContext* context, const uint8_t* bytes, int32_t n);
// A copy of a node of the kind named, with copies of its texts; any other node comes back as it is.
CtmNode* WPR_F_CopyEnhancement(CnvContext* context, CtmNode* node);
CtmNode* WPR_F_CopyFont(CnvContext* context, CtmNode* node);
CtmNode* WPR_F_CopyParagraph(CnvContext* context, CtmNode* node);
CtmNode* WPR_F_CopyTabLayout(CnvContext* context, WpState* state, CtmNode* node);
// As those, for a PageLayout: the copy keeps room for the state's header and footer extents.
CtmNode* WPR_F_CopyPageLayout(CnvContext* context, WpState* state, CtmNode* node);
// Unless there is a current text: a new attribute chain in block, the current Font over the enhancements
// in force over a new Block, which becomes the current block.
void WPR_F_StartParagraph(CnvContext* context, WpState* state, CtmNode* block);
// Maps *character of a WordPerfect set in place and returns its target set; unmapped, the dirty character
// in WpTargetLatin1.
int16_t WPR_F_MapChar(WpState* state, uint8_t* character, int16_t charSet);
// Appends a node to the state's current block, as WPR_F_AppendTo does.
bool WPR_F_Append(CnvContext* context, WpState* state, CtmNode* node);
// Frees a node and everything below it.
void WPR_F_Free(CnvContext* context, CtmNode* node);
// Appends a node to a block; a node the block did not take is freed. True when it was taken.
bool WPR_F_AppendTo(CnvContext* context, CtmNode* block, CtmNode* node);

// New default nodes, each becoming the state's current node of its kind (the one before is not freed).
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

// Checks the header and walks the index blocks: WpPfxOk with *prefix and the packets recorded (damage past
// the header is reported and passed over), or WpPfxNoImage, WpPfxEncrypted or WpPfxWrongType.
int16_t WPX_F_ParsePrefix(CnvContext* context, WpState* state, WpPrefix** prefix);
// The character sets of the file's version, over the built-in tables.
void WPX_F_SetupCharSets(WpState* state);
// The 16-bit hash of a font name: rotated left by one bit before each byte is XORed in.
void WPX_F_HashFontName(const char* name, uint16_t* hash);
// One WpFont per name of the built-in pool, classified; *count is their number minus one.
void WPX_F_BuildFontList(int32_t* count, WpFont** list, CnvContext* context, WpState* state);
// PostScript name and adjust from the first FontMap entry the font's name holds; bold and italic from the
// words of the name.
void WPX_F_ClassifyFont(WpFont* font, CnvContext* context, WpState* state);
// name when it is a known PostScript font (ignoring case), else "Courier" after WPP__UnknownPSFont.
const char* WPX_F_CheckPSFont(const char* name, CnvContext* context);
// The built-in FontMap rows as a list, last row first.
void WPX_F_BuiltinFontMaps(CnvContext* context, WpState* state);
// The packet statistics, printed to the state's statistics stream.
void WPX_F_PrintStatistics(WpState* state);
