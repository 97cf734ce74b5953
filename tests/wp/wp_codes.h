// Test helper: the document area of a WordPerfect file in short, to see where its breaks and codes stand.
#pragma once
#include <cstdint>
#include <string>

namespace wpw {

// The text (a hard hyphen as "-"), "¶" for a hard return, "<page>" for a hard page and "<soft page>" for a
// soft one, "[m]" for a margins code, "[c]" for a centring code, "[h]" and "[/h]" for the marks of a
// heading; the other codes are left out. A code of unknown length ends it with "(unknown code)".
inline std::string shortCodes(const std::string& file) {
  auto at = [&](size_t i) { return static_cast<uint8_t>(file[i]); };
  if (file.size() < 16) return "(no file)";
  std::string out;
  for (size_t i = at(4) | at(5) << 8 | at(6) << 16; i < file.size();) {
    uint8_t b = at(i);
    size_t length = 1;
    if (b >= 0x20 && b <= 0x7E) out += static_cast<char>(b);
    if (b == 0xA9) out += '-';
    if (b == 0x0A) out += "¶";
    if (b == 0x0B) out += "<soft page>";
    if (b == 0x0C) out += "<page>";
    // The fixed-length codes 0xC0 to 0xC7; the variable-length ones give their length after the subcode.
    static const uint8_t fixedLengths[] = {4, 9, 11, 3, 3, 5, 6, 7};
    if (b >= 0xC0 && b <= 0xC7) length = fixedLengths[b - 0xC0];
    if (b == 0xC1 && i + 1 < file.size() && at(i + 1) == 0xE0) out += "[c]";
    if (b >= 0xC8 && b <= 0xCF) return out + "(unknown code)";
    if (b >= 0xD0 && i + 4 <= file.size()) {
      length = 4 + (at(i + 2) | at(i + 3) << 8);
      if (b == 0xD0 && at(i + 1) == 0x01) out += "[m]";
      if (b == 0xD7) out += at(i + 1) == 0x00 ? "[h]" : "[/h]";
    }
    i += length;
  }
  return out;
}

}  // namespace wpw
