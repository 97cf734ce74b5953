// What each byte of the tree's three character sets means.
#include "tests/support/char_meaning.h"

#include <string>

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
