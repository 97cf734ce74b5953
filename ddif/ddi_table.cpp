// Builders: cell text blocks and galleys, table attributes and frames, picture frames, links and images.
#include "ddif/ddi.h"
#include "ddif/ddu.h"

// Writes the items that describe table cells, tables, pictures and links into DDIF aggregates
// through the shared builder. The segment builders first ensure that an attributes aggregate
// exists, then fill b->currentAttributes, so the caller must have made the right segment current
// beforehand. Private values form a chain: the first call starts from the attributes handle, and
// later calls start from the handle the previous call returned. DDI_F_Galley differs in that it
// creates an aggregate and leaves it as the builder's current one. Frames, links and images share
// one geometry helper, so a change there reaches them all.
static const char sourceFile[] = "ddif/ddi_table";

enum : uint32_t { ClassCode2D = 2, KindCodeFrame = 2, KindCodeZero = 0, ClassCodeText = 3, ClassCodeImage = 1 };
// OutlinePoints counts coordinates, not corners: four corners of two numbers each make 8.
enum : uint32_t { GalleyValue = 16, GalleyKind = 2, OutlinePoints = 8, LinkKind = 4, ImageKind = 1 };
enum : uint32_t { FrameFormLink = 105, TableFlag = 256, SmallestMargin = 100 };
enum : uint32_t { FrameFixed = 1, FrameFloating = 2 };

// Fills a margins aggregate and returns it unattached; the caller has to store the handle on its
// attributes. Each measure is preceded by a kind item of 0.
CdaHandle DDI_F_Margins(DdifBuilder* b, int32_t m1, int32_t m2, int32_t m3, int32_t m4) {
  CdaHandle margins = DDI_F_CreateAggregate(b, DdifAggMargins);
  DDI_F_StoreUnsigned(b, margins, 0, DdifItemMarginKind1);
  DDI_F_StoreInt(b, margins, m1, DdifItemMargin1);
  DDI_F_StoreUnsigned(b, margins, 0, DdifItemMarginKind4);
  // The last two arguments cross over: m3 goes to Margin4 and m4 to Margin3. A call with (10, 30,
  // 20, 40) thus stores Margin1 = 10, Margin2 = 30, Margin3 = 40 and Margin4 = 20.
  DDI_F_StoreInt(b, margins, m3, DdifItemMargin4);
  DDI_F_StoreUnsigned(b, margins, 0, DdifItemMarginKind2);
  DDI_F_StoreInt(b, margins, m2, DdifItemMargin2);
  DDI_F_StoreUnsigned(b, margins, 0, DdifItemMarginKind3);
  DDI_F_StoreInt(b, margins, m4, DdifItemMargin3);
  return margins;
}

void DDI_F_TextBlock(DdifBuilder* b, int32_t height, int32_t width, uint32_t cellFlags, uint32_t rowNumber,
                     int16_t top, int16_t bottom, int16_t left, int16_t right, const int32_t* margins) {
  DDI_F_EnsureAttributes(b);
  // The type name belongs to the segment itself, while everything after it goes onto the segment's
  // attributes.
  DDI_F_StoreText(b, b->current, DdifNameTextBlock, DdifItemSegmentTypeName);
  CdaHandle a = b->currentAttributes;
  // The first entry names the attribute item and passes 0 last; the following ones pass item 0 and
  // 1, and continue from p. Dropping a returned handle in the middle would break the chain.
  CdaHandle p = DDI_F_PrivateInteger(b, a, DdifPrivWrite_TR_DH, 0, DdifItemSegAttrPrivate, 0);
  p = DDI_F_PrivateInteger(b, p, DdifPrivWrite_TR_TYP, 1, 0, 1);
  p = DDI_F_PrivateInteger(b, p, DdifPrivPresent_IsCell, 1, 0, 1);
  p = DDI_F_PrivateInteger(b, p, DdifPrivPresent_BaseH, static_cast<uint32_t>(height), 0, 1);
  p = DDI_F_PrivateInteger(b, p, DdifPrivPresent_BaseW, static_cast<uint32_t>(width), 0, 1);
  p = DDI_F_PrivateInteger(b, p, DdifPrivPresent_CFlag, cellFlags, 0, 1);
  p = DDI_F_PrivateInteger(b, p, DdifPrivPresent_RowNum, rowNumber, 0, 1);
  // Rule codes are 16-bit values, widened with their sign.
  p = DDI_F_PrivateInteger(b, p, DdifPrivVNDR_CE_TRT, static_cast<uint32_t>(static_cast<int32_t>(top)), 0, 1);
  // A code of -2 is stored as 0xFFFFFFFE; widening through an unsigned 16-bit type would give
  // 0x0000FFFE instead.
  p = DDI_F_PrivateInteger(b, p, DdifPrivVNDR_CE_BRT, static_cast<uint32_t>(static_cast<int32_t>(bottom)), 0, 1);
  p = DDI_F_PrivateInteger(b, p, DdifPrivVNDR_CE_LRT, static_cast<uint32_t>(static_cast<int32_t>(left)), 0, 1);
  DDI_F_PrivateInteger(b, p, DdifPrivVNDR_CE_RRT, static_cast<uint32_t>(static_cast<int32_t>(right)), 0, 1);
  DDI_F_StoreTextInfo(b, a, DdifNameGalleyKind, DdifItemSegAttrTypes, KindCodeZero);
  DDI_F_StoreUnsigned(b, a, 0, DdifItemSegAttrFrame63);
  DDI_F_StoreUnsigned(b, a, 0, DdifItemSegAttrFrame64);
  int32_t m[4] = {0, 0, 0, 0};
  for (int i = 0; i < 4; ++i) {
    // Without a margins array all four measures start at 0 and so end up as 100.
    m[i] = margins ? margins[i] : 0;
    // Only zero and negative measures are replaced; a small positive one, such as 40, is kept.
    if (m[i] <= 0) m[i] = SmallestMargin;
  }
  // The cell's first, third, fourth and second measure go to 0x2902, 0x2904, 0x2906 and 0x2908.
  CdaHandle marginAggregate = DDI_F_Margins(b, m[0], m[2], m[1], m[3]);
  DDI_F_StoreHandle(b, marginAggregate, a, DdifItemSegAttrMargins);
}

// The new galley replaces the builder's current aggregate, type and item, so a caller that still
// needs the old ones must save them first. rect must point to four values; a null name is stored
// as an empty text.
void DDI_F_Galley(DdifBuilder* b, const int32_t* rect, const char* name) {
  b->currentType = DdifAggGalley;
  b->currentItem = DdifItemSegmentContent;
  b->current = DDI_F_CreateAggregate(b, DdifAggGalley);
  CdaHandle g = b->current;
  DDI_F_StoreText(b, g, name ? name : "", DdifItemGalleyName);
  // kinds and values run in parallel: rect[0] uses Measure2 for its kind and Measure3 for its
  // value, and rect[3] uses Measure8 and Measure9.
  static constexpr uint32_t kinds[4] = {DdifItemGalleyMeasure2, DdifItemGalleyMeasure4, DdifItemGalleyMeasure6,
                                        DdifItemGalleyMeasure8};
  static constexpr uint32_t values[4] = {DdifItemGalleyMeasure3, DdifItemGalleyMeasure5, DdifItemGalleyMeasure7,
                                         DdifItemGalleyMeasure9};
  for (int i = 0; i < 4; ++i) {
    DDI_F_StoreUnsigned(b, g, 0, kinds[i]);
    DDI_F_StoreInt(b, g, rect[i], values[i]);
  }
  DDI_F_StoreUnsigned(b, g, GalleyValue, DdifItemGalleyValue11);
  // Both flow names go into one array item, told apart by index 0 and 1.
  DDI_F_StoreTextArray(b, g, DdifNameFlowBody, DdifItemGalleyFlows, 0);
  DDI_F_StoreTextArray(b, g, DdifNameFlowMarked, DdifItemGalleyFlows, 1);
  DDI_F_StoreUnsigned(b, g, GalleyKind, DdifItemGalleyKind);
}

// Gathers the values in one list and writes them in that order as a private chain. The single
// padding argument serves both width and height, and signed measures keep their bit pattern when
// cast.
void DDI_F_TableAttributes(DdifBuilder* b, uint32_t vSpace, uint32_t hSpace, uint32_t rows, uint32_t columns,
                           uint32_t padding, uint32_t ruleCode, uint32_t alignment, int32_t indent,
                           int32_t spaceAbove, int32_t spaceBelow) {
  DDI_F_EnsureAttributes(b);
  struct Row {
    const char* name;
    uint32_t value;
  };
  // name                    value
  const Row rowsOfTable[] = {
      {DdifPrivPresent_IsTable, 1},
      {DdifPrivPresent_Vspace, vSpace},
      {DdifPrivPresent_Hspace, hSpace},
      {DdifPrivPresent_Nrows, rows},
      {DdifPrivPresent_Ncols, columns},
      {DdifPrivPresent_TFlag, TableFlag},
      {DdifPrivPresent_PadW, padding},
      {DdifPrivPresent_PadH, padding},
      {DdifPrivPresent_RuleCode, ruleCode},
      {DdifPrivPresent_Fill, 0},
      {DdifPrivPresent_Align, alignment},
      {DdifPrivPresent_Indent, static_cast<uint32_t>(indent)},
      {DdifPrivPresent_SpAbove, static_cast<uint32_t>(spaceAbove)},
      {DdifPrivPresent_SpBelow, static_cast<uint32_t>(spaceBelow)},
  };
  CdaHandle p = b->currentAttributes;
  // Only the first row passes 0 as the last argument, as the first entry of the hand-written
  // chains does.
  bool first = true;
  for (const Row& row : rowsOfTable) {
    p = DDI_F_PrivateInteger(b, p, row.name, row.value, DdifItemSegAttrPrivate, first ? 0 : 1);
    first = false;
  }
}

// The geometry and outline of a frame of width w and height h.
static void frameGeometry(DdifBuilder* b, CdaHandle a, int32_t w, int32_t h) {
  static constexpr uint32_t zeros[] = {DdifItemSegAttrGeometry1, DdifItemSegAttrGeometry2, DdifItemSegAttrGeometry3,
                                       DdifItemSegAttrGeometry4, DdifItemSegAttrGeometry5};
  // Only items 6 and 8 depend on the size: with w = 3000 and h = 2000, items 1 to 8 hold 0, 0, 0,
  // 0, 0, 3000, 0, 2000.
  for (uint32_t item : zeros) DDI_F_StoreUnsigned(b, a, 0, item);
  DDI_F_StoreInt(b, a, w, DdifItemSegAttrGeometry6);
  DDI_F_StoreUnsigned(b, a, 0, DdifItemSegAttrGeometry7);
  DDI_F_StoreInt(b, a, h, DdifItemSegAttrGeometry8);
}

// Creates the outline and attaches it to the attributes before filling it.
static void outline(DdifBuilder* b, CdaHandle a, int32_t w, int32_t h) {
  CdaHandle o = DDI_F_CreateAggregate(b, DdifAggOutline);
  DDI_F_StoreHandle(b, o, a, DdifItemSegAttrOutline);
  DDI_F_StoreUnsigned(b, o, 0, DdifItemOutlineKind);
  // Pairs of x and y that go from (0, h) through (0, 0) and (w, 0) to (w, h); the starting corner
  // is not repeated. The initializer must keep as many values as OutlinePoints says.
  const int32_t points[OutlinePoints] = {0, h, 0, 0, w, 0, w, h};
  // The two arrays share their indexes: every coordinate in the second has a 0 at the same place
  // in the first.
  for (uint16_t i = 0; i < OutlinePoints; ++i) DDI_F_StoreUnsignedArray(b, o, 0, DdifItemOutlineFirst, i);
  for (uint16_t i = 0; i < OutlinePoints; ++i)
    DDI_F_StoreUnsignedArray(b, o, static_cast<uint32_t>(points[i]), DdifItemOutlineSecond, i);
}

void DDI_F_TableFrame(DdifBuilder* b, const TableGrid* grid, uint32_t frameValue) {
  DDI_F_EnsureAttributes(b);
  CdaHandle a = b->currentAttributes;
  // A missing grid gives a frame of size 0 by 0 rather than no frame.
  int32_t w = grid ? grid->totalWidth : 0, h = grid ? grid->totalHeight : 0;
  DDI_F_StoreTextInfo(b, a, DdifNameClass2D, DdifItemSegAttrClass, ClassCode2D);
  DDI_F_StoreTextInfo(b, a, DdifNameTableKind, DdifItemSegAttrTypes, KindCodeZero);
  frameGeometry(b, a, w, h);
  outline(b, a, w, h);
  // A table frame is always floating, so it carries items 118 and 119, the same pair a floating
  // picture frame gets.
  DDI_F_StoreUnsigned(b, a, FrameFloating, DdifItemSegAttrFrame111);
  DDI_F_StoreUnsigned(b, a, 1, DdifItemSegAttrFrame118);
  DDI_F_StoreUnsigned(b, a, frameValue, DdifItemSegAttrFrame119);
  DDI_F_StoreUnsigned(b, a, 0, DdifItemSegAttrTable133);
  DDI_F_StoreUnsigned(b, a, 100, DdifItemSegAttrTable134);
  DDI_F_StoreUnsigned(b, a, 0, DdifItemSegAttrTable135);
  DDI_F_StoreUnsigned(b, a, 100, DdifItemSegAttrTable136);
}

void DDI_F_ImageFrame(DdifBuilder* b, int32_t w, int32_t h, uint32_t alignment, int16_t formFlag) {
  DDI_F_EnsurePlainAttributes(b);
  CdaHandle a = b->currentAttributes;
  DDI_F_StoreTextInfo(b, a, DdifNameClass2D, DdifItemSegAttrClass, ClassCode2D);
  DDI_F_StoreTextInfo(b, a, DdifNameFrameKind, DdifItemSegAttrTypes, KindCodeFrame);
  frameGeometry(b, a, w, h);
  outline(b, a, w, h);
  // The form decides which items follow. A fixed frame gets items 116 and 117 as zeros and its
  // alignment argument is not stored; a floating one gets 118 and 119, the latter holding the
  // alignment.
  DDI_F_StoreUnsigned(b, a, formFlag ? FrameFixed : FrameFloating, DdifItemSegAttrFrame111);
  if (formFlag) {
    DDI_F_StoreUnsigned(b, a, 0, DdifItemSegAttrFrame116);
    DDI_F_StoreUnsigned(b, a, 0, DdifItemSegAttrFrame117);
  } else {
    DDI_F_StoreUnsigned(b, a, 1, DdifItemSegAttrFrame118);
    DDI_F_StoreUnsigned(b, a, alignment, DdifItemSegAttrFrame119);
  }
}

// The placement items a link and an image segment share.
static void placement(DdifBuilder* b, CdaHandle a, int32_t w, int32_t h) {
  DDI_F_StoreUnsigned(b, a, 0, DdifItemSegAttrFrame63);
  DDI_F_StoreUnsigned(b, a, 0, DdifItemSegAttrFrame64);
  DDI_F_StoreUnsigned(b, a, FrameFormLink, DdifItemSegAttrFrame76);
  frameGeometry(b, a, w, h);
  static constexpr uint32_t zeros[] = {DdifItemSegAttrFrame111, DdifItemSegAttrFrame112, DdifItemSegAttrFrame113,
                                       DdifItemSegAttrFrame114, DdifItemSegAttrFrame115};
  // Item 111 becomes 0 here, which is neither the fixed nor the floating form that the frame
  // builders store.
  for (uint32_t item : zeros) DDI_F_StoreUnsigned(b, a, 0, item);
}

// Describes the link as a field named by DdifNameLink, whose arguments are a private chain under
// the field arguments item, then adds the placement.
void DDI_F_Link(DdifBuilder* b, uint32_t reference, int32_t w, int32_t h, uint32_t format, uint32_t referenceType,
                int16_t keepSize) {
  DDI_F_EnsurePlainAttributes(b);
  CdaHandle a = b->currentAttributes;
  DDI_F_StoreTextInfo(b, a, DdifNameLink, DdifItemSegAttrTypes, KindCodeZero);
  DDI_F_StoreUnsigned(b, a, LinkKind, DdifItemSegAttrContentKind);
  DDI_F_StoreText(b, a, DdifNameLink, DdifItemSegAttrFieldName);
  // The reference opens the chain, so this call alone names the item and passes 0 last.
  CdaHandle p = DDI_F_PrivateReference(b, a, DdifPriv_INPUT, reference, DdifItemSegAttrFieldArgs, 0);
  p = DDI_F_PrivateInteger(b, p, DdifPriv_REFTYPE, referenceType, 0, 1);
  // The stamp is owned here and freed only after the store has used it. If none could be made, an
  // empty text keeps the entry in the chain.
  char* stamp = DDU_F_TimeStamp(b->context, 0);
  p = DDI_F_PrivateString(b, p, DdifPriv_TIMESTAMP, stamp ? stamp : "", 0, 1);
  if (stamp) CBO_F_Free(b->context, stamp, sourceFile, __LINE__);
  p = DDI_F_PrivateInteger(b, p, DdifPriv_WIDTH, static_cast<uint32_t>(w), 0, 1);
  p = DDI_F_PrivateInteger(b, p, DdifPriv_HEIGHT, static_cast<uint32_t>(h), 0, 1);
  // The entry is written only when wanted; otherwise p still stands at the height entry and the
  // chain goes on from there.
  if (keepSize) p = DDI_F_PrivateBool(b, p, DdifPriv_KEEP_SIZE, 1, 0, 1);
  p = DDI_F_PrivateBool(b, p, DdifPriv_NO_FILE, 1, 0, 1);
  DDI_F_PrivateInteger(b, p, DdifPriv_FORMAT, format, 0, 1);
  placement(b, a, w, h);
}

void DDI_F_ImageContent(DdifBuilder* b, uint32_t reference, int32_t w, int32_t h, int16_t content) {
  DDI_F_EnsurePlainAttributes(b);
  CdaHandle a = b->currentAttributes;
  // With content 0 the reference is ignored and the segment receives its placement alone.
  if (content) {
    DDI_F_StoreTextInfo(b, a, DdifNameClassImage, DdifItemSegAttrClass, ClassCodeImage);
    DDI_F_StoreUnsigned(b, a, ImageKind, DdifItemSegAttrContentKind);
    DDI_F_StoreUnsigned(b, a, reference, DdifItemSegAttrContentValue);
  }
  placement(b, a, w, h);
}

// Marks the current segment as a text flow and names its paragraph; a null label becomes an empty
// name.
void DDI_F_CellFlow(DdifBuilder* b, const char* label) {
  DDI_F_EnsureAttributes(b);
  DDI_F_StoreText(b, b->current, DdifNameFlow, DdifItemSegmentTypeName);
  DDI_F_StoreTextInfo(b, b->currentAttributes, DdifNameClassText, DdifItemSegAttrClass, ClassCodeText);
  DDI_F_ParagraphName(b, label ? label : "");
}
