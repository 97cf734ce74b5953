// Page layouts read from the root segment, galleys met in the text, and the changes of galley that the
// text makes: paragraph format names, galley and page directives, and the marker nodes they leave.
#include <cstring>

#include "allg/cbo.h"
#include "allg/ctm.h"
#include "ddif/ddp_int.h"
#include "platform/cda/ddv.h"

static const char sourceFile[] = "ddif/ddp_page";

// Orientation codes of item 0x2B0E.
enum : int32_t { OrientationPortraitCode = 1, OrientationLandscapeCode = 2 };
enum : int16_t { OrientationPortrait = 0, OrientationLandscape = 1, OrientationNotGiven = 2 };

static char* copyCounted(BackEndState* state, const char* text, uint32_t length) {
  auto* copy = static_cast<char*>(CBO_F_Malloc(state->context, CBO_POS(FacDDP), length + 1));
  if (!copy) return nullptr;
  if (length) std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

static char* copyOf(BackEndState* state, const char* text) {
  return text ? copyCounted(state, text, static_cast<uint32_t>(std::strlen(text))) : nullptr;
}

const char* DDD_F_KeepText(BackEndState* state, const char* text, uint32_t length) {
  auto* kept = static_cast<DdpKeptText*>(CBO_F_Malloc(state->context, CBO_POS(FacDDD), sizeof(DdpKeptText)));
  if (!kept) return nullptr;
  // On the list before its copy is made, so that a failing copy leaves nothing unowned.
  *kept = DdpKeptText{state->keptTexts, nullptr};
  state->keptTexts = kept;
  kept->text = copyCounted(state, text, length);
  return kept->text;
}

static bool within(const CtmNode* node, const CtmNode* tree) {
  for (const CtmNode* n = node; n; n = n->superTree)
    if (n == tree) return true;
  return false;
}

void DDD_F_DisposeContent(BackEndState* state, CtmNode* tree) {
  if (!tree) return;
  // A label reference resolved later would write into a node that is gone.
  for (DdpLabelRef** at = &state->labelRefs; *at;) {
    DdpLabelRef* r = *at;
    if (r->node && within(r->node, tree)) {
      *at = r->next;
      if (r->variableName) CBO_F_Free(state->context, r->variableName, sourceFile, __LINE__);
      if (r->labelName) CBO_F_Free(state->context, r->labelName, sourceFile, __LINE__);
      CBO_F_Free(state->context, r, sourceFile, __LINE__);
    } else {
      at = &r->next;
    }
  }
  CTM_F_DisposeTree(state->context, tree);
}

// An attribute state of the reading, released however the reading ends.
struct AttrHold {
  BackEndState* state;
  AttrState* attributes;
  AttrHold(BackEndState* s, AttrState* a) : state(s), attributes(a) {}
  ~AttrHold() {
    if (attributes) DDD_F_FreeAttr(state, attributes);
  }
  AttrHold(const AttrHold&) = delete;
  AttrHold& operator=(const AttrHold&) = delete;
};

static void append(DdpPageGeometry** list, DdpPageGeometry* g) {
  while (*list) list = &(*list)->next;
  *list = g;
}

static bool measure(BackEndState* state, uint32_t kindItem, uint32_t valueItem, int32_t* field) {
  if (!DDA_F_GetLong(state, kindItem) || state->number != 0 || !DDA_F_GetLong(state, valueItem)) return false;
  *field = DDA_F_Convert(state->number, DDA_F_LayoutUnits(state));
  return true;
}

// The content segment of a geometry, translated in layout mode: its galleys join the geometry and their
// own contents are kept; what the segment itself makes is not part of any page.
static void pageContent(BackEndState* state, DdpPageGeometry* g) {
  CnvContext* context = state->context;
  CdaHandle geometry = state->aggregate;
  if (!DDA_F_LocateAggregate(state, DdifItemPageGeometryContent)) {
    state->aggregate = geometry;
    return;
  }
  CdaHandle content = state->aggregate;
  bool segment = DDA_F_GetAggregateType(state, DdifItemAggregateType) && state->word == DdifAggSegment;
  state->aggregate = content;
  AttrHold hold(state, segment ? DDD_F_NewAttr(state) : nullptr);
  AttrState* scratch = hold.attributes;
  if (!scratch) {
    state->aggregate = geometry;
    return;
  }
  DDD_F_CopyAttr(state, scratch, state->attributes, 1);
  scratch->frame = scratch->cell = nullptr;
  // Everything the text's translation keeps in the state is put back afterwards.
  AttrState* attributes = state->attributes;
  CtmNode* result = state->result;
  CtmNode* pendingBreak = state->pendingBreak;
  DdpPageGeometry* current = state->currentGeometry;
  int16_t layoutMode = state->layoutMode, firstGalley = state->firstGalley, pending = state->firstContentPending;
  int16_t centerPending = state->centerPending, alignmentSeen = state->alignmentSeen;
  int32_t footnoteMark = state->footnoteMarkPending;
  uint16_t aggregateType = state->aggregateType;
  state->attributes = scratch;
  state->looseNodes[2] = result;
  state->result = nullptr;
  state->pendingBreak = nullptr;
  state->currentGeometry = g;
  state->layoutMode = 1;
  state->firstGalley = 1;
  state->aggregateType = DdifAggSegment;
  int16_t centre = 0;
  DDP_F_Segment(state, 0, &centre);
  CtmNode* own = state->result;
  state->result = result;
  state->looseNodes[2] = nullptr;
  if (own) {
    state->looseNodes[0] = own;
    CTM_F_WalkTree(context, own, DDP_F_LinkSkippedCallback, nullptr, nullptr, 0, nullptr);
    state->looseNodes[0] = nullptr;
    DDD_F_DisposeContent(state, own);
  }
  state->attributes = attributes;
  state->pendingBreak = pendingBreak;
  state->currentGeometry = current;
  state->layoutMode = layoutMode;
  state->firstGalley = firstGalley;
  state->firstContentPending = pending;
  state->centerPending = centerPending;
  state->alignmentSeen = alignmentSeen;
  state->footnoteMarkPending = footnoteMark;
  state->aggregateType = aggregateType;
  state->aggregate = geometry;
}

DdpPageGeometry* DDP_F_PageGeometry(BackEndState* state, DdpPageGeometry** list, const char* name, int32_t side,
                                    int16_t instantiable) {
  DdpPageGeometry* g = DDD_F_NewPageGeometry(state, instantiable);
  if (!g) return nullptr;
  append(list, g);
  AttrState* a = state->attributes;
  g->name = copyOf(state, name);
  g->side = side;
  g->numberingStyle = a->pageNumberStyle;
  g->firstPageCode = a->pageFr;
  g->numberTemplate = copyOf(state, a->pageFormat);
  // The next page's name and the no-break value belong to the first geometry of the page layout only.
  g->nextPage = state->layoutNext;
  state->layoutNext = nullptr;
  a->nextPage = nullptr;
  g->noBreak = a->noPageBreak;
  a->noPageBreak = 0;
  int32_t width = DdpUnset32, height = DdpUnset32;
  measure(state, DdifItemPageGeometryKind2, DdifItemPageWidth, &width);
  measure(state, DdifItemPageGeometryKind8, DdifItemPageHeight, &height);
  g->orientation = OrientationNotGiven;
  if (DDA_F_GetLong(state, DdifItemPageGeometryValue14)) {
    if (state->number == OrientationPortraitCode) g->orientation = OrientationPortrait;
    if (state->number == OrientationLandscapeCode) {
      g->orientation = OrientationLandscape;
      std::swap(width, height);
    }
  }
  g->width = width;
  g->height = height;
  if (DDA_F_GetString(state, DdifItemPageGeometryText15)) g->text = copyCounted(state, state->value, state->length);
  pageContent(state, g);
  return g;
}

void DDP_F_PageLayoutEntries(BackEndState* state, DdpPageGeometry** list, const char* name, int16_t instantiable) {
  CdaHandle layout = state->aggregate;
  if (DDA_F_LocateAggregate(state, DdifItemPageLayoutEntries)) {
    for (; state->aggregate; DDA_F_NextAggregate(state)) {
      CdaHandle entry = state->aggregate;
      if (!DDA_F_GetLong(state, DdifItemPageEntryValue2) || state->number != 1) continue;
      if (!DDA_F_GetLong(state, DdifItemPageEntrySide)) continue;
      int32_t side = state->number;
      if (!DDA_F_LocateAggregate(state, DdifItemPageEntryGeometry)) {
        state->aggregate = entry;
        continue;
      }
      DDP_F_PageGeometry(state, list, name, side, instantiable);
      state->aggregate = entry;
    }
  }
  state->aggregate = layout;
}

// One page layout: its page format, then its geometry or its entries.
static void pageLayout(BackEndState* state, DdpPageGeometry** list, int16_t instantiable, const AttrState* base) {
  CdaHandle layout = state->aggregate;
  // Each page layout starts from the attributes in force around the layouts: nothing of its page
  // format carries over to the next one.
  DDD_F_CopyAttr(state, state->attributes, base, 0);
  DDA_F_ReadPageFormat(state);
  state->aggregate = layout;
  const char* name = DDA_F_GetString(state, DdifItemPageLayoutName) ? DDD_F_KeepText(state, state->value, state->length) : nullptr;
  int32_t kind = DDA_F_GetLong(state, DdifItemPageLayoutValue3) ? state->number : DdpNotGiven;
  bool single = kind == 1, entries = kind == 0;
  if (name && single) {
    if (DDA_F_LocateAggregate(state, DdifItemPageLayoutEntries)) DDP_F_PageGeometry(state, list, name, DdpNotGiven, instantiable);
  } else if (name && entries) {
    DDP_F_PageLayoutEntries(state, list, name, instantiable);
  }
  state->aggregate = layout;
  for (char** slot : {&state->layoutFormat, &state->layoutNext}) {
    if (*slot) CBO_F_Free(state->context, *slot, sourceFile, __LINE__);
    *slot = nullptr;
  }
  state->attributes->pageFormat = state->attributes->nextPage = nullptr;
}

void DDP_F_PageLayout(BackEndState* state, DdpPageGeometry** list, int16_t instantiable) {
  AttrHold base(state, DDD_F_NewAttr(state));
  AttrHold work(state, base.attributes ? DDD_F_NewAttr(state) : nullptr);
  if (!work.attributes) return;
  DDD_F_CopyAttr(state, base.attributes, state->attributes, 0);
  AttrState* attributes = state->attributes;
  state->attributes = work.attributes;
  for (; state->aggregate; DDA_F_NextAggregate(state)) pageLayout(state, list, instantiable, base.attributes);
  state->attributes = attributes;
}

// Around the reading of the page layouts: their measures in the units of the root segment, the text's
// galley and the current aggregate as they were.
struct LayoutReading {
  BackEndState* state;
  CdaHandle aggregate;
  int16_t unitsSet;
  int32_t units;
  DdpHashEntry* galley;
  explicit LayoutReading(BackEndState* s)
      : state(s), aggregate(s->aggregate), unitsSet(s->layoutUnitsSet), units(s->layoutUnits), galley(s->currentGalley) {
    s->layoutUnitsSet = 1;
    s->layoutUnits = s->attributes->unitsPerInch;
  }
  ~LayoutReading() {
    state->layoutUnitsSet = unitsSet;
    state->layoutUnits = units;
    state->currentGalley = galley;
    state->aggregate = aggregate;
  }
  LayoutReading(const LayoutReading&) = delete;
  LayoutReading& operator=(const LayoutReading&) = delete;
};

void DDP_F_LayoutHolder(BackEndState* state) {
  LayoutReading reading(state);
  if (DDA_F_LocateAggregate(state, DdifItemLayoutPage)) DDP_F_PageLayout(state, &state->templates, 1);
}

void DDP_F_LayoutArrays(BackEndState* state) {
  LayoutReading reading(state);
  CdaHandle arrays = state->aggregate;
  uint32_t size = DDA_F_ArraySize(state, DdifItemLayoutArray1);
  if (state->status != ConvNormal || size == 0 || size > 0xFFFF) return;
  AttrHold baseHold(state, DDD_F_NewAttr(state));
  AttrHold workHold(state, baseHold.attributes ? DDD_F_NewAttr(state) : nullptr);
  AttrState *base = baseHold.attributes, *work = workHold.attributes;
  AttrState* attributes = state->attributes;
  if (base && work) {
    DDD_F_CopyAttr(state, base, attributes, 0);
    state->attributes = work;
    for (uint32_t i = 0; i < size; ++i) {
      state->aggregate = arrays;
      auto index = static_cast<uint16_t>(i);
      if (!DDA_F_GetLongAt(state, DdifItemLayoutArray1, index) || state->number != 0) continue;
      if (!DDA_F_GetLongAt(state, DdifItemLayoutArray2, index) || state->number == 0) continue;
      state->aggregate = static_cast<CdaHandle>(state->number);
      pageLayout(state, &state->pages, 0, base);
    }
    state->attributes = attributes;
  }
}

void DDP_F_Galley(BackEndState* state) {
  if (state->attributes->frame) {
    DDP_F_FrameGalley(state);
    return;
  }
  if (state->currentGeometry) DDA_F_AppendGalley(state, state->currentGeometry);
}

static int32_t orZero(int32_t value) { return value == DdpUnset32 || value == DdpNotGiven ? 0 : value; }

// Whether the text of a galley from x1 to x2, within the margins of the current attributes, lies inside
// the frame of those attributes (from 0 to its width). A frame whose width is not known bounds it on the
// left only.
static bool insideFrame(const AttrState* a, int32_t x1, int32_t x2) {
  if (x1 == DdpUnset32 || x2 == DdpUnset32) return false;
  int64_t left = int64_t{x1} + orZero(a->leftMargin), right = int64_t{x2} - orZero(a->rightMargin);
  if (right <= left || left < 0) return false;
  return a->frameWidth == DdpUnset32 || a->frameWidth == DdpNotGiven || right <= a->frameWidth;
}

void DDP_F_FrameGalley(BackEndState* state) {
  AttrState* a = state->attributes;
  auto* table = static_cast<DdpTableRecord*>(a->frame);
  // The galley of a table's cell gives the cell the name by which the text that fills it finds it.
  auto* current = static_cast<DdpCellRecord*>(a->cell);
  if (!table) return;
  int32_t x1 = DdpUnset32, x2 = DdpUnset32;
  bool placed = DDA_F_Coordinate(state, DdifItemGalleyMeasure2, &x1);
  placed = DDA_F_Coordinate(state, DdifItemGalleyMeasure6, &x2) && placed;
  // The name is read last: it is used where the toolkit holds it.
  if (!DDA_F_GetString(state, DdifItemGalleyName) || state->length == 0 || state->length > 0xFFFF) return;
  const char* name = state->value;
  auto length = static_cast<uint16_t>(state->length);
  if (current && !current->galleyName) current->galleyName = copyCounted(state, name, length);
  if (!placed || !insideFrame(a, x1, x2)) return;
  // The open cell of that name is linked: it moves to the linked cells, keeping its opening order there.
  DdpCellRecord** slot = &table->cells;
  while (*slot && !((*slot)->galleyName && std::strlen((*slot)->galleyName) == length &&
                    std::memcmp((*slot)->galleyName, name, length) == 0))
    slot = &(*slot)->next;
  DdpCellRecord* cell = *slot;
  if (!cell) return;
  *slot = cell->next;
  DdpCellRecord** into = &table->otherCells;
  while (*into && (*into)->serial > cell->serial) into = &(*into)->next;
  cell->next = *into;
  *into = cell;
  cell->linked = cell->node;
  // A cell without a width of its own is as wide as its galley.
  if (cell->width != DdpNotGiven) return;
  cell->width = x2 - x1;
  if (auto* o = cell->node ? static_cast<CtmCell*>(CTM_F_Object(state->context, cell->node)) : nullptr) o->width = x2 - x1;
}

static bool runningHead(const DdpGalley* g) {
  return g->attributes.regionType >= DdpRegionHeadFirst && g->attributes.regionType <= DdpRegionHeadLast;
}

// A marker of the galley of entry at the end of block. Its record exists before its node, and the node is
// held by the state until the block holds it.
static void addMarker(BackEndState* state, CtmNode* block, DdpHashEntry* entry, int16_t start) {
  CnvContext* context = state->context;
  auto* m = static_cast<DdpMarker*>(CBO_F_Malloc(context, CBO_POS(FacDDP), sizeof(DdpMarker)));
  if (!m) return;
  *m = DdpMarker{state->markers, nullptr, entry->galley, entry->geometry, ++state->markerCount, start};
  state->markers = m;
  CtmNode* node = CTM_F_CreateEmpty(context);
  if (!node) return;
  state->looseNodes[1] = node;
  CTM_F_AppendBlock(context, block, node);
  state->looseNodes[1] = nullptr;
  m->node = node;
  node->userValue = m->serial;
  if (start)
    entry->galley->startMarker = node;
  else
    entry->galley->endMarker = node;
}

CtmNode* DDP_F_Markers(BackEndState* state, void* oldEntry, void* newEntry) {
  auto* from = static_cast<DdpHashEntry*>(oldEntry);
  auto* to = static_cast<DdpHashEntry*>(newEntry);
  bool end = from && from->galley && !runningHead(from->galley);
  bool start = to && to->galley && !runningHead(to->galley);
  if (!end && !start) return nullptr;
  CtmNode* block = CTM_F_CreateBlock(state->context, CtmBlkCompound);
  if (!block) return nullptr;
  state->looseNodes[0] = block;
  if (end) addMarker(state, block, from, 0);
  if (start) addMarker(state, block, to, 1);
  state->looseNodes[0] = nullptr;
  return block;
}

void DDP_F_AppendMarkers(BackEndState* state, void* oldEntry, void* newEntry) {
  CtmNode* markers = DDP_F_Markers(state, oldEntry, newEntry);
  if (!markers) return;
  state->looseNodes[0] = markers;
  state->result = DDD_F_Append(state, state->result, markers);
  state->looseNodes[0] = nullptr;
}

// A galley of a page template is entered anew by each numbered instance made of it.
static bool ofTemplate(const DdpHashEntry* e) { return e->geometry && e->geometry->instantiable; }

// After a change of galley: a page template entered makes a numbered instance, which the text enters.
static void templateRule(BackEndState* state, DdpHashEntry* old, int16_t hard) {
  if (state->layoutUnitsSet == 1) return;
  DdpHashEntry* e = state->currentGalley;
  if (!e || !e->galley || !ofTemplate(e)) return;
  DdpPageGeometry* t = e->geometry;
  ++t->instanceCount;
  DdpPageGeometry* copy = DDD_F_CopyPageDef(state, t, e, hard);
  if (!copy) {
    state->currentGalley = nullptr;
    return;
  }
  copy->instanceNumber = t->instanceCount;
  copy->origin = t;
  DdpPageGeometry* after = old && old->geometry && !old->geometry->instantiable ? old->geometry : nullptr;
  if (after) {
    copy->next = after->next;
    after->next = copy;
    if (hard) after->hardChange = 1;
  } else {
    append(&state->pages, copy);
  }
  if (state->currentGalley && state->currentGalley->galley) state->currentGalley->galley->visited = 1;
}

int16_t DDP_F_SelectPage(BackEndState* state, const char* name, uint32_t length) {
  DdpHashEntry* old = state->currentGalley;
  DdpHashEntry* found = DDD_F_HashLookup(state, name, length);
  // Naming the galley the text is in already changes nothing.
  if (found && found == old) return 1;
  state->currentGalley = found;
  // A page's own content names the galleys it fills; the text names the galleys it flows into.
  if (!state->currentGeometry) {
    templateRule(state, old, 1);
    DDP_F_AppendMarkers(state, old, state->currentGalley);
  }
  return state->currentGalley && state->currentGalley->galley ? 1 : 0;
}

// The galley a galley's next-galley name leads to. In a numbered instance the name means the
// instance's own galley of that name when it has one other than this galley itself.
static DdpHashEntry* nextEntry(BackEndState* state, DdpHashEntry* from) {
  DdpGalley* g = from->galley;
  if (g->cachedNext) return g->cachedNext;
  if (!g->nextName) return nullptr;
  DdpHashEntry* found = nullptr;
  const DdpPageGeometry* geometry = from->geometry;
  if (geometry && geometry->instanceNumber > 0) {
    size_t n = std::strlen(g->nextName);
    char own[512];
    int written = n < sizeof own - 16 ? std::snprintf(own, sizeof own, "%s-%d", g->nextName, static_cast<int>(geometry->instanceNumber)) : -1;
    if (written > 0) {
      DdpHashEntry* e = DDD_F_HashLookup(state, own, static_cast<uint32_t>(written));
      if (e && e != from && e->geometry == geometry) found = e;
    }
  }
  if (!found) found = DDD_F_HashLookup(state, g->nextName, static_cast<uint32_t>(std::strlen(g->nextName)));
  g->cachedNext = found;
  return found;
}

// One step along the galley chain from the galley of from; the template rule with the soft flag.
static DdpHashEntry* step(BackEndState* state, DdpHashEntry* from) {
  DdpHashEntry* next = nextEntry(state, from);
  if (next && next->galley && next->galley->name && (ofTemplate(next) || !next->galley->visited)) {
    if (!ofTemplate(next)) next->galley->visited = 1;
    state->currentGalley = next;
  } else {
    state->currentGalley = nullptr;
  }
  templateRule(state, from, 0);
  return state->currentGalley;
}

void DDP_F_NextGalley(BackEndState* state, int16_t hard) {
  DdpHashEntry* old = state->currentGalley;
  // While a page's own content is read, and outside any galley, there is nowhere to move to.
  if (state->currentGeometry || !old || !old->galley) return;
  DdpHashEntry* now = step(state, old);
  if (hard && old->geometry && (!now || now->geometry != old->geometry)) old->geometry->hardChange = 1;
  state->result = DDP_F_Markers(state, old, now);
}

enum : int32_t { MostSteps = 100000 };

void DDP_F_NextPage(BackEndState* state, int16_t hard) {
  DdpHashEntry* old = state->currentGalley;
  if (state->currentGeometry || !old || !old->galley) return;
  if (hard && old->geometry) old->geometry->hardChange = 1;
  DdpHashEntry* at = old;
  // Every step marks a galley visited or leaves the geometry, so the walk ends; the count only guards it.
  for (int32_t steps = 0; steps < MostSteps; ++steps) {
    DdpHashEntry* now = step(state, at);
    if (!now || now->geometry != old->geometry) break;
    at = now;
  }
  state->result = DDP_F_Markers(state, old, state->currentGalley);
}
