// Segment items: what each item shares with its segment, the closing of a segment, paragraphs, centring,
// list labels, footnote marks and the pictures of linked segments.
#include <cstring>

#include "allg/cbo.h"
#include "allg/cms.h"
#include "allg/ctm.h"
#include "ddif/ddp_int.h"
#include "platform/cda/ddv.h"

CMS_MESSAGE(DDP__SkippedMsg, SevWarning, CmsScreenLog, 0, "Link skipped: %s");

static const char sourceFile[] = "ddif/ddp_item";

static bool hasFont(const AttrState* a) { return a->fontNumber != DdpNotGiven; }

static void takeFont(AttrState* to, const AttrState* from) {
  to->fontNumber = from->fontNumber;
  to->fontName = from->fontName;
  to->fontSize = from->fontSize;
  to->bold = from->bold;
  to->italic = from->italic;
}

void DDP_F_MergeAlignment(BackEndState* state, AttrState* acc, const AttrState* item) {
  if (item->alignment == DdpAlignmentUndefined) return;
  if (acc->alignment == DdpAlignmentUndefined || acc->alignment == item->alignment) {
    acc->alignment = item->alignment;
  } else if (item->alignment == CtmAlignCentred && state->result) {
    DDD_F_Above(state, CTM_F_CreateEnhancement(state->context, nullptr, CtmEnhCentred), &state->result);
  }
}

static void mergeFont(BackEndState* state, AttrState* acc, AttrState* seg, CtmNode** segmentResult) {
  AttrState* item = state->attributes;
  bool itemTyped = item->flags[0] & AttrTypedFont;
  if (acc->flags[0] & AttrMixedFont) {
    if (DDP_F_SameFont(item, seg) || itemTyped) return;
    if (!DDP_F_FontNode(state, item, &state->result, 0) && hasFont(seg)) acc->flags[0] |= AttrInheritFont;
    return;
  }
  if (!hasFont(acc)) {
    if (hasFont(item) && item->fontName && !itemTyped) {
      takeFont(acc, item);
      if (hasFont(seg) && DDP_F_SameFont(item, seg)) acc->flags[0] |= AttrInheritFont;
    }
    return;
  }
  if (DDP_F_SameFont(acc, item) || itemTyped) return;
  acc->flags[0] |= AttrMixedFont;
  if (DDP_F_SameFont(acc, seg) && hasFont(seg))
    acc->flags[0] |= AttrInheritFont;
  else
    DDP_F_FontNode(state, acc, segmentResult, 0);
  bool made = !DDP_F_SameFont(item, seg) && DDP_F_FontNode(state, item, &state->result, 0);
  if (!made && hasFont(seg)) acc->flags[0] |= AttrInheritFont;
}

static void mergeEnhancements(BackEndState* state, AttrState* acc, AttrState* seg, CtmNode** segmentResult) {
  AttrState* item = state->attributes;
  bool itemTyped = item->flags[0] & AttrTypedEnh;
  if (acc->flags[1] & AttrMixedEnh) {
    if (item->enhancements == seg->enhancements)
      acc->flags[0] |= AttrInheritEnh;
    else if (!itemTyped)
      DDP_F_EnhancementNodes(state, item, &state->result, 0);
    return;
  }
  if (item->enhancements == acc->enhancements || itemTyped) return;
  acc->flags[1] |= AttrMixedEnh;
  if (acc->enhancements == seg->enhancements)
    acc->flags[0] |= AttrInheritEnh;
  else
    DDP_F_EnhancementNodes(state, acc, segmentResult, 0);
  if (item->enhancements == seg->enhancements)
    acc->flags[0] |= AttrInheritEnh;
  else
    DDP_F_EnhancementNodes(state, item, &state->result, 0);
}

static const uint8_t carriedFlags = AttrFilled | AttrPar | AttrInterPar;

void DDP_F_MergeItem(BackEndState* state, AttrState* acc, AttrState* seg, CtmNode** segmentResult) {
  AttrState* item = state->attributes;
  bool itemFilled = item->flags[0] & AttrFilled;
  if (itemFilled && (state->tabFlag || (acc->flags[0] & AttrPar)) && item->tabs != seg->tabs && item->tabs)
    DDP_F_TabNode(state, item, &state->result, 0);
  if (!itemFilled) return;
  if (!(acc->flags[0] & AttrFilled)) {
    DDD_F_CopyAttr(state, acc, item, 0);
    std::memset(acc->flags, 0, sizeof acc->flags);
    if (hasFont(seg) && (DDP_F_SameFont(acc, seg) || !hasFont(acc) || !acc->fontName)) acc->flags[0] |= AttrInheritFont;
    if (acc->enhancements == seg->enhancements) acc->flags[0] |= AttrInheritEnh;
  } else {
    if (!(item->flags[0] & AttrPar)) {
      // Lines kept together: 0 is "not given"; the paragraph mark: -2.
      if (item->keepLines != 0 && (acc->keepLines == 0 || acc->keepLines == item->keepLines))
        acc->keepLines = item->keepLines;
      if (item->lineValue != DdpNotGiven && (acc->lineValue == DdpNotGiven || acc->lineValue == item->lineValue))
        acc->lineValue = item->lineValue;
      DDP_F_MergeAlignment(state, acc, item);
    }
    mergeFont(state, acc, seg, segmentResult);
    mergeEnhancements(state, acc, seg, segmentResult);
  }
  if (item->fontSize != DdpUnset32 && hasFont(item)) {
    if (item->fontSize < item->minFontSize) item->minFontSize = item->fontSize;
    if (item->fontSize > item->maxFontSize) item->maxFontSize = item->fontSize;
    if (item->minFontSize < acc->minFontSize) acc->minFontSize = item->minFontSize;
    if (item->maxFontSize > acc->maxFontSize) acc->maxFontSize = item->maxFontSize;
  }
  acc->flags[0] |= item->flags[0] & carriedFlags;
}

void DDP_F_CloseSegment(BackEndState* state, AttrState* acc, AttrState* seg, int16_t rootFlag, int16_t pageFlag) {
  bool flag = rootFlag || pageFlag;
  CtmNode** result = &state->result;
  if (!(acc->flags[0] & (AttrMixedFont | AttrInheritFont))) {
    if (seg->flags[0] & AttrTypedFont)
      DDP_F_FontNode(state, acc, result, 0);
    else if (hasFont(acc) && acc->fontName)
      takeFont(seg, acc);
  }
  // The root's font stands above everything, even above a Font node of its content.
  if (*result && ((seg->flags[0] & AttrTypedFont) || flag)) DDP_F_FontNode(state, seg, result, flag);
  if (!(acc->flags[0] & (AttrInheritEnh)) && !(acc->flags[1] & AttrMixedEnh)) {
    if (seg->flags[0] & AttrTypedEnh) {
      DDP_F_EnhancementNodes(state, acc, result, 0);
    } else {
      seg->enhancements = acc->enhancements | (seg->enhancements & AttrEnhDefault);
      if (flag) acc->flags[0] |= AttrInheritEnh;
    }
  }
  if (*result && ((seg->flags[0] & AttrTypedEnh) || (flag && (acc->flags[0] & AttrInheritEnh))))
    DDP_F_EnhancementNodes(state, seg, result, flag);
  if (*result && rootFlag && seg->tabs && !seg->tabs->used) DDP_F_TabNode(state, seg, result, 1);
  if (!(acc->flags[0] & AttrPar)) {
    if ((acc->flags[0] & AttrFilled) && acc->fontSize != DdpUnset32) {
      if (acc->minFontSize < seg->minFontSize) seg->minFontSize = acc->minFontSize;
      if (acc->maxFontSize > seg->maxFontSize) seg->maxFontSize = acc->maxFontSize;
    }
    int32_t AttrState::*measures[] = {&AttrState::leftIndent,   &AttrState::firstIndent, &AttrState::rightIndent,
                                      &AttrState::spaceBefore,  &AttrState::spaceAfter,  &AttrState::leading,
                                      &AttrState::spacingNum,   &AttrState::spacingDen,  &AttrState::sizeOffset,
                                      &AttrState::sizeRatioNum, &AttrState::sizeRatioDen};
    for (auto m : measures)
      if (acc->*m != DdpUnset32) seg->*m = acc->*m;
    if (acc->keepLines != 0) seg->keepLines = acc->keepLines;
    if (acc->lineValue != DdpNotGiven) seg->lineValue = acc->lineValue;
    if (acc->alignment != DdpAlignmentUndefined) seg->alignment = acc->alignment;
  }
  seg->flags[0] |= acc->flags[0] & carriedFlags;
}

// Takes node out of the tree: out of its block, or replaced by an Empty node as its parent's subtree.
static void unplace(BackEndState* state, CtmNode* node) {
  CnvContext* context = state->context;
  CtmNode* parent = node->superTree;
  if (!parent) return;
  if (node->parentIndex != CtmNotInBlock)
    CTM_F_DeleteBlockEntry(context, parent, node->parentIndex);
  else
    CTM_F_EntrySubTree(context, parent, CTM_F_CreateEmpty(context));
}

void DDP_F_Paragraph(BackEndState* state, const uint8_t* flags) {
  if (!(flags[0] & AttrPar) && !(flags[1] & AttrTitle)) return;
  if (CtmNode* pending = state->pendingBreak) {
    state->pendingBreak = nullptr;
    bool whole = pending == state->result;
    unplace(state, pending);
    CTM_F_DisposeTree(state->context, pending);
    if (whole) {
      state->result = nullptr;
      return;
    }
  }
  DDP_F_ParagraphNode(state);
}

CtmNode* DDP_F_EnhanceInPlace(BackEndState* state, CtmNode* node, int16_t code, CtmNode** top) {
  CnvContext* context = state->context;
  CtmNode* enhancement = CTM_F_CreateEnhancement(context, nullptr, code);
  if (!enhancement) return nullptr;
  CtmNode* parent = node->superTree;
  int32_t index = node->parentIndex;
  if (parent && index != CtmNotInBlock) {
    // The entry takes the new node in place of the old one, which goes below it.
    CTM_F_EntryBlock(context, parent, enhancement, index);
    CTM_F_EntrySubTree(context, enhancement, node);
  } else if (parent) {
    CTM_F_EntrySubTree(context, parent, enhancement);
    CTM_F_EntrySubTree(context, enhancement, node);
  } else if (*top == node) {
    DDD_F_Above(state, enhancement, top);
  } else {
    CTM_F_EntrySubTree(context, enhancement, node);
    *top = DDD_F_Append(state, enhancement, *top);
  }
  return enhancement;
}

void DDP_F_CenterPending(BackEndState* state, DdpSegmentFrame* frame, int16_t* centreSlot, int16_t nestedCentre) {
  if (!frame->pending && state->centerPending) *centreSlot = state->centerPending;
  state->centerPending = 0;
  if (nestedCentre && frame->pending) {
    // The centring a nested segment asked for applies to what came before it.
    DDP_F_EnhanceInPlace(state, frame->pending, CtmEnhCentred, &frame->result);
    frame->pending = nullptr;
  } else {
    frame->pending = state->result;
  }
}

// The first Paragraph node of a tree, and the first TabLayout node met before it.
static CtmNode* firstParagraph(CnvContext* context, CtmNode* node, CtmNode** tabs) {
  if (!node) return nullptr;
  int16_t opcode = CTM_F_Opcode(context, node);
  if (opcode == CtmOpParagraph) return node;
  if (opcode == CtmOpTabLayout && !*tabs) *tabs = node;
  if (opcode == CtmOpBlock) {
    int32_t n = CTM_F_BlockLength(context, node);
    for (int32_t i = 0; i < n; ++i)
      if (CtmNode* p = firstParagraph(context, CTM_F_BlockElement(context, node, i), tabs)) return p;
  }
  return firstParagraph(context, node->subTree, tabs);
}

// Adds a left-aligned stop at position to a TabLayout node.
static void addStop(BackEndState* state, CtmNode* node, int32_t position) {
  CnvContext* context = state->context;
  auto* tabs = static_cast<CtmTabLayout*>(CTM_F_Object(context, node));
  if (!tabs) return;
  int32_t count = tabs->count;
  // The old stops are copied aside: a second allocation of stops replaces them.
  auto* old = static_cast<CtmTabStop*>(
      CBO_F_Malloc(context, CBO_POS(FacDDP), static_cast<uint32_t>(count * sizeof(CtmTabStop) + 1)));
  if (!old) return;
  state->looseBytes = old;
  if (count) std::memcpy(old, tabs->stops, static_cast<size_t>(count) * sizeof(CtmTabStop));
  CTM_F_AllocTabs(context, node, count + 1);
  if (tabs->count == count + 1) {
    for (int32_t i = 0; i < count; ++i) CTM_F_SetTab(context, node, i, old[i].position, old[i].alignment, old[i].leader);
    CTM_F_SetTab(context, node, count, position, CtmAlignLeft, 0);
  }
  state->looseBytes = nullptr;
  CBO_F_Free(context, old, sourceFile, __LINE__);
}

// Entries of the content a list label gives its item's paragraph.
enum : int32_t { LabelEntry = 0, TabEntry = 1, ContentEntry = 2 };

CtmNode* DDP_F_ListLabel(BackEndState* state, CtmNode* item, CtmNode* label) {
  CnvContext* context = state->context;
  if (!label) return item;
  CtmNode* tabs = nullptr;
  CtmNode* paragraph = firstParagraph(context, item, &tabs);
  if (!paragraph) return DDD_F_Append(state, label, item);
  auto* p = static_cast<CtmParagraph*>(CTM_F_Object(context, paragraph));
  int32_t position = p && p->leftIndent != DdpUnset32 ? p->leftIndent : 0;
  if (tabs) {
    addStop(state, tabs, position);
  } else {
    // The caller's item is the result field: it follows the node above it at once.
    CtmNode** slot = state->result == item ? &state->result : &item;
    if (CtmNode* layout = DDP_F_PlaceTabLayout(state, slot, 1, "")) {
      CTM_F_SetTab(context, layout, 0, position, CtmAlignLeft, 0);
      item = layout;
    }
  }
  // The label, a tab, then the paragraph's own content; every entry exists before anything moves.
  CtmNode* line = CTM_F_CreateBlock(context, CtmBlkCompound);
  if (!line) return item;
  state->looseBlock = line;
  CTM_F_EntryBlock(context, line, nullptr, ContentEntry);
  CTM_F_EntryBlock(context, line, CTM_F_CreateBreak(context, CtmBrkTab), TabEntry);
  state->looseBlock = nullptr;
  CtmNode* content = paragraph->subTree;
  CTM_F_EntrySubTree(context, paragraph, nullptr);
  CTM_F_EntryBlock(context, line, label, LabelEntry);
  if (content)
    CTM_F_EntryBlock(context, line, content, ContentEntry);
  else
    CTM_F_DeleteBlockEntry(context, line, ContentEntry);
  CTM_F_EntrySubTree(context, paragraph, line);
  return item;
}

CtmNode* DDP_F_FootnoteMark(BackEndState* state, CtmNode* segmentResult, CtmNode* item) {
  CnvContext* context = state->context;
  CtmNode* paragraph = item;
  while (paragraph && CTM_F_Opcode(context, paragraph) != CtmOpParagraph) paragraph = paragraph->subTree;
  if (!paragraph) return DDD_F_Append(state, segmentResult, item);
  // The footnote's number goes in front of its first paragraph's text.
  CtmNode* content = paragraph->subTree;
  CTM_F_EntrySubTree(context, paragraph, nullptr);
  CTM_F_EntrySubTree(context, paragraph, DDD_F_Append(state, segmentResult, content));
  state->footnoteMarkPending = 0;
  return item;
}

// Content kind of a segment whose content is a field.
enum : int32_t { ContentField = 4, ReferenceArguments = 5 };
static const char bitmapFormat[] = "DDIF-BM";

// The picture of the current reference, kept after what the result holds (a segment's header may have
// made nodes: a picture is never traded for them). True when a picture was made.
static bool imageFromReference(BackEndState* state) {
  for (DdpExtRef* e = state->extRefs; e; e = e->next) {
    if (e->number != state->refNumber) continue;
    if (!e->name) return false;
    CtmNode* image =
        CTM_F_CreateImageCopy(state->context, e->name, state->refFormat, state->refHeight, state->refWidth, DdpUnset32);
    if (!image) return false;
    // Held by the state until the chain owns it, so an abnormal end releases it.
    state->loosePiece = image;
    state->result = DDD_F_Append(state, state->result, image);
    state->loosePiece = nullptr;
    return true;
  }
  return false;
}

void DDP_F_ImageFromReference(BackEndState* state) { imageFromReference(state); }

// The picture one segment of a figure refers to, made when its attributes name one: by a "$LINK" field
// with all its reference arguments, else by its content value as a bitmap. True when a picture was made.
static bool segmentPicture(BackEndState* state, CdaHandle segment) {
  bool made = false;
  state->aggregate = segment;
  if (DDA_F_LocateAggregate(state, DdifItemSegmentAttributes)) {
    bool link = DDA_F_GetLong(state, DdifItemSegAttrContentKind) && state->number == ContentField &&
                DDA_F_GetString(state, DdifItemSegAttrFieldName) && DDD_F_SameName(DdifNameLink, state->value, state->length);
    if (link) {
      made = DDA_F_ReadRefInfo(state) == ReferenceArguments && DDA_F_ReadRefGeometry(state) && imageFromReference(state);
    } else if (DDA_F_GetLong(state, DdifItemSegAttrContentValue)) {
      state->refNumber = state->number;
      state->refFormat = bitmapFormat;
      made = DDA_F_ReadRefGeometry(state) && imageFromReference(state);
    }
  }
  state->aggregate = segment;
  return made;
}

// Nested figure segments looked into in memory; deeper ones are passed over whole.
enum : int32_t { DeepestFigure = 32 };

// In memory: the segment's content list, each nested segment looked into the same way.
static void figureInMemory(BackEndState* state, CdaHandle segment, bool* made, int32_t depth) {
  if (!*made) *made = segmentPicture(state, segment);
  if (*made || depth >= DeepestFigure) return;
  state->aggregate = segment;
  state->firstContentPending = 1;
  CdaHandle handle = 0;
  while (!*made && DDA_F_ReadAggregate(state, ConvNormal, &handle) && state->aggregateType != DdifAggEndOfSegment) {
    if (state->aggregateType != DdifAggSegment) continue;
    CdaHandle nested = state->aggregate;
    figureInMemory(state, nested, made, depth + 1);
    state->aggregate = nested;
    state->firstContentPending = 0;
  }
  state->aggregate = segment;
  state->firstContentPending = 0;
}

void DDP_F_ExternalContent(BackEndState* state, CdaHandle segment) {
  ++state->nestingDepth;
  bool made = false;
  if (state->layoutMode) {
    figureInMemory(state, segment, &made, 0);
  } else {
    // The picture may stand in a segment nested in the figure (a frame holds its link): every segment
    // up to the figure's end is looked into until one gives the picture, the rest read and passed over.
    made = segmentPicture(state, segment);
    int32_t open = 1;
    CdaHandle handle = 0;
    while (open > 0 && DDA_F_ReadAggregate(state, ConvNormal, &handle)) {
      if (state->aggregateType == DdifAggSegment) {
        ++open;
        if (!made) made = segmentPicture(state, state->aggregate);
      } else if (state->aggregateType == DdifAggEndOfSegment) {
        --open;
      }
    }
  }
  --state->nestingDepth;
}

CtmNode* DDP_F_LinkSkippedCallback(CnvContext* context, CtmNode* node, int16_t opcode, int32_t, int16_t) {
  if (opcode != CtmOpImage || !node) return nullptr;
  auto* image = static_cast<CtmImage*>(CTM_F_Object(context, node));
  CMS_F_Signal(context, &DDP__SkippedMsg, image && image->fileName ? image->fileName : "");
  return nullptr;
}
