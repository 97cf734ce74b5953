// RTF writer: text, computed text, pictures, tables, footnotes, index entries and headings.
#include <cstring>

#include "allg/cbo.h"
#include "allg/cms.h"
#include "rtf/rtb_int.h"

CMS_MESSAGE(RTB__TABLEINHEAD, SevWarning, CmsScreenLog, 0, "The table in the header is ignored.");
CMS_MESSAGE(RTB__CELLOUTOFORDER, SevWarning, CmsScreenLog, 0,
            "Cell (row %ld, column %ld) out of order: written as the next cell.");
CMS_MESSAGE(RTB__TABLEINTABLE, SevWarning, CmsScreenLog, 0, "A table inside a table cell is written as paragraphs.");

static bool missing(int32_t v) { return v == CtmMissing32; }

RtbCharTable RTB_F_PlainTable(CnvContext* context) {
  return RTB_F_State(context)->target == RtbMacintosh ? RTB_MacintoshTable : RTB_WindowsTable;
}

static bool isDecTech(RtbCharTable t) { return t == RTB_WindowsDecTechTable || t == RTB_MacintoshDecTechTable; }

void RTB_F_Text(CnvContext* context, const CtmNode* node, const RtbFrame* frame) {
  RtbState* s = RTB_F_State(context);
  auto* t = static_cast<const CtmText*>(node->object);
  if (!t || !t->text || t->length <= 0) return;
  if (s->afterTable && frame->paragraph) {
    // Text after a table in the same paragraph starts a paragraph of its own again.
    RtbFrame again = *frame;
    RTB_F_NewLine(context);
    RTB_F_PutString(context, "\\pard\\plain");
    RTB_F_Tabs(context, &again);
    RTB_F_FormattingInForce(context, &again);
    s->afterTable = 0;
  }
  if (isDecTech(frame->table)) {
    // DEC technical characters are Symbol-font characters.
    RTB_F_PutString(context, "{");
    RTB_F_PutNumber(context, "\\f", RtbSymbolFont);
    RTB_F_PutText(context, t->text, static_cast<uint32_t>(t->length), frame->table);
    RTB_F_PutString(context, "}");
    return;
  }
  RTB_F_PutText(context, t->text, static_cast<uint32_t>(t->length), frame->table);
}

// ---- Computed text ----

static void putPlain(CnvContext* context, const char* text) {
  RTB_F_PutText(context, text, static_cast<uint32_t>(std::strlen(text)), RTB_F_PlainTable(context));
}

static int32_t levelOf(const RtbState* s, int32_t value) {
  if (value >= 1 && value < RtbHeadingLevels) return value;
  return s->headingLevel >= 1 && s->headingLevel < RtbHeadingLevels ? s->headingLevel : 1;
}

void RTB_F_Computed(CnvContext* context, const CtmNode* node, const RtbFrame* frame) {
  RtbState* s = RTB_F_State(context);
  auto* v = static_cast<const CtmVarRef*>(node->object);
  if (!v || v->name) return;
  int16_t style = v->numberingStyle;
  if (style < CtmNumArabic || style > CtmNumLowerLetters) style = CtmNumArabic;
  switch (v->standardVariable) {
    case CtmVarPageNumber: {
      if (s->target == RtbMacintosh) {
        static const char* const words[] = {nullptr, "\\pgnucrm", "\\pgnlcrm", "\\pgnucltr", "\\pgnlcltr"};
        if (words[style]) RTB_F_PutString(context, words[style]);
        RTB_F_PutString(context, "\\chpgn");
        break;
      }
      // A field with its result, so that readers that do not compute fields show a number.
      static const char* const switches[] = {"arabic", "ROMAN", "roman", "ALPHABETIC", "alphabetic"};
      RTB_F_PutString(context, "{\\field{\\*\\fldinst PAGE \\\\* ");
      RTB_F_PutString(context, switches[style]);
      RTB_F_PutString(context, "}{\\fldrslt");
      putPlain(context, CTM_F_FormatNumber(context, 1, style));
      RTB_F_PutString(context, "}}");
      break;
    }
    case CtmVarListNumber: putPlain(context, CTM_F_FormatNumber(context, v->value, style)); break;
    case CtmVarHeaderLevelNumber: {
      int32_t level = levelOf(s, v->value);
      putPlain(context, CTM_F_FormatNumber(context, s->headingCounters[level], style));
      break;
    }
    case CtmVarHeaderText: {
      int32_t level = levelOf(s, v->value);
      if (s->headingLength[level]) RTB_F_Put(context, s->headingText[level], s->headingLength[level]);
      s->delimit = 0;
      break;
    }
    case CtmVarFootnoteNumber: RTB_F_PutString(context, "\\chftn"); break;
    case CtmVarPrintDate: RTB_F_PutString(context, "\\chdate"); break;
    case CtmVarPrintTime: RTB_F_PutString(context, "\\chtime"); break;
    default: break;
  }
  (void)frame;
}

// ---- Tables ----

static const CtmCell* cellOf(const CtmNode* n) {
  return n && n->opcode == CtmOpCell ? static_cast<const CtmCell*>(n->object) : nullptr;
}

static void border(CnvContext* context, const char* side, int16_t kind) {
  static const char* const words[] = {"\\brdrhair", "\\brdrs", "\\brdrth", "\\brdrdb", "\\brdrdot"};
  if (kind < 2 || kind > 6) return;
  RTB_F_PutString(context, side);
  RTB_F_PutString(context, words[kind - 2]);
}

// The row's definition: its position, its height and each cell's borders and right edge.
static void rowDefinition(CnvContext* context, const CtmTable* table, const CtmEntry* first, const CtmEntry* end) {
  int32_t left = table && !missing(table->indent) ? table->indent : 0;
  RTB_F_NewLine(context);
  RTB_F_PutString(context, "\\trowd");
  RTB_F_PutNumber(context, "\\trleft", RTB_F_Twips(left));
  switch (table ? table->alignment : 0) {
    case 1: RTB_F_PutString(context, "\\trqr"); break;
    case 2: RTB_F_PutString(context, "\\trqc"); break;
    default: RTB_F_PutString(context, "\\trql"); break;
  }
  const CtmCell* c0 = cellOf(first->node);
  if (c0 && !missing(c0->minHeight) && c0->minHeight > 0) {
    bool exact = first->node->subTree && first->node->subTree->opcode == CtmOpEmpty;
    RTB_F_PutNumber(context, "\\trrh", exact ? -RTB_F_Twips(c0->minHeight) : RTB_F_Twips(c0->minHeight));
  }
  int64_t x = left;
  bool merging = false;
  for (const CtmEntry* e = first; e != end; e = e->next) {
    if (!e->node) continue;
    const CtmCell* c = cellOf(e->node);
    if (c) {
      border(context, "\\clbrdrt", c->borderTop);
      border(context, "\\clbrdrl", c->borderLeft);
      border(context, "\\clbrdrb", c->borderBottom);
      border(context, "\\clbrdrr", c->borderRight);
    }
    if (merging) RTB_F_PutString(context, "\\clmrg");
    merging = c && (c->flags & CtmCellMerged);
    if (merging) RTB_F_PutString(context, "\\clmgf");
    // A cell of no width is kept so, the next cell boundary standing where the last one did.
    x += c && !missing(c->width) ? (c->width > 0 ? c->width : 0) : 72000;
    if (x > 0x7FFFFFFF / 2) x = 0x7FFFFFFF / 2;
    RTB_F_PutNumber(context, "\\cellx", RTB_F_Twips(static_cast<int32_t>(x)));
  }
  RTB_F_NewLine(context);
}

void RTB_F_Table(CnvContext* context, const CtmNode* node, RtbFrame* frame) {
  RtbState* s = RTB_F_State(context);
  if (frame->inWindow || frame->inTable) {
    // RTF has no table in a header, and this writer no nested table: the cells become paragraphs.
    CMS_F_Signal(context, frame->inWindow ? &RTB__TABLEINHEAD : &RTB__TABLEINTABLE);
    RTB_F_Walk(context, node->subTree, frame);
    return;
  }
  auto* table = static_cast<const CtmTable*>(node->object);
  const CtmNode* block = node->subTree;
  while (block && block->opcode != CtmOpBlock) block = block->subTree;
  if (!block || !block->object) {
    RTB_F_Walk(context, node->subTree, frame);
    return;
  }
  // Text before the table in its paragraph ends that paragraph first.
  if (frame->paragraph && s->textSincePar) RTB_F_PutString(context, "\\par");
  RTB_F_NewLine(context);
  RTB_F_PutString(context, "{");
  const CtmEntry* e = static_cast<const CtmBlock*>(block->object)->head;
  while (e && !e->node) e = e->next;
  int32_t previousRow = -1;
  while (e) {
    // A row: the cells that follow one another with the same row number.
    const CtmCell* head = cellOf(e->node);
    int32_t row = head ? head->row : previousRow + 1;
    const CtmEntry* end = e->next;
    int32_t expected = (head ? head->column : 0) + 1;
    while (end) {
      if (!end->node) {
        end = end->next;
        continue;
      }
      const CtmCell* c = cellOf(end->node);
      if (!c || c->row != row) break;
      if (c->column != expected)
        CMS_F_Signal(context, &RTB__CELLOUTOFORDER, static_cast<long>(c->row), static_cast<long>(c->column));
      ++expected;
      end = end->next;
    }
    if (head && (row < previousRow || head->column != 0))
      CMS_F_Signal(context, &RTB__CELLOUTOFORDER, static_cast<long>(head->row), static_cast<long>(head->column));
    previousRow = row;
    rowDefinition(context, table, e, end);
    for (const CtmEntry* c = e; c != end; c = c->next) {
      if (!c->node) continue;
      RtbFrame inner = *frame;
      inner.parent = frame;
      inner.inTable = 1;
      inner.paragraph = nullptr;
      int16_t paragraphs = 0;
      inner.paragraphs = &paragraphs;
      s->textSincePar = 0;
      if (c->node->opcode == CtmOpCell) RTB_F_Walk(context, c->node->subTree, &inner);
      else RTB_F_Walk(context, c->node, &inner);
      if (paragraphs == 0) {
        RTB_F_NewLine(context);
        RTB_F_PutString(context, "\\pard\\plain\\intbl");
      }
      RTB_F_PutString(context, "\\cell");
    }
    RTB_F_PutString(context, "\\row");
    e = end;
  }
  RTB_F_PutString(context, "}");
  RTB_F_NewLine(context);
  s->textSincePar = 0;
  s->afterTable = 1;
}

// ---- Footnotes ----

void RTB_F_Footnote(CnvContext* context, const CtmNode* node, RtbFrame* frame) {
  RtbState* s = RTB_F_State(context);
  auto* f = static_cast<const CtmFootnote*>(node->object);
  if (!s->noteWritten) {
    s->noteWritten = 1;
    int16_t placement = f ? f->placement : 1;
    RTB_F_PutString(context, placement == 0 ? "\\endnotes" : placement == 3 ? "\\enddoc" : "\\ftnbj");
  }
  RTB_F_NewLine(context);
  RTB_F_PutString(context, "{\\footnote");
  RtbFrame inner = *frame;
  inner.parent = frame;
  inner.inNote = 1;
  // A note is text of its own: not part of the cell or the heading that holds its mark.
  inner.inTable = 0;
  inner.inHeading = 0;
  inner.paragraph = nullptr;
  int16_t paragraphs = 0;
  inner.paragraphs = &paragraphs;
  int16_t savedText = s->textSincePar, savedAfter = s->afterTable;
  s->afterTable = 0;
  RTB_F_Walk(context, node->subTree, &inner);
  RTB_F_PutString(context, "}");
  RTB_F_NewLine(context);
  s->textSincePar = savedText;
  s->afterTable = savedAfter;
}

// ---- Index entries ----

// An index text: each byte 03 between the levels is the subentry separator.
static void indexText(CnvContext* context, const char* text) {
  if (!text) return;
  RtbCharTable table = RTB_F_PlainTable(context);
  const char* p = text;
  while (*p) {
    const char* q = p;
    while (*q && *q != '\x03') ++q;
    RTB_F_PutText(context, p, static_cast<uint32_t>(q - p), table);
    if (!*q) break;
    RTB_F_PutString(context, "\\:");
    p = q + 1;
  }
}

void RTB_F_IndexEntry(CnvContext* context, const CtmNode* node, const RtbFrame*) {
  auto* x = static_cast<const CtmIndexEntry*>(node->object);
  if (!x) return;
  RTB_F_NewLine(context);
  RTB_F_PutString(context, "{\\xe");
  if (x->kind == CtmIdxHighlighted) RTB_F_PutString(context, "\\bxe");
  if (x->kind == 4) RTB_F_PutString(context, "\\ixe");
  RTB_F_PutString(context, "{\\v");
  indexText(context, x->term);
  RTB_F_PutString(context, "}");
  if (x->kind == CtmIdxSee && x->seeText && *x->seeText) {
    RTB_F_PutString(context, "{\\txe{\\i\\v");
    indexText(context, x->seeText);
    RTB_F_PutString(context, "}}");
  }
  RTB_F_PutString(context, "}");
}

// ---- Headings ----

void RTB_F_HeaderLevel(CnvContext* context, const CtmNode* node, RtbFrame* frame) {
  RtbState* s = RTB_F_State(context);
  auto* h = static_cast<const CtmHeaderLevel*>(node->object);
  int32_t level = h ? h->level : 0;
  if (level < 1 || frame->inHeading) {
    // A level that numbers nothing: the heading is written as its text.
    RTB_F_Walk(context, node->subTree, frame);
    return;
  }
  if (level >= RtbHeadingLevels) level = RtbHeadingLevels - 1;
  s->headingCounters[level] += 1;
  for (int32_t i = level + 1; i < RtbHeadingLevels; ++i) s->headingCounters[i] = 0;
  s->headingLevel = level;
  s->headingLength[level] = 0;
  int16_t savedCapture = s->capturingHeading;
  s->capturingHeading = static_cast<int16_t>(level);
  RtbFrame inner = *frame;
  inner.parent = frame;
  inner.inHeading = static_cast<int16_t>(level);
  RTB_F_Walk(context, node->subTree, &inner);
  s->capturingHeading = savedCapture;
}

// ---- Pictures ----

void RTB_F_Picture(CnvContext*, const CtmNode*, const RtbFrame*) {}
