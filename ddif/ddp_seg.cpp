// Segment translation: a DDIF segment and every segment nested in it become a chain of tree nodes.
#include <cstring>

#include "allg/cbo.h"
#include "allg/cms.h"
#include "allg/ctm.h"
#include "ddif/ddp_int.h"
#include "platform/cda/ddv.h"

CMS_MESSAGE(DDP__TooDeep, SevWarning, CmsScreenLog, 0, "Segments nested deeper than %d levels are skipped");

static const char sourceFile[] = "ddif/ddp_seg";

// Opens the record of a segment being translated: from here on an abnormal end finds what it holds.
static DdpSegmentFrame* openSegment(BackEndState* state, CdaHandle segment) {
  CnvContext* context = state->context;
  auto* frame = static_cast<DdpSegmentFrame*>(CBO_F_Malloc(context, CBO_POS(FacDDP), sizeof(DdpSegmentFrame)));
  if (!frame) return nullptr;
  *frame = DdpSegmentFrame{};
  frame->segment = segment;
  frame->segmentAttributes = state->attributes;
  frame->outer = state->openSegments;
  state->openSegments = frame;
  frame->itemAttributes = DDD_F_NewAttr(state);
  frame->accumulated = DDD_F_NewAttr(state);
  return frame;
}

// Closes the innermost segment record; the segment attributes are current again.
static void closeSegment(BackEndState* state, DdpSegmentFrame* frame) {
  state->attributes = frame->segmentAttributes;
  state->openSegments = frame->outer;
  DDD_F_FreeAttr(state, frame->itemAttributes);
  DDD_F_FreeAttr(state, frame->accumulated);
  CBO_F_Free(state->context, frame, sourceFile, __LINE__);
}

// Whether the content of a segment with these flags is translated.
static bool entered(BackEndState* state, uint8_t* flags, AttrState* segment) {
  if (flags[2] & AttrCptVar) return false;
  if (flags[1] & AttrTitle) {
    flags[0] |= AttrPar;
    segment->flags[0] |= AttrPar;
    return true;
  }
  bool linked = (flags[2] & AttrLink) || (flags[1] & AttrFigure);
  if (state->layoutMode) {
    bool firstGalley = state->firstGalley != 0;
    state->firstGalley = 0;
    if (flags[1] & (AttrFootnote | AttrGraphic | AttrLabel)) return false;
    return !linked || firstGalley;
  }
  return !linked && !(flags[1] & AttrGraphic);
}

// Attaches one item's result to the segment's chain, a list item's label held back for its item.
static void attach(BackEndState* state, DdpSegmentFrame* frame, uint8_t* flags, bool* labelHeld) {
  // The item's result stays in the result field until it has its place, so an abnormal end finds it.
  CtmNode* item = state->result;
  if (state->footnoteMarkPending && item && frame->result) {
    frame->result = DDP_F_FootnoteMark(state, frame->result, item);
  } else if (!(flags[2] & AttrListItem)) {
    frame->result = DDD_F_Append(state, frame->result, item);
  } else if (!*labelHeld) {
    frame->label = item;
    *labelHeld = true;
    if (frame->pending == item) frame->pending = nullptr;
  } else {
    state->result = DDP_F_ListLabel(state, item, frame->label);
    frame->label = nullptr;
    frame->result = DDD_F_Append(state, frame->result, state->result);
    flags[2] &= static_cast<uint8_t>(~AttrListItem);
    frame->segmentAttributes->firstIndent = 0;
    frame->accumulated->firstIndent = 0;
  }
  state->result = nullptr;
}

// The content of an entered segment, item by item, then its closing and its property nodes.
static void translate(BackEndState* state, DdpSegmentFrame* frame, int16_t rootFlag, int16_t pageFlag,
                      uint8_t* flags, uint8_t paragraphOnEntry, int16_t* centreSlot) {
  AttrState* seg = frame->segmentAttributes;
  AttrState* item = frame->itemAttributes;
  AttrState* acc = frame->accumulated;
  state->attributes = item;
  DDD_F_InitAttr(state, acc);
  acc->unitsPerInch = seg->unitsPerInch;
  bool labelHeld = false;
  CdaHandle handle = 0;
  for (;;) {
    DDD_F_CopyAttr(state, item, seg, 1);
    if (!DDA_F_ReadAggregate(state, ConvNormal, &handle) || state->aggregateType == DdifAggEndOfSegment) break;
    int16_t nestedCentre = 0;
    if (!DDP_F_Content(state, &frame->result, &nestedCentre)) continue;
    DDP_F_CenterPending(state, frame, centreSlot, nestedCentre);
    DDP_F_MergeItem(state, acc, seg, &frame->result);
    attach(state, frame, flags, &labelHeld);
    state->alignmentSeen = DdpAlignmentUndefined;
  }
  if (frame->label) frame->result = DDD_F_Append(state, frame->label, frame->result);
  frame->label = nullptr;
  state->result = frame->result;
  frame->result = nullptr;
  DDP_F_CloseSegment(state, acc, seg, rootFlag, pageFlag);
  closeSegment(state, frame);
  DDA_F_DumpAttr(state);
  DDP_F_FootnoteNode(state, flags);
  if (paragraphOnEntry) DDP_F_Paragraph(state, flags);
  DDP_F_HeaderLevelNode(state, flags);
}

// The unplaced cell opened first, on the open cells or on the linked ones.
static DdpCellRecord* oldestUnplaced(DdpTableRecord* t) {
  DdpCellRecord* oldest = nullptr;
  for (DdpCellRecord* list : {t->cells, t->otherCells})
    for (DdpCellRecord* c = list; c; c = c->next)
      if (!c->placed && c->node && (!oldest || c->serial < oldest->serial)) oldest = c;
  return oldest;
}

CtmNode* DDP_F_NodeChain(BackEndState* state, DdpTableRecord* table) {
  // A linked cell is still the table's: it keeps its place among the open ones.
  while (DdpCellRecord* oldest = oldestUnplaced(table)) {
    // Held by the state while it grows: the cells in it are placed, the chain is not yet.
    state->loosePiece = DDD_F_Append(state, state->loosePiece, oldest->node);
    oldest->placed = 1;
  }
  CtmNode* chain = state->loosePiece;
  state->loosePiece = nullptr;
  return chain;
}

// The table a segment opened, with its cells below it, after the result.
static void placeTable(BackEndState* state, DdpTableRecord* t) {
  if (!t->node || t->placed) return;
  // Nothing is allocated between the chain's making and its place below the table.
  if (CtmNode* cells = DDP_F_NodeChain(state, t)) CTM_F_EntrySubTree(state->context, t->node, cells);
  state->result = DDD_F_Append(state, state->result, t->node);
  t->placed = 1;
}

void DDP_F_Segment(BackEndState* state, int16_t rootFlag, int16_t* centreSlot) {
  CnvContext* context = state->context;
  uint16_t aggregateType = state->aggregateType;
  uint8_t tabFlag = state->tabFlag, paragraphFlag = state->paragraphFlag;
  int16_t listState = state->listState;
  int32_t titleLevel = state->titleLevel;
  AttrState* seg = state->attributes;
  void* outerFrame = seg->frame;
  ++state->nestingDepth;
  state->currentLevel = state->nestingDepth;
  if (seg->flags[0] & AttrPar) state->tabFlag = 0;
  state->alignmentSeen = DdpAlignmentUndefined;
  state->centerPending = 0;
  int16_t page = 0;
  CtmNode* holder = nullptr;
  CtmNode* header = DDP_F_SegmentHeader(state, &page, &holder);
  int16_t language = state->segmentLanguage;
  state->segmentLanguage = DdpUnset16;
  uint8_t flags[3];
  std::memcpy(flags, seg->flags, sizeof flags);
  if (seg->frame) state->tabFlag = 1;
  if ((flags[1] & AttrFootnote) || seg->frame)
    state->paragraphFlag = 1;
  else if (flags[0] & AttrPar)
    state->paragraphFlag = 0;
  CdaHandle segment = state->aggregate;
  if (state->layoutMode) state->firstContentPending = 1;
  DDA_F_DumpAttr(state);
  if (entered(state, flags, seg)) {
    if (DdpSegmentFrame* frame = openSegment(state, segment)) {
      // Held by the frame alone from here: an abnormal end releases it once.
      frame->result = header;
      state->result = nullptr;
      translate(state, frame, rootFlag, page, flags, paragraphFlag, centreSlot);
    } else {
      state->result = header;
    }
  } else if ((flags[1] & AttrFigure) || (flags[2] & AttrLink)) {
    state->result = header;
    DDP_F_ExternalContent(state, segment);
  } else if (flags[2] & AttrCptVar) {
    // A computed variable shows what its header made; its content is what the variable stands for.
    state->result = header;
    DDP_F_CptVarSegment(state);
    DDP_F_FontNode(state, seg, &state->result, 0);
    DDP_F_EnhancementNodes(state, seg, &state->result, 0);
    DDP_F_TabNode(state, seg, &state->result, 0);
  } else {
    state->result = header;
    DDA_F_SkipSegment(state);
  }
  // In memory, the next read goes to the segment's sibling, whatever its content did to the position.
  if (state->layoutMode) {
    state->aggregate = segment;
    state->firstContentPending = 0;
  }
  state->alignmentSeen = DdpAlignmentUndefined;
  DdpHashEntry* selected = state->currentGalley;
  if (state->currentGeometry && page && selected && selected->galley) {
    // A page's segment that names a galley is that galley's own content.
    DdpGalley* g = selected->galley;
    g->content = DDD_F_Append(state, g->content, state->result);
    if (selected->geometry && selected->geometry->instantiable) g->originContent = g->content;
    state->result = nullptr;
  } else if (holder) {
    CtmNode* old = CTM_F_SubTree(context, holder);
    // The content stays in the result field while its property nodes are made, so an abnormal end finds it.
    if (state->result) {
      DDP_F_FontNode(state, seg, &state->result, 0);
      DDP_F_EnhancementNodes(state, seg, &state->result, 0);
      DDP_F_TabNode(state, seg, &state->result, 0);
    } else {
      state->result = CTM_F_CreateEmpty(context);
    }
    CtmNode* content = state->result;
    CTM_F_EntrySubTree(context, holder, content);
    if (old && old != content) CTM_F_DisposeTree(context, old);
    state->result = nullptr;
  } else if ((seg->flags[2] & AttrTbl) && seg->frame && seg->frame != outerFrame) {
    placeTable(state, static_cast<DdpTableRecord*>(seg->frame));
  }
  if (language != DdpUnset16 && state->result)
    DDD_F_Above(state, CTM_F_CreateLanguage(context, nullptr, language), &state->result);
  DDD_F_ReleaseLevel(state);
  --state->nestingDepth;
  state->currentLevel = state->nestingDepth;
  state->aggregateType = aggregateType;
  state->tabFlag = tabFlag;
  state->paragraphFlag = paragraphFlag;
  state->listState = listState;
  state->titleLevel = titleLevel;
}

// A segment nested too deeply is passed over whole, without recursion, with one warning per run; false
// when the segment may be read.
static bool skippedTooDeep(BackEndState* state) {
  if (state->nestingDepth < DdpMaxNesting) return false;
  if (!state->deepWarned) CMS_F_Signal(state->context, &DDP__TooDeep, static_cast<int>(DdpMaxNesting));
  state->deepWarned = 1;
  DDA_F_SkipSegment(state);
  return true;
}

// One segment nested in a computed variable's segment (its type 4 just read), one level deeper: its
// attributes go into a copy of the current ones, its nested segments are read the same way. When it holds
// content of its own, the variable name it found becomes that of the current attributes.
static void cptVarNested(BackEndState* state) {
  if (skippedTooDeep(state)) return;
  CdaHandle segment = state->aggregate;
  AttrState* outer = state->attributes;
  // Its record holds the copy, so that an abnormal end releases it.
  DdpSegmentFrame* frame = openSegment(state, segment);
  if (!frame || !frame->itemAttributes) {
    if (frame) closeSegment(state, frame);
    DDA_F_SkipSegment(state);
    return;
  }
  // The copy starts without a variable name: one it does not find of its own would be the outer one.
  AttrState* copy = frame->itemAttributes;
  DDD_F_CopyAttr(state, copy, outer, 0);
  state->attributes = copy;
  ++state->nestingDepth;
  state->currentLevel = state->nestingDepth;
  // Read as a type's attributes are: names are kept, nothing is built, no galley or cell is chosen.
  int16_t reading = state->typeDefinition, language = state->segmentLanguage;
  int32_t titleLevel = state->titleLevel;
  state->typeDefinition = 1;
  if (DDA_F_LocateAggregate(state, DdifItemSegmentAttributes)) {
    CtmNode* holder = nullptr;
    DDP_F_SegmentAttributes(state, &holder);
  }
  state->typeDefinition = reading;
  state->segmentLanguage = language;
  state->titleLevel = titleLevel;
  state->aggregate = segment;
  if (state->layoutMode) state->firstContentPending = 1;
  int16_t other = DDP_F_CptVarSegment(state);
  if (state->layoutMode) {
    state->aggregate = segment;
    state->firstContentPending = 0;
  }
  if (other && copy->variableName) {
    if (outer->variableName) CBO_F_Free(state->context, outer->variableName, sourceFile, __LINE__);
    outer->variableName = copy->variableName;
    copy->variableName = nullptr;
  }
  DDD_F_ReleaseLevel(state);
  --state->nestingDepth;
  state->currentLevel = state->nestingDepth;
  closeSegment(state, frame);
}

int16_t DDP_F_CptVarSegment(BackEndState* state) {
  int16_t other = 0;
  CdaHandle handle = 0;
  while (DDA_F_ReadAggregate(state, ConvNormal, &handle) && state->aggregateType != DdifAggEndOfSegment) {
    if (state->aggregateType == DdifAggSegment)
      cptVarNested(state);
    else
      other = 1;
  }
  return other;
}

static int32_t orZero(int32_t value) { return value == DdpUnset32 ? 0 : value; }

// The sum of an inherited and an own value, or the own value when neither of them is 0.
static int32_t sumWhenOneIsZero(int32_t inherited, int32_t own) {
  int32_t a = orZero(inherited), b = orZero(own);
  return a == 0 || b == 0 ? a + b : b;
}

// List states of the path from the root to the segment.
enum : int16_t { ListNone = 0, ListInList = 1, ListInItem = 2, ListInLabel = 3 };

// Indents inside a list: an item adds to its list's indents, a label keeps those of its item.
static void listIndents(BackEndState* state, AttrState* seg, const AttrState& inherited) {
  int16_t list = state->listState;
  if (list >= ListInList && list <= ListInLabel && inherited.rightIndent != DdpUnset32)
    seg->rightIndent = seg->rightIndent == DdpUnset32 ? inherited.rightIndent : inherited.rightIndent + seg->rightIndent;
  if (list == ListInItem) {
    seg->leftIndent = orZero(inherited.leftIndent) + orZero(seg->leftIndent);
    seg->firstIndent = sumWhenOneIsZero(inherited.firstIndent, seg->firstIndent);
    seg->spaceBefore = sumWhenOneIsZero(inherited.spaceBefore, seg->spaceBefore);
  }
  if (list == ListInLabel) {
    seg->leftIndent = inherited.leftIndent;
    seg->firstIndent = inherited.firstIndent;
    seg->rightIndent = inherited.rightIndent;
  }
}

// One step down the list path, when the segment opens a list, an item or a label.
static void advanceList(BackEndState* state, const AttrState* a) {
  if (state->typeDefinition) return;
  if (state->listState == ListNone && (a->flags[2] & AttrList))
    state->listState = ListInList;
  else if (state->listState == ListInList && (a->flags[2] & AttrListItem))
    state->listState = ListInItem;
  else if (state->listState == ListInItem && (a->flags[1] & AttrLabel))
    state->listState = ListInLabel;
}

static void recordIdentifier(BackEndState* state) {
  CnvContext* context = state->context;
  auto* id = static_cast<DdpSegmentId*>(CBO_F_Malloc(context, CBO_POS(FacDDP), sizeof(DdpSegmentId)));
  if (!id) return;
  *id = DdpSegmentId{state->segmentIds, nullptr, state->currentLevel};
  state->segmentIds = id;
  id->identifier = static_cast<char*>(CBO_F_Malloc(context, CBO_POS(FacDDP), state->length + 1));
  if (!id->identifier) return;
  std::memcpy(id->identifier, state->value, state->length);
  id->identifier[state->length] = '\0';
}

CtmNode* DDP_F_SegmentHeader(BackEndState* state, int16_t* pageSlot, CtmNode** holderSlot) {
  state->result = nullptr;
  CdaHandle segment = state->aggregate;
  AttrState* seg = state->attributes;
  if (DDA_F_GetString(state, DdifItemSegmentId)) recordIdentifier(state);
  AttrState inherited = *seg;
  inherited.variableName = nullptr;
  seg->leftIndent = seg->firstIndent = seg->spaceBefore = seg->rightIndent = DdpUnset32;
  // The type's attributes come first; the segment's own attributes then override them.
  if (DDA_F_GetString(state, DdifItemSegmentTypeName)) *pageSlot = static_cast<int16_t>(*pageSlot | DDP_F_TypeLookup(state));
  state->aggregate = segment;
  if (DDA_F_LocateAggregate(state, DdifItemSegmentAttributes))
    *pageSlot = static_cast<int16_t>(*pageSlot | DDP_F_SegmentAttributes(state, holderSlot));
  else
    advanceList(state, seg);
  state->aggregate = segment;
  // A table without an alignment of its own takes the one its segment inherits.
  auto* table = static_cast<DdpTableRecord*>(seg->frame);
  auto* object = table && table->node ? static_cast<CtmTable*>(CTM_F_Object(state->context, table->node)) : nullptr;
  if (inherited.alignment != DdpAlignmentUndefined && object && object->alignment == DdpAlignmentUndefined)
    object->alignment = inherited.alignment;
  listIndents(state, seg, inherited);
  // Only the root segment holds page layouts; a page's own content never does.
  bool root = state->nestingDepth == 1 && !state->currentGeometry;
  if (root && DDA_F_LocateAggregate(state, DdifItemSegmentLayout)) DDP_F_LayoutHolder(state);
  state->aggregate = segment;
  if (root && DDA_F_LocateAggregate(state, DdifItemSegmentItem6)) DDP_F_LayoutArrays(state);
  state->aggregate = segment;
  return state->result;
}

// Reads a sub-aggregate of the attributes with reader, and makes the attributes current again.
static int16_t within(BackEndState* state, uint32_t item, int16_t (*reader)(BackEndState*, CtmNode**),
                      CtmNode** holderSlot) {
  CdaHandle attributes = state->aggregate;
  int16_t result = 0;
  if (DDA_F_LocateAggregate(state, item)) result = reader(state, holderSlot);
  state->aggregate = attributes;
  return result;
}

// A measure given by a kind item of 0 and a value item, converted; false when not given so.
static bool measure(BackEndState* state, uint32_t kindItem, int32_t* field) {
  if (!DDA_F_GetLong(state, kindItem) || state->number != 0) return false;
  if (!DDA_F_GetLong(state, kindItem + 1)) return false;
  *field = DDA_F_Convert(state->number, DDA_F_LayoutUnits(state));
  return true;
}

// Paragraph marks of item 0x2804: the value 2 keeps the paragraph's lines.
enum : int32_t { ParagraphMarkKeep = 2 };

int16_t DDP_F_ParagraphFormat(BackEndState* state, CtmNode** holderSlot) {
  AttrState* a = state->attributes;
  if (DDA_F_GetLong(state, DdifItemParagraphValue4)) a->lineValue = state->number == ParagraphMarkKeep ? 1 : 0;
  bool left = measure(state, DdifItemParagraphKind8, &a->leftIndent);
  bool firstGiven = DDA_F_GetLong(state, DdifItemParagraphKind6) | DDA_F_GetLong(state, DdifItemParagraphMeasure7);
  measure(state, DdifItemParagraphKind6, &a->firstIndent);
  // DDIF gives the first line apart from the left indent; the tree counts it from the left indent.
  if (!firstGiven && left)
    a->firstIndent = static_cast<int32_t>(static_cast<uint32_t>(orZero(a->firstIndent)) - static_cast<uint32_t>(a->leftIndent));
  measure(state, DdifItemParagraphKind10, &a->rightIndent);
  measure(state, DdifItemParagraphKind12, &a->spaceBefore);
  measure(state, DdifItemParagraphKind14, &a->spaceAfter);
  measure(state, DdifItemParagraphKind18, &a->leading);
  if (DDA_F_GetLong(state, DdifItemParagraphMeasure16)) a->spacingNum = state->number;
  if (DDA_F_GetLong(state, DdifItemParagraphMeasure17)) a->spacingDen = state->number;
  CdaHandle format = state->aggregate;
  if (DDA_F_LocateAggregate(state, DdifItemParagraphTabs)) DDA_F_ReadTabStops(state);
  state->aggregate = format;
  if (!DDA_F_GetString(state, DdifItemParagraphName)) return 0;
  // A type keeps the name until it is used; a segment selects the galley, or in a table's frame the cell.
  if (state->typeDefinition) {
    a->formatText = DDD_F_KeepText(state, state->value, state->length);
    return 0;
  }
  if (!a->frame) return DDP_F_SelectPage(state, state->value, state->length);
  auto length = static_cast<uint16_t>(state->length > 0xFFFF ? 0xFFFF : state->length);
  if (CtmNode* cell = DDD_F_FrameGalleyNode(state, state->value, length)) *holderSlot = cell;
  return 0;
}

static int16_t alignment(BackEndState* state, CtmNode**) {
  DDA_F_ReadAlignment(state);
  return 0;
}

// Kinds of item 0x1818: what else the attributes give.
enum : int32_t { FormatParagraph = 0, FormatFontSizes = 2, FormatList = 3 };

int16_t DDP_F_FormatKind(BackEndState* state, CtmNode** holderSlot) {
  if (!DDA_F_GetLong(state, DdifItemSegAttrFormatKind) || state->number != FormatParagraph) return 0;
  within(state, DdifItemSegAttrAlignment, alignment, holderSlot);
  return within(state, DdifItemSegAttrParagraph, DDP_F_ParagraphFormat, holderSlot);
}

void DDP_F_FontSizes(BackEndState* state) {
  AttrState* a = state->attributes;
  if (DDA_F_GetLong(state, DdifItemSegAttrMinFontSize)) a->sizeRatioNum = state->number;
  if (DDA_F_GetLong(state, DdifItemSegAttrMaxFontSize)) a->sizeRatioDen = state->number;
  measure(state, DdifItemSegAttrFontSizeKind, &a->sizeOffset);
}

// What a segment carries in place of text (item 0x1806).
enum : int32_t { ContentKindVariable = 2, ContentKindLabel = 3, ContentKindField = 4 };

// A variable, label reference or field in place of text; while a type is read only its variable's name
// is kept, as the nodes belong to the segments of that type.
static void contentKind(BackEndState* state) {
  if (!DDA_F_GetLong(state, DdifItemSegAttrContentKind)) return;
  int32_t kind = state->number;
  if (kind == ContentKindVariable) DDP_F_VariableRef(state, DdifItemSegAttrVariableRef);
  if (state->typeDefinition) return;
  if (kind == ContentKindLabel) DDP_F_LabelRef(state);
  if (kind == ContentKindField) DDP_F_Field(state);
}

int16_t DDP_F_SegmentAttributes(BackEndState* state, CtmNode** holderSlot) {
  AttrState* a = state->attributes;
  CdaHandle attributes = state->aggregate;
  void* cellBefore = a->cell;
  DDA_F_ReadPrivate(state, DdifItemSegAttrPrivate);
  // A cell opened here receives the segment's content.
  if (a->cell != cellBefore && a->cell && !state->typeDefinition)
    *holderSlot = static_cast<DdpCellRecord*>(a->cell)->node;
  DDA_F_ReadLanguage(state);
  if (DDA_F_GetLong(state, DdifItemSegAttrUnits)) a->unitsPerInch = state->number;
  DDA_F_ReadSegmentTypes(state);
  DDA_F_ReadRenditions(state);
  DDA_F_ReadFonts(state);
  state->aggregate = attributes;
  DDP_F_TypeDefinitions(state);
  DDA_F_ReadMargins(state);
  state->aggregate = attributes;
  bool kindGiven = DDA_F_GetLong(state, DdifItemSegAttrFormatKind);
  int32_t kind = state->number;
  if (kindGiven && kind == FormatList) DDA_F_ReadListFormat(state);
  advanceList(state, a);
  int16_t result = DDP_F_FormatKind(state, holderSlot);
  if (kindGiven && kind == FormatFontSizes) DDP_F_FontSizes(state);
  if (DDA_F_GetLong(state, DdifItemSegAttrFont)) DDA_F_ApplyFont(state);
  if (DDA_F_GetLong(state, DdifItemSegAttrMeasure51) && state->number == 0 && DDA_F_GetLong(state, DdifItemSegAttrMeasure52))
    a->fontSize = DDA_F_Convert(state->number, a->unitsPerInch);
  DDA_F_ReadVariables(state);
  if (a->flags[2] & AttrTbl) DDA_F_ReadFrameGeometry(state);
  state->aggregate = attributes;
  contentKind(state);
  state->aggregate = attributes;
  return result;
}

int16_t DDP_F_Content(BackEndState* state, CtmNode** segmentResult, int16_t* centreSlot) {
  state->result = nullptr;
  switch (state->aggregateType) {
    case DdifAggSegment:
      if (!skippedTooDeep(state)) DDP_F_Segment(state, 0, centreSlot);
      return 1;
    case DdifAggText: DDP_F_Text(state); return 1;
    case DdifAggCharSetText: DDP_F_CharSetText(state); return 1;
    case DdifAggHardDirective: DDP_F_HardDirective(state, segmentResult); return 1;
    case DdifAggSoftDirective: DDP_F_SoftDirective(state, segmentResult); return 1;
    case DdifAggComputedContent: DDP_F_ComputedContent(state); return 1;
    case DdifAggGalley: DDP_F_Galley(state); return 1;
    default: return 0;
  }
}

// The item is filled by text: it is no longer between paragraphs, and no line break ends it.
static void filled(BackEndState* state) {
  AttrState* a = state->attributes;
  a->flags[0] |= AttrFilled;
  a->flags[0] &= static_cast<uint8_t>(~AttrInterPar);
  state->pendingBreak = nullptr;
}

void DDP_F_Text(BackEndState* state) {
  if (!DDA_F_GetString(state, DdifItemTextContent)) return;
  filled(state);
  state->result = CTM_F_CreateTextCopyN(state->context, state->value, static_cast<int32_t>(state->length));
}

// Bytes of character set 37 that the writers know by their ISO Latin-1 or ASCII stand-ins.
struct TypographicByte {
  unsigned char from;
  unsigned char to;
};
static const TypographicByte typographicBytes[] = {
    // from  to
    {0xC4, 0xB7},  // bullet: middle dot
    {0xE2, 0x22},  // left double quotation mark
    {0xE3, 0x22},  // right double quotation mark
    {0xF3, 0x2D},  // en dash
    {0xF4, 0x2D},  // em dash
};

static unsigned char typographic(unsigned char c) {
  for (const TypographicByte& t : typographicBytes)
    if (c == t.from) return t.to;
  return c;
}

void DDP_F_CharSetText(BackEndState* state) {
  if (!DDA_F_GetString(state, DdifItemCharSetTextContent)) return;
  CnvContext* context = state->context;
  int16_t code = state->addInfo == DdifCharSetSymbol ? CtmCharSetDecTech : CtmCharSetLatin1;
  filled(state);
  uint32_t set = state->addInfo;
  state->result = CTM_F_CreateTextCopyN(context, state->value, static_cast<int32_t>(state->length));
  auto* text = state->result ? static_cast<CtmText*>(CTM_F_Object(context, state->result)) : nullptr;
  if (set == DdifCharSetTypographic && text && (text->flags & CtmTextOwned)) {
    // Translated in the node's own copy: the toolkit's value belongs to the aggregate.
    auto* bytes = const_cast<char*>(text->text);
    for (int32_t i = 0; i < text->length && bytes[i]; ++i)
      bytes[i] = static_cast<char>(typographic(static_cast<unsigned char>(bytes[i])));
  }
  DDD_F_Above(state, CTM_F_CreateCharSet(context, nullptr, code), &state->result);
}

// What a directive makes: a break, a blank, an alignment, centring, or a change of page or galley.
enum DirectiveAction : uint8_t { DirNothing, DirBreak, DirLineBreak, DirBlank, DirAlign, DirCentre, DirPage, DirGalley };
struct DirectiveRow {
  DirectiveAction hardAction;
  int16_t hardValue;
  DirectiveAction softAction;
  int16_t softValue;
};
// Codes 1 to 21.
static const DirectiveRow directiveRows[] = {
    // hard                              soft
    {DirPage, 0,                         DirPage, 0},                          // 1 page change
    {DirLineBreak, CtmBrkHardLine,       DirBreak, CtmBrkSoftLine},            // 2 line break
    {DirGalley, 0,                       DirGalley, 0},                        // 3 galley change
    {DirBreak, CtmBrkTab,                DirBreak, CtmBrkTab},                 // 4 tab
    {DirBreak, CtmBrkNonBreakingSpace,   DirNothing, 0},                       // 5 hard space
    {DirBreak, CtmBrk7009,               DirBreak, CtmBrk7009},                // 6
    {DirBreak, CtmBrkOptionalHyphen,     DirBreak, CtmBrk7009},                // 7 hyphen
    {DirBlank, 0,                        DirBlank, 0},                         // 8 blank
    {DirNothing, 0,                      DirNothing, 0},                       // 9
    {DirNothing, 0,                      DirNothing, 0},                       // 10
    {DirBreak, CtmBrk7011,               DirBreak, CtmBrk7011},                // 11
    {DirNothing, 0,                      DirNothing, 0},                       // 12
    {DirNothing, 0,                      DirNothing, 0},                       // 13
    {DirNothing, 0,                      DirNothing, 0},                       // 14
    {DirNothing, 0,                      DirNothing, 0},                       // 15
    {DirNothing, 0,                      DirNothing, 0},                       // 16
    {DirNothing, 0,                      DirNothing, 0},                       // 17
    {DirAlign, CtmAlignLeft,             DirAlign, CtmAlignLeft},              // 18
    {DirAlign, CtmAlignRight,            DirAlign, CtmAlignRight},             // 19
    {DirCentre, 0,                       DirCentre, 0},                        // 20 centre what came before
    {DirAlign, CtmAlignJustified,        DirAlign, CtmAlignJustified},         // 21
};
static_assert(sizeof directiveRows / sizeof directiveRows[0] == 21);

static void directive(BackEndState* state, CtmNode** segmentResult, uint32_t item, bool hard) {
  CnvContext* context = state->context;
  AttrState* a = state->attributes;
  a->flags[0] &= static_cast<uint8_t>(~AttrInterPar);
  if (!DDA_F_GetLong(state, item)) return;
  uint32_t code = static_cast<uint32_t>(state->number);
  if (code < 1 || code > 21) return;
  const DirectiveRow& row = directiveRows[code - 1];
  DirectiveAction action = hard ? row.hardAction : row.softAction;
  int16_t value = hard ? row.hardValue : row.softValue;
  CtmNode* node = nullptr;
  switch (action) {
    case DirNothing: return;
    case DirPage:
      // Between paragraphs either way; the markers of the change are the item's result.
      DDP_F_NextPage(state, hard ? 1 : 0);
      a->flags[0] |= AttrInterPar;
      return;
    case DirGalley: DDP_F_NextGalley(state, hard ? 1 : 0); return;
    case DirAlign: a->alignment = value; return;
    case DirCentre:
      if (*segmentResult) DDD_F_Above(state, CTM_F_CreateEnhancement(context, nullptr, CtmEnhCentred), segmentResult);
      state->centerPending = 1;
      return;
    case DirBlank: node = CTM_F_CreateText(context, " "); break;
    case DirBreak:
    case DirLineBreak: node = CTM_F_CreateBreak(context, value); break;
  }
  if (!node) return;
  state->result = node;
  a->flags[0] |= AttrFilled;
  state->pendingBreak = nullptr;
  if (action == DirLineBreak) {
    // A hard line break that ends a paragraph is dropped by it.
    state->pendingBreak = node;
    if (state->alignmentSeen == CtmAlignCentred) state->centerPending = 1;
  }
}

void DDP_F_HardDirective(BackEndState* state, CtmNode** segmentResult) {
  directive(state, segmentResult, DdifItemHardDirectiveCode, true);
}

void DDP_F_SoftDirective(BackEndState* state, CtmNode** segmentResult) {
  directive(state, segmentResult, DdifItemSoftDirectiveCode, false);
}

// Numbering style of the print date and time.
enum : int16_t { DateTimeFormat = 6 };

// Whether the counted text is exactly the name, case and all.
static bool exactly(const char* name, const char* text, uint32_t length) {
  return DDD_F_SameName(name, text, length) && std::memcmp(text, name, length) == 0;
}

int16_t DDP_F_DateTime(BackEndState* state) {
  CtmStdVariable variable;
  if (exactly(DdifNameRtfDate, state->value, state->length))
    variable = CtmVarPrintDate;
  else if (exactly(DdifNameRtfTime, state->value, state->length))
    variable = CtmVarPrintTime;
  else
    return 0;
  filled(state);
  state->result = CTM_F_CreateVarRef(state->context, nullptr, 0, variable, DateTimeFormat, 0);
  return 1;
}

void DDP_F_ComputedContent(BackEndState* state) {
  if (!DDA_F_GetString(state, DdifItemComputedName) || DDP_F_DateTime(state)) return;
  DdpSegmentFrame* frame = state->openSegments;
  if (!frame || !frame->segment) return;
  // The toolkit's value stays where it is until the root is deleted: the name is compared in place.
  const char* name = state->value;
  uint32_t length = state->length;
  CdaHandle computed = state->aggregate;
  state->aggregate = frame->segment;
  if (DDA_F_LocateAggregate(state, DdifItemSegmentAttributes) && DDA_F_LocateAggregate(state, DdifItemSegAttrComputed)) {
    for (; state->aggregate; DDA_F_NextAggregate(state)) {
      if (!DDA_F_GetString(state, DdifItemComputedText) || state->length != length ||
          std::memcmp(state->value, name, length) != 0)
        continue;
      CdaHandle entry = state->aggregate;
      if (!DDA_F_GetLong(state, DdifItemComputedAttr)) continue;
      state->aggregate = static_cast<CdaHandle>(state->number);
      bool text = DDA_F_GetAggregateType(state, DdifItemAggregateType) && state->word == DdifAggText;
      if (text) {
        DDP_F_Text(state);
        break;
      }
      state->aggregate = entry;
    }
  }
  state->aggregate = computed;
}
