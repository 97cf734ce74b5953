// WordPerfect writer code emitters: what each kind of node writes when it is entered and when it is closed.
#include <cstring>

#include "allg/cbo.h"
#include "allg/cms.h"
#include "wp/wpb_int.h"

CMS_MESSAGE(WPB__NestedBody, SevWarning, CmsScreenLog, 0,
            "Footnote or header inside a footnote or header: its text is written in place");
CMS_MESSAGE(WPB__BodyCut, SevWarning, CmsScreenLog, 0,
            "Footnote or header longer than WordPerfect allows: its text is cut after %lu bytes");
CMS_MESSAGE(WPB__PictureLeftOut, SevWarning, CmsScreenLog, 0,
            "Picture \"%s\" left out: the WordPerfect file is written without it");
CMS_MESSAGE(WPB__FirstPageWindow, SevInfo, CmsScreenLog, 0,
            "Header or footer of the first page only: written for every page");

static int32_t orZero(int32_t v) { return v == CtmMissing32 ? 0 : v; }
static bool missing(int32_t v) { return v == CtmMissing32; }
static uint16_t wpUnits(int32_t v) { return static_cast<uint16_t>(v / WpUnit); }

// ---- Paper and page ----

struct PaperRow {
  int32_t height;
  int32_t width;
  uint8_t orientation;
};
// height   width    orientation (both in 1/1000 pt)
static const PaperRow paperRows[] = {
    {1190640, 841320, 0}, {841320, 1190640, 1}, {841320, 595250, 0},  {595250, 841320, 1}, {595250, 419580, 0},
    {419580, 595250, 1},  {792000, 612000, 0},  {612000, 792000, 1},  {1008000, 612000, 0}, {612000, 1008000, 1},
    {288000, 684000, 1},  {612000, 396000, 0},  {792000, 576000, 0},
};
static_assert(sizeof paperRows / sizeof paperRows[0] == 13);
enum : int32_t { PaperTolerance = 2500 };

int16_t WPB_F_LookupPaper(int32_t height, int32_t width) {
  auto within = [](int32_t v, int32_t row) { return v >= row - PaperTolerance && v < row + PaperTolerance; };
  for (const PaperRow& r : paperRows)
    if (within(height, r.height) && within(width, r.width)) return r.orientation;
  return 0;
}

WpbPageMargins WPB_F_PageMargins(CnvContext* context, WpbState* state, CtmNode* pageNode) {
  const auto* page = static_cast<const CtmPageLayout*>(pageNode->object);
  int32_t top = page->topMargin;
  int32_t bottomEdge = missing(top) || missing(page->textHeight) ? CtmMissing32 : top + page->textHeight;
  WpbPageHolder* holder = WPB_F_PageHolder(state, pageNode);
  if (holder && holder->first) {
    // The page's own record and its windows': the text area of the page reaches from the highest top to the
    // lowest bottom among them.
    for (WpbPageNote* n = holder->first; n; n = n->next) {
      if (missing(n->top) || missing(n->textHeight)) continue;
      if (missing(top) || n->top < top) top = n->top;
      if (missing(bottomEdge) || n->top + n->textHeight > bottomEdge) bottomEdge = n->top + n->textHeight;
    }
    WPB_F_FreePageNotes(context, state, pageNode);
  }
  WpbPageMargins m{CtmMissing32, CtmMissing32, CtmMissing32, CtmMissing32};
  if (!missing(top) && !missing(bottomEdge) && !missing(page->pageHeight))
    m.top = top, m.bottom = page->pageHeight - bottomEdge;
  m.left = page->leftMargin;
  if (!missing(page->leftMargin) && !missing(page->pageWidth) && !missing(page->textWidth))
    m.right = page->pageWidth - page->leftMargin - page->textWidth;
  return m;
}

void WPB_F_DoPageLayout(CnvContext* context, WpbState* state, CtmNode* node) {
  auto* page = static_cast<CtmPageLayout*>(node->object);
  if (!page) return;
  if (state->pageCount != 0) WPB_F_PutByte(context, state, WpCodeHardPage);
  state->pageCount += 1;
  state->windowSlots = 0;
  uint32_t length = 0;
  if (!missing(page->pageHeight) && !missing(page->pageWidth)) {
    uint16_t h = wpUnits(page->pageHeight), w = wpUnits(page->pageWidth);
    WpbPaper paper{h, w, h, w, static_cast<uint8_t>(WPB_F_LookupPaper(page->pageHeight, page->pageWidth))};
    uint8_t* code = *state->version == WpbVersion50 ? WPB_F_PutPaper50(context, &paper, &length)
                                                     : WPB_F_PutPaper51(context, &paper, &length);
    WPB_F_PutOwned(context, state, code, &length);
  }
  WpbPageMargins m = WPB_F_PageMargins(context, state, node);
  // A page value that is missing leaves the code out rather than writing a measure made of it.
  if (!missing(m.top)) {
    uint16_t t = wpUnits(m.top), b = wpUnits(m.bottom);
    WpbMargins r{t, b, t, b};
    WPB_F_PutOwned(context, state, WPB_F_PutTopBottom(context, &r, &length), &length);
  }
  if (!missing(m.left)) state->margins->pageLeft = m.left / WpUnit;
  if (!missing(m.right)) state->margins->pageRight = m.right / WpUnit;
}

// ---- Paragraphs ----

static void lineHeightTo(CnvContext* context, WpbState* state, int32_t value, bool automatic) {
  if (value == state->lineHeight) return;
  WpbLineHeight r{static_cast<uint16_t>(state->lineHeight / WpUnit + 2),
                  static_cast<uint16_t>(automatic ? 0 : value / WpUnit + 2)};
  uint32_t length = 0;
  WPB_F_PutOwned(context, state, WPB_F_PutLineHeight(context, &r, &length), &length);
  state->lineHeight = value;
}

// A blank line of the given height, as space before or after a paragraph.
static void spaceLine(CnvContext* context, WpbState* state, int32_t space) {
  if (space == 0) return;
  lineHeightTo(context, state, space, false);
  WPB_F_PutByte(context, state, WpCodeHardReturn);
  if (state->frame->centring) WPB_F_PutByte(context, state, WpCodeEndAlign);
}

void WPB_F_SpaceBefore(CnvContext* context, WpbState* state, CtmNode* node) {
  WpbFrame* f = state->frame;
  auto* p = static_cast<CtmParagraph*>(node->object);
  if (!p || (f->parent && f->parent->headerLevel)) return;
  spaceLine(context, state, orZero(p->spaceBefore));
}

// The frame's alignment flags from the paragraph's alignment; with codes, the justification code too.
static void takeAlignment(CnvContext* context, WpbState* state, const CtmParagraph* p, bool codes) {
  WpbFrame* f = state->frame;
  f->unjustified = 1;
  f->centring = f->flushRight = 0;
  switch (p->alignment) {
    case CtmAlignLeft:
      if (codes) WPB_F_PutByte(context, state, WpCodeJustifyOff);
      break;
    case CtmAlignRight: f->flushRight = 1; break;
    case CtmAlignCentred: f->centring = 1; break;
    case CtmAlignJustified:
      if (codes) WPB_F_PutByte(context, state, WpCodeJustifyOn);
      f->unjustified = 0;
      break;
    default: break;
  }
}

void WPB_F_DoParagraph(CnvContext* context, WpbState* state, CtmNode* node) {
  WpbFrame* f = state->frame;
  auto* p = static_cast<CtmParagraph*>(node->object);
  if (!p) return;
  WpbMarginRecord* kept = state->margins;
  WpbMargins m{static_cast<uint16_t>(kept->lastLeft), static_cast<uint16_t>(kept->lastRight),
               static_cast<uint16_t>(orZero(p->leftIndent) / WpUnit + kept->pageLeft),
               static_cast<uint16_t>(orZero(p->rightIndent) / WpUnit + kept->pageRight)};
  uint32_t length = 0;
  WPB_F_PutOwned(context, state, WPB_F_PutMargins(context, &m, &length), &length);
  // The old values of the next margin code are these new ones.
  kept->lastLeft = m.newLeft, kept->lastRight = m.newRight;
  state->lineAligned = 0;
  takeAlignment(context, state, p, true);
  int32_t leading = p->leading;
  if (missing(leading)) leading = f->font && !missing(f->font->size) ? f->font->size : 12000;
  lineHeightTo(context, state, leading, (p->flags & CtmParaAutoLeading) != 0);
}

void WPB_F_GoOnWithPart(WpbState* state, CtmNode* node) {
  state->nextPart = nullptr;
  if (auto* p = static_cast<CtmParagraph*>(node->object)) takeAlignment(nullptr, state, p, false);
}

// A paragraph cut at a page change goes on after the page code with its next part: it ends only there.
static bool goesOn(CnvContext* context, WpbState* state, const CtmNode* paragraph) {
  state->nextPart = CTM_F_NextPart(context, paragraph);
  return state->nextPart != nullptr;
}

void WPB_F_EndParagraph(CnvContext* context, WpbState* state, CtmNode* node) {
  WpbFrame* f = state->frame;
  if (f->parent && f->parent->headerLevel) return;
  if (goesOn(context, state, node)) return;
  WPB_F_PutByte(context, state, WpCodeHardReturn);
  if (f->unjustified || f->centring) WPB_F_PutByte(context, state, WpCodeEndAlign);
  state->lineAligned = 0;
  auto* p = static_cast<CtmParagraph*>(node->object);
  if (p) spaceLine(context, state, orZero(p->spaceAfter));
}

// ---- Tabs ----

// The right text edge of a page without a page layout, in 1/1000 pt.
enum : int32_t { DefaultRightLimit = 595320 };

static uint8_t kindOf(const CtmTabStop& stop) {
  uint8_t kind = 0;
  switch (stop.alignment) {
    case CtmAlignRight: kind = 2; break;
    case CtmAlignCentred: kind = 1; break;
    case CtmAlignDecimal: kind = 3; break;
    default: break;
  }
  if (stop.leader != 0 && stop.leader != ' ') kind += 4;
  return kind;
}

WpbTabStopSet WPB_F_BuildTabs(const WpbState* state, const CtmTabLayout* tabs) {
  const WpbFrame* f = state->frame;
  int32_t pageLeft = state->margins->pageLeft * WpUnit;
  int32_t limit = DefaultRightLimit;
  auto* page = f->pageLayout ? static_cast<const CtmPageLayout*>(f->pageLayout->object) : nullptr;
  if (page && !missing(page->leftMargin) && !missing(page->textWidth)) limit = page->leftMargin + page->textWidth;
  WpbTabStopSet set{};
  for (int32_t i = 0; i < static_cast<int32_t>(WpbTabStops); ++i) {
    uint16_t at = TabUnused;
    if (i < tabs->count && tabs->stops && !missing(tabs->stops[i].position)) {
      int64_t v = static_cast<int64_t>(tabs->stops[i].position) + pageLeft;
      if (v > limit) v = limit;
      if (v < 0) v = 0;
      at = static_cast<uint16_t>(v / WpUnit);
      uint8_t k = kindOf(tabs->stops[i]);
      set.kinds[i / 2] |= static_cast<uint8_t>(i % 2 == 0 ? k << 4 : k);
    }
    set.positions[2 * i] = static_cast<uint8_t>(at), set.positions[2 * i + 1] = static_cast<uint8_t>(at >> 8);
  }
  return set;
}

void WPB_F_DoTabLayout(CnvContext* context, WpbState* state, CtmNode* node) {
  WpbFrame* f = state->frame;
  state->tabIndex = 0;
  auto* tabs = static_cast<CtmTabLayout*>(node->object);
  uint8_t* t = f->footnote ? state->tabTemplates[1] : f->window ? state->tabTemplates[2] : state->tabTemplates[0];
  state->currentTabs = t;
  if (!tabs) return;
  WpbTabStopSet set = WPB_F_BuildTabs(state, tabs);
  if (std::memcmp(t + FldTabPositions, set.positions, sizeof set.positions) == 0 &&
      std::memcmp(t + FldTabKinds, set.kinds, sizeof set.kinds) == 0)
    return;
  std::memcpy(t + FldTabOldPositions, t + FldTabPositions, sizeof set.positions);
  std::memcpy(t + FldTabOldKinds, t + FldTabKinds, sizeof set.kinds);
  std::memcpy(t + FldTabPositions, set.positions, sizeof set.positions);
  std::memcpy(t + FldTabKinds, set.kinds, sizeof set.kinds);
  uint32_t length = 0;
  uint8_t* code = *state->version == WpbVersion50 ? WPB_F_PutTabSet50(context, t, &length)
                                                   : WPB_F_PutTabSet51(context, t, &length);
  WPB_F_PutOwned(context, state, code, &length);
}

// ---- Fonts and attributes ----

struct FamilyRow {
  const char* name;
  int16_t factor;
  uint8_t body[RecFontBody];  // the font-change code after its head
};
// name                      factor  body of the font-change code
static const FamilyRow families[] = {
    {"Courier", 269, {0x00, 0xdb, 0x01, 0x78, 0x00, 0x14, 0x1e, 0x0c, 0x17, 0x8c, 0x0a, 0x00, 0x00, 0x00, 0x04, 0x11,
                      0x40, 0xc9, 0x00, 0xfc, 0x18, 0x43, 0x00, 0x13, 0x00, 0x00, 0xb8, 0x8e, 0x20, 0x00, 0x01, 0xd1}},
    {"AvantGarde", 70, {0x03, 0x30, 0x02, 0x78, 0x00, 0xdc, 0x1e, 0x7c, 0x15, 0x34, 0x08, 0x00, 0x00, 0x00, 0x00, 0x11,
                        0x50, 0x1e, 0x00, 0x29, 0x80, 0x43, 0x01, 0x13, 0x00, 0x03, 0x93, 0x05, 0x20, 0x00, 0x01, 0xd1}},
    {"Bookman", 87, {0x13, 0x26, 0x02, 0x83, 0x00, 0xbc, 0x1b, 0x18, 0x15, 0x34, 0x08, 0x00, 0x00, 0x80, 0x1a, 0x20,
                     0x70, 0x93, 0x00, 0x3f, 0xdb, 0x43, 0x01, 0x13, 0x00, 0x14, 0x94, 0x35, 0x20, 0x00, 0x01, 0xd1}},
    {"Helvetica", 55, {0x00, 0x3a, 0x02, 0x73, 0x00, 0xdc, 0x1e, 0x44, 0x16, 0x34, 0x08, 0x00, 0x00, 0x00, 0x00, 0x10,
                       0x50, 0xc9, 0x00, 0xb3, 0x6b, 0x43, 0x01, 0x13, 0x00, 0x01, 0x6e, 0xc0, 0x20, 0x00, 0x01, 0xd1}},
    {"New Century Schoolbook", 71,
     {0x18, 0x30, 0x02, 0x79, 0x00, 0xdc, 0x1e, 0x88, 0x13, 0x34, 0x08, 0x00, 0x00, 0x00, 0x12, 0x20,
      0x50, 0x5b, 0x00, 0x92, 0x27, 0x43, 0x01, 0x13, 0x00, 0x19, 0x5d, 0xb1, 0x20, 0x00, 0x01, 0xd1}},
    {"Palatino", 32, {0x1c, 0x46, 0x02, 0x75, 0x00, 0x84, 0x1c, 0x5c, 0x12, 0x8c, 0x0a, 0x00, 0x00, 0x80, 0x82, 0x00,
                      0x50, 0xbc, 0x00, 0x67, 0x39, 0x43, 0x01, 0x13, 0x00, 0x1d, 0xd5, 0x2a, 0x20, 0x00, 0x01, 0xd1}},
    {"Times-Roman", 120, {0x00, 0x17, 0x02, 0x6f, 0x00, 0xdc, 0x1e, 0x88, 0x13, 0x34, 0x08, 0x00, 0x00, 0x00, 0x10, 0x20,
                          0x50, 0x8e, 0x00, 0x01, 0xc2, 0x43, 0x01, 0x13, 0x00, 0x01, 0x64, 0xd1, 0x20, 0x00, 0x01, 0xd1}},
    {"Zapf Chancery", 150, {0x17, 0x08, 0x02, 0x63, 0x00, 0x78, 0x1e, 0x30, 0x11, 0x98, 0x08, 0xe8, 0x03, 0x48, 0x01, 0x04,
                            0x58, 0x67, 0x00, 0x23, 0xa0, 0x43, 0x01, 0x13, 0x00, 0x18, 0xa2, 0x78, 0x20, 0x00, 0x01, 0xd1}},
};
static_assert(sizeof families / sizeof families[0] == 8);
enum : int16_t { UnknownFactor = 268, PitchCourier = 100, PitchOther = 66 };

void WPB_F_AttributeCode(CnvContext* context, WpbState* state, uint8_t attribute, int16_t on) {
  uint8_t code[RecAttribute] = {on ? WpCodeAttrOn : WpCodeAttrOff, attribute, on ? WpCodeAttrOn : WpCodeAttrOff};
  bool deferredBefore = state->deferredFlag != 0;
  if (WPB_F_Put(context, state, code, sizeof code) && deferredBefore && attribute < WpbAttributeSlots)
    state->deferredAttrs[attribute] = on ? 1 : 0;
}

static void attributeOn(CnvContext* context, WpbState* state, uint8_t attribute) {
  state->frame->attributes[attribute] = 1;
  WPB_F_AttributeCode(context, state, attribute, 1);
}

// A plain font inside a bold or italic one ends what the enclosing font turned on, or its text would be
// written bold or italic; its frame's close turns it on again.
static void attributeOff(CnvContext* context, WpbState* state, uint8_t attribute) {
  if (!state->frame->attributes[attribute]) return;
  state->frame->attributes[attribute] = 0;
  WPB_F_AttributeCode(context, state, attribute, 0);
}

void WPB_F_AttributeOn(CnvContext* context, WpbState* state, uint16_t fontFlag) {
  if (fontFlag == CtmFontBold) attributeOn(context, state, AttrBold);
  else if (fontFlag == CtmFontItalic) attributeOn(context, state, AttrItalic);
}

void WPB_F_AttributesOff(CnvContext* context, WpbState* state) {
  WpbFrame* f = state->frame;
  for (uint8_t a = 0; a < WpbAttributesUsed; ++a)
    if (f->attributes[a]) f->attributes[a] = 0, WPB_F_AttributeCode(context, state, a, 0);
  state->charSet = CtmCharSetLatin1;
}

void WPB_F_DoFont(CnvContext* context, WpbState* state, const CtmFont* font, int16_t force) {
  if (!font) return;
  int16_t family = 0, factor = UnknownFactor;
  const char* name = font->name ? font->name : "";
  for (int16_t i = 0; i < 8; ++i)
    if (std::strcmp(name, families[i].name) == 0) family = i, factor = families[i].factor;
  if (std::strcmp(name, "Symbol") == 0) state->charSet = CtmCharSetSymbol;
  if (font->flags & CtmFontBold) WPB_F_AttributeOn(context, state, CtmFontBold);
  else attributeOff(context, state, AttrBold);
  if (font->flags & CtmFontItalic) WPB_F_AttributeOn(context, state, CtmFontItalic);
  else attributeOff(context, state, AttrItalic);
  int32_t size = missing(font->size) || font->size <= 0 ? 12000 : font->size;
  if (!force && family == state->fontFamily && size == state->fontSize) return;
  int16_t pitch = family == 0 ? PitchCourier : PitchOther;
  uint32_t length = 0;
  if (pitch != state->pitch) {
    WpbSpacing r{{0, static_cast<uint16_t>(state->pitch), static_cast<uint16_t>(family == 0 ? 100 : 0),
                  static_cast<uint16_t>(pitch)}};
    WPB_F_PutOwned(context, state, WPB_F_PutSpacing(context, &r, &length), &length);
    state->pitch = pitch;
  }
  state->fontFamily = family;
  state->fontSize = size;
  uint8_t body[RecFontBody];
  std::memcpy(body, families[family].body, sizeof body);
  // The size word is the size in 1/50 point (size × 50 / 1000) divided by the family's factor, (999 + factor)
  // / 1000, as readers scale each family's sizes up by an adjustment of their own; Courier's runs 4 higher.
  // The width word is the size in tenths of a point less the size in points: about nine times the points.
  int64_t sizeWord = static_cast<int64_t>(size) * 50 / (factor + 999) + (family == 0 ? 4 : 0);
  int32_t widthWord = size / 100 - size / 1000;
  // The body starts after the code's head, so the code's field offsets move back by the head.
  const uint32_t sizeAt = uint32_t{FldFontSize} - uint32_t{WpVarHead}, widthAt = uint32_t{FldFontWidth} - uint32_t{WpVarHead};
  body[sizeAt] = static_cast<uint8_t>(sizeWord);
  body[sizeAt + 1] = static_cast<uint8_t>(sizeWord >> 8);
  body[widthAt] = static_cast<uint8_t>(widthWord);
  body[widthAt + 1] = static_cast<uint8_t>(widthWord >> 8);
  WPB_F_PutOwned(context, state, WPB_F_PutFontChange(context, body, &length), &length);
}

void WPB_F_DoEnhancement(CnvContext* context, WpbState* state, CtmNode* node) {
  auto* e = static_cast<CtmEnhancement*>(node->object);
  if (!e) return;
  WpbFrame* f = state->frame;
  uint8_t attribute = 0xFF;
  switch (e->code) {
    case CtmEnhPlain: WPB_F_AttributesOff(context, state); return;
    case CtmEnhUnderline: attribute = AttrUnderline; break;
    case CtmEnhDoubleUnderline: attribute = AttrDoubleUnderline; break;
    case CtmEnhStrikeThrough: attribute = AttrStrikeOut; break;
    case CtmEnhSubscript: attribute = AttrSubscript; break;
    // A footnote's number is raised by the note's own options.
    case CtmEnhSuperscript: attribute = f->footnote ? 0xFF : AttrSuperscript; break;
    case CtmEnhSmallCapitals: attribute = AttrSmallCaps; break;
    default: break;
  }
  // Super- and subscript do not also write attribute 1, which WordPerfect reads as "very large".
  // An attribute already on is not switched on again: readers pair each on code with an off code, and the
  // inner frame, whose set equals the enclosing one, writes no off when it closes.
  if (attribute != 0xFF && !f->attributes[attribute]) attributeOn(context, state, attribute);
}

void WPB_F_RestoreAttributes(CnvContext* context, WpbState* state) {
  WpbFrame* c = state->frame;
  WpbFrame* p = c->parent;
  if (!p) return;
  for (uint8_t a = 0; a < WpbAttributesUsed; ++a)
    if (c->attributes[a] != p->attributes[a]) WPB_F_AttributeCode(context, state, a, p->attributes[a] ? 1 : 0);
  // The enclosing frame's set is back in force (the Symbol font sets it again at its next text).
  state->charSet = p->charSet ? p->charSet->code : int16_t{CtmCharSetLatin1};
}

// ---- Breaks and languages ----

void WPB_F_Alignment(CnvContext* context, WpbState* state, uint8_t flag) {
  uint8_t code[RecTab] = {WpCodeTab, flag, 0, 0, 0, 0, 0, 0, WpCodeTab};
  WPB_F_Put(context, state, code, sizeof code);
}

// Flags of the tab code by the stop's kind nibble.
static const uint8_t tabFlags[8] = {0x02, 0xCA, 0x4A, 0x42, 0x12, 0xDA, 0x5A, 0x52};

static uint8_t nextTabFlag(WpbState* state) {
  int32_t i = state->tabIndex++;
  // Past the template's 40 stops there is no kind: a plain left tab.
  if (i < 0 || i >= static_cast<int32_t>(WpbTabStops)) return tabFlags[0];
  uint8_t pair = state->currentTabs[FldTabKinds + i / 2];
  return tabFlags[(i % 2 == 0 ? pair >> 4 : pair) & 0x07];
}

// A soft return stands where a line was wrapped at a blank, as WordPerfect writes it: the blank still in the
// buffer becomes the soft return, since readers turn the soft return back into a blank.
static void softReturn(CnvContext* context, WpbState* state) {
  WpbBuffer* b = state->buffer;
  if (b->fill > 0 && b->data[b->fill - 1] == ' ' && !state->deferredCut) b->data[b->fill - 1] = WpCodeSoftReturn;
  else WPB_F_PutByte(context, state, WpCodeSoftReturn);
}

void WPB_F_DoBreak(CnvContext* context, WpbState* state, int16_t code) {
  WpbFrame* f = state->frame;
  // The issued flags belong to the enclosing frame: the break's own frame ends with the break.
  WpbFrame* holder = f->parent ? f->parent : f;
  // A new line is aligned by its own code; a soft break in an aligned paragraph writes it here.
  if (code == CtmBrkSoftLine || code == CtmBrkHardLine || code == CtmBrkSoftPage || code == CtmBrkHardPage)
    state->lineAligned = code == CtmBrkSoftLine && (f->centring || f->flushRight);
  switch (code) {
    case CtmBrkSoftPage: WPB_F_PutByte(context, state, WpCodeSoftPage); break;
    case CtmBrkHardPage: WPB_F_PutByte(context, state, WpCodeHardPage); break;
    case CtmBrkSoftLine:
      if (f->centring) {
        WPB_F_PutByte(context, state, WpCodeHardReturn);
        WPB_F_Alignment(context, state, WpAlignCentre);
        holder->centringIssued = 1;
      } else if (f->flushRight) {
        WPB_F_PutByte(context, state, WpCodeSoftReturn);
        WPB_F_Alignment(context, state, WpAlignFlushRight);
        holder->flushRightIssued = 1;
      } else {
        softReturn(context, state);
      }
      break;
    case CtmBrkHardLine: WPB_F_PutByte(context, state, WpCodeHardReturn); break;
    case CtmBrkHardHyphenMark: WPB_F_PutByte(context, state, WpCodeHyphenationOff); break;
    case CtmBrk7011: WPB_F_PutByte(context, state, WpCodeHyphen); break;
    case CtmBrkTab: WPB_F_Alignment(context, state, nextTabFlag(state)); break;
    case CtmBrkNonBreakingSpace: WPB_F_PutByte(context, state, WpCodeHardSpace); break;
    default: break;
  }
}

bool WPB_F_PageToNextPart(CnvContext* context, WpbState* state, CtmNode* node) {
  int16_t code = static_cast<CtmBreak*>(node->object)->code;
  if ((code != CtmBrkHardPage && code != CtmBrkSoftPage) || state->frame->paragraph || state->nextPart) return false;
  CtmNode* next = CTM_F_ParagraphAfter(context, node, nullptr);
  auto* p = next ? static_cast<CtmParagraph*>(next->object) : nullptr;
  if (!p || !(p->flags & CtmParaCutBefore)) return false;
  state->pagesFor = next;
  ++(code == CtmBrkHardPage ? state->hardPagesWaiting : state->softPagesWaiting);
  return true;
}

void WPB_F_WaitingPages(CnvContext* context, WpbState* state, const CtmNode* paragraph) {
  if (paragraph != state->pagesFor) return;
  state->pagesFor = nullptr;
  for (; state->softPagesWaiting > 0; --state->softPagesWaiting) WPB_F_DoBreak(context, state, CtmBrkSoftPage);
  for (; state->hardPagesWaiting > 0; --state->hardPagesWaiting) WPB_F_DoBreak(context, state, CtmBrkHardPage);
}

const char* WPB_F_LanguageLetters(int16_t code) {
  switch (code) {
    case CtmLangGerman: return "DE";
    case CtmLangSwissGerman: return "SD";
    case CtmLangBritishEnglish: return "UK";
    case CtmLangFrench: case CtmLangFrench2: return "FR";
    case CtmLangCanadianFrench: return "CF";
    case CtmLangSwedish: return "SV";
    case CtmLangSpanish: return "ES";
    case CtmLangItalian: return "IT";
    case CtmLangDanish: return "DK";
    case CtmLangNederlands: case CtmLangDutch: return "NL";
    case CtmLangPortuguese: return "PO";
    case CtmLangNorwegian: return "NO";
    case CtmLangFinnish: return "SU";
    default: return "US";
  }
}

void WPB_F_DoLanguage(CnvContext* context, WpbState* state, const CtmLanguage* language) {
  const char* letters = WPB_F_LanguageLetters(language->code);
  WpbLanguage r{{state->language[0], state->language[1]}, {letters[0], letters[1]}};
  uint32_t length = 0;
  WPB_F_PutOwned(context, state, WPB_F_PutLanguage(context, &r, &length), &length);
  state->language[0] = letters[0], state->language[1] = letters[1];
}

// ---- Footnotes and windows ----

// A footnote or window inside another cannot be deferred again: its text goes in place, in the outer body.
static bool beginBody(CnvContext* context, WpbState* state, uint32_t headSize) {
  if (state->deferredFlag) {
    CMS_F_Signal(context, &WPB__NestedBody);
    return false;
  }
  WPB_F_BeginDeferred(context, state, headSize);
  state->frame->deferOwner = 1;
  return true;
}

void WPB_F_DoFootnote(CnvContext* context, WpbState* state) {
  if (beginBody(context, state, RecNoteHead)) WPB_F_DoFont(context, state, state->frame->font, 1);
}

void WPB_F_DoWindow(CnvContext* context, WpbState* state) { beginBody(context, state, RecWindowHead); }

// A body cut at its limit closes the attributes still on inside it, in the room kept for them.
void WPB_F_CloseDeferredBody(CnvContext* context, WpbState* state) {
  if (state->deferredFlag && state->deferredCut) {
    for (uint8_t a = 0; a < WpbAttributesUsed; ++a) {
      if (!state->deferredAttrs[a]) continue;
      uint8_t code[RecAttribute] = {WpCodeAttrOff, a, WpCodeAttrOff};
      WPB_F_Write(context, state, state->buffer, code, sizeof code);
      state->deferredBytes += sizeof code;
    }
    CMS_F_Signal(context, &WPB__BodyCut, static_cast<unsigned long>(state->deferredBytes));
  }
}

static uint32_t bodyLength(WpbState* state) {
  return state->buffer->fill + (state->deferred ? state->deferred->total : 0);
}

void WPB_F_EndFootnote(CnvContext* context, WpbState* state) {
  WPB_F_CloseDeferredBody(context, state);
  uint32_t body = bodyLength(state);
  WPB_F_EndDeferred(context, state);
  uint32_t length = 0;
  uint16_t codeLength = static_cast<uint16_t>(WPB_F_CodeLength(RecNoteHead, body));
  WPB_F_PutOwned(context, state, WPB_F_PutNoteHead(context, codeLength, &length), &length);
  WPB_F_WriteDeferred(context, state);
  WpbTrailer t{codeLength, WpSubFootnote, WpCodeFootnote};
  WPB_F_PutOwned(context, state, WPB_F_PutTrailer(context, &t, &length), &length);
}

// Whether a later window of the page's block has the window's role and pages.
static bool pairedLater(CnvContext* context, const CtmNode* node, const CtmWindow* w) {
  int32_t index = CtmNotInBlock;
  CtmNode* block = CTM_F_BlockSuperTree(context, node, &index);
  if (!block || index == CtmNotInBlock) return false;
  for (int32_t i = index + 1, n = CTM_F_BlockLength(context, block); i < n; ++i) {
    const CtmNode* other = CTM_F_BlockElement(context, block, i);
    const auto* o = other && other->opcode == CtmOpWindow ? static_cast<const CtmWindow*>(other->object) : nullptr;
    if (o && o->role == w->role && o->pageKind == w->pageKind) return true;
  }
  return false;
}

void WPB_F_EndWindow(CnvContext* context, WpbState* state, CtmNode* node) {
  WpbFrame* f = state->frame;
  WPB_F_CloseDeferredBody(context, state);
  uint32_t body = bodyLength(state);
  WPB_F_EndDeferred(context, state);
  auto* w = static_cast<CtmWindow*>(node->object);
  int16_t pageKind = w ? w->pageKind : 0;
  int16_t role = w ? w->role : 0;
  // Page kinds of a Window: every page, right pages, left pages, the first page.
  enum : int16_t { KindAll = 1, KindRight = 2, KindLeft = 3, KindFirst = 4 };
  enum : uint8_t { OccursAll = 1, OccursRight = 2, OccursLeft = 4 };
  // Other pages' heads take slot B, beside the A of every or right pages; but of two heads of one role
  // and pages the first is A and the second B, in the order the source gave them.
  bool slotA = pageKind == KindAll || pageKind == KindRight || (w && pairedLater(context, node, w));
  uint8_t subcode = role == 1 ? (slotA ? WpSlotHeaderA : WpSlotHeaderB)
                  : role == 2 ? (slotA ? WpSlotFooterA : WpSlotFooterB)
                              : WpSlotHeaderA;
  // A code replaces the one of its slot: a second head of the role on the page takes the other slot
  // while that one is free (two heads of every page become A and B, as WordPerfect writes them).
  if (role == 1 || role == 2) {
    uint8_t other = static_cast<uint8_t>(subcode ^ 1);
    if ((state->windowSlots & (1u << subcode)) && !(state->windowSlots & (1u << other))) subcode = other;
    state->windowSlots = static_cast<uint8_t>(state->windowSlots | 1u << subcode);
  }
  uint8_t occurrence = 0;
  switch (pageKind) {
    case KindAll: occurrence = OccursAll; break;
    case KindRight: occurrence = OccursRight; break;
    case KindLeft: occurrence = OccursLeft; break;
    case KindFirst:
      // Occurrence 0 discontinues the window in readers; every page keeps its text.
      CMS_F_Signal(context, &WPB__FirstPageWindow);
      occurrence = OccursAll;
      break;
    default: break;
  }
  uint16_t codeLength = static_cast<uint16_t>(WPB_F_CodeLength(RecWindowHead, body));
  WpbWindowHead head{subcode, occurrence, codeLength,
                     static_cast<uint16_t>(w && !missing(w->height) ? w->height / WpUnit : 0)};
  uint32_t length = 0;
  WPB_F_PutOwned(context, state, WPB_F_PutWindowHead(context, &head, &length), &length);
  WPB_F_WriteDeferred(context, state);
  WpbTrailer t{codeLength, subcode, WpCodeHeaderFooter};
  WPB_F_PutOwned(context, state, WPB_F_PutTrailer(context, &t, &length), &length);
  WPB_F_DoFont(context, state, f->parent ? f->parent->font : f->font, 1);
}

// ---- Variables and header levels ----

void WPB_F_WriteVariableText(CnvContext* context, WpbState* state, const CtmVarRef* reference, int32_t value) {
  const char* text = CTM_F_FormatNumber(context, value, reference->numberingStyle);
  WPB_F_WriteText(context, state, text, static_cast<uint32_t>(std::strlen(text)));
}

void WPB_F_DoVarRef(CnvContext* context, WpbState* state, CtmNode* node) {
  auto* v = static_cast<CtmVarRef*>(node->object);
  // A named reference (to a label, say) shows the number its standard variable gives, like an unnamed one.
  if (!v) return;
  uint32_t length = 0;
  switch (v->standardVariable) {
    case CtmVarPageNumber: {
      WpbPageNumber r{WpPageNumberData};
      WPB_F_PutOwned(context, state, WPB_F_PutPageNumber(context, &r, &length), &length);
      break;
    }
    case CtmVarHeaderLevelNumber: {
      // The number of the enclosing heading's level, or of the last heading written.
      CtmNode* h = state->frame->headerLevel;
      int32_t level = h && h->object ? static_cast<CtmHeaderLevel*>(h->object)->level : state->lastLevel;
      if (level >= 0 && level < static_cast<int32_t>(WpbHeaderLevels))
        WPB_F_WriteVariableText(context, state, v, state->levelCounters[level] + 1);
      break;
    }
    case CtmVarFootnoteNumber:
      if (state->frame->footnote) WPB_F_PutByte(context, state, WpCodeNoteNumber);
      break;
    default: break;
  }
}

static CtmNode* firstParagraph(CtmNode* node) {
  for (CtmNode* n = node ? node->subTree : nullptr; n; n = n->subTree)
    if (n->opcode == CtmOpParagraph) return n;
  return nullptr;
}

void WPB_F_DoHeaderLevel(CnvContext* context, WpbState* state, CtmNode* node) {
  WpbFrame* f = state->frame;
  auto* h = static_cast<CtmHeaderLevel*>(node->object);
  // Only levels 0 to 5 have counters; a negative level must not index them.
  if (!h || h->level < 0 || h->level >= static_cast<int32_t>(WpbHeaderLevels)) {
    f->headerLevel = f->parent ? f->parent->headerLevel : nullptr;
    return;
  }
  CtmNode* para = firstParagraph(node);
  f->levelParagraph = para;
  // A heading met while a part waits to go on with the paragraph before is that heading's part after a
  // page change: the same heading, not counted again.
  if (state->nextPart) return;
  if (para && para->object) spaceLine(context, state, orZero(static_cast<CtmParagraph*>(para->object)->spaceBefore));
  int32_t level = h->level;
  if (level > state->lastLevel) {
    for (int32_t i = level; i < static_cast<int32_t>(WpbHeaderLevels); ++i) state->levelCounters[i] = 0;
  } else {
    state->levelCounters[level] += 1;
  }
  state->lastLevel = level;
  // The mark holds the level less one; level 0 stays 0 rather than wrapping to 0xFF.
  WpbMark mark{0, static_cast<uint8_t>(level > 0 ? level - 1 : 0)};
  uint32_t length = 0;
  WPB_F_PutOwned(context, state, WPB_F_PutMarkText(context, &mark, &length), &length);
}

void WPB_F_EndHeaderLevel(CnvContext* context, WpbState* state, CtmNode* paragraph) {
  WpbFrame* f = state->frame;
  if (goesOn(context, state, paragraph)) return;
  WpbMark mark{WpSubHeadingEnd, 0};
  auto* h = f->headerLevel ? static_cast<CtmHeaderLevel*>(f->headerLevel->object) : nullptr;
  if (h && h->level > 0) mark.level = static_cast<uint8_t>(h->level - 1);
  uint32_t length = 0;
  WPB_F_PutOwned(context, state, WPB_F_PutMarkText(context, &mark, &length), &length);
  WPB_F_PutByte(context, state, WpCodeHardReturn);
  if (paragraph && paragraph->object) {
    if (f->unjustified || f->centring) WPB_F_PutByte(context, state, WpCodeEndAlign);
    spaceLine(context, state, orZero(static_cast<CtmParagraph*>(paragraph->object)->spaceAfter));
  }
}

// ---- Text ----

static void extended(CnvContext* context, WpbState* state, WpbChar ch) {
  if (ch.set == 0 && ch.character >= 0x20 && ch.character <= 0x7E) {
    WPB_F_PutByte(context, state, ch.character);
    return;
  }
  if (ch.set == 0 && ch.character == 0) ch = WpbChar{0x03, 0x03};
  uint8_t code[RecExtChar] = {WpCodeExtChar, ch.character, ch.set, WpCodeExtChar};
  WPB_F_Put(context, state, code, sizeof code);
}

void WPB_F_WriteText(CnvContext* context, WpbState* state, const char* text, uint32_t length) {
  WPB_F_DoFont(context, state, state->frame->font, 0);
  const auto* p = reinterpret_cast<const uint8_t*>(text);
  uint32_t i = 0;
  while (i < length) {
    if (state->charSet == CtmCharSetLatin1) {
      uint32_t start = i;
      while (i < length && p[i] >= 0x20 && p[i] <= 0x7E && p[i] != '-') ++i;
      uint32_t run = i - start;
      // Plain text may be cut anywhere: what still fits of a run goes into a body at its limit.
      if (state->deferredFlag && !state->deferredCut && state->deferredBytes + run > state->deferredLimit) {
        uint32_t room = state->deferredLimit - state->deferredBytes;
        if (room) WPB_F_Put(context, state, p + start, room);
        state->deferredCut = 1;
      } else if (run) {
        WPB_F_Put(context, state, p + start, run);
      }
      if (i < length && p[i] == '-') {
        WPB_F_PutByte(context, state, WpCodeHardHyphen);
        ++i;
        continue;
      }
      if (i >= length) break;
    }
    // A tab character inside a text (RTF files carry them raw) is a tab, not a character without a form.
    if (p[i] == '\t') WPB_F_Alignment(context, state, nextTabFlag(state));
    else extended(context, state, WPB_F_MapChar(state->charSet, p[i]));
    ++i;
  }
}

// ---- Pictures ----

// The writer has no picture code, and no picture file is made: the reader is told what is missing.
void WPB_F_DoImage(CnvContext* context, WpbState*, CtmNode* node) {
  auto* image = static_cast<CtmImage*>(node->object);
  const char* name = image && image->fileName ? image->fileName : "";
  CMS_F_Signal(context, &WPB__PictureLeftOut, name);
}
