// RTF reader internals shared by its modules: the reader state, groups, settings records and the control words.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <span>

#include "allg/cbo.h"
#include "allg/cms.h"
#include "allg/ctm.h"

// Where the text of a group goes.
enum RtpDestination : int16_t {
  DestBody = 0,
  DestFontTable = 1,
  DestStyleSheet = 2,
  DestColourTable = 3,
  DestSkipped = 4,
  DestContents = 5,
  DestField = 6,
  DestSymbol = 7,
  DestPicture = 8,
  DestIncludePicture = 9,
  DestIndex = 10,
  DestIgnored = 11,
  DestRowDone = 12,
  DestTable = 13,
  DestInformation = 14,  // a text of the information group: title, author and the like
};

enum : int32_t {
  RtpArgSize = 1024,     // the argument buffer of a handler; texts keep one less
  RtpTextKeep = RtpArgSize - 1,
  RtpWordSize = 62,      // longest word collected for a lookup
  RtpFontSlots = 512,
  RtpHighFonts = 255,    // font numbers of 256 and above, remembered in slots 257 to 511
  RtpStyleCount = 512,
  RtpDefaultStyle = 222,
  RtpTabSlots = 65,      // 64 stops and the slot that collects the next stop's kind and leader
  RtpMaxTabs = 64,
  RtpMaxCells = 32,
  RtpMaxDepth = 2000,    // deeper groups are skipped whole
  RtpIndexSize = 1024,
  RtpFontNameSize = 256,
  RtpHeaderKinds = 8,
  RtpSlackBytes = 512,   // the file buffer's room past the text
};

// The character that ends a text file as its end does.
enum : char { RtpEndOfFile = 26 };

enum : int32_t {
  RtpDefaultTabWidth = 36000,  // 1/1000 pt
  RtpDefaultFontSize = 12000,
  RtpWindowGap = 6000,
  RtpTwips = 50,               // 1/1000 pt per twip
};

// Character set codes of the code-page words.
enum RtpCodePageCode : int16_t { RtpAnsi = 26, RtpMac = 27, RtpPc = 28, RtpPca = 29 };

// Font map modes.
enum : int16_t { RtpAsIs = 0, RtpPostScript = 1 };

// Flags of the character settings.
enum : uint8_t { RtpHalfSize = 0x01, RtpNoteReference = 0x02, RtpHalved = 0x04 };
// Flags of a group.
enum : uint8_t { RtpIgnorable = 0x01, RtpTableGroup = 0x02, RtpNoteGroup = 0x04 };

struct RtpState;
struct RtpGroup;
struct RtpCtlWord;

using RtpArgReader = int32_t (*)(CnvContext* context, char* buffer);
// A control word's handler, given the value and text its row's reader read; returns the group's destination.
using RtpHandler = int16_t (*)(CnvContext* context, const RtpCtlWord* row, int32_t value, char* text);
// Run once when its group closes, or when a word takes its group over; the End... functions below.
using RtpCloseAction = void (*)(CnvContext* context, RtpGroup* group);

struct RtpCtlWord {
  const char* word;
  RtpHandler handler;
  int16_t code;
  RtpArgReader reader;
};

struct RtpCharSettings {
  const char* fontName;  // borrowed from the font slots or the state
  int32_t size;          // 1/1000 pt
  int32_t baseSize;      // 1/1000 pt: the size a superscript or subscript halved, given back at its end
  int32_t expansion;     // 1/1000 pt
  int16_t charSet;       // CtmCharSetCode
  uint8_t bold, italic;
  uint8_t underline, doubleUnderline, smallCaps, caps, strike, hidden;
  int16_t language;      // CtmLanguageCode or CtmMissing16
  int8_t offset;         // half points; above 0 superscript, below 0 subscript
  uint8_t flags;         // RtpHalfSize (due), RtpHalved (done), RtpNoteReference
};

struct RtpParaSettings {
  int16_t pageBreakBefore;
  int32_t outlineLevel;  // not 0: the paragraph is a contents entry of that level
  int16_t numberStyle;   // CtmNumberStyle of footnote marks
  CtmParagraph object;   // what the Paragraph node carries
};

struct RtpTabSettings {
  int32_t count;
  int32_t inherited;  // copied from the enclosing group: the first tab word starts afresh
  CtmTabStop stops[RtpTabSlots];
};

struct RtpSectSettings {
  int16_t facingPages;
  int16_t titlePage;
  const char* chapterSeparator;  // static text
  int32_t chapterLevel;
  int16_t pageNumberStyle;
  int32_t pageNumberX, pageNumberY;
  int32_t headerDistance, footerDistance;
  int32_t columns, lineStart, lineStep;
  int32_t pageHeight, pageWidth;
  int32_t leftMargin, topMargin, bottomMargin, rightMargin;
  int32_t gutter, columnSpacing, lineDistance;
  int16_t breakKind;
  int16_t landscape;
};

struct RtpPictSettings {
  const char* kind;  // "PICT", "WMF", "WBM" or null
  int32_t widthGoal, heightGoal;  // 1/1000 pt, or CtmMissing32
};

struct RtpGroup {
  RtpGroup* parent;
  RtpCloseAction closeAction;  // cleared in every new group
  int32_t closeArg;
  // The group's own trees, which a nested group does not take over (see RtpGroupTrees below).
  CtmNode* closeBlock;         // the Block a close action restores
  CtmNode* savedContent;       // the content Block in force when a note, header or table began
  CtmNode* savedRows;          // the rows of an enclosing table when a table opens inside its header or note
  int16_t destination;
  int16_t headerCode;          // the word that opened a header or footer (RcHeader to RcFooterf)
  int32_t tocLevel;            // the level of a contents entry, inherited by its nested groups
  int32_t indexStart;          // the content Block's length when an index entry began: its first node's place
  int32_t infoWhich;           // the document text (RtpDocText) an information group reads
  int32_t infoStart;           // where its characters begin in the information buffer
  int16_t savedFontSet;
  RtpCharSettings savedFont;   // the paragraph font in force then
  int32_t fontDefined;         // the font number a font-table entry defines
  int32_t styleNumber;         // the style a style-sheet entry defines, or -1
  int16_t styleKind;
  RtpCharSettings chr;
  RtpParaSettings para;
  RtpSectSettings sect;
  RtpTabSettings tabs;
  RtpPictSettings pict;
  uint8_t flags;               // RtpIgnorable, RtpTableGroup, RtpNoteGroup
};

struct RtpFontSlot {
  char* name;     // output name
  int16_t charSet;
  int16_t family;
  int16_t pitch;
  int16_t declared;
};

struct RtpStyle {
  char* name;
  int16_t kind;  // RcS, RcCs or RcDs
  RtpSectSettings sect;
  RtpParaSettings para;
  RtpCharSettings chr;
  RtpTabSettings tabs;
};

struct RtpFontMapEntry {
  char* rtfName;
  const char* replacement;  // owned by the option table
};

struct RtpBookmark {
  RtpBookmark* next;
  char* name;
  int16_t occurrence;
  CtmNode* start;
  CtmNode* end;
};

struct RtpIndexWait {
  RtpIndexWait* next;
  char* name;
  CtmNode* entry;
};

struct RtpCell {
  int32_t width;
  int16_t merged;
  int16_t border[4];  // top, left, right, bottom
};

struct RtpTableRow {
  int16_t rowIndex;
  int16_t cellIndex;
  int16_t cellCount;
  int32_t left;
  int32_t reserved1, reserved2;
  int32_t height;
  int32_t gap;
  int32_t previous;
  int16_t alignment;
  int16_t borderCell;  // the cell a border word applies to, -1 for none
  int16_t borderSide;
  RtpCell cells[RtpMaxCells];
};

struct RtpCodePage {
  const char* text[128];  // codes 0x80 to 0xFF
};

// A text kept by name, freed with the state.
struct RtpName {
  RtpName* next;
  char text[1];
};

enum RtpDocText : int16_t { TextAuthor, TextOperator, TextVersion, TextComment, TextKeywords, TextSubject, TextTitle,
                            TextCount };

struct RtpDate {
  int32_t second, minute, hour, day, month, year;
};

struct RtpState {
  char* buffer;       // the whole file, NUL-terminated
  char* pos;
  char* end;          // the terminating NUL
  RtpFontMapEntry* fontMap;
  int32_t fontMapCount;
  char* imageDir;
  int16_t imageDirRead;
  const char* sourceName;
  const uint8_t* decTech;  // 256 flags: codes drawn in the DECtech font
  const RtpCodePage* codePage;
  int16_t fontMapMode;
  int16_t contentSeen, headerAfterContent, skipNextParagraph, noTabIndent, fieldResultReplaced, numbering;
  int16_t typographicQuotes;
  int32_t pictures;   // nesting of \pict groups and included pictures
  int32_t depth;
  int32_t opened;     // a group was opened: depth 0 ends the document only after that
  int32_t version;
  int32_t defaultFont;
  int32_t fileSize;
  int32_t highFonts[RtpHighFonts];
  int32_t highFontCount;
  CtmNode** rootSlot;
  // The trees the read holds, from root to held: only node pointers stand here, each one a row of
  // RtpStateTrees below.
  CtmNode* root;
  CtmNode* paraList;   // receives the paragraphs of the section, a note, a header or a cell
  CtmNode* content;    // receives the current paragraph's content
  CtmNode* rowBlock;   // receives the cells of the row
  CtmNode* placeholder[2];   // first-page header and footer, Paragraph nodes until replaced
  CtmNode* windows[RtpHeaderKinds];      // this section's headers and footers
  CtmNode* lastWindows[RtpHeaderKinds];  // the previous section's
  CtmNode* sectionPage;      // Section block (page block) of the section being read
  CtmNode* pageNumberWindow;
  CtmNode* pending;          // a node on its way into a block, freed should the way fail
  CtmNode* placing;          // the node a Block is taking
  CtmNode* held[4];          // trees a step holds while it asks for memory: the paragraph, a table's parts
  int16_t charSetCode;
  int32_t defaultTab;
  int16_t docLanguage;
  RtpGroup* group;
  RtpStyle* styles[RtpStyleCount];
  RtpCharSettings defChar;
  RtpParaSettings defPara;
  RtpSectSettings defSect;   // the document's, from the document words
  RtpBookmark* pendingBookmark;
  RtpBookmark* bookmarks;
  RtpIndexWait* waiting;
  RtpTableRow row;
  RtpFontSlot fonts[RtpFontSlots];
  const RtpCtlWord* lastWord;
  int32_t creationTime, revisionTime;
  char* texts[TextCount];
  RtpDate date;
  int16_t paraFontSet;
  RtpCharSettings paraFont;  // the font of the paragraph's first text
  char indexText[2][RtpIndexSize];
  int16_t indexLength[2];
  int16_t indexWhich;
  int16_t indexKind;
  char bookmarkName[RtpIndexSize];
  int16_t bookmarkNameLength;
  char nameBuffer[RtpIndexSize];  // the name of an included picture
  int32_t nameLength;
  char infoText[RtpArgSize];      // the information texts being read, the innermost last
  int32_t infoLength;
  int32_t headerBottom;      // minimum top margin set by the header
  int32_t footerLimit;       // position of the footer, or 0
  int32_t imageCounter;
  int16_t hexWithoutCodePage;
  int16_t nulSeen;           // NUL bytes were left out of the document: reported at its end
  char** unknownWords;       // words reported once each
  int32_t unknownCount, unknownCapacity;
  RtpName* names;
  CtmText* hexRecord;        // picture bytes decoded from one run, until they are collected
  CtmText* pictRecord;       // the record of inline picture bytes, until its node owns it
  int16_t reading;           // the read is under way: what it holds is freed by the release
  int16_t afterStar;         // the last token was \* in the current group
  RtpGroup* starGroup;
  int32_t sections;          // sections made so far
  int32_t symbolCode;        // the character of a symbol field, or CtmNotGiven
  const char* symbolFont;
  int32_t symbolSize;
  int16_t unusedPad;
  int32_t versionNumber;     // from \version
  char versionText[16];
  char* pictData;            // the outermost picture's bytes, collected until its group closes
  uint32_t pictLength, pictCapacity;
  char arg[RtpArgSize];
};

// ---- Tree fields ----

// A field of a record that holds parts of trees while a document is read: its offset and count of slots.
struct RtpTreeField {
  size_t offset;
  size_t slots;
};
#define RTP_TREE_FIELD(record, field) \
  RtpTreeField { offsetof(record, field), sizeof(record::field) / sizeof(CtmNode*) }

// The state's tree fields, in the order of RtpState: an interrupted read frees the trees they hold that
// the document does not, and every read ends with them empty.
inline constexpr RtpTreeField RtpStateTrees[] = {
    RTP_TREE_FIELD(RtpState, root),
    RTP_TREE_FIELD(RtpState, paraList),
    RTP_TREE_FIELD(RtpState, content),
    RTP_TREE_FIELD(RtpState, rowBlock),
    RTP_TREE_FIELD(RtpState, placeholder),
    RTP_TREE_FIELD(RtpState, windows),
    RTP_TREE_FIELD(RtpState, lastWindows),
    RTP_TREE_FIELD(RtpState, sectionPage),
    RTP_TREE_FIELD(RtpState, pageNumberWindow),
    RTP_TREE_FIELD(RtpState, pending),
    RTP_TREE_FIELD(RtpState, placing),
    RTP_TREE_FIELD(RtpState, held),
};
// A group's tree fields, in the order of RtpGroup: freed as the state's are, and empty in a new group.
inline constexpr RtpTreeField RtpGroupTrees[] = {
    RTP_TREE_FIELD(RtpGroup, closeBlock),
    RTP_TREE_FIELD(RtpGroup, savedContent),
    RTP_TREE_FIELD(RtpGroup, savedRows),
};

// True when the rows cover the bytes from one offset to another without a gap, in order: a field added
// among the tree fields and missing from its table fails the checks below.
constexpr bool RTP_F_TreesCover(std::span<const RtpTreeField> fields, size_t from, size_t to) {
  size_t at = from;
  for (const RtpTreeField& f : fields) {
    if (f.offset != at) return false;
    at += f.slots * sizeof(CtmNode*);
  }
  return at == to;
}
static_assert(RTP_F_TreesCover(RtpStateTrees, offsetof(RtpState, root), offsetof(RtpState, charSetCode)),
              "every field of the state from root to held is a tree field listed in RtpStateTrees");
static_assert(RTP_F_TreesCover(RtpGroupTrees, offsetof(RtpGroup, closeBlock), offsetof(RtpGroup, destination)),
              "every field of a group from closeBlock to savedRows is a tree field listed in RtpGroupTrees");

// The slots of all the rows, arrays counted by their elements.
constexpr size_t RTP_F_TreeSlotCount(std::span<const RtpTreeField> fields) {
  size_t n = 0;
  for (const RtpTreeField& f : fields) n += f.slots;
  return n;
}

// The slots of a tree field in its record.
inline CtmNode** RTP_F_TreeSlots(void* record, const RtpTreeField& field) {
  return reinterpret_cast<CtmNode**>(static_cast<char*>(record) + field.offset);
}

// Empties every slot of the record's tree fields; the trees themselves are not touched.
inline void RTP_F_ForgetTrees(void* record, std::span<const RtpTreeField> fields) {
  for (const RtpTreeField& f : fields) {
    CtmNode** slots = RTP_F_TreeSlots(record, f);
    for (size_t i = 0; i < f.slots; ++i) slots[i] = nullptr;
  }
}

#include "rtf/rtp_codes.h"

// ---- Messages ----

extern const CmsMessage RTP__INVFNTMAP;
extern const CmsMessage RTP__FILINFNOTOB;
extern const CmsMessage RTP__FILEISEMPTY;
extern const CmsMessage RTP__ERREADFIL;
extern const CmsMessage RTP__TOOMANOPBR;
extern const CmsMessage RTP__TOOMANCLBR;
extern const CmsMessage RTP__UNKCNTL;
extern const CmsMessage RTP__OFFTOKENC;
extern const CmsMessage RTP__INVRTFFILE;
extern const CmsMessage RTP__WRNGLANGCOD;
extern const CmsMessage RTP__WRONGVERS;
extern const CmsMessage RTP__FNONOTDCL;
extern const CmsMessage RTP__ERRSTYLNO;
extern const CmsMessage RTP__TOKOVALINSCOP;
extern const CmsMessage RTP__IMGFILCREAT;
extern const CmsMessage RTP__IMGFILERR;
extern const CmsMessage RTP__MISSVAL;
extern const CmsMessage RTP__TOOMANYCELLS;
extern const CmsMessage RTP__PICTNOKIND;
extern const CmsMessage RTP__NOVERSION;
extern const CmsMessage RTP__TEXTAFTEREND;
extern const CmsMessage RTP__NULIGNORED;

#define RTP_SOURCE "rtf/rtp"

inline RtpState* RTP_F_State(CnvContext* context) { return static_cast<RtpState*>(context->readerState); }
// Sizes read from the file wrap at 32 bits, as its numbers do: sums and differences of them wrap alike.
inline int32_t RTP_F_Wrap(int64_t value) { return static_cast<int32_t>(value); }
// The size without its sign, wrapping as the sizes do: the least value stays itself.
inline int32_t RTP_F_Magnitude(int32_t value) { return RTP_F_Wrap(value < 0 ? -int64_t{value} : value); }

// ---- rtp: entry, main loop, dispatcher ----

// Acts on the token that ended a text run (a brace, a word, a line end, the end of the text), the read
// position on it; returns the destination of the group then current.
int16_t RTP_F_Dispatch(char token, CnvContext* context);
// Not 0 once a fatal message was raised: the read goes no further.
int16_t RTP_F_Failed(CnvContext* context);
// A zero-filled block of size bytes (at least one), or null when the toolkit refuses it.
void* RTP_F_Alloc(CnvContext* context, uint32_t size);
// Frees a block of RTP_F_Alloc; null is ignored.
void RTP_F_Free(CnvContext* context, void* block);
// A copy of count bytes, NUL-terminated, freed with the state.
char* RTP_F_KeepName(CnvContext* context, const char* text, uint32_t count);
// Frees a node and everything below it.
void RTP_F_FreeNode(CnvContext* context, CtmNode* node);
// Appends a node to a Block; a node the Block did not take is freed. True when it was taken.
bool RTP_F_Place(CnvContext* context, CtmNode* block, CtmNode* node);

// ---- rtp_lex: lexer, argument readers and the control-word table ----

// The end of the text run at the read position, by the current destination's delimiters (a skipped
// group is stepped over whole); stores the run's length and leaves the read position as it is.
char* RTP_F_ScanText(RtpState* state, int32_t* length);
// The row of the word at word (just after its backslash) with the read position moved past the word, or
// null with the position unmoved when the table does not know it.
const RtpCtlWord* RTP_F_LookupWord(CnvContext* context, char* word);
// The length of the word that starts at p (letters; a control symbol is one character).
int32_t RTP_F_WordLength(const char* p);
// Steps the skip scan over a group, from just after its "{" (nesting 1) to just after its "}".
char* RTP_F_SkipGroup(RtpState* state, char* p, int32_t nesting);
// Argument readers: each reads a word's parameter from the read position and returns it (CtmMissing32 when
// a number is absent); the buffer, RtpArgSize bytes, receives a text parameter. The flag and number readers
// step over the blank or line end that ends the word, except in a field instruction, where a blank
// separates field words.
int32_t RTP_F_ArgNone(CnvContext* context, char* buffer);
int32_t RTP_F_ArgFlag(CnvContext* context, char* buffer);
// As RTP_F_ArgFlag, in a field instruction too.
int32_t RTP_F_ArgBlank(CnvContext* context, char* buffer);
int32_t RTP_F_ArgHex(CnvContext* context, char* buffer);
int32_t RTP_F_ArgNumber(CnvContext* context, char* buffer);
int32_t RTP_F_ArgTwips(CnvContext* context, char* buffer);
int32_t RTP_F_ArgHalfPoints(CnvContext* context, char* buffer);
int32_t RTP_F_ArgQuarterPoints(CnvContext* context, char* buffer);
// After white space, a number of points in 1/1000 pt; the character after it stays.
int32_t RTP_F_ArgPoints(CnvContext* context, char* buffer);
int32_t RTP_F_ArgText(CnvContext* context, char* buffer);
int32_t RTP_F_ArgSkipText(CnvContext* context, char* buffer);
// After white space, a number as written; the character after it stays.
int32_t RTP_F_ArgNumberAt(CnvContext* context, char* buffer);
int32_t RTP_F_ArgWord(CnvContext* context, char* buffer);
// Appends a character to a buffer of RtpArgSize bytes (if one is given) while it has room; a NUL byte is
// left out, and noted.
void RTP_F_KeepChar(RtpState* s, char* buffer, int32_t* n, char c);
// Steps over binary data: at most count bytes, never past the end of the file.
char* RTP_F_SkipBinary(RtpState* state, char* p, int32_t count);
// The rows of the control-word table.
int32_t RTP_F_ControlWordCount();

// ---- rtp_grp: groups and destinations ----

// Opens a group with the settings of the current one, without its close action and its trees; when
// memory is refused the current group stays current.
void RTP_F_PushGroup(CnvContext* context);
// Closes the current group at its "}" (a table it holds first, the last section with the outermost
// group); returns the group now current. A "}" with no group open is reported and dropped.
RtpGroup* RTP_F_PopGroup(CnvContext* context);
// Runs the current group's close action and makes its parent current.
void RTP_F_CloseGroup(CnvContext* context);
// Readies the current group for a word that gives it a close action of its own; returns the group to use.
RtpGroup* RTP_F_TakeGroup(CnvContext* context);
int16_t RTP_F_DoDestination(CnvContext* context, const RtpCtlWord* row, int32_t value, char* text);
int16_t RTP_F_DoIgnore(CnvContext* context, const RtpCtlWord* row, int32_t value, char* text);
// Gives the group and each enclosing one whose own parent has the destination from the destination to.
void RTP_F_SwitchDestination(RtpGroup* group, int16_t from, int16_t to);

// ---- rtp_chr: characters, fonts, styles and code pages ----

void RTP_F_DefaultChar(RtpCharSettings* chr);
int16_t RTP_F_DoCharacter(CnvContext* context, const RtpCtlWord* row, int32_t value, char* text);
int16_t RTP_F_DoStyle(CnvContext* context, const RtpCtlWord* row, int32_t value, char* text);
int16_t RTP_F_DoHexChar(CnvContext* context, const RtpCtlWord* row, int32_t value, char* text);
int16_t RTP_F_DoConsume(CnvContext* context, const RtpCtlWord* row, int32_t value, char* text);
int16_t RTP_F_DoDocument(CnvContext* context, const RtpCtlWord* row, int32_t value, char* text);
// Takes the characters for the information text being read; false outside one.
bool RTP_F_CollectInfo(CnvContext* context, const char* text, int32_t length);
// The slot of an RTF font number (numbers past the table share one); null for a negative number.
RtpFontSlot* RTP_F_FontSlot(CnvContext* context, int32_t number, int16_t declaring);
// The output name of an RTF font name: the FontMap option's replacement, else in PostScript mode the
// family's name for it; kept with the state.
char* RTP_F_MapFontName(CnvContext* context, const char* rtfName, int16_t family, int16_t pitch);
// Close action of the font table: the default font (\deff) takes the name the table gave it, in the
// settings around the table too.
void RTP_F_CloseFontEntry(CnvContext* context, RtpGroup* group);
// A run of the font table: the name, up to its ";", of the font being defined.
void RTP_F_FontTableText(CnvContext* context, const char* run, int32_t length);
// A run of the style sheet at the read position: the style being defined takes its name and the group's
// settings.
void RTP_F_DefineStyle(int32_t length, CnvContext* context);
// The language code of a Windows language number, or CtmMissing16.
int16_t RTP_F_MapLanguage(int32_t id);
// 1 when DDIF text can carry the language.
bool RTP_F_CarriedLanguage(int16_t code);
// The node under the group's character formatting (language, enhancements, a font where it differs from
// the paragraph's); null when a node cannot be made, what was made left pending.
CtmNode* RTP_F_ApplyAttributes(CnvContext* context, CtmNode* node);
// A Font node above the subtree, with the width ratio where it applies and a CharSet node where the
// font's character set is not the plain one or not the one in force around it.
CtmNode* RTP_F_FontNode(CnvContext* context, const RtpCharSettings* font, CtmNode* subTree, int16_t inForce);
// True when both give the same Font node: name, size, expansion, character set, bold and italic.
bool RTP_F_SameFont(const RtpCharSettings* a, const RtpCharSettings* b);
// The text of a code 0x80 to 0xFF in the code page, or null for the identity.
const char* RTP_F_CodePageText(const RtpCodePage* page, uint8_t code);
// The table of a code-page word (RtpCodePageCode), or null for the identity.
const RtpCodePage* RTP_F_CodePage(int16_t code);
// The 256 flags of the codes the code page draws in the DECtech font.
const uint8_t* RTP_F_DecTechSet(int16_t code);

// ---- rtp_par: paragraphs, sections and tables ----

void RTP_F_DefaultPara(RtpParaSettings* para);
void RTP_F_DefaultSect(RtpSectSettings* sect);
void RTP_F_DefaultRow(RtpTableRow* row);
int16_t RTP_F_DoParagraph(CnvContext* context, const RtpCtlWord* row, int32_t value, char* text);
int16_t RTP_F_DoTab(CnvContext* context, const RtpCtlWord* row, int32_t value, char* text);
int16_t RTP_F_Par(CnvContext* context, const RtpCtlWord* row, int32_t value, char* text);
int16_t RTP_F_DoSection(CnvContext* context, const RtpCtlWord* row, int32_t value, char* text);
int16_t RTP_F_EndSection(CnvContext* context, const RtpCtlWord* row, int32_t value, char* text);
int16_t RTP_F_DoCell(CnvContext* context, const RtpCtlWord* row, int32_t value, char* text);
int16_t RTP_F_DoRow(CnvContext* context, const RtpCtlWord* row, int32_t value, char* text);
int16_t RTP_F_DoTable(CnvContext* context, const RtpCtlWord* row, int32_t value, char* text);
int16_t RTP_F_DoBorder(CnvContext* context, const RtpCtlWord* row, int32_t value, char* text);
// The Paragraph node of the content collected so far, with the group's settings; it is left pending for
// the caller to place. Null when it cannot be made.
CtmNode* RTP_F_EndParagraph(CnvContext* context);
// Ends the paragraph into the paragraph list (the end of a paragraph without its special cases).
void RTP_F_ParagraphDone(CnvContext* context);
// Ends the table in progress: its rows become a Table in the content around it, its group closes.
void RTP_F_FinishTable(CnvContext* context);
// Opens a table's own group, which keeps the Blocks of the text around the table.
void RTP_F_OpenTable(CnvContext* context);
// A fresh content Block; the old one was linked or freed.
void RTP_F_NewContent(CnvContext* context);

// ---- rtp_txt: text, special characters, fields, notes, headers, index entries and bookmarks ----

// The text sink: takes the run of length bytes at the read position for the current destination.
void RTP_F_AddText(int32_t length, CnvContext* context);
// A Text node with a copy of length bytes; an Empty node for a null text.
CtmNode* RTP_F_NewText(CnvContext* context, const char* text, int32_t length);
// Wraps the node in the group's formatting and appends it to the content Block; dropped outside text.
void RTP_F_Emit(CnvContext* context, CtmNode* node);
// Appends a node that is already formatted to the content Block.
void RTP_F_AppendContent(CnvContext* context, CtmNode* node);
// As RTP_F_Emit whatever the destination: for what a field or a picture group makes at its end.
void RTP_F_EmitAny(CnvContext* context, CtmNode* node);
// True for the destinations whose text is document text.
bool RTP_F_IsTextDestination(int16_t destination);
int16_t RTP_F_DoSpecialChar(CnvContext* context, const RtpCtlWord* row, int32_t value, char* text);
int16_t RTP_F_DoQuote(CnvContext* context, const RtpCtlWord* row, int32_t value, char* text);
int16_t RTP_F_DoEscapedChar(CnvContext* context, const RtpCtlWord* row, int32_t value, char* text);
int16_t RTP_F_DoField(CnvContext* context, const RtpCtlWord* row, int32_t value, char* text);
int16_t RTP_F_DoFieldSwitch(CnvContext* context, const RtpCtlWord* row, int32_t value, char* text);
int16_t RTP_F_DoSymbolDigit(CnvContext* context, const RtpCtlWord* row, int32_t value, char* text);
int16_t RTP_F_DoIndexSeparator(CnvContext* context, const RtpCtlWord* row, int32_t value, char* text);
int16_t RTP_F_DoIndexFormat(CnvContext* context, const RtpCtlWord* row, int32_t value, char* text);
int16_t RTP_F_DoTocEntry(CnvContext* context, const RtpCtlWord* row, int32_t value, char* text);
int16_t RTP_F_DoDatePart(CnvContext* context, const RtpCtlWord* row, int32_t value, char* text);
int16_t RTP_F_DoBookmark(CnvContext* context, const RtpCtlWord* row, int32_t value, char* text);
// Reads the character code of a symbol field at the read position.
void RTP_F_SymbolNumber(CnvContext* context);
void RTP_F_EndSymbol(CnvContext* context, RtpGroup* group);
void RTP_F_EndFootnote(CnvContext* context, RtpGroup* group);
void RTP_F_EndHeader(CnvContext* context, RtpGroup* group);
void RTP_F_EndTocEntry(CnvContext* context, RtpGroup* group);
void RTP_F_EndIndexEntry(CnvContext* context, RtpGroup* group);
void RTP_F_EndDate(CnvContext* context, RtpGroup* group);
// At the end of the read: each index entry that names a bookmark goes before its start and end.
void RTP_F_ResolveBookmarks(CnvContext* context);
// Ends a contents entry (or a paragraph with an outline level) of the level into the paragraph list.
void RTP_F_FinishTocEntry(CnvContext* context, int32_t level, bool entry);

// ---- rtp_pic: pictures ----

int16_t RTP_F_DoPicture(CnvContext* context, const RtpCtlWord* row, int32_t value, char* text);
int16_t RTP_F_DoIncludePicture(CnvContext* context, const RtpCtlWord* row, int32_t value, char* text);
// Takes a run of picture data, hexadecimal text or binary bytes, for the outermost picture: the bytes are
// collected until its group closes.
void RTP_F_WritePicture(CnvContext* context, const char* data, int32_t length, int16_t binary);
// Close action of a picture: the bytes collected become an image file and an Image node naming it, or an
// Image node holding them with the InlineImage option.
void RTP_F_EndPicture(CnvContext* context, RtpGroup* group);
// Close action of an included picture: an Image node naming the file of the field instruction.
void RTP_F_EndIncludePicture(CnvContext* context, RtpGroup* group);

