// RTF characters: character settings, the font table and font names, styles, code pages and text formatting.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "rtf/rtp_int.h"

// Turns character, font, style and document words into settings on the open group or the shared
// reader state, and turns escaped bytes into text. Font table and style sheet entries fill
// numbered slots in the state; words in the text later look those slots up by number. The
// character set word picks a code page and a DECtech table together, and both are consulted for
// each escaped byte. RTP_F_ApplyAttributes then wraps a finished node from the inside out in
// language, enhancement and font nodes, and may change the group's settings while doing so.
static const char defaultFontName[] = "Courier";
// RTP_F_ApplyAttributes compares font names with this text to choose the DECtech character set, so
// a font that the family patterns map to this name gets that set too.
static const char decTechName[] = "DECtech";

// The font name points at static storage here, and RTP_F_CloseFontEntry later recognises it by its
// address, so it must not be replaced by a fresh copy of the same text.
void RTP_F_DefaultChar(RtpCharSettings* chr) {
  *chr = RtpCharSettings{};
  chr->fontName = defaultFontName;
  // size is the size in force and may be halved for a superscript or subscript; baseSize keeps the
  // full size that nosupersub puts back.
  chr->size = chr->baseSize = RtpDefaultFontSize;
  // A missing language makes RTP_F_ApplyAttributes leave out the language node.
  chr->language = CtmMissing16;
}

// ---- Code pages ----

static const RtpCodePage macPage = {{
    "\xc4", "\xc5", "\xc7", "\xc9", "\xd1", "\xd6", "\xdc", "\xe1",  // 80
    "\xe0", "\xe2", "\xe4", "\xe3", "\xe5", "\xe7", "\xe9", "\xe8",  // 88
    "\xea", "\xeb", "\xed", "\xec", "\xee", "\xef", "\xf1", "\xf3",  // 90
    "\xf2", "\xf4", "\xf6", "\xf5", "\xfa", "\xf9", "\xfb", "\xfc",  // 98
    "\xa4", "\xb0", "\xa2", "\xa3", "\xa7", "\xb7", "\xb6", "\xdf",  // A0
    "\xae", "\xa9", "\x8d", "\xb4", "\x8d", "\x8d", "\xc6", "\xd8",  // A8
    "\x8d", "\xb1", "\x8d", "\x8d", "\xa5", "\xb5", "\xf0", "\x8d",  // B0
    "\x8d", "\x8d", "\x8d", "\xaa", "\xba", "\x8d", "\xe6", "\xf8",  // B8
    "\xbf", "\xa1", "\xac", "\x8d", "\x66", "\x8d", "\x8d", "\xab",  // C0
    "\xbb", "...", "\x20", "\xc0", "\xc3", "\xd5", "OE", "oe",  // C8
    "\xad", "\xaf", "\x22", "\x22", "\x60", "\x27", "\xf7", "\xfd",  // D0
    "\xff", "\xff", "\x2f", "\xa4", "\x3c", "\x3e", "\x8d", "\x8d",  // D8
    "\xa5", "\xb7", "\xb8", "\xb8", "\x8d", "\xc2", "\xca", "\xc1",  // E0
    "\xcb", "\xc8", "\xcd", "\xce", "\xcf", "\xcc", "\xd3", "\xd4",  // E8
    "\x8d", "\xd2", "\xda", "\xdb", "\xd9", "\xb9", "\x5e", "\x7e",  // F0
    "\xad", "\x8d", "\x8d", "\xb0", "\xb8", "\xa8", "\xb8", "\x8d",  // F8
}};
// Entry i stands for code 0x80 + i, so 0x81 reads the second entry, 0xFC. The letters in the 0xB0
// to 0xDF rows show as signs only in the DECtech font: 0xC4 gives the letter q, which pcDecTech
// marks for that font. A change in one of the two tables therefore needs a matching change in the
// other.
static const RtpCodePage pcPage = {{
    "\xc7", "\xfc", "\xe9", "\xe2", "\xe4", "\xe0", "\xe5", "\xe7",  // 80
    "\xea", "\xeb", "\xe8", "\xef", "\xee", "\xec", "\xc4", "\xc5",  // 88
    "\xc9", "\xe6", "\xc6", "\xf4", "\xf6", "\xf2", "\xfb", "\xf9",  // 90
    "\xff", "\xd6", "\xdc", "\xa2", "\xa3", "\xa5", "\xf0", "\xf6",  // 98
    "\xe1", "\xed", "\xf3", "\xfa", "\xf1", "\xd1", "\xaa", "\xba",  // A0
    "\xbf", "\xf0", "\xac", "\xbd", "\xbc", "\xa1", "\xab", "\xbb",  // A8
    "\x61", "\x61", "\x61", "\x78", "\x75", "\x75", "\x75", "\x6b",  // B0
    "\x6b", "\x75", "\x78", "\x6b", "\x6a", "\x6a", "\x6a", "\x6b",  // B8
    "\x6d", "\x76", "\x77", "\x74", "\x71", "\x6e", "\x74", "\x74",  // C0
    "\x6d", "\x6c", "\x76", "\x77", "\x74", "\x71", "\x6e", "\x76",  // C8
    "\x76", "\x77", "\x77", "\x6d", "\x6d", "\x6c", "\x6c", "\x6e",  // D0
    "\x6e", "\x6a", "\x6c", "\x61", "\x61", "\x61", "\x61", "\x61",  // D8
    "\xe1", "\xdf", "\xc7", "\xf0", "\xd3", "\xf3", "\xb5", "\xf4",  // E0
    "\xc6", "\xca", "\xd7", "\xe4", "\xc2", "\xd8", "\xe5", "\xdc",  // E8
    "\xcf", "\xb1", "\x7a", "\x79", "\xa4", "\xa5", "\xc3", "\xc9",  // F0
    "\xb0", "\xb7", "\xb7", "\xd6", "\xb3", "\xb2", "\xf0", "\x20",  // F8
}};

// Codes drawn in the DECtech font: the PC page's box drawing, arrows and the technical and Greek signs
// that the DEC technical set holds.
struct DecTechSet {
  // Indexed by the code as it stands in the RTF, before the code page replaces it; a nonzero entry
  // asks for the DECtech font.
  uint8_t code[256];
};
static constexpr DecTechSet makePcDecTech() {
  DecTechSet set{};
  // pcLowText has no replacement for this code, so the byte keeps its value and only its font
  // changes.
  set.code[0x0A] = 1;
  for (int c = 0x18; c <= 0x1B; ++c) set.code[c] = 1;
  for (int c = 0xB0; c <= 0xDF; ++c) set.code[c] = 1;
  // Codes left out here keep the font of the text around them: 0xE1 and 0xE6, for example, map to
  // the Latin 1 characters 0xDF and 0xB5, which an ordinary font holds.
  for (int c : {0x9F, 0xE0, 0xE2, 0xE3, 0xE4, 0xE5, 0xE7, 0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xEE, 0xEF, 0xF0, 0xF2, 0xF3,
                0xF4, 0xF5, 0xF6, 0xF7, 0xFB})
    set.code[c] = 1;
  return set;
}
static constexpr DecTechSet pcDecTech = makePcDecTech();
// An all-zero table lets RTP_F_DecTechSet return something that can be indexed for character sets
// with nothing to redraw.
static constexpr DecTechSet noDecTech{};

// The pages are static, so the caller frees nothing. Null stands both for a set that needs no
// mapping and for no set chosen yet; RTP_F_DoHexChar tells the two apart by charSetCode.
const RtpCodePage* RTP_F_CodePage(int16_t code) {
  switch (code) {
    case RtpMac: return &macPage;
    case RtpPc:
    case RtpPca: return &pcPage;
    default: return nullptr;  // the identity
  }
}

const uint8_t* RTP_F_DecTechSet(int16_t code) {
  return code == RtpPc || code == RtpPca ? pcDecTech.code : noDecTech.code;
}

// The PC page also moves four arrows below 0x80.
static const char* pcLowText(uint8_t code) {
  // These four codes are also marked in pcDecTech, so 0x18 comes out as 0xFC drawn in the DECtech
  // font.
  switch (code) {
    case 0x18: return "\xfc";
    case 0x19: return "\xfe";
    case 0x1A: return "\xfd";
    case 0x1B: return "\xfb";
    default: return nullptr;
  }
}

// Null tells the caller to keep the code unchanged, as for 0x41 on either page. The text may be
// longer than one byte: 0xC9 on the Mac page gives three dots, so callers must take its length.
// The page is recognised by its address, so a copy of pcPage would lose the low arrows.
const char* RTP_F_CodePageText(const RtpCodePage* page, uint8_t code) {
  if (!page) return nullptr;
  if (code >= 0x80) return page->text[code - 0x80];
  return page == &pcPage ? pcLowText(code) : nullptr;
}

// ---- Fonts ----

RtpFontSlot* RTP_F_FontSlot(CnvContext* context, int32_t number, int16_t) {
  RtpState* s = RTP_F_State(context);
  // Callers must test for null, since a group outside any font entry can pass a negative number.
  if (number < 0) return nullptr;
  // Numbers below 256 are their own index, slot 256 is the shared overflow, and slots from 257 on
  // go to higher numbers in the order they are met. If 1000 comes first and 2000 next, they take
  // slots 257 and 258, and a later 1000 finds 257 again.
  if (number < 256) return &s->fonts[number];
  for (int32_t i = 0; i < s->highFontCount; ++i)
    if (s->highFonts[i] == number) return &s->fonts[257 + i];
  // A mere lookup claims a slot for a new high number, even from a font word in body text. The
  // fonts array needs 257 + RtpHighFonts entries for this.
  if (s->highFontCount < RtpHighFonts) {
    s->highFonts[s->highFontCount] = number;
    return &s->fonts[257 + s->highFontCount++];
  }
  return &s->fonts[256];  // every further number shares the overflow slot
}

// The pattern may stand anywhere in the font name, in either case, and the first matching row of
// the family decides, so the order of the rows matters.
struct FamilyPattern {
  int16_t family;
  const char* pattern;
  const char* name;
};

// pattern     PostScript name, by family, in search order; a family's first row is its fallback.
static const FamilyPattern familyPatterns[] = {
    {RcFroman, "Time", "Times-Roman"}, {RcFroman, "Tms", "Times-Roman"}, {RcFroman, "Serif", "Times-Roman"},
    {RcFroman, "Pala", "Palatino"}, {RcFroman, "Schlb", "New Century Schoolbook"},
    {RcFroman, "School", "New Century Schoolbook"}, {RcFroman, "Centu", "New Century Schoolbook"},
    {RcFroman, "Souv", "Souvenir"}, {RcFroman, "Bookm", "Bookman"}, {RcFroman, "Lubal", "Lubalin Graph"},
    {RcFroman, "Univers", "Lubalin Graph"}, {RcFroman, "Symb", "Symbol"}, {RcFroman, "Helv", "Helvetica"},
    {RcFroman, "rom", "Times-Roman"}, {RcFroman, "boldPS", "Bookman"},
    {RcFswiss, "Helv", "Helvetica"}, {RcFswiss, "Avan", "AvantGarde"}, {RcFswiss, "Cond", "Helvetica Condensed"},
    {RcFswiss, "Narro", "Helvetica Narrow"}, {RcFswiss, "Sans", "Helvetica"},
    {RcFswiss, "Spartan", "Helvetica Narrow"},
    {RcFnil, "Avan", "AvantGarde"}, {RcFnil, "Cond", "Helvetica Condensed"}, {RcFnil, "Narro", "Helvetica Narrow"},
    {RcFnil, "Schlb", "New Century Schoolbook"}, {RcFnil, "School", "New Century Schoolbook"},
    {RcFnil, "Pala", "Palatino"}, {RcFnil, "Chance", "Zapf Chancery"}, {RcFnil, "Ding", "Zapf Dingbats"},
    {RcFnil, "Souv", "Souvenir"}, {RcFnil, "Symb", "Symbol"}, {RcFnil, "Time", "Times-Roman"},
    {RcFnil, "Tms", "Times-Roman"}, {RcFnil, "Lubal", "Lubalin Graph"},
    {RcFmodern, "Cour", "Courier"}, {RcFmodern, "Pica", "Courier"}, {RcFmodern, "Elite", "Courier"},
    {RcFmodern, "Helv", "Helvetica"}, {RcFmodern, "Avan", "AvantGarde"}, {RcFmodern, "Cond", "Helvetica Condensed"},
    {RcFmodern, "Narro", "Helvetica Narrow"}, {RcFmodern, "Spart", "Helvetica Narrow"},
    {RcFscript, "Chance", "Zapf Chancery"}, {RcFscript, "Scrip", "Zapf Chancery"},
    {RcFscript, "Ding", "Zapf Dingbats"},
    {RcFdecor, "Chance", "Zapf Chancery"}, {RcFdecor, "Decor", "Zapf Chancery"}, {RcFdecor, "Symb", "Symbol"},
    {RcFdecor, "Ding", "Zapf Dingbats"},
    {RcFtech, "Tech", "DECtech"}, {RcFtech, "Line", "DECtech"}, {RcFtech, "Symb", "Symbol"},
    {RcFtech, "bar3of9", "Zapf Dingbats"},
};

// The scan restarts the pattern at each character of the text. An empty text gives false whatever
// the pattern, because the outer loop never runs.
static bool containsIgnoringCase(const char* text, const char* pattern) {
  size_t n = std::strlen(pattern);
  for (const char* t = text; *t; ++t) {
    size_t i = 0;
    // Testing t[i] stops the comparison at the end of the text. The casts matter because tolower
    // is undefined for the negative values that bytes from 0x80 up may have as plain char.
    while (i < n && t[i] &&
           std::tolower(static_cast<unsigned char>(t[i])) == std::tolower(static_cast<unsigned char>(pattern[i])))
      ++i;
    if (i == n) return true;
  }
  return false;
}

// Both texts must end together, so a mere beginning such as "Cour" does not equal "Courier".
static bool equalIgnoringCase(const char* a, const char* b) {
  while (*a && *b && std::tolower(static_cast<unsigned char>(*a)) == std::tolower(static_cast<unsigned char>(*b)))
    ++a, ++b;
  return *a == 0 && *b == 0;
}

// Looks for a replacement in three steps: the font map in the state, then the family patterns in
// PostScript mode, then the cleaned name itself. The result goes through RTP_F_KeepName because
// the working copy lives on the stack.
char* RTP_F_MapFontName(CnvContext* context, const char* rtfName, int16_t family, int16_t) {
  RtpState* s = RTP_F_State(context);
  char name[RtpFontNameSize];
  // A null name becomes empty, and a name too long for the buffer is cut.
  std::snprintf(name, sizeof name, "%s", rtfName ? rtfName : "");
  // While n is above zero, name[n - 1] is never the terminating zero, which strchr would otherwise
  // find as part of its set. "Arial; " is trimmed to "Arial".
  size_t n = std::strlen(name);
  while (n > 0 && std::strchr(" \t\r\n;}", name[n - 1])) name[--n] = 0;
  // An entry of the font map wins over the patterns, whatever the family or the mode. It must
  // match the whole name, not a part of it.
  for (int32_t i = 0; i < s->fontMapCount; ++i)
    if (s->fontMap[i].rtfName && equalIgnoringCase(s->fontMap[i].rtfName, name))
      return RTP_F_KeepName(context, s->fontMap[i].replacement, static_cast<uint32_t>(std::strlen(s->fontMap[i].replacement)));
  if (s->fontMapMode == RtpPostScript) {
    // The pattern table has no rows for RcFbidi, so such fonts borrow those of RcFnil.
    int16_t table = family == RcFbidi ? static_cast<int16_t>(RcFnil) : family;
    const char* fallback = nullptr;
    for (const FamilyPattern& p : familyPatterns) {
      if (p.family != table) continue;
      // The fallback is used only after each row of the family has failed: "Arial" in the RcFswiss
      // family matches no pattern and becomes Helvetica, while "Arial Narrow" matches "Narro" and
      // becomes Helvetica Narrow.
      if (!fallback) fallback = p.name;
      if (containsIgnoringCase(name, p.pattern)) return RTP_F_KeepName(context, p.name, static_cast<uint32_t>(std::strlen(p.name)));
    }
    if (fallback) return RTP_F_KeepName(context, fallback, static_cast<uint32_t>(std::strlen(fallback)));
  }
  // Reached outside PostScript mode, or when the family has no rows at all.
  return RTP_F_KeepName(context, name, static_cast<uint32_t>(n));
}

// Names the font that the last font word in this group opened. The run has no terminating zero of
// its own, so it is copied, and cut if need be, before the string functions see it.
void RTP_F_FontTableText(CnvContext* context, const char* run, int32_t length) {
  RtpState* s = RTP_F_State(context);
  RtpGroup* g = s->group;
  char name[RtpFontNameSize];
  int32_t n = length < RtpFontNameSize - 1 ? length : RtpFontNameSize - 1;
  std::memcpy(name, run, static_cast<size_t>(n));
  name[n] = 0;
  char* start = name;
  while (*start == ' ' || *start == '\t' || *start == '\r' || *start == '\n') ++start;
  if (char* semicolon = std::strchr(start, ';')) *semicolon = 0;
  // A run that holds only blanks or the closing semicolon leaves the slot's name alone.
  if (!*start) return;
  RtpFontSlot* slot = RTP_F_FontSlot(context, g->fontDefined, 1);
  if (!slot || g->fontDefined < 0) return;
  // The family words stand before the name in an entry, so by now the slot holds the family that
  // chooses the pattern rows; without such a word it is RcFroman, set by fontWord.
  slot->name = RTP_F_MapFontName(context, start, slot->family, slot->pitch);
}

// The name text falls back to: the default font's slot, else the built-in default.
static const char* defaultName(RtpState* s) {
  // The slot is read directly, not through RTP_F_FontSlot, so that asking for the name claims no
  // slot. A default font numbered 256 or above falls through to the default character settings.
  if (s->defaultFont >= 0 && s->defaultFont < 256 && s->fonts[s->defaultFont].name) return s->fonts[s->defaultFont].name;
  return s->defChar.fontName;
}

// Runs when the font table's group closes. The default font number may be read before the table
// that names it, so groups already open still carry the earlier default name and are corrected
// here.
void RTP_F_CloseFontEntry(CnvContext* context, RtpGroup* group) {
  RtpState* s = RTP_F_State(context);
  // Must be read before the default is replaced below, because the loop over the groups looks for
  // this pointer.
  const char* old = s->defChar.fontName;
  int32_t number = s->defaultFont;
  RtpFontSlot* slot = number >= 0 ? RTP_F_FontSlot(context, number, 0) : nullptr;
  // A default font that the table never named changes nothing.
  if (!slot || !slot->name) return;
  s->defChar.fontName = slot->name;
  if (s->styles[RtpDefaultStyle]) s->styles[RtpDefaultStyle]->chr.fontName = slot->name;
  // Comparing addresses, not text, changes only the groups still on the old default; one that
  // chose a font of its own keeps it. The closing group is left out because it is about to be
  // freed.
  for (RtpGroup* g = group->parent; g; g = g->parent)
    if (g->chr.fontName == old) g->chr.fontName = slot->name;
}

// Several ids may share one language: 1034 and 2058 both give Spanish. An id outside the table
// gives CtmMissing16, which later means no language node.
int16_t RTP_F_MapLanguage(int32_t id) {
  struct Row {
    int32_t id;
    int16_t code;
  };
  static const Row rows[] = {
      {1028, CtmLangTaiwaneseChinese}, {1030, CtmLangDanish}, {1031, CtmLangGerman}, {1033, CtmLangAmericanEnglish},
      {1034, CtmLangSpanish}, {1035, CtmLangFinnish}, {1036, CtmLangFrench}, {1037, CtmLangHebrew},
      {1040, CtmLangItalian}, {1041, CtmLangJapanese}, {1042, CtmLangKorean}, {1043, CtmLangDutch},
      {1044, CtmLangNorwegian}, {1046, CtmLangPortuguese}, {1053, CtmLangSwedish}, {2052, CtmLangChinese},
      {2055, CtmLangSwissGerman}, {2057, CtmLangBritishEnglish}, {2058, CtmLangSpanish},
      {2060, CtmLangWalonianFrench}, {2064, CtmLangSwissItalian}, {2067, CtmLangFlemishDutch},
      {2068, CtmLangNorwegian}, {2070, CtmLangPortuguese}, {3081, CtmLangBritishEnglish},
      {3084, CtmLangCanadianFrench}, {4108, CtmLangSwissFrench},
  };
  for (const Row& row : rows)
    if (row.id == id) return row.code;
  return CtmMissing16;
}

// The languages that DDIF text can be marked with: the others would stop the content pass.
static bool carriedLanguage(int16_t code) {
  // RTP_F_MapLanguage does return these codes and the settings keep them, so the test has to be
  // made again where a language node is created.
  switch (code) {
    case CtmLangSwissFrench: case CtmLangWalonianFrench: case CtmLangSwissItalian: case CtmLangFlemishDutch:
    case CtmLangJapanese: case CtmLangChinese: case CtmLangTaiwaneseChinese: case CtmLangKorean: case CtmLangHebrew:
      return false;
    default:
      return code >= CtmLangFirst && code <= CtmLangLast;
  }
}

bool RTP_F_CarriedLanguage(int16_t code) { return carriedLanguage(code); }

// ---- Character words ----

static uint8_t onOff(int32_t value) { return value == CtmMissing32 || value != 0 ? 1 : 0; }

// A word without a number takes the fallback. The lower limit is -127, not -128, so that the
// result can be negated for RcDn and still fit: 300 becomes 127, and down 300 becomes -127.
static int8_t halfPoints(int32_t value, int8_t fallback) {
  if (value == CtmMissing32) return fallback;
  if (value > 127) return 127;
  if (value < -127) return -127;
  return static_cast<int8_t>(value);
}

// A superscript or subscript halves the size once, at its first text; one after another halves no further.
static void shrink(RtpCharSettings& c) {
  // RtpHalfSize means a halving is still owed and RtpHalved that it has been done;
  // RTP_F_ApplyAttributes turns the one into the other. At size 24 the first superscript text is
  // set at 12, and a subscript straight after it stays at 12.
  if (!(c.flags & RtpHalved)) c.flags |= RtpHalfSize;
}

static void fontWord(CnvContext* context, RtpState* s, RtpGroup* g, int32_t value) {
  // A font number that is missing or negative names no font.
  if (value == CtmMissing32 || value < 0) return;
  // In the font table the word opens an entry instead of choosing a font, and resets the slot so
  // that nothing from an earlier entry with the same number remains. The following family,
  // character set and pitch words and the name reach the slot through fontDefined.
  if (g->destination == DestFontTable) {
    RtpFontSlot* slot = RTP_F_FontSlot(context, value, 1);
    g->fontDefined = value;
    if (!slot) return;
    slot->family = RcFroman;
    slot->charSet = 0;
    slot->pitch = 0;
    slot->declared = 1;
    return;
  }
  RtpFontSlot* slot = RTP_F_FontSlot(context, value, 0);
  if (!slot) return;
  // Text may use a number that the font table never named. Giving the slot the default name here
  // also keeps the message from being repeated for that slot.
  if (!slot->name) {
    const char* fallback = defaultName(s);
    slot->name = RTP_F_KeepName(context, fallback, static_cast<uint32_t>(std::strlen(fallback)));
    CMS_F_Signal(context, &RTP__FNONOTDCL, static_cast<unsigned long>(static_cast<uint32_t>(value)), fallback);
  }
  if (slot->name) g->chr.fontName = slot->name;
  // The font brings its character set with it, so a character set word in text has to follow the
  // font word to have effect.
  g->chr.charSet = slot->charSet;
}

// Null outside the font table and before its first font word, so that family, character set and
// pitch words met elsewhere cannot alter a slot.
static RtpFontSlot* definedSlot(CnvContext* context, RtpGroup* g) {
  if (g->destination != DestFontTable || g->fontDefined < 0) return nullptr;
  return RTP_F_FontSlot(context, g->fontDefined, 1);
}

// Settings change only in the innermost group, which is why closing that group brings back the
// earlier ones. The returned destination is the group's own, unchanged.
int16_t RTP_F_DoCharacter(CnvContext* context, const RtpCtlWord* row, int32_t value, char*) {
  RtpState* s = RTP_F_State(context);
  RtpGroup* g = s->group;
  RtpCharSettings& c = g->chr;
  switch (row->code) {
    // Only the number is kept; RTP_F_CloseFontEntry looks up its name once the font table has been
    // read.
    case RcDeff: if (value != CtmMissing32 && value >= 0) s->defaultFont = value; break;
    case RcF: fontWord(context, s, g, value); break;
    case RcFroman: case RcFswiss: case RcFnil: case RcFmodern: case RcFscript: case RcFdecor: case RcFtech:
    case RcFbidi:
      if (RtpFontSlot* slot = definedSlot(context, g)) slot->family = row->code;
      break;
    // In the font table the set belongs to the entry, elsewhere to the text. A value other than
    // CtmCharSetSymbol counts as Latin 1 in both places.
    case RcCchs:
      if (RtpFontSlot* slot = definedSlot(context, g))
        slot->charSet = value == CtmCharSetSymbol ? CtmCharSetSymbol : CtmCharSetLatin1;
      else if (g->destination != DestFontTable)
        c.charSet = value == CtmCharSetSymbol ? CtmCharSetSymbol : CtmCharSetLatin1;
      break;
    case RcFprq:
      // The slot stores the word's values the other way round: 1 becomes 2, 2 becomes 1, and
      // anything else 0.
      if (RtpFontSlot* slot = definedSlot(context, g)) slot->pitch = value == 1 ? 2 : value == 2 ? 1 : 0;
      break;
    // Both sizes are set, so that leaving a superscript returns to the size last asked for. A
    // missing, zero or negative size gives the default.
    case RcFs: c.size = c.baseSize = value == CtmMissing32 || value <= 0 ? RtpDefaultFontSize : value; break;
    case RcExpnd: c.expansion = value == CtmMissing32 ? 0 : value; break;
    // As with the other switches below that use onOff, the bare word and any nonzero number turn
    // the setting on, and 0 turns it off.
    case RcB: c.bold = onOff(value); break;
    case RcI: c.italic = onOff(value); break;
    case RcUl: c.underline = onOff(value); break;
    case RcUldb: c.doubleUnderline = onOff(value); break;
    case RcUlnone: c.underline = c.doubleUnderline = 0; break;
    case RcScaps: c.smallCaps = onOff(value); break;
    case RcCaps: c.caps = onOff(value); break;
    case RcStrike: c.strike = onOff(value); break;
    case RcV: c.hidden = onOff(value); break;
    case RcLang: c.language = RTP_F_MapLanguage(value); break;
    // The sign of the offset gives the direction. These two words move the text without shrinking
    // it, while RcSuper and RcSub use a fixed 6 and also owe a halving.
    case RcUp: c.offset = halfPoints(value, 6); break;
    case RcDn: c.offset = static_cast<int8_t>(-halfPoints(value, 6)); break;
    case RcSuper: c.offset = 6; shrink(c); break;
    case RcSub: c.offset = -6; shrink(c); break;
    case RcNosupersub:
      c.offset = 0;
      // The size is restored only if some text really was halved. Both flags are then cleared so
      // that the next superscript halves afresh.
      if (c.flags & RtpHalved) c.size = c.baseSize;
      c.flags &= static_cast<uint8_t>(~(RtpHalfSize | RtpHalved));
      break;
    case RcPlain:
      // Taking the shared defaults, not a new default structure, brings in the default font that
      // RTP_F_CloseFontEntry put there. The word also ends the numbering state that a note
      // reference set.
      c = s->defChar;
      s->numbering = 0;
      break;
    default: break;
  }
  return g->destination;
}

// Serves words that are recognised but have no effect; returning the present destination leaves
// reading as it was.
int16_t RTP_F_DoConsume(CnvContext* context, const RtpCtlWord*, int32_t, char*) {
  return RTP_F_State(context)->group->destination;
}

// ---- Styles ----

static bool validStyle(int32_t value) { return value != CtmMissing32 && value >= 0 && value < RtpStyleCount; }

// In the style sheet the word only announces an entry, which RTP_F_DefineStyle completes when the
// name arrives. In text it copies just the outline level and the note reference flag from the
// style; the style's other settings are not applied here.
int16_t RTP_F_DoStyle(CnvContext* context, const RtpCtlWord* row, int32_t value, char*) {
  RtpState* s = RTP_F_State(context);
  RtpGroup* g = s->group;
  if (row->code != RcS && row->code != RcCs && row->code != RcDs) return g->destination;
  if (g->destination == DestStyleSheet) {
    // The first definition of a number stands. A second one, or a number out of range, sends the
    // rest of the entry to DestSkipped, so its text defines nothing.
    if (!validStyle(value) || s->styles[value]) {
      CMS_F_Signal(context, &RTP__ERRSTYLNO, static_cast<unsigned long>(static_cast<uint32_t>(value)));
      g->destination = DestSkipped;
      return g->destination;
    }
    g->styleNumber = value;
    g->styleKind = row->code;
    return g->destination;
  }
  if (!RTP_F_IsTextDestination(g->destination)) return g->destination;
  // In text an unknown style is reported, and the paragraph goes on with the settings it has.
  if (!validStyle(value) || !s->styles[value]) {
    CMS_F_Signal(context, &RTP__ERRSTYLNO, static_cast<unsigned long>(static_cast<uint32_t>(value)));
    return g->destination;
  }
  const RtpStyle* style = s->styles[value];
  // A character style makes no heading: only a paragraph style gives the paragraph its level.
  if (row->code == RcS) g->para.outlineLevel = style->para.outlineLevel;
  // The flag is replaced, not merely added, so changing to a style without it ends the note
  // reference.
  if (row->code != RcDs)
    g->chr.flags = static_cast<uint8_t>((g->chr.flags & ~RtpNoteReference) | (style->chr.flags & RtpNoteReference));
  return g->destination;
}

// Needs no length test: if the text is shorter, its terminating zero differs from the prefix
// character and ends the loop.
static bool beginsIgnoringCase(const char* text, const char* prefix) {
  for (; *prefix; ++text, ++prefix)
    if (std::tolower(static_cast<unsigned char>(*text)) != std::tolower(static_cast<unsigned char>(*prefix)))
      return false;
  return true;
}

// Completes a style entry from the text at the reading position, which is not moved here. The
// entry's formatting words have already acted on the group, so copying the group's settings
// captures the definition.
void RTP_F_DefineStyle(int32_t length, CnvContext* context) {
  RtpState* s = RTP_F_State(context);
  RtpGroup* g = s->group;
  const char* p = s->pos;
  const char* end = s->pos + length;
  while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')) ++p;
  // A run of blanks alone returns before the number is cleared, so the name may still follow in a
  // later run.
  if (p >= end || g->styleNumber < 0) return;
  int32_t number = g->styleNumber;
  // The entry's text defines it once; a second run of the same entry defines nothing.
  g->styleNumber = -1;
  if (!validStyle(number) || s->styles[number]) {
    CMS_F_Signal(context, &RTP__ERRSTYLNO, static_cast<unsigned long>(static_cast<uint32_t>(number)));
    return;
  }
  char name[RtpArgSize];
  int32_t n = 0;
  // The name ends at the semicolon, and control bytes are dropped. The terminating zero needs
  // RtpArgSize to be larger than RtpTextKeep.
  for (; p < end && *p != ';' && n < RtpTextKeep; ++p)
    if (static_cast<unsigned char>(*p) >= 0x20) name[n++] = *p;
  name[n] = 0;
  auto* style = static_cast<RtpStyle*>(RTP_F_Alloc(context, sizeof(RtpStyle)));
  if (!style) return;
  // The table holds the style from the start, so the release finds it if keeping its name fails.
  s->styles[number] = style;
  style->name = RTP_F_KeepName(context, name, static_cast<uint32_t>(n));
  // A zero kind means that no style word set one, and the entry counts as a paragraph style.
  style->kind = g->styleKind ? g->styleKind : static_cast<int16_t>(RcS);
  if (style->kind == RcS) {
    style->para = g->para;
    style->tabs = g->tabs;
    long level = 0;
    // The level is read just behind the eight characters of the prefix: "Heading 2" gives 2, while
    // "heading 10" is out of range and gives 0. Other names also get 0, so a level inherited from
    // the group does not survive.
    if (beginsIgnoringCase(name, "heading ") && std::sscanf(name + 8, "%ld", &level) == 1 && level > 0 && level < 10)
      style->para.outlineLevel = static_cast<int32_t>(level);
    else
      style->para.outlineLevel = 0;
  }
  if (style->kind == RcDs) style->sect = g->sect;
  // Paragraph and character styles both keep character settings. The note reference flag is taken
  // from the name alone, so one already on the group is removed first.
  if (style->kind != RcDs) {
    style->chr = g->chr;
    style->chr.flags = static_cast<uint8_t>(style->chr.flags & ~RtpNoteReference);
    if (beginsIgnoringCase(name, "footnote reference")) style->chr.flags |= RtpNoteReference;
  }
  s->styles[number] = style;
}

// ---- Escaped characters ----

int16_t RTP_F_DoHexChar(CnvContext* context, const RtpCtlWord*, int32_t value, char*) {
  RtpState* s = RTP_F_State(context);
  RtpGroup* g = s->group;
  // An escape in a font table, style sheet or other destination without text is dropped.
  if (!RTP_F_IsTextDestination(g->destination) && g->destination != DestIncludePicture &&
      g->destination != DestInformation)
    return g->destination;
  if (value == CtmMissing32) return g->destination;
  // Only the low eight bits count.
  uint8_t code = static_cast<uint8_t>(value);
  // A set that needs no mapping also leaves codePage null, so charSetCode is what shows that a
  // character set word has been read.
  if (!s->codePage && !s->charSetCode && !s->hexWithoutCodePage) {
    // Before any code page the identity holds; the file is reported once.
    s->hexWithoutCodePage = 1;
    CMS_F_Signal(context, &RTP__INVRTFFILE, s->sourceName ? s->sourceName : "");
  }
  char single[2] = {static_cast<char>(code), 0};
  const char* text = RTP_F_CodePageText(s->codePage, code);
  if (!text) text = single;
  int32_t n = static_cast<int32_t>(std::strlen(text));
  // strlen sees a lone zero byte as an empty text.
  if (n == 0) n = 1;  // the code 0 is a character too
  if (RTP_F_CollectInfo(context, text, n)) return g->destination;
  if (g->destination == DestIncludePicture) {
    // A replacement goes in whole or not at all, and one byte of the buffer always stays free.
    if (s->nameLength + n < RtpIndexSize) {
      std::memcpy(s->nameBuffer + s->nameLength, text, static_cast<size_t>(n));
      s->nameLength += n;
    }
    return g->destination;
  }
  if (g->destination == DestIndex) {
    int16_t& len = s->indexLength[s->indexWhich];
    if (len < RtpIndexSize - 1) s->indexText[s->indexWhich][len++] = text[0];
    // Hidden index text goes into the entry alone; visible text also carries on below into the
    // document.
    if (g->chr.hidden) return g->destination;
  }
  // The DECtech font, and the character set it brings, hold for this character only.
  RtpCharSettings kept = g->chr;
  // Looked up with the original code, because the replacement may be an ordinary letter.
  bool decTech = s->decTech && s->decTech[code];
  if (decTech) g->chr.fontName = decTechName;
  RTP_F_Emit(context, RTP_F_NewText(context, text, n));
  // RTP_F_ApplyAttributes may have carried out a halving meanwhile. Its flags and size must
  // outlive the restore, or the next character would be halved again; the font and character set
  // go back to what they were.
  if (decTech) {
    kept.flags = s->group->chr.flags;
    kept.size = s->group->chr.size;
    s->group->chr = kept;
  }
  return g->destination;
}

// ---- Information texts ----

// Their groups read like body text, so escapes, quotes and code pages decode as they do there.
bool RTP_F_CollectInfo(CnvContext* context, const char* text, int32_t length) {
  RtpState* s = RTP_F_State(context);
  // The result says whether the text was taken, not whether it was stored: once the buffer is full
  // the rest is dropped but still reported as taken, so it cannot leak into the body.
  if (s->group->destination != DestInformation) return false;
  int32_t room = RtpTextKeep - s->infoLength;
  int32_t n = length < room ? length : room;
  if (n > 0) {
    std::memcpy(s->infoText + s->infoLength, text, static_cast<size_t>(n));
    s->infoLength += n;
  }
  return true;
}

// The buffer works as a stack, so information groups may nest. If the outer text has 5 bytes when
// an inner one starts and adds 3, the close keeps those 3 and cuts the length back to 5, where the
// outer text goes on.
static void endInfo(CnvContext* context, RtpGroup* group) {
  RtpState* s = RTP_F_State(context);
  int32_t which = group->infoWhich, start = group->infoStart;
  // A start outside the buffer is treated as an empty text, which keeps the length below from
  // being negative.
  if (start < 0 || start > s->infoLength) start = s->infoLength;
  if (which >= 0 && which < TextCount)
    s->texts[which] = RTP_F_KeepName(context, s->infoText + start, static_cast<uint32_t>(s->infoLength - start));
  s->infoLength = start;
}

// RTP_F_TakeGroup must come first: it may finish a table or run an earlier close action, and the
// group it returns need not be the one that was open. Callers go on with the returned group.
static RtpGroup* startInfo(CnvContext* context, RtpState* s, RtpDocText which) {
  RtpGroup* g = RTP_F_TakeGroup(context);
  g->destination = DestInformation;
  g->infoWhich = which;
  g->infoStart = s->infoLength;
  g->closeAction = endInfo;
  return g;
}

// ---- Document words ----

static void documentMeasure(RtpState* s, int16_t code, int32_t value) {
  if (value == CtmMissing32) return;
  // The group holds its own copy of the section settings, so changing the defaults alone would
  // leave the open section at the old measure.
  for (RtpSectSettings* sect : {&s->defSect, &s->group->sect}) {
    switch (code) {
      case RcPaperw: sect->pageWidth = value; break;
      case RcPaperh: sect->pageHeight = value; break;
      case RcMargl: sect->leftMargin = value; break;
      case RcMargr: sect->rightMargin = value; break;
      case RcMargt: sect->topMargin = value; break;
      case RcMargb: sect->bottomMargin = value; break;
      case RcGutter: sect->gutter = value; break;
      default: break;
    }
  }
}

int16_t RTP_F_DoDocument(CnvContext* context, const RtpCtlWord* row, int32_t value, char*) {
  RtpState* s = RTP_F_State(context);
  RtpGroup* g = s->group;
  switch (row->code) {
    case RcAnsi: case RcMac: case RcPc: case RcPca:
      // The three fields must change together: the page chooses the replacement text and the
      // DECtech table its font, both for the same codes.
      s->charSetCode = row->code;
      s->codePage = RTP_F_CodePage(row->code);
      s->decTech = RTP_F_DecTechSet(row->code);
      break;
    case RcAuthor: g = startInfo(context, s, TextAuthor); break;
    case RcComment: g = startInfo(context, s, TextComment); break;
    case RcKeywords: g = startInfo(context, s, TextKeywords); break;
    case RcOperator: g = startInfo(context, s, TextOperator); break;
    case RcSubject: g = startInfo(context, s, TextSubject); break;
    case RcTitle: g = startInfo(context, s, TextTitle); break;
    case RcCreatim:
    case RcRevtim:
      // Cleared first, so that a part this date does not give is not left over from the one
      // before.
      s->date = RtpDate{};
      g = RTP_F_TakeGroup(context);
      g->closeAction = RTP_F_EndDate;
      // Both dates share one close action, and the word's code tells it which of them has ended.
      g->closeArg = row->code;
      break;
    case RcDeflang: s->docLanguage = RTP_F_MapLanguage(value); break;
    case RcLandscape:
      s->defSect.landscape = 1;
      g->sect.landscape = 1;
      break;
    case RcNotabind: s->noTabIndent = 1; break;
    case RcVersion: s->versionNumber = value == CtmMissing32 ? 0 : value; break;
    default: documentMeasure(s, row->code, value); break;
  }
  return g->destination;
}

// ---- Formatting of text ----

bool RTP_F_SameFont(const RtpCharSettings* a, const RtpCharSettings* b) {
  // Equal pointers settle the common case; the texts are compared because one name may be held in
  // several copies. A null name equals only another null.
  bool sameName = a->fontName == b->fontName ||
                  (a->fontName && b->fontName && std::strcmp(a->fontName, b->fontName) == 0);
  return sameName && a->size == b->size && a->expansion == b->expansion && a->charSet == b->charSet &&
         a->bold == b->bold && a->italic == b->italic;
}

// Builds the font node around the subtree, with a character set other than Latin 1 placed between
// them. On failure it returns null and leaves the tree built so far in s->pending.
CtmNode* RTP_F_FontNode(CnvContext* context, const RtpCharSettings* font, CtmNode* subTree, int16_t inForce) {
  RtpState* s = RTP_F_State(context);
  CtmNode* below = subTree;
  if (font->charSet != CtmCharSetLatin1) {
    below = CTM_F_CreateCharSet(context, subTree, font->charSet);
    if (!below) return nullptr;
    s->pending = below;
  }
  const char* name = font->fontName ? font->fontName : defaultFontName;
  CtmNode* node = CTM_F_CreateFontCopy(context, below, font->size, name, font->bold, font->italic);
  if (!node) return nullptr;
  // The width is scaled so that 100000 is unchanged: size 24 with expansion 6 gives 100000 * 30 /
  // 24 = 125000. The product is taken in 64 bits because it can pass the 32-bit range, and size 0
  // is excluded as the divisor.
  if (font->expansion != 0 && font->size != 0 && node->object)
    static_cast<CtmFont*>(node->object)->width =
        static_cast<int32_t>(100000LL * (static_cast<int64_t>(font->size) + font->expansion) / font->size);
  // inForce is the set of the font around this text, passed by the caller as that of the paragraph
  // font.
  if (font->charSet != CtmCharSetLatin1 || inForce == CtmCharSetLatin1) return node;
  // A plain font inside text of another set says so above itself: the set around it would choose its face.
  s->pending = node;
  return CTM_F_CreateCharSet(context, node, CtmCharSetLatin1);
}

// Each wrapping node takes the place of the node on its way, so a failed constructor leaves one tree to free.
static CtmNode* step(RtpState* s, CtmNode* made) {
  if (made) s->pending = made;
  return made;
}

// The first entry is wrapped first, so underlining lies innermost and hiding outermost of these.
static const int16_t enhancementOrder[] = {CtmEnhUnderline, CtmEnhDoubleUnderline, CtmEnhSmallCapitals,
                                           CtmEnhCapitals, CtmEnhStrikeThrough, CtmEnhHidden};

static bool enhancementOn(const RtpCharSettings& c, int16_t code) {
  switch (code) {
    case CtmEnhUnderline: return c.underline;
    case CtmEnhDoubleUnderline: return c.doubleUnderline;
    case CtmEnhSmallCapitals: return c.smallCaps;
    case CtmEnhCapitals: return c.caps;
    case CtmEnhStrikeThrough: return c.strike;
    case CtmEnhHidden: return c.hidden;
    default: return false;
  }
}

// Works on the group's settings by reference: the halved size and the DECtech character set set
// here stay in force for later text in the group.
CtmNode* RTP_F_ApplyAttributes(CnvContext* context, CtmNode* node) {
  RtpState* s = RTP_F_State(context);
  RtpCharSettings& c = s->group->chr;
  if (!node) return nullptr;
  s->pending = node;
  if (c.language != CtmMissing16 && carriedLanguage(c.language) &&
      !(node = step(s, CTM_F_CreateLanguage(context, node, c.language))))
    return nullptr;
  for (int16_t code : enhancementOrder)
    if (enhancementOn(c, code) && !(node = step(s, CTM_F_CreateEnhancement(context, node, code)))) return nullptr;
  // Only the direction is expressed; the distance of the offset is not passed on.
  if (c.offset != 0) {
    int16_t code = c.offset > 0 ? CtmEnhSuperscript : CtmEnhSubscript;
    if (!(node = step(s, CTM_F_CreateEnhancement(context, node, code)))) return nullptr;
    if (c.flags & RtpHalfSize) {
      // The halving waits for text, so a size word between the superscript and its first text is
      // halved too: size 20 gives 10. Swapping the flags makes it happen once.
      c.flags = static_cast<uint8_t>((c.flags & ~RtpHalfSize) | RtpHalved);
      c.size /= 2;
    }
  }
  if (c.fontName && std::strcmp(c.fontName, decTechName) == 0) c.charSet = CtmCharSetDecTech;
  // The paragraph's first text fixes the paragraph font and gets no font node itself; later text
  // gets one only where it differs. This comes after the halving and the character set choice so
  // that the comparison sees the final values.
  if (!s->paraFontSet) {
    s->paraFont = c;
    s->paraFontSet = 1;
  } else if (!RTP_F_SameFont(&s->paraFont, &c)) {
    if (!(node = step(s, RTP_F_FontNode(context, &c, node, s->paraFont.charSet)))) return nullptr;
  }
  // The note number goes in front of the text inside one Block. If the mark cannot be made, the
  // text is still placed without it.
  if (c.flags & RtpNoteReference) {
    CtmNode* block = CTM_F_CreateBlock(context, CtmBlkCompound);
    if (!block) return nullptr;
    CtmNode* mark = CTM_F_CreateVarRef(context, nullptr, 0, CtmVarFootnoteNumber, s->group->para.numberStyle, 0);
    if (mark) RTP_F_Place(context, block, mark);
    RTP_F_Place(context, block, node);
    node = step(s, block);
    s->numbering = 1;
  }
  return node;
}
