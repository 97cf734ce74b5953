// Word 5 writer tree walk: frames per Block entry, and what each kind of node becomes in the text and its runs.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "allg/cbo.h"
#include "allg/cei.h"
#include "allg/csi.h"
#include "w5/w5b_int.h"
#include "w5/w5u.h"

// Tree measures are thousandths of a point: twips are 1/50 of them, half points 1/500.
enum : int32_t { TreeToTwips = 50, TreeToHalfPoints = 500 };
enum : uint8_t { DefaultHalfPoints = 24, MaxHalfPoints = 255 };
// A fixed raise or drop of super- and subscripts, in half points, so nested scripts cannot wrap the byte.
enum : int8_t { ScriptOffset = 6 };
enum : uint8_t { PapCentred = 1, PapRight = 2, PapJustified = 3 };
enum : int16_t { PageKindAll = 1, PageKindRight = 2, PageKindLeft = 3, PageKindFirst = 4 };
enum : int16_t { RoleHeader = 1, RoleFooter = 2 };
enum : uint8_t { SepNewPage = 2, SepEvenPage = 3, SepOddPage = 4 };
enum : int16_t { OptionImagePath = OptImagePath };
enum : uint8_t { HardHyphenChar = 0xC4 };
enum : uint8_t { LeaderDots = 1, LeaderHyphens = 2, LeaderLine = 3 };
enum : uint8_t { CapsAll = 1 };
enum : uint16_t { FirstPageUnset = 0xFFFF };
enum : int16_t { PictureDigits = 3 };  // the least digits of a picture file's number

CMS_MESSAGE(W5B__PictureLeftOut, SevWarning, CmsScreenLog, 0,
            "Picture \"%s\" left out: the Word 5 file is written without it");

static const char paragraphMark[] = "\r\n";
static const char pictureMark[] = ".Z.";

static bool given(int32_t value) { return value != CtmMissing32 && value != CtmNotGiven; }

static int32_t clampTo(int64_t value, int32_t low, int32_t high) {
  return value < low ? low : value > high ? high : static_cast<int32_t>(value);
}
// A tree measure in twips into a signed or an unsigned 16-bit field, clamped to its range.
static void putSigned(uint8_t* at, int32_t measure) {
  W5_F_PutWord(at, static_cast<uint16_t>(clampTo(measure / TreeToTwips, INT16_MIN, INT16_MAX)));
}
static void putUnsigned(uint8_t* at, int32_t measure) {
  W5_F_PutWord(at, static_cast<uint16_t>(clampTo(measure / TreeToTwips, 0, UINT16_MAX)));
}
static uint16_t word(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }

// Room for one more record in a growing array of toolkit memory; false when the memory is refused.
template <typename Record>
static bool roomFor(CnvContext* c, Record*& records, int32_t count, int32_t& capacity, int32_t first) {
  if (count < capacity) return true;
  int32_t grown = capacity ? 2 * capacity : first;
  void* p = CBO_F_Realloc(c, records, static_cast<uint32_t>(grown) * sizeof(Record), W5B_SOURCE, __LINE__);
  if (!p) return false;
  records = static_cast<Record*>(p);
  capacity = grown;
  return true;
}

// ---- Frames ----

// A deferred text goes with the walk into a Block's frame and back out of it, so that the paragraph it
// waits for finds it wherever that paragraph stands; the callbacks of the entry stay with the entry.
static void moveDeferred(W5bFrame* to, W5bFrame* from) {
  to->deferredText = from->deferredText;
  to->deferred = from->deferred;
  from->deferredText = nullptr;
  from->deferred = W5bBytes{};
}

// Every entry starts with the attributes in force around the Block.
static void resetFrame(W5bFrame* f) {
  W5bFrame kept = *f;
  *f = *f->parent;
  f->parent = kept.parent;
  f->block = kept.block;
  f->index = kept.index;
  f->length = kept.length;
  f->subTreeDone = kept.subTreeDone;
  f->entryEnd = nullptr;
  f->runningHead = 0;
  f->deferredText = kept.deferredText;
  f->deferred = kept.deferred;
}

// A frame copied from another, standing for no Block, with no callbacks and nothing deferred.
static void copyFrame(W5bFrame* to, const W5bFrame* from) {
  *to = *from;
  to->block = nullptr;
  to->index = to->length = 0;
  to->subTreeDone = 0;
  to->entryEnd = nullptr;
  to->runningHead = 0;
  to->deferredText = nullptr;
  to->deferred = W5bBytes{};
}

static W5bFrame* pushFrame(CnvContext* c, W5bState* s, const W5bFrame* from) {
  auto* f = static_cast<W5bFrame*>(CBO_F_Malloc(c, CBO_POS(FacW5B), sizeof(W5bFrame)));
  if (!f) return nullptr;
  copyFrame(f, from);
  f->parent = s->frame;
  moveDeferred(f, s->frame);
  s->frame = f;
  return f;
}

static void popFrame(CnvContext* c, W5bState* s) {
  W5bFrame* f = s->frame;
  s->frame = f->parent;
  if (s->joinFrame == f) s->joinFrame = nullptr;
  moveDeferred(s->frame, f);
  CBO_F_Free(c, f, W5B_SOURCE, __LINE__);
}

// ---- Text ----

void W5B_F_PutText(const void* text, int32_t length, CnvContext* c) {
  W5bState* s = W5B_F_State(c);
  if (length < 0) length = static_cast<int32_t>(std::strlen(static_cast<const char*>(text)));
  s->textWanted += static_cast<uint64_t>(length);
  // Text past what the header's page numbers can reach is not kept: the document is refused at the end.
  if (s->textWanted > W5bMaxText) return;
  W5B_F_Append(c, &s->text, text, static_cast<uint32_t>(length));
}

void W5B_F_UnputText(int32_t count, CnvContext* c) {
  W5bState* s = W5B_F_State(c);
  uint32_t n = static_cast<uint32_t>(count) > s->text.size ? s->text.size : static_cast<uint32_t>(count);
  s->text.size -= n;
  s->textWanted -= n;
}

int16_t W5B_F_PeekText(int32_t n, CnvContext* c) {
  W5bState* s = W5B_F_State(c);
  if (n <= 0 || static_cast<uint32_t>(n) > s->text.size) return -1;
  return s->text.data[s->text.size - static_cast<uint32_t>(n)];
}

void W5B_F_CheckRun(CnvContext* c) {
  W5bState* s = W5B_F_State(c);
  if (s->chpRecorded && std::memcmp(s->lastChp, s->frame->chp, W5ChpSize) == 0) return;
  int32_t index = W5B_F_AddRun(c, &s->chp, s->frame->chp);
  // A run that replaced the latest one and now equals the run before it merges into that one.
  if (index > 0 && static_cast<uint32_t>(index) + 1 == s->chp.runCount &&
      W5B_F_RunStart(&s->chp, index) >= static_cast<int32_t>(s->text.size) &&
      std::memcmp(W5B_F_RunProperties(&s->chp, index - 1), s->frame->chp, W5ChpSize) == 0) {
    --s->chp.runCount;
    s->chp.runs.size -= 4 + W5ChpSize;
  }
  std::memcpy(s->lastChp, s->frame->chp, W5ChpSize);
  s->chpRecorded = 1;
}

// Content bytes: the paragraph holds text from here on, under the character run in force.
static void openIfNeeded(CnvContext* c, W5bState* s);

static void putContent(CnvContext* c, W5bState* s, const void* bytes, int32_t length) {
  openIfNeeded(c, s);
  W5B_F_CheckRun(c);
  W5B_F_PutText(bytes, length, c);
  s->paragraphText = 1;
}

void W5B_F_PutTextNode(CtmNode* node, CnvContext* c) {
  W5bState* s = W5B_F_State(c);
  auto* t = static_cast<CtmText*>(node->object);
  if (!t || !t->text || t->length <= 0) return;
  // The "-" between the two marks of a hard hyphen is already written as one line character.
  if (s->hardHyphen == 1 && t->length == 1 && t->text[0] == '-') {
    s->hardHyphen = 2;
    return;
  }
  s->hardHyphen = 0;
  openIfNeeded(c, s);
  W5B_F_CheckRun(c);
  uint32_t at = s->text.size;
  W5B_F_PutText(t->text, t->length, c);
  if (s->text.size < at + static_cast<uint32_t>(t->length)) return;
  const uint8_t* table = s->frame->table;
  for (int32_t i = 0; i < t->length; ++i) s->text.data[at + i] = table[static_cast<uint8_t>(t->text[i])];
  s->paragraphText = 1;
}

// ---- Paragraphs ----

static void fillTabs(uint8_t* pap, CtmNode* tabLayout) {
  std::memset(pap + W5PapTabs, 0, W5TabStops * W5TabSize);
  auto* layout = tabLayout ? static_cast<CtmTabLayout*>(tabLayout->object) : nullptr;
  if (!layout || !layout->stops) return;
  int32_t n = layout->count < static_cast<int32_t>(W5TabStops) ? layout->count : static_cast<int32_t>(W5TabStops);
  for (int32_t i = 0, out = 0; i < n; ++i) {
    const CtmTabStop& stop = layout->stops[i];
    // A stop at 0 would end the list early; one with no position is not written.
    if (!given(stop.position) || stop.position / TreeToTwips <= 0) continue;
    uint8_t* tab = pap + W5PapTabs + out++ * W5TabSize;
    putUnsigned(tab + W5TabPosition, stop.position);
    uint8_t align = stop.alignment == CtmAlignRight     ? W5TabRight
                    : stop.alignment == CtmAlignCentred ? W5TabCentred
                    : stop.alignment == CtmAlignDecimal ? W5TabDecimal
                                                        : W5TabLeft;
    uint8_t leader = stop.leader == '-'   ? LeaderHyphens
                     : stop.leader == '.' ? LeaderDots
                     : stop.leader == '_' ? LeaderLine
                                          : 0;
    tab[W5TabFlags] = static_cast<uint8_t>(align | leader << W5TabLeaderShift);
  }
}

static void fillParagraph(uint8_t* pap, const CtmParagraph* p) {
  if (given(p->rightIndent)) putSigned(pap + W5PapRightIndent, p->rightIndent);
  if (given(p->leftIndent)) putSigned(pap + W5PapLeftIndent, p->leftIndent);
  if (given(p->firstIndent)) putSigned(pap + W5PapFirstIndent, p->firstIndent);
  if (p->flags & CtmParaAutoLeading) W5_F_PutWord(pap + W5PapLineSpacing, static_cast<uint16_t>(W5AutoLineSpacing));
  else if (given(p->leading)) putSigned(pap + W5PapLineSpacing, p->leading);
  if (given(p->spaceBefore)) putSigned(pap + W5PapSpaceBefore, p->spaceBefore);
  if (given(p->spaceAfter)) putSigned(pap + W5PapSpaceAfter, p->spaceAfter);
  uint8_t flags = static_cast<uint8_t>(pap[W5PapFlags] & ~(W5PapFlagMask << W5PapFlagShift));
  flags |= static_cast<uint8_t>(((p->flags >> 1) & W5PapFlagMask) << W5PapFlagShift);
  switch (p->alignment) {
    case CtmAlignLeft: flags = static_cast<uint8_t>((flags & ~W5PapAlignMask) | 0); break;
    case CtmAlignRight: flags = static_cast<uint8_t>((flags & ~W5PapAlignMask) | PapRight); break;
    case CtmAlignCentred: flags = static_cast<uint8_t>((flags & ~W5PapAlignMask) | PapCentred); break;
    case CtmAlignJustified: flags = static_cast<uint8_t>((flags & ~W5PapAlignMask) | PapJustified); break;
    default: break;
  }
  pap[W5PapFlags] = flags;
}

static void endParagraph(CnvContext* c, W5bState* s) {
  if (s->paragraphOpen && (s->paragraphText || s->lastParagraph)) W5B_F_PutText(paragraphMark, -1, c);
}

static bool cutAt(const CtmNode* paragraph, uint16_t side) {
  auto* p = paragraph ? static_cast<const CtmParagraph*>(paragraph->object) : nullptr;
  return p && (p->flags & side);
}

static void putPageBreak(CnvContext* c, W5bState* s);

// A page break that waited for the paragraph after it, and that paragraph does not begin with it: the
// break is a paragraph of its own, without the heading level meant for the next one.
static void flushBreak(CnvContext* c, W5bState* s) {
  if (!s->breakPending) return;
  s->breakPending = 0;
  W5bFrame* f = s->frame;
  int32_t level = f->headerLevel;
  W5bFrameCallback deferred = f->deferredText;
  f->headerLevel = 0;
  f->deferredText = nullptr;
  W5B_F_DoParagraph(nullptr, 1, c);
  f->headerLevel = level;
  f->deferredText = deferred;
  putPageBreak(c, s);
}

void W5B_F_DoParagraph(CtmNode* node, int16_t open, CnvContext* c) {
  W5bState* s = W5B_F_State(c);
  W5bFrame* f = s->frame;
  bool cutBefore = cutAt(node, CtmParaCutBefore);
  // The part after a page change that cut a paragraph goes on in the paragraph the break stands in.
  if (s->breakJoins && cutBefore && !s->breakPending) {
    s->breakJoins = 0;
    s->lastParagraph = node;
    s->picturePending = 0;
    return;
  }
  s->breakJoins = 0;
  // A page change that fell at the start of this paragraph puts the break there.
  bool breakFirst = s->breakPending && cutBefore;
  if (breakFirst) s->breakPending = 0;
  flushBreak(c, s);
  endParagraph(c, s);
  s->paragraphOpen = open;
  s->paragraphText = 0;
  s->lastParagraph = node;
  s->picturePending = 0;
  if (node && node->object) {
    fillParagraph(f->pap, static_cast<const CtmParagraph*>(node->object));
    fillTabs(f->pap, f->tabLayout);
  }
  if (f->headerLevel > 0) {
    f->pap[W5PapOutline] = static_cast<uint8_t>(f->headerLevel & W5PapOutlineMask);
    f->headerLevel = 0;
  }
  s->paragraphRun = W5B_F_AddRun(c, &s->pap, f->pap);
  if (breakFirst) putPageBreak(c, s);
  // A running head takes no deferred text: that waits for the body paragraph.
  if (f->deferredText && !(f->pap[W5PapRunningHead] & (W5HeadOdd | W5HeadEven | W5HeadFirst))) f->deferredText(c);
}

// Ends the open paragraph and leaves none open, as before a section break or the notes.
static void closeParagraph(CnvContext* c, W5bState* s) {
  endParagraph(c, s);
  s->paragraphOpen = 0;
  s->paragraphText = 0;
  s->lastParagraph = nullptr;
}

static void openIfNeeded(CnvContext* c, W5bState* s) {
  if (!s->paragraphOpen) W5B_F_DoParagraph(nullptr, 1, c);
}

// ---- Character runs ----

static void applyFont(CnvContext* c, W5bFrame* f, const CtmFont* font) {
  int16_t code = W5B_F_FontCode(font->name);
  if (code < 0) {
    CMS_F_Signal(c, &W5B__FONTNOTF, font->name ? font->name : "");
    code = 0;
  }
  f->savedFont = -1;
  // Text in the Symbol font is the Symbol set, as the other writers take it; a DEC run keeps its table.
  if (f->table != W5B_F_Table(CtmCharSetDecTech))
    f->table = W5B_F_Table(code == W5bFontSymbol ? CtmCharSetSymbol : CtmCharSetLatin1);
  uint8_t style = static_cast<uint8_t>(code << W5ChpFontShift);
  if (font->flags & CtmFontBold) style |= W5ChpBold;
  if (font->flags & CtmFontItalic) style |= W5ChpItalic;
  f->chp[W5ChpStyle] = style;
  // A missing size is 12 points; any other is kept within the byte.
  f->chp[W5ChpSize2] = given(font->size) && font->size > 0
                           ? static_cast<uint8_t>(clampTo(font->size / TreeToHalfPoints, 1, MaxHalfPoints))
                           : static_cast<uint8_t>(DefaultHalfPoints);
}

static void applyEnhancement(W5bFrame* f, int16_t code) {
  uint8_t& lines = f->chp[W5ChpLines];
  switch (code) {
    case CtmEnhPlain: {
      uint8_t font = f->chp[W5ChpStyle] & static_cast<uint8_t>(~(W5ChpBold | W5ChpItalic));
      uint8_t size = f->chp[W5ChpSize2];
      std::memset(f->chp, 0, W5ChpSize);
      f->chp[W5ChpStyle] = font;
      f->chp[W5ChpSize2] = size;
      break;
    }
    case CtmEnhCapitals:
      lines = static_cast<uint8_t>((lines & ~(W5ChpCapsMask << W5ChpCapsShift)) | CapsAll << W5ChpCapsShift);
      break;
    case CtmEnhSmallCapitals:
      lines = static_cast<uint8_t>((lines & ~(W5ChpCapsMask << W5ChpCapsShift)) | W5CapsSmall << W5ChpCapsShift);
      break;
    case CtmEnhUnderline: lines |= W5ChpUnderline; break;
    case CtmEnhDoubleUnderline: lines |= W5ChpDoubleUnderline; break;
    case CtmEnhStrikeThrough: lines |= W5ChpStrike; break;
    case CtmEnhHidden: lines |= W5ChpHidden; break;
    case CtmEnhSubscript: f->chp[W5ChpPosition] = static_cast<uint8_t>(-ScriptOffset); break;
    case CtmEnhSuperscript: f->chp[W5ChpPosition] = static_cast<uint8_t>(ScriptOffset); break;
    default: break;
  }
}

CtmNode* W5B_F_DoCharAttributes(CtmNode* node, CnvContext* c) {
  W5bState* s = W5B_F_State(c);
  W5bFrame* f = s->frame;
  while (node) {
    if (node->opcode == CtmOpFont && node->object) {
      applyFont(c, f, static_cast<const CtmFont*>(node->object));
    } else if (node->opcode == CtmOpEnhancement && node->object &&
               static_cast<const CtmEnhancement*>(node->object)->code != CtmEnhCentred) {
      applyEnhancement(f, static_cast<const CtmEnhancement*>(node->object)->code);
    } else {
      break;
    }
    node = node->subTree;
  }
  W5B_F_CheckRun(c);
  return node;
}

// ---- Centred line blocks ----

void W5B_F_EndLineBlock(CnvContext* c) {
  W5bFrame* f = W5B_F_State(c)->frame;
  if (W5B_F_PeekText(1, c) == W5ChNewLine) W5B_F_UnputText(1, c);
  W5_F_PutWord(f->pap + W5PapSpaceBefore, static_cast<uint16_t>(f->entryEndArgument));
  W5B_F_DoParagraph(nullptr, 1, c);
}

CtmNode* W5B_F_DoLineBreak(CtmNode* node, CnvContext* c) {
  W5bState* s = W5B_F_State(c);
  W5bFrame* f = s->frame;
  uint8_t align = f->pap[W5PapFlags] & W5PapAlignMask;
  uint16_t first = word(f->pap + W5PapFirstIndent), after = word(f->pap + W5PapSpaceAfter);
  if (W5B_F_PeekText(1, c) == W5ChNewLine) W5B_F_UnputText(1, c);
  f->entryEnd = W5B_F_EndLineBlock;
  f->entryEndArgument = static_cast<int16_t>(word(f->pap + W5PapSpaceBefore));
  f->pap[W5PapFlags] = static_cast<uint8_t>((f->pap[W5PapFlags] & ~W5PapAlignMask) | PapCentred);
  W5_F_PutWord(f->pap + W5PapFirstIndent, 0);
  W5_F_PutWord(f->pap + W5PapSpaceBefore, 0);
  W5_F_PutWord(f->pap + W5PapSpaceAfter, 0);
  W5B_F_DoParagraph(nullptr, 1, c);
  f->pap[W5PapFlags] = static_cast<uint8_t>((f->pap[W5PapFlags] & ~W5PapAlignMask) | align);
  W5_F_PutWord(f->pap + W5PapFirstIndent, first);
  W5_F_PutWord(f->pap + W5PapSpaceAfter, after);
  return node->subTree;
}

// ---- Breaks and variables ----

// A page break between paragraphs goes at the end of the paragraph before it when the page change cut
// that one there, else it waits for the paragraph after it.
static void breakBetweenParagraphs(CnvContext* c, W5bState* s) {
  flushBreak(c, s);
  if (cutAt(s->lastParagraph, CtmParaCutAfter) && !s->breakJoins) {
    putPageBreak(c, s);
    s->breakJoins = 1;
  } else {
    s->breakPending = 1;
  }
}

CtmNode* W5B_F_DoBreak(CtmNode* node, CnvContext* c) {
  W5bState* s = W5B_F_State(c);
  auto* b = static_cast<const CtmBreak*>(node->object);
  if (!b) return node->subTree;
  uint8_t byte = 0;
  switch (b->code) {
    case CtmBrkHardPage:
      // Between paragraphs (where the back end puts a page change) the break goes where the change cut
      // the paragraphs around it: at the end of the one before, at the start of the one after, or, when
      // the change cut neither, in a paragraph of its own, which the next paragraph ends.
      if (!s->frame->inParagraph && s->paragraphOpen && (s->paragraphText || s->lastParagraph)) {
        s->hardHyphen = 0;
        breakBetweenParagraphs(c, s);
        return node->subTree;
      }
      byte = W5ChPageBreak;
      break;
    case CtmBrkColumn: byte = W5ChColumnBreak; break;
    case CtmBrkHardLine: byte = W5ChNewLine; break;
    case CtmBrkOptionalHyphen: byte = W5ChOptionalHyphen; break;
    case CtmBrkTab: byte = W5ChTab; break;
    case CtmBrkNonBreakingSpace: byte = W5ChHardSpace; break;
    case CtmBrkHardHyphenMark:
      // Mark, "-", mark is one hard hyphen: the closing mark writes nothing.
      if (s->hardHyphen == 2) {
        s->hardHyphen = 0;
        return node->subTree;
      }
      byte = HardHyphenChar;
      putContent(c, s, &byte, 1);
      s->hardHyphen = 1;
      return node->subTree;
    default: break;
  }
  s->hardHyphen = 0;
  if (byte) putContent(c, s, &byte, 1);
  return node->subTree;
}

static void putPageBreak(CnvContext* c, W5bState* s) {
  uint8_t byte = W5ChPageBreak;
  putContent(c, s, &byte, 1);
}

// A special character: page number, date, time or footnote mark, on a run of its own. A footnote mark
// carries the note reference style, by which other readers find the notes.
static void putSpecial(CnvContext* c, W5bState* s, uint8_t character) {
  openIfNeeded(c, s);
  W5bFrame* f = s->frame;
  uint8_t before[W5ChpSize];
  std::memcpy(before, f->chp, W5ChpSize);
  f->chp[W5ChpLines] |= W5ChpSpecial;
  if (character == W5ChFootnote) f->chp[W5bChpCharStyle] = W5bNoteMarkStyle;
  putContent(c, s, &character, 1);
  std::memcpy(f->chp, before, W5ChpSize);
  if (character == W5ChFootnote) s->footnoteMark = static_cast<int32_t>(s->text.size) - 1;
}

// The deferred-text callback: the numbers met since it was set start the paragraph that has begun.
static void putDeferredText(CnvContext* c) {
  W5bState* s = W5B_F_State(c);
  W5bFrame* f = s->frame;
  f->deferredText = nullptr;
  if (f->deferred.size) putContent(c, s, f->deferred.data, static_cast<int32_t>(f->deferred.size));
  W5B_F_FreeBytes(c, &f->deferred);
}

CtmNode* W5B_F_DoVarRef(CtmNode* node, CnvContext* c) {
  W5bState* s = W5B_F_State(c);
  auto* v = static_cast<const CtmVarRef*>(node->object);
  s->hardHyphen = 0;
  // A named reference (to a label, say) shows what its standard variable shows.
  if (!v) return node->subTree;
  switch (v->standardVariable) {
    case CtmVarPageNumber: putSpecial(c, s, W5ChPageNumber); break;
    case CtmVarFootnoteNumber: putSpecial(c, s, W5ChFootnote); break;
    case CtmVarPrintDate: putSpecial(c, s, W5ChDate); break;
    case CtmVarPrintTime: putSpecial(c, s, W5ChTime); break;
    case CtmVarHeaderLevelNumber:
    case CtmVarListNumber: {
      const char* text = CTM_F_FormatNumber(c, s->levelCounters[s->currentLevel], v->numberingStyle);
      if (!text) break;
      if (s->frame->deferredText)
        W5B_F_Append(c, &s->frame->deferred, text, static_cast<uint32_t>(std::strlen(text)));
      else
        putContent(c, s, text, static_cast<int32_t>(std::strlen(text)));
      break;
    }
    default: break;
  }
  return node->subTree;
}

static CtmNode* paragraphBelow(CtmNode* node);

CtmNode* W5B_F_DoHeaderLevel(CtmNode* node, CnvContext* c) {
  W5bState* s = W5B_F_State(c);
  auto* h = static_cast<const CtmHeaderLevel*>(node->object);
  if (!h) return node->subTree;
  // The second part of a heading cut by a page break is the same heading: it is not counted again.
  if (s->breakJoins && cutAt(paragraphBelow(node), CtmParaCutBefore)) return node->subTree;
  // Outline levels go to 9; a negative level is body text and touches no counter.
  int32_t level = h->level > W5bLevels - 1 ? W5bLevels - 1 : h->level < 0 ? 0 : h->level;
  s->currentLevel = level;
  ++s->levelCounters[level];
  for (int32_t i = level + 1; i < W5bLevels; ++i) s->levelCounters[i] = 0;
  s->frame->headerLevel = level;
  // A number between the heading and its paragraph belongs to the paragraph: it waits for it.
  s->frame->deferredText = putDeferredText;
  return node->subTree;
}

// ---- Footnotes ----

CtmNode* W5B_F_DoFootnote(CtmNode* node, CnvContext* c) {
  W5bState* s = W5B_F_State(c);
  // A note inside a note's text has no place of its own: its text stays where it is.
  if (s->footnotePhase > 0) return node->subTree;
  // A note without its number just before it gets the mark written here, and is anchored on it.
  if (s->footnoteMark < 0 || s->footnoteMark != static_cast<int32_t>(s->text.size) - 1)
    putSpecial(c, s, W5ChFootnote);
  if (!roomFor(c, s->footnotes, s->footnoteCount, s->footnoteCapacity, 16)) return nullptr;
  W5bFootnote& n = s->footnotes[s->footnoteCount++];
  n.reference = s->footnoteMark;
  n.text = 0;
  copyFrame(&n.frame, s->frame);
  n.node = node;
  s->footnoteMark = -1;
  return nullptr;
}

// ---- Sections ----

// The section properties a PageLayout gives, over those of property set A.
static void fillSep(uint8_t* sep, const CtmPageLayout* p) {
  std::memcpy(sep, W5DefaultsA.sep.data(), W5SepSize);
  if (!p) return;
  if (given(p->columns)) sep[W5SepColumns] = static_cast<uint8_t>(clampTo(p->columns, 1, UINT8_MAX));
  // The step of line numbers is what a reader takes back from this byte; the start is the fallback.
  if (given(p->lineNumberStep)) sep[W5SepLineStep] = static_cast<uint8_t>(clampTo(p->lineNumberStep, INT8_MIN, INT8_MAX));
  else if (given(p->lineNumberStart)) sep[W5SepLineStep] = static_cast<uint8_t>(clampTo(p->lineNumberStart, INT8_MIN, INT8_MAX));
  const struct {
    int32_t value;
    uint32_t field;
  } measures[] = {
      {p->pageHeight, W5SepPageHeight}, {p->pageWidth, W5SepPageWidth},   {p->leftMargin, W5SepLeftMargin},
      {p->topMargin, W5SepTopMargin},   {p->textHeight, W5SepTextHeight}, {p->textWidth, W5SepTextWidth},
      {p->gutter, W5SepGutter},         {p->columnSpacing, W5SepColumnSpacing},
      {p->lineNumberDistance, W5SepLineDistance},
  };
  for (const auto& m : measures)
    if (given(m.value)) putUnsigned(sep + m.field, m.value);
  if (p->pageFlags & CtmPageRestartLineNumbers) sep[W5SepFlags] |= W5SepRestartLines;
  else sep[W5SepFlags] &= static_cast<uint8_t>(~W5SepRestartLines);
  // The inverse of what a reader makes of the start kinds: left pages are even ones, right pages odd ones.
  uint8_t kind = p->pageKind == PageKindLeft ? SepEvenPage : p->pageKind == PageKindRight ? SepOddPage : SepNewPage;
  sep[W5SepStart] = static_cast<uint8_t>((sep[W5SepStart] & ~W5SepKindMask) | kind);
}

// The Windows a PageLayout's first page holds (the entries of the Page block right below it); false
// when there are more than the list takes.
static bool headsOf(CnvContext* c, CtmNode* layout, CtmNode** heads, int32_t& count) {
  count = 0;
  CtmNode* page = layout->subTree;
  if (!page || page->opcode != CtmOpBlock || !page->object ||
      static_cast<const CtmBlock*>(page->object)->blockOpcode != CtmBlkPage)
    return true;
  int32_t n = CTM_F_BlockLength(c, page);
  for (int32_t i = 0; i < n; ++i) {
    CtmNode* e = CTM_F_BlockElement(c, page, i);
    if (!e || e->opcode != CtmOpWindow || !e->object) continue;
    if (count == W5bFirstPageHeads) return false;
    heads[count++] = e;
  }
  return true;
}

static bool sameText(const char* a, const char* b) { return (!a && !b) || (a && b && std::strcmp(a, b) == 0); }

// Whether two nodes carry the same object; kinds a head does not hold count as different.
static bool sameObject(const CtmNode* a, const CtmNode* b) {
  if (!a->object || !b->object) return !a->object && !b->object;
  switch (a->opcode) {
    case CtmOpText: {
      auto *x = static_cast<const CtmText*>(a->object), *y = static_cast<const CtmText*>(b->object);
      return x->length == y->length && (x->length <= 0 || std::memcmp(x->text, y->text, static_cast<size_t>(x->length)) == 0);
    }
    case CtmOpFont: {
      auto *x = static_cast<const CtmFont*>(a->object), *y = static_cast<const CtmFont*>(b->object);
      uint16_t style = CtmFontBold | CtmFontItalic;
      return x->size == y->size && (x->flags & style) == (y->flags & style) && sameText(x->name, y->name);
    }
    case CtmOpVarRef: {
      auto *x = static_cast<const CtmVarRef*>(a->object), *y = static_cast<const CtmVarRef*>(b->object);
      return x->standardVariable == y->standardVariable && x->numberingStyle == y->numberingStyle && sameText(x->name, y->name);
    }
    case CtmOpParagraph: {
      auto *x = static_cast<const CtmParagraph*>(a->object), *y = static_cast<const CtmParagraph*>(b->object);
      return x->rightIndent == y->rightIndent && x->leftIndent == y->leftIndent && x->firstIndent == y->firstIndent &&
             x->leading == y->leading && x->spaceBefore == y->spaceBefore && x->spaceAfter == y->spaceAfter &&
             x->alignment == y->alignment && x->flags == y->flags;
    }
    case CtmOpTabLayout: {
      auto *x = static_cast<const CtmTabLayout*>(a->object), *y = static_cast<const CtmTabLayout*>(b->object);
      return x->count == y->count && (x->count <= 0 || (x->stops && y->stops &&
             std::memcmp(x->stops, y->stops, static_cast<size_t>(x->count) * sizeof(CtmTabStop)) == 0));
    }
    case CtmOpBlock:
      return static_cast<const CtmBlock*>(a->object)->blockOpcode == static_cast<const CtmBlock*>(b->object)->blockOpcode;
    // Objects of one 16-bit code (enhancement, break, language, character set).
    case CtmOpEnhancement:
    case CtmOpBreak:
    case CtmOpLanguage:
    case CtmOpCharSet: return *static_cast<const int16_t*>(a->object) == *static_cast<const int16_t*>(b->object);
    case CtmOpHeaderLevel:
      return static_cast<const CtmHeaderLevel*>(a->object)->level == static_cast<const CtmHeaderLevel*>(b->object)->level;
    default: return false;
  }
}

// The chains still to be looked at by a walk of a subtree of any depth, in toolkit memory.
struct NodeStack {
  CnvContext* c;
  W5bBytes nodes{};
  ~NodeStack() { W5B_F_FreeBytes(c, &nodes); }
  // False when the memory is refused.
  bool push(CtmNode* node) {
    uint32_t size = nodes.size;
    W5B_F_Append(c, &nodes, &node, sizeof node);
    return nodes.size > size;
  }
  bool empty() const { return nodes.size < sizeof(CtmNode*); }
  // Null when the stack is empty.
  CtmNode* pop() {
    if (empty()) return nullptr;
    nodes.size -= static_cast<uint32_t>(sizeof(CtmNode*));
    CtmNode* node;
    std::memcpy(&node, nodes.data + nodes.size, sizeof node);
    return node;
  }
};

// Whether two subtrees hold the same nodes; the entries of Blocks still to be compared wait in pairs.
static bool sameTree(CnvContext* c, CtmNode* a, CtmNode* b) {
  NodeStack pairs{c};
  for (;;) {
    for (; a && b; a = a->subTree, b = b->subTree) {
      if (a->opcode != b->opcode || !sameObject(a, b)) return false;
      if (a->opcode != CtmOpBlock) continue;
      int32_t n = CTM_F_BlockLength(c, a);
      if (n != CTM_F_BlockLength(c, b)) return false;
      for (int32_t i = 0; i < n; ++i)
        if (!pairs.push(CTM_F_BlockElement(c, a, i)) || !pairs.push(CTM_F_BlockElement(c, b, i))) return false;
    }
    if (a || b) return false;
    if (pairs.empty()) return true;
    b = pairs.pop();
    a = pairs.pop();
  }
}

static bool sameWindow(CnvContext* c, CtmNode* a, CtmNode* b) {
  auto *x = static_cast<const CtmWindow*>(a->object), *y = static_cast<const CtmWindow*>(b->object);
  return x->role == y->role && x->pageKind == y->pageKind && x->horizontal == y->horizontal &&
         x->vertical == y->vertical && x->height == y->height && x->width == y->width &&
         sameTree(c, a->subTree, b->subTree);
}

// A first page that leads on into the next layout arrives as a layout of its own, holding the heads of
// the pages after it: when that next layout has the same section properties and exactly those heads,
// both are one section, whose first page has heads of its own.
static bool continuesFirstPage(CnvContext* c, W5bState* s, CtmNode* node, const uint8_t* sep) {
  if (s->sectionCount == 0 || s->firstPageHeadCount < 0 || std::memcmp(sep, s->sectionSep, W5SepSize) != 0) return false;
  CtmNode* heads[W5bFirstPageHeads];
  int32_t count = 0;
  if (!headsOf(c, node, heads, count)) return false;
  bool used[W5bFirstPageHeads] = {};
  int32_t others = 0;
  for (int32_t i = 0; i < s->firstPageHeadCount; ++i)
    if (static_cast<const CtmWindow*>(s->firstPageHeads[i]->object)->pageKind != PageKindFirst) ++others;
  if (count != others) return false;
  for (int32_t k = 0; k < count; ++k) {
    bool found = false;
    for (int32_t i = 0; i < s->firstPageHeadCount && !found; ++i)
      if (!used[i] && static_cast<const CtmWindow*>(s->firstPageHeads[i]->object)->pageKind != PageKindFirst &&
          sameWindow(c, s->firstPageHeads[i], heads[k]))
        used[i] = found = true;
    if (!found) return false;
  }
  return true;
}

// Notes which heads make the new section a first page that leads on (none when it is no such page).
static void recordFirstPage(CnvContext* c, W5bState* s, CtmNode* node) {
  s->firstPageHeadCount = -1;
  int32_t count = 0;
  if (!headsOf(c, node, s->firstPageHeads, count)) return;
  for (int32_t i = 0; i < count; ++i)
    if (static_cast<const CtmWindow*>(s->firstPageHeads[i]->object)->pageKind == PageKindFirst) s->firstPageHeadCount = count;
}

CtmNode* W5B_F_DoPageLayout(CtmNode* node, CnvContext* c) {
  W5bState* s = W5B_F_State(c);
  uint8_t sep[W5SepSize];
  fillSep(sep, static_cast<const CtmPageLayout*>(node->object));
  if (continuesFirstPage(c, s, node, sep)) {
    // The page change stays a page break, inside the one section.
    s->firstPageHeadCount = -1;
    breakBetweenParagraphs(c, s);
    return node->subTree;
  }
  flushBreak(c, s);
  s->breakJoins = 0;
  if (s->sectionCount > 0) {
    closeParagraph(c, s);
    uint8_t mark = W5ChPageBreak;
    W5B_F_PutText(&mark, 1, c);
    s->sections[s->sectionCount - 1].end = static_cast<int32_t>(s->text.size);
  }
  if (!roomFor(c, s->sections, s->sectionCount, s->sectionCapacity, 8)) return nullptr;
  W5bSection& sec = s->sections[s->sectionCount++];
  s->headCount = 0;
  s->firstPageBlank = 0;
  // The latest run is the section's own when no text follows its start: the next run replaces it.
  int32_t runs = static_cast<int32_t>(s->pap.runCount);
  if (runs > 0 && W5B_F_RunStart(&s->pap, runs - 1) >= static_cast<int32_t>(s->text.size)) --runs;
  s->sectionRun = runs;
  sec.end = 0;
  sec.sepPosition = 0;
  std::memcpy(sec.sep, sep, W5SepSize);
  std::memcpy(s->sectionSep, sep, W5SepSize);
  recordFirstPage(c, s, node);
  return node->subTree;
}

// ---- Running heads ----

static void countWindow(CnvContext* c, CtmNode* content, W5bHeadCount& count) {
  NodeStack chains{c};
  for (CtmNode* node = content; node; node = chains.pop()) {
    for (; node; node = node->subTree) {
      if (node->opcode == CtmOpBlock) {
        int32_t n = CTM_F_BlockLength(c, node);
        for (int32_t i = n - 1; i >= 0; --i)
          if (CtmNode* entry = CTM_F_BlockElement(c, node, i)) chains.push(entry);
        continue;
      }
      if (node->opcode == CtmOpVarRef && node->object) {
        auto* v = static_cast<const CtmVarRef*>(node->object);
        if (v->standardVariable == CtmVarPageNumber) {
          ++count.pageNumbers;
          count.format = v->numberingStyle;
          continue;
        }
      }
      if (node->opcode == CtmOpEmpty) continue;
      if (node->opcode == CtmOpText) {
        auto* t = static_cast<const CtmText*>(node->object);
        if (!t || t->length <= 0) continue;
      }
      if (CTM_F_IsLeafOpcode(node->opcode) || node->opcode == CtmOpFootnote || node->opcode == CtmOpTable) ++count.others;
    }
  }
}

static W5bSection* currentSection(W5bState* s) { return s->sectionCount ? &s->sections[s->sectionCount - 1] : nullptr; }

CtmNode* W5B_F_DoPageNumberPosition(const CtmWindow* w, const W5bHeadCount& count, CnvContext* c) {
  W5bSection* sec = currentSection(W5B_F_State(c));
  if (!sec) return nullptr;
  uint8_t* sep = sec->sep;
  sep[W5SepFlags] |= W5SepPageNumbers;
  W5_F_PutWord(sep + W5SepFirstPage, FirstPageUnset);
  putUnsigned(sep + W5SepPageNumberLeft, w->horizontal);
  putUnsigned(sep + W5SepPageNumberTop, w->vertical);
  uint8_t format = static_cast<uint8_t>(count.format >= 0 && count.format <= CtmNumLowerLetters ? count.format : 0);
  sep[W5SepStart] = static_cast<uint8_t>((sep[W5SepStart] & ~(W5SepFormatMask << W5SepFormatShift)) |
                                         format << W5SepFormatShift);
  return nullptr;
}

static int16_t roleIndex(const CtmWindow* w) { return w->role == RoleFooter ? 1 : 0; }

static uint8_t pagesOf(int16_t pageKind) {
  switch (pageKind) {
    case PageKindAll: return W5HeadOdd | W5HeadEven | W5HeadFirst;
    case PageKindRight: return W5HeadOdd;
    case PageKindLeft: return W5HeadEven;
    case PageKindFirst: return W5HeadFirst;
    default: return W5HeadOdd | W5HeadEven;
  }
}

// The pages a running head is written for, 0 when it is not written. A head keeps its own pages, less
// those of narrower heads of its role written before it in the section (Word gives a page the latest
// head that has it, so a later head of every page would hide a head of even pages), and less the first
// page when a blank window keeps that free. A head whose pages heads of its text already have is one
// the back end repeats on every page, or one a reader copied for the first page: it is not written again.
static uint8_t headCode(CnvContext* c, W5bState* s, CtmNode* node, const CtmWindow* w) {
  int16_t role = roleIndex(w);
  uint8_t own = pagesOf(w->pageKind);
  if (s->firstPageBlank) own = static_cast<uint8_t>(own & ~W5HeadFirst);
  uint8_t code = own, written = 0;
  for (int32_t i = 0; i < s->headCount; ++i) {
    const W5bHead& h = s->heads[i];
    if (h.role != role) continue;
    if (h.window == node) return 0;
    if (h.code != own && (h.code & ~own) == 0) code = static_cast<uint8_t>(code & ~h.code);
    if (sameTree(c, h.window->subTree, node->subTree)) written = static_cast<uint8_t>(written | h.code);
  }
  return (code & ~written) ? code : 0;
}

CtmNode* W5B_F_DoRunningHead(CtmNode* node, const CtmWindow* w, CnvContext* c) {
  W5bState* s = W5B_F_State(c);
  W5bFrame* f = s->frame;
  uint8_t code = headCode(c, s, node, w);
  if (code == 0 || !roomFor(c, s->heads, s->headCount, s->headCapacity, 8)) return nullptr;
  s->heads[s->headCount++] = W5bHead{node, roleIndex(w), code};
  if (code & W5HeadFirst) s->firstPageFlag = 1;
  W5bSection* sec = currentSection(s);
  if (w->role == RoleFooter) {
    code |= W5HeadFooter;
    if (sec) putUnsigned(sec->sep + W5SepFooterPos, w->vertical);
  } else if (sec) {
    putUnsigned(sec->sep + W5SepHeaderPos, w->vertical);
  }
  f->pap[W5PapRunningHead] = code;
  // A head that starts at the left margin or right of it is marked so; one further left is not.
  uint16_t margin = word((sec ? sec->sep : W5DefaultsA.sep.data()) + W5SepLeftMargin);
  if (given(w->horizontal) && w->horizontal / TreeToTwips >= margin) f->pap[W5PapFlags] |= W5PapLeftMarginHead;
  else f->pap[W5PapFlags] &= static_cast<uint8_t>(~W5PapLeftMarginHead);
  return node->subTree;
}

// A blank first-page window keeps the section's first page free of heads: the heads written so far lose
// their first page, and later ones do not take it. A head on the first page alone stays as it is.
static void clearFirstPage(W5bState* s) {
  for (uint32_t i = static_cast<uint32_t>(s->sectionRun); i < s->pap.runCount; ++i) {
    uint8_t* pap = W5B_F_RunProperties(&s->pap, static_cast<int32_t>(i));
    if (pap[W5PapRunningHead] & (W5HeadOdd | W5HeadEven))
      pap[W5PapRunningHead] = static_cast<uint8_t>(pap[W5PapRunningHead] & ~W5HeadFirst);
  }
  for (int32_t i = 0; i < s->headCount; ++i)
    if (s->heads[i].code & (W5HeadOdd | W5HeadEven)) s->heads[i].code = static_cast<uint8_t>(s->heads[i].code & ~W5HeadFirst);
  s->firstPageBlank = 1;
}

// Whether a window is a running head: it holds more than one page number, or anything besides.
static bool isRunningHead(CnvContext* c, CtmNode* node, W5bHeadCount& count) {
  count = W5bHeadCount{0, 0, 0};
  countWindow(c, node->subTree, count);
  return count.others > 0 || count.pageNumbers > 1;
}

// Heads of one role and pages make one run of running-head paragraphs, in their order: after a head,
// the windows that stand right after it are looked through for the next head of its role and pages,
// which is written at once (and passed over where it stands).
static CtmNode* joiningHead(CnvContext* c, W5bState* s, W5bFrame* f) {
  if (s->joinFrame != f) return nullptr;
  s->joinFrame = nullptr;
  if (!f->block || s->headCount == 0) return nullptr;
  const W5bHead last = s->heads[s->headCount - 1];
  for (int32_t j = s->joinFrom + 1; j < f->length; ++j) {
    CtmNode* e = CTM_F_BlockElement(c, f->block, j);
    if (!e) continue;
    if (e->opcode != CtmOpWindow || !e->object) return nullptr;
    auto* w = static_cast<const CtmWindow*>(e->object);
    W5bHeadCount count;
    if (roleIndex(w) != last.role || !isRunningHead(c, e, count) || headCode(c, s, e, w) != last.code) continue;
    s->joinFrame = f;
    s->joinFrom = j;
    return e;
  }
  return nullptr;
}

// A running head is a paragraph of its own wherever the window stands, even inside a paragraph's text
// (where the back end puts a page's heads when a page change falls in it): the text on either side of it
// stays body text. The head's paragraph closes when the walk leaves the entry the window stands in.
static CtmNode* doWindow(CtmNode* node, CnvContext* c) {
  W5bState* s = W5B_F_State(c);
  auto* w = static_cast<const CtmWindow*>(node->object);
  if (!w) return nullptr;
  W5bHeadCount count;
  if (isRunningHead(c, node, count)) {
    CtmNode* content = W5B_F_DoRunningHead(node, w, c);
    if (!content) return nullptr;
    // A head met where it stands looks for those that join it from there; one that joined goes on.
    if (s->joinFrame != s->frame) s->joinFrom = s->frame->index;
    s->joinFrame = s->frame;
    flushBreak(c, s);
    s->breakJoins = 0;
    W5B_F_DoParagraph(nullptr, 1, c);
    s->frame->runningHead = 1;
    return content;
  }
  if (count.pageNumbers == 1) return W5B_F_DoPageNumberPosition(w, count, c);
  if (w->pageKind == PageKindFirst) {
    s->firstPageFlag = 1;
    clearFirstPage(s);
  }
  return nullptr;
}

// ---- Pictures ----

// Writes the picture's bytes to a new file of its own; the name goes into name. False when there is none.
static bool writePictureFile(CnvContext* c, W5bState* s, const CtmImage* image, char* name, size_t size) {
  const char* format = image->formatName ? image->formatName : "";
  // The format name comes from the document: only its letters and digits go into the file's name.
  char type[16] = ".";
  size_t n = 1;
  for (const char* p = format; *p && n + 1 < sizeof type; ++p)
    if (std::isalnum(static_cast<unsigned char>(*p))) type[n++] = *p;
  type[n] = '\0';
  // Each picture takes the next number whose name is free, so that no file is written twice.
  CeiNamePattern pattern{s->imageDirectory ? s->imageDirectory : "", s->baseName, "-", type, PictureDigits, 0};
  uint32_t counter = s->imageCounter;
  FILE* f = CEI_F_CreateFile(c, pattern, &counter, name, size);
  s->imageCounter = static_cast<uint16_t>(counter > UINT16_MAX ? UINT16_MAX : counter);
  if (!f) {
    CMS_F_Signal(c, &W5B__IMGFILNOP, name);
    return false;
  }
  size_t length = static_cast<size_t>(image->data->length > 0 ? image->data->length : 0);
  size_t written = length ? std::fwrite(image->data->text, 1, length, f) : 0;
  bool closed = std::fclose(f) == 0;
  if (written < length || !closed) {
    CMS_F_Signal(c, &W5B__IMGFILNOTWRIT, static_cast<long>(written), static_cast<long>(length), name);
    s->writeFailed = 1;
    return false;
  }
  CMS_F_Signal(c, &W5B__IMGFILCREAT, format, name);
  return true;
}

static void readImageDirectory(CnvContext* c, W5bState* s) {
  s->imageDirectoryRead = 1;
  const char* value = W5U_F_GetOption(c, OptionImagePath, 1);
  char native[CsiSpecSize];
  if (value && *value) {
    CSI_F_NativeFileSpec(native, value);
  } else {
    // Without ImagePath the pictures go beside the destination, never into the current directory.
    char parts[6][CsiPartSize];
    CSI_F_SplitFileSpec(s->destinationName, parts[0], parts[1], parts[2], parts[3], parts[4], parts[5]);
    std::snprintf(native, sizeof native, "%s%s%s", parts[0], parts[1], parts[2]);
  }
  size_t n = std::strlen(native);
  s->imageDirectory = static_cast<char*>(CBO_F_Malloc(c, CBO_POS(FacW5B), static_cast<uint32_t>(n + 2)));
  if (!s->imageDirectory) return;
  std::memcpy(s->imageDirectory, native, n + 1);
  if (n > 0 && native[n - 1] != '/') std::strcat(s->imageDirectory, "/");
}

static void writePictureParagraph(CnvContext* c, W5bState* s, const char* target, const char* format,
                                  const CtmImage* image) {
  W5bFrame* f = s->frame;
  uint8_t before = f->chp[W5ChpLines];
  f->chp[W5ChpLines] |= W5ChpHidden;
  putContent(c, s, pictureMark, static_cast<int32_t>(std::strlen(pictureMark)));
  f->chp[W5ChpLines] = before;
  char width[64], height[64];
  W5U_F_FormatMeasure(width, sizeof width, "cm", image->width);
  W5U_F_FormatMeasure(height, sizeof height, "cm", image->height);
  char line[2 * CsiSpecSize];
  std::snprintf(line, sizeof line, "%s;%s;%s;%s", target, width, height, format);
  putContent(c, s, line, static_cast<int32_t>(std::strlen(line)));
}

CtmNode* W5B_F_DoImage(CtmNode* node, CnvContext* c) {
  W5bState* s = W5B_F_State(c);
  auto* image = static_cast<const CtmImage*>(node->object);
  if (s->paragraphOpen && s->paragraphText) W5B_F_DoParagraph(nullptr, 1, c);
  openIfNeeded(c, s);
  s->picturePending = 1;
  if (!image) return node->subTree;
  if (!s->imageDirectoryRead) readImageDirectory(c, s);
  char file[CsiSpecSize];
  const char* source = image->fileName;
  if (image->data && image->data->text) {
    if (!writePictureFile(c, s, image, file, sizeof file)) return node->subTree;
    source = file;
  }
  if (!source || !image->formatName) {
    CMS_F_Signal(c, &W5B__PictureLeftOut, source ? source : "");
    return node->subTree;
  }
  // The target: the first 8 characters of the file's name and 3 of its format.
  char parts[6][CsiPartSize];
  CSI_F_SplitFileSpec(source, parts[0], parts[1], parts[2], parts[3], parts[4], parts[5]);
  char target[CsiSpecSize];
  std::snprintf(target, sizeof target, "%s%.8s.%.3s", s->imageDirectory ? s->imageDirectory : "", parts[3],
                image->formatName);
  CeiImage from{const_cast<char*>(source), const_cast<char*>(image->formatName), nullptr, image->height,
                image->width, 0, 0, 0};
  CeiImage to{target, nullptr, nullptr, image->height, image->width, 0, 0, 0};
  char error[256] = "";
  // The name the conversion gives the target is released however this ends, also when a later
  // allocation, in the conversion or in the paragraph, unwinds past it.
  struct Held {
    CnvContext* c;
    CeiImage& to;
    const char* target;
    ~Held() {
      if (to.fileName && (to.flags & CeiOwnsFileName) && to.fileName != target) CBO_F_Free(c, to.fileName, W5B_SOURCE, __LINE__);
    }
  } held{c, to, target};
  if (CEI_F_ConvertImage(c, &from, &to, nullptr, error, sizeof error, ".tif", "TIFF", ".eps", "EPS", nullptr) !=
      CeiConverted) {
    CMS_F_Signal(c, &W5B__PictureLeftOut, source);
    return node->subTree;
  }
  const char* format = to.formatName ? to.formatName : "";
  // A picture already in the target's format is named where it is: no file was made for it.
  if (to.flags & CeiFileCreated) CMS_F_Signal(c, &W5B__IMGFILCREAT, format, to.fileName ? to.fileName : target);
  char written[CsiSpecSize];
  CSI_F_SplitFileSpec(to.fileName ? to.fileName : target, parts[0], parts[1], parts[2], parts[3], parts[4], parts[5]);
  std::snprintf(written, sizeof written, "%s%s", parts[3], parts[4]);
  writePictureParagraph(c, s, written, format, image);
  return node->subTree;
}

// ---- The walk ----

// The Paragraph the node's chain reaches through attributes alone, or null: a TabLayout above it is that
// paragraph's, as the back end puts each paragraph's stops above it.
static CtmNode* paragraphBelow(CtmNode* node) {
  for (CtmNode* n = node->subTree; n; n = n->subTree) {
    switch (n->opcode) {
      case CtmOpParagraph: return n;
      case CtmOpLanguage:
      case CtmOpTabLayout:
      case CtmOpFont:
      case CtmOpEnhancement:
      case CtmOpCharSet:
      case CtmOpHeaderLevel: continue;
      default: return nullptr;
    }
  }
  return nullptr;
}

// The TabLayout met inside a paragraph also rebuilds the stops of the PAP already recorded for it.
static CtmNode* doTabLayout(CtmNode* node, CnvContext* c) {
  W5bState* s = W5B_F_State(c);
  if (!s->firstBlockSeen) {
    s->firstBlockSeen = 1;
    // The document's default stops give the file's default tab width.
    auto* layout = static_cast<const CtmTabLayout*>(node->object);
    if (layout && layout->count > 0 && layout->stops && given(layout->stops[0].position) &&
        layout->stops[0].position / TreeToTwips > 0)
      s->tabWidth = static_cast<uint16_t>(clampTo(layout->stops[0].position / TreeToTwips, 1, UINT16_MAX));
    return node->subTree;
  }
  W5bFrame* f = s->frame;
  // Past a Paragraph node's content, or above the next one, the open paragraph is the previous one,
  // whose stops stay as they are.
  bool finished = s->lastParagraph && !f->inParagraph;
  if (s->paragraphOpen && s->paragraphRun >= 0 && !finished && !paragraphBelow(node)) {
    fillTabs(W5B_F_RunProperties(&s->pap, s->paragraphRun), node);
    fillTabs(f->pap, node);
  }
  f->tabLayout = node;
  return node->subTree;
}

static CtmNode* doCharSet(CtmNode* node, CnvContext* c) {
  W5bState* s = W5B_F_State(c);
  W5bFrame* f = s->frame;
  int16_t code = node->object ? static_cast<const CtmCharSet*>(node->object)->code : static_cast<int16_t>(CtmCharSetLatin1);
  f->table = W5B_F_Table(code);
  if (code == CtmCharSetDecTech || code == CtmCharSetSymbol) {
    if (f->savedFont < 0) f->savedFont = f->chp[W5ChpStyle] >> W5ChpFontShift;
    uint8_t font = code == CtmCharSetDecTech ? static_cast<uint8_t>(W5bFontDecTech) : static_cast<uint8_t>(W5bFontSymbol);
    f->chp[W5ChpStyle] = static_cast<uint8_t>((f->chp[W5ChpStyle] & (W5ChpBold | W5ChpItalic)) | font << W5ChpFontShift);
  } else if (f->savedFont >= 0) {
    f->chp[W5ChpStyle] =
        static_cast<uint8_t>((f->chp[W5ChpStyle] & (W5ChpBold | W5ChpItalic)) | f->savedFont << W5ChpFontShift);
    f->savedFont = -1;
  }
  W5B_F_DoCharAttributes(nullptr, c);
  return node->subTree;
}

CtmNode* W5B_F_EnterBlock(CtmNode* node, CnvContext* c) {
  W5bState* s = W5B_F_State(c);
  s->firstBlockSeen = 1;
  W5bFrame* f = pushFrame(c, s, s->frame);
  if (!f) return nullptr;
  f->block = node;
  f->index = -1;
  f->length = CTM_F_BlockLength(c, node);
  return W5B_F_NextNode(c);
}

// The walk leaves the frame's entry: a running head's paragraph closes, then the entry's own callback.
static void endEntry(CnvContext* c, W5bState* s, W5bFrame* f) {
  if (f->runningHead) {
    f->runningHead = 0;
    closeParagraph(c, s);
  }
  if (f->block && f->entryEnd) {
    W5bFrameCallback end = f->entryEnd;
    f->entryEnd = nullptr;
    end(c);
  }
}

CtmNode* W5B_F_NextNode(CnvContext* c) {
  W5bState* s = W5B_F_State(c);
  while (W5bFrame* f = s->frame) {
    endEntry(c, s, f);
    if (CtmNode* head = joiningHead(c, s, f)) {
      resetFrame(f);
      return head;
    }
    if (!f->block) return nullptr;
    while (f->index + 1 < f->length) {
      CtmNode* entry = CTM_F_BlockElement(c, f->block, ++f->index);
      if (entry) {
        resetFrame(f);
        return entry;
      }
    }
    if (!f->subTreeDone) {
      f->subTreeDone = 1;
      if (f->block->subTree) {
        resetFrame(f);
        return f->block->subTree;
      }
    }
    popFrame(c, s);
  }
  return nullptr;
}

// Whether a node writes into the text (or ends the paragraph) where it stands, outside any Paragraph.
// (Running heads and page layouts see to a waiting break themselves.)
static bool writesHere(int16_t opcode) {
  return (CTM_F_IsLeafOpcode(opcode) && opcode != CtmOpEmpty) || opcode == CtmOpFootnote;
}

// One node of the walk: what it writes, and the node at which the walk goes on, null when its chain ends.
static CtmNode* visit(CnvContext* c, W5bState* s, CtmNode* node) {
  // What follows a page break other than the next paragraph leaves the break where it is.
  if ((s->breakPending || s->breakJoins) && writesHere(node->opcode)) {
    s->breakJoins = 0;
    flushBreak(c, s);
  }
  if (s->picturePending && CTM_F_IsLeafOpcode(node->opcode)) W5B_F_DoParagraph(nullptr, 1, c);
  switch (node->opcode) {
    case CtmOpParagraph:
      W5B_F_DoParagraph(node, 1, c);
      s->frame->inParagraph = 1;
      return node->subTree;
    case CtmOpBlock: return W5B_F_EnterBlock(node, c);
    case CtmOpText:
      W5B_F_PutTextNode(node, c);
      return node->subTree;
    case CtmOpFont: return W5B_F_DoCharAttributes(node, c);
    case CtmOpEnhancement:
      if (node->object && static_cast<const CtmEnhancement*>(node->object)->code == CtmEnhCentred)
        return W5B_F_DoLineBreak(node, c);
      return W5B_F_DoCharAttributes(node, c);
    case CtmOpImage: return W5B_F_DoImage(node, c);
    case CtmOpBreak: return W5B_F_DoBreak(node, c);
    case CtmOpFootnote: return W5B_F_DoFootnote(node, c);
    case CtmOpPageLayout: return W5B_F_DoPageLayout(node, c);
    case CtmOpTabLayout: return doTabLayout(node, c);
    case CtmOpCharSet: return doCharSet(node, c);
    case CtmOpVarRef: return W5B_F_DoVarRef(node, c);
    case CtmOpWindow: return doWindow(node, c);
    case CtmOpHeaderLevel: return W5B_F_DoHeaderLevel(node, c);
    default: return node->subTree;
  }
}

// A text still deferred when its part of the document ends is written there, at the end.
static void flushDeferred(CnvContext* c, W5bState* s) {
  if (s->frame->deferredText) s->frame->deferredText(c);
}

CtmNode* W5B_F_NextFootnote(CnvContext* c) {
  W5bState* s = W5B_F_State(c);
  flushDeferred(c, s);
  if (s->footnotePhase == 0) {
    // The main text ends.
    flushBreak(c, s);
    s->breakJoins = 0;
  } else {
    popFrame(c, s);
  }
  // After the main text, each note's text in turn, with the attributes in force at its reference.
  for (int32_t i = s->footnotePhase; i < s->footnoteCount; ++i) {
    closeParagraph(c, s);
    s->footnotePhase = static_cast<int16_t>(i + 1);
    s->footnotes[i].text = static_cast<int32_t>(s->text.size);
    if (!pushFrame(c, s, &s->footnotes[i].frame)) return nullptr;
    // Note text carries the footnote paragraph style, by which other readers find the notes.
    s->frame->pap[W5PapStyle] = W5bNoteParagraphStyle;
    W5B_F_DoParagraph(nullptr, 1, c);
    if (CtmNode* body = s->footnotes[i].node->subTree) return body;
    popFrame(c, s);
  }
  return nullptr;
}

void W5B_F_WalkDocument(CnvContext* c, CtmNode* root) {
  W5bState* s = W5B_F_State(c);
  W5B_F_DoParagraph(nullptr, 1, c);
  W5B_F_DoCharAttributes(nullptr, c);
  for (CtmNode* node = root; node;) {
    node = visit(c, s, node);
    if (!node) node = W5B_F_NextNode(c);
    if (!node) node = W5B_F_NextFootnote(c);
  }
  // The last paragraph mark ends body text: after a running head it needs a paragraph of its own.
  if (!s->paragraphOpen) W5B_F_DoParagraph(nullptr, 1, c);
  bool sectionMark = s->sectionCount > 0 && s->footnoteCount == 0;
  // An empty last paragraph is the one the closing section mark makes: it takes no mark of its own, so
  // that a trip through a Word 5 file adds no paragraph at the end.
  if (!sectionMark || !s->lastParagraph || s->paragraphText) W5B_F_PutText(paragraphMark, -1, c);
  if (sectionMark) {
    uint8_t mark = W5ChPageBreak;
    W5B_F_PutText(&mark, 1, c);
  }
}
