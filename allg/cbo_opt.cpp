// Option table: keyword pairs, option texts given by the item list and Include files, unread reports.
#include <array>
#include <cstring>

#include "allg/cbo.h"
#include "allg/cms.h"
#include "allg/csi.h"

CMS_MESSAGE(CBO__InvOpt, SevWarning, CmsScreenLog, 0, "Invalid Option: %s");

struct KeywordRow {
  const char* keyword;
  int16_t pair;  // index of the other form, or -1
  bool multi;
  bool reported;
};

// index  keyword                      pair  multi  reported
static constexpr std::array<KeywordRow, CboOptionCount> keywords = {{
    /* 0 */ {"Analyze", 1, false, true},
    /* 1 */ {"NoAnalyze", 0, false, true},
    /* 2 */ {"FontMapFile", 3, false, true},
    /* 3 */ {"NoFontMapFile", 2, false, true},
    /* 4 */ {"CharSetDir", 5, false, true},
    /* 5 */ {"NoCharSetDir", 4, false, true},
    /* 6 */ {"ApplLanguage", -1, false, true},
    /* 7 */ {"DocLanguage", -1, false, true},
    /* 8 */ {"Include", -1, true, true},
    /* 9 */ {"Log", 10, false, true},
    /* 10 */ {"NoLog", 9, false, true},
    /* 11 */ {"Hidden", -1, false, true},
    /* 12 */ {"Statistic", 13, false, true},
    /* 13 */ {"NoStatistic", 12, false, true},
    /* 14 */ {"InfoLine", 15, false, true},
    /* 15 */ {"NoInfoLine", 14, false, true},
    /* 16 */ {"AutoTest", 19, false, true},
    /* 17 */ {"DumpTree", 20, false, true},
    /* 18 */ {"Trace", 21, false, true},
    /* 19 */ {"NoAutoTest", 16, false, true},
    /* 20 */ {"NoDumpTree", 17, false, true},
    /* 21 */ {"NoTrace", 18, false, true},
    /* 22 */ {"TraceSelect", -1, false, true},
    /* 23 */ {"CharSetMap", -1, true, false},
    /* 24 */ {"FontMap", -1, true, false},
    /* 25 */ {"DirtyChar", -1, false, true},
    /* 26 */ {"UserFontInfo", 27, false, true},
    /* 27 */ {"NoUserFontInfo", 26, false, true},
    /* 28 */ {"ApplySpacing", 29, false, true},
    /* 29 */ {"NoApplySpacing", 28, false, true},
    /* 30 */ {"DocFont", -1, false, false},
    /* 31 */ {"HeaderFont", -1, true, false},
    /* 32 */ {"LiteralFont", -1, false, false},
    /* 33 */ {"NoFillFont", -1, false, false},
    /* 34 */ {"Hyphenation", 35, false, false},
    /* 35 */ {"NoHyphenation", 34, false, false},
    /* 36 */ {"Variant", 37, false, false},
    /* 37 */ {"NoVariant", 36, false, false},
    /* 38 */ {"InlineImage", 39, false, false},
    /* 39 */ {"NoInlineImage", 38, false, false},
    /* 40 */ {"Version", -1, false, false},
    /* 41 */ {"AlignLineBreak", 42, false, false},
    /* 42 */ {"NoAlignLineBreak", 41, false, false},
    /* 43 */ {"StyleMap", -1, true, false},
    /* 44 */ {"StyleFile", 45, false, false},
    /* 45 */ {"NoStyleFile", 44, false, false},
    /* 46 */ {"ExternConverterOption", 47, false, false},
    /* 47 */ {"NoExternConverterOption", 46, false, false},
    /* 48 */ {"ImagePath", 49, false, false},
    /* 49 */ {"NoImagePath", 48, false, false},
    /* 50 */ {"Ignore_Pagebreaks", 51, false, false},
    /* 51 */ {"NoIgnore_Pagebreaks", 50, false, false},
    /* 52 */ {"Ignore_Footnotes", 53, false, false},
    /* 53 */ {"NoIgnore_Footnotes", 52, false, false},
    /* 54 */ {"Ignore_Margins", 55, false, false},
    /* 55 */ {"NoIgnore_Margins", 54, false, false},
    /* 56 */ {"Flag_Images", 57, false, false},
    /* 57 */ {"NoFlag_Images", 56, false, false},
    /* 58 */ {"Flag_Spreadsheets", 59, false, false},
    /* 59 */ {"NoFlag_Spreadsheets", 58, false, false},
    /* 60 */ {"Flag_Databases", 61, false, false},
    /* 61 */ {"NoFlag_Databases", 60, false, false},
    /* 62 */ {"Emulate_Columns", 63, false, false},
    /* 63 */ {"NoEmulate_Columns", 62, false, false},
    /* 64 */ {"Emulate_Broken_Under", 65, false, false},
    /* 65 */ {"NoEmulate_Broken_Under", 64, false, false},
    /* 66 */ {"Emulate_Newlines", 67, false, false},
    /* 67 */ {"NoEmulate_Newlines", 66, false, false},
    /* 68 */ {"Emulate_Space_Before", 69, false, false},
    /* 69 */ {"NoEmulate_Space_Before", 68, false, false},
    /* 70 */ {"Running_Header", -1, false, false},
    /* 71 */ {"PageSize", -1, false, false},
    /* 72 */ {"Printer", -1, false, false},
    /* 73 */ {"Silent", 74, false, false},
    /* 74 */ {"NoSilent", 73, false, false},
}};

static constexpr bool pairsAgree() {
  for (size_t i = 0; i < keywords.size(); ++i) {
    int16_t p = keywords[i].pair;
    if (p >= 0 && keywords[static_cast<size_t>(p)].pair != static_cast<int16_t>(i)) return false;
  }
  return true;
}
static_assert(pairsAgree(), "every keyword pair names each other");

const char* CBO_F_OptionKeyword(int16_t index) {
  if (index < 0 || index >= CboOptionCount) return nullptr;
  return keywords[static_cast<size_t>(index)].keyword;
}

void CBO_F_InitOptions(CnvContext* context) {
  auto** table = static_cast<CboOption**>(CBO_F_Malloc(context, 6001575, CboOptionCount * sizeof(CboOption*)));
  if (!table) return;
  for (int16_t i = 0; i < CboOptionCount; ++i) table[i] = nullptr;
  for (int16_t i = 0; i < CboOptionCount; ++i) {
    const KeywordRow& row = keywords[static_cast<size_t>(i)];
    if (table[i]) continue;  // the second form of a pair already shares its record
    auto* rec = static_cast<CboOption*>(CBO_F_Malloc(context, 6001213, sizeof(CboOption)));
    if (!rec) break;
    *rec = CboOption{};
    rec->text = const_cast<char*>(row.keyword);
    rec->firstIndex = i;
    rec->secondIndex = row.pair >= 0 ? row.pair : i;
    rec->isMulti = row.multi;
    rec->reportUnused = row.reported;
    table[i] = rec;
    if (row.pair >= 0) table[row.pair] = rec;
  }
  context->optionTable = table;
}

static bool isSeparator(char c) { return c == ' ' || c == '=' || c == '\t'; }
static bool isBlankOrTab(char c) { return c == ' ' || c == '\t'; }

struct Token {
  const char* start;
  size_t length;
  const char* rest;  // after the separator
};

static Token splitToken(const char* text) {
  while (isBlankOrTab(*text)) ++text;
  Token t{text, 0, text};
  while (text[t.length] && !isSeparator(text[t.length])) ++t.length;
  const char* rest = text + t.length;
  while (*rest && isSeparator(*rest)) ++rest;
  t.rest = rest;
  return t;
}

static int foldUpper(char c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

// The value of text when its keyword token is keyword's, else null.
static char* matchKeyword(char* text, const char* keyword) {
  if (!*text || !*keyword) return nullptr;
  Token a = splitToken(text), b = splitToken(keyword);
  if (a.length != b.length || a.length == 0) return nullptr;
  for (size_t i = 0; i < a.length; ++i)
    if (foldUpper(a.start[i]) != foldUpper(b.start[i])) return nullptr;
  return CSI_F_Trim(const_cast<char*>(a.rest));
}

// Frees the text a record owns: the keyword it starts with belongs to the table.
static void releaseText(CnvContext* context, CboOption* rec) {
  if (rec->isSet && rec->text) CBO_F_Free(context, rec->text, "allg/cbo", __LINE__);
  rec->text = nullptr;
}

static void storeInto(CnvContext* context, CboOption* rec, char* copy, char* value, int16_t index) {
  releaseText(context, rec);
  rec->text = copy;
  rec->value = value;
  rec->givenIndex = index;
  rec->isSet = 1;
  rec->isUsed = 0;
}

CboOption* CBO_F_SetOption(CnvContext* context, const char* text, uint32_t length) {
  char* copy = static_cast<char*>(CBO_F_Malloc(context, 6001516, length + 1));
  if (!copy) return nullptr;
  if (length) std::memcpy(copy, text, length);
  copy[length] = '\0';
  copy[strnlen(copy, length)] = '\0';
  CSI_F_Trim(copy);

  CboOption** table = context->optionTable;
  int16_t index = -1;
  char* value = nullptr;
  for (int16_t i = 0; i < CboOptionCount && index < 0; ++i) {
    value = matchKeyword(copy, keywords[static_cast<size_t>(i)].keyword);
    if (value) index = i;
  }
  CboOption* rec = (index >= 0 && table) ? table[index] : nullptr;
  if (!rec) {
    CMS_F_Signal(context, &CBO__InvOpt, copy);
    CBO_F_Free(context, copy, "allg/cbo", __LINE__);
    return nullptr;
  }
  if (!rec->isMulti) {
    storeInto(context, rec, copy, value, index);
    return rec;
  }
  CboOption* last = rec;
  for (CboOption* r = rec; r; r = r->next) {
    if (!r->value) {
      storeInto(context, r, copy, value, index);
      return r;
    }
    last = r;
  }
  auto* added = static_cast<CboOption*>(CBO_F_Malloc(context, 6001233, sizeof(CboOption)));
  if (!added) {
    CBO_F_Free(context, copy, "allg/cbo", __LINE__);
    return nullptr;
  }
  // A new record shares the pair's identity but none of the last record's text or link.
  *added = *last;
  added->text = nullptr;
  added->value = nullptr;
  added->next = nullptr;
  added->isSet = 0;
  storeInto(context, added, copy, value, index);
  last->next = added;
  return added;
}

CboOption* CBO_F_GetOption(CnvContext* context, int16_t index, int16_t markUsed) {
  if (!context || !context->optionTable || index < 0 || index >= CboOptionCount) return nullptr;
  CboOption* rec = context->optionTable[index];
  if (!rec) return nullptr;
  if (markUsed) rec->isUsed = 1;
  return (rec->isSet && rec->givenIndex == index) ? rec : nullptr;
}

const char* CBO_F_OptionValue(CnvContext*, const CboOption* record) { return record ? record->value : nullptr; }
int16_t CBO_F_OptionForm(CnvContext*, const CboOption* record) { return record ? record->givenIndex : 0; }
CboOption* CBO_F_NextOption(CnvContext*, const CboOption* record) { return record ? record->next : nullptr; }

void CBO_F_MarkOptionUsed(CnvContext*, CboOption* record, int16_t flag) {
  if (record && flag) record->isUsed = 1;
}

void CBO_F_FreeOptions(CnvContext* context, int16_t report) {
  CboOption** table = context ? context->optionTable : nullptr;
  if (!table) return;
  for (int16_t i = 0; i < CboOptionCount; ++i) {
    CboOption* rec = table[i];
    if (!rec) continue;
    table[rec->firstIndex] = nullptr;
    table[rec->secondIndex] = nullptr;
    while (rec) {
      CboOption* next = rec->next;
      if (report && rec->isSet && !rec->isUsed && rec->reportUnused) CMS_F_Signal(context, &CBO__InvOpt, rec->text);
      releaseText(context, rec);
      CBO_F_Free(context, rec, "allg/cbo", __LINE__);
      rec = next;
    }
  }
  CBO_F_Free(context, table, "allg/cbo", __LINE__);
  context->optionTable = nullptr;
}
