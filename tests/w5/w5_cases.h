// Test helper: Word 5 files that the reader must refuse, each with the message it gives, shared by the reader's
// tests and the tests through the kernel.
#pragma once
#include <string>
#include <vector>

#include "tests/w5/w5_writer.h"

namespace w5w {

// A document of two paragraphs, the second bold in Times-Roman, and a section of its own SEP.
inline Doc plainDoc() {
  Doc d;
  d.body = text("Hello\r\nWorld\r\n");
  d.chars = {{7, {}, true}, {7, chp({{W5ChpStyle, style(true, false, 24), 1}}), false}};
  d.sections = {{static_cast<uint32_t>(d.body.size()) + 1, defaultSep()}};
  return d;
}

inline Bytes patched(Bytes b, uint32_t offset, uint32_t value, uint32_t width) {
  put(b, offset, value, width);
  return b;
}

struct Refusal {
  const char* name;
  Bytes bytes;
  std::string message;  // the message box, after "ZENT:"
};

// Byte offsets of the plain document's pages.
inline uint32_t pageOffset(uint32_t page) { return page * W5PageSize; }

inline std::vector<Refusal> refusals() {
  Doc d = plainDoc();
  Bytes good = d.bytes();
  uint32_t charPage = 2;  // the text fills page 1
  uint32_t fod0 = pageOffset(charPage) + W5FkpFods, fod1 = fod0 + W5FodSize;
  const std::string damaged = "E:STRUCNOTREAD, could not read structure ";
  const std::string file = " from file test.doc";
  Doc cycle;
  cycle.body = text("Body\r\nNote text\r\n");
  // The note's reference stands inside the note's own text.
  cycle.notes = {{8, 6}, {0, 17}};
  Doc shared;
  shared.body = text("Body\r\nNote text\r\n");
  shared.notes = {{1, 6}, {2, 7}, {0, 17}};
  Doc notes;
  notes.body = text("Body\r\nNote text\r\n");
  notes.notes = {{1, 6}, {0, 17}};
  Bytes notesBytes = notes.bytes();
  uint32_t fntb = pageOffset(notes.notePage);
  uint32_t setb = pageOffset(d.sectionPage);
  return {
      {"empty file", Bytes{}, "E:NOTWORDDOC, file test.doc is not a Microsoft Word document"},
      {"truncated FIB", Bytes(good.begin(), good.begin() + 100), damaged + "FIB" + file},
      {"wrong identifier", patched(good, W5FibIdent, 0x1234, 2), "E:NOTWORDDOC, file test.doc is not a Microsoft Word document"},
      {"wrong tool word", patched(good, W5FibTool, 0xAB01, 2), "E:NOTWORDDOC, file test.doc is not a Microsoft Word document"},
      {"autosave file", patched(good, W5FibFlags, W5FlagAutosave, 1), "E:DOCISASAV, file test.doc is a Microsoft Word Autosave document"},
      {"fcMac below 128", patched(good, W5FibTextEnd, 100, 4), damaged + "FIB" + file},
      {"fcMac past the end", patched(good, W5FibTextEnd, 0x100000, 4), damaged + "text" + file},
      {"FKP count too large", patched(good, pageOffset(charPage) + W5FkpCount, W5FkpMaxFods + 1, 1), damaged + "CHP FKP" + file},
      {"property offset outside its page", patched(good, fod1 + W5FodProperty, 200, 2), damaged + "CHP FKP" + file},
      // A record of 8 bytes whose count byte stands 5 bytes before the page's count byte.
      {"property record over the count byte",
       patched(patched(good, pageOffset(charPage) + W5FkpCount - 5, W5ChpSize, 1), fod1 + W5FodProperty,
               W5FkpCount - 5 - W5FkpFods, 2),
       damaged + "CHP FKP" + file},
      {"runs out of order", patched(good, fod0 + W5FodEnd, W5TextOrigin + 20, 4), damaged + "CHP FKP" + file},
      {"run past the text", patched(good, fod1 + W5FodEnd, W5TextOrigin + 40, 4), damaged + "CHP FKP" + file},
      {"paragraph pages before the character pages", patched(good, W5FibParaPage, 1, 2), damaged + "PAP FKP" + file},
      {"section table past the end", patched(good, setb + W5SetbCount, 1000, 2), damaged + "SETB" + file},
      {"SEP past the end", patched(good, setb + W5SetbEntries + W5SetbSep, 0x100000, 4), damaged + "SEP" + file},
      {"SEP offset 0", patched(good, setb + W5SetbEntries + W5SetbSep, 0, 4), damaged + "SEP" + file},
      {"footnote table past the end", patched(notesBytes, fntb + W5FntbCount, 1000, 2), damaged + "FNTB" + file},
      {"footnote reference past the text", patched(notesBytes, fntb + W5FntbEntries + W5FntbReference, 500, 4),
       damaged + "FNTB" + file},
      {"footnote cycle", cycle.bytes(), damaged + "FNTB" + file},
      {"two notes claim one paragraph", shared.bytes(), damaged + "FNTB" + file},
  };
}

}  // namespace w5w
