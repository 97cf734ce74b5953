// Test helper: a line-per-item summary of a tree's content, for comparing the trees of two reads.
#pragma once
#include <string>

#include "allg/ctm.h"

struct SummaryState {
  std::string font;  // name, size and flags of the nearest Font
  std::string enhancements;
  std::string where;  // "", "footnote", "header", "footer"
  int32_t tabStops = -1;
};

// One line per paragraph, text run, break, footnote, window and heading; each text carries its font,
// enhancements and place.
inline void summarize(CnvContext* c, CtmNode* n, SummaryState s, std::string& out, int depth = 0) {
  if (!n || depth > 400) return;
  char line[256];
  switch (n->opcode) {
    case CtmOpParagraph: {
      auto* p = static_cast<CtmParagraph*>(n->object);
      std::snprintf(line, sizeof line, "%sparagraph align=%d\n", s.where.c_str(), p ? p->alignment : -1);
      out += line;
      break;
    }
    case CtmOpFont: {
      auto* f = static_cast<CtmFont*>(n->object);
      if (f) {
        std::snprintf(line, sizeof line, "%s %d%s%s", f->name ? f->name : "?", f->size,
                      f->flags & CtmFontBold ? " bold" : "", f->flags & CtmFontItalic ? " italic" : "");
        s.font = line;
      }
      break;
    }
    case CtmOpEnhancement:
      if (n->object) s.enhancements += " " + std::to_string(static_cast<CtmEnhancement*>(n->object)->code);
      break;
    case CtmOpText: {
      auto* t = static_cast<CtmText*>(n->object);
      if (t && t->text && t->length > 0) {
        out += s.where + "text [" + s.font + s.enhancements + "] \"" +
               std::string(t->text, static_cast<size_t>(t->length)) + "\"\n";
      }
      break;
    }
    case CtmOpBreak:
      if (n->object) out += s.where + "break " + std::to_string(static_cast<CtmBreak*>(n->object)->code) + "\n";
      break;
    case CtmOpFootnote:
      s.where = "footnote: ";
      out += "footnote\n";
      break;
    case CtmOpWindow: {
      auto* w = static_cast<CtmWindow*>(n->object);
      s.where = w && w->role == 1 ? "header: " : "footer: ";
      std::snprintf(line, sizeof line, "window role=%d pageKind=%d\n", w ? w->role : 0, w ? w->pageKind : 0);
      out += line;
      break;
    }
    case CtmOpHeaderLevel:
      out += "heading " + std::to_string(static_cast<CtmHeaderLevel*>(n->object)->level) + "\n";
      break;
    default: break;
  }
  if (n->opcode == CtmOpBlock)
    for (int32_t i = 0; i < CTM_F_BlockLength(c, n); ++i) summarize(c, CTM_F_BlockElement(c, n, i), s, out, depth + 1);
  summarize(c, n->subTree, s, out, depth + 1);
}

// Joins the text lines that follow each other with the same font, enhancements and place: how a text is
// cut into Text nodes (at the source's soft returns, around extended characters) is the reader's matter.
inline std::string mergeRuns(const std::string& summary) {
  std::string out, lastHead, lastText;
  auto flush = [&] {
    if (!lastHead.empty()) out += lastHead + "\"" + lastText + "\"\n";
    lastHead.clear(), lastText.clear();
  };
  size_t at = 0;
  while (at < summary.size()) {
    size_t end = summary.find('\n', at);
    std::string line = summary.substr(at, end - at);
    at = end + 1;
    size_t quote = line.find("] \"");
    if (line.find("text [") != std::string::npos && quote != std::string::npos) {
      std::string head = line.substr(0, quote + 2), text = line.substr(quote + 3, line.size() - quote - 4);
      if (head != lastHead) flush(), lastHead = head;
      lastText += text;
      continue;
    }
    flush();
    out += line + "\n";
  }
  flush();
  return out;
}
