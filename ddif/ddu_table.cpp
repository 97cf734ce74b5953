// Table geometry: the grid of cell rectangles of a table; and the text helpers of the content pass.
#include <cstring>

#include "allg/cbo.h"
#include "allg/ctm.h"
#include "ddif/ddb_int.h"
#include "ddif/ddu.h"

// Lays out a table as rows of chained cell records with rectangles, and cuts text into lines and
// pieces. DDU_F_TableGeometry drives the layout: it takes the grid's size from the tree, allocates
// the records, measures the cells' content, evens out rows and columns, and only then places the
// rectangles, which need the final sizes. The walks that collect cells stop at a cell or an inner
// table, whereas the content walk goes through both.
static const char sourceFile[] = "ddif/ddu_table";

enum : int32_t { MissingCellMeasure = 100 };
// An estimated character is 0.6 of the font size wide.
enum : uint32_t { CharacterWidthTenths = 6 };

void DDU_F_FreeGrids(CnvContext* context, TableGrid* grids) {
  while (grids) {
    TableGrid* next = grids->next;
    if (grids->rows) {
      // Rows are filled in order and the array starts zeroed, so a grid whose allocation stopped
      // half-way is freed in full too.
      for (int16_t r = 0; grids->rows[r]; ++r) {
        for (CellRecord* c = grids->rows[r]; c;) {
          CellRecord* following = c->next;
          CBO_F_Free(context, c, sourceFile, __LINE__);
          c = following;
        }
      }
      CBO_F_Free(context, grids->rows, sourceFile, __LINE__);
    }
    CBO_F_Free(context, grids, sourceFile, __LINE__);
    grids = next;
  }
}

static bool given(int32_t v) { return v != CtmMissing32 && v != CtmNotGiven; }

// A cell's place, when the grid can have it: negative indices and those past the limits are left out.
static bool placeable(const CtmCell* c) {
  return c && c->row >= 0 && c->column >= 0 && c->row < DduMaxTableRows && c->column < DduMaxTableColumns;
}

void DDU_F_TableSize(FrontEndState* s, CtmNode* node, TableGrid* grid) {
  CnvContext* context = s->context;
  int32_t rows = -1, columns = -1;
  DduWalk walk{};
  DDU_F_WalkPush(context, &walk, node);
  while (CtmNode* n = DDU_F_WalkPop(&walk)) {
    if (n->opcode == CtmOpCell) {
      const auto* c = static_cast<const CtmCell*>(n->object);
      if (placeable(c)) {
        if (c->row > rows) rows = c->row;
        if (c->column > columns) columns = c->column;
      }
      continue;  // cells of a table within the cell belong to that table
    }
    if (n->opcode == CtmOpTable && n != node) continue;
    DDU_F_WalkChildren(context, &walk, n);
  }
  DDU_F_WalkFree(context, &walk);
  grid->rowCount = static_cast<int16_t>(rows + 1);
  grid->columnCount = static_cast<int16_t>(columns + 1);
}

CellRecord* DDU_F_FindCell(CellRecord* const* rows, int32_t row, int32_t column) {
  if (!rows || row < 0 || column < 0) return nullptr;
  // Earlier rows are checked first, so a row past the end meets the closing null pointer and
  // nothing beyond it is read.
  for (int32_t r = 0; r < row; ++r)
    if (!rows[r]) return nullptr;
  CellRecord* c = rows[row];
  for (int32_t i = 0; c && i < column; ++i) c = c->next;
  return c;
}

// Adds to the counters and raises the maxima it is handed, so the caller sets them to 0 first.
// Text of a table nested in the cell counts towards the cell.
void DDU_F_CellContent(FrontEndState* s, CtmNode* node, int32_t* largestLine, int32_t* paragraphs,
                       int32_t* textLength, int32_t* largestFontSize) {
  CnvContext* context = s->context;
  DduWalk walk{};
  DDU_F_WalkPush(context, &walk, node);
  while (CtmNode* n = DDU_F_WalkPop(&walk)) {
    if (n->opcode == CtmOpParagraph && n->object) {
      ++*paragraphs;
      int32_t leading = static_cast<const CtmParagraph*>(n->object)->leading;
      if (leading > *largestLine) *largestLine = leading;
    } else if (n->opcode == CtmOpText && n->object) {
      int32_t length = static_cast<const CtmText*>(n->object)->length;
      if (length > 0) *textLength += length;
    } else if (n->opcode == CtmOpFont && n->object) {
      int32_t size = static_cast<const CtmFont*>(n->object)->size;
      if (size > *largestLine) *largestLine = size;
      if (size > *largestFontSize) *largestFontSize = size;
    }
    DDU_F_WalkChildren(context, &walk, n);
  }
  DDU_F_WalkFree(context, &walk);
}

static uint32_t larger(uint32_t a, uint32_t b) { return a > b ? a : b; }

static void cellMeasures(FrontEndState* s, CtmNode* cellNode, CellRecord* cr) {
  const auto* c = static_cast<const CtmCell*>(cellNode->object);
  const int32_t padding[4] = {c->leftPadding, c->rightPadding, c->topPadding, c->bottomPadding};
  // Order: left, right, top, bottom. The default is already in the record's unit, so only given
  // values are divided.
  for (int i = 0; i < 4; ++i) cr->measures[i] = given(padding[i]) ? padding[i] / s->unitDivisor : MissingCellMeasure;
  int32_t line = 0, paragraphs = 0, text = 0, font = 0;
  DDU_F_CellContent(s, cellNode->subTree, &line, &paragraphs, &text, &font);
  if (paragraphs == 0) paragraphs = 1;
  uint32_t p = static_cast<uint32_t>(paragraphs);
  uint32_t height = larger(p * static_cast<uint32_t>(line), p * static_cast<uint32_t>(font));
  bool widthGiven = c->width != 0 && given(c->width);
  // All in tree units: 200 characters at size 10000 in a width of 600000 give 200 * 1000 * 6 /
  // 600000 = 2 lines, so a height of 20000. Part of a line counts as a part, and widthGiven keeps
  // a width of 0 out of the division.
  if (widthGiven) {
    // The text's estimated width over the cell's width gives a number of lines, each as high as the font.
    double estimate = static_cast<double>(static_cast<uint32_t>(text)) *
                      (static_cast<uint32_t>(font) / 10) * static_cast<double>(CharacterWidthTenths) /
                      static_cast<uint32_t>(c->width) * static_cast<uint32_t>(font);
    height = larger(height, estimate >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(estimate));
  }
  int32_t h = static_cast<int32_t>(height);
  if (given(c->minHeight) && c->minHeight > 0 && c->minHeight > h) h = c->minHeight;
  // Applied after the minimum, so the maximum wins when they clash: content 20000, minimum 30000
  // and maximum 25000 give 25000, or 2500 at a divisor of 10.
  if (given(c->maxHeight) && c->maxHeight > 0 && c->maxHeight < h) h = c->maxHeight;
  cr->height = h / s->unitDivisor;
  cr->width = widthGiven ? c->width / s->unitDivisor : 0;
}

void DDU_F_CellGeometry(FrontEndState* s, CtmNode* node, TableGrid* grid, int32_t*) {
  CnvContext* context = s->context;
  DduWalk walk{};
  DDU_F_WalkPush(context, &walk, node);
  while (CtmNode* n = DDU_F_WalkPop(&walk)) {
    if (n->opcode == CtmOpCell) {
      const auto* c = static_cast<const CtmCell*>(n->object);
      CellRecord* cr = placeable(c) ? DDU_F_FindCell(grid->rows, c->row, c->column) : nullptr;
      // Two cells at one place share a record, and the one walked later overwrites the earlier.
      if (cr) {
        cr->cell = n;
        cellMeasures(s, n, cr);
      }
      continue;
    }
    if (n->opcode == CtmOpTable && n != node) continue;
    DDU_F_WalkChildren(context, &walk, n);
  }
  DDU_F_WalkFree(context, &walk);
}

static bool allocateCells(CnvContext* context, TableGrid* grid) {
  // One pointer more than there are rows: the zeroed last one ends the array for DDU_F_FreeGrids
  // and DDU_F_FindCell. A table without cells still gets this one.
  uint32_t bytes = static_cast<uint32_t>(grid->rowCount + 1) * sizeof(CellRecord*);
  grid->rows = static_cast<CellRecord**>(CBO_F_Malloc(context, CBO_POS(FacDDU), bytes));
  if (!grid->rows) return false;
  std::memset(grid->rows, 0, bytes);
  for (int16_t r = 0; r < grid->rowCount; ++r) {
    CellRecord** link = &grid->rows[r];
    for (int16_t c = 0; c < grid->columnCount; ++c) {
      auto* cell = static_cast<CellRecord*>(CBO_F_Malloc(context, CBO_POS(FacDDU), sizeof(CellRecord)));
      if (!cell) return false;
      *cell = CellRecord{};
      cell->row = r;
      cell->column = c;
      *link = cell;
      link = &cell->next;
    }
  }
  return true;
}

// Both totals are added to, not set, so the grid must come in with them at 0.
void DDU_F_TableGeometry(FrontEndState* s, CtmNode* table, TableGrid* grid) {
  DDU_F_TableSize(s, table->subTree, grid);
  if (grid->rowCount <= 0 || grid->columnCount <= 0) {
    grid->rowCount = 0;
    grid->columnCount = 0;
  }
  if (!allocateCells(s->context, grid)) return;
  int32_t largest = 0;
  DDU_F_CellGeometry(s, table->subTree, grid, &largest);
  for (int16_t r = 0; r < grid->rowCount; ++r) {
    int32_t rowHeight = 0;
    for (CellRecord* c = grid->rows[r]; c; c = c->next) rowHeight = c->height > rowHeight ? c->height : rowHeight;
    for (CellRecord* c = grid->rows[r]; c; c = c->next) c->height = rowHeight;
    grid->totalHeight += rowHeight;
  }
  for (int16_t col = 0; col < grid->columnCount; ++col) {
    int32_t width = 0;
    for (int16_t r = 0; r < grid->rowCount; ++r)
      if (CellRecord* c = DDU_F_FindCell(grid->rows, r, col)) width = c->width > width ? c->width : width;
    for (int16_t r = 0; r < grid->rowCount; ++r)
      if (CellRecord* c = DDU_F_FindCell(grid->rows, r, col)) c->width = width;
    grid->totalWidth += width;
  }
  // Rows from the top: y runs up from the bottom of the table.
  int32_t top = grid->totalHeight;
  // With row heights 20 and 10 the total is 30: row 0 spans y 30 to 10 and row 1 spans 10 to 0.
  // Columns 40 and 60 wide span x 0 to 40 and 40 to 100.
  for (int16_t r = 0; r < grid->rowCount; ++r) {
    int32_t x = 0, bottom = top;
    for (CellRecord* c = grid->rows[r]; c; c = c->next) {
      bottom = top - c->height;
      c->rect[0] = x;
      c->rect[1] = bottom;
      c->rect[2] = x + c->width;
      c->rect[3] = top;
      x += c->width;
    }
    top = bottom;
  }
}

// Answers 1 when the line ends after the chunk, 0 when the rest of the text fits and the line
// stays open. A null position starts the text; later calls first step over the previous chunk, so
// position and chunk must be handed back unchanged. With limit 10 and used 0, "hello world" gives
// chunk 5 and answer 1, then " world" gives chunk 6, used 6 and answer 0.
int16_t DDU_F_FillLine(const char** position, int32_t* chunk, int32_t* used, const char* start, int32_t length,
                       int32_t limit) {
  if (length < 0) length = 0;
  const char* end = start + length;
  *position = *position ? *position + *chunk : start;
  if (*position > end) *position = end;
  int32_t rest = static_cast<int32_t>(end - *position);
  if (*used + rest < limit) {
    *chunk = rest;
    *used += rest;
    return 0;
  }
  int32_t room = limit - *used > 0 ? limit - *used : 1;
  const char* cut = room < rest ? *position + room : end;
  // The blank that begins the next line; the text end holds no character to look at.
  for (const char* p = cut == end ? cut - 1 : cut; p > *position; --p) {
    // The search stops short of the position itself, since a blank there would give a chunk of 0
    // and no progress. Without a blank the word is cut where the room ends.
    if (*p == ' ') {
      *chunk = static_cast<int32_t>(p - *position);
      *used = 0;
      return 1;
    }
  }
  *chunk = static_cast<int32_t>(cut - *position);
  *used = 0;
  return 1;
}

// Cuts from the end, so the last piece comes first: a,b,c gives c, b, a, and with limit 2 just c
// and b. The text is overwritten and the pieces point into it; the array needs room for limit + 1
// pointers.
void DDU_F_SplitText(char** pieces, int32_t limit, char* text, char separator, int16_t) {
  int32_t count = 0;
  if (text) {
    for (char* p = text + std::strlen(text); p > text && count < limit;) {
      --p;
      if (*p == separator) {
        pieces[count++] = p + 1;
        *p = '\0';
      } else if (p == text) {
        pieces[count++] = text;
      }
    }
  }
  pieces[count] = nullptr;
}
