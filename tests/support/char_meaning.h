// What each byte of the tree's three character sets means, for checking characters against outside readers.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The character of a byte of a tree set (0 ISO Latin-1 with the Windows characters at 0x80 to 0x9F, 1 DEC
// technical and line drawing, 2 Symbol), U+FFFD for a byte with none.
char32_t TEST_F_CharMeaning(int16_t set, int byte);

// The bytes 0x20 to 0xFF of a set that an outside reader shows as another character, one line "set byte
// shown" each (byte in hexadecimal), in byte order; shown[i] is what it shows for byte 0x20 + i. With a
// repertoire (the characters the reader shows for some code of the target), only the bytes whose character is
// in it: those the target could have shown as themselves.
std::string TEST_F_ShownOtherwise(int16_t set, const std::vector<std::string>& shown,
                                  const std::u32string* repertoire = nullptr);

// The bytes 0x20 to 0xFF of a set with a character, other than the blanks, that an outside reader shows as
// nothing, white space or a block, one line "set byte" each.
std::string TEST_F_ShownAsNothing(int16_t set, const std::vector<std::string>& shown);

// The characters an outside reader shows for the bytes, each shown alone: the texts of single characters.
std::u32string TEST_F_Repertoire(const std::vector<std::string>& shown);

// Every byte 0x20 to 0xFF of the three sets, each alone between brackets: show writes the texts of a set
// and returns what an outside reader shows for each. What TEST_F_ShownOtherwise (with the repertoire) and
// TEST_F_ShownAsNothing give for the three sets in turn.
struct CharWalk {
  std::string otherwise;
  std::string nothing;
};
using CharShow = std::function<std::vector<std::string>(int16_t set, const std::vector<std::string>& texts)>;
CharWalk TEST_F_WalkSets(const CharShow& show, const std::u32string* repertoire = nullptr);
