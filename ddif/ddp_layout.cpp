// The page layout pass after the parse: the document's text is split at the markers among the galleys it
// flowed into, and each page of the page sequence becomes a PageLayout node with its running heads as
// Window nodes and the text of its galleys below.
//
// A failed allocation may unwind through here: every node taken out of the tree is held by a guard, a
// galley, the result or the state's loose piece until it has its new place, so nothing is lost or leaked.
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "allg/ctm.h"
#include "ddif/ddp_int.h"

namespace {

// Page defaults: A4 with one-inch margins, in 1/1000 point.
enum : int32_t { DefaultHeight = 841890, DefaultWidth = 595280, DefaultMargin = 72270 };
// Values closer than this count as the same vertical position.
enum : int32_t { GapTolerance = 50 };
// Page kinds of the tree.
enum : int16_t { KindAll = 1, KindRight = 2, KindLeft = 3, KindFirst = 4, KindNotSet = 5 };
// Sides of a page layout entry as the front ends write them.
enum : int32_t { SideLeft = 1, SideRight = 2, SideAll = 3 };
enum : int16_t { RoleNotSet = 4 };
enum : int32_t { RegionUnusedFirst = 4, RegionUnusedLast = 11 };

int32_t orZero(int32_t v) { return v == DdpUnset32 ? 0 : v; }

bool runningHead(const DdpGalley* g) {
  return g->attributes.regionType >= DdpRegionHeadFirst && g->attributes.regionType <= DdpRegionHeadLast;
}
bool unusedRegion(const DdpGalley* g) {
  return g->attributes.regionType >= RegionUnusedFirst && g->attributes.regionType <= RegionUnusedLast;
}

// Orphan trees owned until they are placed; what is still here when the guard ends is disposed of.
struct Bag {
  CnvContext* context;
  std::vector<CtmNode*> nodes;
  explicit Bag(CnvContext* c) : context(c) {}
  ~Bag() {
    for (CtmNode* n : nodes)
      if (n) CTM_F_DisposeTree(context, n);
  }
  Bag(const Bag&) = delete;
  Bag& operator=(const Bag&) = delete;
};

CtmBlock* blockOf(CtmNode* node) {
  return node && node->opcode == CtmOpBlock ? static_cast<CtmBlock*>(node->object) : nullptr;
}

}  // namespace

// The markers of the text and the slots they divide it into, while the text is split.
struct DdpSplit {
  BackEndState* state;
  CnvContext* context;
  std::unordered_map<int32_t, DdpMarker*> bySerial;
  std::unordered_map<const CtmNode*, int32_t> below;  // markers at or below a node of the tree
  std::vector<const DdpMarker*> slots;                 // the markers that open (or close) a slot, in document order
  int32_t starts = 0, ends = 0;
  bool byEnds = false;  // no start marker: each end marker closes the slot of the text before it
};

// Pieces of text, each with the slot it belongs to, in document order.
struct DdpPieces {
  struct Piece {
    int32_t slot;
    CtmNode* node;
  };
  CnvContext* context;
  std::vector<Piece> list;
  explicit DdpPieces(CnvContext* c) : context(c) {}
  ~DdpPieces() {
    for (Piece& p : list)
      if (p.node) CTM_F_DisposeTree(context, p.node);
  }
  DdpPieces(const DdpPieces&) = delete;
  DdpPieces& operator=(const DdpPieces&) = delete;
};

namespace {

DdpMarker* markerOf(const DdpSplit& s, const CtmNode* node) {
  if (node->opcode != CtmOpEmpty || node->userValue <= 0) return nullptr;
  auto it = s.bySerial.find(node->userValue);
  return it != s.bySerial.end() && it->second->node == node ? it->second : nullptr;
}

int32_t countMarkers(DdpSplit& s, const CtmNode* node) {
  if (!node) return 0;
  int32_t n = 0;
  if (const DdpMarker* m = markerOf(s, node)) {
    ++(m->start ? s.starts : s.ends);
    n = 1;
  }
  n += countMarkers(s, node->subTree);
  if (CtmBlock* b = blockOf(const_cast<CtmNode*>(node)))
    for (CtmEntry* e = b->head; e; e = e->next) n += countMarkers(s, e->node);
  if (n) s.below[node] = n;
  return n;
}

// Takes away a hard line break that ends the piece (the cut ends the line anyway); null when the piece
// was that break alone.
CtmNode* dropTrailingBreak(CnvContext* context, CtmNode* piece) {
  auto isHardLine = [&](CtmNode* n) {
    return n && n->opcode == CtmOpBreak && n->object && static_cast<CtmBreak*>(n->object)->code == CtmBrkHardLine;
  };
  if (isHardLine(piece)) {
    CTM_F_DisposeTree(context, piece);
    return nullptr;
  }
  CtmBlock* b = blockOf(piece);
  if (b && b->length > 0) {
    CtmNode* last = CTM_F_BlockElement(context, piece, b->length - 1);
    if (isHardLine(last)) {
      CTM_F_DeleteBlockEntry(context, piece, b->length - 1);
      CTM_F_DisposeTree(context, last);
    }
    // A Block left with a single entry gives way to it.
    if (b->length == 1 && !piece->subTree) {
      CtmNode* only = CTM_F_BlockElement(context, piece, 0);
      CTM_F_DeleteBlockEntry(context, piece, 0);
      CTM_F_DisposeElement(context, piece);
      return only;
    }
  }
  return piece;
}

// Tells the writers where the text moved on: before or after this part, inside the paragraph.
void markCut(CtmNode* paragraph, bool before, bool after) {
  auto* p = static_cast<CtmParagraph*>(paragraph->object);
  if (!p) return;
  if (before) p->flags |= CtmParaCutBefore;
  if (after) p->flags |= CtmParaCutAfter;
}

// A marker met by the split: a start marker opens the next slot; without start markers, an end marker
// closes the slot of the text before it.
void markerMet(DdpSplit& s, DdpMarker* m, int32_t* slot) {
  if (m->start && !s.byEnds) {
    *slot = static_cast<int32_t>(s.slots.size());
    s.slots.push_back(m);
  } else if (!m->start && s.byEnds) {
    s.slots.push_back(m);
    *slot = static_cast<int32_t>(s.slots.size());
  }
}

// Appends a tree to a chain held in *slot (a galley's text, a page's content), the tree held by the
// state while its place is made.
void appendTo(BackEndState* state, CtmNode** slot, CtmNode* tree) {
  if (!tree) return;
  state->looseNodes[1] = tree;
  *slot = DDD_F_Append(state, *slot, tree);
  state->looseNodes[1] = nullptr;
}

// Every galley of the page sequence: the galleys a page can take.
std::unordered_set<const DdpGalley*> pageGalleys(const BackEndState* state) {
  std::unordered_set<const DdpGalley*> set;
  for (const DdpPageGeometry* g = state->pages; g; g = g->next)
    for (const DdpGalley* x = g->firstGalley; x; x = x->next) set.insert(x);
  return set;
}

// The pieces of the split handed to the galleys of their slots. Text that flowed into a galley no page
// takes goes with the nearest slot before it that a page takes, else the first one after it: no text of
// the document is lost. Text after the last slot's end goes with the last slot.
void handOut(BackEndState* state, const DdpSplit& s, DdpPieces& pieces) {
  std::unordered_set<const DdpGalley*> placed = pageGalleys(state);
  std::vector<DdpGalley*> target(s.slots.size(), nullptr);
  DdpGalley* last = nullptr;
  for (size_t i = 0; i < s.slots.size(); ++i) {
    if (placed.count(s.slots[i]->galley)) last = s.slots[i]->galley;
    target[i] = last;
  }
  DdpGalley* next = nullptr;
  for (size_t i = s.slots.size(); i-- > 0;) {
    if (placed.count(s.slots[i]->galley)) next = s.slots[i]->galley;
    if (!target[i]) target[i] = next;
  }
  for (DdpPieces::Piece& p : pieces.list) {
    if (!p.node) continue;
    size_t i = static_cast<size_t>(p.slot) < target.size() ? static_cast<size_t>(p.slot) : target.size() - 1;
    DdpGalley* g = target.empty() ? nullptr : target[i];
    CtmNode* text = p.node;
    p.node = nullptr;
    // No page takes any galley the text went to: the text stays as it is.
    appendTo(state, g ? &g->text : &state->result, text);
  }
}

// The text area's sides: those of the text galleys inside their inner offsets, so that a galley drawn
// around its text with offsets back to it puts the text where it was.
// (The top is the first galley's, which DDD_F_GalleyTopOffsets moves down.)
void textSides(DdpPageGeometry* g) {
  int32_t left = DdpUnset32, right = DdpUnset32, lower = DdpUnset32;
  for (const DdpGalley* x = g->firstGalley; x; x = x->next) {
    if (runningHead(x) || unusedRegion(x)) continue;
    if (x->x1 != DdpUnset32) {
      int32_t v = x->x1 + orZero(x->attributes.leftMargin);
      if (left == DdpUnset32 || v < left) left = v;
    }
    if (x->x2 != DdpUnset32) {
      int32_t v = x->x2 - orZero(x->attributes.rightMargin);
      if (right == DdpUnset32 || v > right) right = v;
    }
    if (x->y1 != DdpUnset32) {
      int32_t v = x->y1 + orZero(x->attributes.bottomMargin);
      if (lower == DdpUnset32 || v < lower) lower = v;
    }
  }
  if (left != DdpUnset32) g->left = left;
  if (right != DdpUnset32) g->right = right;
  if (lower != DdpUnset32) g->lower = lower;
}

void defaults(DdpPageGeometry* g) {
  textSides(g);
  if (g->height == DdpUnset32) g->height = DefaultHeight;
  if (g->width == DdpUnset32) g->width = DefaultWidth;
  if (g->right == DdpUnset32) g->right = g->width - DefaultMargin;
  if (g->upper == DdpUnset32) g->upper = g->height - DefaultMargin;
  if (g->left == DdpUnset32) g->left = DefaultMargin;
  if (g->lower == DdpUnset32) g->lower = DefaultMargin;
  g->topMargin = g->height - g->upper;
  g->textHeight = g->upper - g->lower;
  g->leftMargin = g->left;
  g->textWidth = g->right - g->left;
}

// A page being built, disposed of with what it holds when the build unwinds.
struct PageGuard {
  BackEndState* state;
  DdpPage page{nullptr, nullptr, DdpUnset32, 0, 0};
  explicit PageGuard(BackEndState* s) : state(s) {}
  ~PageGuard() {
    if (page.content) CTM_F_DisposeTree(state->context, page.content);
    if (page.block) CTM_F_DisposeTree(state->context, page.block);
  }
  PageGuard(const PageGuard&) = delete;
  PageGuard& operator=(const PageGuard&) = delete;
};

int16_t roleOf(const DdpGalley* g) {
  int32_t r = g->attributes.regionType;
  return runningHead(g) ? static_cast<int16_t>(r - 1) : static_cast<int16_t>(RoleNotSet);
}

int16_t kindOfSide(int32_t side) { return side == SideLeft ? KindLeft : side == SideRight ? KindRight : KindAll; }

int32_t difference(int32_t a, int32_t b) {
  return a == DdpUnset32 || b == DdpUnset32 ? DdpUnset32 : static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

void disposeOwn(BackEndState* state, DdpGalley* g) {
  if (g->content) CTM_F_DisposeTree(state->context, g->content);
  g->content = nullptr;
}

bool sided(int32_t side) { return side == SideLeft || side == SideRight || side == SideAll; }

// Another side's template of the page layout of origin, whose running heads origin's pages carry as
// well: the text flows through one side only. The side may be all pages, standing in for the side
// that has no template of its own.
bool otherSide(const DdpPageGeometry* t, const DdpPageGeometry* origin) {
  return t != origin && origin->name && t->name && sided(origin->side) && sided(t->side) && t->side != origin->side &&
         std::strcmp(t->name, origin->name) == 0;
}

void takeGalleys(BackEndState* state, DdpPage* page, DdpPageGeometry* geometry) {
  const DdpPageGeometry* origin = geometry->origin ? geometry->origin : geometry;
  // A page that leads on into a next page layout is a first page: its own heads are the first page's.
  int16_t kind = geometry->nextPage ? static_cast<int16_t>(KindFirst) : kindOfSide(origin->side);
  while (DdpGalley* g = DDD_F_NextGalley(state, geometry, 1)) {
    g->used = 1;
    if (runningHead(g)) {
      // Kept when empty too: an empty head of a first page keeps that page free of the others' heads.
      if (!page->continued) DDP_F_WindowNode(state, page, g, geometry, kind, 0);
      disposeOwn(state, g);
    } else if (unusedRegion(g)) {
      // Its own content is not shown; text that flowed into it still is.
      disposeOwn(state, g);
      if (g->text) DDP_F_TextGalley(state, page, g, geometry);
    } else {
      ++page->textGalleys;
      DDP_F_TextGalley(state, page, g, geometry);
      disposeOwn(state, g);
    }
  }
  if (page->continued) return;
  for (const DdpPageGeometry* other = state->templates; other; other = other->next)
    if (otherSide(other, origin))
      for (DdpGalley* g = other->firstGalley; g; g = g->next)
        if (runningHead(g) && g->content) DDP_F_WindowNode(state, page, g, other, kindOfSide(other->side), 1);
  // Every geometry of the next page layout hands on its heads, each with its side's page kind: the
  // text of a first page leading on into right and left pages flows through neither of them.
  if (geometry->nextPage)
    for (DdpPageGeometry* t = state->templates; t; t = t->next)
      if (t->name && std::strcmp(t->name, geometry->nextPage) == 0)
        for (DdpGalley* g = t->firstGalley; g; g = g->next)
          if (runningHead(g) && g->content) DDP_F_WindowNode(state, page, g, t, kindOfSide(t->side), 1);
}

// The nodes that carry a page kind: the page and its windows.
const int16_t pageKindOpcodes[] = {CtmOpPageLayout, CtmOpWindow, 0};

// One page from the geometry on, joining the geometries that follow while they make the same page.
DdpPageGeometry* buildPage(BackEndState* state, DdpPageGeometry* geometry, CtmNode** pages) {
  CnvContext* context = state->context;
  PageGuard guard(state);
  DdpPage& page = guard.page;
  page.usable = DDD_F_UsableHeight(geometry);
  DdpPageGeometry* current = geometry;
  for (;;) {
    takeGalleys(state, &page, current);
    DdpPageGeometry* following = current->next;
    if (!following || current->nextPage || !DDD_F_SameGeometry(current, following, 0)) break;
    int16_t code = page.textGalleys > 1 || current->hardChange ? CtmBrkHardPage : CtmBrkSoftPage;
    appendTo(state, &page.content, CTM_F_CreateBreak(context, code));
    current = following;
    page.usable = DDD_F_UsableHeight(current);
    page.textGalleys = 0;
    page.continued = 1;
  }
  CtmNode* below = page.content;
  if (page.block) {
    CTM_F_EntrySubTree(context, page.block, page.content);
    page.content = nullptr;
    below = page.block;
  }
  CtmNode* layout = CTM_F_CreatePageLayout(context, below, current->height, current->width, current->leftMargin,
                                           current->topMargin, current->textHeight, current->textWidth);
  if (!layout || layout == below) return current->next;
  page.content = page.block = nullptr;
  if (auto* o = static_cast<CtmPageLayout*>(layout->object)) o->orientation = current->orientation;
  state->looseNodes[0] = layout;
  CTM_F_WalkTree(context, layout, DDP_F_MarkNodeCallback, nullptr, nullptr, 0, pageKindOpcodes);
  state->looseNodes[0] = nullptr;
  appendTo(state, pages, layout);
  return current->next;
}

}  // namespace

void DDP_F_SplitContent(DdpSplit* split, CtmNode* node, int32_t* slot, DdpPieces* out) {
  DdpSplit& s = *split;
  CnvContext* context = s.context;
  Bag mine(context);
  mine.nodes.push_back(node);
  if (!s.below.count(node)) {
    out->list.push_back({*slot, node});
    mine.nodes[0] = nullptr;
    return;
  }
  if (DdpMarker* m = markerOf(s, node)) {
    mine.nodes[0] = nullptr;
    DDP_F_DropMarker(s.state, m);
    markerMet(s, m, slot);
    return;
  }
  CtmNode* sub = node->subTree;
  if (sub) CTM_F_EntrySubTree(context, node, nullptr);
  if (CtmBlock* b = blockOf(node)) {
    // A Block is taken apart entry by entry; the Block node itself goes.
    std::vector<CtmNode*> entries;
    for (CtmEntry* e = b->head; e; e = e->next)
      if (e->node) entries.push_back(e->node);
    mine.nodes[0] = nullptr;
    CTM_F_DisposeElement(context, node);
    for (CtmNode* e : entries) mine.nodes.push_back(e);
    if (sub) mine.nodes.push_back(sub);
    for (size_t i = 1; i < mine.nodes.size(); ++i) {
      CtmNode* e = mine.nodes[i];
      mine.nodes[i] = nullptr;
      DDP_F_SplitContent(split, e, slot, out);
    }
    return;
  }
  // Any other node goes above each piece of its subtree, so that every part keeps its properties.
  mine.nodes.push_back(sub);
  mine.nodes[1] = nullptr;
  DdpPieces inner(context);
  int32_t slotBefore = *slot;
  if (sub) DDP_F_SplitContent(split, sub, slot, &inner);
  // The pieces of one slot are one part of the node.
  size_t parts = 0;
  for (size_t i = 0; i < inner.list.size(); ++i) {
    DdpPieces::Piece& p = inner.list[i];
    if (parts > 0 && inner.list[parts - 1].slot == p.slot) {
      inner.list[parts - 1].node = DDD_F_Append(s.state, inner.list[parts - 1].node, p.node);
      p.node = nullptr;
    } else {
      inner.list[parts++] = p;
      if (parts - 1 != i) p.node = nullptr;
    }
  }
  inner.list.resize(parts);
  size_t n = inner.list.size();
  bool paragraph = node->opcode == CtmOpParagraph;
  // The copies are made from the node as it was, before its own part is cut.
  size_t copies = mine.nodes.size();
  for (size_t i = 1; i < n; ++i) mine.nodes.push_back(CTM_F_CopyElement(context, node));
  for (size_t i = 0; i < n; ++i) {
    DdpPieces::Piece& piece = inner.list[i];
    CtmNode*& held = i == 0 ? mine.nodes[0] : mine.nodes[copies + i - 1];
    CtmNode* holder = held;
    held = nullptr;
    if (!holder) {
      out->list.push_back({piece.slot, piece.node});
      piece.node = nullptr;
      continue;
    }
    if (paragraph) {
      bool cutBefore = i > 0, cutAfter = i + 1 < n;
      piece.node = DDP_F_CutParagraph(s.state, holder, piece.node, cutBefore, cutAfter);
      markCut(holder, cutBefore || piece.slot != slotBefore, cutAfter || piece.slot != *slot);
    }
    CTM_F_EntrySubTree(context, holder, piece.node);
    piece.node = nullptr;
    out->list.push_back({piece.slot, holder});
  }
}

CtmNode* DDP_F_CutParagraph(BackEndState* state, CtmNode* paragraph, CtmNode* part, int16_t cutBefore,
                            int16_t cutAfter) {
  if (cutAfter) part = dropTrailingBreak(state->context, part);
  auto* p = paragraph ? static_cast<CtmParagraph*>(paragraph->object) : nullptr;
  if (!p) return part;
  if (cutBefore) {
    p->firstIndent = 0;
    p->spaceBefore = 0;
  }
  if (cutAfter) p->spaceAfter = 0;
  return part;
}

void DDP_F_DropMarker(BackEndState* state, DdpMarker* marker) {
  CtmNode* node = marker->node;
  if (!node) return;
  marker->node = nullptr;
  if (DdpGalley* g = marker->galley) {
    if (g->startMarker == node) g->startMarker = nullptr;
    if (g->endMarker == node) g->endMarker = nullptr;
  }
  CTM_F_DisposeTree(state->context, node);
}

int16_t DDP_F_PrepareSplit(BackEndState* state) {
  CnvContext* context = state->context;
  DdpSplit s{state, context, {}, {}, {}, 0, 0, false};
  for (DdpMarker* m = state->markers; m; m = m->next) s.bySerial[m->serial] = m;
  countMarkers(s, state->result);
  // Text that flowed into no galley stays as it is, without pages.
  if (state->result && s.starts == 0 && s.ends == 0) return 0;
  // Without a start marker the text still flowed into the galleys whose end markers it holds: it is kept
  // in them, and the pages are built all the same.
  s.byEnds = s.starts == 0;
  DdpPieces top(context);
  if (CtmNode* tree = state->result) {
    state->result = nullptr;
    int32_t slot = 0;
    DDP_F_SplitContent(&s, tree, &slot, &top);
  }
  handOut(state, s, top);
  return 1;
}

void DDP_F_ShiftParagraphs(CtmNode* node, int32_t left, int32_t right) {
  for (; node; node = node->subTree) {
    if (node->opcode == CtmOpParagraph && node->object) {
      auto* p = static_cast<CtmParagraph*>(node->object);
      p->leftIndent = orZero(p->leftIndent) + left;
      p->rightIndent = orZero(p->rightIndent) + right;
    }
    if (node->opcode == CtmOpTabLayout && node->object && left) {
      auto* t = static_cast<CtmTabLayout*>(node->object);
      if ((t->flags & CtmTabStopsOwned) && t->stops)
        for (int32_t i = 0; i < t->count; ++i)
          if (t->stops[i].position != CtmMissing32) t->stops[i].position += left;
    }
    if (CtmBlock* b = blockOf(node))
      for (CtmEntry* e = b->head; e; e = e->next) DDP_F_ShiftParagraphs(e->node, left, right);
  }
}

void DDP_F_FitContent(DdpGalley* g, const DdpPageGeometry* geometry, CtmNode* content) {
  int32_t left = 0, right = 0;
  if (geometry) {
    if (g->x1 != DdpUnset32) left = g->x1 + orZero(g->attributes.leftMargin) - geometry->left;
    if (g->x2 != DdpUnset32) right = geometry->right - (g->x2 - orZero(g->attributes.rightMargin));
  }
  if (left || right) DDP_F_ShiftParagraphs(content, left, right);
  if (g->attributes.topMargin == DdpUnset32) g->attributes.topMargin = 0;
  if (g->attributes.bottomMargin == DdpUnset32) g->attributes.bottomMargin = 0;
}

void DDP_F_WindowNode(BackEndState* state, DdpPage* page, DdpGalley* g, const DdpPageGeometry* geometry, int16_t kind,
                      int16_t copy) {
  CnvContext* context = state->context;
  CtmNode* content = copy ? DDD_F_CopyTree(state, g->content) : g->content;
  if (copy) state->looseNodes[0] = content;
  DDP_F_FitContent(g, nullptr, content);
  // The window is the galley inside its inner offsets: where its text stands.
  int32_t x1 = g->x1 == DdpUnset32 ? g->x1 : g->x1 + orZero(g->attributes.leftMargin);
  int32_t x2 = g->x2 == DdpUnset32 ? g->x2 : g->x2 - orZero(g->attributes.rightMargin);
  int32_t y1 = g->y1 == DdpUnset32 ? g->y1 : g->y1 + g->attributes.bottomMargin;
  int32_t y2 = g->y2 == DdpUnset32 ? g->y2 : g->y2 - g->attributes.topMargin;
  CtmNode* window = CTM_F_CreateWindow(context, content, x1, difference(geometry->height, y2), difference(y2, y1),
                                       difference(x2, x1), 0, roleOf(g), kind);
  if (!window || window == content) {
    if (copy && content) CTM_F_DisposeTree(context, content);
    state->looseNodes[0] = nullptr;
    return;
  }
  if (!copy) g->content = nullptr;
  state->looseNodes[0] = window;
  if (!page->block) page->block = CTM_F_CreatePageBlock(context, nullptr);
  if (page->block) CTM_F_AppendBlock(context, page->block, window);
  if (!page->block) CTM_F_DisposeTree(context, window);
  state->looseNodes[0] = nullptr;
}

void DDP_F_TextGalley(BackEndState* state, DdpPage* page, DdpGalley* g, DdpPageGeometry* geometry) {
  CnvContext* context = state->context;
  CtmNode* text = g->text;
  DDP_F_FitContent(g, geometry, text);
  int32_t top = g->y2 == DdpUnset32 ? DdpUnset32 : g->y2 - g->attributes.topMargin;
  int32_t& u = page->usable;
  if (u != DdpUnset32 && top != DdpUnset32 && DDD_F_CompareMeasure(u, top, 0, GapTolerance) != 0 && top < u) {
    int32_t gap = u - top;
    if (page->textGalleys == 1) {
      geometry->topMargin += gap;
      geometry->textHeight -= gap;
    } else if (text) {
      CtmNode* paragraph = CTM_F_CreateParagraph(context, nullptr);
      if (auto* p = paragraph ? static_cast<CtmParagraph*>(paragraph->object) : nullptr) {
        p->leading = gap;
        p->rightIndent = p->leftIndent = p->firstIndent = 0;
        p->spaceBefore = p->spaceAfter = 0;
        p->alignment = 0;
        p->keepLines = 1;
        p->flags &= static_cast<uint16_t>(~CtmParaKeep);
      }
      appendTo(state, &page->content, paragraph);
    }
  }
  if (u == DdpUnset32 || (g->y1 != DdpUnset32 && g->y1 < u)) u = g->y1 == DdpUnset32 ? DdpUnset32 : g->y1 + g->attributes.bottomMargin;
  if (text) {
    g->text = nullptr;
    appendTo(state, &page->content, text);
  }
}

CtmNode* DDP_F_MarkNodeCallback(CnvContext*, CtmNode* node, int16_t opcode, int32_t, int16_t) {
  if (!node->object) return nullptr;
  if (opcode == CtmOpPageLayout) {
    auto* o = static_cast<CtmPageLayout*>(node->object);
    if (o->pageKind == KindNotSet) o->pageKind = KindAll;
  } else if (opcode == CtmOpWindow) {
    auto* o = static_cast<CtmWindow*>(node->object);
    if (o->pageKind == KindNotSet) o->pageKind = KindAll;
  }
  return nullptr;
}

void DDP_F_BuildPages(BackEndState* state) {
  DDD_F_GalleyTopOffsets(state);
  // The pages join what the split left outside every galley (nothing, unless no page takes the text);
  // the result holds them while they are built.
  for (DdpPageGeometry* g = state->pages; g;) g = buildPage(state, g, &state->result);
}

void DDP_F_Layout(BackEndState* state) {
  if (!state->templates && !state->pages) return;
  for (DdpPageGeometry** list : {&state->templates, &state->pages})
    for (DdpPageGeometry* g = *list; g; g = g->next) defaults(g);
  if (!DDP_F_PrepareSplit(state)) return;
  DDP_F_BuildPages(state);
  DDD_F_DropUnusedGalleys(state);
}
