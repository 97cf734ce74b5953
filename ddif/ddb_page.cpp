// Pre-pass: page sets of PageLayout chains and the content of their header and footer windows.
#include "allg/cbo.h"
#include "allg/ctm.h"
#include "ddif/ddb_int.h"
#include "ddif/ddx.h"
#include "ddif/ddi.h"
#include "ddif/ddu.h"

// Gathers what a chain of nested PageLayout nodes says about its pages into one shared PageRecord,
// and turns the windows of a page block into stored content. The outermost layout creates the
// record, the layouts below reach it through the node record they inherit, and the innermost one
// completes it and passes it to the builder. DDB_F_PageBlockWindows looks its windows up in that
// same record, so the layouts above a page block have to be visited before the block.
enum : int16_t { PageKindNoBreak = 0 };
enum : int16_t { OrientationLandscape = 1 };
enum : int32_t { SideNormal = 1, SideTurned = 2 };

// PageLayout nodes directly above (through parents) and below (through SubTrees) the node.
static int32_t chainAbove(const CtmNode* node) {
  int32_t n = 0;
  // A parent counts only while it holds the node as its SubTree; a layout reached in another way
  // starts a chain of its own.
  for (const CtmNode* p = node->superTree; p && p->opcode == CtmOpPageLayout && p->subTree == node && n < DdbMaxNesting;
       node = p, p = p->superTree)
    ++n;
  return n;
}

static int32_t chainBelow(const CtmNode* node) {
  int32_t n = 0;
  for (const CtmNode* c = node->subTree; c && c->opcode == CtmOpPageLayout && n < DdbMaxNesting; c = c->subTree) ++n;
  return n;
}

// A new page record goes straight into the builder's list, so that it is freed with the builder even
// when no PageLayout of its chain comes to hand it over.
static PageRecord* newPageRecord(FrontEndState* s) {
  auto* record = static_cast<PageRecord*>(CBO_F_Malloc(s->context, CBO_POS(FacDDB), sizeof(PageRecord)));
  if (!record) return nullptr;
  *record = PageRecord{};
  if (s->builder) {
    record->next = s->builder->pageRecords;
    s->builder->pageRecords = record;
  }
  return record;
}

void DDB_F_PrePageLayout(CtmNode* node, FrontEndState* s) {
  s->pageCount++;
  NodeRecord* r = DDB_F_NodeRecord(s, node);
  const auto* layout = static_cast<const CtmPageLayout*>(node->object);
  if (!r || !layout) return;
  CnvContext* context = s->context;
  // In a chain of three layouts the pairs above/below are 0/2, 1/1 and 2/0 from the outside in:
  // above 0 opens the record, below 0 closes it.
  int32_t above = chainAbove(node);
  int32_t below = chainBelow(node);
  // The outermost layout takes a fresh record even when it inherited one, so that its chain does
  // not write into the pages of an enclosing layout.
  if (above == 0 || !r->pageRecord) r->pageRecord = newPageRecord(s);
  PageRecord* record = r->pageRecord;
  if (!record) return;
  DDU_F_PageSetEntry(context, record, layout->pageKind);
  record->side = layout->orientation == OrientationLandscape ? SideTurned : SideNormal;
  if (below == 0) {
    int32_t counter = 0;
    DDU_F_FindPageBlocks(s, node->subTree, node, record, &counter, PageBlockLimit);
  }
  PageValues values;
  DDU_F_PageValues(node, &values);
  struct SlotMarker {
    int slot;
    int16_t marker;
  };
  // slot            side marker
  static constexpr SlotMarker markers[] = {
      {PageSlotFirst, PageSideFirst}, {PageSlotAll, PageSideAll}, {PageSlotRight, PageSideRight}, {PageSlotLeft, PageSideLeft}};
  for (const SlotMarker& m : markers) {
    PageSetEntry* e = record->slots[m.slot];
    if (!e) continue;
    WindowRecord* frame = e->frame;
    int32_t ignored[4];
    // The page box is wanted even without a frame; the frame rectangle then goes to a scratch
    // array.
    DDU_F_FrameGeometry(s, &values, e->pageBox, frame ? frame->rect : ignored);
    e->sideMarker = m.marker;
    if (below > e->nesting) e->nesting = below;
  }
  PageSetEntry* first = record->slots[PageSlotFirst];
  // This has to follow the loop, which would overwrite the marker, and precede the removal of the
  // first page, so that the All entry keeps the no-break marker even when the first page goes.
  if (layout->pageKind == PageKindNoBreak && first) {
    first->sideMarker = PageSideFirstNoBreak;
    if (PageSetEntry* all = record->slots[PageSlotAll]) all->sideMarker = PageSideFirstNoBreak;
  }
  // A first page without a header or footer of its own is no different from the others.
  if (first && !first->windows) {
    DDU_F_FreePageChain(context, first);
    record->slots[PageSlotFirst] = nullptr;
  }
  // Outer layouts stop here, because layouts further down still add to the record.
  if (below > 0) return;
  DDU_F_PageSet(s, record);
  for (PageSetEntry* slot : record->slots)
    for (PageSetEntry* e = slot; e; e = e->next) DDU_F_PageGeometry(s, e, node);
  if (s->builder) DDI_F_PageRecord(s->builder, r->attributes, record);
}

void DDB_F_PageBlockWindows(CtmNode* block, FrontEndState* s) {
  CnvContext* context = s->context;
  DdifBuilder* b = s->builder;
  NodeRecord* r = DDB_F_NodeRecord(s, block);
  if (!b || !r || !r->pageRecord) return;
  for (int32_t i = 0, n = CTM_F_BlockLength(context, block); i < n; ++i) {
    CtmNode* window = CTM_F_BlockElement(context, block, i);
    WindowRecord* w = nullptr;
    if (!window || window->opcode != CtmOpWindow || !window->object || !window->subTree ||
        !DDU_F_FindWindow(window, &w, r->pageRecord))
      continue;
    int16_t role = static_cast<const CtmWindow*>(window->object)->role;
    // The role is set before the content is walked, so that the records copied from this one on
    // the way down carry it.
    if (role == WindowRoleHeader || role == WindowRoleFooter) r->windowRole = role;
    DDB_F_HangRecord(s, window->subTree, r);
    int32_t outerSubPass = s->subPass;
    CdaHandle outerList = s->prePassList;
    s->subPass = SubPassWindow;
    // The main walk ends a page block without visiting its entries, so the window's content gets
    // its pre-pass here, on a walk stack of its own.
    DDB_F_PreNode(window->subTree, s);
    DdifBuilder* outer = s->savedBuilder;
    DdifBuilder* saved = DDB_F_SaveBuilder(s);
    // Puts the builder back if building the content is left early; keep() calls this off just
    // before the regular restore, so that it happens once.
    auto held = DDX_F_Hold([&] { DDB_F_RestoreBuilder(s, saved, outer); });
    DDB_F_InlineNode(s, nullptr);
    DDB_F_InlineNode(s, window->subTree);
    CdaHandle content = s->prePassList;
    held.keep();
    DDB_F_RestoreBuilder(s, saved, outer);
    if (content && w->definition) DDI_F_StoreHandle(b, content, w->definition, DdifItemSegmentContent);
    s->subPass = outerSubPass;
    s->prePassList = outerList;
  }
}
