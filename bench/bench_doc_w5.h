// Synthesized Word 5 documents for the benchmarks: paragraphs of text with bold words and special characters.
#pragma once
#include <cstddef>
#include <string>

#include "tests/w5/w5_writer.h"

namespace bench {

// Paragraphs of ordinary text with bold words and special characters (a page number, an accented letter, a tab). The
// format's 16-bit page numbers end near 8 MB.
inline w5w::Doc w5Document(size_t megabytes) {
  w5w::Doc d;
  size_t target = megabytes * 1024 * 1024;
  d.body.reserve(target + 4096);
  const std::string before = "The quick brown fox jumps over the lazy dog, ";
  const std::string bold = "bold words";
  const std::string after = " and page \x01 in caf\x82 style.\tAfter a tab the line goes on for a while.\r\n";
  w5w::Bytes boldChp = w5w::chp({{W5ChpStyle, w5w::style(true, false, 24), 1}});
  while (d.body.size() < target) {
    d.body.insert(d.body.end(), before.begin(), before.end());
    d.body.insert(d.body.end(), bold.begin(), bold.end());
    d.body.insert(d.body.end(), after.begin(), after.end());
    d.chars.push_back({static_cast<uint32_t>(before.size()), {}, true});
    d.chars.push_back({static_cast<uint32_t>(bold.size()), boldChp, false});
    d.chars.push_back({static_cast<uint32_t>(after.size()), {}, true});
  }
  return d;
}

}  // namespace bench
