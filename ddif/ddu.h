// Front-end utilities: options applied to the state, Include files, progress points, case and time texts.
#pragma once
#include <cstdint>
#include <ctime>

struct CnvContext;
struct CboOption;
struct FrontEndState;

// Clears the post-pass bit of the state's flags and sets bits 2 to 11.
void DDU_F_InitFlags(FrontEndState* state);
// The framework's own options over the starting values: Statistic, InfoLine, Hyphenation, AutoTest,
// DumpTree, Trace, Log, Hidden, TraceSelect and Version ("DX" cuts text chunks to 80).
void DDU_F_ApplyOptions(FrontEndState* state);
// When the option is given in this form: the slot's text is replaced by a copy of the value (null
// when empty). Marks the option used.
void DDU_F_OptionText(FrontEndState* state, int16_t index, char** slot);
// When the option is given in this form: the value read as a number (defaultValue for an empty one; one
// that is no number leaves the slot), and the record; else null. Marks the option used.
CboOption* DDU_F_OptionNumber(FrontEndState* state, int16_t index, uint32_t* slot, uint32_t defaultValue);
// The framework's Latin-1 case table, a text changed in place (null is left alone) or one character.
char* DDU_F_UpperCase(char* text);
char* DDU_F_LowerCase(char* text);
unsigned char DDU_F_UpperChar(unsigned char c);
unsigned char DDU_F_LowerChar(unsigned char c);
// Reads the file of an Include option, keyed by the format name and its "_INPUT" key; any other record
// does nothing.
void DDU_F_Include(FrontEndState* state, CboOption* record);
// With statistics on, the statistics line of a progress point, with the share of the nodes handed on.
void DDU_F_StatPoint(FrontEndState* state, const char* label);
// An allocated 14-digit time stamp (year, month, day, hour, minute, second) of time; 0 means now.
char* DDU_F_TimeStamp(CnvContext* context, time_t time);
// An allocated text formatted as printf does.
char* DDU_F_Format(CnvContext* context, const char* format, ...);

// ---- Style-name map ----

enum StyleKind : int16_t {
  StyleKindFooter = 1,
  StyleKindFootnote = 2,
  StyleKindHeader = 3,
  StyleKindIndexEntry = 4,
  StyleKindList = 5,
  StyleKindTable = 6,
  StyleKindText = 7,
  StyleKindTitle = 8,
  StyleKindTocEntry = 9,
  StyleKindTextBlock = 1000,
  StyleKindTitleName = 1001,
  StyleKindPage = 1002,
};

struct StyleMapEntry {
  StyleMapEntry* next;
  const char* defaultName;
  const char* mappedName;  // points into the option table, or at the default name
  int16_t kind;
};

// The map, head first; the StyleFile value (owned by the option table) or null goes to the slot.
StyleMapEntry* DDU_F_StyleMap(CnvContext* context, const char** styleFileSlot);
// Releases the entries; the names belong to the option table or are constants.
void DDU_F_FreeStyleMap(CnvContext* context, StyleMapEntry* map);
// Cuts a StyleMap value in place into a name and a mapped name, each possibly in quotes; an empty name
// makes both the whole text, an empty mapped name the name.
void DDU_F_SplitPair(char* text, char** name, char** mapped);
// The mapped name of a kind, or "VNDR$NoStyle".
const char* DDU_F_MappedStyle(const StyleMapEntry* map, int16_t kind);
// The mapped style of a paragraph by its place: table, footer, header, footnote, else text; also in *nameOut.
const char* DDU_F_ParagraphStyle(const StyleMapEntry* map, const char** nameOut, int32_t unused, int16_t footnote,
                                 int16_t header, int16_t footer, int16_t table);

// ---- Page records ----

enum : int16_t { WindowRoleFrame = 0, WindowRoleHeader = 1, WindowRoleFooter = 2, WindowRoleFootnote = 3 };
// Side markers of a description.
enum : int16_t { PageSideAll = 0, PageSideLeft = 1, PageSideRight = 2, PageSideFirst = 3, PageSideFirstNoBreak = 4 };
// Description slots of a page record.
enum : int { PageSlotFirst = 0, PageSlotAll = 1, PageSlotLeft = 2, PageSlotRight = 3, PageSlots = 4 };
// How a description is handed to the builder.
enum : int16_t { PageDescPlain = 0, PageDescFirst = 1, PageDescFollowing = 2, PageDescWindows = 3 };
enum : int { PageNameSize = 32 };

struct CtmNode;

struct WindowRecord {
  WindowRecord* next;
  int16_t role;
  uint32_t definition;  // flow segment built for the window
  int16_t number;       // among the windows of its role, from 1
  int32_t rect[4];      // x0, y0, x1, y1 in centipoints, y from the bottom of the page
  CtmNode* window;
};

struct PageSetEntry {
  PageSetEntry* next;
  WindowRecord* windows;
  WindowRecord* frame;  // role 0: the text frame
  int32_t pageNumber;
  char name[PageNameSize];
  char followOnName[PageNameSize];
  char geometryName[PageNameSize];
  char galleyText[PageNameSize];
  char bodyGalleyName[PageNameSize];
  char followOnGalleyName[PageNameSize];
  uint32_t lastGalley;
  int32_t pageBox[4];  // 0, 0, width, height
  int32_t margins[4];  // left, top, right, bottom
  int32_t nesting;
  int16_t sideMarker;
};

struct PageRecord {
  PageRecord* next;
  PageSetEntry* slots[PageSlots];
  int32_t side;  // 1, or 2 for landscape
};

// A zeroed description with its frame record.
PageSetEntry* DDU_F_NewPageSetEntry(CnvContext* context);
// Frees one description with its windows and frame; the chain behind it stays.
void DDU_F_FreePageSetEntry(CnvContext* context, PageSetEntry* entry);
// Frees each record of the list with the description chains of its slots.
void DDU_F_FreePageRecords(CnvContext* context, PageRecord* records);

// ---- Table grids ----

struct CellRecord {
  CellRecord* next;  // next cell of the row, in column order
  int32_t rect[4];   // x0, y0, x1, y1
  CtmNode* cell;
  int32_t measures[4];
  int32_t height;
  int32_t width;
  int16_t row;
  int16_t column;
};

struct TableGrid {
  TableGrid* next;  // the builder's list of grids
  int32_t totalWidth;
  int32_t totalHeight;
  CellRecord** rows;  // rows + 1 entries, the last null
  int16_t rowCount;
  int16_t columnCount;
  CtmNode* table;  // while its table is handed out: found again when a nested table closes
};

// Releases each grid's rows, then the grid.
void DDU_F_FreeGrids(CnvContext* context, TableGrid* grids);

// Rows and columns a document's table may have; cells beyond are left out of the grid.
enum : int16_t { DduMaxTableRows = 1024, DduMaxTableColumns = 64 };

// Fills the grid from the Cell nodes below the table: its rows and columns, each cell's measures,
// estimated height, the row heights, column widths and the rectangles.
void DDU_F_TableGeometry(FrontEndState* state, CtmNode* table, TableGrid* grid);
// The grid's row and column counts: the largest indices of the placeable cells below node, plus one.
void DDU_F_TableSize(FrontEndState* state, CtmNode* node, TableGrid* grid);
// The cell record of a row and column, or null outside the grid.
CellRecord* DDU_F_FindCell(CellRecord* const* rows, int32_t row, int32_t column);
// The measures and estimated height of every cell below node into its grid record (the last argument
// is not used). DDU_F_CellContent adds the paragraphs, text length, line value and font size below node.
void DDU_F_CellGeometry(FrontEndState* state, CtmNode* node, TableGrid* grid, int32_t* largestFontSize);
void DDU_F_CellContent(FrontEndState* state, CtmNode* node, int32_t* largestLine, int32_t* paragraphs,
                       int32_t* textLength, int32_t* largestFontSize);
// Cuts the next chunk of a text at the last blank before the line is full; 0 when the rest fits, 1 cut.
// A null position starts at the text; later calls advance it by the previous chunk.
int16_t DDU_F_FillLine(const char** position, int32_t* chunk, int32_t* used, const char* start, int32_t length,
                       int32_t limit);
// Cuts text in place at the separator from its end backwards; the pieces (last first) and a null entry
// go to pieces, which has room for limit + 1 entries.
void DDU_F_SplitText(char** pieces, int32_t limit, char* text, char separator, int16_t direction);

// ---- Case changes of the text below a node ----

// The Text nodes below the node, up to a plain enhancement, in capitals or in small letters; a text is
// given an owned copy where it needs one.
void DDU_F_UpperText(CnvContext* context, CtmNode* node);
void DDU_F_LowerText(CnvContext* context, CtmNode* node);

// ---- Walks over SubTree chains and block entries, with a stack of their own ----

enum : int32_t { DduWalkLocal = 32 };
// Shallow walks use the local slots and need no memory. A walk a fatal message unwinds past gives
// its stack back on its own.
struct DduWalk {
  CtmNode** nodes;
  int32_t count;
  int32_t capacity;
  CtmNode* local[DduWalkLocal];
  ~DduWalk();
};
// Pushes a node (null is skipped; so is one for which no memory is left); pop gives null when none is left.
void DDU_F_WalkPush(CnvContext* context, DduWalk* walk, CtmNode* node);
CtmNode* DDU_F_WalkPop(DduWalk* walk);
// Pushes the node's block entries and then its SubTree, so that the SubTree comes out first.
void DDU_F_WalkChildren(CnvContext* context, DduWalk* walk, CtmNode* node);
// Pushes the node's SubTree and then its block entries, so that the entries come out first, in order.
void DDU_F_WalkEntriesFirst(CnvContext* context, DduWalk* walk, CtmNode* node);
// Gives the walk's stack back.
void DDU_F_WalkFree(CnvContext* context, DduWalk* walk);

// ---- Page sets ----

// The measures of a PageLayout in 1/1000 point, or the missing value; a Window's replace four of them.
struct PageValues {
  int32_t pageHeight;
  int32_t pageWidth;
  int32_t leftMargin;
  int32_t topMargin;
  int32_t textHeight;
  int32_t textWidth;
};

// Page blocks below one PageLayout that give windows.
enum : int32_t { PageBlockLimit = 2 };

void DDU_F_PageValues(const CtmNode* pageLayout, PageValues* values);
// The description of a page kind (4 first, 1 all, 3 left, 2 right, any other all), made when missing.
PageSetEntry* DDU_F_PageSetEntry(CnvContext* context, PageRecord* record, int16_t pageKind);
// Page box 0, 0, width, height and the text rectangle (y from the bottom) in centipoints.
void DDU_F_FrameGeometry(FrontEndState* state, const PageValues* values, int32_t* box, int32_t* rect);
// The description's margins from the PageLayout (defaults for missing values), the gutter taken off the
// binding side.
void DDU_F_PageGeometry(FrontEndState* state, PageSetEntry* entry, const CtmNode* pageLayout);
// The windows of the page blocks below node (limit of them at most, counted in *counter) into the
// record's descriptions; DDU_F_PageWindows those of one page block, other entries DDU__OpCd.
void DDU_F_FindPageBlocks(FrontEndState* state, CtmNode* node, const CtmNode* pageLayout, PageRecord* record,
                          int32_t* counter, int32_t limit);
void DDU_F_PageWindows(FrontEndState* state, CtmNode* block, const CtmNode* pageLayout, PageRecord* record,
                       int32_t* counter, int32_t limit);
// 1 with the window record of a Window node, searched in every description of the record.
int16_t DDU_F_FindWindow(const CtmNode* window, WindowRecord** found, const PageRecord* record);
// Merges the record's descriptions into a right and left pair where it can, and names them from the
// state's page count ("VNDRpage%ld"), which a first page advances.
void DDU_F_PageSet(FrontEndState* state, PageRecord* record);
// Frees a description and every one chained behind it.
void DDU_F_FreePageChain(CnvContext* context, PageSetEntry* entry);

// ---- Post-pass ----

// Runs between the parse and the pre-pass when bit 1 of the state's flags is set. Each remover takes
// the nodes of its kind out of the tree below and including node, the SubTree of a removed node taking
// its place (an entry left empty is purged), and answers what then stands in node's place.
CtmNode* DDU_F_PostPass(FrontEndState* state, CtmNode* node);
CtmNode* DDU_F_RemoveImages(FrontEndState* state, CtmNode* node);
CtmNode* DDU_F_RemoveFonts(FrontEndState* state, CtmNode* node);
CtmNode* DDU_F_RemoveDescriptors(FrontEndState* state, CtmNode* node);

// ---- Title texts ----

struct TitlePiece;
// The pieces of a title's text (literal text and variable names, Text nodes that went into the label
// are marked in their records); released with DDU_F_FreeTitle.
void DDU_F_CollectTitle(FrontEndState* state, CtmNode* node, TitlePiece** list);
void DDU_F_FreeTitle(CnvContext* context, TitlePiece* list);
