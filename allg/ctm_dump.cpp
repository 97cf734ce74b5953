// Tree dump hooks, which show nothing in this system, and the formatting of numbers as digits, numerals or letters.
#include <cstdio>
#include <cstring>

#include "allg/cbo.h"
#include "allg/ctm.h"
#include "allg/ctm_int.h"

// The dump composes each node's line in the scratch buffer and shows it nowhere.
static CtmNode* composeLine(CnvContext* context, CtmNode* node, int16_t opcode, int32_t, int16_t) {
  CtmState* state = context->ctmState;
  const char* label = node->annotation && node->annotation->label ? node->annotation->label : "";
  std::snprintf(state->scratch, sizeof state->scratch, "%s %s", CTM_F_OpcodeName(opcode), label);
  return nullptr;
}

int16_t CTM_F_DumpTree(CnvContext* context, CtmNode* node, const char*) {
  if (!context || !context->ctmState || !node) return 0;
  CTM_F_WalkTree(context, node, composeLine, nullptr, nullptr, 0, nullptr);
  context->ctmState->scratch[0] = '\0';
  return 0;
}

void CTM_F_EndDump(CnvContext*) {}

enum : uint32_t { RomanModulus = 99999, RomanPlaces = 5, LetterBase = 24 };

// numerals of the digits 1 to 9, one row per place from the units up
static constexpr const char* romanNumerals[RomanPlaces][9] = {
    {"I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX"},
    {"X", "XX", "XXX", "XL", "L", "LX", "LXX", "LXXX", "XC"},
    {"C", "CC", "CCC", "CD", "D", "DC", "DCC", "DCCC", "CM"},
    {"M", "MM", "MMM", "MA", "A", "AM", "AMM", "AMMM", "MR"},
    {"R", "RR", "RRR", "RK", "K", "KR", "KRR", "KRRR", "RQ"},
};

struct Output {
  char* text;
  size_t length;
  size_t size;
  void put(const char* piece) {
    size_t n = std::strlen(piece);
    if (n > size - 1 - length) n = size - 1 - length;
    std::memcpy(text + length, piece, n);
    length += n;
    text[length] = '\0';
  }
};

static void putRoman(Output& out, uint64_t magnitude) {
  uint32_t value = static_cast<uint32_t>(magnitude % RomanModulus);
  uint32_t digits[RomanPlaces];
  for (uint32_t& d : digits) {
    d = value % 10;
    value /= 10;
  }
  for (int place = RomanPlaces - 1; place >= 0; --place)
    if (digits[place]) out.put(romanNumerals[place][digits[place] - 1]);
}

// Letters A to X count 1 to 24; past X the count goes on as AA, AB ... (no character other than A to X).
static void putLetters(Output& out, uint64_t magnitude) {
  char reversed[16];
  size_t n = 0;
  while (magnitude > 0 && n < sizeof reversed) {
    --magnitude;
    reversed[n++] = static_cast<char>('A' + magnitude % LetterBase);
    magnitude /= LetterBase;
  }
  char letter[2] = {0, 0};
  while (n) {
    letter[0] = reversed[--n];
    out.put(letter);
  }
}

const char* CTM_F_FormatNumber(CnvContext* context, int32_t number, int16_t style) {
  CtmState* state = context ? context->ctmState : nullptr;
  if (!state) return "";
  Output out{state->scratch, 0, sizeof state->scratch};
  out.text[0] = '\0';
  // Through 64 bits, so that the magnitude of the smallest number is not an overflow.
  int64_t value = number;
  uint64_t magnitude = static_cast<uint64_t>(value < 0 ? -value : value);
  if (value < 0) out.put("-");
  switch (style) {
    case CtmNumUpperRoman:
    case CtmNumLowerRoman:
      putRoman(out, magnitude);
      break;
    case CtmNumUpperLetters:
    case CtmNumLowerLetters:
      putLetters(out, magnitude);
      break;
    default: {
      char digits[24];
      std::snprintf(digits, sizeof digits, "%llu", static_cast<unsigned long long>(magnitude));
      out.put(digits);
      break;
    }
  }
  if (style == CtmNumLowerRoman || style == CtmNumLowerLetters)
    for (size_t i = 0; i < out.length; ++i)
      if (out.text[i] >= 'A' && out.text[i] <= 'Z') out.text[i] = static_cast<char>(out.text[i] - 'A' + 'a');
  return out.text;
}
