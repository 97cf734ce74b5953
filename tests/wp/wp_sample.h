// Test helper: the small WordPerfect 5.1 document that serves as the bundled sample.
#pragma once
#include <cstdint>

#include "tests/wp/wp_writer.h"

namespace wpw {

// The 16-bit font-name hash of WordPerfect: rotate left by one, then exclusive-or each byte.
inline uint16_t fontHash(const char* name) {
  uint16_t h = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p)
    h = static_cast<uint16_t>(((h << 1) | (h >> 15)) ^ *p);
  return h;
}

// A header, a heading in bold Helvetica, a paragraph in Times with italic, underline, an accented letter and
// a footnote, and a centred page number.
inline Bytes sampleDocument() {
  Bytes body = cat({
      headerFooter(0, 1, 600, text("Vandrx sample")),
      fontChange(700, fontHash("Helvetica")), headingMark(0), attrOn(12), text("A WordPerfect sample"), attrOff(12),
      hardReturn(), hardReturn(),
      fontChange(600, fontHash("Times Roman")),
      text("This document was written byte by byte. It has "), attrOn(8), text("italic"), attrOff(8), text(", "),
      attrOn(14), text("underlined"), attrOff(14), text(" and caf"), extChar(1, 41), text(" text"),
      footnote(text("A footnote of the sample.")), text("."), hardReturn(),
      justification(2), text("Page "), pageNumber(), hardReturn(),
  });
  return document(body).bytes();
}

}  // namespace wpw
