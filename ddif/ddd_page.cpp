// Page geometries and their galleys: records, the definition hash that finds galleys by name, numbered
// instances of page templates, and their release.
#include <cstdio>
#include <cstring>

#include "allg/cbo.h"
#include "allg/ctm.h"
#include "ddif/ddp_int.h"

// Holds the page geometries, each with its chain of galleys, and finds galleys by name through a
// hash table in the state. Templates are turned into numbered pages by copying them, and every
// named galley of a copy is entered in the table under its new name. Layout code takes galleys in
// reading order by asking for the first one not yet used and compares geometries within a small
// tolerance. Geometries own their texts and galleys, while hash entries only borrow names and
// pointers, so the table is emptied whenever a list of geometries is freed.
static const char sourceFile[] = "ddif/ddd_page";

// What a page geometry starts with: no page format numbering, side and first page open.
enum : int16_t { OrientationNotGiven = 2 };

static char* copyOf(BackEndState* state, const char* text) {
  if (!text) return nullptr;
  size_t n = std::strlen(text);
  auto* copy = static_cast<char*>(CBO_F_Malloc(state->context, CBO_POS(FacDDD), static_cast<uint32_t>(n + 1)));
  if (copy) std::memcpy(copy, text, n + 1);
  return copy;
}

// The new geometry is on no list yet, so until the caller links it, nothing else can release it.
DdpPageGeometry* DDD_F_NewPageGeometry(BackEndState* state, int16_t instantiable) {
  auto* g = static_cast<DdpPageGeometry*>(CBO_F_Malloc(state->context, CBO_POS(FacDDD), sizeof(DdpPageGeometry)));
  if (!g) return nullptr;
  *g = DdpPageGeometry{};
  for (int32_t* m : {&g->left, &g->right, &g->lower, &g->upper, &g->height, &g->width, &g->textHeight, &g->textWidth,
                     &g->topMargin, &g->leftMargin})
    *m = DdpUnset32;
  g->orientation = OrientationNotGiven;
  g->side = DdpNotGiven;
  g->instantiable = instantiable;
  g->numberingStyle = DdpNumberNone;
  g->firstPageCode = DdpNotGiven;
  return g;
}

DdpGalley* DDD_F_NewGalley(BackEndState* state) {
  auto* g = static_cast<DdpGalley*>(CBO_F_Malloc(state->context, CBO_POS(FacDDD), sizeof(DdpGalley)));
  if (!g) return nullptr;
  *g = DdpGalley{};
  g->x1 = g->y1 = g->x2 = g->y2 = DdpUnset32;
  g->flowKind = 1;
  DDD_F_InitAttr(state, &g->attributes);
  return g;
}

DdpHashEntry* DDD_F_NewHashEntry(BackEndState* state) {
  auto* e = static_cast<DdpHashEntry*>(CBO_F_Malloc(state->context, CBO_POS(FacDDD), sizeof(DdpHashEntry)));
  if (e) *e = DdpHashEntry{};
  return e;
}

static char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The key sums capitals for small letters, as the lookup compares them: a name found ignoring case is
// found in whatever case it was entered.
int32_t DDD_F_HashBucket(const char* name, uint32_t length) {
  // The sum wraps at 16 bits, and bytes above 127 count as negative. Only ten bits of it are used,
  // so names with the same letters in another order share a bucket and the lookup has to compare
  // the names themselves.
  uint16_t key = 0;
  for (uint32_t i = 0; i < length; ++i)
    key = static_cast<uint16_t>(key + static_cast<int8_t>(upper(name[i])));
  // The low five bits choose the row and the next five the column, giving 0 to 1023. "AB" and "ab"
  // both sum to 65 + 66 = 131, which is row 3 and column 4, so bucket 3 * 32 + 4 = 100.
  return (key & 0x1F) * 32 + ((key >> 5) & 0x1F);
}

void DDD_F_HashInsert(BackEndState* state, DdpHashEntry* entry) {
  if (!entry || !entry->name) return;
  int32_t bucket = DDD_F_HashBucket(entry->name, static_cast<uint32_t>(std::strlen(entry->name)));
  // The newest entry goes in front, so of two entries with the same name the lookup returns the
  // later one. The name is not copied and must live as long as the entry.
  entry->next = state->definitions[bucket];
  state->definitions[bucket] = entry;
}

DdpHashEntry* DDD_F_HashLookup(BackEndState* state, const char* name, uint32_t length) {
  if (!name) return nullptr;
  for (DdpHashEntry* e = state->definitions[DDD_F_HashBucket(name, length)]; e; e = e->next)
    if (DDD_F_SameName(e->name, name, length)) return e;
  return nullptr;
}

// Whether a galley name is the given counted name: at equal length only, case counting.
static bool sameGalleyName(const char* galley, const char* name, uint16_t length) {
  return galley && std::strlen(galley) == length && std::memcmp(galley, name, length) == 0;
}

// Looks for a galley among the cells of the current frame's table: the table's own cells give
// their node, the other cells the node they are linked to. It needs state->attributes to be set
// and returns null without a frame, a name or a match.
CtmNode* DDD_F_FrameGalleyNode(BackEndState* state, const char* name, uint16_t length) {
  auto* t = static_cast<DdpTableRecord*>(state->attributes->frame);
  if (!t || !name) return nullptr;
  for (DdpCellRecord* c = t->cells; c; c = c->next)
    if (sameGalleyName(c->galleyName, name, length)) return c->node;
  for (DdpCellRecord* c = t->otherCells; c; c = c->next)
    if (sameGalleyName(c->galleyName, name, length)) return c->linked;
  return nullptr;
}

// With a height of 1000 and a top margin of 100 this gives 900. If either is unset there is no
// subtraction, so the result can itself be DdpUnset32.
int32_t DDD_F_UsableHeight(const DdpPageGeometry* g) {
  if (g->height != DdpUnset32 && g->topMargin != DdpUnset32) return g->height - g->topMargin;
  return g->height;
}

// Tolerances of the layout: galley order, and the equality of two geometries.
enum : int32_t { OrderTolerance = 50, GeometryTolerance = 10 };

// Tells whether a comes before b: larger y2 first, then smaller x1, larger y1 and smaller x2.
// Identical positions give false both ways round.
bool DDD_F_SameGalleyOrder(const DdpGalley* a, const DdpGalley* b) {
  // The first pass ignores small differences and the second settles what is left exactly. Galleys
  // with y2 of 700 and 720 count as level, so the one with x1 of 100 precedes the one at 300 even
  // if it is the lower; only if all four are close does 720 come first.
  for (int16_t exact : {0, 1}) {
    auto cmp = [&](int32_t x, int32_t y) { return DDD_F_CompareMeasure(x, y, exact, OrderTolerance); };
    if (int16_t c = cmp(a->y2, b->y2)) return c > 0;
    if (int16_t c = cmp(a->x1, b->x1)) return c < 0;
    if (int16_t c = cmp(a->y1, b->y1)) return c > 0;
    if (int16_t c = cmp(a->x2, b->x2)) return c < 0;
  }
  return false;
}

// Picks the first unused galley in reading order but does not mark it, so the same one comes back
// until the caller sets used.
DdpGalley* DDD_F_NextGalley(BackEndState*, DdpPageGeometry* geometry, int16_t) {
  DdpGalley* first = nullptr;
  for (DdpGalley* g = geometry->firstGalley; g; g = g->next)
    if (!g->used && (!first || DDD_F_SameGalleyOrder(g, first))) first = g;
  return first;
}

// Moves the first galley's top margin into the page: a page with top margin 100 and text height
// 800 and a galley margin of 50 becomes 150 and 750. Nothing records that this was done, so a
// second call would shift the page again.
void DDD_F_GalleyTopOffsets(BackEndState* state) {
  for (DdpPageGeometry* list : {state->templates, state->pages})
    for (DdpPageGeometry* g = list; g; g = g->next) {
      DdpGalley* first = DDD_F_NextGalley(state, g, 1);
      if (!first || first->attributes.topMargin == DdpUnset32) continue;
      g->topMargin += first->attributes.topMargin;
      g->textHeight -= first->attributes.topMargin;
    }
}

void DDD_F_DropUnusedGalleys(BackEndState* state) {
  for (DdpPageGeometry* list : {state->pages, state->templates})
    for (DdpPageGeometry* g = list; g; g = g->next)
      for (DdpGalley* x = g->firstGalley; x; x = x->next) {
        if (x->used) continue;
        // The galley record itself stays on its page. Its tree pointers are set to null because
        // DDD_F_FreeGeometries disposes of whatever they still hold.
        for (CtmNode** tree : {&x->text, &x->content}) {
          if (*tree) CTM_F_DisposeTree(state->context, *tree);
          *tree = nullptr;
        }
      }
}

// Differences up to 9 pass and 10 does not. Zero is near only to zero, and an unset measure only
// to another unset one.
static bool near(int32_t a, int32_t b) { return DDD_F_CompareMeasure(a, b, 0, GeometryTolerance) == 0; }

static bool sameOrigin(const DdpGalley* a, const DdpGalley* b) {
  // Two galleys match if both came from the same content or if one came from the content the other
  // holds; two without any origin match as well.
  return a->originContent == b->originContent || (a->originContent && a->originContent == b->content) ||
         (b->originContent && b->originContent == a->content);
}

bool DDD_F_SameGeometry(const DdpPageGeometry* a, const DdpPageGeometry* b, int16_t onlyMeasures) {
  if (!near(a->height, b->height) || !near(a->width, b->width) || !near(a->textWidth, b->textWidth) ||
      !near(a->topMargin, b->topMargin) || !near(a->leftMargin, b->leftMargin))
    return false;
  if (onlyMeasures) return true;
  // When a names a text, that name decides alone, and text height and galleys are not looked at.
  if (a->text) return b->text && std::strcmp(a->text, b->text) == 0;
  if (!near(a->textHeight, b->textHeight)) return false;
  const DdpGalley *x = a->firstGalley, *y = b->firstGalley;
  for (; x && y; x = x->next, y = y->next)
    if (!near(x->y2, y->y2) || !near(x->x1, y->x1) || !near(x->y1, y->y1) || !near(x->x2, y->x2) ||
        x->attributes.regionType != y->attributes.regionType || !sameOrigin(x, y))
      return false;
  // Both chains must end together, otherwise one page has more galleys than the other.
  return !x && !y;
}

// Sides of the page templates an alternate page is taken from.
enum : int32_t { SideOfFirstPage = 1, SideOfOtherPages = 2 };

// Finds the template whose name is the geometry's text and whose side fits: code 0 asks for the
// first-page side, any other code for the side of the other pages.
DdpPageGeometry* DDD_F_FindAlternatePage(BackEndState* state, const DdpPageGeometry* geometry) {
  if (!geometry->text) return nullptr;
  int32_t side = geometry->firstPageCode == 0 ? SideOfFirstPage : SideOfOtherPages;
  for (DdpPageGeometry* t = state->templates; t; t = t->next)
    if (t->name && std::strcmp(t->name, geometry->text) == 0 && t->side == side) return t;
  return nullptr;
}

// "Body" with instance 3 becomes "Body-3", and a null name gives just "-3".
static char* numbered(BackEndState* state, const char* name, int16_t instance) {
  char text[32];
  std::snprintf(text, sizeof text, "-%d", static_cast<int>(instance));
  size_t n = name ? std::strlen(name) : 0, m = std::strlen(text);
  auto* copy = static_cast<char*>(CBO_F_Malloc(state->context, CBO_POS(FacDDD), static_cast<uint32_t>(n + m + 1)));
  if (!copy) return nullptr;
  if (n) std::memcpy(copy, name, n);
  std::memcpy(copy + n, text, m + 1);
  return copy;
}

// Side of a page template that a first page (code 0) or any other page takes.
enum : int32_t { SideFirst = 1, SideOther = 2 };

// Makes a page from a template and returns it unlinked, for the caller to place.
// state->currentGalley ends up as the entry for the copy of the galley that entry names, or null
// if there is none. The next page name is taken over only when hard is set.
DdpPageGeometry* DDD_F_CopyPageDef(BackEndState* state, DdpPageGeometry* source, DdpHashEntry* entry, int16_t hard) {
  state->currentGalley = nullptr;
  DdpPageGeometry* copy = DDD_F_NewPageGeometry(state, 0);
  if (!copy) return nullptr;
  *copy = *source;
  copy->next = nullptr;
  copy->instantiable = 0;
  copy->firstGalley = copy->lastGalley = nullptr;
  copy->instanceNumber = 0;
  copy->origin = nullptr;
  // The structure copy brought in the source's pointers, which the source still owns. They are
  // cleared before anything is allocated, so that an abnormal end cannot free them through the
  // copy.
  copy->name = copy->text = copy->numberTemplate = copy->nextPage = nullptr;
  // Placed in the page sequence by the caller; held here by the state until then.
  copy->next = state->pages;
  state->pages = copy;
  // The count is read but not raised here, so the caller has to advance it for the next copy to
  // get different names. The page and its galleys share the number: with a count of 2, "Page" and
  // "Body" become "Page-2" and "Body-2".
  copy->name = numbered(state, source->name, source->instanceCount);
  copy->numberTemplate = copyOf(state, source->numberTemplate);
  copy->nextPage = hard ? copyOf(state, source->nextPage) : nullptr;
  copy->text = copyOf(state, source->text);
  copy->firstPageCode = source->side == SideFirst ? 0 : source->side == SideOther ? 1 : DdpNotGiven;
  for (DdpGalley* g = source->firstGalley; g; g = g->next) {
    DdpGalley* c = DDD_F_NewGalley(state);
    // A failed allocation ends the copying early, and the page is still returned with the galleys
    // made so far.
    if (!c) break;
    *c = *g;
    c->next = nullptr;
    c->cachedNext = nullptr;
    c->name = c->nextName = nullptr;
    // Markers and collected text belong to the source galley alone; only its content is carried
    // over, as a separate tree made further down.
    c->startMarker = c->endMarker = c->content = c->text = nullptr;
    c->used = c->visited = 0;
    c->originContent = g->originContent;
    if (copy->lastGalley)
      copy->lastGalley->next = c;
    else
      copy->firstGalley = c;
    copy->lastGalley = c;
    c->name = g->name ? numbered(state, g->name, source->instanceCount) : nullptr;
    c->nextName = copyOf(state, g->nextName);
    c->content = DDD_F_CopyTree(state, g->content);
    // A galley without a name cannot be looked up, so it gets no hash entry.
    if (!c->name) continue;
    DdpHashEntry* e = DDD_F_NewHashEntry(state);
    if (!e) continue;
    *e = DdpHashEntry{nullptr, c->name, c, copy};
    DDD_F_HashInsert(state, e);
    if (entry && entry->galley == g) state->currentGalley = e;
  }
  // Taken off the front again: the caller places it where the text needs it.
  state->pages = copy->next;
  copy->next = nullptr;
  return copy;
}

void DDD_F_FreeGeometries(BackEndState* state, DdpPageGeometry** list) {
  CnvContext* context = state->context;
  auto release = [&](char* text) {
    if (text) CBO_F_Free(context, text, sourceFile, __LINE__);
  };
  while (DdpPageGeometry* g = *list) {
    *list = g->next;
    while (DdpGalley* galley = g->firstGalley) {
      g->firstGalley = galley->next;
      release(galley->name);
      release(galley->nextName);
      if (galley->content) CTM_F_DisposeTree(context, galley->content);
      if (galley->text) CTM_F_DisposeTree(context, galley->text);
      CBO_F_Free(context, galley, sourceFile, __LINE__);
    }
    release(g->name);
    release(g->text);
    release(g->numberTemplate);
    release(g->nextPage);
    CBO_F_Free(context, g, sourceFile, __LINE__);
  }
  // This empties the whole table, whichever list was passed, so galleys on a list that is kept can
  // no longer be found by name.
  for (DdpHashEntry*& bucket : state->definitions) {
    DDD_F_FreeList(state, bucket);
    bucket = nullptr;
  }
  // It pointed at one of the hash entries just freed.
  state->currentGalley = nullptr;
}
