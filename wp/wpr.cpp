// WordPerfect code table, code records and the node routines that the handlers and passes share.
#include <cstddef>
#include <cstring>

#include "allg/cbo.h"
#include "wp/wpp_int.h"

// ---- Code table ----

struct CodeRow {
  uint8_t group;
  uint8_t first;  // a run of codes first..last with the same length and handler
  uint8_t last;
  uint8_t length;
  WpCodeHandler handler;
};

// group  first last  length handler
static constexpr CodeRow codeRows[] = {
    {0x01, 0x02, 0x02, 0,  WPR_F_DoPageNumber},
    {0x01, 0x0B, 0x0C, 0,  WPR_F_DoPageBreak},
    {0x01, 0x0D, 0x0D, 0,  WPR_F_DoSoftReturn},
    {0x80, 0x81, 0x81, 0,  WPR_F_DoJustifyOn},
    {0x80, 0x82, 0x82, 0,  WPR_F_DoJustifyOff},
    {0x80, 0x83, 0x83, 0,  WPR_F_DoEndAlign},
    {0x80, 0x8C, 0x8C, 0,  WPR_F_DoPageBreak},
    {0x80, 0x8D, 0x8D, 0,  WPR_F_DoNoteNumber},
    {0x80, 0x9A, 0x9A, 0,  WPR_F_DoHyphen},
    {0x80, 0xA0, 0xA0, 0,  WPR_F_DoHardSpace},
    {0x80, 0xA9, 0xAE, 0,  WPR_F_DoHyphen},
    {0xC0, 0xC0, 0xC0, 4,  WPR_F_DoExtChar},
    {0xC0, 0xC1, 0xC1, 9,  WPR_F_DoTabAlign},
    {0xC0, 0xC2, 0xC2, 11, WPR_F_DoIndent},
    {0xC0, 0xC3, 0xC3, 3,  WPR_F_DoAttributeOn},
    {0xC0, 0xC4, 0xC4, 3,  WPR_F_DoAttributeOff},
    {0xC0, 0xC6, 0xC6, 6,  WPR_F_DoEndIndent},
    {0xD0, 0x00, 0x00, 0,  WPR_F_DoLineHeight},
    {0xD0, 0x01, 0x01, 0,  WPR_F_DoLeftRightMargins},
    {0xD0, 0x02, 0x02, 0,  WPR_F_DoLineSpacing},
    {0xD0, 0x04, 0x04, 0,  WPR_F_DoTabSet},
    {0xD0, 0x05, 0x05, 0,  WPR_F_DoTopBottomMargins},
    {0xD0, 0x06, 0x06, 0,  WPR_F_DoJustification},
    {0xD0, 0x0B, 0x0B, 0,  WPR_F_DoPaperForm},
    {0xD1, 0x01, 0x01, 0,  WPR_F_DoFontChange},
    {0xD3, 0x00, 0x00, 0,  WPR_F_DoAlignChars},
    {0xD3, 0x11, 0x11, 0,  WPR_F_DoLanguage},
    {0xD5, 0x00, 0x03, 0,  WPR_F_DoHeaderFooter},
    {0xD6, 0x00, 0x01, 0,  WPR_F_DoFootnote},  // footnote and endnote
    {0xD7, 0x00, 0x00, 0,  WPR_F_DoHeadingMark},
    {0xD8, 0x03, 0x03, 0,  WPR_F_DoPageNumber},
    {0xD9, 0x02, 0x02, 0,  WPR_F_DoEmbeddedText},
    {0xDA, 0x00, 0x00, 0,  WPR_F_ResetText},
    // Known codes that are skipped.
    {0x01, 0x0A, 0x0A, 0,  nullptr},
    {0x80, 0x80, 0x80, 0,  nullptr},
    {0x80, 0x85, 0x88, 0,  nullptr},
    {0x80, 0x8A, 0x8B, 0,  nullptr},
    {0x80, 0x8E, 0x8E, 0,  nullptr},
    {0x80, 0x90, 0x98, 0,  nullptr},
    {0x80, 0x9B, 0x9B, 0,  nullptr},
    {0x80, 0x9E, 0x9F, 0,  nullptr},
    {0x80, 0xA1, 0xA8, 0,  nullptr},
    {0x80, 0xAF, 0xB1, 0,  nullptr},
    {0xC0, 0xC5, 0xC5, 5,  nullptr},
    {0xC0, 0xC7, 0xC7, 7,  nullptr},
    {0xD0, 0x03, 0x03, 0,  nullptr},
    {0xD0, 0x07, 0x0A, 0,  nullptr},
    {0xD1, 0x00, 0x00, 0,  nullptr},
    {0xD2, 0x00, 0x09, 0,  nullptr},
    {0xD3, 0x01, 0x07, 0,  nullptr},
    {0xD3, 0x0A, 0x10, 0,  nullptr},
    {0xD4, 0x00, 0x03, 0,  nullptr},
    {0xD7, 0x01, 0x0B, 0,  nullptr},
    {0xD8, 0x00, 0x02, 0,  nullptr},
    {0xD9, 0x00, 0x01, 0,  nullptr},
    {0xD9, 0x03, 0x03, 0,  nullptr},
    {0xDA, 0x01, 0x06, 0,  nullptr},
    {0xDB, 0x00, 0x03, 0,  nullptr},
};

// The table codes of WordPerfect 5.1, which the table above (of 5.0) lacks. Skipped by their length alone,
// they glued the cells of a table into one word; the search falls back on them.
// group  first last  length handler
static constexpr CodeRow tableRows[] = {
    {0xDC, 0x00, 0x00, 0,  WPR_F_DoTableCell},
    {0xDC, 0x01, 0x01, 0,  WPR_F_DoTableRow},
    {0xDC, 0x02, 0x02, 0,  nullptr},  // table off: ends the paragraph
    {0xDD, 0x01, 0x01, 0,  WPR_F_DoTableRow},
    {0xDD, 0x02, 0x02, 0,  nullptr},  // table off
    {0xDD, 0x03, 0x03, 0,  WPR_F_DoTableRow},
};

template <size_t N>
static constexpr int32_t rowEntries(const CodeRow (&rows)[N]) {
  int32_t n = 0;
  for (const CodeRow& r : rows) n += r.last - r.first + 1;
  return n;
}
static_assert(rowEntries(codeRows) == WpCodeTableSize, "the code table has 138 entries");

void WPR_F_InitCodeTable(int32_t* count, WpCodeEntry** table, CnvContext* context) {
  *count = 0;
  *table = nullptr;
  auto* entries = static_cast<WpCodeEntry*>(CBO_F_Malloc(context, CBO_POS(FacWPP), WpCodeTableSize * sizeof(WpCodeEntry)));
  if (!entries) return;
  std::memset(entries, 0, WpCodeTableSize * sizeof(WpCodeEntry));
  int32_t n = 0;
  for (const CodeRow& r : codeRows)
    for (int c = r.first; c <= r.last; ++c) entries[n++] = {r.length, r.group, c, r.handler};
  *count = n;
  *table = entries;
}

void WPR_F_SortCodeTable(int32_t count, WpCodeEntry* table) {
  for (int32_t gap = count / 2; gap > 0; gap /= 2)
    for (int32_t i = gap; i < count; ++i)
      for (int32_t j = i - gap; j >= 0 && table[j].code > table[j + gap].code; j -= gap) {
        WpCodeEntry t = table[j];
        table[j] = table[j + gap];
        table[j + gap] = t;
      }
}

// A table code of WordPerfect 5.1, or -1.
static int32_t findTableCode(uint8_t codeByte, uint8_t group, WpCodeHandler* handler) {
  for (const CodeRow& r : tableRows)
    if (r.group == group && codeByte >= r.first && codeByte <= r.last) return *handler = r.handler, r.length;
  return -1;
}

int32_t WPR_F_FindCode(uint8_t codeByte, uint8_t group, WpCodeHandler* handler, int32_t count,
                       const WpCodeEntry* table) {
  *handler = nullptr;
  if (group == WpCodeTableEndOfLine || group == WpCodeTableEndOfPage) return findTableCode(codeByte, group, handler);
  int32_t low = 0, high = count - 1;
  while (table && low <= high) {
    int32_t mid = (low + high) / 2;
    if (table[mid].code < codeByte) {
      low = mid + 1;
    } else if (table[mid].code > codeByte) {
      high = mid - 1;
    } else {
      // Entries of one code but different groups lie next to each other.
      for (int32_t i = mid; i < count && table[i].code == codeByte; ++i)
        if (table[i].group == group) return *handler = table[i].handler, table[i].length;
      for (int32_t i = mid - 1; i >= 0 && table[i].code == codeByte; --i)
        if (table[i].group == group) return *handler = table[i].handler, table[i].length;
      return -1;
    }
  }
  return -1;
}

// ---- Code records ----

void WPR_F_GetCode(const WpCode* code, uint8_t* record, uint32_t size) {
  uint32_t have = code->codeEnd > code->code ? static_cast<uint32_t>(code->codeEnd - code->code) : 0;
  if (have > size) have = size;
  if (have) std::memcpy(record, code->code, have);
  std::memset(record + have, 0, size - have);
}

uint16_t WPR_F_Word(const uint8_t* record, uint32_t offset) {
  return static_cast<uint16_t>(record[offset] | record[offset + 1] << 8);
}
int16_t WPR_F_Signed(const uint8_t* record, uint32_t offset) { return static_cast<int16_t>(WPR_F_Word(record, offset)); }

// ---- Node routines ----

// ---- Release ----

enum : int32_t { SmallTreeHeight = 12 };

// True when the tree below node is at most height levels high.
static bool smallTree(const CtmNode* node, int32_t height) {
  if (!node) return true;
  if (height <= 0) return false;
  if (!smallTree(node->subTree, height - 1)) return false;
  if (node->opcode == CtmOpBlock && node->object)
    for (const CtmEntry* e = static_cast<const CtmBlock*>(node->object)->head; e; e = e->next)
      if (!smallTree(e->node, height - 1)) return false;
  return true;
}

static void freeSmall(CnvContext* context, CtmNode* node) {
  if (!node) return;
  freeSmall(context, node->subTree);
  if (node->opcode == CtmOpBlock && node->object)
    for (CtmEntry* e = static_cast<CtmBlock*>(node->object)->head; e; e = e->next) {
      CtmNode* entry = e->node;
      e->node = nullptr;
      freeSmall(context, entry);
    }
  CTM_F_DisposeElement(context, node);
}

// The small trees the reader frees itself (current nodes, attribute chains, empty paragraphs) are freed
// node by node, which needs no memory; larger ones go to the tree manager.
void WPR_F_Free(CnvContext* context, CtmNode* node) {
  if (!node) return;
  if (smallTree(node, SmallTreeHeight))
    freeSmall(context, node);
  else
    CTM_F_DisposeTree(context, node);
}

// A node that no block took (memory ran out for its entry) is freed, so nothing is left unreachable.
bool WPR_F_AppendTo(CnvContext* context, CtmNode* block, CtmNode* node) {
  if (!node) return false;
  // While the block grows, the node is the state's: a fatal message there unwinds to the release callback.
  auto* state = static_cast<WpState*>(context->readerState);
  if (state) state->pending = node;
  if (block) CTM_F_AppendBlock(context, block, node);
  if (state) state->pending = nullptr;
  if (block && node->superTree == block) return true;
  WPR_F_Free(context, node);
  return false;
}

// A node made where there is no block to take it (in the initial codes, say) is freed at once.
bool WPR_F_Append(CnvContext* context, WpState* state, CtmNode* node) {
  return WPR_F_AppendTo(context, state->currentBlock, node);
}

CtmNode* WPR_F_NewText(CnvContext* context, const uint8_t* bytes, int32_t n) {
  return CTM_F_CreateTextCopyN(context, reinterpret_cast<const char*>(bytes), n);
}

static CtmNode* copyKind(CnvContext* context, CtmNode* node, int16_t opcode) {
  if (!node || node->opcode != opcode) return node;
  return CTM_F_CopyElement(context, node);
}

CtmNode* WPR_F_CopyEnhancement(CnvContext* context, CtmNode* node) { return copyKind(context, node, CtmOpEnhancement); }
CtmNode* WPR_F_CopyFont(CnvContext* context, CtmNode* node) { return copyKind(context, node, CtmOpFont); }
CtmNode* WPR_F_CopyParagraph(CnvContext* context, CtmNode* node) { return copyKind(context, node, CtmOpParagraph); }

// The stops of the copy are those of the node itself, so a tab set with unused positions keeps its stops in order.
CtmNode* WPR_F_CopyTabLayout(CnvContext* context, WpState*, CtmNode* node) {
  return copyKind(context, node, CtmOpTabLayout);
}

enum : int32_t { WpWindowGap = 12000 };  // space between a header or footer and the text, in 1/1000 point

CtmNode* WPR_F_CopyPageLayout(CnvContext* context, WpState* state, CtmNode* node) {
  if (!node || node->opcode != CtmOpPageLayout) return node;
  CtmNode* copy = CTM_F_CopyElement(context, node);
  auto* o = copy ? static_cast<CtmPageLayout*>(copy->object) : nullptr;
  if (!o) return copy;
  if (state->headerExtent) {
    o->textHeight -= state->headerExtent + WpWindowGap;
    o->topMargin += state->headerExtent + WpWindowGap;
  }
  if (state->footerExtent) o->textHeight -= state->footerExtent + WpWindowGap;
  return copy;
}

void WPR_F_StartParagraph(CnvContext* context, WpState* state, CtmNode* block) {
  if (state->currentText || !block) return;
  CtmNode* font = WPR_F_CopyFont(context, state->curNode[WpCurFont]);
  if (!WPR_F_AppendTo(context, block, font)) return;
  CtmNode* last = font;
  int32_t n = state->enhBlock ? CTM_F_BlockLength(context, state->enhBlock) : 0;
  for (int32_t i = 0; i < n; ++i) {
    CtmNode* enh = WPR_F_CopyEnhancement(context, CTM_F_BlockElement(context, state->enhBlock, i));
    if (!enh) continue;
    CTM_F_EntrySubTree(context, last, enh);
    last = enh;
  }
  CtmNode* content = CTM_F_CreateBlock(context, CtmBlkCompound);
  if (!content) return;
  CTM_F_EntrySubTree(context, last, content);
  state->currentBlock = content;
}

// ---- Default nodes ----

// Frees the node that held a slot before and puts the new one in.
static CtmNode* setCurrent(CnvContext* context, WpState* state, WpCurrent slot, CtmNode* node, bool freeOld) {
  if (freeOld && state->curNode[slot]) WPR_F_Free(context, state->curNode[slot]);
  state->curNode[slot] = node;
  state->curObj[slot] = node ? node->object : nullptr;
  return node;
}

enum : int32_t {
  WpDefaultLanguage = CtmLangAmericanEnglish,
  WpPageHeight = 792000,
  WpPageWidth = 612000,
  WpTopMargin = 72000,
  WpTextHeight = 648000,
  WpColumnSpacing = 35400,
  WpLineNumberDistance = 28000,
  WpLineNumberStep = 50,
  WpTabSpacing = 32000,
  WpParagraphIndent = 69000,
  WpDefaultLeading = 13200,
  WpDefaultFontSize = 12000,
};

CtmNode* WPR_F_DefaultLanguage(CnvContext* context, WpState* state) {
  return setCurrent(context, state, WpCurLang, CTM_F_CreateLanguage(context, nullptr, WpDefaultLanguage), false);
}

CtmNode* WPR_F_DefaultPageLayout(CnvContext* context, WpState* state) {
  CtmNode* node = CTM_F_CreatePageLayout(context, nullptr, WpPageHeight, WpPageWidth, 0, WpTopMargin, WpTextHeight,
                                         WpPageWidth);
  if (auto* o = node ? static_cast<CtmPageLayout*>(node->object) : nullptr) {
    o->columns = 1;
    o->lineNumberStart = 1;
    o->lineNumberStep = WpLineNumberStep;
    o->gutter = 0;
    o->columnSpacing = WpColumnSpacing;
    o->lineNumberDistance = WpLineNumberDistance;
    o->pageKind = 1;
    o->pageFlags = 0;
    o->orientation = 0;
  }
  return setCurrent(context, state, WpCurPage, node, false);
}

CtmNode* WPR_F_DefaultTabLayout(CnvContext* context, WpState* state) {
  CtmPageLayout* page = WPR_F_CurPage(state);
  int32_t width = page ? page->pageWidth : WpPageWidth;
  int32_t count = width > 0 ? width / WpTabSpacing : 0;
  if (count > WpTabStops) count = WpTabStops;
  CtmNode* node = CTM_F_CreateTabLayout(context, count, nullptr, state->alignChars);
  for (int32_t i = 0; i < WpTabStops; ++i) {
    state->tabPos[i] = i < count ? i * WpTabSpacing : -1;
    state->tabKind[i] = CtmAlignLeft;
    state->tabLeader[i] = ' ';
  }
  for (int32_t i = 0; node && i < count; ++i) CTM_F_SetTab(context, node, i, i * WpTabSpacing, CtmAlignLeft, ' ');
  return setCurrent(context, state, WpCurTab, node, false);
}

CtmNode* WPR_F_DefaultEnhancement(CnvContext* context, WpState* state) {
  return setCurrent(context, state, WpCurEnh, CTM_F_CreateEnhancement(context, nullptr, CtmEnhPlain), false);
}

CtmNode* WPR_F_DefaultParagraph(CnvContext* context, WpState* state) {
  CtmNode* node = CTM_F_CreateParagraph(context, nullptr);
  if (auto* o = node ? static_cast<CtmParagraph*>(node->object) : nullptr) {
    o->rightIndent = o->leftIndent = WpParagraphIndent;
    o->firstIndent = 0;
    o->leading = WpDefaultLeading;
    o->spaceBefore = o->spaceAfter = 0;
    o->alignment = CtmAlignJustified;
    o->keepLines = 0;
    o->paragraphKind = 0;
    o->flags = CtmParaAutoLeading;
  }
  for (auto& entry : state->indentStack) entry[0] = entry[1] = WpParagraphIndent;
  return setCurrent(context, state, WpCurPara, node, false);
}

CtmNode* WPR_F_DefaultFont(CnvContext* context, WpState* state) {
  return setCurrent(context, state, WpCurFont,
                    CTM_F_CreateFont(context, nullptr, WpDefaultFontSize, state->defaultPsFont, 0, 0), false);
}
