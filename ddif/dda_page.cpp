// Galleys of a page geometry and the page format of a page layout, read from their aggregates.
#include <cstring>

#include "allg/cbo.h"
#include "ddif/ddp_int.h"
#include "platform/cda/ddv.h"

static const char sourceFile[] = "ddif/dda_page";

static char* copyValue(BackEndState* state) {
  auto* text = static_cast<char*>(CBO_F_Malloc(state->context, CBO_POS(FacDDA), state->length + 1));
  if (!text) return nullptr;
  if (state->length) std::memcpy(text, state->value, state->length);
  text[state->length] = '\0';
  return text;
}

bool DDA_F_Coordinate(BackEndState* state, uint32_t kindItem, int32_t* field) {
  if (!DDA_F_GetLong(state, kindItem) || state->number != 0 || !DDA_F_GetLong(state, kindItem + 1)) return false;
  *field = DDA_F_Convert(state->number, DDA_F_LayoutUnits(state));
  return true;
}

static bool runningHead(int32_t region) { return region >= DdpRegionHeadFirst && region <= DdpRegionHeadLast; }

// A bound that is still unset takes the coordinate; a set one only a larger (or smaller) one.
static void widen(int32_t* bound, int32_t value, bool larger) {
  if (value == DdpUnset32) return;
  if (*bound == DdpUnset32 || (larger ? value > *bound : value < *bound)) *bound = value;
}

void DDA_F_AppendGalley(BackEndState* state, DdpPageGeometry* geometry) {
  DdpGalley* g = DDD_F_NewGalley(state);
  if (!g) return;
  if (geometry->lastGalley)
    geometry->lastGalley->next = g;
  else
    geometry->firstGalley = g;
  geometry->lastGalley = g;
  DDD_F_CopyAttr(state, &g->attributes, state->attributes, 1);
  g->attributes.variableName = nullptr;
  g->attributes.pageFormat = g->attributes.nextPage = nullptr;
  if (g->attributes.regionType == DdpUnset32 || g->attributes.regionType == DdpNotGiven) g->attributes.regionType = 0;
  if (DDA_F_GetString(state, DdifItemGalleyName)) g->name = copyValue(state);
  if (DDA_F_GetLong(state, DdifItemGalleyKind)) g->flowKind = state->number;
  if (DDA_F_GetString(state, DdifItemGalleyNext)) g->nextName = copyValue(state);
  DDA_F_Coordinate(state, DdifItemGalleyMeasure2, &g->x1);
  DDA_F_Coordinate(state, DdifItemGalleyMeasure4, &g->y1);
  DDA_F_Coordinate(state, DdifItemGalleyMeasure6, &g->x2);
  DDA_F_Coordinate(state, DdifItemGalleyMeasure8, &g->y2);
  // A nameless galley can never be found by name: it stays in its geometry without a hash entry.
  if (g->name) {
    if (DdpHashEntry* e = DDD_F_NewHashEntry(state)) {
      *e = DdpHashEntry{nullptr, g->name, g, geometry};
      DDD_F_HashInsert(state, e);
    }
  }
  if (runningHead(g->attributes.regionType)) return;
  widen(&geometry->upper, g->y2, true);
  widen(&geometry->right, g->x2, true);
  widen(&geometry->lower, g->y1, false);
  widen(&geometry->left, g->x1, false);
}

// Kinds of the page format's private attributes.
enum : int32_t { KindFlag = DdifPrivateBoolean, KindNumber = DdifPrivateInteger, KindText = DdifPrivateString };

void DDA_F_ReadPageFormat(BackEndState* state) {
  CdaHandle layout = state->aggregate;
  AttrState* a = state->attributes;
  if (DDA_F_LocateAggregate(state, DdifItemPageLayoutPrivate)) {
    for (; state->aggregate; DDA_F_NextAggregate(state)) {
      if (!DDA_F_GetString(state, DdifItemPrivateName)) continue;
      const char* name = state->value;
      uint32_t length = state->length;
      auto is = [&](const char* known) { return DDD_F_SameName(known, name, length) != 0; };
      if (!DDA_F_GetLong(state, DdifItemPrivateKind)) continue;
      int32_t kind = state->number;
      bool text = is(DdifPrivWrite_PG_FMT) || is(DdifPrivVNDR_PG_NXT);
      if (text) {
        if (kind != KindText || !DDA_F_GetString(state, DdifItemPrivateValue)) continue;
        // The copies belong to the state until the page geometry takes them.
        char** slot = is(DdifPrivWrite_PG_FMT) ? &state->layoutFormat : &state->layoutNext;
        if (*slot) CBO_F_Free(state->context, *slot, sourceFile, __LINE__);
        *slot = nullptr;
        *slot = copyValue(state);
        if (slot == &state->layoutFormat)
          a->pageFormat = *slot;
        else
          a->nextPage = *slot;
        continue;
      }
      if (is(DdifPrivWrite_PG_NSTY) && kind == KindNumber && DDA_F_GetLong(state, DdifItemPrivateValue))
        a->pageNumberStyle = DDD_F_NumberStyle(state->number);
      else if (is(DdifPrivWrite_PG_FR) && kind == KindFlag && DDA_F_GetLong(state, DdifItemPrivateValue))
        a->pageFr = static_cast<int16_t>(state->number & 1);
      else if (is(DdifPrivVNDR_PG_NOBREAK) && kind == KindFlag && DDA_F_GetLong(state, DdifItemPrivateValue))
        a->noPageBreak = state->number & 1;
    }
  }
  state->aggregate = layout;
}
