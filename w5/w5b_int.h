// Word 5 writer internals shared by its modules: the writer state, its frames, run builders and routines.
#pragma once
#include <cstdint>
#include <cstdio>

#include "allg/cms.h"
#include "allg/csi.h"
#include "allg/ctm.h"
#include "w5/w5f.h"

struct CnvContext;

// A growing array of bytes in toolkit memory.
struct W5bBytes {
  uint8_t* data;
  uint32_t size;
  uint32_t capacity;
};

// The runs of one kind (character or paragraph): each record is a 32-bit start and the property bytes.
struct W5bBuilder {
  uint32_t propertySize;  // 8 for a CHP, 108 for a PAP
  uint32_t runCount;
  W5bBytes runs;
  W5bBytes pages;  // the formatting pages, once packed
};

// A frame's callback: at the end of an entry of its Block, or at the start of the next paragraph.
using W5bFrameCallback = void (*)(CnvContext* context);

// The attributes in force while one Block entry is walked; a new frame starts as a copy of its parent.
// The first frame, and each note's, stand for no Block.
struct W5bFrame {
  W5bFrame* parent;
  CtmNode* tabLayout;        // the last TabLayout met: its stops go into the next PAP
  CtmNode* block;            // the Block node walked, null for the first frame and a note's
  int32_t index;             // the entry walked
  int32_t length;            // the Block's entries
  int16_t subTreeDone;       // the Block's own SubTree is walked (after its entries)
  const uint8_t* table;      // the 256-byte translation of text bytes
  W5bFrameCallback entryEnd;  // called, with its argument, when the walk leaves the entry
  int16_t entryEndArgument;
  int16_t runningHead;        // the entry is a running head's content, whose paragraph closes with it
  // Called at the start of the next paragraph: writes the deferred text there.
  W5bFrameCallback deferredText;
  W5bBytes deferred;         // the deferred text
  int16_t savedFont;         // the CHP font code saved while a character set forces one, -1 for none
  int32_t headerLevel;       // outline level for the next PAP, 0 for none
  int16_t inParagraph;       // the entry lies below a Paragraph node
  uint8_t chp[W5ChpSize];
  uint8_t pap[W5PapSize];
};

struct W5bFootnote {
  int32_t reference;  // text position of the mark
  int32_t text;       // text position where the note's text begins
  W5bFrame frame;     // the attributes at the reference
  CtmNode* node;
};

// A running head written in the section: its Window, its role (0 header, 1 footer) and the pages it was
// written for (odd, even and first-page bits).
struct W5bHead {
  CtmNode* window;
  int16_t role;
  uint8_t code;
};

struct W5bSection {
  int32_t end;  // text position just after the section
  uint32_t sepPosition;
  uint8_t sep[W5SepSize];
};

enum : int32_t { W5bLevels = 10 };
// The style bytes (byte 0 of a PAP and of a CHP) of note text and note marks: the footnote paragraph
// style code with its style flag (bit 0), and the footnote reference character style.
enum : uint8_t { W5bNoteParagraphStyle = 39 << 1 | 1, W5bNoteMarkStyle = 13 };
enum : uint32_t { W5bChpCharStyle = 0 };
// The most heads a first page may hold and still be joined with the layout it leads on into.
enum : int32_t { W5bFirstPageHeads = 16 };
// The most text a file can hold: its pages are numbered in 16 bits.
enum : uint32_t { W5bMaxText = 0xFFFFu * W5PageSize };

struct W5bState {
  FILE* stream;
  const char* destinationName;
  char baseName[CsiPartSize];
  W5bFrame* frame;  // the innermost frame
  W5bBytes text;
  uint64_t textWanted;  // bytes of text the walk produced, kept or not
  int16_t paragraphOpen;
  int16_t paragraphText;   // text was written since the paragraph began
  int16_t picturePending;
  CtmNode* lastParagraph;  // the Paragraph node of the open paragraph
  int32_t paragraphRun;    // index of the open paragraph's PAP run, -1 before any
  int32_t sectionRun;      // index of the section's first PAP run
  int16_t footnotePhase;   // 0 while the main text is written
  uint16_t imageCounter;
  int16_t firstPageFlag;
  W5bHead* heads;          // the section's running heads
  int32_t headCount;
  int32_t headCapacity;
  int16_t firstPageBlank;  // a blank first-page window keeps the section's first page free of heads
  // The frame of the latest running head, and the entry after which windows that join it are looked for.
  W5bFrame* joinFrame;
  int32_t joinFrom;
  int16_t firstBlockSeen;  // the first Block or TabLayout node of the walk was met
  uint16_t tabWidth;       // twips, from the document's first tab layout; 0 for the template's
  int16_t hardHyphen;      // 1 after a hard hyphen's first mark, 2 after its "-"
  int32_t footnoteMark;    // text position of the last footnote mark written, -1 for none
  int16_t breakPending;    // a page break between paragraphs waits for the paragraph after it
  int16_t breakJoins;      // a page break ended a cut paragraph's part: the next part goes on in it
  uint8_t sectionSep[W5SepSize];  // the section properties the section's PageLayout gave
  // The heads of a section that is a first page leading on into the next layout; count -1 for none.
  CtmNode* firstPageHeads[W5bFirstPageHeads];
  int32_t firstPageHeadCount;
  W5bBuilder chp;
  W5bBuilder pap;
  W5bFootnote* footnotes;
  int32_t footnoteCount;
  int32_t footnoteCapacity;
  W5bSection* sections;
  int32_t sectionCount;
  int32_t sectionCapacity;
  uint8_t lastChp[W5ChpSize];  // the properties of the last character run recorded
  int16_t chpRecorded;
  int32_t currentLevel;
  int32_t levelCounters[W5bLevels];
  char* imageDirectory;  // the ImagePath value, read at the first picture
  int16_t imageDirectoryRead;
  uint8_t outPage[W5PageSize];
  uint32_t outFill;
  uint32_t pagesWritten;
  int16_t writeFailed;  // a write or close did not reach the file
};

// The page numbers of a file's parts, and its text length.
struct W5bLayout {
  uint32_t textLength, charPage, paraPage, notePage, sepPage, sectionPage, nextPage;
};

// What a Window holds: page-number references (with the format of the last) and other content.
struct W5bHeadCount {
  int32_t pageNumbers;
  int32_t others;
  int16_t format;
};

// ---- Messages ----
extern const CmsMessage W5B__FONTNOTF;
extern const CmsMessage W5B__FILNOTWRIT;
extern const CmsMessage W5B__IMGFILCREAT;
extern const CmsMessage W5B__IMGFILNOTWRIT;
extern const CmsMessage W5B__IMGFILNOP;
extern const CmsMessage W5B__DOCTOOLONG;

#define W5B_SOURCE "w5/w5b"

// ---- w5b: state, runs and the file ----
W5bState* W5B_F_State(CnvContext* context);
// Appends count bytes, growing the array from toolkit memory; a refused allocation appends nothing.
void W5B_F_Append(CnvContext* context, W5bBytes* bytes, const void* data, uint32_t count);
void W5B_F_FreeBytes(CnvContext* context, W5bBytes* bytes);
// Records a run of the builder's property bytes starting at the current text length; a run that starts
// where the latest one starts replaces it. Returns the run's index.
int32_t W5B_F_AddRun(CnvContext* context, W5bBuilder* builder, const uint8_t* properties);
// The property bytes and the start (text position) of run index.
uint8_t* W5B_F_RunProperties(W5bBuilder* builder, int32_t index);
int32_t W5B_F_RunStart(W5bBuilder* builder, int32_t index);
// Packs the runs into formatting pages: a page closes when 6 × runs + bytes used + length + 13 exceeds 123.
void W5B_F_FlushFkp(CnvContext* context, W5bBuilder* builder, int32_t textLength);
// Append to the output page, writing each page out as it fills; above SevWarning when a write failed.
int16_t W5B_F_WriteBytes(const void* data, uint32_t count, CnvContext* context);
int16_t W5B_F_WriteByte(uint8_t byte, CnvContext* context);
// Pads the output page with fill to 128 bytes and writes it; nothing when it is empty.
int16_t W5B_F_FlushPage(CnvContext* context, uint8_t fill = 0xDC);
// The pages that bytes fill, the last one in part.
uint32_t W5B_F_PageCount(uint32_t bytes);
// Packs the file header: the template with the page numbers, the text end and the default tab width.
void W5B_F_PutFib(uint8_t* page, const W5bLayout& layout, uint16_t tabWidth);
// Writes the file from what the walk collected; 0 on success.
int16_t W5B_F_WriteFile(CnvContext* context);
// Releases the state and everything it owns, frames and their deferred texts included.
void W5B_F_Dispose(CnvContext* context);

// ---- w5b_walk: the tree walk ----
// Walks the tree from root, then the notes' texts, and ends the last paragraph.
void W5B_F_WalkDocument(CnvContext* context, CtmNode* root);
// Pushes a frame for a Block node and returns its first entry (or what W5B_F_NextNode gives).
CtmNode* W5B_F_EnterBlock(CtmNode* node, CnvContext* context);
// The node the walk goes on at once the current chain ends: the next entry of the innermost Block, then
// the Block's own SubTree, each with the frame copied afresh from its parent; the frame is released
// when both are done. Null at the end of the main text or of a note's text.
CtmNode* W5B_F_NextNode(CnvContext* context);
// After the main text: the next note's text, walked with the frame saved at its reference; null after
// the last.
CtmNode* W5B_F_NextFootnote(CnvContext* context);
// Appends bytes to the text as they are; length -1 for a NUL-terminated text.
void W5B_F_PutText(const void* text, int32_t length, CnvContext* context);
// A Text node's bytes through the frame's translation table.
void W5B_F_PutTextNode(CtmNode* node, CnvContext* context);
// Takes back the last count bytes of the text (as many as there are).
void W5B_F_UnputText(int32_t count, CnvContext* context);
// The byte n places from the end of the text, -1 when there is none.
int16_t W5B_F_PeekText(int32_t n, CnvContext* context);
// Ends the open paragraph and opens the next one (with the Paragraph node's properties when given).
void W5B_F_DoParagraph(CtmNode* node, int16_t open, CnvContext* context);
// Applies the Font and Enhancement nodes of the chain from node and returns the first node past them.
CtmNode* W5B_F_DoCharAttributes(CtmNode* node, CnvContext* context);
// Records a character run when the properties in force differ from the last one recorded.
void W5B_F_CheckRun(CnvContext* context);
// Node handlers: each returns the node at which the walk goes on (normally the node's SubTree), null
// when the chain ends there. A running head's content is its paragraph; a page-number window sets the
// section's page number position instead; a heading's number before its paragraph waits for it.
CtmNode* W5B_F_DoLineBreak(CtmNode* node, CnvContext* context);
CtmNode* W5B_F_DoBreak(CtmNode* node, CnvContext* context);
CtmNode* W5B_F_DoVarRef(CtmNode* node, CnvContext* context);
CtmNode* W5B_F_DoHeaderLevel(CtmNode* node, CnvContext* context);
CtmNode* W5B_F_DoFootnote(CtmNode* node, CnvContext* context);
CtmNode* W5B_F_DoPageLayout(CtmNode* node, CnvContext* context);
CtmNode* W5B_F_DoPageNumberPosition(const CtmWindow* window, const W5bHeadCount& count, CnvContext* context);
CtmNode* W5B_F_DoRunningHead(CtmNode* node, const CtmWindow* window, CnvContext* context);
CtmNode* W5B_F_DoImage(CtmNode* node, CnvContext* context);
// Ends a centred line block when the walk leaves its Block entry.
void W5B_F_EndLineBlock(CnvContext* context);

// ---- w5b_chr: character maps and fonts ----
// Translation tables: L (ISO Latin-1 to code page 437), D (the DEC technical set, font code 57) and S (the
// Symbol set, font code 56). The table of a CharSet value: D for 1, S for 2, L for the others.
const uint8_t* W5B_F_Table(int16_t charSet);
enum : uint8_t { W5bFontDecTech = 57, W5bFontSymbol = 56 };
// The Word font code of a font name, or -1 when the table has none.
int16_t W5B_F_FontCode(const char* name);
