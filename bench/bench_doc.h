// Synthesized WordPerfect 5.1 documents for the benchmarks: plain text with a short bold, italic or underlined run every few words.
#pragma once
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

namespace bench {

using Bytes = std::vector<uint8_t>;

// Codes and attribute numbers of WordPerfect 5.1 that the documents use.
enum : uint8_t {
  CodeExtChar = 0xC0, CodeTab = 0xC1, CodeAttrOn = 0xC3, CodeAttrOff = 0xC4, CodeFont = 0xD1, CodeFootnote = 0xD6,
  CodeSoftReturn = 0x0D, CodeHardReturn = 0x0A, CodeHardPage = 0x0C,
  AttrItalic = 8, AttrBold = 12, AttrUnderline = 14,
};
enum : uint32_t { PrefixBytes = 26, FontCodeBytes = 36, FootnoteCodeBytes = 43, FootnoteTextAt = 19 };

inline void put(Bytes& b, size_t offset, uint32_t value, int width) {
  for (int i = 0; i < width; ++i) b[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

inline void append(Bytes& b, const char* text) { b.insert(b.end(), text, text + std::strlen(text)); }

// A variable-length code of total size bytes with the fields already in place.
inline void var(Bytes& b, uint8_t group, uint8_t sub, uint32_t size,
                std::initializer_list<std::pair<uint32_t, uint16_t>> words) {
  size_t at = b.size();
  b.resize(at + size, 0);
  uint32_t n = size - 4;
  b[at] = group, b[at + 1] = sub;
  put(b, at + 2, n, 2);
  for (auto [offset, value] : words) put(b, at + offset, value, 2);
  put(b, at + n, n, 2);
  b[at + n + 2] = sub, b[at + n + 3] = group;
}

inline void fixed(Bytes& b, uint8_t code, uint32_t length, uint8_t first, uint8_t second = 0) {
  size_t at = b.size();
  b.resize(at + length, 0);
  b[at] = b[at + length - 1] = code;
  b[at + 1] = first;
  if (length > 3) b[at + 2] = second;
}

// Words between attribute runs, and the runs themselves, taken in turn.
inline void run(Bytes& b, uint8_t attribute, const char* text) {
  fixed(b, CodeAttrOn, 3, attribute);
  append(b, text);
  fixed(b, CodeAttrOff, 3, attribute);
}

// One paragraph of ordinary text with the codes a real document is full of: an attribute run
// every few words, an accented letter, a tab, a soft return, now and then a font
// change, a footnote and a page break.
inline void paragraph(Bytes& b, unsigned i) {
  static const uint16_t hashes[] = {0x0043, 0x1B52, 0x2A7F};
  if (i % 50 == 0) var(b, CodeFont, 0x01, FontCodeBytes, {{5, static_cast<uint16_t>(500 + 100 * (i % 3))}, {23, hashes[i % 3]}});
  append(b, "The quick brown ");
  run(b, AttrBold, "fox");
  append(b, " jumps over the ");
  run(b, AttrItalic, "lazy");
  append(b, " dog, with ");
  run(b, AttrUnderline, "underlined ones");
  append(b, " in caf");
  fixed(b, CodeExtChar, 4, 41, 1);
  append(b, " style.");
  fixed(b, CodeTab, 9, 0);
  append(b, "After a tab the ");
  run(b, AttrBold, "line");
  append(b, " goes on for a while before it ends.");
  if (i % 97 == 0) {
    size_t at = b.size();
    var(b, CodeFootnote, 0x00, FootnoteCodeBytes, {});
    std::memcpy(&b[at + FootnoteTextAt], "A footnote's text. ", 19);
  }
  b.push_back(CodeSoftReturn);
  append(b, "A second line after a soft return.");
  b.push_back(CodeHardReturn);
  if (i % 400 == 399) b.push_back(CodeHardPage);
}

// A whole document of about megabytes MB: the file prefix of a 5.1 document, then paragraphs.
inline Bytes document(size_t megabytes) {
  Bytes body;
  size_t target = megabytes * 1024 * 1024;
  body.reserve(target + 4096);
  for (unsigned i = 0; body.size() < target; ++i) paragraph(body, i);
  Bytes file(PrefixBytes + body.size(), 0);
  std::memcpy(file.data() + PrefixBytes, body.data(), body.size());
  file[0] = 0xFF, file[1] = 'W', file[2] = 'P', file[3] = 'C';
  put(file, 4, PrefixBytes, 4);
  file[8] = 1, file[9] = 10, file[10] = 0, file[11] = 1;
  put(file, 16, 0xFFFB, 2);
  put(file, 18, 1, 2);
  put(file, 20, 10, 2);
  return file;
}

}  // namespace bench
