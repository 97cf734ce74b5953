// Word 5 reader: builds the tree of sections, paragraphs, character runs, special characters, running heads, footnotes and pictures.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <strings.h>

#include "allg/cbo.h"
#include "w5/w5p_int.h"
#include "w5/w5u.h"

static const char pageLabel[] = "VnDrSeite";
static const char pageNumberFont[] = "Courier";

// Twips and half points into thousandths of a point.
enum : int32_t { TwipsToTree = 50, HalfPointsToTree = 500 };
// The page-number window and running heads, in thousandths of a point.
enum : int32_t {
  PageNumberHeight = 12000, PageNumberWidth = 48000, PageNumberSize = 12000, HeadGap = 3000, HeadLeft = 28000,
};
enum : int16_t { RoleHeader = 1, RoleFooter = 2 };
enum : int16_t { KindAll = 1, KindOdd = 2, KindEven = 3, KindFirst = 4 };
enum : int32_t { RootTabStops = 20 };

// Section start kinds into page kinds: continuous and column starts set none, a new page is all pages,
// an even page starts on the left (3) and an odd page on the right (2).
static const int16_t startKinds[8] = {5, 5, 1, 3, 2, 5, 5, 5};
// Paragraph alignments: left, centred, right, justified.
static const int16_t paraAlignments[4] = {CtmAlignLeft, CtmAlignCentred, CtmAlignRight, CtmAlignJustified};
// Tab alignments: left, centred, right, decimal.
static const int16_t tabAlignments[4] = {CtmAlignLeft, CtmAlignCentred, CtmAlignRight, CtmAlignDecimal};
// Tab leaders: blank, dots, hyphens, underline.
static const uint8_t tabLeaders[4] = {0, '.', '-', '_'};

bool W5P_F_AppendTo(CnvContext* c, W5pState* s, CtmNode* block, CtmNode* node) {
  if (!node) return false;
  s->placing = node;
  if (block) CTM_F_AppendBlock(c, block, node);
  s->placing = nullptr;
  if (block && node->superTree == block) return true;
  CTM_F_DisposeTree(c, node);
  return false;
}

bool W5P_F_Below(CnvContext* c, W5pState* s, CtmNode* parent, CtmNode* child) {
  if (!child) return false;
  s->placing = child;
  if (parent) CTM_F_EntrySubTree(c, parent, child);
  s->placing = nullptr;
  if (parent && parent->subTree == child) return true;
  CTM_F_DisposeTree(c, child);
  return false;
}

// A new empty content block below parent, or null.
static CtmNode* blockBelow(CnvContext* c, W5pState* s, CtmNode* parent) {
  CtmNode* block = CTM_F_CreateBlock(c, CtmBlkCompound);
  return W5P_F_Below(c, s, parent, block) ? block : nullptr;
}

static uint32_t sepWord(const W5pSection& sec, uint32_t field) { return W5P_F_Word(sec.sep + field); }
static int32_t twips(uint32_t value) { return static_cast<int32_t>(value) * TwipsToTree; }
static int32_t signedTwips(const uint8_t* record, uint32_t field) {
  return static_cast<int16_t>(W5P_F_Word(record + field)) * TwipsToTree;
}

W5pSection* W5P_F_FindSection(CnvContext*, W5pState* s, int32_t position) {
  int32_t lo = 0, hi = s->sectionCount - 1, found = -1;
  while (lo <= hi) {
    int32_t mid = lo + (hi - lo) / 2;
    if (s->sections[mid].start < position || mid == 0) {
      found = mid;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return found >= 0 ? &s->sections[found] : nullptr;
}

// ---- Sections ----

static void fillPageLayout(CtmNode* node, const W5pSection& sec) {
  auto* o = static_cast<CtmPageLayout*>(node->object);
  if (!o) return;
  o->columns = sec.sep[W5SepColumns];
  o->lineNumberStart = 1;
  o->lineNumberStep = static_cast<int8_t>(sec.sep[W5SepLineStep]);
  o->gutter = twips(sepWord(sec, W5SepGutter));
  o->columnSpacing = twips(sepWord(sec, W5SepColumnSpacing));
  o->lineNumberDistance = twips(sepWord(sec, W5SepLineDistance));
  o->pageKind = startKinds[sec.sep[W5SepStart] & W5SepKindMask];
  if (sec.sep[W5SepFlags] & W5SepRestartLines) o->pageFlags |= CtmPageRestartLineNumbers;
}

static CtmNode* newPageLayout(CnvContext* c, const W5pSection& sec) {
  return CTM_F_CreatePageLayout(c, nullptr, twips(sepWord(sec, W5SepPageHeight)), twips(sepWord(sec, W5SepPageWidth)),
                                twips(sepWord(sec, W5SepLeftMargin)), twips(sepWord(sec, W5SepTopMargin)),
                                twips(sepWord(sec, W5SepTextHeight)), twips(sepWord(sec, W5SepTextWidth)));
}

// The page-number window: a header or footer by where the number stands, with the number in Courier.
static void pageNumberWindow(CnvContext* c, W5pState* s, W5pSection& sec, CtmNode* pageBlock) {
  uint32_t top = sepWord(sec, W5SepPageNumberTop);
  int16_t role = top > sepWord(sec, W5SepPageHeight) / 2 ? RoleFooter : RoleHeader;
  CtmNode* window = CTM_F_CreateWindow(c, nullptr, twips(sepWord(sec, W5SepPageNumberLeft)), twips(top),
                                       PageNumberHeight, PageNumberWidth, 0, role, KindAll);
  if (!W5P_F_AppendTo(c, s, pageBlock, window)) return;
  sec.pageNumberWindow = window;
  CtmNode* body = blockBelow(c, s, window);
  // Placing into no block gives the node back, so nothing made here is left unplaced.
  CtmNode* para = CTM_F_CreateParagraph(c, nullptr);
  if (!W5P_F_AppendTo(c, s, body, para)) return;
  CtmNode* paraBlock = blockBelow(c, s, para);
  CtmNode* font = CTM_F_CreateFont(c, nullptr, PageNumberSize, pageNumberFont, 0, 0);
  if (!W5P_F_AppendTo(c, s, paraBlock, font)) return;
  CtmNode* fontBlock = blockBelow(c, s, font);
  int16_t style = static_cast<int16_t>((sec.sep[W5SepStart] >> W5SepFormatShift) & W5SepFormatMask);
  if (style > CtmNumLowerLetters) style = CtmNumArabic;
  if (fontBlock) W5P_F_AppendTo(c, s, fontBlock, CTM_F_CreateVarRef(c, nullptr, 0, CtmVarPageNumber, style, 0));
}

// Puts a Page block into the section's content, whose SubTree takes the section's later paragraphs.
static bool startPageBlock(CnvContext* c, W5pState* s, W5pSection& sec) {
  CtmNode* pageBlock = CTM_F_CreatePageBlock(c, nullptr);
  if (!W5P_F_AppendTo(c, s, sec.block, pageBlock)) return false;
  CtmNode* content = blockBelow(c, s, pageBlock);
  if (!content) return false;
  sec.block = content;
  sec.pageBlock = pageBlock;
  sec.bodySince = 0;
  if (!sec.firstPageBlock) {
    sec.firstPageBlock = pageBlock;
    if (sec.pageNumbers) pageNumberWindow(c, s, sec, pageBlock);
  }
  return true;
}

static int16_t buildSections(CnvContext* c, W5pState* s) {
  CtmNode* tabs = CTM_F_CreateTabLayout(c, RootTabStops, nullptr, W5P_F_DecimalChar(c));
  if (!W5P_F_Below(c, s, s->root, tabs)) return SevFatal;
  int32_t step = twips(s->tabWidth);
  for (int32_t i = 0; i < RootTabStops; ++i) CTM_F_SetTab(c, tabs, i, step * (i + 1), CtmAlignLeft, 0);
  CtmNode* holder = nullptr;
  if (s->sectionCount > 1) {
    holder = blockBelow(c, s, tabs);
    if (!holder) return SevFatal;
  }
  for (int32_t i = 0; i < s->sectionCount; ++i) {
    W5pSection& sec = s->sections[i];
    CtmNode* page = newPageLayout(c, sec);
    if (!(holder ? W5P_F_AppendTo(c, s, holder, page) : W5P_F_Below(c, s, tabs, page))) return SevFatal;
    fillPageLayout(page, sec);
    CTM_F_ReplaceLabel(c, page, pageLabel);
    sec.pageLayout = page;
    sec.block = blockBelow(c, s, page);
    if (!sec.block) return SevFatal;
    sec.pageNumbers = (sec.sep[W5SepFlags] & W5SepPageNumbers) ? 1 : 0;
    if (sec.pageNumbers && !startPageBlock(c, s, sec)) return SevFatal;
  }
  return 0;
}

// ---- Running heads ----

static CtmWindow* windowOf(CtmNode* node) {
  return node && node->opcode == CtmOpWindow ? static_cast<CtmWindow*>(node->object) : nullptr;
}

static int16_t headKind(uint8_t code) {
  bool odd = code & W5HeadOdd, even = code & W5HeadEven;
  if (odd && even) return KindAll;
  if (odd) return KindOdd;
  if (even) return KindEven;
  return KindFirst;
}

// The body block of the window that takes a running-head paragraph, made when the Page block has none.
// The page-number window stands where the number is printed, so running heads do not join it.
static CtmNode* windowFor(CnvContext* c, W5pState* s, W5pSection& sec, const uint8_t* pap) {
  uint8_t code = pap[W5PapRunningHead];
  bool header = !(code & W5HeadFooter);
  int16_t role = header ? RoleHeader : RoleFooter;
  int16_t kind = headKind(code);
  if ((code & W5HeadFirst) && kind < KindFirst) (header ? sec.headerFirst : sec.footerFirst) = kind;
  CtmNode* pageBlock = sec.pageBlock;
  for (int32_t i = 0; i < CTM_F_BlockLength(c, pageBlock); ++i) {
    CtmNode* node = CTM_F_BlockElement(c, pageBlock, i);
    CtmWindow* w = windowOf(node);
    if (w && node != sec.pageNumberWindow && node->subTree && node->subTree->opcode == CtmOpBlock && w->role == role &&
        w->pageKind == kind)
      return node->subTree;
  }
  int32_t vertical = twips(sepWord(sec, header ? W5SepHeaderPos : W5SepFooterPos));
  int32_t height = twips(sepWord(sec, header ? W5SepTopMargin : W5SepPageHeight)) - vertical - HeadGap;
  int32_t horizontal = (pap[W5PapFlags] & W5PapLeftMarginHead) ? twips(sepWord(sec, W5SepLeftMargin)) : HeadLeft;
  CtmNode* window = CTM_F_CreateWindow(c, nullptr, horizontal, vertical, height, twips(sepWord(sec, W5SepTextWidth)), 0,
                                       role, kind);
  if (!W5P_F_AppendTo(c, s, pageBlock, window)) return nullptr;
  return blockBelow(c, s, window);
}

// Inserts a copy of the Page block's entry at index, with page kind 4, at insertAt.
static void firstPageCopy(CnvContext* c, W5pState* s, CtmNode* pageBlock, CtmNode* source, int32_t insertAt,
                          bool emptyBody) {
  CtmNode* copy = emptyBody ? CTM_F_CopyElement(c, source) : CTM_F_CopyTree(c, source);
  if (!copy) return;
  if (CtmWindow* w = windowOf(copy)) w->pageKind = KindFirst;
  s->placing = copy;
  CTM_F_InsertBlock(c, pageBlock, copy, insertAt);
  s->placing = nullptr;
  if (copy->superTree != pageBlock) {
    CTM_F_DisposeTree(c, copy);
    return;
  }
  if (emptyBody) W5P_F_Below(c, s, copy, CTM_F_CreateEmpty(c));
}

// The first window of the block with the role and kind (role 0: any), and its index; the page-number
// window is found only as any window.
static CtmNode* findWindow(CnvContext* c, const W5pSection& sec, int16_t role, int16_t kind, int32_t* index) {
  CtmNode* pageBlock = sec.firstPageBlock;
  for (int32_t i = 0; i < CTM_F_BlockLength(c, pageBlock); ++i) {
    CtmNode* node = CTM_F_BlockElement(c, pageBlock, i);
    CtmWindow* w = windowOf(node);
    if (w && (role == 0 || (node != sec.pageNumberWindow && w->role == role && w->pageKind == kind))) {
      *index = i;
      return node;
    }
  }
  return nullptr;
}

// The first page shows the running heads that have the first-page bit, and none of the others.
static void finishHeadings(CnvContext* c, W5pState* s, W5pSection& sec) {
  CtmNode* pageBlock = sec.firstPageBlock;
  if (!pageBlock || (sec.headerFirst == KindAll && sec.footerFirst == KindAll)) return;
  int32_t index = 0;
  if (sec.pageNumbers) {
    if (CtmNode* first = findWindow(c, sec, 0, 0, &index)) firstPageCopy(c, s, pageBlock, first, index + 1, false);
  }
  const int16_t fields[2][2] = {{RoleHeader, sec.headerFirst}, {RoleFooter, sec.footerFirst}};
  for (const auto& field : fields) {
    if (field[1] < KindAll || field[1] >= KindFirst) continue;
    if (CtmNode* w = findWindow(c, sec, field[0], field[1], &index))
      firstPageCopy(c, s, pageBlock, w, index + 1, false);
  }
  if (sec.headerFirst == 0 && sec.footerFirst == 0 && !sec.pageNumbers) {
    // A first-page window of its own (a running head with only the first-page bit) needs no blank one.
    for (int32_t i = 0; i < CTM_F_BlockLength(c, pageBlock); ++i) {
      CtmWindow* w = windowOf(CTM_F_BlockElement(c, pageBlock, i));
      if (w && w->pageKind == KindFirst) return;
    }
    if (CtmNode* first = findWindow(c, sec, 0, 0, &index)) firstPageCopy(c, s, pageBlock, first, index, true);
  }
}

// ---- Paragraphs ----

static void fillParagraph(CtmNode* node, const uint8_t* pap) {
  auto* o = static_cast<CtmParagraph*>(node->object);
  if (!o) return;
  o->rightIndent = signedTwips(pap, W5PapRightIndent);
  o->leftIndent = signedTwips(pap, W5PapLeftIndent);
  o->firstIndent = signedTwips(pap, W5PapFirstIndent);
  int16_t spacing = static_cast<int16_t>(W5P_F_Word(pap + W5PapLineSpacing));
  // Automatic spacing follows the fonts of the line: no measure, only the flag.
  if (spacing == W5AutoLineSpacing)
    o->flags |= CtmParaAutoLeading;
  else
    o->leading = spacing * TwipsToTree;
  o->spaceBefore = signedTwips(pap, W5PapSpaceBefore);
  o->spaceAfter = signedTwips(pap, W5PapSpaceAfter);
  uint8_t flags = pap[W5PapFlags];
  o->alignment = paraAlignments[flags & W5PapAlignMask];
  o->flags |= static_cast<uint16_t>(((flags >> W5PapFlagShift) & W5PapFlagMask) << 1);
}

// The paragraph's own tab stops, or null when it has none.
static CtmNode* paragraphTabs(CnvContext* c, W5pState* s, CtmNode* para, const uint8_t* pap) {
  int32_t n = 0;
  // A list of 20 stops needs no terminating 0.
  for (uint32_t i = 0; i < W5TabStops; ++i) {
    const uint8_t* tab = pap + W5PapTabs + i * W5TabSize;
    if (W5P_F_Word(tab + W5TabPosition) == 0) break;
    if ((tab[W5TabFlags] & W5TabAlignMask) <= W5TabDecimal) ++n;
  }
  if (n == 0) return nullptr;
  CtmNode* tabs = CTM_F_CreateTabLayout(c, n, nullptr, W5P_F_DecimalChar(c));
  if (!W5P_F_Below(c, s, para, tabs)) return nullptr;
  int32_t k = 0;
  for (uint32_t i = 0; i < W5TabStops && k < n; ++i) {
    const uint8_t* tab = pap + W5PapTabs + i * W5TabSize;
    uint16_t position = W5P_F_Word(tab + W5TabPosition);
    if (position == 0) break;
    uint8_t alignment = tab[W5TabFlags] & W5TabAlignMask;
    if (alignment > W5TabDecimal) continue;  // an ignored stop
    uint8_t leader = (tab[W5TabFlags] >> W5TabLeaderShift) & W5TabLeaderMask;
    CTM_F_SetTab(c, tabs, k++, twips(position), tabAlignments[alignment], leader < 4 ? tabLeaders[leader] : 0);
  }
  return tabs;
}

// Where a paragraph's text ends: before its last character (the line feed of its mark), without the
// carriage returns and line feeds before it.
static int32_t textEndOf(const W5pState* s, const W5pParagraph& p) {
  int32_t end = p.end - 1;
  while (end > p.start && (s->pages[end - 1] == W5ChReturn || s->pages[end - 1] == W5ChLineFeed)) --end;
  return end > p.start ? end : p.start;
}

// The run that holds a position, or -1.
static int32_t runAt(const W5pState* s, int32_t position) {
  int32_t lo = 0, hi = s->runCount - 1, found = -1;
  while (lo <= hi) {
    int32_t mid = lo + (hi - lo) / 2;
    if (s->runs[mid].start <= position) {
      found = mid;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return found;
}

// The Font and Enhancement chain of a run below block; returns the block that takes the run's nodes.
static CtmNode* attributeChain(CnvContext* c, W5pState* s, CtmNode* block, const uint8_t* chp) {
  uint8_t style = chp[W5ChpStyle];
  CtmNode* font = CTM_F_CreateFont(c, nullptr, chp[W5ChpSize2] * HalfPointsToTree,
                                   W5P_F_FontName(s, static_cast<uint8_t>(style >> W5ChpFontShift)),
                                   style & W5ChpBold, (style & W5ChpItalic) ? 1 : 0);
  if (!W5P_F_AppendTo(c, s, block, font)) return nullptr;
  int16_t codes[6];
  int n = 0;
  int8_t position = static_cast<int8_t>(chp[W5ChpPosition]);
  if (position > 0) codes[n++] = CtmEnhSuperscript;
  if (position < 0) codes[n++] = CtmEnhSubscript;
  uint8_t lines = chp[W5ChpLines];
  if (lines & W5ChpUnderline) codes[n++] = CtmEnhUnderline;
  if (lines & W5ChpDoubleUnderline) codes[n++] = CtmEnhDoubleUnderline;
  if (lines & W5ChpStrike) codes[n++] = CtmEnhStrikeThrough;
  uint8_t caps = (lines >> W5ChpCapsShift) & W5ChpCapsMask;
  if (caps) codes[n++] = caps == W5CapsSmall ? CtmEnhSmallCapitals : CtmEnhCapitals;
  if (lines & W5ChpHidden) codes[n++] = CtmEnhHidden;
  CtmNode* above = font;
  for (int i = 0; i < n; ++i) {
    CtmNode* enhancement = CTM_F_CreateEnhancement(c, nullptr, codes[i]);
    if (!W5P_F_Below(c, s, above, enhancement)) return nullptr;
    above = enhancement;
  }
  return blockBelow(c, s, above);
}

// ---- Pictures ----

static char* trim(char* text) {
  while (*text == ' ' || *text == '\t') ++text;
  char* end = text + std::strlen(text);
  while (end > text && (end[-1] == ' ' || end[-1] == '\t')) *--end = '\0';
  return text;
}

static const char* formatName(const char* written) {
  if (!strcasecmp(written, "TIF") || !strcasecmp(written, "TIFF")) return "TIFF";
  if (!strcasecmp(written, "PS") || !strcasecmp(written, "EPS") || !strcasecmp(written, "PostScript")) return "EPS";
  if (!strcasecmp(written, "PCX")) return "PCX";
  return written;
}

enum : int32_t { PictureFields = 4, PictureMarkLength = 3 };

// The Image node of a hidden ".Z." paragraph: file, width, height and format; null when it is no picture.
static CtmNode* picture(CnvContext* c, W5pState* s, const W5pParagraph& p, int32_t textEnd) {
  int32_t r = runAt(s, p.start);
  if (r < 0 || !(s->runs[r].chp[W5ChpLines] & W5ChpHidden)) return nullptr;
  const uint8_t* text = s->pages + p.start;
  int32_t length = textEnd - p.start;
  if (length < PictureMarkLength || text[0] != '.' || std::toupper(text[1]) != 'Z' || text[2] != '.') return nullptr;
  int32_t n = length - PictureMarkLength;
  s->pictureText = static_cast<char*>(CBO_F_Malloc(c, CBO_POS(FacW5P), static_cast<uint32_t>(n + 1)));
  if (!s->pictureText) return nullptr;
  std::memcpy(s->pictureText, text + PictureMarkLength, static_cast<size_t>(n));
  s->pictureText[n] = '\0';
  char* fields[PictureFields] = {};
  int32_t count = 0;
  char* cursor = s->pictureText;
  while (count < PictureFields) {
    fields[count++] = cursor;
    char* end = std::strpbrk(cursor, ";\r");
    if (!end) break;
    *end = '\0';
    cursor = end + 1;
  }
  CtmNode* image = nullptr;
  if (count == PictureFields) {
    char* path = trim(fields[0]);
    // Only the last component of the path names the file, so that no document reaches another directory.
    char* name = path;
    for (char* q = path; *q; ++q)
      if (*q == '\\' || *q == ':' || *q == '/') name = q + 1;
    int32_t width = W5U_F_ParseMeasure(trim(fields[1]));
    int32_t height = W5U_F_ParseMeasure(trim(fields[2]));
    image = CTM_F_CreateImageCopy(c, name, formatName(trim(fields[3])), height, width, 0);
  }
  s->pictureText = static_cast<char*>(CBO_F_Free(c, s->pictureText, W5P_SOURCE, __LINE__));
  return image;
}

// ---- Paragraph content ----

// Walks a paragraph's text, handing out text, special-character nodes and footnotes.
struct Emitter {
  CnvContext* c;
  W5pState* s;
  CtmNode* paragraphBlock;
  int32_t special;  // next special record
  int32_t skip;     // the text before this position was taken by a node
  int32_t note;     // next footnote, in the order of references
  int32_t noteEnd;  // footnotes inserted inside the text end before this one
};

static void buildParagraph(CnvContext* c, W5pState* s, int32_t index, CtmNode* block);

static int32_t noteInsertion(const Emitter& e) {
  return e.note < e.noteEnd ? e.s->footnotes[e.s->noteOrder[e.note]].reference + 1 : INT32_MAX;
}

// A Footnote node holding the paragraphs of the note's text, moved from where they stood.
static void emitNote(Emitter& e, CtmNode* into, int32_t n) {
  const W5pFootnote& f = e.s->footnotes[n];
  CtmNode* note = CTM_F_CreateFootnote(e.c, nullptr);
  if (!W5P_F_AppendTo(e.c, e.s, into, note)) return;
  CtmNode* block = blockBelow(e.c, e.s, note);
  for (int32_t p = f.first; block && p <= f.last && !W5P_F_Failed(e.c); ++p) buildParagraph(e.c, e.s, p, block);
}

static void emitText(Emitter& e, CtmNode* into, int32_t from, int32_t to) {
  if (to <= from) return;
  W5P_F_AppendTo(e.c, e.s, into,
                 CTM_F_CreateTextCopyN(e.c, reinterpret_cast<const char*>(e.s->pages + from), to - from));
}

static bool isMarker(int16_t kind) { return kind == W5SpMarker4 || kind == W5SpMarker8 || kind == W5SpMarker16; }

// Text positions [a, b) into the block into.
static void emitRange(Emitter& e, CtmNode* into, int32_t a, int32_t b) {
  W5pState* s = e.s;
  int32_t pos = std::max(a, e.skip);
  while (!W5P_F_Failed(e.c)) {
    // A marker character stays in the text as its replacement, so it does not cut the text.
    while (e.special < s->specialCount &&
           (s->specials[e.special].position < pos || isMarker(s->specials[e.special].kind)))
      ++e.special;
    int32_t specialAt = e.special < s->specialCount ? s->specials[e.special].position : INT32_MAX;
    int32_t noteAt = noteInsertion(e);
    int32_t next = std::min(specialAt, noteAt);
    if (next >= b) break;
    if (next > pos) {
      emitText(e, into, pos, next);
      pos = next;
    }
    if (noteAt <= specialAt) {
      emitNote(e, into, s->noteOrder[e.note++]);
      continue;
    }
    const W5pSpecial& special = s->specials[e.special++];
    W5P_F_AppendTo(e.c, s, into, W5P_F_SpecialNode(e.c, s, &special));
    pos = special.position + special.count;
    e.skip = pos;
  }
  if (pos < b) emitText(e, into, pos, b);
}

// The text of [a, b) is all taken by a node before it, and no note goes there.
static bool nothingIn(const Emitter& e, int32_t a, int32_t b) { return std::max(a, e.skip) >= b && noteInsertion(e) >= b; }

static void emitRuns(Emitter& e, int32_t start, int32_t textEnd) {
  W5pState* s = e.s;
  int32_t r = runAt(s, start);
  if (r < 0) {
    // Text before the first character run has no attributes of its own.
    int32_t end = s->runCount > 0 ? std::min(textEnd, s->runs[0].start) : textEnd;
    emitRange(e, e.paragraphBlock, start, end);
    r = 0;
  }
  for (; r < s->runCount && s->runs[r].start < textEnd && !W5P_F_Failed(e.c); ++r) {
    int32_t a = std::max(s->runs[r].start, start);
    int32_t b = std::min(s->runs[r].end, textEnd);
    if (b <= a || nothingIn(e, a, b)) continue;
    CtmNode* into = attributeChain(e.c, s, e.paragraphBlock, s->runs[r].chp);
    if (into) emitRange(e, into, a, b);
  }
}

// The first footnote whose reference is at or after the position.
static int32_t firstNote(const W5pState* s, int32_t position) {
  int32_t lo = 0, hi = s->footnoteCount;
  while (lo < hi) {
    int32_t mid = lo + (hi - lo) / 2;
    if (s->footnotes[s->noteOrder[mid]].reference < position)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

// The first special record at or after the position.
static int32_t firstSpecial(const W5pState* s, int32_t position) {
  int32_t lo = 0, hi = s->specialCount;
  while (lo < hi) {
    int32_t mid = lo + (hi - lo) / 2;
    if (s->specials[mid].position < position)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

static void paragraphContent(CnvContext* c, W5pState* s, const W5pParagraph& p, CtmNode* para) {
  int32_t textEnd = textEndOf(s, p);
  int32_t notes = firstNote(s, p.start), notesEnd = notes;
  while (notesEnd < s->footnoteCount && s->footnotes[s->noteOrder[notesEnd]].reference < p.end) ++notesEnd;
  if (textEnd == p.start && notes == notesEnd) {
    W5P_F_Below(c, s, para, CTM_F_CreateEmpty(c));
    return;
  }
  CtmNode* image = picture(c, s, p, textEnd);
  s->pending = image;
  CtmNode* tabs = image ? nullptr : paragraphTabs(c, s, para, p.pap);
  CtmNode* block = blockBelow(c, s, tabs ? tabs : para);
  s->pending = nullptr;
  if (!block) {
    if (image) CTM_F_DisposeTree(c, image);
    return;
  }
  Emitter e{c, s, block, firstSpecial(s, p.start), p.start, notes, notes};
  // Notes whose mark ends the text follow it; the others go in after their mark.
  while (e.noteEnd < notesEnd && s->footnotes[s->noteOrder[e.noteEnd]].reference + 1 < textEnd) ++e.noteEnd;
  if (image)
    W5P_F_AppendTo(c, s, block, image);
  else
    emitRuns(e, p.start, textEnd);
  for (int32_t n = e.note; n < notesEnd && !W5P_F_Failed(c); ++n) emitNote(e, block, s->noteOrder[n]);
}

// A paragraph (below a HeaderLevel node when it has an outline level) appended to block.
static void buildParagraph(CnvContext* c, W5pState* s, int32_t index, CtmNode* block) {
  const W5pParagraph& p = s->paragraphs[index];
  int32_t level = p.pap[W5PapOutline] & W5PapOutlineMask;
  CtmNode* para = CTM_F_CreateParagraph(c, nullptr);
  if (level) {
    // The paragraph is pending while its heading is made and placed, so a failure there does not lose it.
    s->pending = para;
    CtmNode* heading = CTM_F_CreateHeaderLevel(c, nullptr, level);
    bool placed = W5P_F_AppendTo(c, s, block, heading);
    s->pending = nullptr;
    if (!placed) {
      if (para) CTM_F_DisposeTree(c, para);
      return;
    }
    if (!W5P_F_Below(c, s, heading, para)) return;
  } else if (!W5P_F_AppendTo(c, s, block, para)) {
    return;
  }
  fillParagraph(para, p.pap);
  paragraphContent(c, s, p, para);
}

static int16_t buildParagraphs(CnvContext* c, W5pState* s) {
  for (int32_t i = 0; i < s->paragraphCount && !W5P_F_Failed(c); ++i) {
    const W5pParagraph& p = s->paragraphs[i];
    // A note's paragraphs are built where its reference stands.
    if (p.footnote) continue;
    W5pSection* sec = W5P_F_FindSection(c, s, p.start);
    if (!sec || !sec->block) return CMS_F_Signal(c, &W5P__NULLPTRENC, "FindSecBlk");
    if (p.pap[W5PapRunningHead] & W5HeadMask) {
      if ((!sec->pageBlock || sec->bodySince) && !startPageBlock(c, s, *sec)) return SevFatal;
      CtmNode* body = windowFor(c, s, *sec, p.pap);
      if (body) buildParagraph(c, s, i, body);
    } else {
      buildParagraph(c, s, i, sec->block);
      sec->bodySince = 1;
    }
  }
  for (int32_t i = 0; i < s->sectionCount && !W5P_F_Failed(c); ++i) finishHeadings(c, s, s->sections[i]);
  return 0;
}

static int16_t orderNotes(CnvContext* c, W5pState* s) {
  if (s->footnoteCount == 0) return 0;
  s->noteOrder = static_cast<int32_t*>(
      CBO_F_Malloc(c, CBO_POS(FacW5P), static_cast<uint32_t>(s->footnoteCount * sizeof(int32_t))));
  if (!s->noteOrder) return SevFatal;
  for (int32_t i = 0; i < s->footnoteCount; ++i) s->noteOrder[i] = i;
  std::stable_sort(s->noteOrder, s->noteOrder + s->footnoteCount,
                   [s](int32_t a, int32_t b) { return s->footnotes[a].reference < s->footnotes[b].reference; });
  return 0;
}

int16_t W5P_F_BuildTree(CnvContext* c, W5pState* s) {
  if (int16_t r = buildSections(c, s)) return r;
  // Each paragraph's text is scanned apart, so no line-drawing run reaches into the next paragraph.
  for (int32_t i = 0; i < s->paragraphCount && !W5P_F_Failed(c); ++i)
    W5P_F_ScanSpecials(c, s, s->paragraphs[i].start, textEndOf(s, s->paragraphs[i]));
  if (int16_t r = orderNotes(c, s)) return r;
  if (int16_t r = buildParagraphs(c, s)) return r;
  return W5P_F_Failed(c) ? SevFatal : 0;
}
