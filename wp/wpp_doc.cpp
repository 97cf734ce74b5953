// WordPerfect document passes: initial codes, sections, paragraphs, the emit pass and nested streams.
#include <cstring>

#include "allg/cbo.h"
#include "wp/wpp_int.h"

enum : int32_t {
  DefaultLineHeight = 13200,
  DefaultFontSize = 12000,
  SingleSpacing = 1000,
  FirstSectionMinimum = 10000000,
  LaterSectionMinimum = 1000000,
  LeadingFactor = 10,
};

static void initCode(WpCode* code, WpState* s, CnvContext* c, uint8_t* start) {
  std::memset(code, 0, sizeof *code);
  code->state = s;
  code->context = c;
  code->rangeStart = start;
}

static bool isCode(const WpCode* code, uint8_t group, uint8_t codeByte) {
  return code->codeEnd > code->code && code->group == group && code->codeByte == codeByte;
}
// A hard return at a soft page (0x8C) ends its line as a plain hard return (0x0A) does.
static bool isHardReturnByte(uint8_t b) { return b == WpCodeHardReturn || b == WpCodeHardReturnSoftPage; }
static bool isHardReturn(const WpCode* code) {
  return isCode(code, WpGroupControl, WpCodeHardReturn) || isCode(code, WpGroupSingle, WpCodeHardReturnSoftPage);
}
static bool followsHardReturn(const WpCode* code, const uint8_t* rangeStart) {
  return code->code > rangeStart && isHardReturnByte(code->code[-1]);
}
static bool isExtChar(const WpCode* code) { return isCode(code, WpGroupFixed, WpCodeExtChar); }
static bool isIndent(const WpCode* code) { return isCode(code, WpGroupFixed, WpCodeIndent); }
// A table row begins, or the table ends: either way a paragraph ends there.
static bool isRowBoundary(const WpCode* code) {
  return isCode(code, WpCodeTableEndOfLine, WpSubTableRow) || isCode(code, WpCodeTableEndOfLine, WpSubTableOff) ||
         isCode(code, WpCodeTableEndOfPage, WpSubTableRow) || isCode(code, WpCodeTableEndOfPage, WpSubTableOff) ||
         isCode(code, WpCodeTableEndOfPage, WpSubTableRowAtPage);
}

// Takes one token and calls its handler.
static void step(uint8_t* end, WpCode* code, uint8_t** cursor) {
  WpCodeHandler handler;
  if (WPP_F_NextToken(end, code, cursor, &handler)) handler(code);
}

static int32_t minimum(int32_t a, int32_t b) { return a < b ? a : b; }

// ---- Records ----

// A new zeroed record at the end of a growing array; its index, or -1.
template <typename T>
static int32_t newRecord(CnvContext* c, T** items, int32_t* count, int32_t* capacity) {
  if (*count == *capacity) {
    int32_t grown = *capacity ? *capacity * 2 : 16;
    auto* moved = static_cast<T*>(CBO_F_Realloc(c, *items, static_cast<uint32_t>(grown) * sizeof(T), WPP_SOURCE, __LINE__));
    if (!moved) return -1;
    *items = moved;
    *capacity = grown;
  }
  std::memset(&(*items)[*count], 0, sizeof(T));
  return (*count)++;
}

// The Paragraph node of a paragraph block entry: the entry itself, or the one below its HeaderLevel.
static CtmNode* paragraphOf(CtmNode* entry) {
  if (entry && entry->opcode == CtmOpHeaderLevel) entry = entry->subTree;
  return entry && entry->opcode == CtmOpParagraph ? entry : nullptr;
}
static CtmParagraph* paragraphObject(CtmNode* entry) {
  CtmNode* p = paragraphOf(entry);
  return p ? static_cast<CtmParagraph*>(p->object) : nullptr;
}

// ---- Sections ----

// Room a page layout keeps between a header or footer and the text, in 1/1000 point (as its copy reserves it).
enum : int32_t { WindowGap = 12000 };
// Window content is paragraphs of attribute chains, and a chain holds at most WpMaxEnhancements enhancements.
enum : int32_t { WindowCopyDepth = WpMaxEnhancements + 16 };

static bool isHeaderSlot(int32_t slot) { return slot == WpSlotHeaderA || slot == WpSlotHeaderB; }

// The header and footer extents of the windows in force: the room the next section keeps for them.
static void extentsInForce(WpState* s) {
  s->headerExtent = s->footerExtent = 0;
  for (int32_t slot = 0; slot < WpWindowSlots; ++slot) {
    CtmNode* window = s->windowsInForce[slot];
    auto* w = window ? static_cast<CtmWindow*>(window->object) : nullptr;
    if (!w) continue;
    int32_t& extent = isHeaderSlot(slot) ? s->headerExtent : s->footerExtent;
    if (w->height > extent) extent = w->height;
  }
}

int16_t WPP_F_SameLayout(CnvContext*, WpState* s) {
  auto* last = s->lastSection ? static_cast<CtmPageLayout*>(s->lastSection->object) : nullptr;
  CtmPageLayout* now = WPR_F_CurPage(s);
  if (!last || !now) return 1;
  // A section keeps room for its headers and footers, so the current layout is compared with that room taken.
  int32_t top = now->topMargin, height = now->textHeight;
  if (s->headerExtent) {
    top += s->headerExtent + WindowGap;
    height -= s->headerExtent + WindowGap;
  }
  if (s->footerExtent) height -= s->footerExtent + WindowGap;
  bool same = last->pageHeight == now->pageHeight && last->pageWidth == now->pageWidth &&
              last->leftMargin == now->leftMargin && last->topMargin == top && last->textHeight == height &&
              last->textWidth == now->textWidth && last->orientation == now->orientation;
  return same ? 0 : 1;
}

// The window of a header or footer code becomes the one in force for its slot; an earlier one of the same
// slot read in this step is dropped, as the later code replaces it on the page.
static void putInForce(CnvContext* c, WpState* s, int32_t slot, CtmNode* window) {
  CtmNode* old = s->windowsInForce[slot];
  s->windowsInForce[slot] = window;
  int32_t index = 0;
  if (old && s->windowBlock && CTM_F_BlockSuperTree(c, old, &index) == s->windowBlock && index >= 0) {
    CTM_F_DeleteBlockEntry(c, s->windowBlock, index);
    WPR_F_Free(c, old);
  }
}

// A header or footer code with the occurrence "never" discontinues its slot; 1 when a window was in force.
static int16_t discontinue(CnvContext* c, WpState* s, const WpCode* code) {
  uint8_t record[WpHfOccurrence + 1];
  WPR_F_GetCode(code, record, sizeof record);
  int32_t slot = code->codeByte;
  // A code cut short before its occurrence byte says nothing.
  if (code->codeEnd - code->code <= WpHfOccurrence || record[WpHfOccurrence] != WpHfNever || slot >= WpWindowSlots ||
      !s->windowsInForce[slot])
    return 0;
  putInForce(c, s, slot, nullptr);
  return 1;
}

int16_t WPP_F_ScanToBreak(CnvContext* c, WpState* s, uint8_t* end, WpCode* code, uint8_t** start, uint8_t** stop,
                          uint8_t** cursor, int16_t* windowSeen) {
  *start = *cursor;
  while (*cursor < end && !WPP_F_Failed(c)) {
    WpCodeHandler handler;
    WPP_F_NextToken(end, code, cursor, &handler);
    if (handler == WPR_F_DoPaperForm || handler == WPR_F_DoTopBottomMargins || handler == WPR_F_DoFontChange) {
      handler(code);
    } else if (handler == WPR_F_DoHeaderFooter) {
      s->pass = WpPassWindow;
      handler(code);
      s->pass = WpPassScan;
      if (s->windowBlock && s->windowNode) {
        *windowSeen = 1;
        s->currentText = nullptr;
        CtmNode* window = s->windowNode;
        s->windowNode = nullptr;
        if (WPR_F_AppendTo(c, s->windowBlock, window)) {
          WPP_F_ParseNested(c, s, window);
          if (code->codeByte < WpWindowSlots) putInForce(c, s, code->codeByte, window);
        }
      } else if (discontinue(c, s, code)) {
        *windowSeen = 1;
      }
    }
    if (isCode(code, WpGroupControl, WpCodeHardPage)) break;
  }
  *stop = *cursor;
  return *cursor < end ? 1 : 0;
}

// A copy of one node without what lies below it.
static CtmNode* copyNode(CnvContext* c, CtmNode* node) {
  return node->opcode == CtmOpBlock ? CTM_F_CreateBlock(c, CTM_F_BlockOpcode(c, node)) : CTM_F_CopyElement(c, node);
}

// Copies what lies below a node (its SubTree chain and block entries) below its copy. Each copy is attached as
// soon as it is made, so a failure on the way leaves nothing out of reach of the tree.
static void copyBelow(CnvContext* c, WpState* s, CtmNode* from, CtmNode* to, int32_t depth) {
  if (depth >= WindowCopyDepth || WPP_F_Failed(c)) return;
  if (CtmNode* sub = from->subTree) {
    CtmNode* copy = copyNode(c, sub);
    if (!copy) return;
    ++s->carriedNodes;
    CTM_F_EntrySubTree(c, to, copy);
    copyBelow(c, s, sub, copy, depth + 1);
  }
  if (from->opcode != CtmOpBlock) return;
  for (int32_t i = 0, n = CTM_F_BlockLength(c, from); i < n && !WPP_F_Failed(c); ++i) {
    CtmNode* entry = CTM_F_BlockElement(c, from, i);
    CtmNode* copy = entry ? copyNode(c, entry) : nullptr;
    if (!WPR_F_AppendTo(c, to, copy)) return;
    ++s->carriedNodes;
    copyBelow(c, s, entry, copy, depth + 1);
  }
}

// A copy of a window in force for a later section, placed on that section's page as its code would place it.
static CtmNode* carryWindow(CnvContext* c, WpState* s, CtmNode* window, int32_t slot, CtmNode* block) {
  CtmNode* copy = CTM_F_CopyElement(c, window);
  if (!WPR_F_AppendTo(c, block, copy)) return nullptr;
  ++s->carriedNodes;
  auto* w = static_cast<CtmWindow*>(copy->object);
  CtmPageLayout* page = WPR_F_CurPage(s);
  if (w && page) {
    w->horizontal = page->leftMargin;
    w->vertical = isHeaderSlot(slot) ? page->topMargin : page->topMargin + page->textHeight + WindowGap;
    w->width = page->textWidth;
  }
  copyBelow(c, s, window, copy, 0);
  return copy;
}

// The window block of a new section: the windows in force in slot order, those read in this step moved
// from the step's block, those of earlier sections copied.
static void sectionWindows(CnvContext* c, WpState* s, CtmNode* below) {
  CtmNode* stepBlock = s->windowBlock;
  bool any = false;
  for (CtmNode* window : s->windowsInForce) any = any || window;
  if (any) {
    CtmNode* block = CTM_F_CreateBlock(c, CtmBlkPage);
    if (!block) return;
    CTM_F_EntrySubTree(c, below, block);
    for (int32_t slot = 0; slot < WpWindowSlots && !WPP_F_Failed(c); ++slot) {
      CtmNode* window = s->windowsInForce[slot];
      int32_t index = 0;
      if (!window) continue;
      if (stepBlock && CTM_F_BlockSuperTree(c, window, &index) == stepBlock && index >= 0) {
        CTM_F_DeleteBlockEntry(c, stepBlock, index);
        if (!WPR_F_AppendTo(c, block, window)) window = nullptr;
      } else if (s->carriedNodes < WpCarriedNodeBudget) {
        window = carryWindow(c, s, window, slot, block);
      } else {
        continue;  // the window stays in force where it is
      }
      s->windowsInForce[slot] = window;
    }
  }
  // What is left of the step's block are windows that later codes replaced or discontinued.
  if (stepBlock && s->windowBlock == stepBlock) {
    s->windowBlock = nullptr;
    WPR_F_Free(c, stepBlock);
  }
}

static void newSection(CnvContext* c, WpState* s, uint8_t* start, uint8_t* stop) {
  CtmNode* page = WPR_F_CopyPageLayout(c, s, s->curNode[WpCurPage]);
  if (!WPR_F_AppendTo(c, s->sectionBlock, page)) return;
  int32_t i = newRecord(c, &s->sections, &s->sectionCount, &s->sectionCapacity);
  if (i < 0) return;
  WpSection& section = s->sections[i];
  section.start = start;
  section.end = stop;
  section.node = page;
  page->userValue = i + 1;
  s->lastSection = page;
  CtmNode* below = WPR_F_CopyTabLayout(c, s, s->curNode[WpCurTab]);
  CTM_F_EntrySubTree(c, page, below);
  if (!below) below = page;
  sectionWindows(c, s, below);
  if (CtmNode* windows = below->subTree; windows && windows->opcode == CtmOpBlock) below = windows;
  s->sections[i].paragraphBlock = CTM_F_CreateBlock(c, CtmBlkCompound);
  CTM_F_EntrySubTree(c, below, s->sections[i].paragraphBlock);
}

int16_t WPP_F_ScanSections(CnvContext* c, WpState* s) {
  WpCode code;
  initCode(&code, s, c, s->docStart);
  uint8_t* cursor = s->docStart;
  uint8_t* end = s->docEnd;
  int32_t steps = 0;
  int16_t more;
  do {
    s->headerExtent = s->footerExtent = 0;
    uint8_t *start = cursor, *stop = cursor;
    int16_t windowSeen = 0;
    more = WPP_F_ScanToBreak(c, s, end, &code, &start, &stop, &cursor, &windowSeen);
    ++steps;
    // Headers and footers stay in force on the pages that follow, so every section keeps room for them.
    extentsInForce(s);
    if (windowSeen || WPP_F_SameLayout(c, s)) newSection(c, s, start, stop);
    if (s->sectionCount) s->sections[s->sectionCount - 1].end = stop;
  } while (more && !WPP_F_Failed(c));
  for (CtmNode*& window : s->windowsInForce) window = nullptr;
  if (steps > 1 || s->sectionCount == 0) return 1;
  return s->sections[0].start != s->sections[0].end ? 1 : 0;
}

void WPP_F_LayoutSections(CnvContext* c, WpState* s) {
  for (int32_t i = 0; i < s->sectionCount && !WPP_F_Failed(c); ++i) {
    s->largestFont = s->fontSize;
    int32_t first = s->paragraphCount;
    WpSection& section = s->sections[i];
    if (section.paragraphBlock) WPP_F_BuildParagraphs(c, s, section.start, section.end, section.paragraphBlock);
    s->sections[i].firstParagraph = first;
    s->sections[i].paragraphCount = s->paragraphCount - first;
  }
}

// ---- Paragraphs ----

enum : uint8_t { TabAlignFlags = 0x40, TabPlainAlign = 0x42, TabDotFlag = 0x08 };

// Codes at which a paragraph's body ends; the code then starts the next paragraph.
static bool endsParagraph(const WpCode* code) {
  if (isCode(code, WpCodeFormat, WpSubLineSpacing) || isCode(code, WpCodeFormat, WpSubMargins) ||
      isCode(code, WpCodeHeading, WpSubHeadingEnd) || isCode(code, WpGroupControl, WpCodeHardPage) ||
      isRowBoundary(code))
    return true;
  if (!isCode(code, WpGroupFixed, WpCodeTab)) return false;
  uint8_t f = code->codeEnd - code->code > 1 ? code->code[1] : 0;
  if (f >= TabAlignFlags && f != TabPlainAlign && !(f & TabDotFlag)) return true;
  return followsHardReturn(code, code->rangeStart);
}

// Takes one token of the layout pass and calls its handler; the end of a line ends its indents and centring.
static void layoutStep(uint8_t* end, WpCode* code, uint8_t** cursor) {
  step(end, code, cursor);
  if (isHardReturn(code) || isCode(code, WpGroupControl, WpCodeHardPage)) WPR_F_EndLine(code->state);
}

// Reads tokens after a hard return without calling handlers: 1 when another hard return comes before text.
static int16_t lookAhead(WpState* s, CnvContext* c, uint8_t* from, uint8_t* end, uint8_t* rangeStart) {
  WpCode code;
  initCode(&code, s, c, rangeStart);
  uint8_t* cursor = from;
  while (cursor < end) {
    WpCodeHandler handler;
    WPP_F_NextToken(end, &code, &cursor, &handler);
    if (isHardReturn(&code)) return 1;
    if (code.textLength > 0 || isExtChar(&code) || endsParagraph(&code)) return 0;
  }
  return 0;
}

void WPP_F_EraseTabCodes(CnvContext* c, WpState* s, uint8_t* from, uint8_t* to) {
  WpCode code;
  initCode(&code, s, c, from);
  uint8_t* cursor = from;
  while (cursor < to) {
    WpCodeHandler handler;
    WPP_F_NextToken(to, &code, &cursor, &handler);
    if (isCode(&code, WpGroupFixed, WpCodeTab)) std::memset(code.code, 0, static_cast<size_t>(code.codeEnd - code.code));
  }
}

// Makes the paragraph node (below a pending heading level) with its content block; the record's index.
static int32_t openParagraph(CnvContext* c, WpState* s, CtmNode* block, uint8_t* start) {
  CtmNode* para = WPR_F_CopyParagraph(c, s->curNode[WpCurPara]);
  if (!para) return -1;
  CtmNode* entry = para;
  if (s->headingLevel) {
    // On its way into the block the mark is the state's pending node, so it is never held twice.
    entry = s->headingLevel;
    s->headingLevel = nullptr;
    CTM_F_EntrySubTree(c, entry, para);
    if (!WPR_F_AppendTo(c, block, entry)) return -1;
    auto* o = static_cast<CtmParagraph*>(para->object);
    if (o && o->alignment == CtmAlignJustified) o->alignment = CtmAlignLeft;
  } else if (!WPR_F_AppendTo(c, block, para)) {
    return -1;
  }
  CtmNode* below = para;
  if (s->tabSetSeen) {
    if (CtmNode* tab = WPR_F_CopyTabLayout(c, s, s->curNode[WpCurTab])) {
      CTM_F_EntrySubTree(c, para, tab);
      below = tab;
    }
  }
  CtmNode* content = CTM_F_CreateBlock(c, CtmBlkCompound);
  if (!content) return -1;
  CTM_F_EntrySubTree(c, below, content);
  int32_t i = newRecord(c, &s->paragraphs, &s->paragraphCount, &s->paragraphCapacity);
  if (i < 0) return -1;
  WpParagraph& r = s->paragraphs[i];
  r.start = start;
  r.content = content;
  r.entry = entry;
  entry->userValue = i + 1;
  return i;
}

uint8_t* WPP_F_BuildParagraphs(CnvContext* c, WpState* s, uint8_t* start, uint8_t* end, CtmNode* block) {
  WpCode code;
  initCode(&code, s, c, start);
  s->largestFont = s->fontSize;
  uint8_t* cursor = start;
  int32_t last = -1;
  while (cursor < end && !WPP_F_Failed(c)) {
    uint8_t* paraStart = cursor;
    int32_t textCount = 0;
    code.tabCount = 0;
    // Leading codes, up to the first text or hard return.
    while (cursor < end) {
      uint8_t* at = cursor;
      layoutStep(end, &code, &cursor);
      // A row that held no text ends before the next row, so the rows stay apart.
      if (isHardReturn(&code) || (isRowBoundary(&code) && at > paraStart)) {
        cursor = at;
        break;
      }
      textCount += code.textLength + (isExtChar(&code) ? 1 : 0);
      if (isCode(&code, WpGroupFixed, WpCodeIndent) && code.tabCount > 0) WPP_F_EraseTabCodes(c, s, paraStart, at);
      if (code.textLength > 0) break;
    }
    int32_t index = openParagraph(c, s, block, paraStart);
    if (index < 0) return cursor;
    last = index;
    int16_t lineCount = 0, lookFlag = 0;
    bool lastWasHardReturn = false, afterHardReturn = false;
    uint8_t* paraEnd = end;
    // The body, up to the code or hard return that ends it.
    while (cursor < end) {
      uint8_t* lineStart = cursor;
      layoutStep(end, &code, &cursor);
      if (endsParagraph(&code)) {
        cursor = paraEnd = lineStart;
        break;
      }
      lastWasHardReturn = isHardReturn(&code);
      if (!lastWasHardReturn) {
        textCount += code.textLength + (isExtChar(&code) ? 1 : 0);
        continue;
      }
      afterHardReturn = followsHardReturn(&code, start);
      lineCount += 1;
      uint8_t* after = code.codeEnd;
      if (after < end && isHardReturnByte(*after)) continue;
      // The text after the hard return belongs to the next paragraph.
      if (after < end) lookFlag = lookAhead(s, c, after, end, start);
      cursor = paraEnd = after;
      break;
    }
    WpParagraph& r = s->paragraphs[index];
    if (textCount) {
      if (!lookFlag) lineCount -= 1;
      r.noText = 0;
    } else {
      r.noText = 1;
      if (lastWasHardReturn && afterHardReturn) lineCount -= 1;
    }
    if (s->inNote && cursor >= end) lineCount += 1;
    r.lineCount = lineCount;
    CtmParagraph* p = paragraphObject(r.entry);
    if (p && lineCount > 0 && p->leading > 0) p->spaceAfter = lineCount * p->leading;
    r.end = paraEnd;
    if (s->applySpacing) r.largestFont = s->largestFont;
    // Every round takes at least one token; this only guards against a stall.
    if (cursor <= paraStart) {
      WpCodeHandler handler;
      WPP_F_NextToken(end, &code, &cursor, &handler);
    }
  }
  if (last >= 0) s->paragraphs[last].end = end;
  return end;
}

// ---- Emit pass ----

void WPP_F_AppendText(WpCode* code) {
  WpState* s = code->state;
  CtmNode* text = WPR_F_NewText(code->context, code->textStart, code->textLength);
  if (WPR_F_Append(code->context, s, text) && text) s->currentText = static_cast<CtmText*>(text->object);
}

static void spacing(WpState* s, CtmParagraph* p, int32_t largest, bool clearAuto) {
  if (s->lineSpacing < 0) s->lineSpacing = -s->lineSpacing;
  if (clearAuto) p->flags &= static_cast<uint16_t>(~CtmParaAutoLeading);
  int32_t l = static_cast<int32_t>(static_cast<int64_t>(largest) * s->lineSpacing / SingleSpacing);
  p->leading = l + l / LeadingFactor;
}

static void buildFootnote(CnvContext* c, WpState* s, CtmNode* entry) {
  s->currentText = nullptr;
  s->inNote = 0;
  CtmNode* reference = WPR_F_CopyFont(c, s->curNode[WpCurFont]);
  if (!WPR_F_Append(c, s, reference)) return;
  if (auto* o = static_cast<CtmFont*>(reference->object)) o->size = o->size / 10 * 6;
  CtmNode* sup = CTM_F_CreateEnhancement(c, nullptr, CtmEnhSuperscript);
  CTM_F_EntrySubTree(c, reference, sup);
  if (sup) CTM_F_EntrySubTree(c, sup, CTM_F_CreateVarRef(c, nullptr, 0, CtmVarFootnoteNumber, CtmNumArabic, 0));
  CtmNode* note = CTM_F_CreateFootnote(c, nullptr);
  if (!WPR_F_Append(c, s, note)) return;
  if (auto* o = static_cast<CtmFootnote*>(note->object)) o->placement = s->notePlacement;
  s->notePlacement = 0;
  CtmNode* font = WPR_F_CopyFont(c, s->curNode[WpCurFont]);
  if (!font) return;
  CTM_F_EntrySubTree(c, note, font);
  if (auto* o = static_cast<CtmFont*>(font->object)) o->size = o->size / 10 * 6;
  CtmNode* plain = CTM_F_CreateEnhancement(c, nullptr, CtmEnhPlain);
  if (!plain) return;
  CTM_F_EntrySubTree(c, font, plain);
  // The note's margins are relative to the paragraph that holds it. Only the object is lent: the node
  // stays the state's own, so a release on the way never frees a node of the tree.
  void* savedObject = s->curObj[WpCurPara];
  if (CtmNode* para = paragraphOf(entry)) s->curObj[WpCurPara] = para->object;
  s->inNote = 1;
  WPP_F_ParseNested(c, s, plain);
  s->curObj[WpCurPara] = savedObject;
  s->inNote = 0;
}

// Fills one paragraph from its range; an entry that turned out empty is removed and freed.
static void emitParagraph(CnvContext* c, WpState* s, WpParagraph* r, bool notes, CtmNode* block) {
  CtmNode* entry = r->entry;
  entry->userValue = 0;
  CtmParagraph* p = paragraphObject(entry);
  s->paraBlock = s->currentBlock = r->content;
  s->currentText = nullptr;
  s->rowOpen = 0;
  int32_t textCount = 0;
  bool marked = false, hasText = false;
  WpCode code;
  initCode(&code, s, c, r->start);
  uint8_t* cursor = r->start;
  while (cursor < r->end && !WPP_F_Failed(c)) {
    step(r->end, &code, &cursor);
    // An indent after text (in the middle of a line) keeps the texts on either side apart, as a tab does.
    if (hasText && isIndent(&code)) WPR_F_Append(c, s, CTM_F_CreateBreak(c, CtmBrkTab));
    if (code.textLength > 0 || isExtChar(&code)) hasText = true;
    if (p && s->applySpacing && r->largestFont && s->lineSpacing != SingleSpacing) marked = true;
    textCount += code.textLength;
    if (notes && s->inNote) buildFootnote(c, s, entry);
    if (code.textLength > 0) {
      WPR_F_StartParagraph(c, s, s->paraBlock);
      WPP_F_AppendText(&code);
    }
  }
  if (marked) spacing(s, p, r->largestFont, true);
  if (r->noText && textCount == 0) {
    int32_t index = 0;
    if (CTM_F_BlockSuperTree(c, entry, &index) == block && index >= 0) CTM_F_DeleteBlockEntry(c, block, index);
    WPR_F_Free(c, entry);
    r->entry = nullptr;
    return;
  }
  CtmNode* content = r->content;
  if (!r->noText && textCount == 0 && content && CTM_F_BlockLength(c, content) == 0 && content->superTree) {
    // An empty line keeps its height through a Font with an Empty node.
    CtmNode* above = content->superTree;
    CtmNode* font = WPR_F_CopyFont(c, s->curNode[WpCurFont]);
    if (font) {
      CTM_F_EntrySubTree(c, above, font);
      WPR_F_Free(c, content);
      CTM_F_EntrySubTree(c, font, CTM_F_CreateEmpty(c));
      r->content = nullptr;
    }
    if (p && s->lineSpacing > SingleSpacing && r->largestFont) spacing(s, p, r->largestFont, s->applySpacing != 0);
  }
}

// Moves a section's horizontal positions by the margin minima found in its paragraphs.
static void shiftParagraphs(CnvContext* c, CtmNode* block, int32_t left, int32_t right) {
  int32_t n = block && block->opcode == CtmOpBlock ? CTM_F_BlockLength(c, block) : 0;
  for (int32_t i = 0; i < n; ++i) {
    CtmNode* para = paragraphOf(CTM_F_BlockElement(c, block, i));
    if (!para) continue;
    if (auto* o = static_cast<CtmParagraph*>(para->object)) {
      o->leftIndent -= left;
      o->rightIndent -= right;
    }
    CtmNode* tab = para->subTree;
    auto* t = tab && tab->opcode == CtmOpTabLayout ? static_cast<CtmTabLayout*>(tab->object) : nullptr;
    for (int32_t k = 0; t && k < t->count; ++k) t->stops[k].position -= left;
  }
}

void WPP_F_ShiftPositions(CnvContext* c, WpState*, CtmNode* node, int32_t left, int32_t right) {
  for (CtmNode* n = node ? node->subTree : nullptr; n; n = n->subTree) {
    if (n->opcode == CtmOpTabLayout) {
      auto* t = static_cast<CtmTabLayout*>(n->object);
      for (int32_t k = 0; t && k < t->count; ++k) t->stops[k].position -= left;
    } else if (n->opcode == CtmOpBlock && CTM_F_BlockOpcode(c, n) == CtmBlkPage) {
      for (int32_t i = 0; i < CTM_F_BlockLength(c, n); ++i) {
        CtmNode* window = CTM_F_BlockElement(c, n, i);
        auto* w = window && window->opcode == CtmOpWindow ? static_cast<CtmWindow*>(window->object) : nullptr;
        if (!w) continue;
        w->horizontal += left;
        w->width -= left + right;
        shiftParagraphs(c, window->subTree, left, right);
      }
    } else if (n->opcode == CtmOpBlock) {
      shiftParagraphs(c, n, left, right);
    }
  }
}

static void emitSection(CnvContext* c, WpState* s, WpSection* section, int32_t minimumStart) {
  int32_t leftMin = minimumStart, rightMin = minimumStart;
  if (section->node) section->node->userValue = 0;
  for (int32_t i = 0; i < section->paragraphCount && !WPP_F_Failed(c); ++i) {
    WpParagraph* r = &s->paragraphs[section->firstParagraph + i];
    if (!r->entry) continue;
    if (CtmParagraph* p = paragraphObject(r->entry)) {
      leftMin = minimum(leftMin, p->leftIndent);
      rightMin = minimum(rightMin, p->rightIndent);
    }
    emitParagraph(c, s, r, true, section->paragraphBlock);
  }
  // A section without paragraphs stays where it is.
  auto* page = section->node ? static_cast<CtmPageLayout*>(section->node->object) : nullptr;
  if (!page || section->paragraphCount == 0) return;
  page->leftMargin += leftMin;
  page->textWidth -= leftMin + rightMin;
  WPP_F_ShiftPositions(c, s, section->node, leftMin, rightMin);
}

// ---- Nested streams ----

WpState* WPP_F_BeginNested(CnvContext* c, WpState* s) {
  auto* child = static_cast<WpState*>(CBO_F_Malloc(c, CBO_POS(FacWPP), sizeof(WpState)));
  if (!child) return nullptr;
  *child = *s;
  child->parent = s;
  child->pass = WpPassScan;
  child->currentText = nullptr;
  child->headingLevel = nullptr;
  child->tabSetSeen = 0;
  child->paragraphs = nullptr;
  child->paragraphCount = child->paragraphCapacity = 0;
  child->sections = nullptr;
  child->sectionCount = child->sectionCapacity = 0;
  child->indentDepth = 0;
  child->alignmentSaved = 0;
  child->rowOpen = 0;
  child->notePlacement = 0;
  child->enhBlock = nullptr;
  child->pending = nullptr;
  child->curNode[WpCurTab] = child->curNode[WpCurEnh] = child->curNode[WpCurPara] = nullptr;
  child->ownFont = s->windowBlock ? 0 : 1;
  if (child->ownFont) child->curNode[WpCurFont] = nullptr;
  // The child is in the context from here, so a failure below leaves nothing unreachable.
  c->readerState = child;
  WPR_F_DefaultTabLayout(c, child);
  WPR_F_DefaultEnhancement(c, child);
  WPR_F_DefaultParagraph(c, child);
  if (child->ownFont) WPR_F_DefaultFont(c, child);
  child->fontSize = DefaultFontSize;
  if (child->inNote)
    if (CtmParagraph* p = WPR_F_CurPara(child)) p->rightIndent = p->leftIndent = 0;
  child->enhBlock = CTM_F_CreateBlock(c, CtmBlkCompound);
  return child;
}

WpState* WPP_F_EndNested(CnvContext* c, WpState* child) {
  WpState* parent = child->parent;
  WPP_F_FreeNested(c, child);
  c->readerState = parent;
  parent->currentText = nullptr;
  return parent;
}

void WPP_F_ParseNested(CnvContext* c, WpState* s, CtmNode* parentNode) {
  uint8_t* start = s->nestedStart;
  uint8_t* end = s->nestedEnd;
  WpState* child = WPP_F_BeginNested(c, s);
  if (!child) return;
  CtmNode* block = CTM_F_CreateBlock(c, CtmBlkCompound);
  if (block) {
    CTM_F_EntrySubTree(c, parentNode, block);
    if (start && end && start < end) WPP_F_BuildParagraphs(c, child, start, end, block);
    if (CtmFont* f = WPR_F_CurFont(child)) f->flags &= static_cast<uint16_t>(~(CtmFontBold | CtmFontItalic));
    child->pass = WpPassEmit;
    for (int32_t i = 0; i < child->paragraphCount && !WPP_F_Failed(c); ++i)
      if (child->paragraphs[i].entry) emitParagraph(c, child, &child->paragraphs[i], false, block);
  }
  WPP_F_EndNested(c, child);
}

// ---- The whole document ----

void WPP_F_ParseDocument(CnvContext* c, WpState* s) {
  std::memcpy(s->alignChars, ".,", 3);
  WPR_F_DefaultLanguage(c, s);
  WPR_F_DefaultPageLayout(c, s);
  WPR_F_DefaultTabLayout(c, s);
  WPR_F_DefaultEnhancement(c, s);
  WPR_F_DefaultParagraph(c, s);
  WPR_F_DefaultFont(c, s);
  s->fontSize = DefaultFontSize;
  s->pass = WpPassInitial;
  if (s->initStart && s->initEnd && s->initStart < s->initEnd) {
    WpCode code;
    initCode(&code, s, c, s->initStart);
    for (uint8_t* cursor = s->initStart; cursor < s->initEnd && !WPP_F_Failed(c);) step(s->initEnd, &code, &cursor);
  }
  auto* language = static_cast<CtmLanguage*>(s->curObj[WpCurLang]);
  CtmNode* root = CTM_F_CreateLanguage(c, nullptr, language ? language->code : static_cast<int16_t>(CtmLangAmericanEnglish));
  if (!root) return;
  if (s->rootSlot) *s->rootSlot = root;
  s->rootLanguage = static_cast<CtmLanguage*>(root->object);
  s->sectionBlock = CTM_F_CreateBlock(c, CtmBlkCompound);
  CTM_F_EntrySubTree(c, root, s->sectionBlock);
  s->enhBlock = CTM_F_CreateBlock(c, CtmBlkCompound);
  if (!s->sectionBlock || !s->enhBlock) return;

  s->pass = WpPassScan;
  s->lineHeight = DefaultLineHeight;
  if (WPP_F_ScanSections(c, s)) WPP_F_LayoutSections(c, s);

  s->lineSpacing = SingleSpacing;
  s->lineHeight = DefaultLineHeight;
  if (s->curNode[WpCurFont]) WPR_F_Free(c, s->curNode[WpCurFont]);
  s->curNode[WpCurFont] = nullptr;
  WPR_F_DefaultFont(c, s);
  s->fontSize = DefaultFontSize;
  s->pass = WpPassEmit;
  for (int32_t i = 0; i < s->sectionCount && !WPP_F_Failed(c); ++i)
    emitSection(c, s, &s->sections[i], i == 0 ? FirstSectionMinimum : LaterSectionMinimum);

  for (CtmNode*& node : s->curNode) {
    if (node) WPR_F_Free(c, node);
    node = nullptr;
  }
  for (void*& object : s->curObj) object = nullptr;
  if (s->enhBlock) WPR_F_Free(c, s->enhBlock);
  s->enhBlock = nullptr;
  if (s->headingLevel) WPR_F_Free(c, s->headingLevel);
  s->headingLevel = nullptr;
  s->currentBlock = s->paraBlock = nullptr;
  s->currentText = nullptr;
}
