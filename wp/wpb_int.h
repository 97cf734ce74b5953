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
  int32_t* margins;  // previous left, right paragraph margins; page left, right margin (1/1200 inch)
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
  CtmFont defaultFont;
  CtmCharSet defaultCharSet;
  CtmFootnote defaultFootnote;
  uint8_t defaultAttributes[WpbAttributeSlots];
};

// ---- Output (wpb.cpp) ----
void WPB_F_InitState(CnvContext* context, WpbState* state);
void WPB_F_ReadVersion(CnvContext* context, WpbState* state);
char WPB_F_VersionOf(const char* value, char previous);
WpbBuffer* WPB_F_NewBuffer(CnvContext* context, uint32_t capacity, FILE* stream);
void WPB_F_FillBuffer(WpbBuffer* buffer, uint32_t value);
uint32_t WPB_F_Write(CnvContext* context, WpbState* state, WpbBuffer* buffer, const void* bytes, uint32_t count);
void WPB_F_Flush(WpbState* state, WpbBuffer* buffer, int16_t mode);
void WPB_F_BeginDeferred(CnvContext* context, WpbState* state, uint32_t headSize);
void WPB_F_EndDeferred(CnvContext* context, WpbState* state);
uint32_t WPB_F_AppendDeferred(CnvContext* context, WpbState* state, const uint8_t* bytes, uint32_t count);
void WPB_F_WriteDeferred(CnvContext* context, WpbState* state);
void WPB_F_FreeDeferred(CnvContext* context, WpbState* state);
// Writes through the state's buffer; in a deferred body, drops what would carry it past its limit.
bool WPB_F_Put(CnvContext* context, WpbState* state, const void* bytes, uint32_t count);
void WPB_F_PutByte(CnvContext* context, WpbState* state, uint8_t byte);
// Writes an encoded code and frees it; the length is read through its address, after the encoder set it.
void WPB_F_PutOwned(CnvContext* context, WpbState* state, uint8_t* code, const uint32_t* length);

// ---- Prefix (wpb_pfx.cpp) ----
enum : uint32_t { WpbPrefixSize = 1407 };
void WPB_F_WritePrefix(CnvContext* context, WpbState* state, WpbBuffer* buffer);

// ---- Tree walk and frames (wpb_walk.cpp) ----
void WPB_F_InitFrames(CnvContext* context, WpbState* state);
void WPB_F_FreeFrames(CnvContext* context, WpbState* state);
WpbFrame* WPB_F_PushFrame(CnvContext* context, WpbState* state, int32_t depth);
void WPB_F_PopFrames(CnvContext* context, WpbState* state, int32_t depth);
void WPB_F_PopFramesQuiet(CnvContext* context, WpbState* state, int32_t depth);
void WPB_F_CloseFrame(CnvContext* context, WpbState* state);
void WPB_F_WalkTree(CnvContext* context, WpbState* state, CtmNode* node, int32_t depth);
void WPB_F_PrepassTree(CnvContext* context, WpbState* state, CtmNode* node, int32_t depth);
void WPB_F_NotePage(CnvContext* context, WpbState* state, CtmNode* node);
void WPB_F_NoteWindow(CnvContext* context, WpbState* state, CtmNode* node);
void WPB_F_FreePageNotes(CnvContext* context, WpbState* state, CtmNode* node);
WpbPageHolder* WPB_F_PageHolder(WpbState* state, const CtmNode* node);

// ---- Encoders (wpb_code.cpp) ----
struct WpbLineHeight { uint16_t oldValue, newValue; };
struct WpbMargins { uint16_t oldLeft, oldRight, newLeft, newRight; };
struct WpbSpacing { uint16_t values[4]; };
struct WpbLanguage { char oldLetters[2], newLetters[2]; };
struct WpbPaper {
  uint16_t oldHeight, oldWidth, newHeight, newWidth;
  uint8_t orientation;
  int16_t layout51;  // 1: the 251-byte code of 5.1
};
struct WpbWindowHead { uint8_t subcode, occurrence; uint16_t length, height; };
struct WpbTrailer { uint16_t length; uint8_t subcode, code; };
struct WpbMark { uint8_t subcode, level; };
uint8_t* WPB_F_PutFileHeader(CnvContext* context, const WpFileHeader* record, uint32_t* length);
uint8_t* WPB_F_PutIndexHeader(CnvContext* context, const WpIndexHeader* record, uint32_t* length);
uint8_t* WPB_F_PutIndexEntry(CnvContext* context, const WpIndexEntry* record, uint32_t* length);
uint8_t* WPB_F_PutLineHeight(CnvContext* context, const WpbLineHeight* record, uint32_t* length);
uint8_t* WPB_F_PutMargins(CnvContext* context, const WpbMargins* record, uint32_t* length);
uint8_t* WPB_F_PutTopBottom(CnvContext* context, const WpbMargins* record, uint32_t* length);
uint8_t* WPB_F_PutTabSet50(CnvContext* context, const uint8_t* tabTemplate, uint32_t* length);
uint8_t* WPB_F_PutTabSet51(CnvContext* context, const uint8_t* tabTemplate, uint32_t* length);
uint8_t* WPB_F_PutPaper(CnvContext* context, const WpbPaper* record, uint32_t* length);
uint8_t* WPB_F_PutFontChange(CnvContext* context, const uint8_t* body32, uint32_t* length);
uint8_t* WPB_F_PutSpacing(CnvContext* context, const WpbSpacing* record, uint32_t* length);
uint8_t* WPB_F_PutLanguage(CnvContext* context, const WpbLanguage* record, uint32_t* length);
uint8_t* WPB_F_PutWindowHead(CnvContext* context, const WpbWindowHead* record, uint32_t* length);
uint8_t* WPB_F_PutNoteHead(CnvContext* context, uint16_t codeLength, uint32_t* length);
uint8_t* WPB_F_PutTrailer(CnvContext* context, const WpbTrailer* record, uint32_t* length);
uint8_t* WPB_F_PutMarkText(CnvContext* context, const WpbMark* record, uint32_t* length);

// ---- Emitters (wpb_emit.cpp) ----
void WPB_F_DoPageLayout(CnvContext* context, WpbState* state, CtmNode* node);
void WPB_F_SpaceBefore(CnvContext* context, WpbState* state, CtmNode* node);
void WPB_F_DoParagraph(CnvContext* context, WpbState* state, CtmNode* node);
void WPB_F_EndParagraph(CnvContext* context, WpbState* state, CtmNode* node);
void WPB_F_DoTabLayout(CnvContext* context, WpbState* state, CtmNode* node);
void WPB_F_DoFont(CnvContext* context, WpbState* state, const CtmFont* font, int16_t force);
void WPB_F_DoEnhancement(CnvContext* context, WpbState* state, CtmNode* node);
void WPB_F_RestoreAttributes(CnvContext* context, WpbState* state);
void WPB_F_AttributeCode(CnvContext* context, WpbState* state, uint8_t attribute, int16_t on);
void WPB_F_DoBreak(CnvContext* context, WpbState* state, int16_t code);
void WPB_F_DoLanguage(CnvContext* context, WpbState* state, const CtmLanguage* language);
void WPB_F_DoFootnote(CnvContext* context, WpbState* state);
void WPB_F_EndFootnote(CnvContext* context, WpbState* state);
void WPB_F_CloseDeferredBody(CnvContext* context, WpbState* state);
void WPB_F_DoWindow(CnvContext* context, WpbState* state);
void WPB_F_EndWindow(CnvContext* context, WpbState* state, CtmNode* node);
void WPB_F_DoVarRef(CnvContext* context, WpbState* state, CtmNode* node);
void WPB_F_DoHeaderLevel(CnvContext* context, WpbState* state, CtmNode* node);
void WPB_F_EndHeaderLevel(CnvContext* context, WpbState* state, CtmNode* paragraph);
void WPB_F_WriteText(CnvContext* context, WpbState* state, const char* text, uint32_t length);
void WPB_F_DoImage(CnvContext* context, WpbState* state, CtmNode* node);
void WPB_F_Alignment(CnvContext* context, WpbState* state, uint8_t flag);
int16_t WPB_F_LookupPaper(int32_t height, int32_t width);
const char* WPB_F_LanguageLetters(int16_t code);

// ---- Character maps (wpb_chr.cpp) ----
struct WpbChar {
  uint8_t character;
  uint8_t set;
};
// The WordPerfect character of a byte of tree character set 0, 1 or 2.
WpbChar WPB_F_MapChar(int16_t charSet, uint8_t byte);
