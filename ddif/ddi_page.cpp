// Builders: page layouts, page geometries with their frames, galleys, and page-selection types.
#include <cstdio>
#include <cstring>

#include "allg/cbo.h"
#include "ddif/ddb_int.h"
#include "ddif/ddi.h"
#include "ddif/ddu.h"

// Galleys reach 300 centipoints beyond the rectangle they stand for.
enum : int32_t { GalleyOutset = 300, MarginReduction = 300 };
enum : uint32_t { GalleyFlagsBody = 36, GalleyFlagsWindow = 48, GalleyKindBody = 0, GalleyKindWindow = 2 };
enum : uint32_t { EntrySideLeft = 1, EntrySideRight = 2, EntrySideAll = 3 };
enum : uint32_t { TransformHeader = 2, TransformFooter = 3 };

static const char* const roleWords[] = {"bdy", "hdr", "ftr", "ftn"};

// A record the pre-pass already listed (to free it with the builder) is not listed twice.
static void listRecord(DdifBuilder* b, PageRecord* record) {
  for (PageRecord* r = b->pageRecords; r; r = r->next)
    if (r == record) return;
  record->next = b->pageRecords;
  b->pageRecords = record;
}

void DDI_F_PageRecord(DdifBuilder* b, AttributeBlock* block, PageRecord* record) {
  listRecord(b, record);
  int32_t side = record->side;
  PageSetEntry* first = record->slots[PageSlotFirst];
  if (first) {
    DDI_F_PageDescription(b, block, first, PageDescFirst, side);
    DDI_F_PageDescription(b, block, first, PageDescWindows, side);
  }
  for (int slot = PageSlotAll; slot <= PageSlotRight; ++slot) {
    PageSetEntry* entry = record->slots[slot];
    if (!entry) continue;
    int16_t kind = (slot == PageSlotAll && first) ? PageDescFollowing : PageDescPlain;
    DDI_F_PageDescription(b, block, entry, kind, side);
    DDI_F_PageDescription(b, block, entry, PageDescWindows, side);
    if (first && block) block->pageName = first->name;
  }
}

void DDI_F_PageDescription(DdifBuilder* b, AttributeBlock* block, PageSetEntry* entry, int16_t kind, int32_t side) {
  if (block) block->pageName = entry->name;
  if (kind == PageDescWindows) {
    for (PageSetEntry* e = entry; e; e = e->next) DDI_F_WindowGalleys(b, e->windows, e);
    return;
  }
  CdaHandle layout = DDI_F_PageLayout(b, entry, side);
  DDI_F_InsertHandle(b, layout, b->lastPageLayout);
  b->lastPageLayout = layout;
  CdaHandle select = DDI_F_SelectPageType(b, entry->name, kind == PageDescFollowing ? nullptr : entry->galleyText);
  DDI_F_InsertHandle(b, select, b->lastSelectType);
  b->lastSelectType = select;
}

// The header's private list: "Write$DD_2S" and "Write$DD_2LF", each at most once.
static void headerFlag(DdifBuilder* b, const char* name) {
  bool chained = b->lastHeaderPrivate != 0;
  b->lastHeaderPrivate = DDI_F_PrivateBool(b, chained ? b->lastHeaderPrivate : b->header, name, 1,
                                           DdifItemHeaderPrivate, chained);
}

CdaHandle DDI_F_PageLayout(DdifBuilder* b, PageSetEntry* first, int32_t side) {
  int32_t width = first->pageBox[2], height = first->pageBox[3];
  if (side == 2) std::swap(width, height);
  CdaHandle layout = DDI_F_CreateAggregate(b, DdifAggPageLayout);
  DDI_F_StoreText(b, layout, first->name, DdifItemPageLayoutName);
  DDI_F_PageLayoutPrivates(b, first, layout);
  CdaHandle previousEntry = 0;
  for (PageSetEntry* e = first; e; e = e->next) {
    CdaHandle holder = layout;
    uint32_t holderItem = DdifItemPageLayoutEntries;
    if (first->next) {
      b->pageEntryCount++;
      if (b->pageEntryCount == 2) headerFlag(b, "Write$DD_2S");
      uint32_t entrySide = EntrySideRight;
      if (e->sideMarker == PageSideLeft) {
        entrySide = EntrySideLeft;
        if (e == first && first->pageNumber == 1) headerFlag(b, "Write$DD_2LF");
      } else if (e->sideMarker == PageSideAll) {
        entrySide = EntrySideAll;
      }
      DDI_F_StoreUnsigned(b, layout, 0, DdifItemPageLayoutValue3);
      CdaHandle entry = DDI_F_CreateAggregate(b, DdifAggPageLayoutEntry);
      if (previousEntry)
        DDI_F_InsertHandle(b, entry, previousEntry);
      else
        DDI_F_StoreHandle(b, entry, layout, DdifItemPageLayoutEntries);
      previousEntry = entry;
      DDI_F_StoreUnsigned(b, entry, entrySide, DdifItemPageEntrySide);
      DDI_F_StoreUnsigned(b, entry, 1, DdifItemPageEntryValue2);
      holder = entry;
      holderItem = DdifItemPageEntryGeometry;
    } else {
      DDI_F_StoreUnsigned(b, layout, 1, DdifItemPageLayoutValue3);
    }
    CdaHandle geometry = DDI_F_CreateAggregate(b, DdifAggPageGeometry);
    DDI_F_StoreText(b, geometry, e->geometryName, DdifItemPageGeometryName);
    DDI_F_StoreUnsigned(b, geometry, 0, DdifItemPageGeometryKind2);
    DDI_F_StoreUnsigned(b, geometry, static_cast<uint32_t>(width), DdifItemPageWidth);
    for (uint32_t item = DdifItemPageGeometryValue4; item <= DdifItemPageGeometryKind8; ++item)
      DDI_F_StoreUnsigned(b, geometry, 0, item);
    DDI_F_StoreUnsigned(b, geometry, static_cast<uint32_t>(height), DdifItemPageHeight);
    for (uint32_t item = DdifItemPageGeometryValue10; item <= DdifItemPageGeometryValue13; ++item)
      DDI_F_StoreUnsigned(b, geometry, 0, item);
    DDI_F_StoreUnsigned(b, geometry, static_cast<uint32_t>(side), DdifItemPageGeometryValue14);
    DDI_F_StoreHandle(b, geometry, holder, holderItem);

    CdaHandle frame = DDI_F_PageFrame(b, e->pageBox[0], e->pageBox[1], e->pageBox[2], e->pageBox[3]);
    DDI_F_StoreHandle(b, frame, geometry, DdifItemPageGeometryContent);
    CdaHandle inner = DDI_F_CreateAggregate(b, DdifAggSegment);
    DDI_F_StoreHandle(b, inner, frame, DdifItemSegmentContent);
    const char* nextGalley = e->followOnGalleyName[0] ? e->followOnGalleyName : nullptr;
    CdaHandle galley = DDI_F_GalleySegment(b, e->frame, e->bodyGalleyName, nextGalley);
    DDI_F_StoreHandle(b, galley, inner, DdifItemSegmentContent);
    e->lastGalley = galley;
  }
  return layout;
}

enum : int { MarginValues = 8 };

void DDI_F_PageLayoutPrivates(DdifBuilder* b, PageSetEntry* e, CdaHandle layout) {
  CdaHandle anchor = DDI_F_PrivateBool(b, layout, "VNDR$PG_NOBREAK", e->sideMarker == PageSideFirstNoBreak,
                                       DdifItemPageLayoutPrivate, 0);
  if (e->followOnName[0]) {
    anchor = DDI_F_PrivateString(b, anchor, "VNDR$PG_NXT", e->followOnName, DdifItemPageLayoutPrivate, 1);
    anchor = DDI_F_PrivateString(b, anchor, "Write$PG_NXT", e->followOnName, DdifItemPageLayoutPrivate, 1);
  }
  int32_t values[MarginValues] = {7200, 7200, 7200, 7200, 7200, 7200, 1800, 1};
  const PageSetEntry* n = e->next;
  const PageSetEntry* four = (n && e->sideMarker == PageSideLeft) ? n : e;
  for (int i = 0; i < 4; ++i) values[i] = four->margins[i] - MarginReduction;
  if (n) {
    const PageSetEntry* two = (e->sideMarker == PageSideLeft) ? e : n;
    values[4] = two->margins[0] - MarginReduction;
    values[5] = two->margins[1] - MarginReduction;
  }
  // A nested list: the outer attribute's value is the first inner attribute.
  CdaHandle outer = DDI_F_CreateAggregate(b, DdifAggPrivate);
  DDI_F_InsertHandle(b, outer, anchor);
  DDI_F_StoreText(b, outer, "Write$PG_MG", DdifItemPrivateName);
  DDI_F_StoreInt(b, outer, PrivateKindList, DdifItemPrivateKind);
  CdaHandle inner = 0;
  for (int i = 0; i < MarginValues; ++i) {
    inner = DDI_F_PrivateInteger(b, inner ? inner : outer, "", static_cast<uint32_t>(values[i]), DdifItemPrivateValue,
                                 inner != 0);
  }
}

CdaHandle DDI_F_PageFrame(DdifBuilder* b, int32_t x0, int32_t y0, int32_t width, int32_t height) {
  CdaHandle segment = DDI_F_CreateAggregate(b, DdifAggSegment);
  CdaHandle a = DDI_F_CreateAggregate(b, DdifAggSegmentAttributes);
  DDI_F_StoreHandle(b, a, segment, DdifItemSegmentAttributes);
  DDI_F_StoreTextInfo(b, a, "$2D", DdifItemSegAttrClass, 2);
  DDI_F_StoreTextInfo(b, a, "$F", DdifItemSegAttrTypes, 2);
  DDI_F_StoreUnsigned(b, a, 0, DdifItemSegAttrFrame63);
  DDI_F_StoreUnsigned(b, a, 0, DdifItemSegAttrFrame64);
  DDI_F_StoreUnsigned(b, a, 1, DdifItemSegAttrFrame65);
  DDI_F_StoreUnsigned(b, a, 2, DdifItemSegAttrFrame68);
  DDI_F_StoreUnsigned(b, a, 1, DdifItemSegAttrFrame69);
  DDI_F_StoreUnsigned(b, a, 1, DdifItemSegAttrFrame70);
  DDI_F_StoreUnsigned(b, a, 1, DdifItemSegAttrFrame73);
  DDI_F_StoreUnsigned(b, a, 105, DdifItemSegAttrFrame76);
  for (uint32_t item = DdifItemSegAttrFrame100; item <= DdifItemSegAttrGeometry5; ++item) DDI_F_StoreUnsigned(b, a, 0, item);
  DDI_F_StoreUnsigned(b, a, static_cast<uint32_t>(width), DdifItemSegAttrGeometry6);
  DDI_F_StoreUnsigned(b, a, 0, DdifItemSegAttrGeometry7);
  DDI_F_StoreUnsigned(b, a, static_cast<uint32_t>(height), DdifItemSegAttrGeometry8);
  CdaHandle outline = DDI_F_CreateAggregate(b, DdifAggOutline);
  DDI_F_StoreHandle(b, outline, a, DdifItemSegAttrOutline);
  DDI_F_StoreUnsigned(b, outline, 0, DdifItemOutlineKind);
  const uint32_t w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height);
  const uint32_t second[8] = {0, h, 0, 0, w, 0, w, h};
  for (uint16_t i = 0; i < 8; ++i) DDI_F_StoreUnsignedArray(b, outline, 0, DdifItemOutlineFirst, i);
  for (uint16_t i = 0; i < 8; ++i) DDI_F_StoreUnsignedArray(b, outline, second[i], DdifItemOutlineSecond, i);
  DDI_F_StoreUnsigned(b, a, 0, DdifItemSegAttrFrame111);
  DDI_F_StoreUnsigned(b, a, 0, DdifItemSegAttrFrame112);
  DDI_F_StoreUnsigned(b, a, static_cast<uint32_t>(x0), DdifItemSegAttrFrame113);
  DDI_F_StoreUnsigned(b, a, 0, DdifItemSegAttrFrame114);
  DDI_F_StoreUnsigned(b, a, static_cast<uint32_t>(y0), DdifItemSegAttrFrame115);
  return segment;
}

CdaHandle DDI_F_GalleySegment(DdifBuilder* b, WindowRecord* record, const char* name, const char* nextName) {
  CdaHandle segment = DDI_F_CreateAggregate(b, DdifAggSegment);
  DDI_F_StoreText(b, segment, DDU_F_MappedStyle(b->styleMap, StyleKindTextBlock), DdifItemSegmentTypeName);
  CdaHandle a = DDI_F_CreateAggregate(b, DdifAggSegmentAttributes);
  DDI_F_StoreHandle(b, a, segment, DdifItemSegmentAttributes);
  DDI_F_StoreTextInfo(b, a, "$G", DdifItemSegAttrTypes, 0);
  int16_t role = record ? record->role : static_cast<int16_t>(WindowRoleFrame);
  if (role == WindowRoleHeader || role == WindowRoleFooter)
    DDI_F_PrivateInteger(b, a, "Write$TR_TYP", role == WindowRoleHeader ? TransformHeader : TransformFooter,
                         DdifItemSegAttrPrivate, 0);
  CdaHandle galley = DDI_F_CreateAggregate(b, DdifAggGalley);
  DDI_F_StoreHandle(b, galley, segment, DdifItemSegmentContent);
  DDI_F_StoreText(b, galley, name, DdifItemGalleyName);
  const int32_t* r = record ? record->rect : nullptr;
  int32_t x0 = r ? r[0] : 0, y0 = r ? r[1] : 0, x1 = r ? r[2] : 0, y1 = r ? r[3] : 0;
  DDI_F_StoreUnsigned(b, galley, 0, DdifItemGalleyMeasure2);
  DDI_F_StoreUnsigned(b, galley, static_cast<uint32_t>(x0 - GalleyOutset), DdifItemGalleyMeasure3);
  DDI_F_StoreUnsigned(b, galley, 0, DdifItemGalleyMeasure4);
  DDI_F_StoreUnsigned(b, galley, static_cast<uint32_t>(y0 - GalleyOutset), DdifItemGalleyMeasure5);
  DDI_F_StoreUnsigned(b, galley, 0, DdifItemGalleyMeasure6);
  DDI_F_StoreUnsigned(b, galley, static_cast<uint32_t>(x1 + GalleyOutset), DdifItemGalleyMeasure7);
  DDI_F_StoreUnsigned(b, galley, 0, DdifItemGalleyMeasure8);
  DDI_F_StoreUnsigned(b, galley, static_cast<uint32_t>(y1 + GalleyOutset), DdifItemGalleyMeasure9);
  if (role != WindowRoleHeader && role != WindowRoleFooter) {
    DDI_F_StoreTextArray(b, galley, "$DB", DdifItemGalleyFlows, 0);
    DDI_F_StoreTextArray(b, galley, "$RL", DdifItemGalleyFlows, 1);
    DDI_F_StoreUnsigned(b, galley, GalleyKindBody, DdifItemGalleyKind);
    DDI_F_StoreText(b, galley, nextName ? nextName : name, DdifItemGalleyNext);
    DDI_F_StoreUnsigned(b, galley, GalleyFlagsBody, DdifItemGalleyValue11);
    return segment;
  }
  DDI_F_StoreTextArray(b, galley, role == WindowRoleHeader ? "$HDR" : "$FTR", DdifItemGalleyFlows, 0);
  DDI_F_StoreTextArray(b, galley, "$RL", DdifItemGalleyFlows, 1);
  DDI_F_StoreUnsigned(b, galley, GalleyKindWindow, DdifItemGalleyKind);
  DDI_F_StoreUnsigned(b, galley, GalleyFlagsWindow, DdifItemGalleyValue11);
  CdaHandle flow = DDI_F_CreateAggregate(b, DdifAggSegment);
  DDI_F_StoreText(b, flow, "Flow", DdifItemSegmentTypeName);
  CdaHandle fa = DDI_F_CreateAggregate(b, DdifAggSegmentAttributes);
  DDI_F_StoreHandle(b, fa, flow, DdifItemSegmentAttributes);
  DDI_F_StoreTextInfo(b, fa, "$T", DdifItemSegAttrClass, 3);
  DDI_F_StoreUnsigned(b, fa, 0, DdifItemSegAttrFormatKind);
  CdaHandle paragraph = DDI_F_CreateAggregate(b, DdifAggParagraphFormat);
  DDI_F_StoreHandle(b, paragraph, fa, DdifItemSegAttrParagraph);
  DDI_F_StoreText(b, paragraph, name, DdifItemParagraphName);
  // The flow follows its galley segment and names the galley it fills.
  DDI_F_InsertHandle(b, flow, segment);
  if (record) record->definition = flow;
  return segment;
}

void DDI_F_WindowGalleys(DdifBuilder* b, WindowRecord* windows, PageSetEntry* e) {
  for (WindowRecord* w = windows; w; w = w->next) {
    int16_t role = (w->role >= 0 && w->role <= 3) ? w->role : 0;
    char name[96];
    std::snprintf(name, sizeof name, "GLY$%s.%s.%d", e->name, roleWords[role], w->number);
    CdaHandle galley = DDI_F_GalleySegment(b, w, name, nullptr);
    DDI_F_InsertHandle(b, galley, e->lastGalley);
    // The next galley goes after this one's flow: galleys and their flows keep the windows' order.
    e->lastGalley = w->definition ? w->definition : galley;
  }
}

CdaHandle DDI_F_SelectPageType(DdifBuilder* b, const char* name, const char* galley) {
  CdaHandle type = DDI_F_CreateAggregate(b, DdifAggTypeDefinition);
  DDI_F_StoreText(b, type, name, DdifItemTypeName);
  CdaHandle a = DDI_F_CreateAggregate(b, DdifAggSegmentAttributes);
  DDI_F_StoreHandle(b, a, type, DdifItemTypeAttributes);
  if (!galley) {
    DDI_F_StoreTextInfo(b, a, "$NOSELECT_PAGE", DdifItemSegAttrTypes, 0);
    return type;
  }
  DDI_F_StoreTextInfo(b, a, "$SELECT_PAGE", DdifItemSegAttrTypes, 0);
  DDI_F_StoreUnsigned(b, a, 0, DdifItemSegAttrFormatKind);
  CdaHandle paragraph = DDI_F_CreateAggregate(b, DdifAggParagraphFormat);
  DDI_F_StoreHandle(b, paragraph, a, DdifItemSegAttrParagraph);
  DDI_F_StoreText(b, paragraph, galley, DdifItemParagraphName);
  return type;
}
