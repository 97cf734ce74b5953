// Test helper: writes small Word 5 files byte by byte (FIB, text, formatting pages, footnote, section and SEP tables).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "w5/w5f.h"

namespace w5w {

using Bytes = std::vector<uint8_t>;

inline void put(Bytes& b, uint32_t offset, uint32_t value, uint32_t width) {
  if (b.size() < offset + width) b.resize(offset + width);
  for (uint32_t i = 0; i < width; ++i) b[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}
inline uint32_t get(const Bytes& b, uint32_t offset, uint32_t width) {
  uint32_t v = 0;
  for (uint32_t i = 0; i < width; ++i) v |= static_cast<uint32_t>(b[offset + i]) << (8 * i);
  return v;
}

inline Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A run of length characters with a property record (the bytes after the count byte); no record: 0xFFFF.
struct Run {
  uint32_t length;
  Bytes property;
  bool defaults = false;  // the run has the default properties (offset 0xFFFF)
};

struct Section {
  uint32_t end;  // text position just after the section
  Bytes sep;     // empty: the default SEP
};

struct Note {
  uint32_t reference;
  uint32_t text;
};

// Full property structures of set B with fields changed.
inline Bytes defaultChp() { return Bytes(W5DefaultsB.chp.begin(), W5DefaultsB.chp.end()); }
inline Bytes defaultPap() { return Bytes(W5DefaultsB.pap.begin(), W5DefaultsB.pap.end()); }
inline Bytes defaultSep() { return Bytes(W5DefaultsB.sep.begin(), W5DefaultsB.sep.end()); }

struct Field {
  uint32_t offset;
  uint32_t value;
  uint32_t width;
};
inline Bytes with(Bytes b, std::initializer_list<Field> fields) {
  for (const Field& f : fields) put(b, f.offset, f.value, f.width);
  return b;
}
inline Bytes chp(std::initializer_list<Field> fields) { return with(defaultChp(), fields); }
inline Bytes pap(std::initializer_list<Field> fields) { return with(defaultPap(), fields); }
inline Bytes sep(std::initializer_list<Field> fields) { return with(defaultSep(), fields); }
// A CHP byte 1: bold, italic and the font code.
inline uint32_t style(bool bold, bool italic, uint32_t font) {
  return (bold ? W5ChpBold : 0) | (italic ? W5ChpItalic : 0) | (font << W5ChpFontShift);
}

struct Doc {
  Bytes body;               // the text
  std::vector<Run> chars;   // empty: one run of the default properties over the text
  std::vector<Run> paras;   // empty: one paragraph per "\r\n"
  std::vector<Section> sections;  // empty: a table of one section with the default SEP
  std::vector<Note> notes;  // empty: no footnote table
  uint16_t ident = W5IdentWord5;
  uint8_t version = 5;
  uint8_t flags = 0;
  uint16_t tabWidth = 0;
  bool lastParaPastText = true;  // the last paragraph run ends one past the text, as real files do

  // Page numbers the bytes use: paragraph pages, footnote, SEP, section table and next page.
  mutable uint32_t paraPage = 0, notePage = 0, sepPage = 0, sectionPage = 0, nextPage = 0;

  std::vector<Run> paragraphRuns() const {
    if (!paras.empty()) return paras;
    std::vector<Run> runs;
    uint32_t start = 0;
    for (uint32_t i = 0; i + 1 < body.size(); ++i) {
      if (body[i] == '\r' && body[i + 1] == '\n') {
        runs.push_back({i + 2 - start, {}, true});
        start = i + 2;
      }
    }
    if (start < body.size()) runs.push_back({static_cast<uint32_t>(body.size()) - start, {}, true});
    return runs;
  }

  // Formatting pages for runs from text position 0: as many descriptors per page as fit.
  static void fkpPages(Bytes& file, const std::vector<Run>& runs, uint32_t textLength, bool pastText) {
    uint32_t fc = W5TextOrigin;
    size_t i = 0;
    do {
      Bytes page(W5PageSize, 0);
      put(page, W5FkpFirstChar, fc, 4);
      uint32_t count = 0, propertyStart = W5FkpCount;
      while (i < runs.size()) {
        const Run& r = runs[i];
        uint32_t need = r.defaults ? 0 : static_cast<uint32_t>(r.property.size()) + 1;
        if (W5FkpFods + (count + 1) * W5FodSize + need > propertyStart) break;
        uint32_t end = fc + r.length;
        if (i + 1 == runs.size() && pastText && end == textLength + W5TextOrigin) end += 1;
        uint32_t fod = W5FkpFods + count * W5FodSize;
        put(page, fod + W5FodEnd, end, 4);
        if (r.defaults) {
          put(page, fod + W5FodProperty, W5NoProperty, 2);
        } else {
          propertyStart -= need;
          page[propertyStart] = static_cast<uint8_t>(r.property.size());
          for (size_t k = 0; k < r.property.size(); ++k) page[propertyStart + 1 + k] = r.property[k];
          put(page, fod + W5FodProperty, propertyStart - W5FkpFods, 2);
        }
        fc = end;
        ++count;
        ++i;
      }
      page[W5FkpCount] = static_cast<uint8_t>(count);
      file.insert(file.end(), page.begin(), page.end());
    } while (i < runs.size());
  }

  Bytes bytes() const {
    Bytes file(W5PageSize, 0);
    uint32_t textLength = static_cast<uint32_t>(body.size());
    file.insert(file.end(), body.begin(), body.end());
    file.resize((file.size() + W5PageSize - 1) / W5PageSize * W5PageSize);
    std::vector<Run> charRuns = chars.empty() ? std::vector<Run>{{textLength, {}, true}} : chars;
    fkpPages(file, charRuns, textLength, false);
    paraPage = static_cast<uint32_t>(file.size() / W5PageSize);
    fkpPages(file, paragraphRuns(), textLength, lastParaPastText);
    notePage = static_cast<uint32_t>(file.size() / W5PageSize);
    if (!notes.empty()) {
      Bytes table(W5PageSize, 0);
      put(table, W5FntbCount, static_cast<uint32_t>(notes.size()), 2);
      for (size_t i = 0; i < notes.size(); ++i) {
        uint32_t at = W5FntbEntries + static_cast<uint32_t>(i) * W5FntbEntrySize;
        put(table, at + W5FntbReference, notes[i].reference, 4);
        put(table, at + W5FntbText, notes[i].text, 4);
      }
      table.resize((table.size() + W5PageSize - 1) / W5PageSize * W5PageSize);
      file.insert(file.end(), table.begin(), table.end());
    }
    sepPage = static_cast<uint32_t>(file.size() / W5PageSize);
    std::vector<Section> table = sections.empty() ? std::vector<Section>{{textLength + 1, {}}} : sections;
    std::vector<uint32_t> sepOffsets;
    Bytes seps;
    for (const Section& s : table) {
      if (s.sep.empty()) {
        sepOffsets.push_back(W5DefaultSep);
        continue;
      }
      sepOffsets.push_back(static_cast<uint32_t>(file.size() + seps.size()));
      seps.push_back(static_cast<uint8_t>(s.sep.size()));
      seps.insert(seps.end(), s.sep.begin(), s.sep.end());
    }
    seps.resize((seps.size() + W5PageSize - 1) / W5PageSize * W5PageSize);
    file.insert(file.end(), seps.begin(), seps.end());
    sectionPage = static_cast<uint32_t>(file.size() / W5PageSize);
    Bytes setb(W5PageSize, 0);
    put(setb, W5SetbCount, static_cast<uint32_t>(table.size()), 2);
    for (size_t i = 0; i < table.size(); ++i) {
      uint32_t at = W5SetbEntries + static_cast<uint32_t>(i) * W5SetbEntrySize;
      put(setb, at + W5SetbEnd, table[i].end, 4);
      put(setb, at + W5SetbSep, sepOffsets[i], 4);
    }
    setb.resize((setb.size() + W5PageSize - 1) / W5PageSize * W5PageSize);
    file.insert(file.end(), setb.begin(), setb.end());
    nextPage = static_cast<uint32_t>(file.size() / W5PageSize);

    put(file, W5FibIdent, ident, 2);
    put(file, W5FibTool, W5ToolWord, 2);
    put(file, W5FibTextEnd, textLength + W5TextOrigin, 4);
    put(file, W5FibParaPage, paraPage, 2);
    put(file, W5FibNotePage, notePage, 2);
    put(file, W5FibSepPage, sepPage, 2);
    put(file, W5FibSectionPage, sectionPage, 2);
    put(file, W5FibNextPage, nextPage, 2);
    put(file, W5FibTabWidth, tabWidth, 2);
    file[W5FibVersion] = version;
    file[W5FibFlags] = flags;
    return file;
  }
};

}  // namespace w5w
