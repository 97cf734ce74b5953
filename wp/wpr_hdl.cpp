// WordPerfect function-code handlers: each reads its code's fields and changes the reader state or the tree.
#include <cstddef>
#include <cstring>

#include "allg/cbo.h"
#include "wp/wpp_int.h"

enum : int32_t {
  DefaultMargin = 360,    // 0.3 inch, in 1/1200 inch
  PaperTextGap = 144000,  // two inches of margin
  FooterGap = 12000,
  SpacingFraction = 390625,  // 1/256 in hundred-thousandths
  LeadingFactor = 10,        // leading adds a tenth of the size
  HalfPoint = 500,
};

static WpState* st(WpCode* code) { return code->state; }
static void forget(WpState* s) { s->currentText = nullptr; }

// ---- Text and characters ----

void WPR_F_DoPageNumber(WpCode* code) {
  WpState* s = st(code);
  if (s->pass != WpPassEmit) return;
  forget(s);
  WPR_F_Append(code->context, s, CTM_F_CreateVarRef(code->context, nullptr, 0, CtmVarPageNumber, CtmNumArabic, 0));
}

// The blank and the soft line break of a soft return.
static void softReturn(WpCode* code) {
  WpState* s = st(code);
  forget(s);
  WPR_F_Append(code->context, s, CTM_F_CreateTextCopy(code->context, " "));
  WPR_F_Append(code->context, s, CTM_F_CreateBreak(code->context, CtmBrkSoftLine));
}

void WPR_F_DoPageBreak(WpCode* code) {
  WpState* s = st(code);
  if (s->pass == WpPassScan) return;
  // A soft page (0x0B) stands where a soft return would, so it separates the words on either side.
  if (code->group == WpGroupControl && code->codeByte == WpCodeSoftPage) softReturn(code);
  int16_t kind = code->codeByte == WpCodeHardPage ? CtmBrkHardPage : CtmBrkSoftPage;
  WPR_F_Append(code->context, s, CTM_F_CreateBreak(code->context, kind));
}

void WPR_F_DoSoftReturn(WpCode* code) {
  if (st(code)->pass == WpPassScan) return;
  softReturn(code);
}

static void setAlignment(WpState* s, int16_t alignment) {
  if (CtmParagraph* p = WPR_F_CurPara(s)) p->alignment = alignment;
}

void WPR_F_DoJustifyOn(WpCode* code) {
  forget(st(code));
  setAlignment(st(code), CtmAlignJustified);
}

void WPR_F_DoJustifyOff(WpCode* code) {
  forget(st(code));
  setAlignment(st(code), CtmAlignLeft);
}

// Centring and flush right replace the alignment until their end; the first of them keeps the one replaced.
static void beginAlignment(WpState* s, int16_t alignment) {
  CtmParagraph* p = WPR_F_CurPara(s);
  if (!p) return;
  if (!s->alignmentSaved) {
    s->alignmentBefore = p->alignment;
    s->alignmentSaved = 1;
  }
  p->alignment = alignment;
}

static void endAlignment(WpState* s) {
  if (!s->alignmentSaved) return;
  s->alignmentSaved = 0;
  setAlignment(s, s->alignmentBefore);
}

// The end of centred or flush-right text returns to the alignment from before it; without one in force
// there is nothing to end.
void WPR_F_DoEndAlign(WpCode* code) { endAlignment(st(code)); }

enum : int32_t { SmallSizeFactor = 6 };  // superscripts and note numbers at 60 % of the size
// Relative sizes multiply: a run of "very large" codes must not overflow the size (in 1/1000 point).
enum : int32_t { MaxFontSize = 10000000 };

// size / 10 × factor, kept within 0 and the largest font size.
static int32_t scaledSize(int32_t size, int32_t factor) {
  int64_t scaled = static_cast<int64_t>(size / 10) * factor;
  if (scaled > MaxFontSize) return MaxFontSize;
  if (scaled < 0) return 0;
  return static_cast<int32_t>(scaled);
}

// A copy of the current Font at 60 % of its size.
static CtmNode* smallFont(CnvContext* context, WpState* s) {
  CtmNode* font = WPR_F_CopyFont(context, s->curNode[WpCurFont]);
  if (auto* o = font ? static_cast<CtmFont*>(font->object) : nullptr) o->size = scaledSize(o->size, SmallSizeFactor);
  return font;
}

void WPR_F_DoNoteNumber(WpCode* code) {
  WpState* s = st(code);
  CnvContext* c = code->context;
  if (s->pass != WpPassEmit) return;
  forget(s);
  CtmNode* font = smallFont(c, s);
  if (!WPR_F_Append(c, s, font)) return;
  CtmNode* enh = CTM_F_CreateEnhancement(c, nullptr, CtmEnhSuperscript);
  CTM_F_EntrySubTree(c, font, enh);
  if (enh) CTM_F_EntrySubTree(c, enh, CTM_F_CreateVarRef(c, nullptr, 0, CtmVarFootnoteNumber, CtmNumArabic, 0));
  WPR_F_Append(c, s, CTM_F_CreateTextCopy(c, " "));
  CTM_F_EntryGroup(c, font, CtmGrpFootnoteReference);
  CTM_F_EntryGroupValue(c, font, s->noteNumber);
  s->noteNumber += 1;
}



void WPR_F_DoHyphen(WpCode* code) {
  WpState* s = st(code);
  uint8_t b = code->codeByte;
  if (s->pass == WpPassScan) {
    // Hard hyphens become text so that the later passes read them as part of a word.
    if (b >= HyphenSoftA && b <= HyphenSoftC) *code->code = '-';
    return;
  }
  if (b != WpCodeHyphenAC && b != WpCodeHyphen && b != WpCodeHyphenAD && b != HyphenAE) return;
  bool nextIsHyphen = code->code + 1 < code->rangeEnd && code->code[1] == WpCodeHyphen;
  bool afterAD = code->code > code->rangeStart && code->code[-1] == WpCodeHyphenAD;
  int16_t kind = CtmBrk7009;
  if (b == WpCodeHyphenAD && nextIsHyphen) kind = CtmBrkOptionalHyphen;
  if (b == WpCodeHyphen && !afterAD) kind = CtmBrk7011;
  forget(s);
  WPR_F_Append(code->context, s, CTM_F_CreateBreak(code->context, kind));
}

void WPR_F_DoHardSpace(WpCode* code) {
  WpState* s = st(code);
  if (s->pass == WpPassScan) return;
  forget(s);
  WPR_F_Append(code->context, s, CTM_F_CreateBreak(code->context, CtmBrkNonBreakingSpace));
}

// A one-byte Text of a mapped character, below a CharSet node when it is a Symbol or DEC technical one.
static void appendCharacter(CnvContext* c, WpState* s, uint8_t character, int16_t target) {
  CtmNode* text = WPR_F_NewText(c, &character, 1);
  CtmNode* node = text;
  if (target == WpTargetSymbol) node = CTM_F_CreateCharSet(c, text, CtmCharSetSymbol);
  if (target == WpTargetTech) node = CTM_F_CreateCharSet(c, text, CtmCharSetDecTech);
  if (WPR_F_Append(c, s, node) && text) s->currentText = static_cast<CtmText*>(text->object);
}

void WPR_F_DoExtChar(WpCode* code) {
  WpState* s = st(code);
  CnvContext* c = code->context;
  if (s->pass == WpPassScan) return;
  uint8_t rec[RecExtChar];
  WPR_F_GetCode(code, rec, sizeof rec);
  WPR_F_StartParagraph(c, s, s->paraBlock);
  forget(s);
  uint8_t character = rec[FldExtCharNumber];
  int16_t target = WPR_F_MapChar(s, &character, rec[FldExtCharSet]);
  appendCharacter(c, s, character, target);
}

// Flag bytes of 0xC1 codes that are tabs although they are not below 0x40.
static bool isTab(uint8_t f) {
  static const uint8_t tabFlags[] = {0x42, 0x48, 0x4A, 0x5A, 0xC8, 0xCA, 0xDA};
  if (f < 0x40) return true;
  for (uint8_t t : tabFlags)
    if (f == t) return true;
  return false;
}



void WPR_F_DoTabAlign(WpCode* code) {
  WpState* s = st(code);
  uint8_t rec[RecTab];
  WPR_F_GetCode(code, rec, sizeof rec);
  uint8_t f = rec[FldTabFlags];
  if (isTab(f)) {
    code->tabCount += 1;
    if (s->pass == WpPassEmit) {
      forget(s);
      WPR_F_Append(code->context, s, CTM_F_CreateBreak(code->context, CtmBrkTab));
    }
    return;
  }
  if (f >= TabAlignLow && f <= TabAlignHigh)
    beginAlignment(s, (f & TabFlushRight) ? CtmAlignRight : CtmAlignJustified);
  else if (f >= TabCentre)
    beginAlignment(s, CtmAlignCentred);
}

// ---- Attributes and fonts ----

// Size factors of attributes 0 to 4, in tenths.
static const int32_t sizeFactors[] = {30, 22, 15, 8, 6};
static_assert(sizeof sizeFactors / sizeof sizeFactors[0] == AttrFine + 1);

// The enhancement an attribute stands for, or 0.
static int16_t attributeEnhancement(uint8_t a) {
  switch (a) {
    case AttrSuperscript: return CtmEnhSuperscript;
    case AttrSubscript: return CtmEnhSubscript;
    case AttrDoubleUnderline: return CtmEnhDoubleUnderline;
    case AttrStrikeOut: return CtmEnhStrikeThrough;
    case AttrUnderline: return CtmEnhUnderline;
    case AttrSmallCaps: return CtmEnhSmallCapitals;
    default: return 0;
  }
}

// The attribute byte of an attribute code, outside the scan pass (which ignores them); forgets the
// current text, as every attribute change does.
static bool attributeOf(WpCode* code, uint8_t* attribute) {
  WpState* s = st(code);
  if (s->pass == WpPassScan) return false;
  uint8_t rec[RecAttribute];
  WPR_F_GetCode(code, rec, sizeof rec);
  *attribute = rec[FldAttribute];
  forget(s);
  return true;
}

void WPR_F_DoAttributeOn(WpCode* code) {
  WpState* s = st(code);
  CnvContext* c = code->context;
  uint8_t a = 0;
  if (!attributeOf(code, &a)) return;
  CtmFont* font = WPR_F_CurFont(s);
  if (font && a <= AttrFine) font->size = scaledSize(font->size, sizeFactors[a]);
  if (font && (a == AttrSuperscript || a == AttrSubscript)) font->size = scaledSize(font->size, SmallSizeFactor);
  if (font && a == AttrItalic) font->flags |= CtmFontItalic;
  if (font && a == AttrBold) font->flags |= CtmFontBold;
  if (int16_t enh = attributeEnhancement(a)) {
    if (CtmEnhancement* e = WPR_F_CurEnh(s)) e->code = enh;
    if (s->enhBlock && CTM_F_BlockLength(c, s->enhBlock) < WpMaxEnhancements)
      WPR_F_AppendTo(c, s->enhBlock, WPR_F_CopyEnhancement(c, s->curNode[WpCurEnh]));
  } else if (font && font->size > s->largestFont) {
    s->largestFont = font->size;
  }
}

void WPR_F_DoAttributeOff(WpCode* code) {
  WpState* s = st(code);
  CnvContext* c = code->context;
  uint8_t a = 0;
  if (!attributeOf(code, &a)) return;
  CtmFont* font = WPR_F_CurFont(s);
  if (font && a <= AttrSubscript) font->size = s->fontSize;
  if (font && a == AttrItalic) font->flags &= static_cast<uint16_t>(~CtmFontItalic);
  if (font && a == AttrBold) font->flags &= static_cast<uint16_t>(~CtmFontBold);
  int16_t enh = attributeEnhancement(a);
  if (!enh) return;
  if (CtmEnhancement* e = WPR_F_CurEnh(s)) e->code = CtmEnhPlain;
  if (!s->enhBlock) return;
  // The latest one switched on goes first, so nested attributes of one kind pair up.
  for (int32_t i = CTM_F_BlockLength(c, s->enhBlock) - 1; i >= 0; --i) {
    CtmNode* node = CTM_F_BlockElement(c, s->enhBlock, i);
    auto* o = node ? static_cast<CtmEnhancement*>(node->object) : nullptr;
    if (!o || o->code != enh) continue;
    CTM_F_DeleteBlockEntry(c, s->enhBlock, i);
    WPR_F_Free(c, node);
    break;
  }
}

// Font size from a font-change size in 1/50 point and an adjust in thousandths, in 1/1000 point rounded to
// the nearest half point.
static int32_t fontSize(int32_t d, int32_t adjust) {
  int32_t v = 2 * d;
  int32_t t = v + adjust * v / 1000;
  t = t / 10 * 100;
  return (t + HalfPoint / 2) / HalfPoint * HalfPoint;
}

void WPR_F_DoFontChange(WpCode* code) {
  WpState* s = st(code);
  CnvContext* c = code->context;
  if (!s->fonts) return;
  uint8_t rec[RecFont];
  WPR_F_GetCode(code, rec, sizeof rec);
  int32_t d = WPR_F_Signed(rec, FldFontSize);
  uint16_t hash = WPR_F_Word(rec, FldFontHash);
  WpFont* found = nullptr;
  for (int32_t i = 0; i <= s->fontCount && !found; ++i)
    if (s->fonts[i].hash == hash) found = &s->fonts[i];
  forget(s);
  CtmFont* font = WPR_F_CurFont(s);
  int32_t adjust = 0;
  if (found) {
    if (font) {
      // The current Font borrows its names; a name it owned is released before another is borrowed.
      if (font->flags & CtmFontNameOwned) CBO_F_Free(c, const_cast<char*>(font->name), WPP_SOURCE, __LINE__);
      font->flags &= static_cast<uint16_t>(~CtmFontNameOwned);
      font->name = found->psName;
      uint16_t flags = 0;
      if (found->flags & WpFontBold) flags |= CtmFontBold;
      if (found->flags & WpFontItalic) flags |= CtmFontItalic;
      uint16_t style = static_cast<uint16_t>(found == s->currentFont ? (font->flags & (CtmFontBold | CtmFontItalic)) | flags
                                                                     : flags);
      font->flags = static_cast<uint16_t>((font->flags & ~(CtmFontBold | CtmFontItalic)) | style);
    }
    s->currentFont = found;
    adjust = found->adjust;
  }
  int32_t size = fontSize(d, adjust);
  // A size that rounds to nothing is not a size; the font keeps the one it had.
  if (size <= 0) return;
  if (s->pass == WpPassEmit && s->userFontInfo && found)
    CMS_F_Signal(c, &WPP__GenUserFontInfo, found->wpName, font ? font->name : "", static_cast<int>(d),
                 static_cast<int>(size / 1000), static_cast<int>(size % 1000 / 100), static_cast<int>(adjust));
  if (font) font->size = size;
  s->fontSize = size;
  if (size > s->largestFont) s->largestFont = size;
}

struct LanguageRow {
  char letters[3];
  int16_t code;
};

// letters  code   (both spellings of the writer's and the reader's tables are accepted)
static const LanguageRow languages[] = {
    {"US", CtmLangAmericanEnglish}, {"DA", CtmLangDanish},      {"DK", CtmLangDanish},
    {"NE", CtmLangNederlands},      {"NL", CtmLangNederlands},  {"SU", CtmLangFinnish},
    {"FR", CtmLangFrench2},         {"DE", CtmLangGerman},      {"SD", CtmLangSwissGerman},
    {"IC", CtmLangAmericanEnglish}, {"IT", CtmLangItalian},     {"NO", CtmLangNorwegian},
    {"PO", CtmLangPortuguese},      {"ES", CtmLangSpanish},     {"SV", CtmLangSwedish},
    {"UK", CtmLangBritishEnglish},  {"CA", CtmLangCanadianFrench}, {"CF", CtmLangCanadianFrench},
};

void WPR_F_DoLanguage(WpCode* code) {
  WpState* s = st(code);
  uint8_t rec[RecLanguage];
  WPR_F_GetCode(code, rec, sizeof rec);
  int16_t language = CtmLangAmericanEnglish;
  for (const LanguageRow& row : languages)
    if (rec[FldLanguage] == static_cast<uint8_t>(row.letters[0]) &&
        rec[FldLanguage + 1] == static_cast<uint8_t>(row.letters[1]))
      language = row.code;
  if (auto* o = static_cast<CtmLanguage*>(s->curObj[WpCurLang])) o->code = language;
  if (s->rootLanguage) s->rootLanguage->code = language;
}

void WPR_F_DoAlignChars(WpCode* code) {
  WpState* s = st(code);
  uint8_t rec[RecAlignChars];
  WPR_F_GetCode(code, rec, sizeof rec);
  s->alignChars[0] = static_cast<char>(rec[FldAlignSecond]);
  s->alignChars[1] = static_cast<char>(rec[FldAlignFirst]);
  s->alignChars[2] = '\0';
}

// ---- Paragraph layout ----

void WPR_F_DoJustification(WpCode* code) {
  static const int16_t alignments[] = {CtmAlignLeft, CtmAlignJustified, CtmAlignCentred, CtmAlignRight};
  WpState* s = st(code);
  uint8_t rec[RecJustification];
  WPR_F_GetCode(code, rec, sizeof rec);
  forget(s);
  uint8_t j = rec[FldJustification];
  if (j < sizeof alignments / sizeof alignments[0]) setAlignment(s, alignments[j]);
}

void WPR_F_DoLineHeight(WpCode* code) {
  WpState* s = st(code);
  uint8_t rec[RecLineHeight];
  WPR_F_GetCode(code, rec, sizeof rec);
  forget(s);
  int32_t v = WPR_F_Signed(rec, FldLineHeight);
  CtmParagraph* p = WPR_F_CurPara(s);
  if (!p) return;
  if (v != 0) {
    p->leading = v * WpUnit;
    s->lineHeight = v * WpUnit;
    p->flags &= static_cast<uint16_t>(~CtmParaAutoLeading);
    return;
  }
  p->flags |= CtmParaAutoLeading;
  int32_t size = WPR_F_CurFont(s) ? WPR_F_CurFont(s)->size : s->fontSize;
  s->largestFont = size;
  p->leading = size + size / LeadingFactor;
}

void WPR_F_DoLineSpacing(WpCode* code) {
  WpState* s = st(code);
  uint8_t rec[RecLineSpacing];
  WPR_F_GetCode(code, rec, sizeof rec);
  s->lineSpacing = rec[FldSpacingFraction] * SpacingFraction / 100000 + rec[FldSpacingWhole] * 1000;
}

// The Paragraph object of the enclosing state while a note is read, or null.
static CtmParagraph* noteParent(WpState* s) {
  return s->inNote && s->parent ? WPR_F_CurPara(s->parent) : nullptr;
}

void WPR_F_DoLeftRightMargins(WpCode* code) {
  WpState* s = st(code);
  uint8_t rec[RecMargins];
  WPR_F_GetCode(code, rec, sizeof rec);
  forget(s);
  int32_t left = WPR_F_Signed(rec, FldLeftMargin);
  int32_t right = WPR_F_Signed(rec, FldRightMargin);
  if (left == 0) {
    left = DefaultMargin;
    right += DefaultMargin;
  }
  if (right == 0) right = DefaultMargin;
  CtmParagraph* p = WPR_F_CurPara(s);
  if (!p) return;
  p->leftIndent = left * WpUnit;
  p->rightIndent = right * WpUnit;
  for (auto& entry : s->indentStack) {
    entry[0] = p->rightIndent;
    entry[1] = p->leftIndent;
  }
  if (CtmParagraph* outer = noteParent(s)) {
    if (p->leftIndent > 0) p->leftIndent -= outer->leftIndent;
    if (p->rightIndent > 0) p->rightIndent -= outer->rightIndent;
  }
}



void WPR_F_DoIndent(WpCode* code) {
  WpState* s = st(code);
  forget(s);
  if (s->pass == WpPassEmit) return;
  CtmParagraph* p = WPR_F_CurPara(s);
  if (!p) return;
  uint8_t rec[RecIndent];
  WPR_F_GetCode(code, rec, sizeof rec);
  if (s->indentDepth >= 0 && s->indentDepth < WpIndentStack) {
    s->indentStack[s->indentDepth][0] = p->rightIndent;
    s->indentStack[s->indentDepth][1] = p->leftIndent;
    s->indentDepth += 1;
  }
  int32_t position = static_cast<int32_t>(WPR_F_Word(rec, FldIndentPosition)) * WpUnit;
  int32_t a = position, b = position;
  if (CtmParagraph* outer = noteParent(s)) {
    if (a > 0) a -= outer->leftIndent;
    if (b > 0) b -= outer->rightIndent;
  }
  s->bothMargins = (rec[FldIndentFlags] & IndentBothMargins) ? 1 : 0;
  p->leftIndent = a;
  if (s->bothMargins) p->rightIndent = b;
}

// Indents in force add up (each one moves to an absolute position), so their end returns to the margins
// from before the first of them: the entry that indent saved at depth 0.
static void restoreMargins(WpState* s) {
  if (CtmParagraph* p = WPR_F_CurPara(s)) {
    p->rightIndent = s->indentStack[0][0];
    p->leftIndent = s->indentStack[0][1];
  }
}

// An end of indent without an indent in force changes nothing.
void WPR_F_DoEndIndent(WpCode* code) {
  WpState* s = st(code);
  if (s->pass == WpPassEmit || s->indentDepth <= 0) return;
  restoreMargins(s);
  s->indentDepth -= 1;
}

void WPR_F_EndLine(WpState* s) {
  if (s->indentDepth > 0) restoreMargins(s);
  s->indentDepth = 0;
  endAlignment(s);
}

struct TabKindRow {
  int16_t alignment;
  uint8_t leader;
};
// Tab kinds 0 to 15 of a tab set.
static const TabKindRow tabKinds[16] = {
    {CtmAlignLeft, ' '}, {CtmAlignCentred, ' '}, {CtmAlignRight, ' '}, {CtmAlignDecimal, ' '},
    {CtmAlignLeft, '.'}, {CtmAlignCentred, '.'}, {CtmAlignRight, '.'}, {CtmAlignDecimal, '.'},
    {CtmAlignLeft, ' '}, {CtmAlignLeft, ' '},    {CtmAlignLeft, ' '},  {CtmAlignLeft, ' '},
    {CtmAlignLeft, ' '}, {CtmAlignLeft, ' '},    {CtmAlignLeft, ' '},  {CtmAlignLeft, ' '},
};

void WPR_F_DoTabSet(WpCode* code) {
  WpState* s = st(code);
  CnvContext* c = code->context;
  if (s->pass == WpPassEmit) return;
  uint8_t rec[RecTabSet];
  WPR_F_GetCode(code, rec, sizeof rec);
  forget(s);
  int32_t count = 0;
  for (int32_t i = 0; i < WpTabStops; ++i)
    if (WPR_F_Word(rec, FldTabPositions + 2 * i) != TabUnused) ++count;
  if (s->curNode[WpCurTab]) WPR_F_Free(c, s->curNode[WpCurTab]);
  CtmNode* node = CTM_F_CreateTabLayout(c, count, nullptr, s->alignChars);
  s->curNode[WpCurTab] = node;
  s->curObj[WpCurTab] = node ? node->object : nullptr;
  s->tabSetSeen = 1;
  int32_t stop = 0;
  for (int32_t i = 0; i < WpTabStops; ++i) {
    uint16_t position = WPR_F_Word(rec, FldTabPositions + 2 * i);
    if (position == TabUnused) {
      s->tabPos[i] = -1;
      continue;
    }
    uint8_t pair = rec[FldTabKinds + i / 2];
    const TabKindRow& kind = tabKinds[(i % 2 == 0) ? pair >> 4 : pair & 0x0F];
    int32_t at = static_cast<int16_t>(position) * WpUnit;
    if (node) CTM_F_SetTab(c, node, stop++, at, kind.alignment, kind.leader);
    s->tabPos[i] = at;
    s->tabKind[i] = kind.alignment;
    s->tabLeader[i] = kind.leader;
  }
}

void WPR_F_DoHeadingMark(WpCode* code) {
  WpState* s = st(code);
  forget(s);
  if (s->pass == WpPassEmit) return;
  uint8_t rec[RecHeading];
  WPR_F_GetCode(code, rec, sizeof rec);
  uint8_t level = rec[FldHeadingLevel];
  if (level > 15) return;
  // A mark that no paragraph took is replaced, not kept.
  if (s->headingLevel) WPR_F_Free(code->context, s->headingLevel);
  s->headingLevel = CTM_F_CreateHeaderLevel(code->context, nullptr, level + 1);
}

// ---- Page layout ----

void WPR_F_DoTopBottomMargins(WpCode* code) {
  WpState* s = st(code);
  if (s->pass == WpPassEmit) return;
  uint8_t rec[RecTopBottom];
  WPR_F_GetCode(code, rec, sizeof rec);
  forget(s);
  CtmPageLayout* page = WPR_F_CurPage(s);
  if (!page) return;
  page->topMargin = WPR_F_Signed(rec, FldTopMargin) * WpUnit;
  page->textHeight = page->pageHeight - page->topMargin - WPR_F_Signed(rec, FldBottomMargin) * WpUnit;
}

// The paper-form layout follows the code's length word: 197 for the 5.0 layout, 247 for the 5.1 one.
void WPR_F_DoPaperForm(WpCode* code) {
  WpState* s = st(code);
  if (s->pass == WpPassEmit || s->minorVersion > 1) return;
  uint8_t rec[RecPaperMax];
  WPR_F_GetCode(code, rec, sizeof rec);
  uint16_t length = WPR_F_Word(rec, FldLength);
  if (length != PaperLength50 && length != PaperLength51) return;
  int32_t l = WPR_F_Signed(rec, FldPaperLength);
  if (l == 0) l = WPR_F_Signed(rec, FldPaperLengthFallback);
  int32_t w = WPR_F_Signed(rec, FldPaperWidth);
  if (w == 0) w = WPR_F_Signed(rec, FldPaperWidthFallback);
  l *= WpUnit;
  w *= WpUnit;
  CtmPageLayout* page = WPR_F_CurPage(s);
  if (!page || l == 0 || w == 0) return;
  page->pageHeight = l;
  page->textHeight = l - PaperTextGap;
  page->textWidth = w;
  page->pageWidth = w;
  page->orientation = rec[FldPaperOrientation] ? 1 : 0;
}

// ---- Nested streams ----

// The nested stream of a code: from offset first up to its length word, never past the code.
static void nestedRange(WpCode* code, uint8_t* rec, uint32_t first) {
  WpState* s = st(code);
  uint8_t* end = code->code + WPR_F_Word(rec, FldLength);
  if (end > code->codeEnd) end = code->codeEnd;
  uint8_t* start = code->code + first;
  if (start > end) start = end;
  s->nestedStart = start;
  s->nestedEnd = end;
}

void WPR_F_DoHeaderFooter(WpCode* code) {
  WpState* s = st(code);
  CnvContext* c = code->context;
  if (s->pass != WpPassWindow) return;
  uint8_t rec[RecHeaderFooter];
  WPR_F_GetCode(code, rec, sizeof rec);
  int16_t occurrence;
  switch (rec[FldOccurrence]) {
    case 1: occurrence = 1; break;
    case 2: occurrence = 2; break;
    case 4: occurrence = 3; break;
    default: return;
  }
  bool header = code->codeByte <= 1;
  if (!s->windowBlock) s->windowBlock = CTM_F_CreateBlock(c, CtmBlkPage);
  CtmPageLayout* page = WPR_F_CurPage(s);
  if (!page) return;
  int32_t h = WPR_F_Signed(rec, FldWindowHeight) * WpUnit;
  int32_t position = header ? page->topMargin : page->topMargin + page->textHeight + FooterGap;
  int32_t& extent = header ? s->headerExtent : s->footerExtent;
  if (h > extent) extent = h;
  if (!s->windowNode)
    s->windowNode = CTM_F_CreateWindow(c, nullptr, page->leftMargin, position, h, page->textWidth, 0,
                                       header ? 1 : 2, occurrence);
  nestedRange(code, rec, FldWindowStream);
}

// Footnote placements: a footnote keeps the tree's default, an endnote goes to the end of the document.
enum : int16_t { PlacementDefault = 0, PlacementDocumentEnd = 3 };

// An endnote's text follows its number at a fixed offset, a footnote's a list of words whose count the code
// gives; the endnote's note goes to the end of the document.
void WPR_F_DoFootnote(WpCode* code) {
  WpState* s = st(code);
  if (s->pass != WpPassEmit) return;
  uint8_t rec[RecFootnote];
  WPR_F_GetCode(code, rec, sizeof rec);
  forget(s);
  bool endnote = code->codeByte == WpSubEndnote;
  nestedRange(code, rec, endnote ? static_cast<uint32_t>(FldEndnoteStream) : FldNoteStream + 2u * rec[FldNoteSkip]);
  s->inNote = 1;
  s->notePlacement = endnote ? PlacementDocumentEnd : PlacementDefault;
}

// A buffer of the handler's own, released however the handler is left (a fatal message unwinds through it).
struct Scratch {
  CnvContext* context;
  uint8_t* bytes;
  ~Scratch() {
    if (bytes) CBO_F_Free(context, bytes, WPP_SOURCE, __LINE__);
  }
};

// The text of embedded text [p, end) into out, which has room for end - p bytes; returns the count. Text runs
// stay, an extended character stays as its byte when it reads as Latin-1 (the dirty character among them) and
// is dropped in the Symbol and technical sets; every other code goes whole, so no byte of its fields is text.
static int32_t embeddedBytes(WpState* s, CnvContext* c, uint8_t* p, uint8_t* end, uint8_t* out) {
  WpCode inner;
  std::memset(&inner, 0, sizeof inner);
  inner.state = s;
  inner.context = c;
  inner.rangeStart = p;
  int32_t n = 0;
  while (p < end) {
    WpCodeHandler unused;
    WPP_F_NextToken(end, &inner, &p, &unused);
    if (inner.group == WpGroupFixed && inner.codeByte == WpCodeExtChar && inner.codeEnd - inner.code == RecExtChar) {
      uint8_t character = inner.code[FldExtCharNumber];
      if (WPR_F_MapChar(s, &character, inner.code[FldExtCharSet]) == WpTargetLatin1) out[n++] = character;
    }
    if (inner.textLength > 0) std::memcpy(out + n, inner.textStart, static_cast<size_t>(inner.textLength));
    n += inner.textLength;
  }
  return n;
}

// The comment is read token by token up to its code's end, never past it, into a buffer of its own: the file
// image is left as it is.
void WPR_F_DoEmbeddedText(WpCode* code) {
  WpState* s = st(code);
  CnvContext* c = code->context;
  // The initial codes have no paragraph to take the text.
  if (s->pass == WpPassScan || !s->paraBlock) return;
  uint8_t rec[RecEmbedded];
  WPR_F_GetCode(code, rec, sizeof rec);
  uint8_t* end = code->code + WPR_F_Word(rec, FldLength);
  if (end > code->codeEnd) end = code->codeEnd;
  uint8_t* start = code->code + FldEmbeddedText;
  if (start >= end) return;
  Scratch kept{c, static_cast<uint8_t*>(CBO_F_Malloc(c, CBO_POS(FacWPP), static_cast<uint32_t>(end - start)))};
  if (!kept.bytes) return;
  int32_t n = embeddedBytes(s, c, start, end, kept.bytes);
  if (n == 0) return;
  forget(s);
  // The hidden enhancement goes below the font: a font hands its text out as plain, which would undo an
  // enhancement above it, and the writers would get the comment as body text.
  CtmNode* font = WPR_F_CopyFont(c, s->curNode[WpCurFont]);
  if (!WPR_F_AppendTo(c, s->paraBlock, font)) return;
  CtmNode* enh = CTM_F_CreateEnhancement(c, nullptr, CtmEnhHidden);
  if (!enh) return;
  CTM_F_EntrySubTree(c, font, enh);
  CTM_F_EntrySubTree(c, enh, WPR_F_NewText(c, kept.bytes, n));
}

void WPR_F_ResetText(WpCode* code) {
  if (st(code)->pass != WpPassEmit) forget(st(code));
}

// ---- Tables of WordPerfect 5.1 ----

// A cell keeps its text apart from the cell before it in the row, as a tab does; the tab takes the attributes
// in force, not those of the text it follows.
void WPR_F_DoTableCell(WpCode* code) {
  WpState* s = st(code);
  if (s->pass != WpPassEmit) return;
  forget(s);
  if (s->rowOpen) {
    s->rowOpen = 0;
    return;
  }
  WPR_F_StartParagraph(code->context, s, s->paraBlock);
  WPR_F_Append(code->context, s, CTM_F_CreateBreak(code->context, CtmBrkTab));
}

// A row starts a paragraph of its own (the paragraph builder ends the one before at it).
void WPR_F_DoTableRow(WpCode* code) {
  WpState* s = st(code);
  if (s->pass != WpPassEmit) return;
  forget(s);
  s->rowOpen = 1;
}
