// Document tree manager: nodes, blocks, objects, labels, styles, walker, copy, disposal and dump.
#pragma once
#include <cstdint>

struct CnvContext;
struct CsiString;

// ---- Codes ----

// Node kinds (opcodes).
enum CtmOpcode : int16_t {
  CtmOpNull = 1000,
  CtmOpParagraph = 1001,
  CtmOpBlock = 1002,
  CtmOpText = 1003,
  CtmOpFont = 1004,
  CtmOpEnhancement = 1005,
  CtmOpImage = 1006,
  CtmOpBreak = 1007,
  CtmOpFootnote = 1008,
  CtmOpPageLayout = 1009,
  CtmOpEmpty = 1010,
  CtmOpTabLayout = 1011,
  CtmOpLanguage = 1012,
  CtmOpCharSet = 1013,
  CtmOpVarDef = 1014,
  CtmOpVarRef = 1015,
  CtmOpWindow = 1016,
  CtmOpHeaderLevel = 1017,
  CtmOpLabelReference = 1018,
  CtmOpIndexEntry = 1019,
  CtmOpTable = 1020,
  CtmOpCell = 1021,
  CtmOpSubtreeDescriptor = 1022,
  CtmOpStyleDescriptor = 1023,
  CtmOpStyleReference = 1024,
  CtmOpFirst = CtmOpNull,
  CtmOpLast = CtmOpStyleReference,
};

// Kinds of block held by a Block node.
enum CtmBlockOpcode : int16_t {
  CtmBlkCompound = 2000,  // a content sequence
  CtmBlkStyle = 2001,
  CtmBlkFont = 2002,
  CtmBlkPage = 2003,
  CtmBlkDefaults = 2004,
  CtmBlkAttributes = 2005,
  CtmBlkDefine = 2006,
  CtmBlkList = 2007,
  CtmBlkFirst = CtmBlkCompound,
  CtmBlkLast = CtmBlkList,
};

// Codes of Enhancement nodes.
enum CtmEnhancementCode : int16_t {
  CtmEnhPlain = 5000,  // all enhancements off
  CtmEnhCentred = 5001,
  CtmEnhLowerCase = 5002,
  CtmEnhCapitals = 5003,
  CtmEnhUnderline = 5004,
  CtmEnhDoubleUnderline = 5005,
  CtmEnhStrikeThrough = 5006,
  CtmEnhSubscript = 5007,
  CtmEnhSuperscript = 5008,
  CtmEnhSmallCapitals = 5009,
  CtmEnhHidden = 5010,
  CtmEnhBox = 5011,
  CtmEnhEncircled = 5012,
  CtmEnhOverline = 5013,
  CtmEnhIdeoUnderline = 5014,
  CtmEnhIdeoDoubleUnderline = 5015,
  CtmEnhIdeoOverline = 5016,
  CtmEnhIdeoDoubleOverline = 5017,
  CtmEnhStress = 5018,
  CtmEnhFaint = 5019,
  CtmEnhSlowBlink = 5020,
  CtmEnhFastBlink = 5021,
  CtmEnhReverseVideo = 5022,
};

// Codes of Break nodes.
enum CtmBreakCode : int16_t {
  CtmBrkSoftPage = 7000,
  CtmBrkHardPage = 7001,
  CtmBrk7002 = 7002,  // made by no module
  CtmBrkSoftColumn = 7003,
  CtmBrkColumn = 7004,
  CtmBrk7005 = 7005,  // made by no module
  CtmBrkSoftLine = 7006,
  CtmBrkHardLine = 7007,
  CtmBrkHardHyphenMark = 7008,  // a Text "-" stands between two of them
  CtmBrk7009 = 7009,
  CtmBrkOptionalHyphen = 7010,
  CtmBrk7011 = 7011,
  CtmBrkTab = 7012,
  CtmBrkNonBreakingSpace = 7013,
};

// Codes of Language nodes: 8000 plus the row of the language table.
enum CtmLanguageCode : int16_t {
  CtmLangGerman = 8000,
  CtmLangSwissGerman = 8001,
  CtmLangBritishEnglish = 8002,
  CtmLangAmericanEnglish = 8003,
  CtmLangBusinessEnglish = 8004,
  CtmLangMedicalEnglish = 8005,
  CtmLangFrench = 8006,
  CtmLangSwissFrench = 8007,
  CtmLangWalonianFrench = 8008,
  CtmLangCanadianFrench = 8009,
  CtmLangFrench2 = 8010,
  CtmLangSwedish = 8011,
  CtmLangSpanish = 8012,
  CtmLangItalian = 8013,
  CtmLangSwissItalian = 8014,
  CtmLangDanish = 8015,
  CtmLangNederlands = 8016,
  CtmLangDutch = 8017,
  CtmLangFlemishDutch = 8018,
  CtmLangPortuguese = 8019,
  CtmLangNorwegian = 8020,
  CtmLangFinnish = 8021,
  CtmLangJapanese = 8022,
  CtmLangChinese = 8023,
  CtmLangTaiwaneseChinese = 8024,
  CtmLangKorean = 8025,
  CtmLangHebrew = 8026,
  CtmLangFirst = CtmLangGerman,
  CtmLangLast = CtmLangHebrew,
};

// Character sets of CharSet nodes.
enum CtmCharSetCode : int16_t { CtmCharSetLatin1 = 0, CtmCharSetDecTech = 1, CtmCharSetSymbol = 2 };

// Standard variables shown by a VarRef node without a name.
enum CtmStdVariable : int16_t {
  CtmVarNoStandard = 0,
  CtmVarPageNumber = 1,
  CtmVarListNumber = 2,
  CtmVarHeaderLevelNumber = 3,
  CtmVarHeaderText = 4,
  CtmVarFootnoteNumber = 5,
  CtmVarPrintDate = 6,
  CtmVarPrintTime = 7,
  CtmVarTemplateParameter = 8,
  CtmVarStandardCount = 9,
};

// Kinds of an index entry (0 to 9); a see-reference always has kind 7.
enum CtmIndexKind : int16_t {
  CtmIdxOrdinary = 0,
  CtmIdxNoPageNumber = 1,
  CtmIdxOrdinary2 = 2,
  CtmIdxHighlighted = 3,
  CtmIdxFollowing = 5,    // page number followed by "f"
  CtmIdxFollowing2 = 6,   // page number followed by "ff"
  CtmIdxSee = 7,
  CtmIdxKindMax = 9,
};

// Group kinds of an annotation.
enum CtmGroupKind : int16_t {
  CtmGrpText = 0,
  CtmGrpTable = 1,
  CtmGrpList = 2,
  CtmGrpHeaderLevel = 3,
  CtmGrpFootnote = 4,
  CtmGrpFootnoteReference = 5,
  CtmGrpNone = 6,  // "missing group"
};

// Numbering styles of CTM_F_FormatNumber and of VarRef nodes.
enum CtmNumberStyle : int16_t {
  CtmNumArabic = 0,
  CtmNumUpperRoman = 1,
  CtmNumLowerRoman = 2,
  CtmNumUpperLetters = 3,
  CtmNumLowerLetters = 4,
};

// Alignments of paragraphs and tab stops.
enum CtmAlignment : int16_t {
  CtmAlignLeft = 0,
  CtmAlignRight = 1,
  CtmAlignCentred = 2,
  CtmAlignJustified = 3,  // paragraphs; decimal for tab stops
  CtmAlignDecimal = 3,
  CtmAlignUndefined = 4,
};

// Record magics, the missing values and the "not given" value.
enum : uint16_t { CtmNodeMagic = 9001, CtmBlockMagic = 9002 };
enum : int16_t { CtmMissing16 = static_cast<int16_t>(0x8002) };
enum : int32_t { CtmMissing32 = static_cast<int32_t>(0x80000002u), CtmNotGiven = -2 };
// Parent index of a node that is a SubTree or not placed.
enum : int32_t { CtmNotInBlock = -2 };

// ---- Flag bits of the objects ----
enum : uint16_t { CtmTextOwned = 0x01 };
enum : uint16_t { CtmParaAutoLeading = 0x01, CtmParaKeep = 0x02, CtmParaKeepNext = 0x04, CtmParaSideBySide = 0x08 };
// A paragraph the back end cut where its text moves on to another page or galley: the move falls before
// or after this part of it (also when nothing of the paragraph stands on that side).
enum : uint16_t { CtmParaCutBefore = 0x10, CtmParaCutAfter = 0x20 };
enum : uint16_t { CtmFontBold = 0x01, CtmFontItalic = 0x02, CtmFontNameOwned = 0x04 };
enum : uint16_t { CtmImageFileOwned = 0x01, CtmImageFormatOwned = 0x02, CtmImageDataOwned = 0x04 };
enum : uint16_t { CtmPageRestartLineNumbers = 0x01 };
enum : uint16_t { CtmTabNameOwned = 0x01, CtmTabStopsOwned = 0x02 };
enum : uint16_t { CtmVarNameOwned = 0x01 };
enum : uint16_t { CtmIndexTermOwned = 0x01, CtmIndexSortOwned = 0x02, CtmIndexSeeOwned = 0x04 };
enum : uint16_t { CtmCellMerged = 0x01 };
enum : uint16_t {
  CtmDescFormatOwned = 0x01,
  CtmDescTitleOwned = 0x02,
  CtmDescSubjectOwned = 0x04,
  CtmDescAuthorOwned = 0x08,
  CtmDescOperatorOwned = 0x10,
  CtmDescKeywordsOwned = 0x20,
};
enum : uint16_t { CtmStyleNameOwned = 0x01 };

// ---- Records ----

struct CtmNode;

// Label and group of a node, made at its first label or group.
struct CtmAnnotation {
  char* label;  // owned copy, or null
  int16_t groupKind;
  int32_t groupValue;
};

struct CtmEntry {
  CtmEntry* next;
  CtmEntry* prev;
  CtmNode* node;  // null for an empty entry
};

// Seven values of a List block; no fixed meaning, missing at creation.
struct CtmListParams {
  int32_t values[7];
};

struct CtmBlock {
  uint16_t magic;  // CtmBlockMagic
  int16_t blockOpcode;
  int32_t length;
  int32_t cursorIndex;  // -2 at creation, -1 after a seek in an empty block
  CtmEntry* cursorEntry;
  CtmEntry* head;
  CtmListParams* listParams;  // List blocks only
};

struct CtmNode {
  uint16_t magic;  // CtmNodeMagic
  int16_t opcode;
  CtmAnnotation* annotation;
  int32_t userValue;
  void* object;  // owned; null for Empty
  CtmNode* subTree;
  CtmNode* superTree;
  int32_t parentIndex;  // -2 when a SubTree or not placed
};

// Measures are in 1/1000 point; missing is CtmMissing32 (CtmMissing16 in 16-bit fields).

struct CtmParagraph {
  int32_t rightIndent;
  int32_t leftIndent;
  int32_t firstIndent;
  int32_t leading;
  int32_t spaceBefore;
  int32_t spaceAfter;
  int16_t alignment;      // CtmAlignment
  int16_t keepLines;      // lines kept together at a page break
  int16_t paragraphKind;  // carried
  uint16_t flags;         // CtmPara*
};

// Also the counted data of an Image and the result of CTM_F_HexToData.
struct CtmText {
  int32_t length;    // bytes; the text need not be terminated
  const char* text;  // borrowed unless CtmTextOwned
  uint16_t flags;
};

struct CtmFont {
  int32_t size;
  int32_t width;  // horizontal scale, 100000 = normal
  const char* name;
  int32_t value;  // carried
  uint16_t flags;  // CtmFontBold, CtmFontItalic, CtmFontNameOwned
};

struct CtmEnhancement {
  int16_t code;  // CtmEnhancementCode
};
struct CtmBreak {
  int16_t code;  // CtmBreakCode
};
struct CtmLanguage {
  int16_t code;  // CtmLanguageCode
};
struct CtmCharSet {
  int16_t code;  // CtmCharSetCode
};
struct CtmFootnote {
  int16_t placement;  // 0 end of section, 3 end of document, else bottom of page
};
struct CtmHeaderLevel {
  int32_t level;
};
struct CtmStyleReference {
  int32_t styleNumber;
};

struct CtmImage {
  const char* fileName;
  const char* formatName;
  CtmText* data;  // the picture's bytes
  int32_t height;
  int32_t width;
  int32_t value3;  // carried
  int32_t value4;  // carried
  uint16_t flags;  // CtmImage*Owned
};

struct CtmPageLayout {
  int32_t columns;          // not given by default
  int32_t lineNumberStart;  // not given by default
  int32_t lineNumberStep;   // not given by default
  int32_t pageHeight;
  int32_t pageWidth;
  int32_t leftMargin;
  int32_t topMargin;
  int32_t textHeight;
  int32_t textWidth;
  int32_t gutter;
  int32_t columnSpacing;
  int32_t lineNumberDistance;
  int16_t pageKind;  // 0 no break, 1 all, 2 right, 3 left, 4 first page, 5 not set
  uint16_t pageFlags;  // CtmPageRestartLineNumbers
  int16_t orientation;  // 1 landscape
};

#pragma pack(push, 1)
// Packed: the stops of a TabLayout lie one after the other without padding.
struct CtmTabStop {
  int32_t position;
  int16_t alignment;  // CtmAlignment
  uint8_t leader;     // the leader character, 0 for none
};
#pragma pack(pop)
static_assert(sizeof(CtmTabStop) == 7, "tab stops are packed");

struct CtmTabLayout {
  int32_t count;
  CtmTabStop* stops;
  const char* name;  // alignment characters of decimal tabs
  uint16_t flags;    // CtmTabNameOwned, CtmTabStopsOwned
};

struct CtmVarDef {
  const char* name;
  int32_t value;
  int16_t kind;
  int32_t kindValue;
  uint16_t flags;  // CtmVarNameOwned
};

struct CtmVarRef {
  const char* name;          // null: the standard variable is shown
  int16_t standardVariable;  // CtmStdVariable
  int32_t value;
  int16_t numberingStyle;  // CtmNumberStyle
  uint16_t flags;          // CtmVarNameOwned
};

// A header or footer.
struct CtmWindow {
  int32_t horizontal;
  int32_t vertical;  // from the top of the page
  int32_t height;
  int32_t width;
  int16_t pageKind;  // 1 all, 2 right, 3 left, 4 first page, 5 not set
  int16_t role;      // 1 header, 2 footer, 4 not set
  int32_t value;     // carried
};

struct CtmIndexEntry {
  const char* term;      // levels separated by the byte 0x03
  const char* sortText;  // levels separated the same way
  int16_t kind;          // CtmIndexKind
  const char* seeText;
  uint16_t flags;  // CtmIndex*Owned
};

struct CtmTable {
  int32_t indent;  // not given by default, as the next five
  int32_t spaceAbove;
  int32_t spaceBelow;
  int32_t value4;  // carried
  int32_t value5;
  int32_t value6;
  int16_t alignment;  // 0 left, 1 right, 2 centred
};

struct CtmCell {
  int16_t row;  // from 0; -2 not given
  int16_t column;
  int32_t leftPadding;  // not given by default, as the next six
  int32_t rightPadding;
  int32_t topPadding;
  int32_t bottomPadding;
  int32_t width;
  int32_t minHeight;
  int32_t maxHeight;
  int16_t borderTop;  // 1 no border, 2 to 6 rule kinds
  int16_t borderLeft;
  int16_t borderRight;
  int16_t borderBottom;
  uint16_t flags;  // CtmCellMerged
};

// Document information.
struct CtmSubtreeDescriptor {
  const char* parserName;  // never owned
  int32_t creationTime;    // seconds since 1970
  int32_t revisionTime;
  const char* formatName;
  const char* title;
  const char* subject;
  const char* author;
  const char* operatorName;
  const char* version;  // never owned
  const char* keywords;
  uint16_t flags;  // CtmDesc*Owned
};

struct CtmStyleDescriptor {
  int32_t styleNumber;
  const char* name;
  int16_t styleKind;  // opcode of the node kind the style is for
  int32_t value1;     // carried
  int32_t value2;
  uint16_t flags;  // CtmStyleNameOwned
};

// Per-conversion data of the tree manager, hung on the context by CTM_F_Init.
struct CtmState {
  uint32_t walkMask;  // bit (opcode - 1001) selects an opcode for the walker
  int32_t styleCapacity;
  int16_t dumpSettings[3];
  int16_t fontMode;    // 0 names unchanged, 1 PostScript names
  char* styleKeys;     // 8 characters per registered style, terminated
  CtmNode** styleNodes;
  const char* defaultFont;  // borrowed
  CsiString* fontMap;       // "name=font\n" per pair of the FontMap option
  char scratch[1024];
};

enum : int16_t { CtmFontModeAsIs = 0, CtmFontModePostScript = 1 };

// ---- Nodes and blocks ----
// Each operation checks its nodes and answers misuse with a CTM__ message (an internal error) and its neutral
// value: CtmMissing16 for an opcode, 0 for a number, null for a node or object, the node given for a setter.

// A node of the opcode with its default object; Null, LabelReference, StyleDescriptor and unknown opcodes
// give the node without object after CTM__InvOpCd.
CtmNode* CTM_F_CreateElement(CnvContext* context, int16_t opcode);
// A Block node holding an empty block (a List block's parameters missing); an invalid block opcode gives
// the node without object after CTM__InvOpCd.
CtmNode* CTM_F_CreateBlock(CnvContext* context, int16_t blockOpcode);
int16_t CTM_F_Opcode(CnvContext* context, const CtmNode* node);
// The object; for a Block node the list parameters of a List block.
// A Block node of another block gives null after CTM__InvBlOpCd.
void* CTM_F_Object(CnvContext* context, CtmNode* node);
int32_t CTM_F_UserValue(CnvContext* context, const CtmNode* node);
CtmNode* CTM_F_SubTree(CnvContext* context, const CtmNode* node);
CtmNode* CTM_F_SuperTree(CnvContext* context, const CtmNode* node);
// The parent; *index receives the node's entry index in it (CtmNotInBlock for a SubTree).
CtmNode* CTM_F_BlockSuperTree(CnvContext* context, const CtmNode* node, int32_t* index);
// 1 when the node stands in a block entry, and as the neutral answer after a failed check.
int16_t CTM_F_IsBlockEntry(CnvContext* context, const CtmNode* node);
// Sets the node's object (the old one is not released); it and CTM_F_EntryUserValue return the node.
CtmNode* CTM_F_EntryObject(CnvContext* context, CtmNode* node, void* object);
CtmNode* CTM_F_EntryUserValue(CnvContext* context, CtmNode* node, int32_t value);
// subTree (null: none) becomes the node's SubTree and leaves its old place; the old SubTree forgets the node.
// Returns the node, or subTree for a null node.
// The placing operations (SubTree, entry, insertion, appending, re-parenting) refuse, with
// CTM__Cycle and the tree unchanged, to place a node below itself or below one of its descendants.
CtmNode* CTM_F_EntrySubTree(CnvContext* context, CtmNode* node, CtmNode* subTree);
int32_t CTM_F_BlockLength(CnvContext* context, CtmNode* blockNode);
// The block opcode; CtmMissing16 for a node that holds no block (no message for another kind's object).
int16_t CTM_F_BlockOpcode(CnvContext* context, CtmNode* blockNode);
// The node of entry index, null for an empty entry; an index outside the block gives null after CTM__InvInd.
CtmNode* CTM_F_BlockElement(CnvContext* context, CtmNode* blockNode, int32_t index);
// Puts node into entry index (the block grows with empty entries to reach it); a node it replaces is not
// released and forgets its place. A node the block does not admit is stored after CTM__InvBlEn. Returns blockNode.
CtmNode* CTM_F_EntryBlock(CnvContext* context, CtmNode* blockNode, CtmNode* node, int32_t index);
// A new entry holding node before entry index (at or past the end: CTM_F_EntryBlock); later entries renumbered.
CtmNode* CTM_F_InsertBlock(CnvContext* context, CtmNode* blockNode, CtmNode* node, int32_t index);
// CTM_F_EntryBlock at the block's length.
CtmNode* CTM_F_AppendBlock(CnvContext* context, CtmNode* blockNode, CtmNode* node);
// Removes entry index; its node is not released and forgets its place, later entries renumbered.
CtmNode* CTM_F_DeleteBlockEntry(CnvContext* context, CtmNode* blockNode, int32_t index);
// Removes the empty entries and renumbers the others. Returns blockNode.
CtmNode* CTM_F_PurgeBlock(CnvContext* context, CtmNode* blockNode);
// Records the node's new parent and index (CtmNotInBlock: its SubTree), clearing the place it held.
void CTM_F_UpdateSuperTree(CnvContext* context, CtmNode* node, CtmNode* newParent, int32_t newIndex);
// 1 when the Block node's block admits the node as an entry.
int16_t CTM_F_ValidBlockEntry(CnvContext* context, CtmNode* blockNode, const CtmNode* node);
// Names as printed ("Paragraph", "Compound"); "Missing" for CtmMissing16, "Unknown" for other values.
const char* CTM_F_OpcodeName(int16_t opcode);
const char* CTM_F_BlockOpcodeName(int16_t blockOpcode);
// 1 for Text, Image, Break, Empty and VarRef, which govern no content.
int16_t CTM_F_IsLeafOpcode(int16_t opcode);
int16_t CTM_F_IsLeaf(CnvContext* context, const CtmNode* node);
// Does nothing and returns 0; the back end calls it once it has filled an object.
int16_t CTM_F_TouchObject(CnvContext* context, CtmNode* node);

// ---- Constructors (each puts the new node above the given subtree, which may be null) ----

// Each returns the new node; texts are borrowed unless the constructor's name ends in Copy.
CtmNode* CTM_F_CreateEmpty(CnvContext* context);
CtmNode* CTM_F_CreateBreak(CnvContext* context, int16_t code);
CtmNode* CTM_F_CreateLanguage(CnvContext* context, CtmNode* subTree, int16_t code);
CtmNode* CTM_F_CreateEnhancement(CnvContext* context, CtmNode* subTree, int16_t code);
CtmNode* CTM_F_CreateCharSet(CnvContext* context, CtmNode* subTree, int16_t code);
CtmNode* CTM_F_CreateParagraph(CnvContext* context, CtmNode* subTree);
CtmNode* CTM_F_CreatePageLayout(CnvContext* context, CtmNode* subTree, int32_t pageHeight, int32_t pageWidth,
                                int32_t leftMargin, int32_t topMargin, int32_t textHeight, int32_t textWidth);
// count stops as CTM_F_AllocTabs makes them, and an owned copy of name (the alignment characters).
CtmNode* CTM_F_CreateTabLayout(CnvContext* context, int32_t count, CtmNode* subTree, const char* name);
// A new array of count stops (position missing, undefined alignment, no leader), owned.
CtmNode* CTM_F_AllocTabs(CnvContext* context, CtmNode* node, int32_t count);
// Sets one stop of a TabLayout node; an index outside its stops is refused with CTM__InvInd. Returns the node.
CtmNode* CTM_F_SetTab(CnvContext* context, CtmNode* node, int32_t stopIndex, int32_t position, int16_t alignment,
                      uint8_t leader);
// The name is borrowed; bold and italic are taken from bit 0.
CtmNode* CTM_F_CreateFont(CnvContext* context, CtmNode* subTree, int32_t size, const char* name, int16_t bold,
                          int16_t italic);
// As CTM_F_CreateFont with an owned copy of the name.
CtmNode* CTM_F_CreateFontCopy(CnvContext* context, CtmNode* subTree, int32_t size, const char* name,
                              int16_t bold, int16_t italic);
// A Text borrowing text (its length that of the text) or length bytes of it, or owning a terminated copy
// of the text or of count bytes (none for a negative count).
CtmNode* CTM_F_CreateText(CnvContext* context, const char* text);
CtmNode* CTM_F_CreateTextN(CnvContext* context, const char* text, int32_t length);
CtmNode* CTM_F_CreateTextCopy(CnvContext* context, const char* text);
CtmNode* CTM_F_CreateTextCopyN(CnvContext* context, const char* bytes, int32_t count);
// The texts are borrowed; data (from CTM_F_HexToData, say) is owned when not null.
CtmNode* CTM_F_CreateImage(CnvContext* context, const char* fileName, CtmText* data, const char* formatName,
                           int32_t height, int32_t width, int32_t value3);
// Owned copies of both names; no data.
CtmNode* CTM_F_CreateImageCopy(CnvContext* context, const char* fileName, const char* formatName,
                               int32_t height, int32_t width, int32_t value3);
// Bytes of the hexadecimal digits at the start of text, paired across white space; *end receives the
// first character that is neither a digit nor white space.
CtmText* CTM_F_HexToData(CnvContext* context, const char* text, const char** end);
// A reference to a named variable (a null name shows standard variable 0), or to a standard variable.
// A non-zero reserved value is reported (CTM__InvResVal) and the node made all the same.
CtmNode* CTM_F_CreateVarRef(CnvContext* context, CtmNode* subTree, int32_t reserved, const char* name,
                            int16_t numberingStyle, int32_t value);
CtmNode* CTM_F_CreateVarRef(CnvContext* context, CtmNode* subTree, int32_t reserved,
                            CtmStdVariable standardVariable, int16_t numberingStyle, int32_t value);
// With an owned copy of the name; a standard variable (or a null name) is refused with a null result.
CtmNode* CTM_F_CreateVarRefCopy(CnvContext* context, CtmNode* subTree, int32_t reserved,
                                int16_t numberingStyle, const char* name, int32_t value);
CtmNode* CTM_F_CreateVarRefCopy(CnvContext* context, CtmNode* subTree, int32_t reserved,
                                int16_t numberingStyle, CtmStdVariable standardVariable, int32_t value);
CtmNode* CTM_F_CreateWindow(CnvContext* context, CtmNode* subTree, int32_t horizontal, int32_t vertical,
                            int32_t height, int32_t width, int32_t value, int16_t role, int16_t pageKind);
CtmNode* CTM_F_CreatePageBlock(CnvContext* context, CtmNode* subTree);
CtmNode* CTM_F_CreateTable(CnvContext* context, CtmNode* subTree, int32_t indent, int32_t spaceAbove,
                           int32_t spaceBelow, int32_t value4, int32_t value5, int32_t value6, int16_t alignment);
// merged: bit 0 marks the cell merged with a neighbour.
CtmNode* CTM_F_CreateCell(CnvContext* context, CtmNode* subTree, int16_t row, int16_t column,
                          int32_t leftPadding, int32_t rightPadding, int32_t topPadding, int32_t bottomPadding,
                          int32_t width, int32_t minHeight, int32_t maxHeight, int16_t borderTop,
                          int16_t borderLeft, int16_t borderRight, int16_t borderBottom, int16_t merged);
CtmNode* CTM_F_CreateHeaderLevel(CnvContext* context, CtmNode* subTree, int32_t level);
CtmNode* CTM_F_CreateFootnote(CnvContext* context, CtmNode* subTree);
// Term and sort text borrowed; an index entry of a kind, or a see-reference (kind 7) to seeText.
CtmNode* CTM_F_CreateIndexEntry(CnvContext* context, CtmNode* subTree, const char* term, CtmIndexKind kind,
                                const char* sortText);
CtmNode* CTM_F_CreateIndexEntry(CnvContext* context, CtmNode* subTree, const char* term, const char* seeText,
                                const char* sortText);
// Owned copies: the first termLength bytes of the term (negative: all of it), the sort and see texts.
CtmNode* CTM_F_CreateIndexEntryCopy(CnvContext* context, CtmNode* subTree, const char* term, int32_t termLength,
                                    CtmIndexKind kind, const char* sortText);
CtmNode* CTM_F_CreateIndexEntryCopy(CnvContext* context, CtmNode* subTree, const char* term, int32_t termLength,
                                    const char* seeText, const char* sortText);
CtmNode* CTM_F_CreateSubtreeDescriptor(CnvContext* context, CtmNode* subTree, const char* parserName,
                                       int32_t creationTime, int32_t revisionTime, const char* formatName,
                                       const char* title, const char* subject, const char* author,
                                       const char* operatorName, const char* version, const char* keywords);
// Owned copies of the six owned texts; parser name and version stay borrowed.
CtmNode* CTM_F_CreateSubtreeDescriptorCopy(CnvContext* context, CtmNode* subTree, const char* parserName,
                                           int32_t creationTime, int32_t revisionTime, const char* formatName,
                                           const char* title, const char* subject, const char* author,
                                           const char* operatorName, const char* version,
                                           const char* keywords);

// ---- Labels, groups, variables and styles ----

// Stores a copy of label; a node that has a label keeps it unless force, after CTM__LabNotCha. Returns the
// node. ReplaceLabel is SetLabel with force, AddLabel without.
CtmNode* CTM_F_SetLabel(CnvContext* context, CtmNode* node, const char* label, int16_t force);
CtmNode* CTM_F_ReplaceLabel(CnvContext* context, CtmNode* node, const char* label);
CtmNode* CTM_F_AddLabel(CnvContext* context, CtmNode* node, const char* label);
const char* CTM_F_Label(CnvContext* context, const CtmNode* node);
// Sets the group kind (0 to 6); another kind than the node's resets the group value to CtmMissing32, a kind
// outside 0 to 6 is refused with CTM__InvGrpTp. Returns the node.
CtmNode* CTM_F_EntryGroup(CnvContext* context, CtmNode* node, int16_t kind);
// Sets the group value of a node in a group; one in none is refused with CTM__InvGrpTp. Returns the node.
CtmNode* CTM_F_EntryGroupValue(CnvContext* context, CtmNode* node, int32_t value);
// The group kind, CtmGrpNone for a node in none; CTM_F_Group is the same.
int16_t CTM_F_GetGroup(CnvContext* context, const CtmNode* node);
int16_t CTM_F_Group(CnvContext* context, const CtmNode* node);
// The group value, CtmMissing32 for a node in no group.
int32_t CTM_F_GetGroupValue(CnvContext* context, const CtmNode* node);
// "Textgroup" and the others by kind; "missing group" for any kind outside 0 to 5.
const char* CTM_F_GroupName(int16_t kind);
// Name of a standard variable 0 to 8, or null.
const char* CTM_F_StdVariableName(int16_t standardVariable);
// The name of a VarDef, or of a VarRef (its standard variable's when it has none); null for another kind
// after CTM__WrgNodType.
const char* CTM_F_VarName(CnvContext* context, const CtmNode* node);
// A StyleDescriptor (an owned copy of name) registered under styleNumber and put above subTree; returns it.
// A number already registered: CTM__StyleDef, nothing made, subTree returned.
CtmNode* CTM_F_DefineStyle(CnvContext* context, CtmNode* subTree, int32_t styleNumber, const char* name,
                           int16_t styleKind, int32_t value1, int32_t value2);
// The StyleDescriptor registered under the number, or null.
CtmNode* CTM_F_FindStyle(CnvContext* context, int32_t styleNumber);
// Its name, "" when none is registered.
const char* CTM_F_StyleName(CnvContext* context, int32_t styleNumber);
// Enters the node under its 8-character key; the table grows by 128 when full (no entry when it cannot).
void CTM_F_RegisterStyle(CnvContext* context, const char* key, CtmNode* node);
// Style keys: 8 characters, two per byte of the number in memory order ("0" plus each nibble).
enum : int16_t { CtmStyleKeyLength = 8 };
char* CTM_F_EncodeKey(int32_t styleNumber, char* key);     // terminates; key holds 9 characters
char* CTM_F_EncodeKeyRaw(int32_t styleNumber, char* key);  // returns the position after the key
int32_t CTM_F_DecodeKey(const char* key);

// ---- Walker, copy and disposal ----

// pre and post: (node, opcode, index -2, phase 0 or 1); post may return a replacement for the result.
using CtmVisitCallback = CtmNode* (*)(CnvContext* context, CtmNode* node, int16_t opcode, int32_t index,
                                      int16_t phase);
// Around each entry of a Block node: phase 0 before entry index (0 = ask again), phase 1 after an
// entry with the next index (0 = stop walking the block).
using CtmFilterCallback = int16_t (*)(CnvContext* context, CtmNode* blockNode, int16_t opcode, int32_t index,
                                      int16_t phase);

// opcodeList: null, or opcodes ended by the first value outside 1001 to 1024.
// Depth first: pre before and post after each selected node, a Block's entries before its SubTree when
// entriesFirst; returns the node, or what post returned for it. A walk whose stack cannot grow stops.
CtmNode* CTM_F_WalkTree(CnvContext* context, CtmNode* node, CtmVisitCallback pre, CtmVisitCallback post,
                        CtmFilterCallback filter, int16_t entriesFirst, const int16_t* opcodeList);
// A node of the same opcode with a copy of the object (texts and arrays owned), the label and the group; no
// links, user value 0. Block and LabelReference nodes come without object after CTM__InvOpCd.
CtmNode* CTM_F_CopyElement(CnvContext* context, const CtmNode* node);
// The node with copies of its SubTree chain and of its entries' trees (an empty entry stays empty).
CtmNode* CTM_F_CopyTree(CnvContext* context, const CtmNode* node);
// Releases the node with its object, what the object owns and its label; it leaves its parent, and its
// SubTree and entries stay, their parent links cleared. Returns 0.
int16_t CTM_F_DisposeElement(CnvContext* context, CtmNode* node);
// Releases the node, its SubTree chain and every tree in its entries, after it leaves its parent. Returns 0.
int16_t CTM_F_DisposeTree(CnvContext* context, CtmNode* node);
// Releases a block record with its entries and the trees they hold; a null record (CTM__NullObj) or one
// without the magic (CTM__InvBlNdTp) releases nothing. CTM_F_DisposeBlockObject leaves the entries' nodes.
void CTM_F_DisposeBlockNode(CnvContext* context, CtmBlock* block);
void CTM_F_DisposeBlockObject(CnvContext* context, CtmBlock* block);

// ---- Paragraphs cut at a page change ----

// The Paragraph that a walk in document order (a node, a Block's entries, then its SubTree) meets next
// after node and its subtree, when only page breaks and nodes that merely set attributes (Block, Font,
// Enhancement, Language, CharSet, TabLayout, HeaderLevel, Empty, Null) stand between; null when anything
// else comes first. *pageBreaks (when not null) receives the page breaks passed on the way.
CtmNode* CTM_F_ParagraphAfter(CnvContext* context, const CtmNode* node, int32_t* pageBreaks);
// The part that goes on with a paragraph flagged CtmParaCutAfter: the next Paragraph, flagged
// CtmParaCutBefore, with one or more page breaks and attribute nodes alone between them; null for none.
CtmNode* CTM_F_NextPart(CnvContext* context, const CtmNode* paragraph);

// ---- State, font map and languages ----

// Hangs the tree manager's state on the context and reads the FontMap option (CTM__InvFntMap for a value
// of neither form); a state already there stays. 0, or 4 without a context.
int16_t CTM_F_Init(CnvContext* context);
// Releases the state (its style table, not the style nodes) and clears it. 0, or 4 without one.
int16_t CTM_F_Exit(CnvContext* context);
// The code of the first language row one of whose names begins with name, ignoring case; CtmMissing16
// for null, an empty name or none.
int16_t CTM_F_LanguageCode(CnvContext* context, const char* name);
// Full name of a language code 8000 to 8026, or null.
const char* CTM_F_LanguageName(int16_t code);
// The PostScript font names, index 0 to CTM_F_PostScriptFontCount() - 1; null outside.
int16_t CTM_F_PostScriptFontCount();
const char* CTM_F_PostScriptFont(int16_t index);

// ---- Dump and number formatting ----

// Shows nothing: each node's line is composed in memory only. Any node, null included; returns 0.
int16_t CTM_F_DumpTree(CnvContext* context, CtmNode* node, const char* title);
// Closes the tree dump of the conversion, if one is open.
void CTM_F_EndDump(CnvContext* context);
// The number in a CtmNumberStyle, in the state's scratch buffer until the next call.
const char* CTM_F_FormatNumber(CnvContext* context, int32_t number, int16_t style);
