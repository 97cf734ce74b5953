// What each byte of the tree's three character sets means.
#include "tests/support/char_meaning.h"

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/bracketed.h"

namespace {

// The characters of the Windows codes 0x80 to 0x9F; U+FFFD marks a code with no character.
constexpr char32_t windows[32] = {
    U'\u20AC', U'\uFFFD', U'\u201A', U'\u0192', U'\u201E', U'\u2026', U'\u2020', U'\u2021',
    U'\u02C6', U'\u2030', U'\u0160', U'\u2039', U'\u0152', U'\uFFFD', U'\u017D', U'\uFFFD',
    U'\uFFFD', U'\u2018', U'\u2019', U'\u201C', U'\u201D', U'\u2022', U'\u2013', U'\u2014',
    U'\u02DC', U'\u2122', U'\u0161', U'\u203A', U'\u0153', U'\uFFFD', U'\u017E', U'\u0178',
};

// The DEC technical and line-drawing set and the Symbol set from 0x20, one row of 16 codes each; � marks a
// code with no character. DEC's summation pieces have no characters of their own: the nearest shapes stand.
const char* const decTechRows[] = {
    " !\"#$%&'()*+,-./", "0123456789:;<=>?", "@ABCDEFGHIJKLMNO", "PQRSTUVWXYZ[\\]^�",
    "◆▒␉␌␍␊°±␤␋┘┐┌└┼⎺", "⎻─⎼⎽├┤┴┬│≤≥π≠£·�", "����������������", "����������������",
    "�⎷┌─⌠⌡│⎡⎣⎤⎦⎛⎝⎞⎠⎨", "⎬⎲⎳╲╱┐┘❭����≤≠≥∫", "∴∝∞÷Δ∇ΦΓ∼≃Θ×Λ⇔⇒≡", "ΠΨ�Σ��√ΩΞΥ⊂⊃∩∪∧∨",
    "¬αβχδεφγηιθκλ�ν∂", "πψρστ�ƒωξυζ←↑→↓�",
};
const char* const symbolRows[] = {
    " !∀#∃%&∍()∗+,−./", "0123456789:;<=>?", "≅ΑΒΧΔΕΦΓΗΙϑΚΛΜΝΟ", "ΠΘΡΣΤΥςΩΞΨΖ[∴]⊥_",
    "‾αβχδεφγηιϕκλμνο", "πθρστυϖωξψζ{|}∼�", "����������������", "����������������",
    "�ϒ′≤⁄∞ƒ♣♦♥♠↔←↑→↓", "°±″≥×∝∂•÷≠≡≈…⏐⎯↵", "ℵℑℜ℘⊗⊕∅∩∪⊃⊇⊄⊂⊆∈∉", "∠∇®©™∏√⋅¬∧∨⇔⇐⇑⇒⇓",
    "⋄〈®©™∑⎛⎜⎝⎡⎢⎣⎧⎨⎩⎪", "�〉∫⌠⎮⌡⎞⎟⎠⎤⎥⎦⎫⎬⎭�",
};

}  // namespace

char32_t TEST_F_CharMeaning(int16_t set, int byte) {
  if (byte < 0 || byte > 0xFF) return U'\uFFFD';
  if (set == 0) return byte >= 0x80 && byte < 0xA0 ? windows[byte - 0x80] : (byte == 0x7F ? U'\uFFFD' : char32_t(byte));
  if (byte < 0x20) return U'\uFFFD';
  const char* const* rows = set == 1 ? decTechRows : symbolRows;
  std::u32string row = TEST_F_DecodeUtf8(rows[(byte - 0x20) / 16]);
  return row.at(static_cast<size_t>(byte % 16));
}

namespace {

// A line "set byte", with what is shown after it when given.
std::string byteLine(int16_t set, int byte, const std::string* shown) {
  char line[32];
  std::snprintf(line, sizeof line, "%d %02x", set, byte);
  return std::string(line) + (shown ? " " + *shown : std::string()) + "\n";
}

bool blank(char32_t c) { return c == U' ' || c == U'\u00A0' || c == U'\t' || c == U'\n' || c == U'\r'; }

}  // namespace

std::string TEST_F_ShownOtherwise(int16_t set, const std::vector<std::string>& shown, const std::u32string* repertoire) {
  std::string lines;
  for (int b = 0x20; b <= 0xFF && static_cast<size_t>(b - 0x20) < shown.size(); ++b) {
    char32_t want = TEST_F_CharMeaning(set, b);
    const std::string& got = shown[static_cast<size_t>(b - 0x20)];
    if (want == U'\uFFFD' || TEST_F_DecodeUtf8(got) == std::u32string(1, want)) continue;
    if (repertoire && repertoire->find(want) == std::u32string::npos) continue;
    lines += byteLine(set, b, &got);
  }
  return lines;
}

std::string TEST_F_ShownAsNothing(int16_t set, const std::vector<std::string>& shown) {
  std::string lines;
  for (int b = 0x20; b <= 0xFF && static_cast<size_t>(b - 0x20) < shown.size(); ++b) {
    char32_t want = TEST_F_CharMeaning(set, b);
    if (want == U'\uFFFD' || blank(want)) continue;
    std::u32string got = TEST_F_DecodeUtf8(shown[static_cast<size_t>(b - 0x20)]);
    if (got == std::u32string(1, want)) continue;  // the soft hyphen as itself
    bool nothing = true;
    for (char32_t c : got) nothing = nothing && (blank(c) || c == U'\u2588' || c == U'\u00AD');
    if (nothing) lines += byteLine(set, b, nullptr);
  }
  return lines;
}

std::u32string TEST_F_Repertoire(const std::vector<std::string>& shown) {
  std::u32string characters;
  for (const std::string& s : shown) {
    std::u32string c = TEST_F_DecodeUtf8(s);
    if (c.size() == 1) characters += c;
  }
  return characters;
}

CharWalk TEST_F_WalkSets(const CharShow& show, const std::u32string* repertoire) {
  CharWalk walk;
  std::vector<std::string> texts;
  for (int b = 0x20; b <= 0xFF; ++b) texts.emplace_back(1, static_cast<char>(b));
  for (int16_t set = 0; set < 3; ++set) {
    std::vector<std::string> shown = show(set, texts);
    EXPECT_EQ(shown.size(), texts.size()) << "set " << set;
    walk.otherwise += TEST_F_ShownOtherwise(set, shown, repertoire);
    walk.nothing += TEST_F_ShownAsNothing(set, shown);
  }
  return walk;
}
