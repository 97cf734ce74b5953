// Word 5 reader: the font map from Word font codes to PostScript names, the font map file, and the languages from the options.
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "allg/cbo.h"
#include "allg/csi.h"
#include "w5/w5p_int.h"
#include "w5/w5u.h"

// Word font names by code: 16 Modern, 16 Roman, then 8 each of Script, Foreign, Decor and Symbol.
static const char* const wordFonts[W5FontCodes] = {
    "Modern_A",  "Modern_B",  "Modern_C",  "Modern_D",  "Modern_E",  "Modern_F",  "Modern_G",  "Modern_H",
    "Modern_I",  "Modern_J",  "Modern_K",  "Modern_L",  "Modern_M",  "Modern_N",  "Modern_O",  "Modern_P",
    "Roman_A",   "Roman_B",   "Roman_C",   "Roman_D",   "Roman_E",   "Roman_F",   "Roman_G",   "Roman_H",
    "Roman_I",   "Roman_J",   "Roman_K",   "Roman_L",   "Roman_M",   "Roman_N",   "Roman_O",   "Roman_P",
    "Script_A",  "Script_B",  "Script_C",  "Script_D",  "Script_E",  "Script_F",  "Script_G",  "Script_H",
    "Foreign_A", "Foreign_B", "Foreign_C", "Foreign_D", "Foreign_E", "Foreign_F", "Foreign_G", "Foreign_H",
    "Decor_A",   "Decor_B",   "Decor_C",   "Decor_D",   "Decor_E",   "Decor_F",   "Decor_G",   "Decor_H",
    "Symbol_A",  "Symbol_B",  "Symbol_C",  "Symbol_D",  "Symbol_E",  "Symbol_F",  "Symbol_G",  "Symbol_H",
};

// The codes whose built-in name is not Courier.
struct BuiltinFont {
  int32_t code;
  const char* name;
};
static const BuiltinFont builtinFonts[] = {
    // code  PostScript name
    {8, "Helvetica"},         {9, "AvantGarde"},           {10, "Helvetica Narrow"}, {11, "Helvetica Condensed"},
    {16, "Bookman"},          {24, "Times-Roman"},         {25, "New Century Schoolbook"},
    {26, "Palatino"},         {27, "Souvenir"},            {31, "Lubalin Graph"},    {50, "Zapf Chancery"},
    {56, "Symbol"},           {57, "DECtech"},             {60, "Zapf Dingbats"},
};
static const char defaultFont[] = "Courier";
static const char defaultMapFile[] = "VNDRW5DD.Fnt";
static const char logicalDirectory[] = "VANDRELIX:";

// The built-in map, one name per code, made once from the rows above.
struct BuiltinMap {
  const char* names[W5FontCodes];
};
static BuiltinMap makeBuiltinMap() {
  BuiltinMap map{};
  for (const char*& name : map.names) name = defaultFont;
  for (const BuiltinFont& f : builtinFonts) map.names[f.code] = f.name;
  return map;
}
static const BuiltinMap builtinMap = makeBuiltinMap();

const char* W5P_F_WordFontName(int32_t code) {
  return code >= 0 && code < static_cast<int32_t>(W5FontCodes) ? wordFonts[code] : nullptr;
}

const char* W5P_F_BuiltinFontName(int32_t code) {
  return code >= 0 && code < static_cast<int32_t>(W5FontCodes) ? builtinMap.names[code] : nullptr;
}

const char* W5P_F_FontName(W5pState* state, uint8_t code) {
  const char* const* names = state && state->fontNames ? state->fontNames : builtinMap.names;
  const char* name = code < W5FontCodes ? names[code] : nullptr;
  // A code whose map entry named an unknown PostScript font prints in the default font.
  return name && *name ? name : defaultFont;
}

// ---- Font map file ----

static bool isNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
}
static bool isSeparator(char c) { return c == ';' || c == '\n' || c == '\r'; }

// The code of a Word font token: a decimal number, or one of the 64 names; -1 when it is neither.
static int32_t wordFontCode(const char* token) {
  const char* p = token;
  if (*p == '-') ++p;
  if (std::isdigit(static_cast<unsigned char>(*p))) {
    const char* q = p;
    while (std::isdigit(static_cast<unsigned char>(*q))) ++q;
    if (*q == '\0') {
      long value = std::strtol(token, nullptr, 10);
      return value >= 0 && value < static_cast<long>(W5FontCodes) ? static_cast<int32_t>(value) : -1;
    }
  }
  for (int32_t code = 0; code < static_cast<int32_t>(W5FontCodes); ++code)
    if (std::strcmp(wordFonts[code], token) == 0) return code;
  return -1;
}

static const char* postScriptName(const char* token) {
  for (int16_t i = 0; i < CTM_F_PostScriptFontCount(); ++i)
    if (std::strcmp(CTM_F_PostScriptFont(i), token) == 0) return CTM_F_PostScriptFont(i);
  return nullptr;
}

// Cuts the next token of name characters from *p in place, after skipping what is not one; "" at the end.
static char* nextToken(char** p) {
  char* s = *p;
  while (*s && !isNameChar(*s)) ++s;
  char* token = s;
  while (*s && isNameChar(*s)) ++s;
  if (*s) *s++ = '\0';
  *p = s;
  return token;
}

// One entry of the file, its comment already cut: a Word font, then optionally a PostScript name.
static void readEntry(CnvContext* context, const char** names, char* entry, const char** lastName) {
  char* p = entry;
  char* word = nextToken(&p);
  if (!*word) return;
  int32_t code = wordFontCode(word);
  if (code < 0) {
    CMS_F_Signal(context, &W5P__NOTWORDFNT, word);
    return;
  }
  char* ps = nextToken(&p);
  if (!*ps) {
    names[code] = *lastName;
    return;
  }
  const char* found = postScriptName(ps);
  if (!found) {
    names[code] = "";
    CMS_F_Signal(context, &W5P__NOTPSFNT, ps);
    return;
  }
  names[code] = found;
  *lastName = found;
}

static void readMapFile(CnvContext* context, const char** names, FILE* file) {
  const char* lastName = CTM_F_PostScriptFont(0);
  char entry[1024];
  size_t length = 0;
  bool inComment = false, overlong = false;
  for (int c = std::fgetc(file);; c = std::fgetc(file)) {
    if (c == EOF || isSeparator(static_cast<char>(c))) {
      entry[length] = '\0';
      if (length > 0 && !overlong) readEntry(context, names, entry, &lastName);
      length = 0;
      inComment = overlong = false;
      if (c == EOF) break;
      continue;
    }
    if (c == '!') inComment = true;
    if (inComment) continue;
    // An entry longer than any font line is no entry; it is skipped whole.
    if (length + 1 >= sizeof entry) {
      overlong = true;
      continue;
    }
    entry[length++] = static_cast<char>(c);
  }
}

void W5P_F_ReadFontMap(CnvContext* context, const char* sourceName) {
  auto* state = static_cast<W5pState*>(context->readerState);
  if (!state) return;
  state->fontNames = const_cast<const char**>(builtinMap.names);
  state->flags &= static_cast<uint16_t>(~W5FontNamesOwned);
  const char* option = W5U_F_GetOption(context, OptFontMapFile, 1);
  const char* given = option && *option ? option : defaultMapFile;
  char name[CsiSpecSize];
  std::strncpy(name, given, sizeof name - 1);
  name[sizeof name - 1] = '\0';
  FILE* file = CSI_F_OpenFile(name, sizeof name, "r", sourceName ? sourceName : "", logicalDirectory,
                              defaultMapFile, static_cast<const char*>(nullptr));
  if (!file) return;
  CMS_F_Signal(context, &W5P__USFNTOPT, given);
  auto* names = static_cast<const char**>(CBO_F_Malloc(context, CBO_POS(FacW5P), W5FontCodes * sizeof(char*)));
  if (names) {
    for (uint32_t i = 0; i < W5FontCodes; ++i) names[i] = builtinMap.names[i];
    state->fontNames = names;
    state->flags |= W5FontNamesOwned;
    readMapFile(context, names, file);
  }
  std::fclose(file);
}

// ---- Languages ----

// The language of an option, or 0x8002 when it was not given or is unknown (reported).
static int16_t languageOption(CnvContext* context, int16_t index) {
  const char* value = W5U_F_GetOption(context, index, 1);
  if (!value) return CtmMissing16;
  int16_t code = CTM_F_LanguageCode(context, value);
  if (code == CtmMissing16) CMS_F_Signal(context, &W5P__WRNGLANGCOD, value);
  return code;
}

static bool hasTextExtension(const char* sourceName) {
  if (!sourceName) return false;
  const char* base = sourceName;
  for (const char* p = sourceName; *p; ++p)
    if (*p == '/' || *p == '\\' || *p == ':' || *p == ']') base = p + 1;
  const char* dot = std::strrchr(base, '.');
  if (!dot) return false;
  const char* want = ".TXT";
  for (const char* p = dot; *p || *want; ++p, ++want)
    if (std::toupper(static_cast<unsigned char>(*p)) != *want) return false;
  return true;
}

void W5P_F_ReadLanguageOptions(const char* sourceName, CnvContext* context) {
  auto* state = static_cast<W5pState*>(context->readerState);
  if (!state) return;
  int16_t appl = languageOption(context, OptApplLanguage);
  if (appl == CtmMissing16) appl = hasTextExtension(sourceName) ? CtmLangGerman : CtmLangAmericanEnglish;
  state->applLanguage = appl;
  int16_t doc = languageOption(context, OptDocLanguage);
  state->docLanguage = doc == CtmMissing16 ? appl : doc;
}

// Decimal separators by document language, from 8000; the languages past the table use ".".
static const char* const decimalChars[] = {
    ",", ".", ".", ".", ".", ".", ",", ".", ".", ".", ".", ".", ".", ".", ".", ".", ".", ".",
};
static_assert(sizeof decimalChars / sizeof decimalChars[0] == 18, "one row per language 8000 to 8017");

const char* W5P_F_DecimalChar(CnvContext* context) {
  auto* state = context ? static_cast<W5pState*>(context->readerState) : nullptr;
  int32_t row = state ? state->docLanguage - CtmLangFirst : -1;
  if (row < 0 || row >= static_cast<int32_t>(sizeof decimalChars / sizeof decimalChars[0])) return ".";
  return decimalChars[row];
}
