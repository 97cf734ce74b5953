// RTF writer: the walk over the tree and the character and paragraph formatting it writes.
#include <climits>
#include <cstring>

#include "allg/cbo.h"
#include "allg/cms.h"
#include "rtf/rtb_int.h"

#define FREE(context, p) CBO_F_Free(context, p, __FILE__, __LINE__)

CMS_MESSAGE(RTB__UNKNOPC, SevError, CmsScreenLog, 0, "Opcode \"%s\" could not be handeled.");

static bool missing(int32_t v) { return v == CtmMissing32; }

int32_t RTB_F_Twips(int32_t value) {
  // 1/1000 pt to twips, rounded away from zero so that a value and its negation stay opposite.
  int64_t v = value;
  return static_cast<int32_t>(v >= 0 ? (v + 49) / 50 : -((-v + 49) / 50));
}

// ---- Character formatting ----

void RTB_F_Font(CnvContext* context, RtbInForce* inForce) {
  RtbState* s = RTB_F_State(context);
  const CtmFont* f = inForce->font;
  if (!f) return;
  RTB_F_PutString(context, f->flags & CtmFontBold ? "\\b" : "\\b0");
  RTB_F_PutString(context, f->flags & CtmFontItalic ? "\\i" : "\\i0");
  inForce->table = RTB_F_PutFont(context, f, RTB_F_PlainTable(context));
  if (inForce->charSet == CtmCharSetDecTech)
    inForce->table = s->target == RtbMacintosh ? RTB_MacintoshDecTechTable : RTB_WindowsDecTechTable;
  if (!missing(f->size) && f->size > 0) {
    RTB_F_PutNumber(context, "\\fs", static_cast<int32_t>((int64_t{f->size} + 499) / 500));
    if (!missing(f->width) && f->width > 0 && f->width != 100000) {
      // The width ratio becomes the spacing of the characters in quarter points.
      int64_t extra = int64_t{f->size} * f->width / 100000 - f->size;
      int64_t quarters = extra > 0 ? (extra + 249) / 250 : extra / 250;
      if (s->level < 3 && quarters < -7) quarters = -7;
      if (quarters > 32767) quarters = 32767;
      if (quarters < -32767) quarters = -32767;
      if (quarters != 0) RTB_F_PutNumber(context, "\\expnd", static_cast<int32_t>(quarters));
    }
  }
}

void RTB_F_EnhancementWords(CnvContext* context, int16_t code) {
  switch (code) {
    case CtmEnhPlain: RTB_F_PutString(context, "\\ulnone\\caps0\\scaps0\\up0\\dn0\\strike0\\v0"); break;
    case CtmEnhCapitals: RTB_F_PutString(context, "\\caps"); break;
    case CtmEnhUnderline: RTB_F_PutString(context, "\\ul"); break;
    case CtmEnhDoubleUnderline: RTB_F_PutString(context, "\\uldb"); break;
    case CtmEnhStrikeThrough: RTB_F_PutString(context, "\\strike"); break;
    case CtmEnhSubscript: RTB_F_PutString(context, "\\dn6"); break;
    case CtmEnhSuperscript: RTB_F_PutString(context, "\\up6"); break;
    case CtmEnhSmallCapitals: RTB_F_PutString(context, "\\scaps"); break;
    case CtmEnhHidden: RTB_F_PutString(context, "\\v"); break;
    default: break;
  }
}

int32_t RTB_F_LanguageId(int16_t code) {
  static const int16_t ids[] = {1031, 2055, 2057, 1033, 2057, 2057, 1036, 4108, 2060, 3084, 1036, 1053, 1034, 1040,
                                2064, 1030, 1043, 1043, 2067, 2070, 1044, 1035, 1041, 2052, 1028, 1042, 1037};
  if (code >= CtmLangFirst && code <= CtmLangLast) return ids[code - CtmLangFirst];
  return 1024;
}

void RTB_F_Language(CnvContext* context, int16_t code) {
  if (RTB_F_State(context)->level <= 1 || code == 0) return;
  RTB_F_PutNumber(context, "\\lang", RTB_F_LanguageId(code));
}

void RTB_F_FormattingInForce(CnvContext* context, RtbInForce* inForce) {
  RTB_F_Font(context, inForce);
  RTB_F_Language(context, inForce->language);
  for (int16_t code = CtmEnhCapitals; code <= CtmEnhHidden; ++code)
    if (inForce->enhancements & (1u << (code - CtmEnhPlain))) RTB_F_EnhancementWords(context, code);
}

// ---- Paragraph formatting ----

// A measure in 1/1000 pt that sums may have taken past 32 bits, brought back into them.
static int32_t clamped(int64_t v) {
  return static_cast<int32_t>(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
}

void RTB_F_Tabs(CnvContext* context, const RtbInForce* inForce) {
  RtbState* s = RTB_F_State(context);
  auto* t = inForce->tabs ? static_cast<const CtmTabLayout*>(inForce->tabs->object) : nullptr;
  if (!t || !t->stops || t->count <= 0) return;
  // Where the first line starts, in 1/1000 pt: a first tab to a stop right there would not move the text.
  const CtmParagraph* p = inForce->paragraph;
  int64_t start = s->compensation ? s->compensationLeft : 0;
  if (p && !missing(p->leftIndent)) start += p->leftIndent;
  if (p && !missing(p->firstIndent) && p->firstIndent < 0) start += p->firstIndent;
  int32_t written = 0;
  for (int32_t i = 0; i < t->count; ++i) {
    const CtmTabStop& stop = t->stops[i];
    if (missing(stop.position)) continue;
    if (s->compensation && written >= 20) break;
    switch (stop.leader) {
      case '*': if (s->level >= 2) RTB_F_PutString(context, "\\tlth"); break;
      case '-': RTB_F_PutString(context, "\\tlhyph"); break;
      case '.': RTB_F_PutString(context, "\\tldot"); break;
      case '=': if (s->level >= 2) RTB_F_PutString(context, "\\tleq"); break;
      case '_': RTB_F_PutString(context, "\\tlul"); break;
      default: break;
    }
    switch (stop.alignment) {
      case CtmAlignRight: RTB_F_PutString(context, "\\tqr"); break;
      case CtmAlignCentred: RTB_F_PutString(context, "\\tqc"); break;
      case CtmAlignDecimal: RTB_F_PutString(context, "\\tqdec"); break;
      default: break;
    }
    int64_t at = stop.position;
    if (s->compensation) at += s->compensationLeft;
    // A stop before the start (under a left indent) stays: moved, the first tab would go 10 twips into the
    // line instead of to the next stop.
    if (written == 0 && at >= start && at < start + RtbFirstStopGap) at = start + RtbFirstStopGap;
    RTB_F_PutNumber(context, "\\tx", RTB_F_Twips(clamped(at)));
    ++written;
  }
}

// True when the subtree holds an Image or a Table, whose lines the paragraph's spacing must not clip.
static bool holdsPictureOrTable(CnvContext* context, const CtmNode* node, int32_t depth) {
  for (; node && depth < 64; node = node->subTree, ++depth) {
    if (node->opcode == CtmOpImage || node->opcode == CtmOpTable) return true;
    if (node->opcode == CtmOpBlock)
      for (const CtmEntry* e = static_cast<const CtmBlock*>(node->object)->head; e; e = e->next)
        if (holdsPictureOrTable(context, e->node, depth + 1)) return true;
    (void)context;
  }
  return false;
}

// True when the paragraph sets its own stops before its content: those replace the ones in force.
static bool ownTabs(const CtmNode* paragraph) {
  for (const CtmNode* n = paragraph->subTree; n; n = n->subTree) {
    if (n->opcode == CtmOpTabLayout) return true;
    if (n->opcode != CtmOpFont && n->opcode != CtmOpEnhancement && n->opcode != CtmOpLanguage &&
        n->opcode != CtmOpCharSet)
      return false;
  }
  return false;
}

static bool sameFont(const CtmFont* a, const CtmFont* b);

// The part after a page change of the paragraph whose \par waits: the paragraph goes on, in the character
// formatting its \pard wrote unless this part's differs.
static void goOnWithPart(CnvContext* context, const CtmNode* node, RtbInForce* inForce) {
  RtbState* s = RTB_F_State(context);
  const RtbInForce& before = s->paragraphForce;
  inForce->paragraph = static_cast<const CtmParagraph*>(node->object);
  if (!inForce->inTable && !inForce->inNote && !inForce->inWindow) s->lastBodyParagraph = inForce->paragraph;
  bool same = (inForce->font == before.font || sameFont(inForce->font, before.font)) &&
              inForce->enhancements == before.enhancements && inForce->language == before.language &&
              inForce->charSet == before.charSet;
  if (same) {
    inForce->table = before.table;
  } else {
    RTB_F_PutString(context, "\\plain");
    RTB_F_FormattingInForce(context, inForce);
    s->paragraphForce = *inForce;
  }
  RTB_F_Owe(context, RtbOwedParagraph, 0, node);
}

void RTB_F_EndWaitingParagraph(CnvContext* context) {
  RtbState* s = RTB_F_State(context);
  if (!s->parWaitsFor) return;
  s->parWaitsFor = nullptr;
  RTB_F_PutString(context, "\\par");
}

// The space after a paragraph the back end cut at page changes is that of its last part (the cut took it
// from the others).
static int32_t spaceAfterOf(CnvContext* context, const CtmNode* node, const CtmParagraph* p) {
  int32_t after = p->spaceAfter;
  for (const CtmNode* part = node; (part = CTM_F_NextPart(context, part)) != nullptr;)
    after = static_cast<const CtmParagraph*>(part->object)->spaceAfter;
  return after;
}

const CtmNode* RTB_F_Paragraph(CnvContext* context, const CtmNode* node, RtbInForce* inForce) {
  RtbState* s = RTB_F_State(context);
  auto* p = static_cast<const CtmParagraph*>(node->object);
  static const CtmParagraph none = {CtmMissing32, CtmMissing32, CtmMissing32, CtmMissing32, CtmMissing32,
                                    CtmMissing32, CtmAlignUndefined, 0, 0, CtmParaAutoLeading};
  if (!p) p = &none;
  bool container = inForce->paragraphs != nullptr;
  if (!container && s->parWaitsFor == node) {
    if (p->flags & CtmParaCutBefore) {
      s->parWaitsFor = nullptr;
      goOnWithPart(context, node, inForce);
      return node->subTree;
    }
    // The page breaks stood at the end of the paragraph before.
    RTB_F_EndWaitingParagraph(context);
  }
  // In a cell or note the paragraphs are separated, so that none is left empty after the last.
  if (container && (*inForce->paragraphs)++ > 0) RTB_F_PutString(context, "\\par");
  if (!container && inForce->paragraph && s->textSincePar) {
    RTB_F_PutString(context, "\\par");
    s->textSincePar = 0;
  }
  inForce->paragraph = p;
  if (!inForce->inTable && !inForce->inNote && !inForce->inWindow) s->lastBodyParagraph = p;
  if (inForce->inWindow) {
    if (s->countingHeader) s->headerParagraphs = static_cast<int16_t>(s->headerParagraphs + 1);
    if (s->countingFooter) s->footerParagraphs = static_cast<int16_t>(s->footerParagraphs + 1);
  }
  RTB_F_NewLine(context);
  RTB_F_PutString(context, "\\pard\\plain");
  if (inForce->inTable) RTB_F_PutString(context, "\\intbl");
  if (inForce->inHeading > 0) {
    RTB_F_PutNumber(context, "\\outlinelevel", inForce->inHeading - 1);
    RTB_F_PutNumber(context, "\\level", inForce->inHeading);
  }
  if (!s->compensation) {
    if (p->keepLines >= 2) RTB_F_PutString(context, "\\widowctrl");
    if (p->flags & CtmParaKeep) RTB_F_PutString(context, "\\keep");
    if (p->flags & CtmParaKeepNext) RTB_F_PutString(context, "\\keepn");
    if (p->flags & CtmParaSideBySide) RTB_F_PutString(context, "\\sbys");
  }
  int16_t alignment = p->alignment;
  if (inForce->enhancements & (1u << (CtmEnhCentred - CtmEnhPlain))) alignment = CtmAlignCentred;
  switch (alignment) {
    case CtmAlignLeft: RTB_F_PutString(context, "\\ql"); break;
    case CtmAlignRight: RTB_F_PutString(context, "\\qr"); break;
    case CtmAlignCentred: RTB_F_PutString(context, "\\qc"); break;
    case CtmAlignJustified: RTB_F_PutString(context, "\\qj"); break;
    default: break;
  }
  int32_t left = missing(p->leftIndent) ? 0 : p->leftIndent;
  int32_t right = missing(p->rightIndent) ? 0 : p->rightIndent;
  if (s->compensation) left += s->compensationLeft, right += s->compensationRight;
  if (!missing(p->firstIndent)) RTB_F_PutNumber(context, "\\fi", RTB_F_Twips(p->firstIndent));
  if (!missing(p->leftIndent) || (s->compensation && left != 0)) RTB_F_PutNumber(context, "\\li", RTB_F_Twips(left));
  if (!missing(p->rightIndent) || (s->compensation && right != 0))
    RTB_F_PutNumber(context, "\\ri", RTB_F_Twips(right));
  if (!missing(p->spaceBefore)) RTB_F_PutNumber(context, "\\sb", p->spaceBefore < 0 ? 0 : RTB_F_Twips(p->spaceBefore));
  int32_t after = container ? p->spaceAfter : spaceAfterOf(context, node, p);
  if (!missing(after)) RTB_F_PutNumber(context, "\\sa", after < 0 ? 0 : RTB_F_Twips(after));
  if (!(p->flags & CtmParaAutoLeading) && !missing(p->leading) && p->leading > 0) {
    bool atLeast = inForce->inTable || holdsPictureOrTable(context, node->subTree, 0);
    int32_t twips = RTB_F_Twips(p->leading);
    RTB_F_PutNumber(context, "\\sl", atLeast ? twips : -twips);
  }
  if (!ownTabs(node)) RTB_F_Tabs(context, inForce);
  RTB_F_FormattingInForce(context, inForce);
  RTB_F_NewLine(context);
  s->afterTable = 0;
  s->textSincePar = 0;
  if (!container) {
    s->paragraphForce = *inForce;
    RTB_F_Owe(context, RtbOwedParagraph, 0, node);
    // Page breaks that fell at the start of this paragraph.
    if (s->breaksFor == node) {
      for (; s->breaksWaiting > 0; --s->breaksWaiting) {
        RTB_F_PutString(context, "\\page");
        RTB_F_NewLine(context);
      }
      s->breaksFor = nullptr;
    }
  }
  return node->subTree;
}

bool RTB_F_BreakToNextPart(CnvContext* context, const CtmNode* node, const RtbInForce* inForce) {
  RtbState* s = RTB_F_State(context);
  if (inForce->paragraph || inForce->paragraphs || s->parWaitsFor) return false;
  const CtmNode* next = CTM_F_ParagraphAfter(context, node, nullptr);
  auto* p = next ? static_cast<const CtmParagraph*>(next->object) : nullptr;
  if (!p || !(p->flags & CtmParaCutBefore)) return false;
  s->breaksFor = next;
  ++s->breaksWaiting;
  return true;
}

// ---- The walk ----

// The first non-null entry of a Block, or null.
static const CtmEntry* firstEntry(const CtmNode* block) {
  const CtmEntry* e = block->object ? static_cast<const CtmBlock*>(block->object)->head : nullptr;
  while (e && !e->node) e = e->next;
  return e;
}

RtbFrame* RTB_F_PushFrame(CnvContext* context, int16_t kind, const CtmNode* node, const RtbInForce* start) {
  RtbState* s = RTB_F_State(context);
  auto* f = static_cast<RtbFrame*>(CBO_F_Malloc(context, CBO_POS(FacRTB), sizeof(RtbFrame)));
  if (!f) return nullptr;
  std::memset(f, 0, sizeof *f);
  f->enclosing = s->frame;
  f->kind = kind;
  f->node = node;
  f->inForce = f->start = *start;
  f->owedBase = s->owedCount;
  s->frame = f;
  return f;
}

void RTB_F_Owe(CnvContext* context, int16_t kind, int16_t value, const CtmNode* paragraph) {
  RtbState* s = RTB_F_State(context);
  if (s->owedCount == s->owedCapacity) {
    uint32_t grown = s->owedCapacity ? s->owedCapacity * 2 : 64;
    void* moved = s->owed ? CBO_F_Realloc(context, s->owed, grown * sizeof(RtbOwed), __FILE__, __LINE__)
                          : CBO_F_Malloc(context, CBO_POS(FacRTB), grown * sizeof(RtbOwed));
    // Without a recovery point a refused allocation answers null: the closing is then not kept.
    if (!moved) return;
    s->owed = static_cast<RtbOwed*>(moved);
    s->owedCapacity = grown;
  }
  s->owed[s->owedCount++] = RtbOwed{kind, value, paragraph};
}

// A paragraph cut at a page change keeps its \par for the paragraph after the page breaks, which may go on
// with it; the breaks are written inside it meanwhile.
static bool waitsForNextPart(CnvContext* context, const CtmNode* paragraph) {
  auto* p = paragraph ? static_cast<const CtmParagraph*>(paragraph->object) : nullptr;
  if (!p || !(p->flags & CtmParaCutAfter)) return false;
  int32_t breaks = 0;
  const CtmNode* next = CTM_F_ParagraphAfter(context, paragraph, &breaks);
  if (!next || breaks == 0) return false;
  RTB_F_State(context)->parWaitsFor = next;
  return true;
}

// Writes what the nodes of the frame's entry still owe, innermost first.
static void payOwed(CnvContext* context, const RtbFrame* f) {
  RtbState* s = RTB_F_State(context);
  while (s->owedCount > f->owedBase) {
    RtbOwed owed = s->owed[--s->owedCount];
    switch (owed.kind) {
      case RtbOwedParagraph:
        // A table that closed the paragraph ended its last row: a \par would add an empty paragraph.
        if (!s->afterTable && !waitsForNextPart(context, owed.paragraph)) RTB_F_PutString(context, "\\par");
        s->textSincePar = 0;
        s->afterTable = 0;
        break;
      case RtbOwedGroup: RTB_F_PutString(context, "}"); break;
      case RtbOwedHeading: s->capturingHeading = owed.value; break;
      default: break;
    }
  }
}

void RTB_F_FreeFrames(CnvContext* context) {
  RtbState* s = RTB_F_State(context);
  while (RtbFrame* f = s->frame) {
    s->frame = f->enclosing;
    FREE(context, f);
  }
  if (s->owed) FREE(context, s->owed);
  s->owed = nullptr;
  s->owedCount = s->owedCapacity = 0;
}

const CtmNode* RTB_F_Descend(CnvContext* context, const CtmNode* block) {
  const CtmEntry* first = firstEntry(block);
  if (!first) return block->subTree ? block->subTree : RTB_F_NextNode(context);
  RtbFrame* f = RTB_F_PushFrame(context, RtbFrameBlock, block, &RTB_F_State(context)->frame->inForce);
  if (!f) return block->subTree;
  f->entry = first;
  return first->node;
}

const CtmNode* RTB_F_StyleBlock(CnvContext* context, const CtmNode* node) {
  RtbState* s = RTB_F_State(context);
  auto* b = static_cast<const CtmBlock*>(node->object);
  if (!b || b->blockOpcode != CtmBlkStyle) return RTB_F_Descend(context, node);
  s->styleSheet = 1;
  RTB_F_PutString(context, "{");
  RTB_F_PutString(context, "\\stylesheet");
  if (!firstEntry(node)) {
    RTB_F_PutString(context, "}");
    return RTB_F_Descend(context, node);
  }
  RtbFrame* enclosing = s->frame;
  const CtmNode* first = RTB_F_Descend(context, node);
  if (s->frame != enclosing) s->frame->closeGroup = 1;
  else RTB_F_PutString(context, "}");
  return first;
}

// The next entry of a block frame; false when the block has no more.
static bool nextEntry(RtbFrame* f) {
  const CtmEntry* e = f->entry ? f->entry->next : nullptr;
  while (e && !e->node) e = e->next;
  f->entry = e;
  return e != nullptr;
}

// Writes the end of a frame whose entries are all walked and pops it; returns the node the walk goes on
// with in the enclosing frame, or null when its chain ends there.
static const CtmNode* leave(CnvContext* context, RtbFrame* f) {
  RtbState* s = RTB_F_State(context);
  const CtmNode* after = nullptr;
  switch (f->kind) {
    case RtbFrameBlock:
      if (f->closeGroup) RTB_F_PutString(context, "}");
      // A Block's own subtree follows its entries, with what was in force at the Block.
      after = f->node->subTree;
      break;
    case RtbFrameTable: RTB_F_EndTable(context); break;
    case RtbFrameWindow: RTB_F_EndWindow(context, f); break;
    case RtbFrameNote: RTB_F_EndFootnote(context, f); break;
    default: break;
  }
  s->frame = f->enclosing;
  FREE(context, f);
  return after;
}

const CtmNode* RTB_F_NextNode(CnvContext* context) {
  RtbState* s = RTB_F_State(context);
  for (RtbFrame* f; (f = s->frame) != nullptr;) {
    payOwed(context, f);
    if (!f->enclosing) return nullptr;
    const CtmNode* mate = nullptr;
    bool more = false;
    switch (f->kind) {
      case RtbFrameBlock: more = nextEntry(f); break;
      case RtbFrameTable: more = RTB_F_EndCell(context, f); break;
      case RtbFrameWindow: more = (mate = RTB_F_NextMate(context, f)) != nullptr; break;
      default: break;
    }
    if (!more) {
      if (const CtmNode* after = leave(context, f)) return after;
      continue;
    }
    // Each entry starts from what was in force where the frame began.
    f->inForce = f->start;
    const CtmNode* next = f->kind == RtbFrameBlock   ? f->entry->node
                          : f->kind == RtbFrameTable ? RTB_F_TableRow(context, f)
                                                     : mate->subTree;
    // An entry with nothing to walk still has its end written, at the next turn.
    if (next) return next;
  }
  return nullptr;
}

static bool sameFont(const CtmFont* a, const CtmFont* b) {
  if (!a || !b) return false;
  if (a->size != b->size || a->width != b->width || (a->flags & 3) != (b->flags & 3)) return false;
  if (!a->name || !b->name) return a->name == b->name;
  return std::strcmp(a->name, b->name) == 0;
}

static bool hasWords(int16_t code) {
  return code == CtmEnhPlain || (code >= CtmEnhCapitals && code <= CtmEnhHidden);
}

// Inside a paragraph a formatting node's words open a group around the rest of its chain; outside one
// they are kept in force and written after each \plain below.
static void openGroup(CnvContext* context) {
  RTB_F_PutString(context, "{");
  RTB_F_Owe(context, RtbOwedGroup, 0);
}

static const CtmNode* fontNode(CnvContext* context, const CtmNode* node, RtbInForce* inForce) {
  auto* f = static_cast<const CtmFont*>(node->object);
  const CtmFont* before = inForce->font;
  if (f) inForce->font = f;
  // The same font as the one in force changes nothing: no group is needed.
  if (!inForce->paragraph || !f || sameFont(before, f)) return node->subTree;
  openGroup(context);
  RTB_F_Font(context, inForce);
  return node->subTree;
}

const CtmNode* RTB_F_Enhancement(CnvContext* context, const CtmNode* node, RtbInForce* inForce) {
  int16_t code = node->object ? static_cast<const CtmEnhancement*>(node->object)->code : 0;
  uint32_t before = inForce->enhancements;
  if (code == CtmEnhPlain) inForce->enhancements = 0;
  else if (code > CtmEnhPlain && code < CtmEnhPlain + 32) inForce->enhancements |= 1u << (code - CtmEnhPlain);
  if (code == CtmEnhCentred) {
    if (inForce->paragraph) RTB_F_PutString(context, "\\qc");
    return node->subTree;
  }
  // Plain text where nothing is in force, or a code that RTF has no word for, needs no group.
  if (!inForce->paragraph || (code == CtmEnhPlain && !(before & ~(1u << (CtmEnhCentred - CtmEnhPlain)))) ||
      !hasWords(code))
    return node->subTree;
  openGroup(context);
  RTB_F_EnhancementWords(context, code);
  return node->subTree;
}

static const CtmNode* languageNode(CnvContext* context, const CtmNode* node, RtbInForce* inForce) {
  if (node->object) inForce->language = static_cast<const CtmLanguage*>(node->object)->code;
  if (inForce->paragraph) {
    openGroup(context);
    RTB_F_Language(context, inForce->language);
  }
  return node->subTree;
}

static const CtmNode* charSetNode(CnvContext* context, const CtmNode* node, RtbInForce* inForce) {
  RtbState* s = RTB_F_State(context);
  if (node->object) inForce->charSet = static_cast<const CtmCharSet*>(node->object)->code;
  if (inForce->charSet == CtmCharSetDecTech)
    inForce->table = s->target == RtbMacintosh ? RTB_MacintoshDecTechTable : RTB_WindowsDecTechTable;
  else if (inForce->charSet == CtmCharSetSymbol && s->target == RtbMacintosh)
    inForce->table = RTB_MacintoshSymbolTable;
  return node->subTree;
}

static const CtmNode* tabNode(CnvContext* context, const CtmNode* node, RtbInForce* inForce) {
  inForce->tabs = node;
  if (inForce->paragraph) RTB_F_Tabs(context, inForce);
  return node->subTree;
}

// One node: writes what it starts and returns the node to visit next, null to go on with RTB_F_NextNode.
static const CtmNode* dispatch(CnvContext* context, const CtmNode* node) {
  RtbInForce* inForce = &RTB_F_State(context)->frame->inForce;
  switch (node->opcode) {
    case CtmOpParagraph: return RTB_F_Paragraph(context, node, inForce);
    case CtmOpBlock: return RTB_F_StyleBlock(context, node);
    case CtmOpText: return RTB_F_TextNode(context, node, inForce);
    case CtmOpFont: return fontNode(context, node, inForce);
    case CtmOpEnhancement: return RTB_F_Enhancement(context, node, inForce);
    case CtmOpLanguage: return languageNode(context, node, inForce);
    case CtmOpCharSet: return charSetNode(context, node, inForce);
    case CtmOpTabLayout: return tabNode(context, node, inForce);
    case CtmOpImage: return RTB_F_Picture(context, node, inForce);
    case CtmOpBreak: return RTB_F_Break(context, node, inForce);
    case CtmOpFootnote: return RTB_F_Footnote(context, node, inForce);
    case CtmOpPageLayout: return RTB_F_Section(context, node, inForce);
    case CtmOpWindow: return RTB_F_Window(context, node, inForce);
    case CtmOpVarRef: return RTB_F_Computed(context, node, inForce);
    case CtmOpHeaderLevel: return RTB_F_HeaderLevel(context, node, inForce);
    case CtmOpIndexEntry: return RTB_F_IndexEntry(context, node, inForce);
    case CtmOpTable: return RTB_F_Table(context, node, inForce);
    case CtmOpSubtreeDescriptor: RTB_F_Info(context, node); return node->subTree;
    case CtmOpCell:  // a Cell outside a table: its content is written in place
    case CtmOpNull:
    case CtmOpEmpty:
    case CtmOpVarDef:
    case CtmOpStyleDescriptor:
    case CtmOpStyleReference: return node->subTree;
    default: CMS_F_Signal(context, &RTB__UNKNOPC, CTM_F_OpcodeName(node->opcode)); return node->subTree;
  }
}

void RTB_F_Walk(CnvContext* context, const CtmNode* root) {
  if (!RTB_F_State(context)->frame) return;
  for (const CtmNode* node = root; node;) {
    const CtmNode* next = dispatch(context, node);
    node = next ? next : RTB_F_NextNode(context);
  }
}
