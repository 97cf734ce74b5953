// Internals of the RTF writer: its state, the walk's frames, the output helpers and the emitters.
#pragma once
#include <cstdint>
#include <cstdio>

#include "allg/cei.h"
#include "allg/ctm.h"

struct CnvContext;
struct CboOption;

enum : uint32_t { RtbBufferSize = 2056, RtbLineWidth = 80, RtbCaptureSize = 1023 };
enum : int32_t { RtbHeadingLevels = 10, RtbPictSkip = 640, RtbPictPiece = 63 };
// The least distance of a first tab stop from the start of the first line, in 1/1000 pt (10 twips).
enum : int32_t { RtbFirstStopGap = 500 };
enum : int16_t { RtbBuiltInFonts = 74, RtbDefaultFont = 2, RtbDecTechFont = 14, RtbSymbolFont = 10 };
// Targets of the Version option.
enum : int16_t { RtbWindows = 0, RtbMacintosh = 1 };

// A character table maps the tree's bytes 0x80 to 0xFF to the target's.
using RtbCharTable = const uint8_t*;

// A name of the font table and the number it is written with.
struct RtbFontEntry {
  char* name;  // owned
  int32_t number;
};

// What is in force while one entry of a block is walked. Each entry starts from what was in force where
// its block began, and the nodes down its chain add to it for the rest of the chain.
struct RtbInForce {
  const CtmNode* tabs;            // the TabLayout in force
  const CtmParagraph* paragraph;  // the Paragraph being written, null outside one
  const CtmFont* font;            // the Font in force
  int16_t language;               // the Language code in force, 0 for none
  int16_t charSet;                // the CharSet code in force
  uint32_t enhancements;          // bit (code - 5000) of each Enhancement in force
  RtbCharTable table;
  int16_t inTable;                // inside a table cell
  int16_t inNote;                 // inside a footnote
  int16_t inWindow;               // inside a header or footer
  int16_t inHeading;              // inside a heading: its level
  int16_t* paragraphs;            // paragraphs begun in the enclosing cell or note, null elsewhere
};

// What a frame walks: the entries of a Block, the cells of a table, the text of a header or footer and
// of the windows written in its group, or the text of a footnote.
enum RtbFrameKind : int16_t { RtbFrameBlock, RtbFrameTable, RtbFrameWindow, RtbFrameNote };

// One frame of the walk's stack. The closings that the nodes of an entry's chain owe are kept on the
// state's owed stack above the frame's base, and written when the chain ends.
struct RtbFrame {
  RtbFrame* enclosing;  // null for the first frame, which walks the root
  int16_t kind;         // RtbFrameKind
  const CtmNode* node;  // the Block, Table, Window or Footnote walked
  const CtmEntry* entry;  // the entry being walked (blocks and tables)
  RtbInForce inForce;   // for the entry being walked
  RtbInForce start;     // what each entry starts from
  uint32_t owedBase;    // the owed closings below this belong to the enclosing frames
  int16_t closeGroup;   // a group opened for the whole frame ends with it
  // Tables: the row being written.
  const CtmEntry* rowEnd;
  int32_t previousRow;
  // Windows: the next window written in the same group is looked for after mate.
  const CtmEntry* mate;
  int32_t group;
  int16_t footer;
  // Cells and notes: their paragraphs so far; windows and notes: what they leave as they found it.
  int16_t paragraphs;
  int16_t savedText;
  int16_t savedAfterTable;
};

// A closing that a node owes until the end of its chain.
enum RtbOwedKind : int16_t {
  RtbOwedParagraph,  // the paragraph's \par
  RtbOwedGroup,      // the "}" of a formatting group
  RtbOwedHeading,    // the level whose heading text was captured before the heading, given back
};
struct RtbOwed {
  int16_t kind;   // RtbOwedKind
  int16_t value;  // RtbOwedHeading: the level captured before
  const CtmNode* paragraph;  // RtbOwedParagraph: the Paragraph node it ends
};

// One header or footer group as written, kept to be written again (in two parts around the heading text).
struct RtbCapture {
  int16_t on;
  int16_t secondPart;
  int16_t full;   // a piece did not fit: the group is not written again
  int16_t level;  // the heading level whose text the group shows, 0 for none
  uint16_t count[2];
  char text[2][RtbCaptureSize];
};

struct RtbState {
  RtbFrame* frame;  // the innermost frame of the walk
  RtbOwed* owed;    // the closings owed, innermost last
  uint32_t owedCount;
  uint32_t owedCapacity;
  FILE* stream;
  const char* destinationName;
  int16_t level;   // 1, 2 or 3
  int16_t target;  // RtbWindows or RtbMacintosh
  CboOption* noAlignLineBreak;
  CboOption* flagImages;
  int32_t language;  // \deflang
  // Output.
  uint16_t count;
  uint16_t column;
  int16_t delimit;      // the last piece was a control word that a letter, digit or blank would continue
  int16_t writeFailed;  // a write did not take all its bytes
  char buffer[RtbBufferSize];
  // Fonts.
  RtbFontEntry* fonts;
  int32_t fontCount;     // entries of the font list
  int32_t fontCapacity;
  int32_t tableCount;    // entries of the font table written
  char** missing;        // names reported as not found
  int32_t missingCount;
  int32_t missingCapacity;
  int16_t asIs;
  int16_t postScript;
  int32_t defaultFont;   // -1 none
  int32_t currentFont;
  int32_t defaultSize;   // half points
  int16_t styleSheet;  // the tree holds style descriptors
  int16_t lastFontValid;  // the last name looked up and its number
  int32_t lastFontNumber;
  char lastFontName[64];
  // Sections and pages.
  int16_t firstLayoutWritten;
  int16_t facingPages;  // \facingp was written
  const CtmPageLayout* firstLayout;
  const CtmPageLayout* currentLayout;
  int32_t headerY, footerY;  // twips last written
  int16_t headerParagraphs, footerParagraphs;  // paragraphs of the last header and footer groups
  int16_t sectionHeaders, sectionFooters;      // the current section has a header or footer window
  int16_t countingHeader, countingFooter;      // paragraphs are being counted for that group
  int32_t compensationLeft, compensationRight;
  int16_t compensation;
  const CtmParagraph* lastBodyParagraph;
  // Text, tables, notes and headings.
  int16_t noteWritten;  // the note position was written
  int16_t markWritten;  // a note's number was written in the text and no text since
  int32_t headingCounters[RtbHeadingLevels];
  int32_t headingLevel;
  // The picture being converted: the names the conversion allocates are freed also when it unwinds.
  CeiImage pictureSource, pictureTarget;
  RtbCapture capture[2];  // the header and the footer group
  char headingText[RtbHeadingLevels][RtbCaptureSize];
  uint16_t headingLength[RtbHeadingLevels];
  int16_t capturingHeading;  // level whose text is being captured, 0 for none
  int16_t hardHyphen;   // between the two marks of a hard hyphen
  int16_t textSincePar;  // text was written since the last paragraph end
  int16_t afterTable;    // a table ended and no paragraph started since
  // A paragraph cut at a page change: its \par waits for the paragraph after the page breaks, which goes
  // on with it (no \par, no \pard) or, when it is another paragraph, ends it there.
  const CtmNode* parWaitsFor;
  RtbInForce paragraphForce;  // the character formatting the last \pard wrote, with its table
  // Page breaks between paragraphs that go to the start of the next one, the part of a cut paragraph.
  const CtmNode* breaksFor;
  int32_t breaksWaiting;
};

// ---- Output (rtb.cpp) ----
RtbState* RTB_F_State(CnvContext* context);
void RTB_F_InitState(CnvContext* context, RtbState* state);
// The target and its level from the Version option; the Flag_Images and NoAlignLineBreak options kept.
void RTB_F_ReadTarget(CnvContext* context, RtbState* state);
void RTB_F_Flush(CnvContext* context);
// One piece under the line rule: a newline goes before a piece that would pass column 80.
void RTB_F_Put(CnvContext* context, const char* bytes, uint32_t length);
// A piece of RTF (a control word, a group mark), also copied to the capture buffers that are on.
void RTB_F_PutString(CnvContext* context, const char* text);
void RTB_F_NewLine(CnvContext* context);
// A control word directly followed by a decimal number.
void RTB_F_PutNumber(CnvContext* context, const char* word, int32_t n);
// Text bytes: the blank that ends a control word before them, then the bytes escaped through the table.
void RTB_F_PutText(CnvContext* context, const char* text, uint32_t length, RtbCharTable table);
// Frees the state with the frames, fonts and picture names it holds.
int16_t RTB_F_Release(CnvContext* context);

// ---- Header, fonts, information (rtb_hdr.cpp) ----
// The header and the font table, with the entries the FontMap option and AsIs mode add.
void RTB_F_WriteHeader(CnvContext* context, CtmNode* root);
void RTB_F_ReadFontMap(CnvContext* context);
// The font table number of a Font node's name; the font count when the name is not in the table.
int32_t RTB_F_FontNumber(CnvContext* context, const CtmFont* font);
// Writes \f with the font's number, and returns the character table that its text takes.
RtbCharTable RTB_F_PutFont(CnvContext* context, const CtmFont* font, RtbCharTable table);
// The information group of a SubtreeDescriptor node.
void RTB_F_Info(CnvContext* context, const CtmNode* node);
void RTB_F_FreeFonts(CnvContext* context);

// The emitters of nodes take the node and what is in force, and return the node to visit next: usually
// the node's subtree, the first entry of a frame they push, or null for RTB_F_NextNode's.

// ---- Walk and formatting (rtb_walk.cpp) ----
// Writes the tree from the root down, one node at a time, with a frame for each block, table, header
// and note being walked; as deep as memory allows.
void RTB_F_Walk(CnvContext* context, const CtmNode* root);
// Pushes a frame for the Block and returns its first non-null entry; a Block without one pushes nothing
// and returns the node to visit after it.
const CtmNode* RTB_F_Descend(CnvContext* context, const CtmNode* block);
// The node to visit next once a chain has ended, writing what the chains and frames left behind owe;
// null at the end of the tree.
const CtmNode* RTB_F_NextNode(CnvContext* context);
// Pushes a frame of the kind for node whose entries start from start; the caller goes on with the
// frame's first entry. Null when the memory is refused (only without a recovery point).
RtbFrame* RTB_F_PushFrame(CnvContext* context, int16_t kind, const CtmNode* node, const RtbInForce* start);
// Owes a closing to the end of the chain being walked (a paragraph's end with its Paragraph node).
void RTB_F_Owe(CnvContext* context, int16_t kind, int16_t value, const CtmNode* paragraph = nullptr);
// A page break outside a paragraph that goes to the start of the next one, a paragraph's part after a
// page change: kept there and true; false when the break is written where it stands.
bool RTB_F_BreakToNextPart(CnvContext* context, const CtmNode* node, const RtbInForce* inForce);
// Writes the \par that waits for the paragraph after a page change, which turned out not to go on with it.
void RTB_F_EndWaitingParagraph(CnvContext* context);
// Frees every frame and the owed stack, also of a walk that was cut short.
void RTB_F_FreeFrames(CnvContext* context);
// A Block: a style sheet group around Style blocks, every block descended.
const CtmNode* RTB_F_StyleBlock(CnvContext* context, const CtmNode* node);
// The words of the Font in force; its text's character table becomes the one in force.
void RTB_F_Font(CnvContext* context, RtbInForce* inForce);
// An Enhancement: in force for the rest of its chain, and inside a paragraph a group of its words.
const CtmNode* RTB_F_Enhancement(CnvContext* context, const CtmNode* node, RtbInForce* inForce);
void RTB_F_EnhancementWords(CnvContext* context, int16_t code);
void RTB_F_Language(CnvContext* context, int16_t code);
// The Windows language identifier of a language code; 1024 for an unknown one.
int32_t RTB_F_LanguageId(int16_t code);
// The stops of the TabLayout in force, in twips; a first stop that stands just at or after the start of
// the paragraph's first line is moved to 10 twips after it.
void RTB_F_Tabs(CnvContext* context, const RtbInForce* inForce);
// A paragraph's words; its end is owed to the end of its chain.
const CtmNode* RTB_F_Paragraph(CnvContext* context, const CtmNode* node, RtbInForce* inForce);
// The character formatting in force, written again after \plain.
void RTB_F_FormattingInForce(CnvContext* context, RtbInForce* inForce);
// 1/1000 pt to twips, rounded away from zero.
int32_t RTB_F_Twips(int32_t value);

// ---- Sections, pages, breaks (rtb_page.cpp) ----
// A PageLayout: the document's page setup the first time, a new section after.
const CtmNode* RTB_F_Section(CnvContext* context, const CtmNode* node, const RtbInForce* inForce);
// A header or footer: a frame over its text and that of the windows after it that share its group.
const CtmNode* RTB_F_Window(CnvContext* context, const CtmNode* node, const RtbInForce* inForce);
// Ends the paragraph that the header or footer text left open; returns the next window of the frame's
// group, or null.
const CtmNode* RTB_F_NextMate(CnvContext* context, RtbFrame* frame);
// Ends a header or footer group once its text and that of its mates are written.
void RTB_F_EndWindow(CnvContext* context, RtbFrame* frame);
// A Break's word; a line break in an aligned paragraph under NoAlignLineBreak starts a new paragraph.
const CtmNode* RTB_F_Break(CnvContext* context, const CtmNode* node, RtbInForce* inForce);
// At a heading: the headers and footers that show the heading text of its level, written again in a
// section of their own with the new heading's text.
void RTB_F_ReplayCaptures(CnvContext* context, const CtmNode* heading, int32_t level);

// ---- Text, fields, pictures, tables, notes, index entries, headings (rtb_text.cpp) ----
extern const uint8_t RTB_WindowsTable[128];
extern const uint8_t RTB_MacintoshTable[128];
extern const uint8_t RTB_WindowsDecTechTable[128];
extern const uint8_t RTB_MacintoshDecTechTable[128];
extern const uint8_t RTB_MacintoshSymbolTable[128];
RtbCharTable RTB_F_PlainTable(CnvContext* context);
// Text of the DEC technical set: Symbol-font characters, and the line-drawing ones as plain characters.
void RTB_F_DecTechText(CnvContext* context, const char* text, uint32_t length, const RtbInForce* inForce);
// A Text node: the paragraph words again when a table ended its paragraph, then its text.
const CtmNode* RTB_F_TextNode(CnvContext* context, const CtmNode* node, const RtbInForce* inForce);
// The node's text, escaped through the character table in force.
void RTB_F_Text(CnvContext* context, const CtmNode* node, const RtbInForce* inForce);
// A VarRef of a standard variable: page number, counter, heading number or text, note mark, date, time.
const CtmNode* RTB_F_Computed(CnvContext* context, const CtmNode* node, const RtbInForce* inForce);
// An Image: imported from a converted file, or written into the document where the target holds it.
const CtmNode* RTB_F_Picture(CnvContext* context, const CtmNode* node, const RtbInForce* inForce);
void RTB_F_FreePicture(CnvContext* context);
// A table: a frame over its cells, or its text as paragraphs where RTF holds no table.
const CtmNode* RTB_F_Table(CnvContext* context, const CtmNode* node, const RtbInForce* inForce);
// The table frame's next cell: the row's definition before its first cell; returns what the cell holds.
const CtmNode* RTB_F_TableRow(CnvContext* context, RtbFrame* frame);
// Ends the table frame's cell, and its row after the row's last cell; false when no cell follows.
bool RTB_F_EndCell(CnvContext* context, RtbFrame* frame);
void RTB_F_EndTable(CnvContext* context);
// A footnote: its mark, then a frame over its text.
const CtmNode* RTB_F_Footnote(CnvContext* context, const CtmNode* node, const RtbInForce* inForce);
void RTB_F_EndFootnote(CnvContext* context, RtbFrame* frame);
// An IndexEntry as a hidden index field.
const CtmNode* RTB_F_IndexEntry(CnvContext* context, const CtmNode* node, const RtbInForce* inForce);
// A heading: its text is captured for the headers that show it until the end of its chain.
const CtmNode* RTB_F_HeaderLevel(CnvContext* context, const CtmNode* node, RtbInForce* inForce);
