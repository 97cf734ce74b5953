// RTF writer: page setup and sections, header and footer groups, and breaks.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "allg/cbo.h"
#include "allg/cms.h"
#include "rtf/rtb_int.h"

static bool missing(int32_t v) { return v == CtmMissing32; }
static int32_t twips(int32_t v) { return RTB_F_Twips(v); }

// The left and right margins and the gutter of a layout, the right one from the text width.
struct Margins {
  int32_t left, right, gutter;
  bool haveLeft, haveRight, haveGutter;
};

static Margins marginsOf(const CtmNode* node, const CtmPageLayout* p) {
  Margins m{0, 0, 0, false, false, false};
  const CtmPageLayout* pair = nullptr;
  if (node->subTree && node->subTree->opcode == CtmOpPageLayout && node->subTree->object)
    pair = static_cast<const CtmPageLayout*>(node->subTree->object);
  int32_t left = p->leftMargin;
  if (!missing(left)) {
    m.left = left, m.haveLeft = true;
    if (pair && !missing(pair->leftMargin)) {
      // Facing pages: the smaller margin outside, the difference as the gutter.
      m.left = left < pair->leftMargin ? left : pair->leftMargin;
      int32_t difference = left > pair->leftMargin ? left - pair->leftMargin : pair->leftMargin - left;
      m.gutter = difference ? difference : (missing(p->gutter) ? 0 : p->gutter);
      m.haveGutter = true;
    }
    if (!missing(p->pageWidth) && !missing(p->textWidth)) {
      m.right = p->pageWidth - left - p->textWidth;
      m.haveRight = true;
    }
  }
  if (!pair && !missing(p->gutter)) m.gutter = p->gutter, m.haveGutter = true;
  return m;
}

static int32_t bottomOf(const CtmPageLayout* p) {
  if (missing(p->pageHeight) || missing(p->topMargin) || missing(p->textHeight)) return CtmMissing32;
  return p->pageHeight - p->topMargin - p->textHeight;
}

// The header and footer distance: half of the bottom margin, as no window says otherwise.
static int32_t distanceOf(const CtmPageLayout* p) {
  int32_t bottom = bottomOf(p);
  return missing(bottom) || bottom < 0 ? 720 : twips(bottom / 2);
}

static void lineNumbering(CnvContext* context, const CtmPageLayout* p) {
  if (!missing(p->columnSpacing) && p->columnSpacing >= 0) RTB_F_PutNumber(context, "\\colsx", twips(p->columnSpacing));
  if (p->lineNumberStart > 0) RTB_F_PutNumber(context, "\\linestarts", p->lineNumberStart);
  if (!missing(p->lineNumberDistance) && p->lineNumberDistance >= 0)
    RTB_F_PutNumber(context, "\\linex", twips(p->lineNumberDistance));
  if (p->columns > 0) RTB_F_PutNumber(context, "\\cols", p->columns);
  if (p->pageFlags & CtmPageRestartLineNumbers) RTB_F_PutString(context, "\\linerestart");
  else RTB_F_PutNumber(context, "\\linemod", 0);
}

// Whether a section's page block holds header and footer windows.
static void windowsOf(const CtmNode* node, const CtmPageLayout* p, bool* header, bool* footer);
static bool isFooter(const CtmWindow* w, const CtmPageLayout* p) {
  if (w->role == 2) return true;
  if (w->role == 1) return false;
  if (!p || missing(p->pageHeight) || missing(w->vertical)) return false;
  return twips(w->vertical) > twips(p->pageHeight) / 2;
}

static void windowsOf(const CtmNode* node, const CtmPageLayout* p, bool* header, bool* footer) {
  *header = *footer = false;
  for (const CtmNode* n = node->subTree; n; n = n->opcode == CtmOpBlock ? nullptr : n->subTree) {
    if (n->opcode != CtmOpBlock) continue;
    for (const CtmEntry* e = static_cast<const CtmBlock*>(n->object)->head; e; e = e->next) {
      if (!e->node || e->node->opcode != CtmOpWindow || !e->node->object) continue;
      auto* w = static_cast<const CtmWindow*>(e->node->object);
      if (w->role == 0) continue;
      (isFooter(w, p) ? *footer : *header) = true;
    }
  }
}

// The page words of a section after the first.
static void sectionPage(CnvContext* context, const CtmNode* node, const CtmPageLayout* p) {
  if (RTB_F_State(context)->level <= 1) return;
  Margins m = node ? marginsOf(node, p) : Margins{p->leftMargin, 0, 0, !missing(p->leftMargin), false, false};
  if (!node && m.haveLeft && !missing(p->pageWidth) && !missing(p->textWidth))
    m.right = p->pageWidth - p->leftMargin - p->textWidth, m.haveRight = true;
  int32_t bottom = bottomOf(p);
  if (!missing(p->pageWidth)) RTB_F_PutNumber(context, "\\pgwsxn", twips(p->pageWidth));
  if (!missing(p->pageHeight)) RTB_F_PutNumber(context, "\\pghsxn", twips(p->pageHeight));
  if (m.haveLeft) RTB_F_PutNumber(context, "\\marglsxn", twips(m.left));
  if (m.haveRight) RTB_F_PutNumber(context, "\\margrsxn", twips(m.right < 0 ? 0 : m.right));
  if (!missing(p->topMargin)) RTB_F_PutNumber(context, "\\margtsxn", p->topMargin < 0 ? 0 : twips(p->topMargin));
  if (!missing(bottom)) RTB_F_PutNumber(context, "\\margbsxn", bottom < 0 ? 0 : twips(bottom));
  if (m.haveGutter) RTB_F_PutNumber(context, "\\guttersxn", twips(m.gutter));
}

static void emptyGroup(CnvContext* context, const char* word, int16_t paragraphs) {
  RTB_F_NewLine(context);
  RTB_F_PutString(context, "{");
  RTB_F_PutString(context, word);
  for (int16_t i = 0; i < paragraphs; ++i) RTB_F_PutString(context, "\\pard\\par");
  RTB_F_PutString(context, "}");
}

const CtmNode* RTB_F_Section(CnvContext* context, const CtmNode* node, const RtbInForce* inForce) {
  RtbState* s = RTB_F_State(context);
  auto* p = static_cast<const CtmPageLayout*>(node->object);
  // A section never starts inside a note, a cell, a header or a heading.
  if (!p || inForce->inNote || inForce->inTable || inForce->inWindow || inForce->paragraph) return node->subTree;
  Margins m = marginsOf(node, p);
  int32_t bottom = bottomOf(p);
  bool pair = node->subTree && node->subTree->opcode == CtmOpPageLayout;
  if (!s->firstLayoutWritten) {
    s->firstLayoutWritten = 1;
    s->firstLayout = p;
    if (!missing(p->pageWidth)) RTB_F_PutNumber(context, "\\paperw", twips(p->pageWidth));
    if (!missing(p->pageHeight)) RTB_F_PutNumber(context, "\\paperh", twips(p->pageHeight));
    if (m.haveLeft) RTB_F_PutNumber(context, "\\margl", twips(m.left));
    if (m.haveRight) RTB_F_PutNumber(context, "\\margr", twips(m.right < 0 ? 0 : m.right));
    if (m.haveGutter) RTB_F_PutNumber(context, "\\gutter", twips(m.gutter));
    if (!missing(p->topMargin)) RTB_F_PutNumber(context, "\\margt", p->topMargin < 0 ? 0 : twips(p->topMargin));
    if (!missing(bottom)) RTB_F_PutNumber(context, "\\margb", bottom < 0 ? 0 : twips(bottom));
    if ((p->pageKind == 2 || p->pageKind == 3) && pair) {
      RTB_F_PutString(context, "\\facingp");
      s->facingPages = 1;
    }
    // \sectd resets the section's words: they come after it.
    RTB_F_PutString(context, "\\sectd");
  } else {
    RTB_F_NewLine(context);
    RTB_F_PutString(context, "\\sect\\sectd\\sbkpage");
    sectionPage(context, node, p);
  }
  lineNumbering(context, p);
  if (s->firstLayout == p) {
    switch (p->pageKind) {
      case 1: RTB_F_PutString(context, "\\sbkpage"); break;
      case 2: RTB_F_PutString(context, pair ? "\\sbkpage" : "\\sbkodd"); break;
      case 3: RTB_F_PutString(context, pair ? "\\sbkpage" : "\\sbkeven"); break;
      default: break;
    }
  }
  if (s->level >= 3) RTB_F_PutString(context, "\\ftnnar");
  if (s->level > 1 && p->orientation == 1) RTB_F_PutString(context, "\\lndscpsxn");
  s->headerY = s->footerY = distanceOf(p);
  RTB_F_PutNumber(context, "\\headery", s->headerY);
  RTB_F_PutNumber(context, "\\footery", s->footerY);
  RTB_F_PutString(context, "\\endnhere");
  RTB_F_NewLine(context);
  // A section without a header of its own must not show the previous one.
  bool header = false, footer = false;
  windowsOf(node, p, &header, &footer);
  if (s->currentLayout) {
    if (!header && s->sectionHeaders) emptyGroup(context, "\\header", s->headerParagraphs);
    if (!footer && s->sectionFooters) emptyGroup(context, "\\footer", s->footerParagraphs);
  }
  s->currentLayout = p;
  s->sectionHeaders = header ? 1 : 0;
  s->sectionFooters = footer ? 1 : 0;
  if (header) s->headerParagraphs = 0;
  if (footer) s->footerParagraphs = 0;
  std::memset(s->capture, 0, sizeof s->capture);
  s->compensation = 0;
  return node->subTree;
}

// Lines of a window: its paragraphs and line-making breaks.
static int32_t linesOf(const CtmNode* node, int32_t depth) {
  int32_t lines = 0;
  for (; node && depth < 64; node = node->subTree, ++depth) {
    if (node->opcode == CtmOpParagraph) ++lines;
    if (node->opcode == CtmOpBreak && node->object) {
      int16_t c = static_cast<const CtmBreak*>(node->object)->code;
      if (c == CtmBrkColumn || c == CtmBrkSoftLine || c == CtmBrkHardLine || c == CtmBrkOptionalHyphen) ++lines;
    }
    if (node->opcode == CtmOpBlock)
      for (const CtmEntry* e = static_cast<const CtmBlock*>(node->object)->head; e; e = e->next)
        lines += linesOf(e->node, depth + 1);
  }
  return lines;
}

static const CtmWindow* windowOf(const CtmNode* node) {
  return node && node->opcode == CtmOpWindow ? static_cast<const CtmWindow*>(node->object) : nullptr;
}

// The entries of the page block a window stands in, or null.
static const CtmEntry* pageBlockOf(const CtmNode* node) {
  const CtmNode* block = node->superTree;
  if (!block || block->opcode != CtmOpBlock || !block->object) return nullptr;
  auto* b = static_cast<const CtmBlock*>(block->object);
  return b->blockOpcode == CtmBlkPage ? b->head : nullptr;
}

enum : int16_t { PagesAll = 1, PagesRight = 2, PagesLeft = 3, PagesFirst = 4 };

// The pages a window's group is for. With facing pages RTF's header of all pages is the right pages'
// one: beside a head of right pages of its role, a head of all pages takes the left pages.
static int16_t pagesOf(const RtbState* s, const CtmNode* node) {
  const CtmWindow* w = windowOf(node);
  int16_t pages = w->pageKind >= PagesRight && w->pageKind <= PagesFirst ? w->pageKind : int16_t{PagesAll};
  if (pages != PagesAll) return pages;
  bool footer = isFooter(w, s->currentLayout), right = false, left = false;
  for (const CtmEntry* e = pageBlockOf(node); e; e = e->next)
    if (const CtmWindow* o = windowOf(e->node); o && o->role != 0 && isFooter(o, s->currentLayout) == footer) {
      right = right || o->pageKind == PagesRight;
      left = left || o->pageKind == PagesLeft;
    }
  return right && !left ? PagesLeft : PagesAll;
}

// The header or footer group a window of a page block is written in: its role and its pages, or -1 for
// a window that writes no group.
static int32_t groupOf(const RtbState* s, const CtmNode* node) {
  const CtmWindow* w = windowOf(node);
  if (!w || w->role == 0 || (s->target == RtbMacintosh && linesOf(node->subTree, 0) == 0)) return -1;
  return (isFooter(w, s->currentLayout) ? 8 : 0) + pagesOf(s, node);
}

// The windows of the page block after this one that share its group. RTF has one header and one footer
// for each kind of page: heads of the same pages are written in one group, the first one's.
static std::vector<const CtmNode*> groupMates(const RtbState* s, const CtmNode* node, bool* follower) {
  std::vector<const CtmNode*> mates;
  *follower = false;
  int32_t group = groupOf(s, node);
  bool after = false;
  for (const CtmEntry* e = pageBlockOf(node); e; e = e->next) {
    if (e->node == node) {
      after = true;
    } else if (group >= 0 && groupOf(s, e->node) == group) {
      if (!after) *follower = true;
      else mates.push_back(e->node);
    }
  }
  return mates;
}

const CtmNode* RTB_F_Window(CnvContext* context, const CtmNode* node, const RtbInForce* inForce) {
  RtbState* s = RTB_F_State(context);
  auto* w = static_cast<const CtmWindow*>(node->object);
  if (!w || w->role == 0) return nullptr;
  // A header inside a header, a note or a cell has no place in RTF: its text stays in place.
  if (inForce->inWindow || inForce->inNote || inForce->inTable) return node->subTree;
  bool follower = false;
  std::vector<const CtmNode*> mates = groupMates(s, node, &follower);
  // Written with the first window of its group.
  if (follower) return nullptr;
  const CtmPageLayout* page = s->currentLayout;
  bool footer = isFooter(w, page);
  int32_t lines = linesOf(node->subTree, 0);
  if (lines == 0 && s->target == RtbMacintosh) {
    // A window without lines only places the page number, which the Macintosh target can say.
    if (!missing(w->horizontal)) RTB_F_PutNumber(context, "\\pgnx", twips(w->horizontal));
    if (!missing(w->vertical)) RTB_F_PutNumber(context, "\\pgny", twips(w->vertical));
    return nullptr;
  }
  for (const CtmNode* mate : mates) lines += linesOf(mate->subTree, 0);
  if (lines < 1) lines = 1;
  int32_t pageHeight = page && !missing(page->pageHeight) ? twips(page->pageHeight) : 15840;
  if (!missing(w->vertical)) {
    if (footer) {
      int32_t y = pageHeight - twips(w->vertical) - lines * s->defaultSize * 10;
      if (y < 0) y = 0;
      if (y != s->footerY) RTB_F_PutNumber(context, "\\footery", y);
      s->footerY = y;
    } else {
      int32_t y = twips(w->vertical);
      if (y != s->headerY) RTB_F_PutNumber(context, "\\headery", y);
      s->headerY = y;
    }
  }
  // \titlepg is a word of the section: it stands before the group. Left and right pages differ only
  // in a document of facing pages.
  int16_t pages = pagesOf(s, node);
  if (pages == PagesFirst) RTB_F_PutString(context, "\\titlepg");
  if ((pages == PagesRight || pages == PagesLeft) && !s->facingPages) {
    RTB_F_PutString(context, "\\facingp");
    s->facingPages = 1;
  }
  RTB_F_NewLine(context);
  RTB_F_PutString(context, "{");
  const char* word = nullptr;
  switch (pages) {
    case PagesRight: word = footer ? "\\footerr" : "\\headerr"; break;
    case PagesLeft: word = footer ? "\\footerl" : "\\headerl"; break;
    case PagesFirst: word = footer ? "\\footerf" : "\\headerf"; break;
    default: word = footer ? "\\footer" : "\\header"; break;
  }
  RTB_F_PutString(context, word);
  // The group is kept as written, to be written again at the headings whose text it shows.
  RtbCapture& capture = s->capture[footer ? 1 : 0];
  std::memset(&capture, 0, sizeof capture);
  capture.on = 1;
  if (footer) s->sectionFooters = 1, s->countingFooter = 1, s->footerParagraphs = 0;
  else s->sectionHeaders = 1, s->countingHeader = 1, s->headerParagraphs = 0;
  // The window's paragraphs keep their place on the page: their indents count from its left edge.
  if (page && !missing(w->horizontal) && !missing(page->leftMargin)) {
    s->compensation = 1;
    s->compensationLeft = w->horizontal - page->leftMargin;
    s->compensationRight = missing(page->textWidth) || missing(w->width)
                               ? 0
                               : page->leftMargin + page->textWidth - w->horizontal - w->width;
  }
  RtbInForce text = *inForce;
  text.inWindow = 1;
  text.inHeading = 0;
  text.paragraph = nullptr;
  text.paragraphs = nullptr;
  RtbFrame* frame = RTB_F_PushFrame(context, RtbFrameWindow, node, &text);
  if (!frame) return nullptr;
  frame->footer = footer ? 1 : 0;
  frame->savedText = s->textSincePar;
  frame->group = groupOf(s, node);
  for (const CtmEntry* e = pageBlockOf(node); e && !frame->mate; e = e->next)
    if (e->node == node) frame->mate = e;
  return node->subTree;
}

const CtmNode* RTB_F_NextMate(CnvContext* context, RtbFrame* frame) {
  RtbState* s = RTB_F_State(context);
  // The text before ends its paragraph inside the group.
  if (s->textSincePar) RTB_F_PutString(context, "\\par");
  if (frame->group < 0) return nullptr;
  while (frame->mate && (frame->mate = frame->mate->next) != nullptr)
    if (groupOf(s, frame->mate->node) == frame->group) return frame->mate->node;
  return nullptr;
}

void RTB_F_EndWindow(CnvContext* context, RtbFrame* frame) {
  RtbState* s = RTB_F_State(context);
  s->textSincePar = frame->savedText;
  s->capture[frame->footer].on = 0;
  RTB_F_PutString(context, "}");
  RTB_F_NewLine(context);
  s->countingHeader = s->countingFooter = 0;
  s->compensation = 0;
}

const CtmNode* RTB_F_Break(CnvContext* context, const CtmNode* node, RtbInForce* inForce) {
  RtbState* s = RTB_F_State(context);
  auto* b = static_cast<const CtmBreak*>(node->object);
  if (!b) return node->subTree;
  switch (b->code) {
    case CtmBrkHardPage:
      if (RTB_F_BreakToNextPart(context, node, inForce)) break;
      RTB_F_PutString(context, "\\page");
      RTB_F_NewLine(context);
      break;
    case CtmBrkColumn: RTB_F_PutString(context, "\\column"); break;
    case CtmBrkHardHyphenMark: s->hardHyphen = static_cast<int16_t>(!s->hardHyphen); break;
    case CtmBrkOptionalHyphen: RTB_F_PutString(context, "\\-"); break;
    case CtmBrkTab: RTB_F_PutString(context, "\\tab"); break;
    case CtmBrkNonBreakingSpace: RTB_F_PutString(context, "\\~"); break;
    case CtmBrkHardLine: {
      const CtmParagraph* p = inForce->paragraph;
      bool aligned = p && (p->alignment == CtmAlignCentred || p->alignment == CtmAlignJustified);
      if (s->noAlignLineBreak && aligned && !inForce->inWindow && !inForce->inNote && !inForce->inTable &&
          inForce->paragraph == s->lastBodyParagraph) {
        // Word would stretch a justified line or misplace a centred one at \line: a new paragraph instead.
        RTB_F_PutString(context, "\\sa0\\par");
        RTB_F_PutString(context, "\\pard\\plain");
        RTB_F_PutString(context, p->alignment == CtmAlignCentred ? "\\qc" : "\\qj");
        if (p->keepLines >= 2) RTB_F_PutString(context, "\\widowctrl");
        if (p->flags & CtmParaKeep) RTB_F_PutString(context, "\\keep");
        if (p->flags & CtmParaKeepNext) RTB_F_PutString(context, "\\keepn");
        if (!missing(p->leftIndent)) RTB_F_PutNumber(context, "\\li", twips(p->leftIndent));
        if (!missing(p->rightIndent)) RTB_F_PutNumber(context, "\\ri", twips(p->rightIndent));
        RTB_F_PutNumber(context, "\\fi", 0);
        RTB_F_PutNumber(context, "\\sb", 0);
        if (!missing(p->spaceAfter)) RTB_F_PutNumber(context, "\\sa", p->spaceAfter < 0 ? 0 : twips(p->spaceAfter));
        if (!(p->flags & CtmParaAutoLeading) && !missing(p->leading) && p->leading > 0)
          RTB_F_PutNumber(context, "\\sl", -twips(p->leading));
        RTB_F_Tabs(context, inForce);
        RTB_F_FormattingInForce(context, inForce);
      } else {
        RTB_F_PutString(context, "\\line");
        RTB_F_NewLine(context);
      }
      break;
    }
    default: break;
  }
  return node->subTree;
}

// The text of a heading as its Text nodes write it, escaped; false when it does not fit.
static bool headingText(CnvContext* context, const CtmNode* n, std::string& out, int32_t depth) {
  for (; n && depth < 64; n = n->subTree, ++depth) {
    if (n->opcode == CtmOpText && n->object) {
      auto* t = static_cast<const CtmText*>(n->object);
      RtbCharTable table = RTB_F_PlainTable(context);
      for (int32_t i = 0; t->text && i < t->length; ++i) {
        uint8_t b = static_cast<uint8_t>(t->text[i]);
        if (b >= 0x80) b = table[b - 0x80];
        char piece[5];
        if (b >= 0x80 || b < 0x20 || b == '\\' || b == '{' || b == '}') std::snprintf(piece, sizeof piece, "\\'%02x", b);
        else piece[0] = static_cast<char>(b), piece[1] = 0;
        out += piece;
      }
    }
    if (n->opcode == CtmOpBlock && n->object)
      for (const CtmEntry* e = static_cast<const CtmBlock*>(n->object)->head; e; e = e->next)
        if (!headingText(context, e->node, out, depth + 1)) return false;
    if (n->opcode == CtmOpFootnote || n->opcode == CtmOpWindow) return true;
  }
  return out.size() < RtbCaptureSize;
}

void RTB_F_ReplayCaptures(CnvContext* context, const CtmNode* heading, int32_t level) {
  RtbState* s = RTB_F_State(context);
  bool due = false;
  for (const RtbCapture& c : s->capture) due = due || (c.level == level && !c.full && !c.on);
  const CtmPageLayout* p = s->currentLayout;
  if (!due || !p) return;
  std::string text;
  if (!headingText(context, heading->subTree, text, 0)) return;
  // A section of its own that starts on the same page, with the same page words.
  RTB_F_NewLine(context);
  RTB_F_PutString(context, "\\sect\\sectd\\sbknone");
  sectionPage(context, nullptr, p);
  if (s->level > 1 && p->orientation == 1) RTB_F_PutString(context, "\\lndscpsxn");
  RTB_F_PutNumber(context, "\\headery", s->headerY);
  RTB_F_PutNumber(context, "\\footery", s->footerY);
  RTB_F_PutString(context, "\\endnhere");
  RTB_F_NewLine(context);
  for (int i = 0; i < 2; ++i) {
    const RtbCapture& c = s->capture[i];
    if (c.level != level || c.full || c.on) continue;
    RTB_F_PutString(context, i == 0 ? "{\\header" : "{\\footer");
    if (c.count[0]) RTB_F_Put(context, c.text[0], c.count[0]);
    s->delimit = 0;
    if (!text.empty()) RTB_F_Put(context, text.data(), static_cast<uint32_t>(text.size()));
    if (c.count[1]) RTB_F_Put(context, c.text[1], c.count[1]);
    s->delimit = 0;
    RTB_F_PutString(context, "}");
    RTB_F_NewLine(context);
  }
}
