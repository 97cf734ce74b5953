// RTF writer: the walk over the tree and the character and paragraph formatting it writes.
#include <cstring>

#include "allg/cbo.h"
#include "allg/cms.h"
#include "rtf/rtb_int.h"

CMS_MESSAGE(RTB__UNKNOPC, SevError, CmsScreenLog, 0, "Opcode \"%s\" could not be handeled.");

static bool missing(int32_t v) { return v == CtmMissing32; }

int32_t RTB_F_Twips(int32_t value) {
  // 1/1000 pt to twips, rounded away from zero so that a value and its negation stay opposite.
  int64_t v = value;
  return static_cast<int32_t>(v >= 0 ? (v + 49) / 50 : -((-v + 49) / 50));
}

// ---- Character formatting ----

void RTB_F_Font(CnvContext* context, RtbFrame* frame) {
  RtbState* s = RTB_F_State(context);
  const CtmFont* f = frame->font;
  if (!f) return;
  RTB_F_PutString(context, f->flags & CtmFontBold ? "\\b" : "\\b0");
  RTB_F_PutString(context, f->flags & CtmFontItalic ? "\\i" : "\\i0");
  frame->table = RTB_F_PutFont(context, f, RTB_F_PlainTable(context));
  if (frame->charSet == CtmCharSetDecTech)
    frame->table = s->target == RtbMacintosh ? RTB_MacintoshDecTechTable : RTB_WindowsDecTechTable;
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

void RTB_F_FormattingInForce(CnvContext* context, RtbFrame* frame) {
  RTB_F_Font(context, frame);
  RTB_F_Language(context, frame->language);
  for (int16_t code = CtmEnhCapitals; code <= CtmEnhHidden; ++code)
    if (frame->enhancements & (1u << (code - CtmEnhPlain))) RTB_F_EnhancementWords(context, code);
}

// ---- Paragraph formatting ----

void RTB_F_Tabs(CnvContext* context, const RtbFrame* frame) {
  RtbState* s = RTB_F_State(context);
  auto* t = frame->tabs ? static_cast<const CtmTabLayout*>(frame->tabs->object) : nullptr;
  if (!t || !t->stops || t->count <= 0) return;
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
    int32_t at = stop.position;
    if (s->compensation) at += s->compensationLeft;
    RTB_F_PutNumber(context, "\\tx", RTB_F_Twips(at));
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

void RTB_F_Paragraph(CnvContext* context, const CtmNode* node, RtbFrame* frame) {
  RtbState* s = RTB_F_State(context);
  auto* p = static_cast<const CtmParagraph*>(node->object);
  static const CtmParagraph none = {CtmMissing32, CtmMissing32, CtmMissing32, CtmMissing32, CtmMissing32,
                                    CtmMissing32, CtmAlignUndefined, 0, 0, CtmParaAutoLeading};
  if (!p) p = &none;
  bool container = frame->paragraphs != nullptr;
  // In a cell or note the paragraphs are separated, so that none is left empty after the last.
  if (container && (*frame->paragraphs)++ > 0) RTB_F_PutString(context, "\\par");
  if (!container && frame->paragraph && s->textSincePar) {
    RTB_F_PutString(context, "\\par");
    s->textSincePar = 0;
  }
  frame->paragraph = p;
  if (!frame->inTable && !frame->inNote && !frame->inWindow) s->lastBodyParagraph = p;
  if (frame->inWindow) {
    if (s->countingHeader) s->headerParagraphs = static_cast<int16_t>(s->headerParagraphs + 1);
    if (s->countingFooter) s->footerParagraphs = static_cast<int16_t>(s->footerParagraphs + 1);
  }
  RTB_F_NewLine(context);
  RTB_F_PutString(context, "\\pard\\plain");
  if (frame->inTable) RTB_F_PutString(context, "\\intbl");
  if (frame->inHeading > 0) {
    RTB_F_PutNumber(context, "\\outlinelevel", frame->inHeading - 1);
    RTB_F_PutNumber(context, "\\level", frame->inHeading);
  }
  if (!s->compensation) {
    if (p->keepLines >= 2) RTB_F_PutString(context, "\\widowctrl");
    if (p->flags & CtmParaKeep) RTB_F_PutString(context, "\\keep");
    if (p->flags & CtmParaKeepNext) RTB_F_PutString(context, "\\keepn");
    if (p->flags & CtmParaSideBySide) RTB_F_PutString(context, "\\sbys");
  }
  int16_t alignment = p->alignment;
  if (frame->enhancements & (1u << (CtmEnhCentred - CtmEnhPlain))) alignment = CtmAlignCentred;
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
  if (!missing(p->spaceAfter)) RTB_F_PutNumber(context, "\\sa", p->spaceAfter < 0 ? 0 : RTB_F_Twips(p->spaceAfter));
  if (!(p->flags & CtmParaAutoLeading) && !missing(p->leading) && p->leading > 0) {
    bool atLeast = frame->inTable || holdsPictureOrTable(context, node->subTree, 0);
    int32_t twips = RTB_F_Twips(p->leading);
    RTB_F_PutNumber(context, "\\sl", atLeast ? twips : -twips);
  }
  if (!ownTabs(node)) RTB_F_Tabs(context, frame);
  RTB_F_FormattingInForce(context, frame);
  RTB_F_NewLine(context);
  s->afterTable = 0;
  s->textSincePar = 0;
  RTB_F_Walk(context, node->subTree, frame);
  if (!container) {
    // A table that closed the paragraph ended its last row: a \par would add an empty paragraph.
    if (!s->afterTable) RTB_F_PutString(context, "\\par");
    s->textSincePar = 0;
    s->afterTable = 0;
  }
}

// ---- The walk ----

static bool sameFont(const CtmFont* a, const CtmFont* b) {
  if (!a || !b) return false;
  if (a->size != b->size || a->width != b->width || (a->flags & 3) != (b->flags & 3)) return false;
  if (!a->name || !b->name) return a->name == b->name;
  return std::strcmp(a->name, b->name) == 0;
}

static bool hasWords(int16_t code) {
  return code == CtmEnhPlain || (code >= CtmEnhCapitals && code <= CtmEnhHidden);
}

// Inside a paragraph a formatting node's words stand in a group around its subtree; outside one
// they are kept in the frame and written after each \plain below.
static void inGroup(CnvContext* context, const CtmNode* node, RtbFrame* frame, void (*words)(CnvContext*, RtbFrame*)) {
  if (!frame->paragraph) {
    RTB_F_Walk(context, node->subTree, frame);
    return;
  }
  RTB_F_PutString(context, "{");
  words(context, frame);
  RTB_F_Walk(context, node->subTree, frame);
  RTB_F_PutString(context, "}");
}

static void languageWords(CnvContext* context, RtbFrame* frame) { RTB_F_Language(context, frame->language); }

void RTB_F_WalkChildren(CnvContext* context, const CtmNode* node, const RtbFrame* frame) {
  if (node->opcode == CtmOpBlock && node->object) {
    for (const CtmEntry* e = static_cast<const CtmBlock*>(node->object)->head; e; e = e->next)
      if (e->node) RTB_F_Walk(context, e->node, frame);
  }
  RTB_F_Walk(context, node->subTree, frame);
}

void RTB_F_Walk(CnvContext* context, const CtmNode* node, const RtbFrame* parent) {
  if (!node) return;
  RtbState* s = RTB_F_State(context);
  RtbFrame frame = *parent;
  frame.parent = parent;
  void* object = node->object;
  switch (node->opcode) {
    case CtmOpParagraph: RTB_F_Paragraph(context, node, &frame); return;
    case CtmOpBlock: RTB_F_WalkChildren(context, node, &frame); return;
    case CtmOpText: RTB_F_Text(context, node, &frame); break;
    case CtmOpFont: {
      auto* f = static_cast<const CtmFont*>(object);
      const CtmFont* before = frame.font;
      if (f) frame.font = f;
      // The same font as the one in force changes nothing: no group is needed.
      if (frame.paragraph && (!f || sameFont(before, f))) break;
      inGroup(context, node, &frame, RTB_F_Font);
      return;
    }
    case CtmOpEnhancement: {
      int16_t code = object ? static_cast<const CtmEnhancement*>(object)->code : 0;
      uint32_t before = frame.enhancements;
      if (code == CtmEnhPlain) frame.enhancements = 0;
      else if (code > CtmEnhPlain && code < CtmEnhPlain + 32) frame.enhancements |= 1u << (code - CtmEnhPlain);
      if (code == CtmEnhCentred && frame.paragraph) {
        RTB_F_PutString(context, "\\qc");
        break;
      }
      if (code == CtmEnhCentred) break;
      // Plain text where nothing is in force, or a code that RTF has no word for, needs no group.
      if (!frame.paragraph || (code == CtmEnhPlain && !(before & ~(1u << (CtmEnhCentred - CtmEnhPlain)))) ||
          !hasWords(code))
        break;
      RTB_F_PutString(context, "{");
      RTB_F_EnhancementWords(context, code);
      RTB_F_Walk(context, node->subTree, &frame);
      RTB_F_PutString(context, "}");
      return;
    }
    case CtmOpLanguage:
      if (object) frame.language = static_cast<const CtmLanguage*>(object)->code;
      inGroup(context, node, &frame, languageWords);
      return;
    case CtmOpCharSet:
      if (object) frame.charSet = static_cast<const CtmCharSet*>(object)->code;
      if (frame.charSet == CtmCharSetDecTech)
        frame.table = s->target == RtbMacintosh ? RTB_MacintoshDecTechTable : RTB_WindowsDecTechTable;
      else if (frame.charSet == CtmCharSetSymbol && s->target == RtbMacintosh)
        frame.table = RTB_MacintoshSymbolTable;
      break;
    case CtmOpTabLayout:
      frame.tabs = node;
      if (frame.paragraph) RTB_F_Tabs(context, &frame);
      break;
    case CtmOpImage: RTB_F_Picture(context, node, &frame); break;
    case CtmOpBreak: RTB_F_Break(context, node, &frame); break;
    case CtmOpFootnote: RTB_F_Footnote(context, node, &frame); return;
    case CtmOpPageLayout: RTB_F_Section(context, node, &frame); break;
    case CtmOpWindow: RTB_F_Window(context, node, &frame); return;
    case CtmOpVarRef: RTB_F_Computed(context, node, &frame); break;
    case CtmOpHeaderLevel: RTB_F_HeaderLevel(context, node, &frame); return;
    case CtmOpIndexEntry: RTB_F_IndexEntry(context, node, &frame); break;
    case CtmOpTable: RTB_F_Table(context, node, &frame); return;
    case CtmOpSubtreeDescriptor: RTB_F_Info(context, node); break;
    case CtmOpCell:  // a Cell outside a table: its content is written in place
    case CtmOpNull:
    case CtmOpEmpty:
    case CtmOpVarDef:
    case CtmOpStyleDescriptor:
    case CtmOpStyleReference: break;
    default: CMS_F_Signal(context, &RTB__UNKNOPC, CTM_F_OpcodeName(node->opcode)); break;
  }
  RTB_F_Walk(context, node->subTree, &frame);
}
