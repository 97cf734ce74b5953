// WordPerfect character sets and fonts: the mapping tables, the CharSetMap option, font hashes and the font list.
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "allg/cbo.h"
#include "wp/wpp_int.h"

// ---- Built-in character tables ----

// A table is written as items "n=v", "a..b=v" or "a..b=v..w"; a value prefixed S is in the Symbol set,
// T in the DEC technical set, otherwise ISO Latin-1. The text is expanded at compile time.
struct MapParser {
  const char* p;
  constexpr bool digit() const { return *p >= '0' && *p <= '9'; }
  constexpr int number() {
    int n = 0;
    while (digit()) n = n * 10 + (*p++ - '0');
    return n;
  }
  constexpr bool range() {
    if (p[0] == '.' && p[1] == '.') {
      p += 2;
      return true;
    }
    return false;
  }
};

template <size_t N>
constexpr std::array<uint8_t, 2 * N> expandTable(const char* text) {
  std::array<uint8_t, 2 * N> table{};
  MapParser in{text};
  while (*in.p) {
    if (!in.digit()) {
      ++in.p;
      continue;
    }
    int first = in.number();
    int last = in.range() ? in.number() : first;
    ++in.p;  // '='
    uint8_t target = WpTargetLatin1;
    if (*in.p == 'S') target = WpTargetSymbol, ++in.p;
    if (*in.p == 'T') target = WpTargetTech, ++in.p;
    int value = in.number();
    int step = in.range() ? (in.number(), 1) : 0;
    for (int c = first; c <= last && c < static_cast<int>(N); ++c) {
      table[2 * c] = target;
      table[2 * c + 1] = static_cast<uint8_t>(value + step * (c - first));
    }
  }
  return table;
}

static constexpr auto asciiTable = expandTable<127>("32..126=32..126");
// The tree carries the Windows characters as Latin-1 0x80 to 0x9F: Y with diaeresis (74), the OE digraphs
// (166, 167) and the letters with caron (176, 177, 206, 207) are read into them. 131 is the plain small i that
// pairs with the dotted capital I.
static constexpr auto inter1Table = expandTable<234>(
    "0=96 1=183 2=126 3=94 4=45 5=47 6=39 7=34 8=45 9..11=39 12..13=44 14=176 15=183 16=34 17=44 18=32 19=94 "
    "20=39 21=45 22=94 23=223 24..25=105..106 26=193 27=225 28=194 29=226 30=196 31=228 32=192 33=224 34=197 "
    "35=229 36=198 37=230 38=199 39=231 40=201 41=233 42=202 43=234 44=203 45=235 46=200 47=232 48=205 49=237 "
    "50=206 51=238 52=207 53=239 54=204 55=236 56=209 57=241 58=211 59=243 60=212 61=244 62=214 63=246 64=210 "
    "65=242 66=218 67=250 68=219 69=251 70=220 71=252 72=217 73=249 74=159 75=255 76=195 77=227 78=208 80=216 "
    "81=248 82=213 83=245 84=221 85=253 86=208 87=240 88=222 89=254 131=105 166=140 167=156 176=138 177=154 "
    "206=142 207=158");
// 11 and 19 are the single quotes, 26 the prime.
static constexpr auto inter2Table =
    expandTable<28>("0=46 1=34 2=183 3=46 4=39 5=126 6=61 7=95 8=107 11=145 19=146 26=S162");
static constexpr auto boxTable = expandTable<88>(
    "0..3=T97 8=T113 9=T120 10=T108 11=T107 12=T106 13=T109 14=T116 15=T119 16..17=T117..118 18=T110 19=T113 "
    "20=T120 21=T108 22=T107 23=T106 24=T109 25=T116 26=T119 27..28=T117..118 29=T110 30=T108 31=T107 32=T106 "
    "33=T109 34=T108 35=T107 36=T106 37=T109 38=T116 39=T119 40..41=T117..118 42=T116 43=T119 44..45=T117..118 "
    "46..47=T110 56..57=T113 58..59=T120 60..63=T116 64..67=T119 68..71=T117 72..75=T118 76..87=T110");
// Quotes, dashes, the bullet, florin, daggers, trade mark, ellipsis, per mille and euro are read into the
// Windows characters; the figure dash (50) as the en dash. The Pesetas sign (13) has no form in the target
// sets. 79 to 84 are the control pictures of the DEC set.
static constexpr auto typographTable = expandTable<85>(
    "0=S183 1=111 3=149 4=42 5=182 6=167 7=161 8=191 9=171 10=187 11=163 12=165 14=131 15=170 16=186 17=189 "
    "18=188 19=162 20=178 22=174 23=169 24=164 25=190 26=179 27=96 28=146 29=145 30=34 31=148 32=147 33=150 "
    "34=151 35=139 36=155 37=79 39=134 40=135 41=153 44=S183 45=176 50=150 56=133 57=36 61=163 62=130 63=132 "
    "72=128 75=137 77=151 78=185 79..82=T98..101 83..84=T104..105");
static constexpr auto pictureTable =
    expandTable<35>("0=S169 1=S168 2=S167 3=S170 14=S214 16=172 20=S191 27=35 34=95");
// 0 is the minus sign, 32 the middle dot (31 the dot operator), 37 the micro sign (not mu), 38 the overline and
// 102 therefore; 96 is the black diamond, not the suit, and 88 the down tack, drawn as the tee that points
// down. 53, 108 and 234 are the Weierstrass p.
static constexpr auto math1Table = expandTable<235>(
    "0=S45 1=S177 2=S163 3=S179 4=S181 5=47 6=S164 7=92 8=S184 9=T120 10=S225 11=S241 12=T200 13=S187 14=S186 "
    "15=S206 16=S199 18=S229 19=S165 20=S216 21=S174 22..23=S172..173 24=S175 25=S171 31=S215 32=183 33=S176 "
    "34=S183 35=197 36=T102 37=181 38=S96 39=S180 40=S242 41=S213 43=S209 44=S182 45=S162 46=S178 47=S174 "
    "51..52=S193..194 53=S195 56=S222 57..58=S220..221 59=S223 60=S219 66=S200 67=S204 68=S201 69=S205 70=S202 "
    "71=S39 72=S198 73=S233 74=S249 75=S235 76=S251 77=171 78=187 79=S208 80..81=S196..197 85..86=S217..218 "
    "88=T119 89=S94 91..92=T116..117 95=S224 96=T96 99=S185 102=S92 108=S195 109=111 112=42 115=T201 116=S64 "
    "121=S36 122=S34 136..137=T196..197 143=79 184=42 197=S203 209=S207 221=133 226=43 227=45 228=61 229=42 "
    "230=S162 231=S178 234=S195");
// The contour integral (10) has no form in the target sets; the bracket extenders are the Symbol set's.
// 2 is the integral's extender and 112 the right parenthesis' bottom, as their neighbours have it.
static constexpr auto math2Table = expandTable<224>(
    "0=S243 1=S245 2=S244 3=T115 4=T214 5=T111 6=S229 7=S213 9=S242 15=124 25..28=S236..239 33..35=S252..254 "
    "36=S239 43=T115 44=S234 47=T115 48=S250 53=T111 59=T111 60=S244 61=S200 62=S242 85=S172 86=S174 91=S222 "
    "92=S220 94=S173 95=S175 96=124 97=S221 98=S223 104=S230 105=S232 106=S231 111=S246 112=S248 113=S247 "
    "118=S233 119=S235 120=S234 125=S249 126=S251 127=S250 137=T180 141=T179 150=S217 152=S218 154=S196 "
    "156=S197 220=124 223=S233");
// 70 is the raised dot (ano teleia); 184 to 186 are omegas with breathings, which no target set has, and the
// numeral signs and stigma stand at 194 to 196. 45 is the letter phi and 67 its symbol form, as in the Symbol
// font; 66 is the upsilon with hook and 72 the diaeresis.
static constexpr auto greekTable = expandTable<207>(
    "0=S65 1=S97 2=S66 3=S98 4=S66 6=S71 7=S103 8=S68 9=S100 10=S69 11=S101 12=S90 13=S122 14=S72 15=S104 "
    "16=S81 17=S113 18=S73 19=S105 20=S75 21=S107 22=S76 23=S108 24=S77 25=S109 26=S78 27=S110 28=S88 29=S120 "
    "30=S79 31=S111 32=S80 33=S112 34=S82 35=S114 36=S83 37=S115 38=S83 39=S86 40=S84 41=S116 42=S85 43=S117 "
    "44=S70 45=S102 46=S67 47=S99 48=S89 49=S121 50=S87 51=S119 61=S101 62=S74 64=S118 65=S114 66=S161 67=S106 "
    "68=S119 69=59 70=183 72=168 194=39 195=44 196=S86");
static constexpr auto russianTable = expandTable<102>(
    "0=65 1=97 4=66 5=98 6=S71 10=69 11=101 12=203 13=235 16=51 22=75 23=S107 26=77 27=109 28=72 30=79 31=111 "
    "32=S80 33=S112 34=80 35=S114 36=67 37=99 38=84 39=116 40=89 41=121 42=S70 44=88 45=120 58=98 74=83 75=115 "
    "76=73 77=105 78=207 79=239 80=74 81=106 90=221 91=53 96=S81 98=86 99=118");
// The Hebrew, Japanese and user sets have only unmapped entries.
static constexpr std::array<uint8_t, 2 * 256> unmappedTable{};

static_assert(inter1Table[2 * 23 + 1] == 223 && inter1Table[2 * 75 + 1] == 255 && inter1Table[2 * 167 + 1] == 0x9C);
static_assert(typographTable[2 * 33] == WpTargetLatin1 && typographTable[2 * 33 + 1] == 0x96);
static_assert(typographTable[2 * 84] == WpTargetTech && typographTable[2 * 84 + 1] == 105);
static_assert(boxTable[2 * 87] == WpTargetTech && boxTable[2 * 87 + 1] == 110);
static_assert(math2Table[2 * 220 + 1] == 124 && asciiTable[2 * 126 + 1] == 126);

struct CharSetRow {
  const char* name;
  int16_t lowest;
  int16_t highest;
  const uint8_t* table;
  int16_t entries;
};

// name               lowest highest  table                   entries
static const CharSetRow charSets50[WpCharSets50] = {
    {"wpd_ascii",       32, 126, asciiTable.data(),     127},
    {"wpd_inter1",       0, 233, inter1Table.data(),    234},
    {"wpd_inter2",       0,  27, inter2Table.data(),     28},
    {"wpd_box",          0,  87, boxTable.data(),        88},
    {"wpd_typograph",    0,  76, typographTable.data(),  85},
    {"wpd_picture",      0,  34, pictureTable.data(),    35},
    {"wpd_math1",        0, 218, math1Table.data(),     235},
    {"wpd_math2",       32, 222, math2Table.data(),     224},
    {"wpd_greek",        0, 206, greekTable.data(),     207},
    {"wpd_hebrew",       0,  43, unmappedTable.data(),   44},
    {"wpd_russian",      0, 101, russianTable.data(),   102},
    {"wpd_japan1",       0,  99, unmappedTable.data(),  100},
    {"wpd_japan2",       0,  99, unmappedTable.data(),  100},
    {"wpd_user",         0, 255, unmappedTable.data(),  256},
};
// Codes past a table's entries (sets 7, 8 and 10 of 5.1) stay unmapped.
static const CharSetRow charSets51[WpCharSets51] = {
    {"wpd_ascii",       32, 126, asciiTable.data(),     127},
    {"wpd_inter1",       0, 233, inter1Table.data(),    234},
    {"wpd_inter2",       0,  27, inter2Table.data(),     28},
    {"wpd_box",          0,  87, boxTable.data(),        88},
    {"wpd_typograph",    0,  84, typographTable.data(),  85},
    {"wpd_picture",      0,  34, pictureTable.data(),    35},
    {"wpd_math1",        0, 234, math1Table.data(),     235},
    {"wpd_math2",        0, 228, math2Table.data(),     224},
    {"wpd_greek",        0, 209, greekTable.data(),     207},
    {"wpd_hebrew",       0,  43, unmappedTable.data(),   44},
    {"wpd_russian",      0, 149, russianTable.data(),   102},
    {"wpd_japan",        0, 184, unmappedTable.data(),  185},
    {"wpd_user",         0, 255, unmappedTable.data(),  256},
};

void WPX_F_SetupCharSets(WpState* state) {
  const CharSetRow* rows = state->minorVersion == 0 ? charSets50 : charSets51;
  state->charSetCount = state->minorVersion == 0 ? WpCharSets50 : WpCharSets51;
  for (int16_t i = 0; i < state->charSetCount; ++i) {
    WpCharSet& set = state->charSets[i];
    set.name = rows[i].name;
    set.lowest = rows[i].lowest;
    set.highest = rows[i].highest;
    set.table = rows[i].table;
    set.entries = rows[i].entries;
    set.flags = 0;
  }
}

int16_t WPR_F_MapChar(WpState* state, uint8_t* character, int16_t charSet) {
  int16_t c = *character;
  if (charSet >= 0 && charSet < state->charSetCount) {
    const WpCharSet& set = state->charSets[charSet];
    if (c >= set.lowest && c <= set.highest && c < set.entries && set.table[2 * c + 1] != 0) {
      *character = set.table[2 * c + 1];
      return set.table[2 * c];
    }
  }
  *character = static_cast<uint8_t>(state->dirtyChar);
  return WpTargetLatin1;
}

// ---- CharSetMap ----

enum : size_t { SetNamePrefix = 4, SetNameMax = 64 };

static void lowerInPlace(char* text) {
  for (; *text; ++text) *text = static_cast<char>(std::tolower(static_cast<unsigned char>(*text)));
}

// 1 ISO Latin-1, 2 Symbol or 3 DEC technical for a target set name, compared over its length.
static uint8_t targetSet(const char* name) {
  size_t n = std::strlen(name);
  if (std::strncmp(name, "isolatin1", n < 9 ? n : 9) == 0) return WpTargetLatin1;
  if (std::strncmp(name, "symbol", n < 6 ? n : 6) == 0) return WpTargetSymbol;
  if (std::strncmp(name, "dectech", n < 7 ? n : 7) == 0) return WpTargetTech;
  return WpTargetLatin1;
}

static WpCharSet* findSet(WpState* state, const char* name) {
  for (int16_t i = 0; i < state->charSetCount; ++i) {
    const char* own = state->charSets[i].name + SetNamePrefix;
    size_t a = std::strlen(own), b = std::strlen(name);
    if (std::strncmp(own, name, a < b ? a : b) == 0) return &state->charSets[i];
  }
  return nullptr;
}

// Makes the set's table a private copy of entries 0 to highest: what the built-in table holds, zeros after.
static bool ownTable(CnvContext* context, WpCharSet* set) {
  if (set->flags & WpCharSetOwned) return true;
  uint32_t entries = static_cast<uint32_t>(set->highest) + 1;
  auto* copy = static_cast<uint8_t*>(CBO_F_Malloc(context, CBO_POS(FacWPP), 2 * entries));
  if (!copy) return false;
  std::memset(copy, 0, 2 * entries);
  uint32_t present = static_cast<uint32_t>(set->entries) < entries ? static_cast<uint32_t>(set->entries) : entries;
  std::memcpy(copy, set->table, 2 * present);
  set->table = copy;
  set->entries = static_cast<int16_t>(entries);
  set->flags |= WpCharSetOwned;
  return true;
}

void WPP_F_ReadCharSetMap(CnvContext* context, WpState* state) {
  for (int16_t i = 0; i < state->charSetCount; ++i) state->charSets[i].flags &= static_cast<uint8_t>(~WpCharSetOwned);
  for (CboOption* o = CBO_F_GetOption(context, OptCharSetMap, 1); o; o = CBO_F_NextOption(context, o)) {
    const char* value = CBO_F_OptionValue(context, o);
    if (!value) continue;
    unsigned w = 0, t = 0;
    char setName[SetNameMax], targetName[SetNameMax];
    if (std::sscanf(value, "%u %63s %u %63s", &w, setName, &t, targetName) != 4) continue;
    lowerInPlace(setName);
    lowerInPlace(targetName);
    WpCharSet* set = findSet(state, setName);
    if (!set) continue;
    if (w < static_cast<unsigned>(set->lowest) || w > static_cast<unsigned>(set->highest) || t > 255) continue;
    if (!ownTable(context, set)) continue;
    auto* table = const_cast<uint8_t*>(set->table);
    table[2 * w] = targetSet(targetName);
    table[2 * w + 1] = static_cast<uint8_t>(t);
  }
}

// ---- Fonts ----

struct FontRow {
  const char* wpName;
  const char* psName;
  const char* adjust;  // decimal text
};

// WordPerfect name           PostScript name             adjust
static const FontRow fontRows[] = {
    {"cg times",               "Times-Roman",              "0"},
    {"line printer",           "Courier",                  "0"},
    {"prestige",               "Times-Roman",              "0"},
    {"roman",                  "Times-Roman",              "0"},
    {"sans serif",             "Helvetica",                "0"},
    {"script",                 "Souvenir",                 "0"},
    {"univers",                "Helvetica",                "0"},
    {"zapf dingbats",          "Courier",                  "0"},
    {"avant garde",            "AvantGarde",               "78"},
    {"bookman",                "Bookman",                  "92"},
    {"courier",                "Courier",                  "268"},
    {"helvetica",              "Helvetica",                "55"},
    {"helvetica narrow",       "Helvetica Narrow",         "54"},
    {"line draw",              "Courier",                  "268"},
    {"new century schoolbook", "New Century Schoolbook",   "76"},
    {"palatino",               "Palatino",                 "37"},
    {"symbol",                 "AvantGarde",               "58"},
    {"times roman",            "Times-Roman",              "127"},
    {"zapf chancery",          "Zapf Chancery",            "150"},
    {"",                       "",                         ""},
};
static_assert(sizeof fontRows / sizeof fontRows[0] == 20);

void WPX_F_BuiltinFontMaps(CnvContext* context, WpState* state) {
  for (const FontRow& row : fontRows) {
    if (!row.wpName[0]) break;
    auto* map = static_cast<WpFontMap*>(CBO_F_Malloc(context, CBO_POS(FacWPP), sizeof(WpFontMap)));
    if (!map) return;
    int adjust = 0;
    std::sscanf(row.adjust, "%d", &adjust);
    map->adjust = static_cast<int16_t>(adjust);
    map->psName = row.psName;
    map->wpName = row.wpName;
    map->next = state->fontMaps;
    state->fontMaps = map;
  }
}


void WPX_F_HashFontName(const char* name, uint16_t* hash) {
  uint16_t h = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
    h = static_cast<uint16_t>((h << 1) | (h >> 15));
    h = static_cast<uint16_t>(h ^ *p);
  }
  *hash = h;
}

const char* WPX_F_CheckPSFont(const char* name, CnvContext* context) {
  if (!name) name = "";
  for (int16_t i = 0; i < CTM_F_PostScriptFontCount(); ++i) {
    const char* known = CTM_F_PostScriptFont(i);
    size_t k = 0;
    while (known[k] && name[k] &&
           std::tolower(static_cast<unsigned char>(known[k])) == std::tolower(static_cast<unsigned char>(name[k])))
      ++k;
    if (!known[k] && !name[k]) return name;
  }
  CMS_F_Signal(context, &WPP__UnknownPSFont, name);
  return "Courier";
}

void WPX_F_ClassifyFont(WpFont* font, CnvContext* context, WpState* state) {
  lowerInPlace(font->wpName);
  font->psName = "Courier";
  font->flags = 0;
  font->adjust = 0;
  for (const WpFontMap* map = state->fontMaps; map; map = map->next) {
    if (!std::strstr(font->wpName, map->wpName)) continue;
    font->psName = WPX_F_CheckPSFont(map->psName, context);
    font->adjust = map->adjust;
    const char* draw = std::strstr(font->wpName, "line draw");
    if (draw && draw != font->wpName) font->adjust = 0;
    break;
  }
  if (std::strstr(font->wpName, "bold") || std::strstr(font->wpName, "demi")) font->flags |= WpFontBold;
  if (std::strstr(font->wpName, "italic") || std::strstr(font->wpName, "oblique")) font->flags |= WpFontItalic;
}

void WPX_F_BuildFontList(int32_t* count, WpFont** list, CnvContext* context, WpState* state) {
  *count = 0;
  *list = nullptr;
  state->poolCopy = static_cast<char*>(CBO_F_Malloc(context, CBO_POS(FacWPP), WpFontPoolSize));
  if (!state->poolCopy) return;
  std::memcpy(state->poolCopy, WpFontPool, WpFontPoolSize);
  auto* fonts = static_cast<WpFont*>(CBO_F_Malloc(context, CBO_POS(FacWPP), WpFontPoolNames * sizeof(WpFont)));
  if (!fonts) return;
  std::memset(fonts, 0, WpFontPoolNames * sizeof(WpFont));
  char* name = state->poolCopy;
  for (uint32_t i = 0; i < WpFontPoolNames; ++i) {
    fonts[i].wpName = name;
    WPX_F_HashFontName(name, &fonts[i].hash);
    WPX_F_ClassifyFont(&fonts[i], context, state);
    name += std::strlen(name) + 1;
  }
  *list = fonts;
  *count = WpFontPoolNames - 1;
}
