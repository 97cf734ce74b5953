// Synthesized RTF documents for the benchmarks: paragraphs as a word processor writes them, and the costly cases.
#pragma once
#include <cstddef>
#include <string>

namespace bench {

// One paragraph as a current word processor writes it: runs in groups with revision marks, fonts, fields.
inline void rtfParagraph(std::string& b, unsigned i) {
  b += "\\pard\\plain \\ltrpar\\ql \\li0\\ri0\\sa160\\sl259\\slmult1\\widctlpar\\wrapdefault\\aspalpha\\aspnum"
       "\\faauto\\adjustright\\rin0\\lin0\\itap0 \\rtlch\\fcs1 \\af0\\afs22\\alang1025 \\ltrch\\fcs0 "
       "\\f0\\fs22\\lang1033\\langfe1033\\cgrid\\langnp1033\\langfenp1033 ";
  b += "{\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\insrsid2296162 The quick brown fox jumps over the lazy dog, }";
  b += "{\\rtlch\\fcs1 \\ab\\af0 \\ltrch\\fcs0 \\b\\insrsid2296162 bold words}";
  b += "{\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\insrsid2296162  and }";
  b += "{\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\ul\\insrsid2296162 underlined ones}";
  b += "{\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\insrsid2296162  in caf\\'e9 style.\\tab After a tab the line goes on.}";
  if (i % 97 == 0) b += "{\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\cs15\\super\\chftn {\\footnote \\pard\\plain A footnote's text.\\par}}";
  if (i % 50 == 0) b += "{\\field{\\*\\fldinst {\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\insrsid2296162  PAGE }}{\\fldrslt 1}}";
  b += "{\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\insrsid2296162 \\par }\r\n";
  if (i % 400 == 399) b += "\\page ";
}

// A whole document of about megabytes MB: a header as Word writes it, then paragraphs.
inline std::string rtfDocument(size_t megabytes) {
  std::string b =
      "{\\rtf1\\adeflang1025\\ansi\\ansicpg1252\\uc1\\adeff0\\deff0\\deflang1033{\\fonttbl{\\f0\\froman\\fcharset0"
      "\\fprq2{\\*\\panose 02020603050405020304}Times New Roman;}{\\f1\\fswiss\\fcharset0\\fprq2 Arial;}}"
      "{\\colortbl;\\red0\\green0\\blue0;}{\\stylesheet{\\s0 Normal;}{\\*\\cs15 \\additive \\super footnote reference;}}"
      "{\\*\\rsidtbl \\rsid2296162}{\\info{\\title Benchmark}{\\author bench}}\\paperw12240\\paperh15840"
      "\\margl1440\\margr1440\\margt1440\\margb1440\\sectd ";
  size_t target = megabytes * 1024 * 1024;
  b.reserve(target + 4096);
  for (unsigned i = 0; b.size() < target; ++i) rtfParagraph(b, i);
  b += "}";
  return b;
}

// ---- Documents of the cases that once took time or memory out of proportion to their size ----

inline std::string rtfHead() { return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}}\\sectd "; }

// count sections of one short paragraph each.
inline std::string rtfSections(size_t count) {
  std::string b = rtfHead();
  for (size_t i = 0; i < count; ++i) b += "\\pard A paragraph of a section of its own.\\par\\sect\r\n";
  return b + "}";
}

// About bytes of control words the reader does not know, no two alike.
inline std::string rtfUnknownWords(size_t bytes) {
  std::string b = rtfHead() + "\\pard ";
  for (size_t i = 0; b.size() < bytes; ++i) {
    b += "\\qq";
    for (size_t n = i; ; n /= 26) {
      b += static_cast<char>('a' + n % 26);
      if (n < 26) break;
    }
    b += i % 8 == 7 ? "\r\n" : " ";
  }
  return b + "\\par}";
}

// About bytes of bookmarks, each around a word of its own.
inline std::string rtfBookmarks(size_t bytes) {
  std::string b = rtfHead() + "\\pard ";
  for (size_t i = 0; b.size() < bytes; ++i) {
    std::string name = "mark" + std::to_string(i);
    b += "{\\*\\bkmkstart " + name + "}word{\\*\\bkmkend " + name + "} ";
    if (i % 8 == 7) b += "\\par\r\n";
  }
  return b + "\\par}";
}

// count paragraphs with nothing in them.
inline std::string rtfEmptyParagraphs(size_t count) {
  std::string b = rtfHead();
  b.reserve(b.size() + 4 * count + 1);
  for (size_t i = 0; i < count; ++i) b += "\\par";
  return b + "}";
}

}  // namespace bench
