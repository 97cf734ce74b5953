// RTF writer: the document header, the font table, the FontMap option and the information group.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "allg/cbo.h"
#include "allg/cms.h"
#include "rtf/rtb_int.h"

CMS_MESSAGE(RTB__BADFONTMAPPING, SevWarning, CmsScreenLog, 0, "FontMapping-option \"%s\" is not correct.");
CMS_MESSAGE(RTB__FONTNOTF, SevError, CmsScreenLog, 0, "Font \"%s\" not found in Fonttable.");

#define FREE(context, p) CBO_F_Free(context, p, __FILE__, __LINE__)

struct BuiltInFont {
  const char* family;
  const char* name;
};

// The font table every document starts with; entry i is font number i.
static constexpr BuiltInFont builtIn[RtbBuiltInFonts] = {
    {"\\fswiss", "AvantGarde"}, {"\\froman", "Bookman"}, {"\\fmodern", "Courier"}, {"\\fswiss", "Helvetica"},
    {"\\fswiss", "Helvetica Condensed"}, {"\\fswiss", "Helvetica-Narrow"}, {"\\froman", "Lubalin Graph"},
    {"\\froman", "NewCenturySchlbk"}, {"\\froman", "Palatino"}, {"\\froman", "Souvenir"}, {"\\ftech", "Symbol"},
    {"\\froman", "Times-New-Roman"}, {"\\fscript", "ZapfChancery"}, {"\\fdecor", "Zapf Dingbats"},
    {"\\ftech", "DECtech"}, {"\\fswiss", "Arial"}, {"\\fnil", "Arial Narrow"}, {"\\fnil", "Baskerville Old Face"},
    {"\\fnil", "Bell MT"}, {"\\froman", "Book Antiqua"}, {"\\froman", "Bookman Old Style"},
    {"\\fnil", "Braquadocio"}, {"\\fnil", "BriemScript"}, {"\\fnil", "Britannic"}, {"\\fnil", "Castellar"},
    {"\\fnil", "Centaur"}, {"\\fswiss", "Century Gothic"}, {"\\fnil", "Century Schoolbook"},
    {"\\fnil", "Contemporary"}, {"\\fnil", "Contemporary Brush"}, {"\\fmodern", "Courier New"},
    {"\\fnil", "Desdemona"}, {"\\fnil", "Eckmann"}, {"\\fnil", "Edda"}, {"\\fnil", "Elephant"},
    {"\\fnil", "Eurostile"}, {"\\fnil", "Fences"}, {"\\fnil", "Futura"}, {"\\fnil", "Gill Sans Ultra Bold"},
    {"\\fnil", "Lucida Blackletter"}, {"\\froman", "Lucida Bright"}, {"\\fnil", "Lucida Bright Math Extension"},
    {"\\fnil", "Lucida Bright Math Italic"}, {"\\fnil", "Lucida Bright Math Symbol"},
    {"\\fscript", "Lucida Calligraphy"}, {"\\fnil", "Lucida Fax"}, {"\\fnil", "Lucida Handwriting"},
    {"\\fnil", "Lucida Sans"}, {"\\fnil", "Lucida Sans Typewriter"}, {"\\fnil", "Monotype Corsiva"},
    {"\\fnil", "Monotype Sorts"}, {"\\fmodern", "Modern"}, {"\\fmodern", "Ms LineDraw"}, {"\\fnil", "MT Extra"},
    {"\\froman", "Roman"}, {"\\fscript", "Script"}, {"\\froman", "Times"}, {"\\fnil", "WingDings"},
    {"\\fnil", "WingDings"}, {"\\fdecor", "Zapf Dingbats"}, {"\\fnil", "Albertus (W1)"},
    {"\\fnil", "Albertus Xb (W1)"}, {"\\fnil", "Antique Olv (W1)"}, {"\\fnil", "CG Omega (W1)"},
    {"\\fnil", "CG Times (W1)"}, {"\\fnil", "Clarendon Cd (W1)"}, {"\\fnil", "Coronet (W1)"},
    {"\\fnil", "Courier (W1)"}, {"\\fnil", "Garmond (W1)"}, {"\\fnil", "Letter Gothic (W1)"},
    {"\\fnil", "Line Printer (W1)"}, {"\\fnil", "Marigold (W1)"}, {"\\fnil", "Univers (W1)"},
    {"\\fnil", "Univers Cd (W1)"}};

// The table entry that names each font of the tree's common font list (-1: no entry names it). The
// two lists were made apart: Times-Roman is the table's Times, the (W1) fonts stand two places later.
static constexpr int8_t listToTable[RtbBuiltInFonts] = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 56, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24,
    25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 51,
    49, 50, 52, 53, 54, 55, 11, 57, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, -1, -1};

struct Substitute {
  const char* name;
  int32_t number;
};
// In PostScript mode a font is written as its metric-compatible PostScript font.
static constexpr Substitute postScriptSubstitutes[] = {
    {"Arial", 3},          {"Arial Narrow", 5},       {"Times-New-Roman", 56}, {"Courier New", 2},
    {"Book Antiqua", 8},   {"Bookman Old Style", 1},  {"Century Gothic", 0},   {"Century Schoolbook", 7},
    {"Monotype Corsiva", 12}, {"Monotype Sorts", 13}};

static bool sameName(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  return *a == *b;
}

// A copy of text without its leading and trailing blanks (and without line ends, which would split a name).
static char* trimmedCopy(CnvContext* context, const char* text, size_t length) {
  while (length && std::isspace(static_cast<unsigned char>(*text))) ++text, --length;
  while (length && std::isspace(static_cast<unsigned char>(text[length - 1]))) --length;
  auto* copy = static_cast<char*>(CBO_F_Malloc(context, CBO_POS(FacRTB), static_cast<uint32_t>(length + 1)));
  if (!copy) return nullptr;
  size_t n = 0;
  for (size_t i = 0; i < length; ++i)
    if (text[i] != '\n' && text[i] != '\r') copy[n++] = text[i];
  copy[n] = 0;
  return copy;
}

// Adds a name to the font list: the list grows first and the copy is made in its place, so that an
// allocation that fails leaves nothing that the release does not free.
static char* addFont(CnvContext* context, const char* name, size_t length, int32_t number) {
  RtbState* s = RTB_F_State(context);
  if (s->fontCount == s->fontCapacity) {
    int32_t capacity = s->fontCapacity ? 2 * s->fontCapacity : 128;
    auto* grown = static_cast<RtbFontEntry*>(
        CBO_F_Malloc(context, CBO_POS(FacRTB), static_cast<uint32_t>(capacity * sizeof(RtbFontEntry))));
    // Without a recovery point a refused allocation answers null: the name is then not kept.
    if (!grown) return nullptr;
    if (s->fontCount) std::memcpy(grown, s->fonts, s->fontCount * sizeof(RtbFontEntry));
    if (s->fonts) FREE(context, s->fonts);
    s->fonts = grown;
    s->fontCapacity = capacity;
  }
  char* copy = trimmedCopy(context, name, length);
  if (!copy) return nullptr;
  s->fonts[s->fontCount++] = RtbFontEntry{copy, number};
  s->lastFontValid = 0;
  return copy;
}

static char* addFont(CnvContext* context, const char* name, int32_t number) {
  return addFont(context, name, std::strlen(name), number);
}

void RTB_F_FreeFonts(CnvContext* context) {
  RtbState* s = RTB_F_State(context);
  for (int32_t i = 0; i < s->fontCount; ++i) FREE(context, s->fonts[i].name);
  if (s->fonts) FREE(context, s->fonts);
  s->fonts = nullptr;
  s->fontCount = s->fontCapacity = 0;
  for (int32_t i = 0; i < s->missingCount; ++i) FREE(context, s->missing[i]);
  if (s->missing) FREE(context, s->missing);
  s->missing = nullptr;
  s->missingCount = s->missingCapacity = 0;
}

// The number of the last entry of the font list that names the font, or -1.
static int32_t lookUp(const RtbState* s, const char* name) {
  // Entries of number -1 only keep names that the table was written with.
  for (int32_t i = s->fontCount - 1; i >= 0; --i)
    if (s->fonts[i].number >= 0 && sameName(s->fonts[i].name, name)) return s->fonts[i].number;
  return -1;
}

// An entry of the font table, written as one piece: a line end inside a name would become part of it.
static void putTableEntry(CnvContext* context, const char* family, const char* name, int32_t number) {
  RtbState* s = RTB_F_State(context);
  char entry[RtbCaptureSize];
  int n = std::snprintf(entry, sizeof entry, "{\\f%ld%s ", static_cast<long>(number), family);
  size_t at = n > 0 ? static_cast<size_t>(n) : 0;
  RtbCharTable table = RTB_F_PlainTable(context);
  for (const char* p = name; *p && at + 8 < sizeof entry; ++p) {
    uint8_t b = static_cast<uint8_t>(*p);
    if (b >= 0x80) b = table[b - 0x80];
    // Braces, backslashes and the semicolon that ends a name are escaped, as are bytes beyond ASCII.
    if (b >= 0x80 || b < 0x20 || b == '\\' || b == '{' || b == '}' || b == ';')
      at += static_cast<size_t>(std::snprintf(entry + at, sizeof entry - at, "\\'%02x", b));
    else
      entry[at++] = static_cast<char>(b);
  }
  std::memcpy(entry + at, ";}", 3);
  RTB_F_PutString(context, entry);
  s->tableCount = number + 1;
}

// A font of the tree that the table does not hold yet gets an entry of its own.
static void addAsIs(CnvContext* context, const char* name) {
  RtbState* s = RTB_F_State(context);
  if (!name || !*name || lookUp(s, name) >= 0) return;
  int32_t number = s->tableCount;
  char* copy = addFont(context, name, number);
  if (!copy) return;
  putTableEntry(context, "\\fnil", copy, number);
}

static CtmNode* asIsVisit(CnvContext* context, CtmNode* node, int16_t opcode, int32_t, int16_t) {
  if (opcode == CtmOpFont && node->object) addAsIs(context, static_cast<CtmFont*>(node->object)->name);
  return nullptr;
}

static CtmNode* styleVisit(CnvContext* context, CtmNode*, int16_t opcode, int32_t, int16_t) {
  if (opcode == CtmOpStyleDescriptor) RTB_F_State(context)->styleSheet = 1;
  return nullptr;
}

void RTB_F_ReadFontMap(CnvContext* context) {
  RtbState* s = RTB_F_State(context);
  for (CboOption* o = CBO_F_GetOption(context, OptFontMap, 1); o; o = CBO_F_NextOption(context, o)) {
    const char* value = CBO_F_OptionValue(context, o);
    if (!value) continue;
    const char* equals = std::strchr(value, '=');
    if (equals) {
      // "table name = tree name": the tree's font is written as a new entry of the table.
      int32_t number = s->tableCount;
      // The table's name is kept in the list under the tree's name; it is written from a copy in the list.
      char* tableName = addFont(context, value, static_cast<size_t>(equals - value), -1);
      if (!tableName) continue;
      putTableEntry(context, "\\fnil", tableName, number);
      addFont(context, equals + 1, number);
      continue;
    }
    const char* upper = nullptr;
    for (const char* p = value; *p && !upper; ++p)
      if (std::strlen(p) >= 7 && [&] {
            for (int i = 0; i < 7; ++i)
              if (std::toupper(static_cast<unsigned char>(p[i])) != "DEFAULT"[i]) return false;
            return true;
          }())
        upper = p;
    auto has = [value](const char* word) {
      size_t n = std::strlen(word);
      for (const char* p = value; *p; ++p) {
        size_t i = 0;
        while (i < n && p[i] && std::toupper(static_cast<unsigned char>(p[i])) == word[i]) ++i;
        if (i == n) return true;
      }
      return false;
    };
    if (upper) {
      const char* name = std::strlen(upper) >= 8 ? upper + 8 : upper + std::strlen(upper);
      char* trimmed = addFont(context, name, -1);
      int32_t number = trimmed ? lookUp(s, trimmed) : -1;
      s->defaultFont = number >= 0 ? number : RtbDefaultFont;
      s->asIs = s->postScript = 0;
    } else if (has("ASIS")) {
      s->asIs = 1, s->postScript = 0;
    } else if (has("POSTSCRIPT")) {
      s->postScript = 1, s->asIs = 0;
    } else {
      CMS_F_Signal(context, &RTB__BADFONTMAPPING, "FontMap");
    }
  }
}

void RTB_F_WriteHeader(CnvContext* context, CtmNode* root) {
  RtbState* s = RTB_F_State(context);
  // Both the list's names and the table's own spellings find a table entry.
  for (int16_t i = 0; i < RtbBuiltInFonts; ++i) addFont(context, builtIn[i].name, i);
  for (int16_t i = 0; i < RtbBuiltInFonts && i < CTM_F_PostScriptFontCount(); ++i)
    if (listToTable[i] >= 0) addFont(context, CTM_F_PostScriptFont(i), listToTable[i]);
  RTB_F_PutNumber(context, "{\\rtf", 1);
  RTB_F_PutString(context, s->target == RtbMacintosh ? "\\mac" : "\\ansi");
  if (s->level > 1) RTB_F_PutNumber(context, "\\deflang", s->language);
  RTB_F_NewLine(context);
  RTB_F_PutString(context, "{\\fonttbl");
  for (int16_t i = 0; i < RtbBuiltInFonts; ++i) putTableEntry(context, builtIn[i].family, builtIn[i].name, i);
  RTB_F_NewLine(context);
  RTB_F_ReadFontMap(context);
  if (s->asIs && root) {
    static const int16_t fontsOnly[] = {CtmOpFont, 0};
    CTM_F_WalkTree(context, root, asIsVisit, nullptr, nullptr, 0, fontsOnly);
  }
  RTB_F_PutString(context, "}");
  RTB_F_NewLine(context);
  if (root) {
    static const int16_t stylesOnly[] = {CtmOpStyleDescriptor, 0};
    CTM_F_WalkTree(context, root, styleVisit, nullptr, nullptr, 0, stylesOnly);
  }
}

int32_t RTB_F_FontNumber(CnvContext* context, const CtmFont* font) {
  RtbState* s = RTB_F_State(context);
  if (!font || !font->name) return -1;
  // Runs of one font follow one another: the last name looked up is kept with its number.
  if (s->lastFontValid && std::strncmp(s->lastFontName, font->name, sizeof s->lastFontName) == 0)
    return s->lastFontNumber;
  int32_t number = lookUp(s, font->name);
  if (number >= 0 && s->postScript)
    for (const Substitute& sub : postScriptSubstitutes)
      if (number == lookUp(s, sub.name)) {
        number = sub.number;
        break;
      }
  if (std::strlen(font->name) < sizeof s->lastFontName) {
    std::strcpy(s->lastFontName, font->name);
    s->lastFontNumber = number;
    s->lastFontValid = 1;
  }
  return number;
}

RtbCharTable RTB_F_PutFont(CnvContext* context, const CtmFont* font, RtbCharTable table) {
  RtbState* s = RTB_F_State(context);
  int32_t number = RTB_F_FontNumber(context, font);
  if (number < 0 && s->defaultFont >= 0) number = s->defaultFont;
  if (number < 0) {
    const char* name = font && font->name ? font->name : "";
    bool reported = false;
    for (int32_t i = 0; i < s->missingCount && !reported; ++i) reported = sameName(s->missing[i], name);
    if (!reported) {
      CMS_F_Signal(context, &RTB__FONTNOTF, name);
      if (s->missingCount == s->missingCapacity) {
        int32_t capacity = s->missingCapacity ? 2 * s->missingCapacity : 16;
        auto* grown = static_cast<char**>(
            CBO_F_Malloc(context, CBO_POS(FacRTB), static_cast<uint32_t>(capacity * sizeof(char*))));
        if (grown) {
          if (s->missingCount) std::memcpy(grown, s->missing, s->missingCount * sizeof(char*));
          if (s->missing) FREE(context, s->missing);
          s->missing = grown;
          s->missingCapacity = capacity;
        }
      }
      // A font the list has no room for is reported again, which costs nothing but a message.
      if (s->missingCount < s->missingCapacity) {
        s->missing[s->missingCount] = nullptr;
        s->missing[s->missingCount] = trimmedCopy(context, name, std::strlen(name));
        if (s->missing[s->missingCount]) ++s->missingCount;
      }
    }
    number = RtbDefaultFont;
  }
  if (number == RtbDecTechFont) {
    // DECtech's characters are written as their Symbol-font equivalents.
    table = s->target == RtbMacintosh ? RTB_MacintoshDecTechTable : RTB_WindowsDecTechTable;
    number = RtbSymbolFont;
  } else if (number == RtbSymbolFont && s->target == RtbMacintosh) {
    table = RTB_MacintoshSymbolTable;
  }
  RTB_F_PutNumber(context, "\\f", number);
  s->currentFont = number;
  return table;
}

// A text item of the information group, escaped like body text.
static void infoText(CnvContext* context, const char* word, const char* text) {
  if (!text || !*text) return;
  RTB_F_PutString(context, "{");
  RTB_F_PutString(context, word);
  RTB_F_PutText(context, text, static_cast<uint32_t>(std::strlen(text)), RTB_F_PlainTable(context));
  RTB_F_PutString(context, "}");
}

void RTB_F_Info(CnvContext* context, const CtmNode* node) {
  auto* d = static_cast<const CtmSubtreeDescriptor*>(node->object);
  if (!d) return;
  RTB_F_PutString(context, "{\\info");
  infoText(context, "\\title", d->title);
  // \version takes a number: a version text of other characters is not written.
  if (d->version && *d->version) {
    const char* p = d->version;
    while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
    if (!*p && p - d->version < 10) RTB_F_PutNumber(context, "{\\version", static_cast<int32_t>(std::atol(d->version)));
    if (!*p && p - d->version < 10) RTB_F_PutString(context, "}");
  }
  infoText(context, "\\author", d->author);
  if (d->revisionTime != 0 && d->revisionTime != CtmMissing32) {
    std::time_t t = static_cast<std::time_t>(d->revisionTime);
    std::tm broken{};
    if (localtime_r(&t, &broken)) {
      RTB_F_PutString(context, "{\\revtim");
      RTB_F_PutNumber(context, "\\yr", broken.tm_year + 1900);
      RTB_F_PutNumber(context, "\\mo", broken.tm_mon + 1);
      RTB_F_PutNumber(context, "\\dy", broken.tm_mday);
      RTB_F_PutString(context, "}");
    }
  }
  infoText(context, "\\subject", d->subject);
  RTB_F_PutString(context, "}");
  RTB_F_NewLine(context);
}
