// Content pass: pictures, variable references, index entries, tables and their cells.
#include <cstdio>
#include <cstring>

#include "allg/cbo.h"
#include "allg/ctm.h"
#include "ddif/ddb_int.h"
#include "ddif/ddb_cont.h"
#include "ddif/ddi.h"
#include "ddif/ddu.h"

// Hands out the node kinds that need several segments, several steps or a lookup. A handler that
// is not finished leaves advance at 0 and notes in subStep where to go on; the last step of a
// picture or cell hands out nothing and puts subStep back to 0 for the next node.
// DDB_F_ContentTable makes the grid and sets currentGrid, DDB_F_ContentCell looks its cell up
// there, and DDB_F_TableClosed, called when a table's level closes, makes the enclosing table's
// grid current again.
static const char sourceFile[] = "ddif/ddb_cont_obj";

enum : int32_t { OneInch = 72000 };  // in 1/1000 point: the size of a picture that gives none
enum : uint32_t { FrameLeft = 1, FrameRight = 3, FrameCentred = 2 };
enum : uint32_t { CharSetPlain = DdifCharSetStandard };
enum : int32_t { IndexPieces = 4 };
enum : char { IndexLevelSeparator = 0x03 };
enum : int16_t { SplitBackward = 1 };

static bool parentShares(FrontEndState* s) {
  ContentLevel* p = DDB_F_ParentLevel(s);
  return p && p->closeAction == CloseShared;
}


// ---- Pictures ----

// Steps of a picture: frame, link and image segments, then their three end markers.
enum : int32_t { ImageStart = 0, ImageSplit = 1, ImageFrameOut = 2, ImageLinkOut = 3, ImageOut = 4, ImageDone = 7 };

struct ImageValues {
  int32_t width, height;  // centipoints
  long format, referenceType, keepSize;
  int type;
};

static ImageValues imageValues(FrontEndState* s, CtmNode* node) {
  const auto* image = static_cast<const CtmImage*>(node->object);
  int32_t w = image && image->width != CtmMissing32 ? image->width : OneInch;
  int32_t h = image && image->height != CtmMissing32 ? image->height : OneInch;
  // unitDivisor must not be zero. With a divisor of 10, a picture without a size comes to 72000 /
  // 10 = 7200 centipoints each way. The values after the sizes stand when the label does not give
  // them.
  ImageValues v{w / s->unitDivisor, h / s->unitDivisor, 1, 0, 0, 0};
  // sscanf stops at the first part that does not match and leaves the rest at their defaults: "L:2
  // R:1" gives format 2 and referenceType 1, while keepSize and type stay 0.
  if (const char* label = CTM_F_Label(s->context, node))
    std::sscanf(label, "L:%ld R:%ld K:%ld T:%d", &v.format, &v.referenceType, &v.keepSize, &v.type);
  return v;
}

static uint32_t frameAlignment(FrontEndState* s, const NodeRecord* r) {
  (void)s;
  const auto* p = r->paragraph ? static_cast<const CtmParagraph*>(r->paragraph->object) : nullptr;
  if (!p) return FrameCentred;
  if (p->alignment == CtmAlignLeft) return FrameLeft;
  if (p->alignment == CtmAlignRight) return FrameRight;
  return FrameCentred;
}

// A picture that names no file was reported by the pre-pass: a pending segment still goes out, so
// that the line break it may close with stands inside it, but nothing of the picture does.
static void pictureWithoutReference(FrontEndState* s) {
  s->ready = 1;
  DDB_F_CloseWithBreakOrNot(s);
  if (DDB_F_PendingGoesOut(s)) return;
  s->ready = 0;
}

void DDB_F_ContentImage(FrontEndState* s, CtmNode* node) {
  const NodeRecord* r = DDB_F_ContentRecord(s, node);
  DdifBuilder* b = s->builder;
  uint32_t reference = DDB_F_PictureReference(r);
  if (reference == 0) {
    pictureWithoutReference(s);
    return;
  }
  s->ready = 1;
  if (s->subStep == ImageStart && s->pending && DDB_F_Split(s)) {
    s->subStep = ImageSplit;
    return;
  }
  ImageValues v = imageValues(s, node);
  // Without a split, subStep 0 hands out the frame and becomes 2, 2 gives the link, 3 the content,
  // 4, 5 and 6 an end marker each, and 7 ends the picture. After a split it starts from 1 instead.
  // Three segments need three markers, so another segment here would need another marker and a
  // higher ImageDone.
  switch (s->subStep) {
    case ImageStart:
    case ImageSplit: DDI_F_ImageFrame(b, v.width, v.height, frameAlignment(s, r), 0); break;
    case ImageFrameOut:
      DDI_F_Link(b, reference, v.width, v.height, static_cast<uint32_t>(v.format),
                 static_cast<uint32_t>(v.referenceType), v.keepSize != 0);
      break;
    case ImageLinkOut: DDI_F_ImageContent(b, reference, v.width, v.height, v.type != 1); break;
    default:
      if (s->subStep < ImageDone) {
        DDI_F_EndSegment(b);
        s->subStep++;
        s->advance = 0;
        return;
      }
      s->subStep = ImageStart;
      s->advance = 1;
      // The end markers are out already, so the level must leave CloseSegment, or closing it would
      // hand out a fourth.
      DDB_F_CloseWithBreakOrNot(s);
      s->ready = 0;
      return;
  }
  s->subStep = s->subStep <= ImageSplit ? ImageFrameOut : s->subStep + 1;
  s->pending = 0;
  s->advance = 0;
  DDB_F_Level(s)->closeAction = CloseSegment;
}

// ---- Variable references ----

static const char* pageNumberName(int16_t style) {
  switch (style) {
    case CtmNumUpperRoman: return DdifNamePageUpperRoman;
    case CtmNumLowerRoman: return DdifNamePageLowerRoman;
    case CtmNumUpperLetters: return DdifNamePageUpperAlpha;
    case CtmNumLowerLetters: return DdifNamePageLowerAlpha;
    default: return DdifNamePage;
  }
}

static void dateOrTime(FrontEndState* s, int16_t variable) {
  char text[64];
  // The date reads "Mar. 5 1994" for month "Mar", day "5" and year "1994". Longer text is cut at
  // 63 characters, and the length is taken from the cut result.
  if (variable == CtmVarPrintDate)
    std::snprintf(text, sizeof text, "%s. %s %s", s->monthText, s->dayText, s->yearText);
  else
    std::snprintf(text, sizeof text, "%s", s->timeText);
  DDI_F_CreateText(s->builder, text, static_cast<uint32_t>(std::strlen(text)), CharSetPlain);
}

void DDB_F_ContentVarRef(FrontEndState* s, CtmNode* node) {
  const NodeRecord* r = DDB_F_ContentRecord(s, node);
  ContentLevel* l = DDB_F_Level(s);
  s->ready = 1;
  DDB_F_CloseWithBreakOrNot(s);
  if (DDB_F_PendingGoesOut(s)) return;
  l->closeAction = CloseSegment;
  const auto* v = static_cast<const CtmVarRef*>(node->object);
  int16_t variable = v ? v->standardVariable : static_cast<int16_t>(CtmVarNoStandard);
  const char* name = nullptr;
  uint32_t item = DdifItemSegAttrVariableRef;
  // The cast makes a negative value large, so only 0 and 1 select the plain title names; -1
  // selects the second pair just as 2 does.
  bool above = v && static_cast<uint32_t>(v->value) > 1;
  switch (variable) {
    case CtmVarPageNumber: name = pageNumberName(v->numberingStyle); break;
    case CtmVarHeaderLevelNumber:
      if (!r->headerLevel) name = above ? DdifNameTitleLabel1 : DdifNameTitleLabel;
      break;
    case CtmVarHeaderText:
      if (!r->headerLevel) name = above ? DdifNameTitleName1 : DdifNameTitleName;
      break;
    case CtmVarFootnoteNumber:
      if (r->footnote) {
        DDI_F_VariableSegment(s->builder, nullptr, item, 1);
        s->pending = 1;
        return;
      }
      item = DdifItemSegAttrLabelRef2;
      name = DdifNameFootnoteLabel;
      break;
    case CtmVarPrintDate:
    case CtmVarPrintTime:
      if (r->paragraph) {
        dateOrTime(s, variable);
        l->closeAction = CloseNothing;
        return;
      }
      break;
    default: break;
  }
  // No name is left for an unlisted variable, for a title variable whose record has a header
  // level, and for a date or time outside a paragraph. No segment was opened then, so the level
  // must close with nothing.
  if (!name) {
    s->ready = 0;
    l->closeAction = CloseNothing;
    return;
  }
  DDI_F_VariableSegment(s->builder, name, item, 0);
}

// ---- Index entries ----

static char* copyText(CnvContext* context, const char* text) {
  size_t n = text ? std::strlen(text) : 0;
  auto* copy = static_cast<char*>(CBO_F_Malloc(context, CBO_POS(FacDDB), static_cast<uint32_t>(n + 1)));
  if (!copy) return nullptr;
  if (n) std::memcpy(copy, text, n);
  copy[n] = '\0';
  return copy;
}

void DDB_F_ContentIndexEntry(FrontEndState* s, CtmNode* node) {
  CnvContext* context = s->context;
  ContentLevel* l = DDB_F_Level(s);
  s->ready = 1;
  DDB_F_CloseWithBreakOrNot(s);
  l->closeAction = CloseShared;
  if (DDB_F_Split(s)) return;
  l->closeAction = CloseSegment;
  const auto* e = static_cast<const CtmIndexEntry*>(node->object);
  // The splitter works on copies, which leaves the node's strings whole. The pieces are not freed
  // one by one, so the copies are kept until DDI_F_IndexEntry has taken them.
  char* term = copyText(context, e ? e->term : nullptr);
  char* sort = e && e->sortText ? copyText(context, e->sortText) : nullptr;
  char* items[IndexPieces + 1] = {};
  char* sorts[IndexPieces + 1] = {};
  if (term) DDU_F_SplitText(items, IndexPieces, term, IndexLevelSeparator, SplitBackward);
  if (sort) DDU_F_SplitText(sorts, IndexPieces, sort, IndexLevelSeparator, SplitBackward);
  int16_t kind = e ? e->kind : static_cast<int16_t>(CtmIdxOrdinary);
  const char* see = nullptr;
  if (kind == CtmIdxFollowing) see = "f";
  if (kind == CtmIdxFollowing2) see = "ff";
  // Without an entry object kind is CtmIdxOrdinary, so e is not null when seeText is read.
  if (kind == CtmIdxSee && e->seeText) see = e->seeText;
  bool highlighted = kind == CtmIdxHighlighted;
  DDI_F_IndexEntry(s->builder, items, sort ? sorts : nullptr, see, kind == CtmIdxNoPageNumber, highlighted,
                   highlighted, highlighted);
  if (term) CBO_F_Free(context, term, sourceFile, __LINE__);
  if (sort) CBO_F_Free(context, sort, sourceFile, __LINE__);
}

// ---- Tables and cells ----

enum : uint32_t { TableSpacing = 100, TablePadding = 100, TableRuleCode = 1 };
enum : int32_t { CellTextBlock = 2, CellGalley = 3, CellEnd = 4 };

struct TableAlignmentRow {
  int16_t alignment;
  uint32_t tableAlignment;
  uint32_t frameValue;
  bool negateIndent;
};

// tree alignment  table  frame  indent negated
static constexpr TableAlignmentRow tableAlignments[] = {
    {CtmAlignLeft, 1, 1, false}, {CtmAlignRight, 2, 3, true}, {CtmAlignCentred, 3, 2, false}};

// Values shrink by a factor of ten with the remainder cut off: 1234 gives 123. Missing values
// count as 0.
static int32_t tableMeasure(int32_t v) { return v == CtmMissing32 || v == CtmNotGiven ? 0 : v / 10; }

void DDB_F_ContentTable(FrontEndState* s, CtmNode* node) {
  CnvContext* context = s->context;
  DdifBuilder* b = s->builder;
  ContentLevel* l = DDB_F_Level(s);
  l->closeAction = parentShares(s) ? CloseShared : CloseNothing;
  if (DDB_F_Split(s)) return;
  s->pending = 1;
  s->ready = 1;
  l->closeAction = CloseSegment;
  auto* grid = static_cast<TableGrid*>(CBO_F_Malloc(context, CBO_POS(FacDDB), sizeof(TableGrid)));
  if (grid) {
    *grid = TableGrid{};
    DDI_F_AddGrid(b, grid);
    grid->table = node;
    DDU_F_TableGeometry(s, node, grid);
  }
  // Without memory for a grid this is null: the table goes out with 0 rows and 0 columns, and
  // DDB_F_CellInGrid sends its cells down the path of plain nodes.
  s->currentGrid = grid;
  const auto* t = static_cast<const CtmTable*>(node->object);
  TableAlignmentRow alignment = tableAlignments[0];
  for (const TableAlignmentRow& row : tableAlignments)
    if (t && row.alignment == t->alignment) alignment = row;
  int32_t indent = t ? tableMeasure(t->indent) : 0;
  // For a right-aligned table the indent counts the other way: 500 becomes 50 in tableMeasure and
  // -50 here.
  if (alignment.negateIndent) indent = -indent;
  DDI_F_TableAttributes(b, TableSpacing, TableSpacing, grid ? static_cast<uint32_t>(grid->rowCount) : 0,
                        grid ? static_cast<uint32_t>(grid->columnCount) : 0, TablePadding, TableRuleCode,
                        alignment.tableAlignment, indent, t ? tableMeasure(t->spaceAbove) : 0,
                        t ? tableMeasure(t->spaceBelow) : 0);
  DDI_F_TableFrame(b, grid, alignment.frameValue);
}

void DDB_F_TableClosed(FrontEndState* s, CtmNode* table) {
  // The table node is about to be released, so no grid may keep its address: a later node at that
  // address would be taken for this table.
  for (TableGrid* g = s->builder ? s->builder->grids : nullptr; g; g = g->next)
    if (g->table == table) g->table = nullptr;
  s->currentGrid = nullptr;
  // A nested table closed: the cells that follow belong to the enclosing one again.
  auto* levels = static_cast<ContentLevel*>(s->contentStack);
  // Search from the innermost open level outwards and stop at the first table with a grid. With
  // tables open at levels 2 and 5, closing the one at 5 makes the grid of level 2 current again.
  for (int32_t i = s->stackTop - 1; i >= 0 && !s->currentGrid; --i) {
    CtmNode* open = levels[i].levelNode;
    if (!open || open->opcode != CtmOpTable) continue;
    for (TableGrid* g = s->builder->grids; g; g = g->next)
      if (g->table == open) s->currentGrid = g;
  }
}

static CellRecord* cellRecord(FrontEndState* s, const CtmNode* cell) {
  const auto* c = cell ? static_cast<const CtmCell*>(cell->object) : nullptr;
  if (!c || !s->currentGrid) return nullptr;
  return DDU_F_FindCell(s->currentGrid->rows, c->row, c->column);
}

bool DDB_F_CellInGrid(FrontEndState* s, const CtmNode* cell) { return cellRecord(s, cell) != nullptr; }

// Borders 2 to 6 become rule codes 1 to 5; any other value becomes 0.
static int16_t ruleCode(int16_t border) { return border >= 2 && border <= 6 ? static_cast<int16_t>(border - 1) : 0; }

static void cellTextBlock(FrontEndState* s, const CtmCell* c, const CellRecord* cr) {
  int32_t rectHeight = cr->rect[3] - cr->rect[1];
  bool given = c->minHeight != 0 && c->minHeight != CtmMissing32 && c->minHeight != CtmNotGiven;
  // A given minimum height is converted by unitDivisor; otherwise half the height of the cell's
  // rectangle is used. With edges at 100 and 300 the rectangle is 200 high and the block gets 100.
  int32_t height = given ? c->minHeight / s->unitDivisor : rectHeight / 2;
  DDI_F_TextBlock(s->builder, height, cr->rect[2] - cr->rect[0], 0, static_cast<uint32_t>(cr->row + 1),
                  ruleCode(c->borderTop), ruleCode(c->borderBottom), ruleCode(c->borderLeft),
                  ruleCode(c->borderRight), cr->measures);
}

void DDB_F_ContentCell(FrontEndState* s, CtmNode* node) {
  ContentLevel* l = DDB_F_Level(s);
  CellRecord* cr = cellRecord(s, node);
  const auto* c = static_cast<const CtmCell*>(node->object);
  // A cell the grid has no place for is handed out as ordinary content.
  if (!cr || !c) {
    l->closeAction = parentShares(s) ? CloseShared : CloseNothing;
    return;
  }
  if (s->subStep == 0) {
    l->closeAction = parentShares(s) ? CloseShared : CloseNothing;
    if (DDB_F_Split(s)) {
      s->subStep = 1;
      return;
    }
  }
  // The order is text block, galley, end marker, then a silent step that lets the walk go on to
  // the cell's children. subStep runs 0 (or 1 after a split), 2, 3, 4 and back to 0.
  switch (s->subStep) {
    case 0:
    case 1:
      s->subStep = CellTextBlock;
      s->pending = 1;
      s->ready = 1;
      s->advance = 0;
      l->closeAction = CloseSegment;
      cellTextBlock(s, c, cr);
      return;
    case CellTextBlock:
      s->subStep = CellGalley;
      s->pending = 0;
      s->ready = 1;
      s->advance = 0;
      l->closeAction = CloseSegment;
      // The label ties the galley to the content: blockNode, reached only after the cell's end
      // marker is out, starts a flow under the same label.
      DDI_F_Galley(s->builder, cr->rect, CTM_F_Label(s->context, node));
      return;
    case CellGalley:
      s->subStep = CellEnd;
      s->advance = 0;
      DDI_F_EndSegment(s->builder);
      s->ready = 1;
      return;
    default:
      s->subStep = 0;
      s->advance = 1;
      l->closeAction = CloseNothing;
      s->ready = 0;
      return;
  }
}
