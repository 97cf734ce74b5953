// Segment attribute readers: segment types, alignment, tab stops, fonts, language, renditions, margins, frames.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "allg/cbo.h"
#include "allg/ctm.h"
#include "ddif/ddp_int.h"
#include "platform/cda/ddv.h"

// Reads the items of a segment's attributes and turns them into fields of the current AttrState or
// of the back end state. The readers share that state: a read leaves its result in number, value,
// length or addInfo, so the result has to be used or saved before a later read replaces it. The
// font, language, margin and reference readers put state->aggregate back after moving it; the tab
// readers do not. Font records must be linked by DDA_F_ReadFonts before DDA_F_ApplyFont can find
// them by number. Apart from DDA_F_LayoutUnits and DDA_F_DumpAttr, code that uses
// state->attributes expects it to be set.
static const char sourceFile[] = "ddif/dda_attr";

// The result is in thousandths of a point, 72000 to the inch. At 1200 units per inch the factor is
// 60, so 600 units become 36000, or 36 points. The division truncates before the multiplication,
// so units above 72000 per inch give factor 0 and a result of 0.
int32_t DDA_F_Convert(int32_t value, int32_t unitsPerInch) {
  // Zero would be a division by zero below, so callers may pass a unitsPerInch that holds 0.
  if (unitsPerInch == 0) unitsPerInch = DdpNoUnits;
  // In unsigned arithmetic: a damaged measure wraps instead of overflowing.
  int32_t factor = 72000 / unitsPerInch;
  return static_cast<int32_t>(static_cast<uint32_t>(factor) * static_cast<uint32_t>(value));
}

// Units set for the layout win over those of the segment, and the default serves only when there
// is no AttrState. A unitsPerInch of 0 is returned as it stands, because DDA_F_Convert replaces
// it.
int32_t DDA_F_LayoutUnits(BackEndState* state) {
  if (state->layoutUnitsSet) return state->layoutUnits;
  return state->attributes ? state->attributes->unitsPerInch : DdpDefaultUnits;
}

// Codes of the segment type array's additional information.
enum : uint32_t {
  SegTypeName = 0, SegTypeFigure = 2, SegTypeParagraph = 3, SegTypeList = 7, SegTypeListItem = 8,
  SegTypeFootnote = 10, SegTypeLabel = 12, SegTypeTitle = 13, SegTypeGraphic = 15,
};
// The unset level lets titleType tell the first title from a later one. The scan length leaves out
// the terminator.
enum : int32_t { TitleLevelUnset = -2, TitleScanLength = 31 };

// Sets the title level from the type string just read into state->value. A number found by the
// scan is the level itself; otherwise the level follows from the title before.
static void titleType(BackEndState* state) {
  char text[TitleScanLength + 1];
  uint32_t n = state->length < static_cast<uint32_t>(TitleScanLength) ? state->length : static_cast<uint32_t>(TitleScanLength);
  // The value comes with a length, while sscanf needs a terminator, hence the copy. A longer value
  // is cut to 31 characters, which with the terminator fill the buffer exactly.
  std::memcpy(text, state->value, n);
  text[n] = '\0';
  long level = 0;
  // The pattern must convert exactly one long. Without a number the first title gets level 0 and
  // the next ones 1, 2 and so on; after a scanned level 3 an unnumbered title gets 4.
  if (std::sscanf(text, DdifPatternTitleScan, &level) == 1)
    state->titleLevel = static_cast<int32_t>(level);
  else
    state->titleLevel = state->titleLevel == TitleLevelUnset ? 0 : state->titleLevel + 1;
}

// Flags are only added here, so a segment with several types carries them all: a paragraph that is
// also a title gets AttrPar in flags[0] and AttrTitle in flags[1].
void DDA_F_ReadSegmentTypes(BackEndState* state) {
  AttrState* a = state->attributes;
  uint32_t count = DDA_F_ArraySize(state, DdifItemSegAttrTypes);
  // Elements are addressed by a 16-bit index. Without the second limit the cast would wrap at
  // 65536 and read element 0 again.
  for (uint32_t i = 0; i < count && i <= 0xFFFF; ++i) {
    if (!DDA_F_GetStringAt(state, DdifItemSegAttrTypes, static_cast<uint16_t>(i))) continue;
    switch (state->addInfo) {
      case SegTypeName:
        // A type given by name carries no code of its own, so the text decides; names other than
        // the link name set no flag.
        if (DDD_F_SameName(DdifNameLink, state->value, state->length)) a->flags[2] |= AttrLink;
        break;
      case SegTypeFigure: a->flags[1] |= AttrFigure; break;
      case SegTypeParagraph: a->flags[0] |= AttrPar; break;
      case SegTypeList: a->flags[2] |= AttrList; break;
      case SegTypeListItem: a->flags[2] |= AttrListItem; break;
      case SegTypeFootnote: a->flags[1] |= AttrFootnote; break;
      case SegTypeLabel: a->flags[1] |= AttrLabel; break;
      case SegTypeTitle:
        a->flags[1] |= AttrTitle;
        titleType(state);
        break;
      case SegTypeGraphic: a->flags[1] |= AttrGraphic; break;
      default: break;
    }
  }
  // The pointer still refers to the last type string. Clearing it keeps code that takes
  // state->value as input, as DDA_F_MapFont does, from using that string.
  state->value = nullptr;
}

// An alignment code of DDIF as the tree's: 1 left, 2 centred, 3 right, 4 justified; -1 for no change.
static int16_t alignmentOf(int32_t code, bool leftToo) {
  switch (code) {
    case 1: return leftToo ? CtmAlignLeft : -1;
    case 2: return CtmAlignCentred;
    case 3: return CtmAlignRight;
    case 4: return CtmAlignJustified;
    default: return -1;
  }
}

void DDA_F_ReadAlignment(BackEndState* state) {
  AttrState* a = state->attributes;
  // The second item is read only when the first is not given, so the first wins. Without either,
  // keepLines stays as it was.
  if (DDA_F_GetLong(state, DdifItemAlignmentValue5) || DDA_F_GetLong(state, DdifItemAlignmentValue6))
    a->keepLines = static_cast<int16_t>(state->number);
  // The items are applied in this order, so the second overrides the first, except that its code 1
  // changes nothing. Mode 3 followed by 1 stays right aligned; mode 1 followed by 2 ends centred.
  const struct {
    uint32_t item;
    bool leftToo;
  } items[] = {{DdifItemAlignmentMode, true}, {DdifItemAlignmentValue2, false}};
  for (const auto& item : items) {
    if (!DDA_F_GetLong(state, item.item)) continue;
    int16_t alignment = alignmentOf(state->number, item.leftToo);
    if (alignment < 0) continue;
    a->alignment = alignment;
    // Kept in the state as well, and written only when an item really gave an alignment.
    state->alignmentSeen = alignment;
  }
}

// A tab stop's alignment code: 1 left, 2 centred, 3 right, 4 decimal; anything else left.
static int16_t tabAlignment(int32_t code) {
  // Code 4 has to be caught first, because alignmentOf would read it as justified.
  int16_t alignment = code == 4 ? static_cast<int16_t>(CtmAlignDecimal) : alignmentOf(code, true);
  return alignment < 0 ? static_cast<int16_t>(CtmAlignLeft) : alignment;
}

// Reads tab stops from the current aggregate onwards and returns 1 when at least one was linked.
// state->newTabs must be empty on entry, since the first stop overwrites it and an empty result
// leaves it alone. state->aggregate stays where the loop ended, so a caller that needs the old
// position has to save it.
int16_t DDA_F_ReadTabList(BackEndState* state) {
  // Built in the state, so that an abnormal end releases a list not yet shared.
  DdpTabStop* last = nullptr;
  for (; state->aggregate; DDA_F_NextAggregate(state)) {
    // A stop of another kind, or one without a position, ends the list instead of being skipped;
    // the stops before it are kept.
    if (!DDA_F_GetLong(state, DdifItemTabKind) || state->number != 0) break;
    if (!DDA_F_GetLong(state, DdifItemTabPosition)) break;
    int32_t position = DDA_F_Convert(state->number, DDA_F_LayoutUnits(state));
    bool given = DDA_F_GetLong(state, DdifItemTabAlignment);
    // The mark belongs to the read just made, so it is looked at before the leader is read.
    // Neither substitute code names another alignment: tabAlignment turns both 1 and 0 into left.
    int32_t code = given ? state->number : (state->mark == MarkDefaulted ? 1 : 0);
    uint8_t leader = 0;
    // Only the first byte of the leader text counts; 0 stands for no leader.
    if (DDA_F_GetString(state, DdifItemTabLeader) && state->length) leader = static_cast<uint8_t>(state->value[0]);
    auto* stop = static_cast<DdpTabStop*>(CBO_F_Malloc(state->context, CBO_POS(FacDDA), sizeof(DdpTabStop)));
    // When memory runs out the stops already linked stay a valid list, and the result still
    // reports them.
    if (!stop) break;
    *stop = DdpTabStop{nullptr, position, tabAlignment(code), leader, 0};
    // Stops are appended at the tail, so the list keeps the order of the document.
    if (last)
      last->next = stop;
    else
      state->newTabs = stop;
    last = stop;
  }
  return last ? 1 : 0;
}

void DDA_F_ReadTabStops(BackEndState* state) {
  // A list left from an earlier read is released first, which gives DDA_F_ReadTabList the empty
  // start it needs. Sharing is left out when no stop was read.
  DDD_F_FreeList(state, state->newTabs);
  state->newTabs = nullptr;
  if (DDA_F_ReadTabList(state)) DDD_F_ShareTabs(state);
}

// Makes one record for each font definition that has both a number and a name, and puts it at the
// head of state->fonts. A later definition of the same number therefore hides an earlier one from
// DDA_F_ApplyFont.
void DDA_F_ReadFonts(BackEndState* state) {
  CdaHandle attributes = state->aggregate;
  if (!DDA_F_LocateAggregate(state, DdifItemSegAttrFonts)) {
    state->aggregate = attributes;
    return;
  }
  // Raised only once the fonts are located and lowered after the loop. Leaving the loop by break
  // keeps the two in balance, whereas a return from inside it would not.
  ++state->nestingDepth;
  for (; state->aggregate; DDA_F_NextAggregate(state)) {
    if (!DDA_F_GetLong(state, DdifItemFontId)) continue;
    int32_t id = state->number;
    if (!DDA_F_GetString(state, DdifItemFontName)) continue;
    auto* f = static_cast<DdpFontRecord*>(CBO_F_Malloc(state->context, CBO_POS(FacDDA), sizeof(DdpFontRecord)));
    if (!f) break;
    *f = DdpFontRecord{state->fonts, state->currentLevel, DdpNotGiven, DdpUnset32, nullptr, 0};
    // The record has to be linked before the mapping, because DDA_F_MapFont fills in the head of
    // the list.
    state->fonts = f;
    // DDA_F_MapFont takes the font number from state->number and the name from state->value and
    // length. The number was saved before the name was read and is put back here.
    state->number = id;
    DDA_F_MapFont(state);
  }
  --state->nestingDepth;
  state->aggregate = attributes;
}

// Expects the font number in state->number. The number is stored even when no record has it; the
// result 0 then says that name, size and style were not touched.
int16_t DDA_F_ApplyFont(BackEndState* state) {
  AttrState* a = state->attributes;
  a->fontNumber = state->number;
  for (DdpFontRecord* f = state->fonts; f; f = f->next) {
    if (f->id != state->number) continue;
    // A size already set for the segment wins over the size of the font.
    if (a->fontSize == DdpUnset32) a->fontSize = f->size;
    // The name is borrowed from the record, not copied, so the record must live as long as the
    // attributes use it. Bold and italic are only switched on here, never off.
    a->fontName = f->family;
    if (f->style & DdpFontItalic) a->italic = 1;
    if (f->style & DdpFontBold) a->bold = 1;
    return 1;
  }
  return 0;
}

void DDA_F_ReadLanguage(BackEndState* state) {
  if (!DDA_F_GetLong(state, DdifItemSegAttrLanguage)) return;
  int32_t n = state->number;
  // Languages are numbered from 1 up to the header's count. A number outside that range, or a
  // missing header, leaves segmentLanguage unchanged.
  if (n < 1 || n > state->headerLanguages || !state->header) return;
  CdaHandle attributes = state->aggregate;
  // The language names hang on the header, not on the segment, so the read needs the header as the
  // current aggregate until the name is copied.
  state->aggregate = state->header;
  char name[64];
  // The array counts from 0, so language 2 is element 1.
  bool found = DDA_F_GetStringAt(state, DdifItemHeaderLanguages, static_cast<uint16_t>(n - 1)) != nullptr;
  if (found) {
    // The copy leaves room for the terminator that the lookup by name relies on; a name longer
    // than 63 characters is cut.
    uint32_t length = state->length < sizeof name - 1 ? state->length : static_cast<uint32_t>(sizeof name - 1);
    std::memcpy(name, state->value, length);
    name[length] = '\0';
  }
  state->aggregate = attributes;
  if (found) state->segmentLanguage = CTM_F_LanguageCode(state->context, name);
}

// List formats that make the text a subscript or a superscript.
enum : int32_t { ListFormatSubscript = 4, ListFormatSuperscript = 5 };

// Formats other than these two leave the enhancements alone, and bits already set are kept.
void DDA_F_ReadListFormat(BackEndState* state) {
  if (!DDA_F_GetLong(state, DdifItemSegAttrListFormat)) return;
  if (state->number == ListFormatSubscript) state->attributes->enhancements |= AttrEnhSubscript;
  if (state->number == ListFormatSuperscript) state->attributes->enhancements |= AttrEnhSuperscript;
}

// Renditions beyond the ECMA-48 numbers, which the framework has always read as their neighbours.
enum : int32_t {
  RendNormalIntensity = 22, RendNoUnderline = 24, RendNoBlink = 25, RendNoReverse = 27, RendNoConceal = 28,
  RendUnderlineAlt = 65, RendOverlineAlt = 66, RendIdeoUnderlineAlt = 67, RendIdeoOverlineAlt = 68,
  RendIdeoDblUnderlineAlt = 69, RendIdeoDblOverlineAlt = 70, RendChangeBars = 257,
};

// Renditions that set one enhancement bit.
struct RenditionBit {
  // Several codes may lead to the same bit, as the alternative underline and overline codes do.
  int32_t code;
  uint32_t bit;
};
static const RenditionBit renditionBits[] = {
    // code                         bit
    {DdifRendFaint, AttrEnhFaint},
    {DdifRendUnderline, AttrEnhUnderline},
    {RendUnderlineAlt, AttrEnhUnderline},
    {DdifRendSlowBlink, AttrEnhSlowBlink},
    {DdifRendFastBlink, AttrEnhFastBlink},
    {DdifRendReverse, AttrEnhReverse},
    {DdifRendConcealed, AttrEnhConceal},
    {DdifRendCrossedOut, AttrEnhStrikethru},
    {DdifRendDoubleUnderline, AttrEnhDblUnderline},
    {DdifRendFramed, AttrEnhBox},
    {DdifRendEncircled, AttrEnhEncircle},
    {DdifRendOverlined, AttrEnhOverline},
    {RendOverlineAlt, AttrEnhOverline},
    {DdifRendIdeoUnderline, AttrEnhIdeoUnderline},
    {RendIdeoUnderlineAlt, AttrEnhIdeoUnderline},
    {DdifRendIdeoDoubleUnderline, AttrEnhIdeoDblUnderline},
    {RendIdeoDblUnderlineAlt, AttrEnhIdeoDblUnderline},
    {DdifRendIdeoOverline, AttrEnhIdeoOverline},
    {RendIdeoOverlineAlt, AttrEnhIdeoOverline},
    {DdifRendIdeoDoubleOverline, AttrEnhIdeoDblOverline},
    {RendIdeoDblOverlineAlt, AttrEnhIdeoDblOverline},
    {DdifRendIdeoStress, AttrEnhStress},
    {RendChangeBars, AttrEnhChangeBars},
};

// Applies one code on top of what earlier codes left, so order matters: bold followed by 22 ends
// not bold, 22 followed by bold ends bold. A code that is in neither the switch nor the table
// changes nothing.
static void rendition(AttrState* a, int32_t code) {
  switch (code) {
    case DdifRendNormal:
      // An assignment, not an added bit: every other enhancement is dropped, including those set
      // before the renditions were read.
      a->enhancements = AttrEnhDefault;
      a->italic = 0;
      a->bold = 0;
      return;
    case DdifRendBold: a->bold = 1; return;
    case DdifRendItalic: a->italic = 1; return;
    case RendNormalIntensity:
      a->bold = 0;
      a->enhancements &= ~AttrEnhFaint;
      return;
    case RendNoUnderline:
      a->enhancements |= AttrEnhDefault;
      // All four underline forms go at once, while the overlines stay.
      a->enhancements &= ~(AttrEnhUnderline | AttrEnhDblUnderline | AttrEnhIdeoUnderline | AttrEnhIdeoDblUnderline);
      return;
    case RendNoBlink: a->enhancements &= ~(AttrEnhSlowBlink | AttrEnhFastBlink); return;
    case RendNoReverse: a->enhancements &= ~AttrEnhReverse; return;
    case RendNoConceal: a->enhancements &= ~AttrEnhConceal; return;
    default: break;
  }
  for (const RenditionBit& r : renditionBits)
    if (r.code == code) a->enhancements |= r.bit;
}

void DDA_F_ReadRenditions(BackEndState* state) {
  uint32_t count = DDA_F_ArraySize(state, DdifItemSegAttrRenditions);
  for (uint32_t i = 0; i < count && i <= 0xFFFF; ++i)
    if (DDA_F_GetLongAt(state, DdifItemSegAttrRenditions, static_cast<uint16_t>(i)))
      rendition(state->attributes, state->number);
  // state->number is also an input, as in DDA_F_ApplyFont, so no rendition code may remain there.
  state->number = 0;
}

void DDA_F_ReadMargins(BackEndState* state) {
  AttrState* a = state->attributes;
  CdaHandle attributes = state->aggregate;
  if (DDA_F_LocateAggregate(state, DdifItemSegAttrMargins)) {
    // The order must follow the item codes: k = 0 is top, 1 left, 2 right and 3 bottom. Kind and
    // value items alternate, hence the step of 2.
    int32_t* sides[] = {&a->topMargin, &a->leftMargin, &a->rightMargin, &a->bottomMargin};
    for (uint32_t k = 0; k < 4; ++k) {
      // A side that is missing or of another kind keeps its old margin, and the remaining sides
      // are still read.
      if (!DDA_F_GetLong(state, DdifItemMarginKind1 + 2 * k) || state->number != 0) continue;
      // Margins use the units of the segment itself, unlike tab stops and geometry, which go
      // through DDA_F_LayoutUnits.
      if (DDA_F_GetLong(state, DdifItemMargin1 + 2 * k)) *sides[k] = DDA_F_Convert(state->number, a->unitsPerInch);
    }
  }
  state->aggregate = attributes;
}

// The four coordinates of a segment's geometry (x1, y1, x2, y2), when every pair is given with kind 0.
static bool geometry(BackEndState* state, int32_t* values) {
  static const uint32_t kinds[] = {DdifItemSegAttrGeometry1, DdifItemSegAttrGeometry3, DdifItemSegAttrGeometry5,
                                   DdifItemSegAttrGeometry7};
  int32_t raw[4];
  for (int k = 0; k < 4; ++k) {
    // Nothing is written to values until all four pairs are read, so on false the caller's array
    // is still unset and must not be used. The value item of a pair directly follows its kind
    // item.
    if (!DDA_F_GetLong(state, kinds[k]) || state->number != 0) return false;
    if (!DDA_F_GetLong(state, kinds[k] + 1)) return false;
    raw[k] = state->number;
  }
  for (int k = 0; k < 4; ++k) values[k] = DDA_F_Convert(raw[k], DDA_F_LayoutUnits(state));
  return true;
}

void DDA_F_ReadFrameGeometry(BackEndState* state) {
  int32_t v[4];
  if (!geometry(state, v)) return;
  AttrState* a = state->attributes;
  // Width is x2 less x1. At 1200 units per inch, 1200 and 3600 convert to 72000 and 216000, which
  // gives 144000, or two inches. The unsigned subtraction wraps where a signed one would overflow.
  a->frameWidth = static_cast<int32_t>(static_cast<uint32_t>(v[2]) - static_cast<uint32_t>(v[0]));
  a->frameHeight = static_cast<int32_t>(static_cast<uint32_t>(v[3]) - static_cast<uint32_t>(v[1]));
}

// Names of the attribute trace: the flag bits byte by byte from 0x01, the enhancement bits from bit 0.
static const char* const flagNames[3][8] = {
    {"Par", "InterPar", "Filled", "InheritFont", "TypedFont", "MixedFont", "InheritEnh", "TypedEnh"},
    {"MixedEnh", "Title", "Footnote", "Graphic", "Label", "Figure", "InheritTab", "TypedTab"},
    {"MixedTab", "Segment", "CptVar", "Tbl", "Link", "List", "ListItem", nullptr},
};
static const char* const enhancementNames[] = {
    "Subscript", "Superscript",   "Strikethru",     "Faint",            "SlowBlink",       "FastBlink",
    "Underline", "DblUnderline",  "Box",            "Encircle",         "Overline",        "IdeoUnderline",
    "IdeoDblUnderline", "IdeoOverline", "IdeoDblOverline", "Stress",    "Center",          "Default",
    "ChangeBars", "Reverse",      "Conceal",
};
// Only the number of names is checked. Their order has to follow the bit numbers, because the
// index of a name is its bit.
static_assert(sizeof enhancementNames / sizeof enhancementNames[0] == 21, "one name per enhancement bit");
// By the alignment code, 4 the undefined one.
static const char* const alignmentNames[] = {"left", "right", "centred", "justified", "undefined"};

// A trace text composed piece by piece in a fixed buffer; what does not fit is cut.
struct TraceText {
  char text[1024];
  // Characters in text without the terminator. It must start at 0 and never passes 1023, so there
  // is always room for the terminator.
  size_t used;
};

static void traceAdd(TraceText* t, const char* piece) {
  size_t room = sizeof t->text - t->used;
  int n = std::snprintf(t->text + t->used, room, "%s", piece);
  // snprintf returns the length it wanted, not what it wrote. With 1020 used, room is 4; a piece
  // of 10 characters writes 3 and used becomes 1023. Later pieces then add 0.
  if (n > 0) t->used += static_cast<size_t>(n) < room ? static_cast<size_t>(n) : room - 1;
}

static void traceNumbers(TraceText* t, const char* label, std::initializer_list<int32_t> values) {
  traceAdd(t, label);
  // The longest value takes a space, a sign, ten digits and the terminator, 13 characters.
  char number[16];
  for (int32_t v : values) {
    std::snprintf(number, sizeof number, " %ld", static_cast<long>(v));
    traceAdd(t, number);
  }
}

void DDA_F_DumpAttr(const BackEndState* state) {
  const AttrState* a = state->attributes;
  if (!a) return;
  TraceText t{};
  traceAdd(&t, "Alignment ");
  // The range is checked before the value is used as an index into the names.
  traceAdd(&t, a->alignment >= 0 && a->alignment <= DdpAlignmentUndefined ? alignmentNames[a->alignment] : "?");
  traceAdd(&t, "; Flags");
  for (int byte = 0; byte < 3; ++byte)
    for (int bit = 0; bit < 8; ++bit)
      if ((a->flags[byte] & (1u << bit)) && flagNames[byte][bit]) {
        traceAdd(&t, " ");
        traceAdd(&t, flagNames[byte][bit]);
      }
  traceAdd(&t, "; Enhancements");
  for (uint32_t bit = 0; bit < sizeof enhancementNames / sizeof enhancementNames[0]; ++bit)
    if (a->enhancements & (1u << bit)) {
      traceAdd(&t, " ");
      traceAdd(&t, enhancementNames[bit]);
    }
  traceNumbers(&t, "; Spacing", {a->spaceBefore, a->spaceAfter, a->leading, a->spacingNum, a->spacingDen});
  traceNumbers(&t, "; Indents", {a->leftIndent, a->firstIndent, a->rightIndent});
  traceNumbers(&t, "; Margins", {a->topMargin, a->leftMargin, a->rightMargin, a->bottomMargin});
  traceNumbers(&t, "; Font", {a->fontNumber, a->fontSize});
  traceAdd(&t, " ");
  traceAdd(&t, a->fontName ? a->fontName : "-");
  if (a->bold) traceAdd(&t, " bold");
  if (a->italic) traceAdd(&t, " italic");
}

// Returns 0 and leaves both measures of the reference alone when a coordinate is missing;
// otherwise sets the two together.
int16_t DDA_F_ReadRefGeometry(BackEndState* state) {
  int32_t v[4];
  if (!geometry(state, v)) return 0;
  state->refWidth = static_cast<int32_t>(static_cast<uint32_t>(v[2]) - static_cast<uint32_t>(v[0]));
  state->refHeight = static_cast<int32_t>(static_cast<uint32_t>(v[3]) - static_cast<uint32_t>(v[1]));
  return 1;
}

const char* DDA_F_ImageFormatName(uint32_t code) {
  static const char* const names[] = {"EPS", "DDIF", "DDIF-BM", "WMF"};
  // The names are literals, so the pointer may be kept without a copy. The result is null from
  // code 4 on.
  return code < 4 ? names[code] : nullptr;
}

// Picks the known names out of the field arguments and returns how many values were taken. A name
// that occurs twice counts twice and its last value stands; unknown names are skipped.
int16_t DDA_F_ReadRefInfo(BackEndState* state) {
  CdaHandle attributes = state->aggregate;
  int16_t found = 0;
  if (DDA_F_LocateAggregate(state, DdifItemSegAttrFieldArgs)) {
    for (; state->aggregate; DDA_F_NextAggregate(state)) {
      if (!DDA_F_GetString(state, DdifItemPrivateName)) continue;
      // The name is compared only after further reads, so the pointer and length are held apart
      // from the state.
      const char* name = state->value;
      uint32_t length = state->length;
      if (!DDA_F_GetLong(state, DdifItemPrivateKind)) continue;
      int32_t kind = state->number;
      auto is = [&](const char* n) { return DDD_F_SameName(n, name, length) != 0; };
      if (is(DdifPriv_INPUT)) {
        // The input is the one argument given as a reference; with another kind it is passed over
        // and never tried as an integer.
        if (kind == DdifPrivateReference && DDA_F_GetLong(state, DdifItemPrivateReference))
          state->refNumber = state->number, ++found;
        continue;
      }
      if (kind != DdifPrivateInteger || !DDA_F_GetLong(state, DdifItemPrivateValue)) continue;
      if (is(DdifPriv_REFTYPE)) {
        state->refType = state->number, ++found;
      } else if (is(DdifPriv_WIDTH)) {
        state->refWidth = DDA_F_Convert(state->number, DDA_F_LayoutUnits(state)), ++found;
      } else if (is(DdifPriv_HEIGHT)) {
        state->refHeight = DDA_F_Convert(state->number, DDA_F_LayoutUnits(state)), ++found;
      } else if (is(DdifPriv_FORMAT)) {
        // The cast turns a negative code into a very large one, so it gets no name; refFormat then
        // keeps its value and nothing is counted.
        const char* format = DDA_F_ImageFormatName(static_cast<uint32_t>(state->number));
        if (format) state->refFormat = format, ++found;
      }
    }
  }
  state->aggregate = attributes;
  return found;
}
