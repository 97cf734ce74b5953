// Internals of the WordPerfect writer: its state, output buffer, attribute frames, encoders and emitters.
#pragma once
#include <cstdint>
#include <cstdio>

#include "allg/ctm.h"
#include "wp/wp5.h"

struct CnvContext;

enum : uint32_t { WpbBufferSize = 128, WpbAttributeSlots = 26, WpbAttributesUsed = 18, WpbHeaderLevels = 6 };
// Target layouts of the Version option.
enum : char { WpbVersion50 = '2', WpbVersion51 = '3' };

struct WpbBuffer {
  uint32_t capacity;
  uint32_t fill;
  uint32_t length;     // used length of a deferred block
  uint32_t remainder;  // the fill after a direct copy, the bytes still to copy after an overflow
  uint8_t* data;
  FILE* stream;  // null for a deferred block
  WpbBuffer* next;
  WpbBuffer* previous;
};

struct WpbChain {
  WpbBuffer* first;
  WpbBuffer* last;
  uint32_t total;
};

// Room kept free in a deferred body for the attribute-off codes that close it when it is cut.
enum : uint32_t { WpbCloseRoom = uint32_t{WpbAttributesUsed} * uint32_t{RecAttribute} };

struct WpbFrame {
  uint8_t unjustified;
  uint8_t centring;
  uint8_t flushRight;
  uint8_t centringIssued;
  uint8_t flushRightIssued;
  uint8_t deferOwner;  // this frame's Footnote or Window node started the deferred output
  int32_t depth;
  uint8_t* attributes;  // WpbAttributeSlots flags
  const CtmFont* font;
  const CtmCharSet* charSet;
  CtmNode* headerLevel;
  CtmNode* pageLayout;
  CtmNode* paragraph;
  CtmNode* window;
  const CtmFootnote* footnote;
  const CtmVarRef* varRef;
  CtmNode* levelParagraph;  // the first paragraph of the HeaderLevel node of this frame
  WpbFrame* child;
  WpbFrame* parent;
};

// Geometry the pre-pass collects for a page: the page itself (kind 0), then its header and footer windows.
struct WpbPageNote {
  int32_t height;
  int32_t width;
  int32_t textHeight;
  int32_t textWidth;
  int32_t top;
  int32_t left;
  int16_t kind;
  WpbPageNote* next;
};
struct WpbPageHolder {
  WpbPageNote* first;
};

// The margins a paragraph's margin code is made from, in WordPerfect units (1/1200 inch).
struct WpbMarginRecord {
  int32_t lastLeft;  // the new left and right of the last margin code: the old values of the next one
  int32_t lastRight;
  int32_t pageLeft;  // the current page's left and right margins
  int32_t pageRight;
};

struct WpbState {
  int32_t pageCount;
  int32_t lineHeight;  // 1/1000 pt
  int16_t fontFamily;
  int32_t fontSize;  // 1/1000 pt
  int16_t charSet;   // CtmCharSetCode
  int16_t pitch;
  char language[2];
  int32_t levelCounters[WpbHeaderLevels];
  int32_t lastLevel;
  WpbMarginRecord* margins;
  char* version;
  uint8_t* currentTabs;
  uint8_t tabTemplates[3][RecTabSet];
  int32_t tabIndex;
  CtmNode* currentTabLayout;
  WpbBuffer* buffer;
  WpbChain* deferred;
  int16_t deferredFlag;
  WpbFrame* frame;
  int32_t depth;
  // What the checks of this writer add.
  // Every holder the pre-pass made; a node's user value is its number here plus 1 (a pointer does not fit
  // the 32-bit user value), and a run that unwinds still frees them.
  WpbPageHolder** holders;
  int32_t holderCount;
  int32_t holderCapacity;
  int16_t writeFailed;      // a write to the stream did not take all its bytes
  uint32_t deferredBytes;   // bytes of the deferred body written so far
  uint32_t deferredLimit;   // the most the body may hold before its length word would wrap
  int16_t deferredCut;      // the body reached its limit: further bytes are dropped
  uint8_t* pendingCode;  // an encoded code being written: freed by the release if a write unwinds
  int8_t deferredAttrs[WpbAttributeSlots];  // attributes turned on inside the deferred body and still on
  uint8_t lineAligned;   // the current line has its centring or flush-right code; its later texts write none
  uint8_t windowSlots;   // header and footer slots (bit per WpSlot) the current page layout has written
  CtmNode* nextPart;     // the part after a page change of the paragraph left open there, which goes on with it
  // Page codes between paragraphs that go to the start of the next one, a paragraph's part after a page
  // change: written after its opening codes.
  CtmNode* pagesFor;
  int32_t hardPagesWaiting;
  int32_t softPagesWaiting;
  CtmFont defaultFont;
  CtmCharSet defaultCharSet;
  CtmFootnote defaultFootnote;
  uint8_t defaultAttributes[WpbAttributeSlots];
};

// ---- Output (wpb.cpp) ----
// Clears the state and gives it its starting values, the margin record and three empty tab templates.
void WPB_F_InitState(CnvContext* context, WpbState* state);
// Sets the target layout from the Version option: 5.1 unless a value selects 5.0.
void WPB_F_ReadVersion(CnvContext* context, WpbState* state);
// The layout a Version value selects (WpbVersion50 or WpbVersion51), or previous for any other value.
char WPB_F_VersionOf(const char* value, char previous);
// A buffer of capacity bytes on the stream (null for a deferred block), header and data in one allocation.
WpbBuffer* WPB_F_NewBuffer(CnvContext* context, uint32_t capacity, FILE* stream);
// Fills the data area with the 32-bit pattern.
void WPB_F_FillBuffer(WpbBuffer* buffer, uint32_t value);
// Appends the bytes, handing each full buffer to the stream or, while deferred, to the chain; returns the fill.
uint32_t WPB_F_Write(CnvContext* context, WpbState* state, WpbBuffer* buffer, const void* bytes, uint32_t count);
// Writes the buffer and empties it: mode 0 its fill, mode 1 the whole capacity, the rest zeros.
void WPB_F_Flush(WpbState* state, WpbBuffer* buffer, int16_t mode);
// Flushes the buffer and sends what follows to a new chain: the body of a code with a head of headSize bytes.
void WPB_F_BeginDeferred(CnvContext* context, WpbState* state, uint32_t headSize);
// Ends deferred output; the buffer's bytes become the chain's last block.
void WPB_F_EndDeferred(CnvContext* context, WpbState* state);
// Appends the bytes to the chain as a new block and returns count; 0 without a chain.
uint32_t WPB_F_AppendDeferred(CnvContext* context, WpbState* state, const uint8_t* bytes, uint32_t count);
// Writes the chain's blocks in order through the buffer and frees the chain.
void WPB_F_WriteDeferred(CnvContext* context, WpbState* state);
// Frees the chain unwritten.
void WPB_F_FreeDeferred(CnvContext* context, WpbState* state);
// Writes through the state's buffer; in a deferred body, drops what would carry it past its limit.
bool WPB_F_Put(CnvContext* context, WpbState* state, const void* bytes, uint32_t count);
void WPB_F_PutByte(CnvContext* context, WpbState* state, uint8_t byte);
// Writes an encoded code and frees it; the length is read through its address, after the encoder set it.
void WPB_F_PutOwned(CnvContext* context, WpbState* state, uint8_t* code, const uint32_t* length);

// ---- Prefix (wpb_pfx.cpp) ----
enum : uint32_t { WpbPrefixSize = 1407 };
// Writes the file header, the two index blocks and the fixed packets: WpbPrefixSize bytes.
void WPB_F_WritePrefix(CnvContext* context, WpbState* state, WpbBuffer* buffer);

// ---- Tree walk and frames (wpb_walk.cpp) ----
// Creates the first frame, with the default font and character set.
void WPB_F_InitFrames(CnvContext* context, WpbState* state);
// Frees the current frame: after a whole walk, the first.
void WPB_F_FreeFrames(CnvContext* context, WpbState* state);
// Pushes a copy of the current frame, with its own attribute array, at depth.
WpbFrame* WPB_F_PushFrame(CnvContext* context, WpbState* state, int32_t depth);
// Closes and pops every frame of depth or deeper; the first frame is closed but stays.
void WPB_F_PopFrames(CnvContext* context, WpbState* state, int32_t depth);
// The same without closing codes, for the pre-pass.
void WPB_F_PopFramesQuiet(CnvContext* context, WpbState* state, int32_t depth);
// Writes the current frame's closing codes: paragraph, heading, window and footnote ends, then attributes.
void WPB_F_CloseFrame(CnvContext* context, WpbState* state);
// Writes the node and its subtree.
void WPB_F_WalkTree(CnvContext* context, WpbState* state, CtmNode* node, int32_t depth);
// Clears the user value of every node and records the geometry of each page and its windows.
void WPB_F_PrepassTree(CnvContext* context, WpbState* state, CtmNode* node, int32_t depth);
// Records a PageLayout node's geometry, reachable through the node's user value.
void WPB_F_NotePage(CnvContext* context, WpbState* state, CtmNode* node);
// Records a Window's geometry behind the record of the enclosing page, if there is one.
void WPB_F_NoteWindow(CnvContext* context, WpbState* state, CtmNode* node);
// Frees the geometry records of a PageLayout node.
void WPB_F_FreePageNotes(CnvContext* context, WpbState* state, CtmNode* node);
// The holder of a PageLayout node's records, or null.
WpbPageHolder* WPB_F_PageHolder(WpbState* state, const CtmNode* node);

// ---- Encoders (wpb_code.cpp) ----
// Each packs its record into a fresh buffer of the code's size, sets *length to that size and returns it;
// the caller writes and frees it.
struct WpbLineHeight { uint16_t oldValue, newValue; };
struct WpbMargins { uint16_t oldLeft, oldRight, newLeft, newRight; };
struct WpbSpacing { uint16_t values[4]; };
struct WpbLanguage { char oldLetters[2], newLetters[2]; };
// The page's measures in WordPerfect units: the old ones go into the third paper group, the new into the fourth.
struct WpbPaper {
  uint16_t oldHeight, oldWidth, newHeight, newWidth;
  uint8_t orientation;
};
struct WpbWindowHead { uint8_t subcode, occurrence; uint16_t length, height; };
struct WpbTrailer { uint16_t length; uint8_t subcode, code; };
struct WpbMark { uint8_t subcode, level; };
// The one data word of the page-number code.
struct WpbPageNumber { uint16_t data; };
uint8_t* WPB_F_PutFileHeader(CnvContext* context, const WpFileHeader* record, uint32_t* length);
uint8_t* WPB_F_PutIndexHeader(CnvContext* context, const WpIndexHeader* record, uint32_t* length);
uint8_t* WPB_F_PutIndexEntry(CnvContext* context, const WpIndexEntry* record, uint32_t* length);
uint8_t* WPB_F_PutLineHeight(CnvContext* context, const WpbLineHeight* record, uint32_t* length);
uint8_t* WPB_F_PutMargins(CnvContext* context, const WpbMargins* record, uint32_t* length);
uint8_t* WPB_F_PutTopBottom(CnvContext* context, const WpbMargins* record, uint32_t* length);
// The tab set of a template (old and new stops) in the 208-byte layout of 5.0 and the 212-byte one of 5.1.
uint8_t* WPB_F_PutTabSet50(CnvContext* context, const uint8_t* tabTemplate, uint32_t* length);
uint8_t* WPB_F_PutTabSet51(CnvContext* context, const uint8_t* tabTemplate, uint32_t* length);
// The paper-size code in the 201-byte layout of 5.0 and the 251-byte one of 5.1, both groups named "Standard".
uint8_t* WPB_F_PutPaper50(CnvContext* context, const WpbPaper* record, uint32_t* length);
uint8_t* WPB_F_PutPaper51(CnvContext* context, const WpbPaper* record, uint32_t* length);
uint8_t* WPB_F_PutFontChange(CnvContext* context, const uint8_t* body32, uint32_t* length);
uint8_t* WPB_F_PutSpacing(CnvContext* context, const WpbSpacing* record, uint32_t* length);
uint8_t* WPB_F_PutLanguage(CnvContext* context, const WpbLanguage* record, uint32_t* length);
// Heads of a header/footer and of a footnote code: their bodies and trailers follow as separate writes.
uint8_t* WPB_F_PutWindowHead(CnvContext* context, const WpbWindowHead* record, uint32_t* length);
uint8_t* WPB_F_PutNoteHead(CnvContext* context, uint16_t codeLength, uint32_t* length);
uint8_t* WPB_F_PutTrailer(CnvContext* context, const WpbTrailer* record, uint32_t* length);
uint8_t* WPB_F_PutMarkText(CnvContext* context, const WpbMark* record, uint32_t* length);
uint8_t* WPB_F_PutPageNumber(CnvContext* context, const WpbPageNumber* record, uint32_t* length);
// The length word of a code whose head has headSize bytes and whose body has body bytes: everything after the
// word, up to the trailer's end (kept to 16 bits by the writer's limit on a body).
uint32_t WPB_F_CodeLength(uint32_t headSize, uint32_t body);

// ---- Emitters (wpb_emit.cpp) ----
// A tab set's stops as the tab-set code stores them: 40 little-endian positions in 1/1200 inch from the
// page's left edge (0xFFFF unused), and 40 kind nibbles, the even stop's in the high nibble of each byte.
enum : uint32_t { WpbTabStops = 40, WpbTabPositionBytes = 2 * WpbTabStops, WpbTabKindBytes = WpbTabStops / 2 };
struct WpbTabStopSet {
  uint8_t positions[WpbTabPositionBytes];
  uint8_t kinds[WpbTabKindBytes];
};
static_assert(uint32_t{FldTabOldPositions} + WpbTabPositionBytes == FldTabOldKinds &&
              uint32_t{FldTabOldKinds} + WpbTabKindBytes == FldTabPositions &&
              uint32_t{FldTabPositions} + WpbTabPositionBytes == FldTabKinds &&
              uint32_t{FldTabKinds} + WpbTabKindBytes + uint32_t{RecTrailer} == RecTabSet);
// A page's four margins in 1/1000 pt, each CtmMissing32 where the page does not give what it is made from.
struct WpbPageMargins {
  int32_t top;
  int32_t bottom;
  int32_t left;
  int32_t right;
};

// Writes a page's hard page (after the first), paper code and top and bottom margins, and keeps its left and right.
void WPB_F_DoPageLayout(CnvContext* context, WpbState* state, CtmNode* node);
// The top and bottom margins over the page and its header and footer windows (freeing the pre-pass's
// records of the page), and the left and right margins of the page itself.
WpbPageMargins WPB_F_PageMargins(CnvContext* context, WpbState* state, CtmNode* pageNode);
// Writes the blank line of a paragraph's space before, outside headings.
void WPB_F_SpaceBefore(CnvContext* context, WpbState* state, CtmNode* node);
// Writes a paragraph's margins, justification and line height, and sets the frame's alignment.
void WPB_F_DoParagraph(CnvContext* context, WpbState* state, CtmNode* node);
// The part after a page change that goes on with the paragraph left open there: the frame takes its
// alignment, and nothing is written.
void WPB_F_GoOnWithPart(WpbState* state, CtmNode* node);
// Writes a paragraph's end and its space after, outside headings.
void WPB_F_EndParagraph(CnvContext* context, WpbState* state, CtmNode* node);
// Builds the tab set of the layout and writes it when it differs from the current template's.
void WPB_F_DoTabLayout(CnvContext* context, WpbState* state, CtmNode* node);
// The stops of a tab layout as the tab-set code stores them, moved by the page's left margin and limited to
// its right text edge (595320 without a page).
WpbTabStopSet WPB_F_BuildTabs(const WpbState* state, const CtmTabLayout* tabs);
// Writes the font's attributes and, when forced or when its family or size changed, its spacing and font codes.
void WPB_F_DoFont(CnvContext* context, WpbState* state, const CtmFont* font, int16_t force);
// Marks bold (CtmFontBold) or italic (CtmFontItalic) on in the current frame and writes its attribute-on code.
void WPB_F_AttributeOn(CnvContext* context, WpbState* state, uint16_t fontFlag);
// Writes the attribute-on code of an enhancement, or turns every attribute off for plain.
void WPB_F_DoEnhancement(CnvContext* context, WpbState* state, CtmNode* node);
// Turns every attribute of the current frame off, in number order; the text goes back to character set 0.
void WPB_F_AttributesOff(CnvContext* context, WpbState* state);
// Writes the codes that bring the attributes back to the enclosing frame's.
void WPB_F_RestoreAttributes(CnvContext* context, WpbState* state);
// Writes an attribute's on or off code, noting it for a deferred body that may be cut.
void WPB_F_AttributeCode(CnvContext* context, WpbState* state, uint8_t attribute, int16_t on);
// Writes the code of a break: page, line, tab, hyphen or hard space.
void WPB_F_DoBreak(CnvContext* context, WpbState* state, int16_t code);
// A page break outside a paragraph that goes to the start of the next one, a paragraph's part after a
// page change: kept for it and true; false when the break is written where it stands.
bool WPB_F_PageToNextPart(CnvContext* context, WpbState* state, CtmNode* node);
// Writes the page codes kept for the paragraph just opened.
void WPB_F_WaitingPages(CnvContext* context, WpbState* state, const CtmNode* paragraph);
// Writes the language code from the last language to this one.
void WPB_F_DoLanguage(CnvContext* context, WpbState* state, const CtmLanguage* language);
// Starts the footnote's deferred body, in the frame's font.
void WPB_F_DoFootnote(CnvContext* context, WpbState* state);
// Writes the footnote code around its deferred body.
void WPB_F_EndFootnote(CnvContext* context, WpbState* state);
// In a body cut at its limit, closes the attributes still on and warns.
void WPB_F_CloseDeferredBody(CnvContext* context, WpbState* state);
// Starts the header's or footer's deferred body.
void WPB_F_DoWindow(CnvContext* context, WpbState* state);
// Writes the header or footer code around its deferred body, then the font again.
void WPB_F_EndWindow(CnvContext* context, WpbState* state, CtmNode* node);
// Writes what the reference shows: the page-number code, a heading's number or the note number.
void WPB_F_DoVarRef(CnvContext* context, WpbState* state, CtmNode* node);
// Writes a variable's value as text, in the reference's numbering style.
void WPB_F_WriteVariableText(CnvContext* context, WpbState* state, const CtmVarRef* reference, int32_t value);
// Counts a heading of levels 0 to 5 and writes its first paragraph's space before and its start mark.
void WPB_F_DoHeaderLevel(CnvContext* context, WpbState* state, CtmNode* node);
// Writes a heading's end mark and the end of its first paragraph.
void WPB_F_EndHeaderLevel(CnvContext* context, WpbState* state, CtmNode* paragraph);
// Writes text in the state's character set: plain bytes where it can, extended characters elsewhere.
void WPB_F_WriteText(CnvContext* context, WpbState* state, const char* text, uint32_t length);
// Reports a picture as left out: the writer has no picture code.
void WPB_F_DoImage(CnvContext* context, WpbState* state, CtmNode* node);
// Writes the tab and alignment code with the given flag.
void WPB_F_Alignment(CnvContext* context, WpbState* state, uint8_t flag);
// The orientation written for a page of this height and width (1/1000 pt): that of the paper-table row both
// lie near, else 0.
int16_t WPB_F_LookupPaper(int32_t height, int32_t width);
// The two letters of a language code, "US" for one without its own.
const char* WPB_F_LanguageLetters(int16_t code);

// ---- Character maps (wpb_chr.cpp) ----
struct WpbChar {
  uint8_t character;
  uint8_t set;
};
// The WordPerfect character of a byte of tree character set 0, 1 or 2.
WpbChar WPB_F_MapChar(int16_t charSet, uint8_t byte);
