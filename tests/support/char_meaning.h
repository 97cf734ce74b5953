// What each byte of the tree's three character sets means, for checking characters against outside readers.
#pragma once
#include <cstdint>

// The character of a byte of a tree set (0 ISO Latin-1 with the Windows characters at 0x80 to 0x9F, 1 DEC
// technical and line drawing, 2 Symbol), U+FFFD for a byte with none.
char32_t TEST_F_CharMeaning(int16_t set, int byte);
