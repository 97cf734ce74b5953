// Test helper: what a Word 5 document's tree says, as lines to compare across a conversion through the kernel.
#pragma once
#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "allg/ctm.h"
#include "tests/support/tree_print.h"

// The body as lines: a paragraph with its heading level and stops, its text under the font, underline and
// hidden in force. Page breaks are kept apart by place, and running heads are kept apart, one line per role, pages and text.
// Stops that are the regular grid of one width count as none: the kernel hands the stops in force to
// every paragraph. Capitals and small capitals carry no rendition through the kernel: the front end hands
// out capitals as upper-case text and small capitals as plain text, so text under either is compared
// upper-cased and neither is an attribute.
struct W5Projection {
  std::vector<std::string> body;
  std::set<std::string> heads;
  std::vector<size_t> pageBreaks;  // the body line each page break stands before
  int sections = 0;

  struct Attributes {
    std::string font;
    bool underline = false, hidden = false, capitals = false;
    int32_t level = -1;          // heading level waiting for its paragraph
    std::string stops;           // stops waiting for their paragraph
    std::string head;            // "role/pages" inside a running head
  };

  std::string shown;  // attributes of the text being gathered
  std::string text;
  bool paragraphs = true;
  std::vector<std::string>* out = &body;
  std::string headText;
  std::string lastFont;  // the name of the last font other than DECtech

  static std::string stopsOf(const CtmNode* n) {
    auto* t = static_cast<const CtmTabLayout*>(n->object);
    if (!t || t->count <= 0 || !t->stops) return "";
    bool grid = t->stops[0].position > 0;
    std::ostringstream s;
    for (int32_t i = 0; i < t->count; ++i) {
      const CtmTabStop& stop = t->stops[i];
      // Measures within a twip are one stop: the format keeps twips.
      int32_t twips = stop.position / 50;
      if (twips != (t->stops[0].position / 50) * (i + 1) || stop.alignment != CtmAlignLeft || stop.leader) grid = false;
      s << " " << twips << "/" << stop.alignment << "/" << static_cast<int>(stop.leader);
    }
    return grid ? "" : s.str();
  }

  void flush() {
    if (!text.empty()) {
      std::string line = "  {" + shown + "} " + TEST_F_Quote(text);
      if (out == &body) body.push_back(line);
      else headText += line;
    }
    text.clear();
  }

  void emit(const std::string& line) {
    flush();
    if (out == &body) body.push_back(line);
    else headText += " | " + line;
  }

  void walk(const CtmNode* n, Attributes a, bool root) {
    const CtmNode* previous = nullptr;
    for (; n; previous = n, n = n->subTree) {
      switch (n->opcode) {
        case CtmOpBlock:
          for (int32_t i = 0; i < CTM_F_BlockLength(nullptr, const_cast<CtmNode*>(n)); ++i)
            walk(CTM_F_BlockElement(nullptr, const_cast<CtmNode*>(n), i), a, false);
          break;
        case CtmOpFont: {
          auto* f = static_cast<const CtmFont*>(n->object);
          std::string name = f && f->name ? f->name : "";
          // The DEC technical characters stand in the font of the text before them, at their own size.
          if (name == "DECtech") name = lastFont;
          else lastFont = name;
          if (f) {
            std::ostringstream s;
            s << name << " " << f->size << ((f->flags & CtmFontBold) ? " bold" : "") << ((f->flags & CtmFontItalic) ? " italic" : "");
            a.font = s.str();
          }
          break;
        }
        case CtmOpEnhancement: {
          int16_t code = n->object ? static_cast<const CtmEnhancement*>(n->object)->code : 0;
          if (code == CtmEnhPlain) a.underline = a.hidden = a.capitals = false;
          if (code == CtmEnhUnderline) a.underline = true;
          if (code == CtmEnhHidden) a.hidden = true;
          if (code == CtmEnhCapitals || code == CtmEnhSmallCapitals) a.capitals = true;
          break;
        }
        case CtmOpHeaderLevel:
          a.level = n->object ? static_cast<const CtmHeaderLevel*>(n->object)->level : -1;
          break;
        case CtmOpTabLayout:
          // Stops below a paragraph were taken with it.
          if (!root && !(previous && previous->opcode == CtmOpParagraph)) a.stops = stopsOf(n);
          break;
        case CtmOpParagraph: {
          std::string stops = a.stops;
          if (n->subTree && n->subTree->opcode == CtmOpTabLayout) stops = stopsOf(n->subTree);
          std::string line = "P";
          if (a.level > 0) line += " level=" + std::to_string(a.level);
          if (!stops.empty()) line += " stops=" + stops;
          if (paragraphs || line != "P") emit(line);
          a.level = -1;
          a.stops.clear();
          break;
        }
        case CtmOpPageLayout: ++sections; break;
        case CtmOpWindow: {
          auto* w = static_cast<const CtmWindow*>(n->object);
          if (!w || out != &body) return;
          // The body's text goes on around a head: the back end puts heads where a page begins.
          std::string bodyText = text, bodyShown = shown;
          text.clear();
          shown.clear();
          out = nullptr;
          headText = "head role=" + std::to_string(w->role) + " pages=" + std::to_string(w->pageKind);
          Attributes inner = a;
          walk(n->subTree, inner, false);
          flush();
          // A head with no text (the blank first page a reader makes) says nothing to compare.
          if (headText.find('{') != std::string::npos || headText.find("[var") != std::string::npos) heads.insert(headText);
          out = &body;
          text = bodyText;
          shown = bodyShown;
          return;
        }
        case CtmOpText: {
          auto* t = static_cast<const CtmText*>(n->object);
          std::string now = a.font + (a.underline ? " underline" : "") + (a.hidden ? " hidden" : "");
          if (now != shown) {
            flush();
            shown = now;
          }
          if (t && t->text) {
            std::string piece(t->text, static_cast<size_t>(t->length > 0 ? t->length : 0));
            if (a.capitals)
              for (char& ch : piece) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            text += piece;
          }
          break;
        }
        case CtmOpVarRef: {
          auto* v = static_cast<const CtmVarRef*>(n->object);
          if (v && !v->name) text += "[var " + std::to_string(v->standardVariable) + "]";
          break;
        }
        case CtmOpFootnote:
          emit("note");
          walk(n->subTree, a, false);
          emit("end of note");
          shown.clear();
          return;
        case CtmOpBreak: {
          int16_t code = n->object ? static_cast<const CtmBreak*>(n->object)->code : 0;
          if (code == CtmBrkHardPage) {
            if (out == &body) pageBreaks.push_back(body.size());
            else headText += " | page break";
          } else if (code == CtmBrkTab || code == CtmBrkHardLine) {
            text += code == CtmBrkTab ? "\t" : "\v";
          }
          break;
        }
        default: break;
      }
      root = root && (n->opcode == CtmOpLanguage || n->opcode == CtmOpSubtreeDescriptor);
    }
  }

  // Without paragraphs, only those with a heading level or stops of their own are lines.
  static W5Projection of(const CtmNode* root, bool paragraphs = true) {
    W5Projection p;
    p.paragraphs = paragraphs;
    p.walk(root, {}, true);
    p.flush();
    return p;
  }
};

// Running heads by role and text: which pages a head has depends on the pages the back end made.
inline std::set<std::string> W5_F_HeadsWithoutPages(const std::set<std::string>& heads) {
  std::set<std::string> out;
  for (const std::string& h : heads) {
    size_t pages = h.find(" pages=");
    size_t end = pages == std::string::npos ? pages : h.find(' ', pages + 1);
    out.insert(end == std::string::npos ? h : h.substr(0, pages) + h.substr(end));
  }
  return out;
}

// The first line where two projections part, with a few lines of context; empty when they agree.
inline std::string W5_F_FirstDifference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  if (i == a.size() && i == b.size()) return "";
  std::ostringstream s;
  s << "line " << i << " of " << a.size() << " / " << b.size() << "\n";
  for (size_t k = i >= 3 ? i - 3 : 0; k < i + 4; ++k) {
    s << "  source : " << (k < a.size() ? a[k] : "(end)") << "\n";
    s << "  written: " << (k < b.size() ? b[k] : "(end)") << "\n";
  }
  return s.str();
}
