// Test helper: writes WordPerfect 5 files byte by byte (header, index block, packets, function codes).
#pragma once
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

namespace wpw {

using Bytes = std::vector<uint8_t>;

struct Field {
  uint32_t offset;
  uint32_t value;
  uint32_t width;  // 1, 2 or 4 bytes, little-endian
};

inline void put(Bytes& b, uint32_t offset, uint32_t value, uint32_t width) {
  if (b.size() < offset + width) b.resize(offset + width);
  for (uint32_t i = 0; i < width; ++i) b[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

inline Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }
inline Bytes byte(uint8_t b) { return Bytes{b}; }
inline Bytes hardReturn() { return byte(0x0A); }

// A fixed-length code: the code byte at both ends, the fields between.
inline Bytes fixed(uint8_t code, uint32_t length, std::initializer_list<Field> fields = {}) {
  Bytes b(length, 0);
  b[0] = b[length - 1] = code;
  for (const Field& f : fields) put(b, f.offset, f.value, f.width);
  return b;
}

// A variable-length code of total size bytes: group, subcode, length word, body, length word, subcode, group.
inline Bytes var(uint8_t group, uint8_t sub, uint32_t size, std::initializer_list<Field> fields = {}) {
  Bytes b(size, 0);
  uint32_t n = size - 4;
  b[0] = group;
  b[1] = sub;
  put(b, 2, n, 2);
  for (const Field& f : fields) put(b, f.offset, f.value, f.width);
  put(b, n, n, 2);
  b[n + 2] = sub;
  b[n + 3] = group;
  return b;
}

// A variable-length code that holds a nested stream from offset first.
inline Bytes nested(uint8_t group, uint8_t sub, uint32_t first, const Bytes& stream,
                    std::initializer_list<Field> fields = {}) {
  uint32_t size = first + static_cast<uint32_t>(stream.size()) + 4;
  Bytes b = var(group, sub, size, fields);
  for (size_t i = 0; i < stream.size(); ++i) b[first + i] = stream[i];
  return b;
}

inline Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Codes of the tests, built from their field layouts.
inline Bytes extChar(uint8_t set, uint8_t character) { return fixed(0xC0, 4, {{1, character, 1}, {2, set, 1}}); }
inline Bytes tab(uint8_t flags = 0x00) { return fixed(0xC1, 9, {{1, flags, 1}}); }
inline Bytes indent(uint16_t position, uint8_t flags = 0) {
  return fixed(0xC2, 11, {{1, flags, 1}, {6, position, 2}});
}
inline Bytes endIndent() { return fixed(0xC6, 6); }
inline Bytes attrOn(uint8_t a) { return fixed(0xC3, 3, {{1, a, 1}}); }
inline Bytes attrOff(uint8_t a) { return fixed(0xC4, 3, {{1, a, 1}}); }
inline Bytes lineHeight(int16_t v) { return var(0xD0, 0x00, 12, {{6, static_cast<uint16_t>(v), 2}}); }
inline Bytes margins(int16_t left, int16_t right) {
  return var(0xD0, 0x01, 16, {{8, static_cast<uint16_t>(left), 2}, {10, static_cast<uint16_t>(right), 2}});
}
inline Bytes lineSpacing(uint8_t whole, uint8_t fraction) {
  return var(0xD0, 0x02, 12, {{6, fraction, 1}, {7, whole, 1}});
}
inline Bytes topBottom(int16_t top, int16_t bottom) {
  return var(0xD0, 0x05, 16, {{8, static_cast<uint16_t>(top), 2}, {10, static_cast<uint16_t>(bottom), 2}});
}
inline Bytes justification(uint8_t j) { return var(0xD0, 0x06, 10, {{5, j, 1}}); }
inline Bytes fontChange(int16_t size, uint16_t hash) {
  return var(0xD1, 0x01, 36, {{5, static_cast<uint16_t>(size), 2}, {23, hash, 2}});
}
inline Bytes language(const char* letters) {
  return var(0xD3, 0x11, 12, {{6, static_cast<uint8_t>(letters[0]), 1}, {7, static_cast<uint8_t>(letters[1]), 1}});
}
// A tab set of 5.1 (212 bytes, length word 208): positions in 1/1200 inch and kinds 0 to 15.
inline Bytes tabSet(std::initializer_list<std::pair<uint16_t, uint8_t>> stops) {
  Bytes b = var(0xD0, 0x04, 212);
  for (int i = 0; i < 40; ++i) put(b, 104 + 2 * i, 0xFFFF, 2);
  int i = 0;
  for (auto [position, kind] : stops) {
    put(b, 104 + 2 * i, position, 2);
    uint8_t& pair = b[184 + i / 2];
    pair = static_cast<uint8_t>(i % 2 == 0 ? (pair & 0x0F) | kind << 4 : (pair & 0xF0) | (kind & 0x0F));
    ++i;
  }
  return b;
}
// Paper form of the 5.1 layout (length word 247): length and width in 1/1200 inch.
inline Bytes paperForm(int16_t length, int16_t width, uint8_t rotated = 0) {
  return var(0xD0, 0x0B, 251,
             {{146, static_cast<uint16_t>(length), 2}, {148, static_cast<uint16_t>(width), 2}, {193, rotated, 1}});
}
// Header (sub 0 or 1) or footer (2 or 3) with its occurrence byte, height and text stream.
inline Bytes headerFooter(uint8_t sub, uint8_t occurrence, int16_t height, const Bytes& stream) {
  return nested(0xD5, sub, 22, stream, {{11, occurrence, 1}, {12, static_cast<uint16_t>(height), 2}});
}
inline Bytes footnote(const Bytes& stream, uint8_t k = 0) {
  return nested(0xD6, 0x00, 19 + 2u * k, stream, {{7, k, 1}});
}
// An endnote: a flags byte, the note number and four bytes more, then the text stream from offset 11.
inline Bytes endnote(const Bytes& stream, uint16_t number = 1) {
  return nested(0xD6, 0x01, 11, stream, {{5, number, 2}});
}
inline Bytes headingMark(uint8_t level) { return var(0xD7, 0x00, 9, {{4, level, 1}}); }
inline Bytes pageNumber() { return byte(0x02); }
inline Bytes embedded(const Bytes& stream) { return nested(0xD9, 0x02, 7, stream); }

struct Packet {
  uint16_t type;
  Bytes data;
};

struct File {
  uint8_t product = 1;
  uint8_t fileType = 10;
  uint8_t major = 0;
  uint8_t minor = 1;
  uint16_t encryption = 0;
  std::vector<Packet> packets;
  Bytes document;

  // Header, one index block with an entry per packet, the packets, then the document area.
  Bytes bytes() const {
    Bytes b(16, 0);
    b[0] = 0xFF, b[1] = 'W', b[2] = 'P', b[3] = 'C';
    uint32_t count = static_cast<uint32_t>(packets.size()) + 1;
    uint32_t at = 16 + count * 10;
    b.resize(at, 0);
    put(b, 16, 0xFFFB, 2);
    put(b, 18, count, 2);
    put(b, 20, count * 10, 2);
    put(b, 22, 0, 4);
    for (size_t i = 0; i < packets.size(); ++i) {
      uint32_t e = 16 + 10 * static_cast<uint32_t>(i + 1);
      put(b, e, packets[i].type, 2);
      put(b, e + 2, static_cast<uint32_t>(packets[i].data.size()), 4);
      put(b, e + 6, static_cast<uint32_t>(b.size()), 4);
      b.insert(b.end(), packets[i].data.begin(), packets[i].data.end());
    }
    put(b, 4, static_cast<uint32_t>(b.size()), 4);
    b[8] = product, b[9] = fileType, b[10] = major, b[11] = minor;
    put(b, 12, encryption, 2);
    b.insert(b.end(), document.begin(), document.end());
    return b;
  }
};

inline File document(const Bytes& body, uint8_t minor = 1) {
  File f;
  f.minor = minor;
  f.document = body;
  return f;
}

// The bytes with one field set to another value.
inline Bytes patched(Bytes b, uint32_t offset, uint32_t value, uint32_t width) {
  put(b, offset, value, width);
  return b;
}

// A file of the text "Hi" whose index block has one entry, of the given type, length and packet offset.
inline Bytes withEntry(uint16_t type, uint32_t length, uint32_t offset) {
  File f = document(text("Hi"));
  f.packets.push_back({1, Bytes(4, 0)});
  Bytes b = f.bytes();
  put(b, 26, type, 2);
  put(b, 28, length, 4);
  put(b, 32, offset, 4);
  return b;
}

}  // namespace wpw
