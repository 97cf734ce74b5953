// Style-name map: the default names of paragraph styles, text blocks, titles and pages, renamed by options.
#include <cstring>

#include "allg/cbo.h"
#include "allg/cms.h"
#include "ddif/ddu.h"

// Builds a chained map from default style names to the names that options put in their place, and
// answers which name is written for a kind of text. DDU_F_StyleMap first chains the table's rows
// under their own names, then lets style options overwrite entries through DDU_F_SplitPair. The
// lookups only read the chain and fall back to the table when there is none. Renamed entries point
// into the option text, which therefore must outlive the map.
CMS_MESSAGE(DDU__IllStyleDefn, SevInfo, CmsScreenLog, 0, "Illegal Style Definition in Optionfile.");

static const char sourceFile[] = "ddif/ddu_style";
static const char noStyle[] = "VNDR$NoStyle";

struct StyleRow {
  int16_t kind;
  const char* name;
};

// In creation order; the chain runs backwards from it.
// kind                    default name
static constexpr StyleRow styleRows[] = {
    {StyleKindFooter, "VNDR$ParFooter"},
    {StyleKindFootnote, "VNDR$ParFootnote"},
    {StyleKindHeader, "VNDR$ParHeader"},
    {StyleKindList, "VNDR$ParList"},
    {StyleKindTable, "VNDR$ParTable"},
    {StyleKindIndexEntry, "VNDR$ParIndexEntry"},
    {StyleKindText, "VNDR$ParText"},
    {StyleKindTitle, "VNDR$ParTitle"},
    {StyleKindTocEntry, "VNDR$ParTocEntry"},
    {StyleKindTextBlock, "VNDRTextBlock"},
    {StyleKindTitleName, "VNDRTitle"},
    {StyleKindPage, "VNDRPage"},
};
static_assert(sizeof styleRows / sizeof styleRows[0] == 12, "the map holds twelve entries");

static bool isQuote(char c) { return c == '"' || c == '\''; }

// Cuts a quoted or plain part starting at p; answers the position after it.
static char* cutPart(char* p, char** part, const char* stops) {
  if (isQuote(*p)) {
    char quote = *p++;
    *part = p;
    while (*p && *p != quote) ++p;
    // Stepping only over a character that was there keeps the answer on the closing zero byte, so
    // the caller can go on reading from it.
    if (*p) *p++ = '\0';
    return p;
  }
  *part = p;
  while (*p && !std::strchr(stops, *p)) ++p;
  if (*p) *p++ = '\0';
  return p;
}

// An empty name is known before anything is cut, so the whole text is still there to answer with.
static bool emptyName(const char* text) {
  if (isQuote(text[0])) return text[1] == text[0] || text[1] == '\0';
  return text[0] == '\0' || std::strchr(" =\t", text[0]);
}

// Works in place: text must be writable, and both answers point into it. Style=Mine gives Style
// and Mine; a name alone, such as Style, is mapped to itself.
void DDU_F_SplitPair(char* text, char** name, char** mapped) {
  if (emptyName(text)) {
    *name = text;
    *mapped = text;
    return;
  }
  char* p = cutPart(text, name, " =\t");
  while (*p == ' ' || *p == '\t' || *p == '=') ++p;
  // An equals sign no longer ends the part here: A=B=C maps A to B=C, while A=B C drops the C.
  cutPart(p, mapped, " \t");
  if (!**name) {
    *name = text;
    *mapped = text;
  } else if (!**mapped) {
    *mapped = *name;
  }
}

StyleMapEntry* DDU_F_StyleMap(CnvContext* context, const char** styleFileSlot) {
  StyleMapEntry* head = nullptr;
  for (const StyleRow& row : styleRows) {
    auto* e = static_cast<StyleMapEntry*>(CBO_F_Malloc(context, CBO_POS(FacDDU), sizeof(StyleMapEntry)));
    // A failed allocation leaves a shorter chain; the kinds it lacks then answer noStyle, unless
    // the chain is empty.
    if (!e) break;
    e->next = head;
    e->defaultName = row.name;
    e->mappedName = row.name;
    e->kind = row.kind;
    head = e;
  }
  for (CboOption* rec = CBO_F_GetOption(context, OptStyleMap, 1); rec; rec = CBO_F_NextOption(context, rec)) {
    CBO_F_MarkOptionUsed(context, rec, 1);
    char* value = const_cast<char*>(CBO_F_OptionValue(context, rec));
    if (!rec->isSet || !value) {
      CMS_F_Signal(context, &DDU__IllStyleDefn);
      continue;
    }
    char *name = nullptr, *mapped = nullptr;
    DDU_F_SplitPair(value, &name, &mapped);
    // The match is exact, case included; a name that is no default changes nothing and signals
    // nothing. When two options rename one style, the one walked later wins.
    for (StyleMapEntry* e = head; e; e = e->next)
      if (std::strcmp(e->defaultName, name) == 0) e->mappedName = mapped;
  }
  *styleFileSlot = nullptr;
  if (CboOption* rec = CBO_F_GetOption(context, OptStyleFile, 1)) {
    const char* value = CBO_F_OptionValue(context, rec);
    if (value && *value)
      *styleFileSlot = value;
    else
      CMS_F_Signal(context, &DDU__IllStyleDefn);
  }
  return head;
}

void DDU_F_FreeStyleMap(CnvContext* context, StyleMapEntry* map) {
  while (map) {
    StyleMapEntry* next = map->next;
    CBO_F_Free(context, map, sourceFile, __LINE__);
    map = next;
  }
}

const char* DDU_F_MappedStyle(const StyleMapEntry* map, int16_t kind) {
  for (const StyleMapEntry* e = map; e; e = e->next)
    if (e->kind == kind) return e->mappedName;
  // Without a map (it failed to build) the builders still write the default names.
  for (const StyleRow& row : styleRows)
    if (!map && row.kind == kind) return row.name;
  return noStyle;
}

// Table outranks footer, footer outranks header, header outranks footnote, and plain text is what
// remains: a paragraph with both header and table set gets the table style.
const char* DDU_F_ParagraphStyle(const StyleMapEntry* map, const char** nameOut, int32_t, int16_t footnote,
                                 int16_t header, int16_t footer, int16_t table) {
  int16_t kind = table ? StyleKindTable
                       : footer ? StyleKindFooter
                                : header ? StyleKindHeader : footnote ? StyleKindFootnote : StyleKindText;
  const char* name = DDU_F_MappedStyle(map, kind);
  if (nameOut) *nameOut = name;
  return name;
}
