// RTF paragraphs, sections and tables: the paragraph, tab, section and row words and the nodes they end in.
#include <cstring>

#include "rtf/rtp_int.h"

// Turns RTF paragraph, tab, section, header and table words into a document tree. Settings words
// store values in the current group or the shared row; later calls read them when a paragraph,
// cell, table or section is closed. Text gathers in s->content, finished paragraphs in
// s->paraList, cells in s->rowBlock, and a finished section goes below s->root. Opening a table
// sets the two text Blocks aside in a new group, and finishing it puts them back, so a caller must
// read s->group again after a call that may finish a table. Nodes not yet in the tree are parked
// in s->held or s->pending meanwhile.
enum : int16_t { WidowControl = 2, AutoLeadingTwips = 1000 };
// ParagraphTabStops is how many stops a hanging indent without tab words of its own gets;
// BorderRule replaces the default cell border of 1 once a border word follows a side word.
enum : int32_t { ParagraphTabStops = 20, BorderRule = 3 };

void RTP_F_DefaultPara(RtpParaSettings* para) {
  *para = RtpParaSettings{};
  // The leading is filled in although the auto flag is set, so the field holds a usable size until
  // \sl gives one and clears the flag.
  para->object.leading = RtpDefaultFontSize;
  para->object.keepLines = 1;
  para->object.paragraphKind = 1;
  para->object.flags = CtmParaAutoLeading;
}

// With these values the text area is 612000 - 2 * 90000 = 432000 wide and 792000 - 2 * 72000 =
// 648000 high.
void RTP_F_DefaultSect(RtpSectSettings* sect) {
  *sect = RtpSectSettings{};
  sect->headerDistance = sect->footerDistance = 36000;
  sect->columns = 1;
  sect->lineStart = sect->lineStep = 1;
  sect->pageHeight = 792000;
  sect->pageWidth = 612000;
  sect->leftMargin = sect->rightMargin = 90000;
  sect->topMargin = sect->bottomMargin = 72000;
  sect->columnSpacing = 36000;
  sect->lineDistance = 18000;
  sect->breakKind = 1;
}

void RTP_F_DefaultRow(RtpTableRow* row) {
  *row = RtpTableRow{};
  row->reserved1 = row->reserved2 = CtmNotGiven;
  // -1 means that no cell side has been chosen yet, so RTP_F_DoBorder ignores a border word that
  // comes before a side word.
  row->borderCell = -1;
  for (RtpCell& cell : row->cells)
    for (int16_t& border : cell.border) border = 1;
}

// Content that already has a superTree belongs to the tree, so it is just replaced here; freeing
// it would pull it out from under its parent.
void RTP_F_NewContent(CnvContext* context) {
  RtpState* s = RTP_F_State(context);
  // A content Block no paragraph took (its paragraph could not be made) goes with its content.
  if (s->content && !s->content->superTree) RTP_F_FreeNode(context, s->content);
  s->content = CTM_F_CreateBlock(context, CtmBlkCompound);
}

// Climbs to the root of a loose subtree, so that an error path can free a node together with
// whatever was already wrapped around it. Null gives null.
static CtmNode* topOf(CtmNode* node) {
  while (node && node->superTree) node = node->superTree;
  return node;
}

// A null Block counts as empty, so callers can test a Block that was given away or could not be
// made.
static bool hasEntries(CnvContext* context, CtmNode* block) { return block && CTM_F_BlockLength(context, block) > 0; }

// DestRowDone still counts as in the table: a row has ended, but another may follow, and the table
// stays open until something calls RTP_F_FinishTable.
static bool inTable(RtpGroup* g) { return g->destination == DestTable || g->destination == DestRowDone; }

// ---- Paragraphs ----

int16_t RTP_F_DoParagraph(CnvContext* context, const RtpCtlWord* row, int32_t value, char*) {
  RtpState* s = RTP_F_State(context);
  RtpGroup* g = s->group;
  if (g->destination == DestIndex) return g->destination;
  RtpParaSettings& p = g->para;
  CtmParagraph& o = p.object;
  // A word without a number acts as if it had 0, so a bare \li clears the indent and a bare \sl
  // goes back to automatic leading.
  int32_t v = value == CtmMissing32 ? 0 : value;
  switch (row->code) {
    case RcPard:
      p = s->defPara;
      // A paragraph's tab stops go with its other settings.
      g->tabs.count = 0;
      g->tabs.inherited = 0;
      g->tabs.stops[0] = CtmTabStop{0, CtmAlignLeft, static_cast<uint8_t>(' ')};
      break;
    case RcQl: o.alignment = CtmAlignLeft; break;
    case RcQr: o.alignment = CtmAlignRight; break;
    case RcQc: o.alignment = CtmAlignCentred; break;
    case RcQj: o.alignment = CtmAlignJustified; break;
    case RcFi: o.firstIndent = v; break;
    case RcLi: o.leftIndent = v; break;
    case RcRi: o.rightIndent = v; break;
    case RcSb: o.spaceBefore = v; break;
    case RcSa: o.spaceAfter = v; break;
    case RcSl:
      // 1000 twips, and 0, ask for the spacing the font gives.
      if (v == int32_t{AutoLeadingTwips} * RtpTwips || v == 0) {
        o.flags |= CtmParaAutoLeading;
      } else {
        o.flags &= static_cast<uint16_t>(~CtmParaAutoLeading);
        // The sign is dropped, so \sl-240 and \sl240 store the same leading.
        o.leading = RTP_F_Magnitude(v);
      }
      break;
    case RcKeep: o.flags |= CtmParaKeep; break;
    case RcKeepn: o.flags |= CtmParaKeepNext; break;
    case RcSbys: o.flags |= CtmParaSideBySide; break;
    case RcWidowctrl: o.keepLines = WidowControl; break;
    case RcNowidctlpar: o.keepLines = CtmMissing16; break;
    case RcPagebb: p.pageBreakBefore = 1; break;
    case RcLevel: p.outlineLevel = v; break;
    case RcFtnnar: p.numberStyle = 0; break;
    case RcFtnnruc: p.numberStyle = 1; break;
    case RcFtnnrlc: p.numberStyle = 2; break;
    case RcFtnnauc: p.numberStyle = 3; break;
    case RcFtnnalc: p.numberStyle = 4; break;
    case RcFtnnchi: p.numberStyle = 5; break;
    default: break;
  }
  return g->destination;
}

// The slot at stops[count] is a draft: alignment and leader words fill it in, and \tx gives it a
// position and moves it into the sorted list. Those words must therefore come before their \tx.
int16_t RTP_F_DoTab(CnvContext* context, const RtpCtlWord* row, int32_t value, char*) {
  RtpState* s = RTP_F_State(context);
  RtpGroup* g = s->group;
  if (g->destination == DestIndex) return g->destination;
  RtpTabSettings& t = g->tabs;
  // The first tab word in a group that took its stops from outside starts a new list instead of
  // adding to the inherited one.
  if (t.inherited) {
    t.count = 0;
    t.inherited = 0;
    t.stops[0] = CtmTabStop{0, CtmAlignLeft, static_cast<uint8_t>(' ')};
  }
  // This index can equal RtpMaxTabs once the list is full, so the array needs one slot more than
  // that for the draft.
  CtmTabStop& next = t.stops[t.count];
  switch (row->code) {
    case RcTqr: next.alignment = CtmAlignRight; break;
    case RcTqc: next.alignment = CtmAlignCentred; break;
    case RcTqdec: next.alignment = CtmAlignDecimal; break;
    case RcTldot: next.leader = '.'; break;
    case RcTlhyph: next.leader = '-'; break;
    case RcTlth: next.leader = '_'; break;
    case RcTleq: next.leader = '='; break;
    case RcTx: {
      // A stop too many, or one without a position, is dropped; the draft keeps its alignment and
      // leader for the next \tx.
      if (t.count >= RtpMaxTabs || value == CtmMissing32) break;
      // The draft is copied first because the shift below overwrites its slot.
      CtmTabStop stop = next;
      stop.position = value;
      int32_t at = 0;
      while (at < t.count && t.stops[at].position < value) ++at;
      // A second stop at the same position changes the first one in place, so positions stay
      // unique and the count does not grow.
      if (at < t.count && t.stops[at].position == value) {
        t.stops[at].alignment = stop.alignment;
        t.stops[at].leader = stop.leader;
      } else {
        // Keeps the stops in rising order. With stops at 100 and 300 and a new 200, at is 1: 300
        // moves to index 2, 200 goes to index 1, and the count becomes 3.
        std::memmove(&t.stops[at + 1], &t.stops[at], static_cast<size_t>(t.count - at) * sizeof(CtmTabStop));
        t.stops[at] = stop;
        ++t.count;
      }
      // A fresh draft keeps the alignment and leader of this stop from leaking into the next one.
      t.stops[t.count] = CtmTabStop{0, CtmAlignLeft, static_cast<uint8_t>(' ')};
      break;
    }
    default: break;
  }
  return g->destination;
}

// Returns the node to hang below the paragraph: a tab layout around the content, or the content
// itself when no layout is needed or possible.
static CtmNode* paragraphTabs(CnvContext* context, RtpState* s, RtpGroup* g, CtmNode* below) {
  const RtpTabSettings& t = g->tabs;
  const CtmParagraph& o = g->para.object;
  if (t.count > 0) {
    // A tab layout that could not be made leaves the paragraph's content as it was.
    CtmNode* tabs = CTM_F_CreateTabLayout(context, t.count, below, "");
    if (!tabs) return below;
    for (int32_t i = 0; i < t.count; ++i)
      CTM_F_SetTab(context, tabs, i, t.stops[i].position, t.stops[i].alignment, t.stops[i].leader);
    return tabs;
  }
  // Default stops are spelled out just for a negative first indent, and not when there is no
  // default distance or noTabIndent is set.
  if (s->defaultTab == 0 || o.firstIndent >= 0 || s->noTabIndent) return below;
  // A hanging indent: the first stop stands at the left indent, the defaults after it.
  CtmNode* tabs = CTM_F_CreateTabLayout(context, ParagraphTabStops, below, "");
  if (!tabs) return below;
  // With a left indent of 36000 and a default tab of 18000 the stops stand at 36000, 54000, 72000
  // and so on. The sum is taken in 64 bits because the product can exceed 32.
  for (int32_t i = 0; i < ParagraphTabStops; ++i)
    CTM_F_SetTab(context, tabs, i, static_cast<int32_t>(o.leftIndent + static_cast<int64_t>(i) * s->defaultTab),
                 CtmAlignLeft, static_cast<uint8_t>(' '));
  return tabs;
}

// The character set of the paragraph a note stands in: the note's paragraphs sit below that paragraph's font.
static int16_t charSetAround(const RtpState* s) {
  const RtpGroup* note = nullptr;
  for (const RtpGroup* g = s->group; g && (g->flags & RtpNoteGroup); g = g->parent) note = g;
  return note && note->savedFontSet ? note->savedFont.charSet : int16_t{CtmCharSetLatin1};
}

// Wraps the content in a font node, then perhaps a tab layout, then the paragraph. The result is
// left in s->pending: the caller has to place it, clear pending and provide a new content Block.
// Returns null, with the content untouched, when the paragraph node cannot be made.
CtmNode* RTP_F_EndParagraph(CnvContext* context) {
  RtpState* s = RTP_F_State(context);
  RtpGroup* g = s->group;
  CtmNode* para = CTM_F_CreateParagraph(context, nullptr);
  if (!para) return nullptr;
  // Keeps the paragraph within reach while the nodes below it are made, since a fatal message may
  // unwind from here.
  s->held[0] = para;
  if (para->object) *static_cast<CtmParagraph*>(para->object) = g->para.object;
  CtmNode* below;
  if (hasEntries(context, s->content)) {
    // The font noted for the paragraph's text goes before the group's, which may have changed by
    // the time the paragraph ends. A noted font without a name borrows the group's name.
    RtpCharSettings font = s->paraFontSet ? s->paraFont : g->chr;
    if (!font.fontName) font.fontName = g->chr.fontName;
    // Must be read before the font node is made, because that call can give the content a parent.
    // Content that already stood in a tree must not be hung here a second time.
    bool loose = !s->content->superTree;
    below = RTP_F_FontNode(context, &font, s->content, charSetAround(s));
    // A font node that could not be made leaves the content, perhaps in its character set, to the paragraph.
    if (!below && loose) below = topOf(s->content);
    if (below) below = paragraphTabs(context, s, g, below);
  } else {
    // An empty paragraph still gets a font node around an empty node, so its character settings
    // are kept in the tree.
    if (s->content) RTP_F_FreeNode(context, s->content);
    s->content = nullptr;
    CtmNode* empty = CTM_F_CreateEmpty(context);
    // Until the font node takes it, the empty node is held here alone, also when a fatal message unwinds.
    struct Held {
      CnvContext* context;
      CtmNode* node;
      ~Held() {
        // The empty node may already have a parent when the font node fails, so the whole loose
        // subtree is freed from its top.
        if (node) RTP_F_FreeNode(context, topOf(node));
      }
    } held{context, empty};
    below = RTP_F_FontNode(context, &g->chr, empty, charSetAround(s));
    if (below) held.node = nullptr;
  }
  if (below) CTM_F_EntrySubTree(context, para, below);
  // A content Block the paragraph did not take stays for RTP_F_NewContent to free.
  if (s->content && s->content->superTree) s->content = nullptr;
  s->paraFontSet = 0;
  s->held[0] = nullptr;
  s->pending = para;
  return para;
}

// A paragraph with an outline level takes a different path: it becomes a contents entry and is not
// put in paraList here.
void RTP_F_ParagraphDone(CnvContext* context) {
  RtpState* s = RTP_F_State(context);
  if (s->group->para.outlineLevel != 0) {
    RTP_F_FinishTocEntry(context, s->group->para.outlineLevel, false);
    return;
  }
  // The paragraph stays in pending until it is placed; the new content Block comes last, after
  // EndParagraph has settled what happens to the old one.
  CtmNode* para = RTP_F_EndParagraph(context);
  RTP_F_Place(context, s->paraList, para);
  s->pending = nullptr;
  RTP_F_NewContent(context);
}

int16_t RTP_F_Par(CnvContext* context, const RtpCtlWord* row, int32_t, char*) {
  RtpState* s = RTP_F_State(context);
  RtpGroup* g = s->group;
  int16_t d = g->destination;
  if (d == DestField || d == DestSymbol || d == DestIncludePicture) {
    // An escaped line end in an instruction separates words like a blank.
    if (row && row->word[0] != 'p') --s->pos;
    return g->destination;
  }
  if (!RTP_F_IsTextDestination(d) || d == DestIndex) return d;
  // The flag works once: it swallows one paragraph end and is cleared.
  if (s->skipNextParagraph) {
    s->skipNextParagraph = 0;
    return d;
  }
  // Inside a contents entry the paragraph end closes the entry at the group's own tocLevel, and
  // the text after it is body text again.
  if (d == DestContents) {
    RTP_F_FinishTocEntry(context, g->tocLevel, true);
    g->destination = DestBody;
    return g->destination;
  }
  // A paragraph end after a finished row, with no new cell begun, means that the table is over.
  if (d == DestRowDone) RTP_F_FinishTable(context);
  // Finishing the table frees its group, which may be the one g pointed to.
  g = s->group;
  // The break goes into the list before the paragraph is closed, so it stands in front of it.
  if (g->para.pageBreakBefore) RTP_F_Place(context, s->paraList, CTM_F_CreateBreak(context, CtmBrkHardPage));
  RTP_F_ParagraphDone(context);
  return s->group->destination;
}

// ---- Sections ----

static const char* chapterSeparator(int16_t code) {
  switch (code) {
    case RcPgnhnsh: return "-";
    case RcTldot: return ".";
    case RcPgnhnsc: return ":";
    case RcPgnhnsm: return "\x97";
    case RcPgnhnse: return "\x96";
    default: return "-";
  }
}

int16_t RTP_F_DoSection(CnvContext* context, const RtpCtlWord* row, int32_t value, char*) {
  RtpState* s = RTP_F_State(context);
  RtpGroup* g = s->group;
  RtpSectSettings& t = g->sect;
  int32_t v = value == CtmMissing32 ? 0 : value;
  switch (row->code) {
    // A missing, zero or negative count becomes one column.
    case RcCols: t.columns = v > 0 ? v : 1; break;
    case RcColsx: t.columnSpacing = v; break;
    // The default tab distance is kept in the shared state, not in the section settings, so \sectd
    // does not reset it.
    case RcDeftab: s->defaultTab = v; break;
    case RcHeadery: t.headerDistance = v; break;
    case RcFootery: t.footerDistance = v; break;
    case RcLinemod: t.lineStep = v; break;
    case RcLinex: t.lineDistance = v; break;
    case RcLinestarts: t.lineStart = v; break;
    case RcLndscpsxn: t.landscape = 1; break;
    case RcMarglsxn: t.leftMargin = v; break;
    case RcMargtsxn: t.topMargin = v; break;
    case RcMargbsxn: t.bottomMargin = v; break;
    case RcMargrsxn: t.rightMargin = v; break;
    case RcPghsxn: t.pageHeight = v; break;
    case RcPgwsxn: t.pageWidth = v; break;
    case RcGuttersxn: t.gutter = v; break;
    case RcFacingp: t.facingPages = 1; break;
    case RcPgnhn: t.chapterLevel = v; break;
    case RcPgnhnsh: case RcPgnhnsm: case RcPgnhnse: case RcPgnhnsc: case RcPgnhnsp:
      // The period word has no case of its own in chapterSeparator, so it borrows the code of the
      // dot leader, which yields the same character.
      t.chapterSeparator = chapterSeparator(row->code == RcPgnhnsp ? static_cast<int16_t>(RcTldot) : row->code);
      break;
    case RcPgndec: t.pageNumberStyle = CtmNumArabic; break;
    case RcPgnucrm: t.pageNumberStyle = CtmNumUpperRoman; break;
    case RcPgnlcrm: t.pageNumberStyle = CtmNumLowerRoman; break;
    case RcPgnucltr: t.pageNumberStyle = CtmNumUpperLetters; break;
    case RcPgnlcltr: t.pageNumberStyle = CtmNumLowerLetters; break;
    case RcPgnx: t.pageNumberX = v; break;
    case RcPgny: t.pageNumberY = v; break;
    case RcSbknone: t.breakKind = 0; break;
    case RcTitlepg: t.titlePage = 1; break;
    case RcSectd:
      // An open table is finished before the reset. That may free the group behind g and t, which
      // is why the lines after it go through s->group.
      if (inTable(g)) RTP_F_FinishTable(context);
      s->group->sect = s->defSect;
      break;
    default: break;
  }
  return s->group->destination;
}

// Headers take 0 to 3 and footers 4 to 7, in the same order in both halves, so the first-page
// kinds are 1 and 5; carryWindows relies on those two numbers.
static int32_t windowIndex(int16_t code) {
  switch (code) {
    case RcHeader: return 0;
    case RcHeaderf: return 1;
    case RcHeaderl: return 2;
    case RcHeaderr: return 3;
    case RcFooter: return 4;
    case RcFooterf: return 5;
    case RcFooterl: return 6;
    default: return 7;
  }
}

// The page Block is made on first use, so a section without windows hangs its paragraphs straight
// below the layout. The result may be null.
static CtmNode* sectionPage(CnvContext* context, RtpState* s) {
  if (!s->sectionPage) s->sectionPage = CTM_F_CreateBlock(context, CtmBlkPage);
  return s->sectionPage;
}

// Closes the header or footer text, puts back the body's content, list and font that the group
// saved, and then builds a window around the collected list.
void RTP_F_EndHeader(CnvContext* context, RtpGroup* g) {
  RtpState* s = RTP_F_State(context);
  if (hasEntries(context, s->content)) RTP_F_ParagraphDone(context);
  CtmNode* list = s->paraList;
  // The list is no longer in s->paraList once the body's list returns, so it is held here until
  // the window takes it.
  s->held[1] = list;
  if (s->content) RTP_F_FreeNode(context, s->content);
  s->content = g->savedContent;
  s->paraList = g->closeBlock;
  g->savedContent = g->closeBlock = nullptr;
  s->paraFont = g->savedFont;
  s->paraFontSet = g->savedFontSet;
  int16_t code = g->headerCode;
  // This comparison needs the header codes to be numbered up to RcHeaderf and the footer codes
  // above it.
  bool header = code <= RcHeaderf;
  // A header that came after body text starts a new section: the old one must end before the
  // window is placed, or the window would land on its page.
  if (s->headerAfterContent && hasEntries(context, s->paraList)) RTP_F_EndSection(context, nullptr, 1, s->arg);
  s->headerAfterContent = 0;
  const RtpSectSettings& t = g->sect;
  int16_t pages = 1;
  if (code == RcHeaderr || code == RcFooterr) pages = 2;
  if (code == RcHeaderl || code == RcFooterl) pages = 3;
  if (code == RcHeaderf || code == RcFooterf) pages = 4;
  int32_t width = RTP_F_Wrap(int64_t{t.pageWidth} - t.leftMargin - t.rightMargin);
  int32_t vertical, height;
  if (header) {
    vertical = t.headerDistance;
    // With the default margin of 72000 and distance of 36000, the height is 36000 less the gap. A
    // header placed below the margin gives a negative result and gets the gap as its height.
    height = RTP_F_Wrap(int64_t{t.topMargin} - t.headerDistance - RtpWindowGap);
    if (height < 0) height = RtpWindowGap;
    // pageLayout reads this to start the text below the header; footerLimit does the same job at
    // the foot.
    s->headerBottom = RTP_F_Wrap(int64_t{vertical} + height);
  } else {
    vertical = RTP_F_Wrap(int64_t{t.pageHeight} - t.footerDistance);
    height = RTP_F_Wrap(int64_t{t.footerDistance} - RtpWindowGap);
    if (height < 0) height = RtpWindowGap;
    s->footerLimit = vertical;
  }
  CtmNode* window = CTM_F_CreateWindow(context, list, t.leftMargin, vertical, height, width, 0,
                                       header ? 1 : 2, pages);
  s->held[1] = nullptr;
  if (!window) {
    RTP_F_FreeNode(context, list);
    return;
  }
  s->pending = window;
  int32_t index = windowIndex(code);
  CtmNode* page = sectionPage(context, s);
  // A second window of the same kind in one section replaces the first. The entry is taken off the
  // page before the node is freed, so the page does not keep a dead pointer.
  if (s->windows[index] && page) {
    int32_t at = 0;
    if (CTM_F_BlockSuperTree(context, s->windows[index], &at) == page && at >= 0) {
      CtmNode* old = s->windows[index];
      CTM_F_DeleteBlockEntry(context, page, at);
      RTP_F_FreeNode(context, old);
    }
  }
  s->pending = nullptr;
  // The window is remembered just when it was placed, since a node that could not be placed has
  // been freed.
  if (RTP_F_Place(context, page, window)) s->windows[index] = window;
  s->contentSeen = 0;
}

// The page-number window of a section that gives the number's position.
static void pageNumberWindow(CnvContext* context, RtpState* s, const RtpSectSettings& t) {
  if (t.pageNumberX == 0 && t.pageNumberY == 0) return;
  CtmNode* number = CTM_F_CreateVarRef(context, nullptr, 0, CtmVarPageNumber, t.pageNumberStyle, 0);
  if (!number) return;
  s->pending = number;
  CtmNode* font = RTP_F_FontNode(context, &s->defChar, number, CtmCharSetLatin1);
  if (!font) {
    RTP_F_FreeNode(context, topOf(number));
    s->pending = nullptr;
    return;
  }
  // The X position counts from the right edge: with a page width of 612000 and an X of 36000 the
  // window starts at 576000 and is 36000 wide. The width is then capped at four times the font
  // size, so a size of 5000 gives 20000.
  int32_t x = RTP_F_Wrap(int64_t{t.pageWidth} - t.pageNumberX);
  int32_t width = RTP_F_Wrap(int64_t{t.pageWidth} - x);
  if (4 * int64_t{s->defChar.size} < width) width = RTP_F_Wrap(4 * int64_t{s->defChar.size});
  // A number in the upper half of the page gets the header role 1; at the middle or below it gets
  // the footer role 2.
  int16_t role = t.pageNumberY < t.pageHeight / 2 ? 1 : 2;
  CtmNode* window = CTM_F_CreateWindow(context, font, x, t.pageNumberY, s->defChar.size, width, 0, role, 1);
  s->pending = nullptr;
  if (!window) {
    RTP_F_FreeNode(context, font);
    return;
  }
  // The window waits as pending while the section's page is made, which may fail.
  s->pending = window;
  CtmNode* page = sectionPage(context, s);
  s->pending = nullptr;
  if (RTP_F_Place(context, page, window)) s->pageNumberWindow = window;
}

// Gives a section the previous section's windows for the kinds it did not set itself. They are
// copied because the originals still belong to the previous section's tree.
static void carryWindows(CnvContext* context, RtpState* s, const RtpSectSettings& t) {
  for (int32_t k = 0; k < RtpHeaderKinds; ++k) {
    if (s->windows[k] || !s->lastWindows[k]) continue;
    CtmNode* copy = CTM_F_CopyTree(context, s->lastWindows[k]);
    if (!copy) continue;
    s->pending = copy;
    CtmNode* page = sectionPage(context, s);
    s->pending = nullptr;
    if (RTP_F_Place(context, page, copy)) s->windows[k] = copy;
  }
  // First-page windows stand only in a section with a title page.
  if (!t.titlePage && s->sectionPage)
    for (int32_t k : {1, 5}) {
      int32_t at = 0;
      // This also drops first-page windows that were just copied, and the cleared slot is what the
      // next section inherits. A section without a title page thus ends the carrying on of
      // first-page windows.
      if (s->windows[k] && CTM_F_BlockSuperTree(context, s->windows[k], &at) == s->sectionPage && at >= 0) {
        CtmNode* w = s->windows[k];
        CTM_F_DeleteBlockEntry(context, s->sectionPage, at);
        RTP_F_FreeNode(context, w);
        s->windows[k] = nullptr;
      }
    }
}

static CtmNode* pageLayout(CnvContext* context, RtpState* s, const RtpSectSettings& t, CtmNode* below) {
  int32_t height = t.pageHeight, width = t.pageWidth;
  // Swaps when the flag and the shape disagree: landscape with 612000 by 792000 becomes 792000
  // wide, while a page already given as 792000 wide stays. The margins are not turned with it.
  if ((t.landscape != 0) != (width > height)) {
    int32_t swap = height;
    height = width;
    width = swap;
  }
  int32_t top = t.topMargin;
  int32_t textHeight = RTP_F_Wrap(int64_t{height} - t.topMargin - t.bottomMargin);
  int32_t textWidth = RTP_F_Wrap(int64_t{width} - t.leftMargin - t.rightMargin);
  if (s->headerBottom > top) {
    // The text loses at its top what the header takes, and its lower edge stays put. With a top of
    // 72000, a height of 648000 and a header down to 90000, the height becomes 630000 and the text
    // still ends at 720000.
    textHeight = RTP_F_Wrap(int64_t{textHeight} - s->headerBottom + top);
    top = s->headerBottom;
  }
  // A limit of 0 means no footer. With a limit of 700000 and text from 72000 to 720000, the height
  // is cut to 628000 less the gap.
  if (s->footerLimit > 0 && s->footerLimit < int64_t{top} + textHeight)
    textHeight = RTP_F_Wrap(int64_t{s->footerLimit} - top - RtpWindowGap);
  CtmNode* node = CTM_F_CreatePageLayout(context, below, height, width, t.leftMargin, top, textHeight, textWidth);
  if (!node) return nullptr;
  auto* o = static_cast<CtmPageLayout*>(node->object);
  if (!o) return node;
  o->columns = t.columns;
  o->lineNumberStart = t.lineStart;
  o->lineNumberStep = t.lineStep;
  o->gutter = t.gutter;
  o->columnSpacing = t.columnSpacing;
  o->lineNumberDistance = t.lineDistance;
  o->pageKind = t.breakKind;
  o->orientation = t.landscape;
  return node;
}

// A value of 1 asks for a section end that comes from a header after content; null row with another value is
// the end of the document.
int16_t RTP_F_EndSection(CnvContext* context, const RtpCtlWord* row, int32_t value, char*) {
  RtpState* s = RTP_F_State(context);
  RtpGroup* g = s->group;
  // RTP_F_EndHeader also passes a null row, so its value of 1 is what tells it from the end of the
  // document.
  bool final = !row && value != 1;
  // The table may have been opened by a group further out, so the whole chain is searched.
  for (RtpGroup* t = g; t; t = t->parent)
    if (t->flags & RtpTableGroup) {
      RTP_F_FinishTable(context);
      break;
    }
  g = s->group;
  if (hasEntries(context, s->content)) RTP_F_ParagraphDone(context);
  // A final \sect, or a document that ends with nothing after its last section, makes no empty section.
  if (final && s->sections > 0 && !hasEntries(context, s->paraList)) return g->destination;
  const RtpSectSettings& t = g->sect;
  // Both calls may create the section's page, so they run before the test that decides what goes
  // below the layout.
  carryWindows(context, s, t);
  pageNumberWindow(context, s, t);
  CtmNode* list = s->paraList;
  CtmNode* below = list;
  if (s->sectionPage) {
    // The paragraphs join the windows on the page Block, which then takes the list's place below
    // the layout.
    CTM_F_EntrySubTree(context, s->sectionPage, list);
    below = s->sectionPage;
  }
  CtmNode* layout = pageLayout(context, s, t, below);
  bool placed = layout && RTP_F_Place(context, s->root, layout);
  if (!layout) RTP_F_FreeNode(context, below);
  // A section the root did not take was freed with its windows.
  if (!placed)
    for (CtmNode*& w : s->windows) w = nullptr;
  ++s->sections;
  s->sectionPage = nullptr;
  s->pageNumberWindow = nullptr;
  for (int32_t k = 0; k < RtpHeaderKinds; ++k) {
    // The pointers now refer to nodes in the finished section and serve carryWindows as sources to
    // copy. The current slots are cleared so that the new section starts with no windows.
    s->lastWindows[k] = s->windows[k];
    s->windows[k] = nullptr;
  }
  // These limits come from this section's windows and must not shrink the text of the next one.
  s->headerBottom = s->footerLimit = 0;
  s->contentSeen = 0;
  s->paraList = CTM_F_CreateBlock(context, CtmBlkCompound);
  return s->group->destination;
}

// ---- Tables ----

void RTP_F_OpenTable(CnvContext* context) {
  RtpState* s = RTP_F_State(context);
  // The font is read before the push, while s->group is still the group around the table.
  RtpCharSettings font = s->paraFontSet ? s->paraFont : s->group->chr;
  RtpGroup* outer = s->group;
  RTP_F_PushGroup(context);
  RtpGroup* x = s->group;
  // No group could be made: the group in force keeps the Blocks it holds, and no table opens.
  if (!x || x == outer || x->parent == nullptr) return;
  x->flags |= RtpTableGroup;
  x->savedFont = font;
  x->savedFontSet = s->paraFontSet;
  s->paraFontSet = 0;
  x->savedContent = s->content;
  x->closeBlock = s->paraList;
  // The rows of a table still open around this one (inside its header or note) wait in this table's group.
  if (s->rowBlock && !s->rowBlock->superTree && hasEntries(context, s->rowBlock)) x->savedRows = s->rowBlock;
  // An empty loose row Block is used again; one that is in a tree, or was just set aside with rows
  // in it, is replaced.
  if (!s->rowBlock || s->rowBlock->superTree || hasEntries(context, s->rowBlock))
    s->rowBlock = CTM_F_CreateBlock(context, CtmBlkCompound);
  s->content = CTM_F_CreateBlock(context, CtmBlkCompound);
  s->paraList = CTM_F_CreateBlock(context, CtmBlkCompound);
  s->row.rowIndex = s->row.cellIndex = 0;
}

// The entry leaves the old Block before it is placed in the new one, so a node does not stand in
// both.
static void moveEntries(CnvContext* context, CtmNode* from, CtmNode* to) {
  while (from && to && CTM_F_BlockLength(context, from) > 0) {
    CtmNode* node = CTM_F_BlockElement(context, from, 0);
    CTM_F_DeleteBlockEntry(context, from, 0);
    if (node) RTP_F_Place(context, to, node);
  }
}

// Builds the table from the collected rows, takes the table's group out of the chain, and puts the
// table into the surrounding list as a paragraph of its own. Without an open table it does
// nothing; without rows it just restores the surroundings.
void RTP_F_FinishTable(CnvContext* context) {
  RtpState* s = RTP_F_State(context);
  RtpGroup* x = s->group;
  while (x && !(x->flags & RtpTableGroup)) x = x->parent;
  if (!x) return;
  // Groups the file opened inside the table and has not closed yet live on around the table's end.
  RtpGroup* child = nullptr;
  // Ends at the group directly inside the table's group, or null when that group is the innermost.
  // That child is the one whose parent link has to skip the freed group.
  for (RtpGroup* g = s->group; g != x; g = g->parent) child = g;
  CtmNode* leftoverContent = s->content;
  CtmNode* leftoverList = s->paraList;
  CtmNode* rows = s->rowBlock;
  s->rowBlock = nullptr;
  // The state is about to point at other Blocks, so these three are held here until they are used
  // or freed.
  s->held[1] = rows;
  s->held[2] = leftoverContent;
  s->held[3] = leftoverList;
  CtmNode* table = nullptr;
  if (hasEntries(context, rows)) {
    table = CTM_F_CreateTable(context, rows, s->row.left, s->row.reserved1, s->row.reserved2, CtmNotGiven,
                              CtmNotGiven, CtmNotGiven, s->row.alignment);
    if (!table) RTP_F_FreeNode(context, rows);
  } else if (rows) {
    RTP_F_FreeNode(context, rows);
  }
  // The rows are in the table now, or freed; the table is held until it is placed (the paragraph ended
  // before it may take the pending slot).
  s->held[1] = table;
  s->content = x->savedContent;
  s->paraList = x->closeBlock;
  x->savedContent = x->closeBlock = nullptr;
  if (x->savedRows) {
    s->rowBlock = x->savedRows;
    x->savedRows = nullptr;
  }
  s->paraFont = x->savedFont;
  s->paraFontSet = x->savedFontSet;
  // The table's own group closes here, so the paragraphs below end with the settings around the table.
  if (child)
    child->parent = x->parent;
  else
    s->group = x->parent;
  --s->depth;
  // Out of the chain, the group is nobody's: it goes before anything below may ask for memory.
  RTP_F_Free(context, x);
  x = nullptr;
  // Groups that outlive the table would otherwise still send their text to it, and the next
  // paragraph end would try to finish it again.
  for (RtpGroup* g = s->group; g; g = g->parent)
    if (inTable(g)) g->destination = DestBody;
  if (table) {
    s->pending = table;
    // Text that stood before the table becomes its own paragraph first, so the table does not
    // share one with it.
    if (hasEntries(context, s->content)) RTP_F_ParagraphDone(context);
    if (!s->content) RTP_F_NewContent(context);
    RTP_F_Place(context, s->content, table);
    // Placed, or freed when it could not be.
    s->held[1] = nullptr;
    s->pending = nullptr;
    RtpCharSettings font = s->group->chr;
    s->paraFont = font;
    s->paraFontSet = 1;
    int32_t level = s->group->para.outlineLevel;
    // With a level set, RTP_F_ParagraphDone would turn the table into a contents entry, so the
    // level is 0 during the call and put back afterwards.
    s->group->para.outlineLevel = 0;
    RTP_F_ParagraphDone(context);
    s->group->para.outlineLevel = level;
  }
  // Paragraphs and text that came after the last cell are kept for what follows.
  if (leftoverList && leftoverList != s->paraList) {
    moveEntries(context, leftoverList, s->paraList);
    s->held[3] = nullptr;
    RTP_F_FreeNode(context, leftoverList);
  }
  if (leftoverContent && leftoverContent != s->content) {
    moveEntries(context, leftoverContent, s->content);
    s->held[2] = nullptr;
    RTP_F_FreeNode(context, leftoverContent);
  }
  s->held[1] = s->held[2] = s->held[3] = nullptr;
  // The rows of the table around this one, set aside when it opened, are still being filled.
  if (!s->rowBlock) s->rowBlock = CTM_F_CreateBlock(context, CtmBlkCompound);
  RTP_F_DefaultRow(&s->row);
}

// Ends the cell's last paragraph, wraps the whole paragraph list in a cell node and adds it to
// rowBlock, then starts a fresh list and content for the next cell.
int16_t RTP_F_DoCell(CnvContext* context, const RtpCtlWord*, int32_t, char*) {
  RtpState* s = RTP_F_State(context);
  RtpGroup* g = s->group;
  if (!inTable(g)) {
    CMS_F_Signal(context, &RTP__TOKOVALINSCOP, "cell", "Table");
    // Outside a table a cell ends its text as a paragraph does.
    if (RTP_F_IsTextDestination(g->destination) && g->destination != DestIndex) RTP_F_ParagraphDone(context);
    return s->group->destination;
  }
  CtmNode* para = RTP_F_EndParagraph(context);
  RTP_F_Place(context, s->paraList, para);
  s->pending = nullptr;
  RtpTableRow& r = s->row;
  // Cells beyond the limit use the definition in the last slot, so the lookup stays inside the
  // array.
  const RtpCell& cell = r.cells[r.cellIndex < RtpMaxCells ? r.cellIndex : RtpMaxCells - 1];
  int32_t height = RTP_F_Magnitude(r.height);
  // The sign of the row height picks the limits: 20000 passes 20000 and CtmNotGiven, while -20000
  // passes 20000 for both.
  CtmNode* node = CTM_F_CreateCell(context, s->paraList, r.rowIndex, r.cellIndex, r.gap, r.gap, CtmNotGiven,
                                   CtmNotGiven, cell.width, height, r.height < 0 ? height : CtmNotGiven,
                                   cell.border[0], cell.border[1], cell.border[2], cell.border[3], cell.merged);
  if (!node) return g->destination;
  // The cell owns the list now; clearing the pointer keeps it from being filled or freed a second
  // time.
  s->paraList = nullptr;
  s->pending = node;
  RTP_F_Place(context, s->rowBlock, node);
  s->pending = nullptr;
  if (r.cellIndex < INT16_MAX) ++r.cellIndex;
  RTP_F_NewContent(context);
  s->paraList = CTM_F_CreateBlock(context, CtmBlkCompound);
  return g->destination;
}

// Builds no node: the cells carry their row index, so a row ends by moving the indices on.
int16_t RTP_F_DoRow(CnvContext* context, const RtpCtlWord*, int32_t, char*) {
  RtpState* s = RTP_F_State(context);
  RtpGroup* g = s->group;
  if (!inTable(g)) {
    CMS_F_Signal(context, &RTP__TOKOVALINSCOP, "row", "Table");
    return g->destination;
  }
  s->row.cellIndex = 0;
  if (s->row.rowIndex < INT16_MAX) ++s->row.rowIndex;
  // A \row may stand in an inner group, so the enclosing table groups are marked as well. Once the
  // inner group closes, a \par outside it still sees that the row is done and finishes the table.
  for (RtpGroup* h = g; h && (h == g || h->destination == DestTable); h = h->parent) h->destination = DestRowDone;
  return g->destination;
}

static int16_t borderSide(int16_t code) {
  switch (code) {
    case RcClbrdrt: return 0;
    case RcClbrdrl: return 1;
    case RcClbrdrr: return 2;
    default: return 3;
  }
}

int16_t RTP_F_DoTable(CnvContext* context, const RtpCtlWord* row, int32_t value, char*) {
  RtpState* s = RTP_F_State(context);
  RtpGroup* g = s->group;
  RtpTableRow& r = s->row;
  int32_t v = value == CtmMissing32 ? 0 : value;
  switch (row->code) {
    case RcTrowd: {
      // The next row of the same table: its cells are defined afresh, the indices go on.
      int16_t rowIndex = r.rowIndex;
      bool going = inTable(g);
      RTP_F_DefaultRow(&r);
      if (going) r.rowIndex = rowIndex;
      break;
    }
    case RcCellx:
      if (r.cellCount >= RtpMaxCells) {
        // The message comes once: the count then steps past the limit, which marks it as given.
        // The count can therefore exceed the array, and other uses have to check it before
        // indexing.
        if (r.cellCount == RtpMaxCells) CMS_F_Signal(context, &RTP__TOOMANYCELLS, static_cast<int>(RtpMaxCells));
        if (r.cellCount < INT16_MAX) ++r.cellCount;
        break;
      }
      // The word gives the cell's right edge, so the width is the distance from the edge before
      // it. With a left of -5400 and edges at 72000 and 216000 the widths are 77400 and 144000.
      // \trleft has to come before the first \cellx to count.
      r.cells[r.cellCount].width = RTP_F_Wrap(int64_t{v} - (r.cellCount == 0 ? r.left : r.previous));
      r.previous = v;
      ++r.cellCount;
      break;
    case RcTrleft: r.left = v; break;
    case RcTrrh: r.height = v; break;
    case RcTrgaph: r.gap = v; break;
    case RcTrql: r.alignment = 0; break;
    case RcTrqr: r.alignment = 1; break;
    case RcTrqc: r.alignment = 2; break;
    case RcClmrg:
      // Cell words describe the cell that the next \cellx will close, which is the one at index
      // cellCount.
      if (r.cellCount < RtpMaxCells) r.cells[r.cellCount].merged = 1;
      break;
    case RcClbrdrt: case RcClbrdrl: case RcClbrdrr: case RcClbrdrb:
      // Just notes which side is meant; RTP_F_DoBorder sets the border when the style word
      // follows. The index may lie past the last cell, and it is checked there.
      r.borderCell = r.cellCount;
      r.borderSide = borderSide(row->code);
      break;
    default: break;
  }
  return g->destination;
}

int16_t RTP_F_DoBorder(CnvContext* context, const RtpCtlWord* row, int32_t, char*) {
  RtpState* s = RTP_F_State(context);
  RtpTableRow& r = s->row;
  // The sides are numbered top, left, right, bottom, the order in which RTP_F_DoCell hands them
  // on. A word with code 0 leaves the border as it is.
  if (row->code != 0 && r.borderCell >= 0 && r.borderCell < RtpMaxCells) r.cells[r.borderCell].border[r.borderSide] = BorderRule;
  return s->group->destination;
}
