// Test helper: Word 5 files that the reader must refuse, each with the message it gives, shared by the reader's
// tests and the tests through the kernel.
#pragma once
#include <algorithm>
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

// ---- Damaged documents that are read ----

// A damaged document the reader reads with warnings, and what it keeps: its paragraphs in order, apart
// by "|", "=" before a centred one, bold text between stars.
struct Damage {
  const char* name;
  Bytes bytes;
  std::vector<std::string> messages;  // the message boxes, after "ZENT:"
  std::string kept;
};

// "Hello" and a centred paragraph "World" in bold.
inline Doc formattedDoc() {
  Doc d;
  d.body = text("Hello\r\nWorld\r\n");
  d.chars = {{7, {}, true}, {7, {0, W5ChpBold}, false}};
  d.paras = {{7, {}, true}, {7, {0x3C, 1}, false}};
  return d;
}

// Thirty paragraphs "P01" to "P30", the odd ones centred and bold, each run with a short record: 13 runs
// fill a formatting page, so each kind takes three pages.
enum : uint32_t { PagedParagraphs = 30, PagedRunsPerPage = 13 };
inline Doc pagedDoc() {
  Doc d;
  for (uint32_t i = 1; i <= PagedParagraphs; ++i) {
    std::string p = (i < 10 ? "P0" : "P") + std::to_string(i) + "\r\n";
    d.body.insert(d.body.end(), p.begin(), p.end());
    bool odd = i % 2;
    d.chars.push_back({5, {0, static_cast<uint8_t>(odd ? W5ChpBold : 0)}, false});
    d.paras.push_back({5, {0x3C, static_cast<uint8_t>(odd ? 1 : 0)}, false});
  }
  return d;
}

// What the paged document keeps when the runs of some of its character and paragraph pages (0-2) are lost.
inline std::string pagedKept(std::vector<uint32_t> lostChars, std::vector<uint32_t> lostParas) {
  auto lost = [](const std::vector<uint32_t>& pages, uint32_t page) {
    return std::find(pages.begin(), pages.end(), page) != pages.end();
  };
  std::string kept;
  for (uint32_t i = 1; i <= PagedParagraphs; ++i) {
    uint32_t page = (i - 1) / PagedRunsPerPage;
    bool odd = i % 2;
    std::string p = (i < 10 ? "P0" : "P") + std::to_string(i);
    if (odd && !lost(lostChars, page)) p = "*" + p + "*";
    if (odd && !lost(lostParas, page)) p = "=" + p;
    kept += (i > 1 ? "|" : "") + p;
  }
  return kept;
}

inline Bytes cut(const Bytes& b, size_t size) { return Bytes(b.begin(), b.begin() + static_cast<long>(size)); }

inline std::vector<Damage> damages() {
  Doc d = formattedDoc();
  Bytes good = d.bytes();
  uint32_t chars = pageOffset(2), paras = pageOffset(d.paraPage);  // the text fills page 1
  uint32_t charFod1 = chars + W5FkpFods + W5FodSize, paraFod1 = paras + W5FkpFods + W5FodSize;
  const std::string chp = "W:STRUCDAMAGED, structure CHP FKP of file test.doc is damaged: the text it formats is read with the default properties";
  const std::string pap = "W:STRUCDAMAGED, structure PAP FKP of file test.doc is damaged: the text it formats is read with the default properties";
  auto cutAt = [](size_t size) {
    return "W:DOCCUT, file test.doc ends after " + std::to_string(size) + " bytes: its text is read, the formatting past the end is lost";
  };
  Doc paged = pagedDoc();
  Bytes pagedGood = paged.bytes();
  uint32_t pagedChars = pageOffset(3);  // the text fills pages 1 and 2
  uint32_t pagedParas = pageOffset(paged.paraPage);
  Doc note;
  note.body = text("Body\r\nNote text\r\n");
  note.notes = {{1, 6}, {0, 17}};
  Bytes noteBytes = note.bytes();
  Doc trailing = formattedDoc();
  Bytes trailingBytes = trailing.bytes();
  // A page without runs after the paragraph pages, where the footnote table would start.
  Bytes emptyPage(W5PageSize, 0);
  put(emptyPage, W5FkpFirstChar, W5TextOrigin + 15, 4);
  trailingBytes.insert(trailingBytes.begin() + pageOffset(trailing.notePage), emptyPage.begin(), emptyPage.end());
  for (uint32_t field : {W5FibNotePage, W5FibSepPage, W5FibSectionPage, W5FibNextPage})
    put(trailingBytes, field, get(trailingBytes, field, 2) + 1, 2);
  return {
      // This used to give an empty document with exit 0 and no message.
      {"a paragraph page without runs", patched(good, paras + W5FkpCount, 0, 1), {pap}, "Hello|*World*"},
      // This used to run the page's text into the paragraph before it, without a message.
      {"a paragraph page without runs among others", patched(pagedGood, pagedParas + W5PageSize + W5FkpCount, 0, 1),
       {pap}, pagedKept({}, {1})},
      // The character and paragraph cases below were all refused ("could not read structure ... FKP").
      {"a character count past the page", patched(good, chars + W5FkpCount, W5FkpMaxFods + 1, 1), {chp}, "Hello|=World"},
      {"a paragraph count past the page", patched(good, paras + W5FkpCount, 0xFF, 1), {pap}, "Hello|*World*"},
      {"a character page that starts before the page ahead of it",
       patched(pagedGood, pagedChars + W5PageSize + W5FkpFirstChar, W5TextOrigin, 4), {chp}, pagedKept({1}, {})},
      {"a character run past the text", patched(good, charFod1 + W5FodEnd, W5TextOrigin + 40, 4), {chp}, "Hello|=World"},
      {"a paragraph run past the text", patched(good, paraFod1 + W5FodEnd, W5TextOrigin + 40, 4), {pap}, "Hello|*World*"},
      {"a character property offset outside its page", patched(good, charFod1 + W5FodProperty, 200, 2), {chp},
       "Hello|=World"},
      {"a paragraph property offset outside its page", patched(good, paraFod1 + W5FodProperty, W5FkpCount, 2), {pap},
       "Hello|*World*"},
      // A record of 8 bytes whose count byte stands 5 bytes before the page's count byte.
      {"a character property record over the count byte",
       patched(patched(good, chars + W5FkpCount - 5, W5ChpSize, 1), charFod1 + W5FodProperty, W5FkpCount - 5 - W5FkpFods, 2),
       {chp}, "Hello|=World"},
      {"damage in both kinds of page", patched(patched(good, chars + W5FkpCount, 0xFF, 1), paras + W5FkpCount, 0xFF, 1),
       {pap, chp}, "Hello|World"},
      {"one damaged character page of three", patched(pagedGood, pagedChars + W5PageSize + W5FkpCount, 0xFF, 1), {chp},
       pagedKept({1}, {})},
      {"one damaged paragraph page of three",
       patched(pagedGood, pagedParas + 2 * W5PageSize + W5FkpFods + W5FodEnd, W5TextOrigin + 2, 4), {pap},
       pagedKept({}, {2})},
      // The first and the last page lose their runs, and the warning is given once.
      {"two damaged character pages",
       patched(patched(pagedGood, pagedChars + W5FkpCount, 0xFF, 1), pagedChars + 2 * W5PageSize + W5FodProperty + W5FkpFods,
               300, 2),
       {chp}, pagedKept({0, 2}, {})},
      // The files cut short were refused ("only N bytes read from document").
      {"a file cut inside its paragraph page", cut(good, paras + 60), {cutAt(paras + 60)}, "Hello|*World*"},
      {"a file cut after its text", cut(good, chars), {cutAt(chars)}, "Hello|World"},
      {"a file cut inside its last character page", cut(pagedGood, pagedChars + 2 * W5PageSize + 1),
       {cutAt(pagedChars + 2 * W5PageSize + 1)}, pagedKept({2}, {0, 1, 2})},
      {"a file cut inside its section table", cut(good, pageOffset(d.sectionPage) + 2), {cutAt(pageOffset(d.sectionPage) + 2)},
       "Hello|=*World*"},
      // The note's text stays where it stands, after the body.
      {"a file cut before its footnote table", cut(noteBytes, pageOffset(note.notePage)),
       {cutAt(pageOffset(note.notePage))}, "Body|Note text"},
      {"a header that names pages past the end", patched(good, W5FibNextPage, 500, 2), {cutAt(good.size())},
       "Hello|=*World*"},
      // A page without runs that covers no text costs nothing.
      {"a paragraph page without runs past the text", trailingBytes, {}, "Hello|=*World*"},
  };
}

}  // namespace w5w
