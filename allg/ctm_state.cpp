// Tree manager state: its creation and release, the FontMap option, the language and PostScript font tables.
#include <cctype>
#include <cstring>

#include "allg/cbo.h"
#include "allg/cms.h"
#include "allg/csi.h"
#include "allg/ctm.h"
#include "allg/ctm_int.h"

// Builds and releases the state that the tree functions share through the context, and answers
// lookups in two constant tables. CTM_F_Init starts with an empty style table and default font
// settings, then lets the FontMap options change them: keywords set the font mode or the default
// font, and name=font values are gathered in one string. CTM_F_Exit releases these blocks,
// including a style table that has grown since. The language and PostScript font lookups read only
// the tables and need no state.
CMS_MESSAGE(CTM__InvFntMap, SevWarning, CmsScreenLog, 0, "invalid fontmap option: \"%s\".");

enum : int32_t { FirstStyleCapacity = 128 };

// ---- Language table ----

struct LanguageRow {
  const char* aliases[5];  // null after the last
  const char* language;
};

// aliases (a name matches when it begins one of them)                                     language
static constexpr LanguageRow languages[] = {
    {{"D/D/", "DE/DE/", "D_D", "DE_DE", "German"}, "German"},
    {{"D/CH/", "DE/CH/", "D_CH", "DE_CH", "Swiss German"}, "Swiss German"},
    {{"E/GB/", "EN/GB", "E_GB", "EN_GB", "English"}, "British English"},
    {{"E/USA/", "EN/US", "E_USA", "EN_US", "American English"}, "American English"},
    {{"E/BUS/", "EN/BUSINESS/", "E_BUSINESS", "EN_BUSINESS", "Business English"}, "Business English"},
    {{"E/MED/", "EN/MEDICAL/", "E_MEDICAL", "EN_MEDICAL", "Medical English"}, "Medical English"},
    {{"F/F/", "FR/FR/", "F_F", "FR_FR", "French"}, "French"},
    {{"F/CH/", "FR/CH/", "F_CH", "FR_CH", "Swiss French"}, "Swiss French"},
    {{"F/BE/", "FR/BE/", "F_BE", "FR_BE", "Walonian French"}, "Walonian French"},
    {{"F/CDN/", "FR/CA/", "F_CDN", "FR_CA", "Canadian French"}, "Canadian French"},
    {{"F/F/"}, "French"},
    {{"SV/SV/", "SV/SE/", "SV_SV", "SV_SE", "Swedish"}, "Swedish"},
    {{"S/S/", "ES/ES/", "S_S", "ES_ES", "Spanisch"}, "Castilian Spanish"},
    {{"I/I/", "IT/IT", "I_I", "IT_IT", "Italian"}, "Italian"},
    {{"I/CH/", "IT/CH", "I_CH", "IT_CH", "Swiss Italian"}, "Swiss Italian"},
    {{"DA/DA/", "DA/DK/", "DA_DA", "DA_DK", "Danish"}, "Danish"},
    {{"NL/", "Nederlands"}, "Nederlands"},
    {{"NL/NL", "NL_NL", "Dutch"}, "Dutch"},
    {{"NL/BE", "NL_BE", "Flamian Dutch"}, "Flamian Dutch"},
    {{"PT/PT/", "PT_PT", "Portuguese"}, "Portuguese"},
    {{"NO/NO/", "NO_NO", "Norwegian"}, "Norwegian"},
    {{"FI/FI/", "FI_FI", "Finish"}, "Finish"},
    {{"JP/JP/", "JP/JA/", "JP_JP", "JP_JA", "Japanese"}, "Japanese"},
    {{"ZH/ZH/", "ZH/CN/", "ZH_ZH", "ZH_CN", "Chinese"}, "Chinese (Peoples Republic of China)"},
    {{"ZH/TW/", "ZH_TW", "Taiwanesian Chinese"}, "Chinese (Republic of China)"},
    {{"KO/KR/", "KO_KR", "Korean"}, "Korean"},
    {{"IW/IL/", "IW_IL", "Hebrew"}, "Hebrew"},
};
// A code is CtmLangFirst plus the row's index, so the rows must stay in the order of the codes.
// Only their number is checked here; two swapped rows would still compile.
static_assert(sizeof languages / sizeof languages[0] == CtmLangLast - CtmLangFirst + 1);

// The PostScript font names, in the order the WordPerfect reader tests them.
static constexpr const char* postScriptFonts[] = {
    "AvantGarde", "Bookman", "Courier", "Helvetica", "Helvetica Condensed", "Helvetica Narrow",
    "Lubalin Graph", "New Century Schoolbook", "Palatino", "Souvenir", "Symbol", "Times-Roman",
    "Zapf Chancery", "Zapf Dingbats", "DECtech", "Arial", "Arial Narrow", "Baskerville Old Face", "Bell MT",
    "Book Antiqua", "Bookman Old Style", "Braquadocio", "BriemScript", "Britannic", "Castellar", "Centaur",
    "Century Gothic", "Century Schoolbook", "Contemporary", "Contemporary Brush", "Courier New", "Desdemona",
    "Eckmann", "Edda", "Elephant", "Eurostile", "Fences", "Futura", "Gill Sans Ultra Bold",
    "Lucida Blackletter", "Lucida Bright", "Lucida Bright Math Extension", "Lucida Bright Math Italic",
    "Lucida Bright Math Symbol", "Lucida Calligraphy", "Lucida Fax", "Lucida Handwriting", "Lucida Sans",
    "Lucida Sans Typewriter", "Modern", "Monotype Corsiva", "Monotype Sorts", "MS LineDraw",
    "MT Extra Regular", "Roman", "Script", "Times-New-Roman", "Wingdings", "Albertus (W1)",
    "Albertus Xb (W1)", "Antique Olv (W1)", "CG Omega (W1)", "CG Times (W1)", "Clarendon Cd (W1)",
    "Coronet (W1)", "Courier (W1)", "Garmond (W1)", "Letter Gothic (W1)", "Line Printer", "Marigold (W1)",
    "Univers (W1)", "Univers Cd (W1)", "decwrite pictures", "decwrite boxes"};
static_assert(sizeof postScriptFonts / sizeof postScriptFonts[0] == 74);

// True when text, ignoring case, is the beginning of word (an empty text begins every word).
static bool beginsIgnoringCase(const char* text, size_t length, const char* word) {
  for (size_t i = 0; i < length; ++i) {
    if (!word[i]) return false;
    // std::toupper takes only EOF and unsigned char values, so a negative char must be converted
    // first.
    if (std::toupper(static_cast<unsigned char>(text[i])) != std::toupper(static_cast<unsigned char>(word[i])))
      return false;
  }
  return true;
}

// Takes the first row with an alias that the name begins, so short names depend on the row order:
// "e" passes both German rows and stops at "E/GB/" in row 2, giving CtmLangFirst + 2. Where rows
// share an alias, as with "F/F/", the earlier one answers.
int16_t CTM_F_LanguageCode(CnvContext*, const char* name) {
  // An empty name would begin every alias; it names no language.
  if (!name || !*name) return CtmMissing16;
  size_t length = std::strlen(name);
  for (size_t row = 0; row < sizeof languages / sizeof languages[0]; ++row)
    for (const char* alias : languages[row].aliases)
      if (alias && beginsIgnoringCase(name, length, alias)) return static_cast<int16_t>(CtmLangFirst + row);
  return CtmMissing16;
}

const char* CTM_F_LanguageName(int16_t code) {
  if (code < CtmLangFirst || code > CtmLangLast) return nullptr;
  return languages[code - CtmLangFirst].language;
}

int16_t CTM_F_PostScriptFontCount() {
  return static_cast<int16_t>(sizeof postScriptFonts / sizeof postScriptFonts[0]);
}

// Accepts 0 to 73 and gives null for other indexes. The text is static and must not be freed.
const char* CTM_F_PostScriptFont(int16_t index) {
  return (index >= 0 && index < CTM_F_PostScriptFontCount()) ? postScriptFonts[index] : nullptr;
}

// ---- FontMap option ----

enum FontKeyword { KeyAsIs, KeyPostScript, KeyDefault };

struct FontKeywordRow {
  const char* word;
  FontKeyword meaning;
};

// word          meaning (tried in this order)
static constexpr FontKeywordRow fontKeywords[] = {
    {"ASIS",       KeyAsIs},
    {"PS",         KeyPostScript},
    {"POSTSCRIPT", KeyPostScript},
    {"DEFAULT",    KeyDefault},
};

static bool isBlankOrTab(char c) { return c == ' ' || c == '\t'; }

// A keyword value; false when it begins none of the words.
static bool readFontKeyword(CtmState* state, const char* value) {
  size_t length = std::strcspn(value, " \t");
  // An empty word would begin the first keyword and pass for ASIS, so a value that starts with a
  // blank or tab is turned down here.
  if (length == 0) return false;
  for (const FontKeywordRow& row : fontKeywords) {
    if (!beginsIgnoringCase(value, length, row.word)) continue;
    switch (row.meaning) {
      case KeyAsIs: state->fontMode = CtmFontModeAsIs; break;
      case KeyPostScript: state->fontMode = CtmFontModePostScript; break;
      case KeyDefault: {
        const char* rest = value + length;
        while (isBlankOrTab(*rest)) ++rest;
        // The pointer goes into the option's own text, not to a copy, so that text must last as
        // long as the state uses it. DEFAULT with nothing behind it puts an empty name in place of
        // Courier.
        state->defaultFont = rest;
        break;
      }
    }
    return true;
  }
  return false;
}

// A "name = font" value: the trimmed name and the font go into the map as "name=font\n".
static void addFontPair(CtmState* state, const char* value) {
  // Callers must pass a value that holds a '='; the first one ends the name.
  const char* equals = std::strchr(value, '=');
  const char* first = value;
  const char* last = equals;
  while (first < last && std::isspace(static_cast<unsigned char>(*first))) ++first;
  while (last > first && std::isspace(static_cast<unsigned char>(last[-1]))) --last;
  // The loop below tests for the terminator itself, because std::strchr also finds '\0' in its set
  // and the scan would run past the end. Extra equals signs and commas are skipped too: " Times =
  // ,Arial" is stored as "Times=Arial". Blanks behind the font stay.
  const char* font = equals + 1;
  while (*font && std::strchr(" \t\v\n\r=,", *font)) ++font;
  CSI_F_AppendChars(state->fontMap, first, static_cast<uint16_t>(last - first));
  CSI_F_AppendString(state->fontMap, "=");
  CSI_F_AppendString(state->fontMap, font);
  CSI_F_AppendString(state->fontMap, "\n");
}

static void readFontMap(CnvContext* context, CtmState* state) {
  CboOption* first = CBO_F_GetOption(context, OptFontMap, 1);
  // Keywords first, then the pairs; an empty value fits neither pass and is reported by both.
  for (int pass = 1; pass <= 2; ++pass) {
    for (CboOption* rec = first; rec; rec = CBO_F_NextOption(context, rec)) {
      const char* value = CBO_F_OptionValue(context, rec);
      if (!value || !*value) {
        CMS_F_Signal(context, &CTM__InvFntMap, "");
        continue;
      }
      bool pair = std::strchr(value, '=') != nullptr;
      // The conditions are tested from left to right, so readFontKeyword, which changes the state,
      // runs in the first pass only. Of several font mode keywords the last one holds.
      if (pass == 1 && !pair && !readFontKeyword(state, value)) CMS_F_Signal(context, &CTM__InvFntMap, value);
      if (pass == 2 && pair) addFontPair(state, value);
    }
  }
}

// ---- State ----

int16_t CTM_F_Init(CnvContext* context) {
  if (!context) return 4;
  if (context->ctmState) return 0;
  auto* state = static_cast<CtmState*>(CBO_F_Malloc(context, CBO_POS(FacCTM), sizeof(CtmState)));
  if (!state) return 4;
  // CTM_F_Exit may meet a half-built state; zeroing makes pointers that are not yet set null
  // instead of random.
  std::memset(state, 0, sizeof(CtmState));
  // Hung on the context at once: a failed allocation below may unwind, and CTM_F_Exit then frees it.
  context->ctmState = state;
  // With all bits set the walker selects every valid opcode. CTM_F_WalkTree narrows this mask for
  // a call with an opcode list and afterwards sets it back to this value.
  state->walkMask = 0xFFFFFFFFu;
  state->styleCapacity = FirstStyleCapacity;
  state->styleKeys = static_cast<char*>(
      CBO_F_Malloc(context, CBO_POS(FacCTM), static_cast<uint32_t>(FirstStyleCapacity) * CtmStyleKeyLength + 1));
  state->styleNodes =
      static_cast<CtmNode**>(CBO_F_Malloc(context, CBO_POS(FacCTM), FirstStyleCapacity * sizeof(CtmNode*)));
  // The number of registered styles is worked out from the length of this string, so it must start
  // out empty.
  if (state->styleKeys) state->styleKeys[0] = '\0';
  state->defaultFont = "Courier";
  state->fontMap = CSI_F_NewString("");
  // Comes after the two settings above because it appends to fontMap and may replace the default
  // font.
  readFontMap(context, state);
  return 0;
}

// Frees the state's own blocks before the state that holds their pointers. Of the style table only
// the arrays go; the nodes they point to are not disposed. Gives 4 when there is no state, as on a
// second call.
int16_t CTM_F_Exit(CnvContext* context) {
  if (!context || !context->ctmState) return 4;
  CtmState* state = context->ctmState;
  ctmRelease(context, state->styleKeys);
  ctmRelease(context, state->styleNodes);
  CSI_F_FreeString(state->fontMap);
  ctmRelease(context, state);
  // ctmUnregisterStyle tests this pointer, so style nodes disposed later pass over the freed
  // table, and CTM_F_Init can build a new state.
  context->ctmState = nullptr;
  return 0;
}
