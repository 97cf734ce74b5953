// Property nodes from attributes: Font, Enhancement, TabLayout, Paragraph, Footnote and HeaderLevel above a chain.
#include <cstdint>
#include <cstring>

#include "allg/cbo.h"
#include "allg/ctm.h"
#include "ddif/ddp_int.h"

// An owned copy of a text, for a node that is in its place already.
static char* ownCopy(BackEndState* state, const char* text) {
  size_t n = std::strlen(text);
  auto* copy = static_cast<char*>(CBO_F_Malloc(state->context, CBO_POS(FacDDP), static_cast<uint32_t>(n + 1)));
  if (copy) std::memcpy(copy, text, n + 1);
  return copy;
}

static int16_t topOpcode(BackEndState* state, CtmNode* node) {
  return node ? CTM_F_Opcode(state->context, node) : static_cast<int16_t>(0);
}

// A ratio numerator counts as 1 when not given; then the denominator is the ratio's value.
static int32_t ratioValue(const AttrState* a) { return a->sizeRatioNum == DdpUnset32 ? 1 : a->sizeRatioDen; }

bool DDP_F_SameFont(const AttrState* a, const AttrState* b) {
  return a->fontNumber == b->fontNumber && a->fontSize == b->fontSize && a->bold == b->bold &&
         a->italic == b->italic && a->sizeOffset == b->sizeOffset && ratioValue(a) == ratioValue(b);
}

enum : int32_t { RatioNumeratorDefault = 1, RatioDenominatorDefault = 100, NormalWidth = 100000, WidthDigits = 5 };
static const int64_t widthScaleLimit = 214748364;  // 0x0CCCCCCC: one more digit still fits 31 bits

// The horizontal scale of a font whose size is changed by a ratio or an offset: 100000 is normal.
// False when there is no width (a size or a denominator of 0).
static bool fontWidth(const AttrState* a, int32_t* width) {
  int64_t size = a->fontSize;
  if (size == 0) return false;
  int64_t ratio = 0;
  if (a->sizeRatioNum != DdpUnset32 || a->sizeRatioDen != DdpUnset32) {
    int64_t num = a->sizeRatioNum == DdpUnset32 ? RatioNumeratorDefault : a->sizeRatioNum;
    int64_t den = a->sizeRatioDen == DdpUnset32 ? RatioDenominatorDefault : a->sizeRatioDen;
    if (den == 0) return false;
    ratio = num * size / den;
  }
  int64_t effective = size + ratio + (a->sizeOffset == DdpUnset32 ? 0 : a->sizeOffset);
  // Scaled up first so the division keeps its digits, then up again by the digits not yet taken.
  int digits = 0;
  while (effective < widthScaleLimit && digits < WidthDigits) effective *= 10, ++digits;
  int64_t value = effective / size;
  for (; digits < WidthDigits; ++digits) value *= 10;
  *width = static_cast<int32_t>(value);
  return true;
}

int16_t DDP_F_FontNode(BackEndState* state, const AttrState* a, CtmNode** slot, int16_t force) {
  if (!force && !*slot) return 1;
  if (a->fontNumber == DdpNotGiven || a->fontSize == DdpUnset32 || !a->fontName) return 0;
  if (!force && topOpcode(state, *slot) == CtmOpFont) return 1;
  // Placed with the name borrowed, then given its own copy: a copy that fails leaves no node astray.
  CtmNode* node = CTM_F_CreateFont(state->context, nullptr, a->fontSize, a->fontName, a->bold, a->italic);
  if (!DDD_F_Above(state, node, slot)) return 0;
  auto* named = static_cast<CtmFont*>(CTM_F_Object(state->context, node));
  if (char* copy = named ? ownCopy(state, a->fontName) : nullptr) {
    named->name = copy;
    named->flags |= CtmFontNameOwned;
  }
  int32_t width = NormalWidth;
  bool scaled = a->sizeOffset != DdpUnset32 || a->sizeRatioNum != DdpUnset32 || a->sizeRatioDen != DdpUnset32;
  if (scaled && fontWidth(a, &width))
    if (auto* font = static_cast<CtmFont*>(CTM_F_Object(state->context, node))) font->width = width;
  return 1;
}

// Enhancement bits and their codes, nearest to the content first.
struct EnhancementRow {
  uint32_t bit;
  int16_t code;
};
static const EnhancementRow enhancementRows[] = {
    // bit                    code
    {AttrEnhCenter,           CtmEnhCentred},
    {AttrEnhSubscript,        CtmEnhSubscript},
    {AttrEnhSuperscript,      CtmEnhSuperscript},
    {AttrEnhStrikethru,       CtmEnhStrikeThrough},
    {AttrEnhFaint,            CtmEnhFaint},
    {AttrEnhSlowBlink,        CtmEnhSlowBlink},
    {AttrEnhFastBlink,        CtmEnhFastBlink},
    {AttrEnhDblUnderline,     CtmEnhDoubleUnderline},
    {AttrEnhUnderline,        CtmEnhUnderline},
    {AttrEnhBox,              CtmEnhBox},
    {AttrEnhEncircle,         CtmEnhEncircled},
    {AttrEnhOverline,         CtmEnhOverline},
    {AttrEnhIdeoUnderline,    CtmEnhIdeoUnderline},
    {AttrEnhIdeoDblUnderline, CtmEnhIdeoDoubleUnderline},
    {AttrEnhIdeoOverline,     CtmEnhIdeoOverline},
    {AttrEnhIdeoDblOverline,  CtmEnhIdeoDoubleOverline},
    {AttrEnhStress,           CtmEnhStress},
    {AttrEnhReverse,          CtmEnhReverseVideo},
    {AttrEnhConceal,          CtmEnhHidden},
    {AttrEnhDefault,          CtmEnhPlain},
};
// ChangeBars has no node: the writers have no revision bars.
static_assert(sizeof enhancementRows / sizeof enhancementRows[0] == 20);

void DDP_F_EnhancementNodes(BackEndState* state, const AttrState* a, CtmNode** slot, int16_t force) {
  if (!force && !*slot) return;
  CnvContext* context = state->context;
  for (const EnhancementRow& row : enhancementRows) {
    if (!(a->enhancements & row.bit)) continue;
    CtmNode* top = *slot;
    if (topOpcode(state, top) == CtmOpEnhancement) {
      auto* e = static_cast<CtmEnhancement*>(CTM_F_Object(context, top));
      if (e && e->code == row.code) continue;
    }
    DDD_F_Above(state, CTM_F_CreateEnhancement(context, nullptr, row.code), slot);
  }
}

// Alignment characters of the decimal tabs of a TabLayout made from attributes.
static const char decimalCharacters[] = ".,";

CtmNode* DDP_F_PlaceTabLayout(BackEndState* state, CtmNode** slot, int32_t count, const char* name) {
  // Placed before its stops and its name are allocated: an allocation that fails leaves no node astray.
  CtmNode* node = DDD_F_Above(state, CTM_F_CreateElement(state->context, CtmOpTabLayout), slot);
  if (!node) return nullptr;
  CTM_F_AllocTabs(state->context, node, count);
  auto* layout = static_cast<CtmTabLayout*>(CTM_F_Object(state->context, node));
  if (char* copy = layout ? ownCopy(state, name) : nullptr) {
    layout->name = copy;
    layout->flags |= CtmTabNameOwned;
  }
  return node;
}

void DDP_F_TabNode(BackEndState* state, const AttrState* a, CtmNode** slot, int16_t force) {
  if (!force && (!*slot || topOpcode(state, *slot) == CtmOpTabLayout)) return;
  int32_t count = 0;
  for (const DdpTabStop* t = a->tabs; t; t = t->next) ++count;
  CtmNode* node = DDP_F_PlaceTabLayout(state, slot, count, decimalCharacters);
  if (!node) return;
  int32_t i = 0;
  for (const DdpTabStop* t = a->tabs; t; t = t->next, ++i)
    CTM_F_SetTab(state->context, node, i, t->position, t->alignment, t->leader);
  if (a->tabs) a->tabs->used = 1;
}

enum : int32_t { LeadingWithoutSizes = 12000 };  // 12 points

// The leading of a paragraph from its text's size range and its spacing ratio.
static int32_t adjustedLeading(const AttrState* a) {
  int64_t leading = a->leading, spread = 0;
  if (a->minFontSize > a->maxFontSize) {
    leading += LeadingWithoutSizes;
  } else {
    spread = static_cast<int64_t>(a->maxFontSize) - a->minFontSize;
    if (spread > leading)
      leading = a->maxFontSize;
    else
      leading += a->maxFontSize - spread / 2;
  }
  // A spacing denominator of 0 gives no ratio.
  if (a->spacingNum != DdpUnset32 && a->spacingDen != DdpUnset32 && a->spacingDen != 0 && leading >= spread)
    leading += a->spacingNum * leading / a->spacingDen;
  return static_cast<int32_t>(leading);
}

CtmNode* DDP_F_ParagraphNode(BackEndState* state) {
  const AttrState* a = state->attributes;
  CtmNode* node = DDD_F_Above(state, CTM_F_CreateParagraph(state->context, nullptr), &state->result);
  if (!node) return nullptr;
  auto* p = static_cast<CtmParagraph*>(CTM_F_Object(state->context, node));
  if (!p) return node;
  p->leftIndent = a->leftIndent;
  p->firstIndent = a->firstIndent;
  p->rightIndent = a->rightIndent;
  p->spaceBefore = a->spaceBefore;
  p->spaceAfter = a->spaceAfter;
  p->leading = a->leading == DdpUnset32 ? a->leading : adjustedLeading(a);
  p->alignment = a->alignment;
  // No lines kept together is "not given" in the tree.
  p->keepLines = a->keepLines == 0 ? static_cast<int16_t>(CtmMissing16) : a->keepLines;
  if (a->lineValue != DdpNotGiven && (a->lineValue & 1))
    p->flags |= CtmParaKeep;
  else
    p->flags &= static_cast<uint16_t>(~CtmParaKeep);
  return node;
}

void DDP_F_FootnoteNode(BackEndState* state, const uint8_t* flags) {
  if (!(flags[1] & AttrFootnote)) return;
  CtmNode* node = DDD_F_Above(state, CTM_F_CreateFootnote(state->context, nullptr), &state->result);
  if (!node) return;
  if (auto* f = static_cast<CtmFootnote*>(CTM_F_Object(state->context, node))) f->placement = 1;
  state->footnoteMarkPending = 0;
}

void DDP_F_HeaderLevelNode(BackEndState* state, const uint8_t* flags) {
  if (!(flags[1] & AttrTitle)) return;
  DDD_F_Above(state, CTM_F_CreateHeaderLevel(state->context, nullptr, state->titleLevel), &state->result);
}
