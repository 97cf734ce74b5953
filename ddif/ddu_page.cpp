// Page records: descriptions of the pages of a page set, their frames, windows, margins and names.
#include <cstdio>
#include <cstdlib>

#include "allg/cbo.h"
#include "allg/cms.h"
#include "allg/ctm.h"
#include "ddif/ddb_int.h"
#include "ddif/ddu.h"
#include "ddif/ddx.h"

CMS_MESSAGE(DDU__OpCd, SevError, CmsScreenLog, 0, "Undefined OpCode: %d");

static const char sourceFile[] = "ddif/ddu_page";

// Defaults of a PageLayout's measures, in centipoints: A4 with one-inch margins.
enum : int32_t {
  DefaultPageHeight = 84189,
  DefaultPageWidth = 59514,
  DefaultLeftMargin = 7200,
  DefaultTopMargin = 7200,
  DefaultTextHeight = 69789,
  DefaultTextWidth = 45128,
};
// No edge of a text frame comes nearer to the paper's edge than this, in centipoints.
enum : int32_t { FrameClamp = 300 };
// Page kinds of PageLayout and Window objects.
enum : int16_t { KindAll = 1, KindRight = 2, KindLeft = 3, KindFirst = 4 };
// Order of a right and left pair: which one the first page leads to.
enum : int16_t { OrderLeftFirst = 0, OrderRightFirst = 1, OrderNoPair = 2 };

PageSetEntry* DDU_F_NewPageSetEntry(CnvContext* context) {
  auto* entry = static_cast<PageSetEntry*>(CBO_F_Malloc(context, CBO_POS(FacDDU), sizeof(PageSetEntry)));
  if (!entry) return nullptr;
  *entry = PageSetEntry{};
  auto held = DDX_F_Hold([&] { CBO_F_Free(context, entry, sourceFile, __LINE__); });
  entry->frame = static_cast<WindowRecord*>(CBO_F_Malloc(context, CBO_POS(FacDDU), sizeof(WindowRecord)));
  // Every user of an entry draws in its frame: an entry without one is none.
  if (!entry->frame) return nullptr;
  *entry->frame = WindowRecord{};
  held.keep();
  return entry;
}

static void freeWindows(CnvContext* context, WindowRecord* w) {
  while (w) {
    WindowRecord* next = w->next;
    CBO_F_Free(context, w, sourceFile, __LINE__);
    w = next;
  }
}

// Frees one description; the chain behind it belongs to its own slot.
void DDU_F_FreePageSetEntry(CnvContext* context, PageSetEntry* entry) {
  if (!entry) return;
  freeWindows(context, entry->windows);
  if (entry->frame) CBO_F_Free(context, entry->frame, sourceFile, __LINE__);
  CBO_F_Free(context, entry, sourceFile, __LINE__);
}

void DDU_F_FreePageChain(CnvContext* context, PageSetEntry* entry) {
  while (entry) {
    PageSetEntry* next = entry->next;
    DDU_F_FreePageSetEntry(context, entry);
    entry = next;
  }
}

// A right-pages description carries the left-pages one as its next: the chain goes with the slot.
void DDU_F_FreePageRecords(CnvContext* context, PageRecord* records) {
  while (records) {
    PageRecord* next = records->next;
    for (PageSetEntry* slot : records->slots) DDU_F_FreePageChain(context, slot);
    CBO_F_Free(context, records, sourceFile, __LINE__);
    records = next;
  }
}

static int slotOf(int16_t pageKind) {
  switch (pageKind) {
    case KindFirst: return PageSlotFirst;
    case KindLeft: return PageSlotLeft;
    case KindRight: return PageSlotRight;
    default: return PageSlotAll;
  }
}

PageSetEntry* DDU_F_PageSetEntry(CnvContext* context, PageRecord* record, int16_t pageKind) {
  PageSetEntry** slot = &record->slots[slotOf(pageKind)];
  if (!*slot) *slot = DDU_F_NewPageSetEntry(context);
  return *slot;
}

void DDU_F_PageValues(const CtmNode* pageLayout, PageValues* v) {
  const auto* p = pageLayout ? static_cast<const CtmPageLayout*>(pageLayout->object) : nullptr;
  if (!p) {
    *v = PageValues{CtmMissing32, CtmMissing32, CtmMissing32, CtmMissing32, CtmMissing32, CtmMissing32};
    return;
  }
  *v = PageValues{p->pageHeight, p->pageWidth, p->leftMargin, p->topMargin, p->textHeight, p->textWidth};
}

// A tree measure in centipoints, or the default when it is missing.
static int32_t measure(const FrontEndState* s, int32_t value, int32_t fallback) {
  int32_t divisor = s->unitDivisor > 0 ? s->unitDivisor : 10;
  return value == CtmMissing32 ? fallback : value / divisor;
}

void DDU_F_FrameGeometry(FrontEndState* s, const PageValues* v, int32_t* box, int32_t* rect) {
  int32_t h = std::abs(measure(s, v->pageHeight, DefaultPageHeight));
  int32_t w = std::abs(measure(s, v->pageWidth, DefaultPageWidth));
  int32_t l = std::abs(measure(s, v->leftMargin, DefaultLeftMargin));
  int32_t t = std::abs(measure(s, v->topMargin, DefaultTopMargin));
  int32_t th = std::abs(measure(s, v->textHeight, DefaultTextHeight));
  int32_t tw = std::abs(measure(s, v->textWidth, DefaultTextWidth));
  box[0] = 0;
  box[1] = 0;
  box[2] = w;
  box[3] = h;
  // Each value is at most a tenth of the 32-bit range, so no sum or difference here overflows.
  rect[0] = l < FrameClamp ? FrameClamp : l;
  rect[1] = h - t - th < FrameClamp ? FrameClamp : h - t - th;
  rect[2] = l + tw > w - FrameClamp ? w - FrameClamp : l + tw;
  rect[3] = h - t > h - FrameClamp ? h - FrameClamp : h - t;
}

void DDU_F_PageGeometry(FrontEndState* s, PageSetEntry* e, const CtmNode* pageLayout) {
  PageValues v;
  DDU_F_PageValues(pageLayout, &v);
  int32_t h = measure(s, v.pageHeight, DefaultPageHeight);
  int32_t w = measure(s, v.pageWidth, DefaultPageWidth);
  int32_t l = measure(s, v.leftMargin, DefaultLeftMargin);
  int32_t t = measure(s, v.topMargin, DefaultTopMargin);
  e->margins[0] = l;
  e->margins[1] = t;
  e->margins[2] = w - l - measure(s, v.textWidth, DefaultTextWidth);
  e->margins[3] = h - t - measure(s, v.textHeight, DefaultTextHeight);
  const auto* p = pageLayout ? static_cast<const CtmPageLayout*>(pageLayout->object) : nullptr;
  if (!p || p->gutter == CtmMissing32 || p->gutter == CtmNotGiven) return;
  int32_t gutter = measure(s, p->gutter, 0);
  // The gutter lies on the binding side: the right of a left page, the left of a right page.
  if (e->sideMarker == PageSideLeft) e->margins[2] -= gutter;
  if (e->sideMarker == PageSideRight) e->margins[0] -= gutter;
}

static WindowRecord* newWindow(CnvContext* context) {
  auto* w = static_cast<WindowRecord*>(CBO_F_Malloc(context, CBO_POS(FacDDU), sizeof(WindowRecord)));
  if (w) *w = WindowRecord{};
  return w;
}

static void addWindow(FrontEndState* s, CtmNode* node, const CtmNode* pageLayout, PageRecord* record,
                      int16_t* headers, int16_t* footers) {
  const auto* win = static_cast<const CtmWindow*>(node->object);
  int16_t number = 0;
  if (win->role == WindowRoleHeader) number = ++*headers;
  if (win->role == WindowRoleFooter) number = ++*footers;
  // Windows of other roles are dropped; a header or footer of another page kind still took its number,
  // and its kind has made the all-pages description before the window is dropped.
  if (number == 0) return;
  PageSetEntry* e = DDU_F_PageSetEntry(s->context, record, win->pageKind);
  if (win->pageKind < KindAll || win->pageKind > KindFirst) return;
  WindowRecord* w = e ? newWindow(s->context) : nullptr;
  if (!w) return;
  w->role = win->role;
  w->number = number;
  w->window = node;
  PageValues v;
  DDU_F_PageValues(pageLayout, &v);
  v.leftMargin = win->horizontal;
  v.topMargin = win->vertical;
  v.textHeight = win->height;
  v.textWidth = win->width;
  int32_t box[4];
  DDU_F_FrameGeometry(s, &v, box, w->rect);
  // Kept in the order of the page block, so that a page's heads reach the writers in the source's order
  // (header A before header B); a page block holds only a few windows.
  WindowRecord** end = &e->windows;
  while (*end) end = &(*end)->next;
  *end = w;
}

void DDU_F_PageWindows(FrontEndState* s, CtmNode* block, const CtmNode* pageLayout, PageRecord* record,
                       int32_t* counter, int32_t limit) {
  if ((*counter)++ >= limit) return;
  CnvContext* context = s->context;
  int16_t headers = 0, footers = 0;
  for (int32_t i = 0, n = CTM_F_BlockLength(context, block); i < n; ++i) {
    CtmNode* entry = CTM_F_BlockElement(context, block, i);
    if (entry && entry->opcode == CtmOpWindow && entry->object) {
      addWindow(s, entry, pageLayout, record, &headers, &footers);
    } else if (entry) {
      CMS_F_Signal(context, &DDU__OpCd, static_cast<int>(entry->opcode));
    }
  }
}

// Depth first without recursion: a page block goes to DDU_F_PageWindows and is then searched like any
// block, its entries in order and then its SubTree chain, where the next page block usually hangs. A
// nested PageLayout keeps the page blocks below it: their windows are converted into its page record.
void DDU_F_FindPageBlocks(FrontEndState* s, CtmNode* node, const CtmNode* pageLayout, PageRecord* record,
                          int32_t* counter, int32_t limit) {
  if (!node || *counter >= limit) return;
  CnvContext* context = s->context;
  DduWalk walk{};
  DDU_F_WalkPush(context, &walk, node);
  while (CtmNode* n = DDU_F_WalkPop(&walk)) {
    if (*counter >= limit) break;
    if (n->opcode == CtmOpPageLayout && n != pageLayout) continue;
    if (n->opcode == CtmOpBlock && CTM_F_BlockOpcode(context, n) == CtmBlkPage)
      DDU_F_PageWindows(s, n, pageLayout, record, counter, limit);
    DDU_F_WalkEntriesFirst(context, &walk, n);
  }
  DDU_F_WalkFree(context, &walk);
}

int16_t DDU_F_FindWindow(const CtmNode* window, WindowRecord** found, const PageRecord* record) {
  if (found) *found = nullptr;
  if (!window || !record) return 0;
  for (PageSetEntry* slot : record->slots)
    for (PageSetEntry* e = slot; e; e = e->next)
      for (WindowRecord* w = e->windows; w; w = w->next)
        if (w->window == window) {
          if (found) *found = w;
          return 1;
        }
  return 0;
}

static void setName(char* out, const char* format, long n) { std::snprintf(out, PageNameSize, format, n); }

static void nameFollowing(PageSetEntry* e, long n) {
  e->pageNumber = static_cast<int32_t>(n);
  setName(e->name, "VNDRpage%ld", n);
  if (e->sideMarker == PageSideLeft) {
    setName(e->geometryName, "VNDRpage%ld.left", n);
    setName(e->bodyGalleyName, "GLY$VNDRpage%ld.l.1", n);
  } else if (e->sideMarker == PageSideRight) {
    setName(e->geometryName, "VNDRpage%ld.right", n);
    setName(e->bodyGalleyName, "GLY$VNDRpage%ld.r.1", n);
  } else {
    setName(e->geometryName, "VNDRpage%ld", n);
    setName(e->bodyGalleyName, "GLY$VNDRpage%ld.e.1", n);
  }
  // Each description selects its own body galley; a pair's text starts in one side's (DDU_F_PageSet).
  std::snprintf(e->galleyText, PageNameSize, "%s", e->bodyGalleyName);
  e->followOnName[0] = '\0';
  e->followOnGalleyName[0] = '\0';
}

static bool hasRole(const PageSetEntry* e, int16_t role) {
  for (const WindowRecord* w = e->windows; w; w = w->next)
    if (w->role == role) return true;
  return false;
}

void DDU_F_PageSet(FrontEndState* s, PageRecord* record) {
  CnvContext* context = s->context;
  PageSetEntry** all = &record->slots[PageSlotAll];
  PageSetEntry** left = &record->slots[PageSlotLeft];
  PageSetEntry** right = &record->slots[PageSlotRight];
  // All pages stand in for the side that has no description of its own. With both sides described, a
  // head of all pages gives way to the sides' heads of its role; the others still show on every page,
  // and their description follows the pair.
  PageSetEntry* every = nullptr;
  if (*all && *left && *right) {
    for (WindowRecord** at = &(*all)->windows; *at;) {
      WindowRecord* w = *at;
      if (hasRole(*left, w->role) && hasRole(*right, w->role)) {
        *at = w->next;
        CBO_F_Free(context, w, sourceFile, __LINE__);
      } else {
        at = &w->next;
      }
    }
    if ((*all)->windows)
      every = *all;
    else
      DDU_F_FreePageChain(context, *all);
    *all = nullptr;
  }
  if (*all && *left) {
    *right = *all;
    *all = nullptr;
  }
  if (*all && *right) {
    *left = *all;
    *all = nullptr;
  }
  int16_t order = OrderNoPair;
  if (*right && *left) {
    (*right)->next = *left;
    (*left)->next = every;
    order = (*left)->nesting <= (*right)->nesting ? OrderRightFirst : OrderLeftFirst;
    *left = nullptr;
  }
  if (PageSetEntry* first = record->slots[PageSlotFirst]) {
    long n = s->pageCount;
    first->pageNumber = static_cast<int32_t>(n);
    setName(first->name, "VNDRpage%ld", n);
    setName(first->geometryName, "VNDRpage%ld", n);
    setName(first->galleyText, "GLY$VNDRpage%ld.f.1", n);
    setName(first->bodyGalleyName, "GLY$VNDRpage%ld.f.1", n);
    n = ++s->pageCount;
    setName(first->followOnName, "VNDRpage%ld", n);
    setName(first->followOnGalleyName, "GLY$VNDRpage%ld.e.1", n);
  }
  // A left-pages description with no partner is named like the others rather than left nameless.
  for (PageSetEntry* chain : {*right, *all, *left})
    for (PageSetEntry* e = chain; e; e = e->next) nameFollowing(e, s->pageCount);
  // The galleys a pair's text starts in, and a first page leads on into, are the ones its two descriptions
  // have: a description of all pages standing in for one side keeps its own body galley.
  if (PageSetEntry* r = *right; r && r->next && order != OrderNoPair) {
    PageSetEntry* l = r->next;
    PageSetEntry* starting = order == OrderRightFirst ? r : l;
    for (PageSetEntry* e = r; e; e = e->next) std::snprintf(e->galleyText, PageNameSize, "%s", starting->bodyGalleyName);
    if (PageSetEntry* first = record->slots[PageSlotFirst])
      std::snprintf(first->followOnGalleyName, PageNameSize, "%s", (starting == r ? l : r)->bodyGalleyName);
  }
  // A first page leads on into the body galley the following pages have.
  PageSetEntry* following = *right ? *right : *all ? *all : *left;
  if (PageSetEntry* first = record->slots[PageSlotFirst]; first && following && order == OrderNoPair)
    std::snprintf(first->followOnGalleyName, PageNameSize, "%s", following->bodyGalleyName);
}
