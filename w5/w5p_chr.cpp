// Word 5 reader: the special characters of the text (code page 437, fields, breaks and line drawing) and the nodes that stand for them.
#include <array>

#include "allg/cbo.h"
#include "w5/w5p_int.h"

namespace {

// Turns the special bytes of the page text into records and a rewritten text, then turns those
// records into tree nodes. W5P_F_ScanSpecials looks each byte up in a table built at compile time,
// overwrites it in s->pages and, if it has a handler, appends a W5pSpecial to s->specials. Later
// the tree builder passes each record that is not a marker to W5P_F_SpecialNode, which makes a
// variable, a break or a character-set node from it. The scan has to come first, because the
// character-set nodes copy their characters from the rewritten pages.
enum Handler : uint8_t { None, Control, Substitution, Run };

struct CharRow {
  // 1 when the scan handles this byte, 0 when the byte stays as it is; kept as a number so that
  // setSize can add it up.
  uint8_t inSet;
  uint8_t replacement;
  Handler handler;
};

// The replacement 0 here is never written, since the scan skips rows that are not in the set.
constexpr CharRow no{0, 0, None};
constexpr CharRow plain(uint8_t r) { return {1, r, None}; }
constexpr CharRow ctl(uint8_t r) { return {1, r, Control}; }
constexpr CharRow sub(uint8_t r) { return {1, r, Substitution}; }
constexpr CharRow run(uint8_t r) { return {1, r, Run}; }

// The set, by byte value: what each character becomes in the text and which handler it has. Rows of
// 0x20 to 0x7E are ordinary text. Substituted and run characters are drawn from the DEC technical set.
constexpr std::array<CharRow, 256> makeTable() {
  // Value initialisation leaves every row outside the set, which is what keeps 0x20 to 0x7E
  // untouched without rows of their own.
  std::array<CharRow, 256> t{};
  const CharRow low[32] = {
      // 0x00       0x01      0x02      0x03      0x04      0x05      0x06      0x07
      no,          ctl(0x20), ctl(0x20), ctl(0x20), ctl(0x20), ctl(0x20), plain(0xF0), ctl(0x20),
      // 0x08       0x09      0x0A      0x0B      0x0C      0x0D      0x0E      0x0F
      ctl(0x08),   ctl(0x09), no,        ctl(0x20), ctl(0x0C), no,        ctl(0xF0),   plain(0xAD),
      // 0x10       0x11      0x12      0x13      0x14      0x15      0x16      0x17
      plain(0xF0), plain(0xF0), plain(0xF0), plain(0xF0), plain(0xB6), plain(0xA7), plain(0xF0), plain(0xF0),
      // 0x18       0x19      0x1A      0x1B      0x1C      0x1D      0x1E      0x1F
      sub(0xFC),   sub(0xFE), sub(0xFD), sub(0xFB), run(0x6D), plain(0xF0), sub(0xC4), ctl(0xF0),
  };
  for (int i = 0; i < 32; ++i) t[i] = low[i];
  t[0x7F] = sub(0xC4);
  // Indexed from 0x80, so byte 0xC4 is high[0x44], with the replacement 0x71.
  const CharRow high[128] = {
      // 0x80
      plain(0xC7), plain(0xFC), plain(0xE9), plain(0xE2), plain(0xE4), plain(0xE0), plain(0xE5), plain(0xE7),
      plain(0xEA), plain(0xEB), plain(0xE8), plain(0xEF), plain(0xEE), plain(0xEC), plain(0xC4), plain(0xC5),
      // 0x90
      plain(0xC9), plain(0xE6), plain(0xC6), plain(0xF4), plain(0xF6), plain(0xF2), plain(0xFB), plain(0xF9),
      plain(0xFF), plain(0xD6), plain(0xDC), plain(0xA2), plain(0xA3), plain(0xA5), plain(0xF0), sub(0xF6),
      // 0xA0
      plain(0xE1), plain(0xED), plain(0xF3), plain(0xFA), plain(0xF1), plain(0xD1), plain(0xAA), plain(0xBA),
      plain(0xBF), plain(0xF0), plain(0xAC), plain(0xBD), plain(0xBC), plain(0xA1), plain(0xAB), plain(0xBB),
      // 0xB0
      run(0x61), run(0x61), run(0x61), run(0x78), run(0x75), run(0x75), run(0x75), run(0x6B),
      run(0x6B), run(0x75), run(0x78), run(0x6B), run(0x6A), run(0x6A), run(0x6A), run(0x6B),
      // 0xC0
      run(0x6D), run(0x76), run(0x77), run(0x74), run(0x71), run(0x6E), run(0x74), run(0x74),
      run(0x6D), run(0x6C), run(0x76), run(0x77), run(0x74), run(0x71), run(0x6E), run(0x76),
      // 0xD0
      run(0x76), run(0x77), run(0x77), run(0x6D), run(0x6D), run(0x6C), run(0x6C), run(0x6E),
      run(0x6E), run(0x6A), run(0x6C), run(0x61), run(0x61), run(0x61), run(0x61), run(0x61),
      // 0xE0
      sub(0xE1), plain(0xDF), sub(0xC7), sub(0xF0), sub(0xD3), sub(0xF3), plain(0xB5), sub(0xF4),
      sub(0xC6), sub(0xCA), sub(0xD7), sub(0xE4), sub(0xC2), plain(0xD8), sub(0xE5), sub(0xDC),
      // 0xF0
      sub(0xCF), plain(0xB1), sub(0x7A), sub(0x79), sub(0xA4), sub(0xA5), sub(0xC3), sub(0xC9),
      plain(0xB0), plain(0xB7), plain(0xB7), sub(0xD6), plain(0xB3), plain(0xB2), plain(0xF0), ctl(0x20),
  };
  for (int i = 0; i < 128; ++i) t[0x80 + i] = high[i];
  return t;
}

constexpr std::array<CharRow, 256> charTable = makeTable();

constexpr int setSize() {
  int n = 0;
  for (const CharRow& r : charTable) n += r.inSet;
  return n;
}
static_assert(setSize() == 158, "the set holds 0x01-0x09, 0x0B, 0x0C, 0x0E-0x1F and 0x7F-0xFF");

// What the control characters stand for.
struct ControlRow {
  // The byte as it stands in the file, before the scan replaces it.
  uint8_t character;
  W5pSpecialKind kind;
  int16_t code;  // standard variable or break code
};
constexpr ControlRow controls[] = {
    // character          kind          code
    {W5ChPageNumber,     W5SpVariable, CtmVarPageNumber},
    {W5ChDate,           W5SpVariable, CtmVarPrintDate},
    {W5ChTime,           W5SpVariable, CtmVarPrintTime},
    {0x04,               W5SpMarker4,  0},
    {W5ChFootnote,       W5SpVariable, CtmVarFootnoteNumber},
    {0x07,               W5SpMarker8,  0},
    {0x08,               W5SpMarker16, 0},
    {W5ChTab,            W5SpBreak,    CtmBrkTab},
    {W5ChNewLine,        W5SpBreak,    CtmBrkHardLine},
    {W5ChPageBreak,      W5SpBreak,    CtmBrkHardPage},
    {W5ChColumnBreak,    W5SpBreak,    CtmBrkColumn},
    {W5ChOptionalHyphen, W5SpBreak,    CtmBrkOptionalHyphen},
    {W5ChHardSpace,      W5SpBreak,    CtmBrkNonBreakingSpace},
};

// Checks both directions: each row must name a byte with the Control handler, and the two counts
// must agree, so a control byte added to the table without a row stops the build. Each row needs a
// byte of its own, because the second check compares numbers alone.
constexpr bool controlsMatchTable() {
  for (const ControlRow& r : controls)
    if (charTable[r.character].handler != Control) return false;
  int n = 0;
  for (const CharRow& r : charTable) n += r.handler == Control;
  return n == static_cast<int>(sizeof controls / sizeof controls[0]);
}
static_assert(controlsMatchTable(), "one control row for each control character of the table");

// Compared with the text before it is rewritten; afterwards the same character would read 0x71.
constexpr uint8_t horizontalLine = 0xC4;

}  // namespace

// Appends a record; false when no room could be had.
static bool record(CnvContext* context, W5pState* s, const W5pSpecial& special) {
  // Room starts at 64 records and doubles when full: 64, 128, 256. The pointer and the capacity
  // change together, and only once the new room is there.
  if (s->specialCount == s->specialCapacity) {
    int32_t capacity = s->specialCapacity ? s->specialCapacity * 2 : 64;
    void* grown = s->specials
                      ? CBO_F_Realloc(context, s->specials, static_cast<uint32_t>(capacity * sizeof(W5pSpecial)),
                                      W5P_SOURCE, __LINE__)
                      : CBO_F_Malloc(context, CBO_POS(FacW5P), static_cast<uint32_t>(capacity * sizeof(W5pSpecial)));
    if (!grown) return false;
    s->specials = static_cast<W5pSpecial*>(grown);
    s->specialCapacity = capacity;
  }
  s->specials[s->specialCount++] = special;
  return true;
}

// The position is an index into s->pages. A byte without a row would record nothing, but the
// static assertion above rules that out for the Control bytes passed here.
static void control(CnvContext* context, W5pState* s, uint8_t c, int32_t position) {
  for (const ControlRow& r : controls) {
    if (r.character != c) continue;
    record(context, s, {r.kind, r.code, position, 1, c, 0});
    return;
  }
}

// A run of line-drawing characters; returns its length.
static int32_t lineRun(CnvContext* context, W5pState* s, int32_t position, int32_t to) {
  uint8_t* text = s->pages;
  // The limit is tested before the byte is read, so a run ends at the end of the scanned range
  // even if more line characters follow it.
  int32_t end = position;
  while (end < to && charTable[text[end]].handler == Run) ++end;
  int32_t n = end - position;
  // This must be decided before the rewriting below. Two or more horizontal lines, or any other
  // single line character, become a character-set run instead.
  if (n == 1 && text[position] == horizontalLine) {
    // A lone horizontal line between words is a hard hyphen.
    record(context, s, {W5SpBreak, CtmBrkHardHyphenMark, position, 1, horizontalLine, 1});
    return n;
  }
  // Each character is replaced by its own row: DA C4 C4 BF becomes 6C 71 71 6B, and one record
  // with count 4 covers all of it.
  for (int32_t i = position; i < end; ++i) text[i] = charTable[text[i]].replacement;
  record(context, s, {W5SpCharSetRun, CtmCharSetDecTech, position, n, 0, 0});
  return n;
}

// Scan each stretch of text once: 0x80 becomes 0xC7, which a second pass would take for a line
// character and change to 0x74. Ranges must come in ascending order, because the tree builder
// finds records by binary search on their position.
void W5P_F_ScanSpecials(CnvContext* context, W5pState* s, int32_t from, int32_t to) {
  uint8_t* text = s->pages;
  for (int32_t i = from; i < to && !W5P_F_Failed(context); ++i) {
    uint8_t c = text[i];
    const CharRow& row = charTable[c];
    // Without this test ordinary letters would be overwritten with the 0 of their empty rows.
    if (!row.inSet) continue;
    switch (row.handler) {
      case Control:
        control(context, s, c, i);
        break;
      case Substitution:
        record(context, s, {W5SpSubstitution, CtmCharSetDecTech, i, 1, c, 0});
        break;
      case Run:
        // The run is at least one character long, so the index never moves back. A run of 4 at
        // position 10 sets i to 13, and the loop goes on at 14.
        i += lineRun(context, s, i, to) - 1;
        // Falling through to the assignment below would put the first character's replacement over
        // the last one: the 6B that ends DA C4 C4 BF would turn into 6C.
        continue;  // the run's characters are already rewritten
      case None:
        break;
    }
    // For variables, breaks and marks the node takes the place of this byte, as the tree builder
    // steps over the record's positions. For marker kinds and plain characters the replacement
    // itself appears in the text.
    text[i] = row.replacement;
  }
}

// Builds a block of three entries, the text "-" between two hard-hyphen marks, and returns it
// unplaced, or null when any of them fails.
static CtmNode* hardHyphen(CnvContext* context, W5pState* s) {
  CtmNode* block = CTM_F_CreateBlock(context, CtmBlkCompound);
  if (!block) return nullptr;
  // The unplaced block is held here while its entries are made, so a failure in between does not
  // lose it. There is one such slot and it is cleared afterwards, so a caller must not have a node
  // of its own pending.
  s->pending = block;
  bool ok = W5P_F_AppendTo(context, s, block, CTM_F_CreateBreak(context, CtmBrkHardHyphenMark)) &&
            W5P_F_AppendTo(context, s, block, CTM_F_CreateTextCopyN(context, "-", 1)) &&
            W5P_F_AppendTo(context, s, block, CTM_F_CreateBreak(context, CtmBrkHardHyphenMark));
  s->pending = nullptr;
  if (!ok) {
    // Disposing the block also takes the entries already placed in it; the entry that failed was
    // dealt with by W5P_F_AppendTo.
    CTM_F_DisposeTree(context, block);
    return nullptr;
  }
  return block;
}

// A CharSet node of the DEC technical set over a copy of the rewritten characters.
static CtmNode* charSet(CnvContext* context, W5pState* s, const W5pSpecial* special) {
  CtmNode* node = CTM_F_CreateCharSet(context, nullptr, CtmCharSetDecTech);
  if (!node) return nullptr;
  s->pending = node;
  // Uses the position and count of the record, so a substitution copies one character and a line
  // run copies all of its characters.
  CtmNode* text = CTM_F_CreateTextCopyN(context, reinterpret_cast<const char*>(s->pages + special->position), special->count);
  s->pending = nullptr;
  if (!text) {
    CTM_F_DisposeTree(context, node);
    return nullptr;
  }
  CTM_F_EntrySubTree(context, node, text);
  return node;
}

// The node returned is unplaced and belongs to the caller. Null means either a failure or a marker
// kind, which has no node; W5P_F_AppendTo accepts null and returns false.
CtmNode* W5P_F_SpecialNode(CnvContext* context, W5pState* s, const W5pSpecial* special) {
  switch (special->kind) {
    case W5SpVariable:
      return CTM_F_CreateVarRef(context, nullptr, 0, static_cast<CtmStdVariable>(special->code), CtmNumArabic, 0);
    case W5SpBreak:
      // The flag, not the code, selects the three-part block, because a plain break node would
      // carry no visible hyphen.
      return special->hardHyphen ? hardHyphen(context, s) : CTM_F_CreateBreak(context, special->code);
    case W5SpCharSetRun:
    case W5SpSubstitution:
      return charSet(context, s, special);
    default:
      return nullptr;
  }
}
