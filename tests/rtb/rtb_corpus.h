// Test helper: the corpus files of a folder, the summary of a tree that a round trip must keep, and the
// words of a text that an independent reader must keep.
#pragma once
#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "allg/ctm.h"
#include "tests/support/tree_print.h"

// The files of ../shared/corpus/<folder>, sorted; empty when the folder is absent.
inline std::vector<std::string> corpusFiles(const std::string& folder, bool* present) {
  std::string dir = std::string(VANDRX_SOURCE_DIR) + "/../shared/corpus/" + folder;
  std::vector<std::string> files;
  DIR* d = opendir(dir.c_str());
  *present = d != nullptr;
  if (!d) return files;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name[0] != '.' && name != "SOURCES.tsv") files.push_back(dir + "/" + name);
  }
  closedir(d);
  std::sort(files.begin(), files.end());
  return files;
}

// One line per paragraph (with its stops), text run (with its font and enhancements), break, picture,
// table cell, footnote, page number and header or footer, in document order.
struct TreeSummary {
  std::vector<std::string> lines;
  std::string run, runKey;

  struct InForce {
    std::string font = "-";
    std::set<int16_t> enhancements;
    std::string tabs;
  };
  int openParagraph = -1;

  void flush() {
    if (!run.empty()) lines.push_back("  " + TEST_F_Quote(run) + " " + runKey);
    run.clear();
  }
  void line(const std::string& l) {
    flush();
    lines.push_back(l);
  }
  void walk(const CtmNode* n, InForce f) {
    if (!n) return;
    switch (n->opcode) {
      case CtmOpFont: {
        auto* o = static_cast<const CtmFont*>(n->object);
        if (o)
          f.font = std::string(o->name ? o->name : "") + "/" + std::to_string(o->size) +
                   (o->flags & CtmFontBold ? "/b" : "") + (o->flags & CtmFontItalic ? "/i" : "");
        break;
      }
      case CtmOpEnhancement: {
        auto* o = static_cast<const CtmEnhancement*>(n->object);
        if (o && o->code == CtmEnhPlain) f.enhancements.clear();
        else if (o) f.enhancements.insert(o->code);
        break;
      }
      case CtmOpTabLayout: {
        // The stops in force, without those a reader supplies where none are set (position missing).
        auto* t = static_cast<const CtmTabLayout*>(n->object);
        f.tabs.clear();
        for (int32_t i = 0; t && t->stops && i < t->count; ++i)
          if (t->stops[i].position != CtmMissing32)
            f.tabs += std::to_string(t->stops[i].position) + "/" + std::to_string(t->stops[i].alignment) + "/" +
                      std::to_string(t->stops[i].leader) + " ";
        break;
      }
      case CtmOpParagraph: {
        auto* p = static_cast<const CtmParagraph*>(n->object);
        openParagraph = static_cast<int>(lines.size()) + (run.empty() ? 0 : 1);
        line(p ? "Paragraph align=" + std::to_string(p->alignment) + " left=" + std::to_string(p->leftIndent) +
                     " first=" + std::to_string(p->firstIndent) + " right=" + std::to_string(p->rightIndent)
               : "Paragraph");
        break;
      }
      case CtmOpText: {
        // The stops in force at a paragraph's first text, wherever its TabLayout stands.
        if (openParagraph >= 0 && openParagraph < static_cast<int>(lines.size()))
          lines[static_cast<size_t>(openParagraph)] += " tabs=" + f.tabs;
        openParagraph = -1;
        auto* t = static_cast<const CtmText*>(n->object);
        std::string key = f.font + " enh=";
        for (int16_t e : f.enhancements) key += std::to_string(e) + ",";
        if (key != runKey) flush();
        runKey = key;
        if (t && t->text) run.append(t->text, static_cast<size_t>(t->length));
        break;
      }
      case CtmOpBreak: line("  Break " + std::to_string(static_cast<const CtmBreak*>(n->object)->code)); break;
      case CtmOpFootnote: line("Footnote"); break;
      case CtmOpTable: line("Table"); break;
      case CtmOpCell: {
        auto* c = static_cast<const CtmCell*>(n->object);
        line("Cell " + std::to_string(c->row) + "," + std::to_string(c->column));
        break;
      }
      case CtmOpVarRef: {
        auto* v = static_cast<const CtmVarRef*>(n->object);
        if (v && v->standardVariable == CtmVarPageNumber) line("  Page");
        break;
      }
      case CtmOpWindow: line("Window"); break;
      case CtmOpImage: {
        auto* i = static_cast<const CtmImage*>(n->object);
        line(std::string("Image ") + (i && i->formatName ? i->formatName : ""));
        break;
      }
      default: break;
    }
    if (n->opcode == CtmOpBlock && n->object)
      for (const CtmEntry* e = static_cast<const CtmBlock*>(n->object)->head; e; e = e->next) walk(e->node, f);
    walk(n->subTree, f);
  }
  static std::vector<std::string> of(const CtmNode* root) {
    TreeSummary s;
    s.walk(root, InForce{});
    s.flush();
    return s.lines;
  }
};

// The text of a tree, paragraphs ended by a newline; with shownOnly, without what readers that show the
// body alone leave out: headers and footers, and hidden text.
inline void treeText(const CtmNode* n, std::string& out, bool shownOnly = false) {
  if (!n) return;
  if (shownOnly && n->opcode == CtmOpWindow) return;
  if (shownOnly && n->opcode == CtmOpEnhancement && n->object &&
      static_cast<const CtmEnhancement*>(n->object)->code == CtmEnhHidden)
    return;
  if (n->opcode == CtmOpText) {
    auto* t = static_cast<const CtmText*>(n->object);
    if (t && t->text) out.append(t->text, static_cast<size_t>(t->length));
  }
  if (n->opcode == CtmOpBreak) out += ' ';
  if (n->opcode == CtmOpParagraph) out += '\n';
  if (n->opcode == CtmOpBlock && n->object)
    for (const CtmEntry* e = static_cast<const CtmBlock*>(n->object)->head; e; e = e->next)
      treeText(e->node, out, shownOnly);
  treeText(n->subTree, out, shownOnly);
  if (n->opcode == CtmOpParagraph) out += '\n';
}

// The words of ASCII letters and digits, in lower case: each reader decodes the bytes from 0x80 by its own
// code page and shows capitals its own way, so those bytes only separate words.
inline std::map<std::string, int> asciiWords(const std::string& text) {
  std::map<std::string, int> words;
  std::string w;
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x80 && std::isalnum(c)) {
      w += static_cast<char>(std::tolower(c));
      continue;
    }
    if (!w.empty()) ++words[w];
    w.clear();
  }
  if (!w.empty()) ++words[w];
  return words;
}

// The share of the source's words that the other text holds, counting each word as often as both have it.
inline double keptShare(const std::map<std::string, int>& source, const std::map<std::string, int>& other,
                        std::string* lost) {
  long total = 0, kept = 0;
  for (const auto& [w, n] : source) {
    total += n;
    auto it = other.find(w);
    int k = it == other.end() ? 0 : std::min(n, it->second);
    kept += k;
    if (k < n && lost && lost->size() < 200) *lost += w + " ";
  }
  return total == 0 ? 1.0 : static_cast<double>(kept) / static_cast<double>(total);
}
