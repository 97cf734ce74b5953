// Content pass: a paragraph's segment with its style, measures, alignment, tab stops and language.
#include <cstdio>
#include <cstring>

#include "allg/cms.h"
#include "allg/ctm.h"
#include "ddif/ddb_int.h"
#include "ddif/ddb_cont.h"
#include "ddif/ddi.h"
#include "ddif/ddu.h"

// Builds the opening of a paragraph in DDIF: the content pass enters at DDB_F_ContentParagraph,
// which fetches the node's inherited record, gives the segment its kind and measures, then adds
// text attributes, tab stops and language. The values go straight into the builder held by the
// FrontEndState. Fields the tree marks as missing are not written, and a code outside the known
// sets is signalled through these messages while the paragraph goes on.
CMS_MESSAGE(DDB__TabAlgn, SevError, CmsScreenLog, CmsInternal, "Undefined TabAlignment: %d");
CMS_MESSAGE(DDB__ParAlgn, SevError, CmsScreenLog, CmsInternal, "Undefined ParAlignment: %d");
CMS_MESSAGE(DDB__LngCd, SevError, CmsScreenLog, CmsInternal, "Undefined LanguageCode: %d");

enum : uint32_t { KindCodeParagraph = 3, KindCodeTitle = 13, KeepWithNextValue = 2 };
enum : uint32_t { DdifAlignLeft = 1, DdifAlignRight = 3, DdifAlignCentred = 2, DdifAlignJustified = 4 };
// The numbers overlap with the paragraph set but are not interchangeable: 4 is decimal for a tab
// and justified for a paragraph.
enum : uint32_t { TabLeft = 1, TabRight = 3, TabCentred = 2, TabDecimal = 4 };

// Tree measures are in 1/1000 point, DDIF's in centipoints.
static int32_t centipoints(int32_t v) { return v / 10; }

// Each measure is tested on its own, so a missing one leaves no element behind while a real 0 is
// written. Division drops the remainder: a left indent of 12345 goes out as 1234 centipoints.
static void measures(DdifBuilder* b, const CtmParagraph* p, const AttributeBlock* block) {
  if (p->rightIndent != CtmMissing32) DDI_F_RightIndent(b, centipoints(p->rightIndent));
  if (p->leftIndent != CtmMissing32) DDI_F_LeftIndent(b, centipoints(p->leftIndent));
  if (p->firstIndent != CtmMissing32) DDI_F_FirstIndent(b, centipoints(p->firstIndent));
  if (p->leading != CtmMissing32)
    DDI_F_LineSpacing(b, block, centipoints(p->leading), (p->flags & CtmParaAutoLeading) ? 1 : 0);
  if (p->spaceBefore != CtmMissing32) DDI_F_SpaceAbove(b, centipoints(p->spaceBefore));
  if (p->spaceAfter != CtmMissing32) DDI_F_SpaceBelow(b, centipoints(p->spaceAfter));
}

// The kind is settled before the node's object is looked at, so a paragraph without an object
// still gets a named segment, just no measures, keep values or alignment.
void DDB_F_ParagraphAttributes(FrontEndState* s, CtmNode* node, const NodeRecord* r) {
  DdifBuilder* b = s->builder;
  CnvContext* context = s->context;
  if (r->headerLevel) {
    const auto* level = static_cast<const CtmHeaderLevel*>(r->headerLevel->object);
    // A HeaderLevel node without an object counts as level 0.
    unsigned long n = level ? static_cast<unsigned long>(level->level) : 0;
    char typeName[48], kind[48];
    std::snprintf(typeName, sizeof typeName, DdifPatternDotted, DdifNameTitle, n);
    std::snprintf(kind, sizeof kind, DdifPatternTitleType, n);
    DDI_F_SegmentKind(b, typeName, kind, KindCodeTitle);
  } else {
    bool header = r->windowRole == WindowRoleHeader, footer = r->windowRole == WindowRoleFooter;
    const char* name = nullptr;
    DDU_F_ParagraphStyle(s->styleMap, &name, 0, r->footnote ? 1 : 0, header ? 1 : 0, footer ? 1 : 0, r->cell ? 1 : 0);
    // With a style file in use, a body paragraph takes its own style's name instead of the mapped
    // one. Footnotes, headers, footers and table cells keep the mapped name, as does a style
    // without a name.
    if (s->styleFile && *s->styleFile && !r->footnote && !header && !footer && !r->cell && r->style &&
        r->style->object) {
      const char* own = static_cast<const CtmStyleDescriptor*>(r->style->object)->name;
      if (own) name = own;
    }
    DDI_F_SegmentKind(b, name, DdifNameParagraphKind, KindCodeParagraph);
  }
  const auto* p = static_cast<const CtmParagraph*>(node->object);
  if (!p) return;
  measures(b, p, r->attributes);
  if (!r->footnote) {
    // A count of zero or less becomes 1, and the same number is passed twice: keepLines 3 gives 3
    // and 3, keepLines 0 gives 1 and 1.
    int16_t keep = p->keepLines > 0 ? p->keepLines : 1;
    DDI_F_KeepLines(b, keep, keep);
  }
  if (p->flags & CtmParaKeep) DDI_F_KeepWithNext(b, KeepWithNextValue);
  switch (p->alignment) {
    case CtmAlignLeft: DDI_F_Alignment(b, DdifAlignLeft); break;
    case CtmAlignRight: DDI_F_Alignment(b, DdifAlignRight); break;
    case CtmAlignCentred: DDI_F_Alignment(b, DdifAlignCentred); break;
    case CtmAlignJustified: DDI_F_Alignment(b, DdifAlignJustified); break;
    // An undefined alignment writes nothing, whereas an unknown one is also reported.
    case CtmAlignUndefined: break;
    default: CMS_F_Signal(context, &DDB__ParAlgn, static_cast<int>(p->alignment)); break;
  }
}

// Builds the list in the order of the stops, linking each new handle to the one before and handing
// over only the first.
void DDB_F_TabStops(FrontEndState* s, CtmNode* node) {
  const auto* t = static_cast<const CtmTabLayout*>(node->object);
  if (!t || !t->stops || t->count <= 0) return;
  DdifBuilder* b = s->builder;
  CdaHandle first = 0, previous = 0;
  for (int32_t i = 0; i < t->count; ++i) {
    CtmTabStop stop;
    std::memcpy(&stop, &t->stops[i], sizeof stop);  // the stops are packed
    uint32_t alignment = TabLeft;
    switch (stop.alignment) {
      case CtmAlignRight: alignment = TabRight; break;
      case CtmAlignCentred: alignment = TabCentred; break;
      case CtmAlignDecimal: alignment = TabDecimal; break;
      case CtmAlignLeft:
      case CtmAlignUndefined: break;
      // The stop is still written, as a left tab.
      default: CMS_F_Signal(s->context, &DDB__TabAlgn, static_cast<int>(stop.alignment)); break;
    }
    // A stop left of the margin cannot be placed; written unsigned it would lie miles to the right.
    if (stop.position == CtmMissing32 || stop.position < 0) continue;
    int32_t position = stop.position == 0 ? 1 : centipoints(stop.position);
    CdaHandle tab = DDI_F_TabStop(b, alignment, position, stop.leader ? static_cast<char>(stop.leader) : ' ');
    if (previous)
      DDI_F_InsertHandle(b, tab, previous);
    else
      first = tab;
    // Moves on only for stops that were written, so a skipped one leaves no gap in the chain; if
    // all are skipped, first stays 0 and no list is made.
    previous = tab;
  }
  if (first) DDI_F_TabList(b, first);
}

struct LanguageRow {
  int16_t code;
  // Tied to the order of that list, so a locale inserted there shifts the numbers here. Codes may
  // share an index.
  uint32_t index;  // in the header's locale list, from 1
};

// code                       locale
static constexpr LanguageRow languageRows[] = {
    {CtmLangGerman, 1},           {CtmLangSwissGerman, 6},    {CtmLangBritishEnglish, 3},
    {CtmLangAmericanEnglish, 2},  {CtmLangBusinessEnglish, 25}, {CtmLangMedicalEnglish, 24},
    {CtmLangFrench, 4},           {CtmLangCanadianFrench, 5}, {CtmLangFrench2, 22},
    {CtmLangSwedish, 7},          {CtmLangSpanish, 8},        {CtmLangItalian, 9},
    {CtmLangDanish, 10},          {CtmLangNederlands, 12},    {CtmLangDutch, 11},
    {CtmLangPortuguese, 13},      {CtmLangNorwegian, 14},     {CtmLangFinnish, 15},
    // The header lists locales for these too; without a row each paragraph in them was an internal
    // error, and the fifth in a row stopped the conversion. Flemish is written as Dutch.
    {CtmLangSwissFrench, 20},     {CtmLangWalonianFrench, 22}, {CtmLangSwissItalian, 21},
    {CtmLangFlemishDutch, 11},    {CtmLangJapanese, 16},      {CtmLangChinese, 17},
    {CtmLangTaiwaneseChinese, 18}, {CtmLangKorean, 19},       {CtmLangHebrew, 23},
    {CtmMissing16, 1},
};

// A node without an object is looked up as CtmMissing16, whose row gives locale 1. For a code
// without a row neither locale nor decimal characters are written.
void DDB_F_Language(FrontEndState* s, CtmNode* node, const char* decimals) {
  const auto* l = static_cast<const CtmLanguage*>(node->object);
  int16_t code = l ? l->code : static_cast<int16_t>(CtmMissing16);
  for (const LanguageRow& row : languageRows) {
    if (row.code != code) continue;
    DDI_F_Language(s->builder, row.index, decimals);
    return;
  }
  CMS_F_Signal(s->context, &DDB__LngCd, static_cast<int>(code));
}

// The decimal characters travel in the tab layout's name; an empty name counts as none. The result
// points into the tree node, not to a copy.
static const char* decimalsOf(const CtmNode* tabLayout) {
  const auto* t = tabLayout ? static_cast<const CtmTabLayout*>(tabLayout->object) : nullptr;
  return t && t->name && *t->name ? t->name : nullptr;
}

void DDB_F_ContentParagraph(FrontEndState* s, CtmNode* node) {
  const NodeRecord* r = DDB_F_ContentRecord(s, node);
  DDB_F_Level(s)->closeAction = CloseShared;
  s->chunkStart = nullptr;
  s->chunkLength = 0;
  s->lineUsed = 0;
  // The level's close action and the cleared text chunk are already in place when this returns
  // early; the segment itself is not begun.
  if (DDB_F_Split(s)) return;
  s->pending = 1;
  DDB_F_ParagraphAttributes(s, node, r);
  // Read after the attributes call, once the builder's current aggregate is this paragraph's
  // segment.
  DDB_F_Level(s)->ownSegment = s->builder->current;
  if (r->font) DDI_F_TextAttributes(s->builder, r->attributes);
  const char* decimals = decimalsOf(r->tabLayout);
  if (r->tabLayout) DDB_F_TabStops(s, r->tabLayout);
  // Without a Language node, decimal characters alone still need a language entry; it carries
  // index 0, which no row of the table uses.
  if (r->language)
    DDB_F_Language(s, r->language, decimals);
  else if (decimals)
    DDI_F_Language(s->builder, 0, decimals);
}
