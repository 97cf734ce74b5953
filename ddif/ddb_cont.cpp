// Content pass: walks the tree with a stack of open levels and hands out one DDIF aggregate per step.
#include <cstring>

#include "allg/cbo.h"
#include "allg/cms.h"
#include "allg/ctm.h"
#include "ddif/ddb_int.h"
#include "ddif/ddb_cont.h"
#include "ddif/ddi.h"
#include "ddif/ddu.h"

// Turns the tree into output piece by piece and frees it on the way. DDB_F_NextAggregate repeats
// DDB_F_Step until a step leaves ready set or the walk is over. A step either closes the top open
// level or passes the current node to its handler through DDB_F_ContentNode; while a handler
// leaves advance at 0 the same node comes again. Levels cooperate through closeAction: a parent at
// CloseShared lets its child fill, send out or pass on the pending segment. DDB_F_StartContent
// must have run first.
CMS_MESSAGE(DDB__EnhCd, SevError, CmsScreenLog, CmsInternal, "Undefined EnhancementCode: %d");
CMS_MESSAGE(DDB__BrkCd, SevError, CmsScreenLog, CmsInternal, "Undefined BreakCode: %d");

static const char sourceFile[] = "ddif/ddb_cont";

enum : uint32_t { CharSetPlain = DdifCharSetStandard, CharSetDecTech = DdifCharSetSymbol };
enum : int32_t { MinimumStack = 16 };

// ---- Levels and records ----

static bool ensureStack(FrontEndState* s, int32_t entries) {
  if (entries <= s->contentCapacity) return true;
  // The capacity doubles until it suffices: on an empty stack a request for 40 goes 16, 32, 64.
  // The nonzero start matters, since doubling zero would never end.
  int32_t capacity = s->contentCapacity > 0 ? s->contentCapacity : MinimumStack;
  while (capacity < entries) capacity *= 2;
  uint32_t bytes = static_cast<uint32_t>(capacity) * sizeof(ContentLevel);
  void* grown = s->contentStack ? CBO_F_Realloc(s->context, s->contentStack, bytes, sourceFile, __LINE__)
                                : CBO_F_Malloc(s->context, CBO_POS(FacDDB), bytes);
  if (!grown) return false;
  auto* levels = static_cast<ContentLevel*>(grown);
  // Only the added levels are initialised, so open ones keep their close action. A handler that
  // sets no close action, as for an unknown enhancement code, relies on finding CloseNothing.
  for (int32_t i = s->contentCapacity; i < capacity; ++i) levels[i] = ContentLevel{CloseNothing, nullptr, 0};
  s->contentStack = levels;
  s->contentCapacity = capacity;
  return true;
}

// Depth counts from 1, hence the offset. The pointer is good only until ensureStack moves the
// stack; DDB_F_ContentNode grows it before calling a handler, so handlers may hold the pointer for
// the whole step.
ContentLevel* DDB_F_Level(FrontEndState* s) { return &static_cast<ContentLevel*>(s->contentStack)[s->depth - 1]; }

ContentLevel* DDB_F_ParentLevel(FrontEndState* s) {
  return s->depth > 1 ? &static_cast<ContentLevel*>(s->contentStack)[s->depth - 2] : nullptr;
}

static bool parentShares(FrontEndState* s) {
  ContentLevel* p = DDB_F_ParentLevel(s);
  return p && p->closeAction == CloseShared;
}

// The substitute stands in for a missing record and for one without attributes, so handlers can
// read fontScale unchecked. In both cases paragraph, font and cell read as null. It is shared and
// constant: nothing may be written through it.
const NodeRecord* DDB_F_ContentRecord(FrontEndState* s, const CtmNode* node) {
  static const AttributeBlock noBlock{0, nullptr, 0, 0, 1200, 1200, 1000000, 0, 1200, 1, 0};
  static const NodeRecord noRecord{0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, nullptr,
                                   const_cast<AttributeBlock*>(&noBlock), 0};
  const NodeRecord* r = DDB_F_NodeRecord(s, node);
  return r && r->attributes ? r : &noRecord;
}

// The pending segment goes out now, closed by the end marker of the closing level. It is the pending
// one, or a fresh one when an earlier end marker already closed it, so that every end marker handed
// out closes a segment handed out.
void DDB_F_HandOutSegment(FrontEndState* s, ContentLevel* closing) {
  DDI_F_EnsureSegment(s->builder);
  s->ready = 1;
  s->pending = 0;
  closing->closeAction = CloseSegment;
}

bool DDB_F_Split(FrontEndState* s) {
  if (!parentShares(s) || !s->pending) return false;
  DDB_F_HandOutSegment(s, DDB_F_ParentLevel(s));
  // The same node comes again in the next step. By then the parent is at CloseSegment, so
  // parentShares is false, this function returns false and the handler gets past this point.
  s->advance = 0;
  DDB_F_Level(s)->closeAction = CloseShared;
  return true;
}

bool DDB_F_PendingGoesOut(FrontEndState* s) {
  // Unlike DDB_F_Split this does not ask for a pending segment, as DDB_F_HandOutSegment opens a
  // fresh one if needed. On the second visit the parent no longer shares and the handler goes on.
  if (!parentShares(s)) return false;
  DDB_F_HandOutSegment(s, DDB_F_ParentLevel(s));
  s->advance = 0;
  return true;
}

void DDB_F_CloseWithBreakOrNot(FrontEndState* s) {
  DDB_F_Level(s)->closeAction = s->closeWithBreak ? CloseLineBreak : CloseNothing;
}

// L shares the parent's pending segment when there is one, else closes with nothing.
static void shareOrNothing(FrontEndState* s) {
  DDB_F_Level(s)->closeAction = parentShares(s) ? CloseShared : CloseNothing;
}

// ---- Release ----

void DDB_F_ReleaseNode(FrontEndState* s, CtmNode* node) {
  // The caller must already have taken the node out of its parent, as DDB_F_Advance and
  // DDB_F_CloseElement do, or the parent keeps a pointer to a freed node.
  if (!node) return;
  CnvContext* context = s->context;
  bool root = node == s->treeRoot;
  DduWalk walk{};
  DDU_F_WalkPush(context, &walk, node);
  while (CtmNode* n = DDU_F_WalkPop(&walk)) {
    DDB_F_DropRecord(s, DDB_F_NodeRecord(s, n));
    n->userValue = 0;
    DDU_F_WalkChildren(context, &walk, n);
  }
  DDU_F_WalkFree(context, &walk);
  CTM_F_DisposeTree(context, node);
  if (root) {
    s->treeRoot = nullptr;
    DDB_F_FreeRecords(s);
  }
}

// ---- Start and steps ----

void DDB_F_StartContent(FrontEndState* s) {
  s->currentNode = s->treeRoot;
  const NodeRecord* r = DDB_F_NodeRecord(s, s->treeRoot);
  s->closeWithBreak = r ? r->endsParagraph : 0;
  s->pending = 0;
  s->parentNode = s->treeRoot ? CTM_F_BlockSuperTree(s->context, s->treeRoot, &s->indexInParent) : nullptr;
  // If no stack can be had, contentStack stays null and the first DDB_F_Step returns 0, so the
  // pass ends without output.
  ensureStack(s, s->maxDepth + 1);
  if (s->contentStack) static_cast<ContentLevel*>(s->contentStack)[0].closeAction = CloseNothing;
  s->stackTop = 0;
  s->depth = 1;
  s->advance = 1;
  s->ready = 0;
  s->subPass = SubPassNone;
}

int16_t DDB_F_NextAggregate(FrontEndState* s) {
  int16_t more = 0;
  // The body runs before the test because ready may still be set from the aggregate handed out
  // last. A result of 0 means the walk is over and nothing new was built.
  do more = DDB_F_Step(s);
  while (more && !s->ready);
  return more;
}

int16_t DDB_F_Step(FrontEndState* s) {
  // The walk ends when no node is left and the open levels are closed, not when the last node was
  // handled: end markers may still have to go out.
  if (!s->contentStack || (!s->currentNode && s->depth > s->stackTop)) return 0;
  // Levels close before the next node opens. With a block at depth 1 and texts A and B at depth 2,
  // A leaves stackTop at 2; B also has depth 2, so A closes first, stackTop falls to 1, and only
  // then is B handled. After B the depth drops to 1 and both levels close.
  if (s->depth <= s->stackTop) {
    DDB_F_CloseElement(s);
    return 1;
  }
  DDB_F_ContentNode(s);
  if (s->advance) {
    // The level counts as open only once its handler is finished. Until then depth stays above
    // stackTop, which brings DDB_F_Step back to the same node.
    s->stackTop = s->depth;
    DDB_F_Advance(s);
  }
  return 1;
}

// The next non-empty entry of a block after index, or null.
static CtmNode* entryAfter(FrontEndState* s, CtmNode* block, int32_t* index) {
  int32_t length = CTM_F_BlockLength(s->context, block);
  int32_t i = *index < 0 ? 0 : *index + 1;
  for (; i < length; ++i) {
    if (CtmNode* n = CTM_F_BlockElement(s->context, block, i)) {
      *index = i;
      return n;
    }
  }
  *index = length;
  return nullptr;
}

// What hangs below a node that the pre-pass did not walk is released unseen, as the pre-pass left it.
static bool walksBelow(FrontEndState* s, CtmNode* node) {
  return !s->skipSubtree && node->opcode != CtmOpText && s->depth < DdbMaxNesting;
}

void DDB_F_Advance(FrontEndState* s) {
  CnvContext* context = s->context;
  CtmNode* current = s->currentNode;
  CtmNode* next = nullptr;
  bool below = walksBelow(s, current);
  if (!below && current->subTree) {
    CtmNode* sub = current->subTree;
    CTM_F_EntrySubTree(context, current, nullptr);
    DDB_F_ReleaseNode(s, sub);
  } else {
    next = current->subTree;
  }
  if (next) {
    s->depth++;
    s->parentNode = CTM_F_BlockSuperTree(context, next, &s->indexInParent);
  } else if (current->opcode == CtmOpBlock && below && CTM_F_BlockLength(context, current) > 0) {
    s->depth++;
    s->parentNode = current;
    s->indexInParent = -1;
    next = entryAfter(s, current, &s->indexInParent);
  } else if (current->opcode == CtmOpBlock && !below) {
    // Entries below the nesting limit, or of a dropped branch, go with the block.
    for (int32_t i = 0, n = CTM_F_BlockLength(context, current); i < n; ++i) {
      if (CtmNode* entry = CTM_F_BlockElement(context, current, i)) {
        CTM_F_EntryBlock(context, current, nullptr, i);
        DDB_F_ReleaseNode(s, entry);
      }
    }
  }
  // Climb until an ancestor block has another entry. Each climb lowers depth by one, which makes
  // DDB_F_Step close the levels left behind. Past the root parentNode is null and the walk ends
  // with no current node.
  while (!next && s->parentNode) {
    if (s->parentNode->opcode == CtmOpBlock) next = entryAfter(s, s->parentNode, &s->indexInParent);
    if (!next) {
      s->currentNode = s->parentNode;
      s->parentNode = CTM_F_BlockSuperTree(context, s->currentNode, &s->indexInParent);
      s->depth--;
    }
  }
  s->currentNode = next;
  s->nodesEmitted++;
  s->skipSubtree = 0;
  const NodeRecord* r = DDB_F_NodeRecord(s, next);
  s->closeWithBreak = r ? r->endsParagraph : 0;
}

void DDB_F_CloseElement(FrontEndState* s) {
  CnvContext* context = s->context;
  // The level is found by stackTop, not by depth, because depth already belongs to the node that
  // comes next.
  ContentLevel* level = &static_cast<ContentLevel*>(s->contentStack)[s->stackTop - 1];
  CtmNode* node = level->levelNode;
  s->ready = 1;
  if (level->closeAction == CloseShared && node && node->opcode == CtmOpParagraph && level->ownSegment &&
      s->builder->current == level->ownSegment) {
    // A paragraph that nothing below handed out still goes out with its own end marker, so the blank
    // line stays and the next paragraph starts a segment of its own. A segment that went out is
    // closed already: the pending flag may still be set by a footnote, a label or a cell flow below.
    s->pending = 0;
    // The level is not popped here. This step hands out the segment; the next finds the level
    // still open, now at CloseSegment, and hands out its end marker. An empty paragraph thus takes
    // two closing steps.
    level->ownSegment = 0;
    level->closeAction = CloseSegment;
    return;
  }
  if (level->closeAction == CloseSegment)
    DDI_F_EndSegment(s->builder);
  else if (level->closeAction == CloseLineBreak)
    DDI_F_LineBreak(s->builder);
  else
    s->ready = 0;
  level->closeAction = CloseNothing;
  level->levelNode = nullptr;
  level->ownSegment = 0;
  s->stackTop--;
  if (!node) return;
  // The level must be popped already, as DDB_F_TableClosed looks from stackTop downwards for the
  // enclosing table, and the node must still exist, as its grid is found by its address.
  if (node->opcode == CtmOpTable) DDB_F_TableClosed(s, node);
  int32_t index = CtmNotInBlock;
  // The walk has moved past this node, so it can be cut from its parent and freed. The parent's
  // level is lower in the stack and still open, so the parent is still there.
  CtmNode* parent = CTM_F_BlockSuperTree(context, node, &index);
  if (parent) {
    if (parent->opcode == CtmOpBlock && index != CtmNotInBlock)
      CTM_F_EntryBlock(context, parent, nullptr, index);
    else
      CTM_F_EntrySubTree(context, parent, nullptr);
  }
  // What is still below (a branch the walk never entered) goes with the node.
  DDB_F_ReleaseNode(s, node);
}

// ---- Handlers of the smaller node kinds ----

static void fontNode(FrontEndState* s, CtmNode* node, bool needsFont) {
  const NodeRecord* r = DDB_F_ContentRecord(s, node);
  DDB_F_Level(s)->closeAction = CloseShared;
  // A character set adds attributes only where a font applies, and neither kind adds them outside
  // a paragraph; the parent's segment is then passed on as it is.
  if (r->paragraph && (!needsFont || r->font))
    DDI_F_TextAttributes(s->builder, r->attributes);
  else
    shareOrNothing(s);
}

static void footnoteNode(FrontEndState* s) {
  shareOrNothing(s);
  if (DDB_F_Split(s)) return;
  s->pending = 1;
  s->ready = 1;
  DDB_F_Level(s)->closeAction = CloseSegment;
  DDI_F_Footnote(s->builder);
}

static void pageLayoutNode(FrontEndState* s, CtmNode* node) {
  DDB_F_Level(s)->closeAction = CloseShared;
  if (DDB_F_Split(s)) return;
  if (node->subTree && node->subTree->opcode == CtmOpPageLayout) return;
  s->pending = 1;
  DDI_F_SegmentTypeFromName(s->builder, DDB_F_ContentRecord(s, node)->attributes);
}

static void emptyNode(FrontEndState* s) {
  DDB_F_CloseWithBreakOrNot(s);
  // No second visit is needed: the segment goes out now, a line break may follow when this level
  // closes, and the parent's end marker comes after both.
  if (parentShares(s)) DDB_F_HandOutSegment(s, DDB_F_ParentLevel(s));
}

static void varDefNode(FrontEndState* s) {
  s->ready = 1;
  DDB_F_CloseWithBreakOrNot(s);
  if (DDB_F_PendingGoesOut(s)) return;
  static const char text[] = "VarDef";
  DDI_F_CreateText(s->builder, text, sizeof text - 1, CharSetPlain);
}

// code                     hard  directive                DX drops it  in windows
static constexpr DdbBreakDirective breakDirectives[] = {
    {CtmBrkHardPage,         Hard, DdifHardPageBreak,      false, true},
    {CtmBrkColumn,           Hard, DdifHardPageBreak,      false, true},
    {CtmBrkSoftLine,         Soft, DdifSoftLineBreak,      false, false},
    {CtmBrkHardLine,         Hard, DdifHardLineBreak,      false, true},
    {CtmBrk7009,             Soft, DdifSoftBreak7009,      true,  true},
    {CtmBrkOptionalHyphen,   Hard, DdifHardOptionalHyphen, true,  true},
    {CtmBrk7011,             Hard, DdifHardBreak7011,      false, true},
    {CtmBrkTab,              Hard, DdifHardTab,            false, true},
    {CtmBrkNonBreakingSpace, Hard, DdifHardSpace,          false, true},
};

const DdbBreakDirective* DDB_F_BreakDirective(int16_t code) {
  for (const DdbBreakDirective& row : breakDirectives)
    if (row.code == code) return &row;
  return nullptr;
}

static void breakNode(FrontEndState* s, CtmNode* node) {
  s->ready = 1;
  DDB_F_CloseWithBreakOrNot(s);
  if (DDB_F_PendingGoesOut(s)) return;
  int16_t code = node->object ? static_cast<CtmBreak*>(node->object)->code : static_cast<int16_t>(CtmMissing16);
  bool dx = s->versionText && std::strcmp(s->versionText, "DX") == 0;
  if (const DdbBreakDirective* row = DDB_F_BreakDirective(code); row && !(row->dropWithDx && dx)) {
    DDI_F_Directive(s->builder, row->hard, row->directive);
    return;
  }
  // Reached by codes without a row and by rows that DX drops. Only a code outside the known range
  // is reported; the others silently give no directive. The level's line break, if any, still
  // comes when it closes.
  if (code < CtmBrkSoftPage || code > CtmBrkNonBreakingSpace) CMS_F_Signal(s->context, &DDB__BrkCd, static_cast<int>(code));
  s->ready = 0;
}

struct RenditionRow {
  int16_t code;
  uint32_t rendition;
};

// code                        rendition
static constexpr RenditionRow renditionRows[] = {
    {CtmEnhPlain, DdifRendNormal},
    {CtmEnhUnderline, DdifRendUnderline},
    {CtmEnhDoubleUnderline, DdifRendDoubleUnderline},
    {CtmEnhStrikeThrough, DdifRendCrossedOut},
    {CtmEnhBox, DdifRendFramed},
    {CtmEnhEncircled, DdifRendEncircled},
    {CtmEnhOverline, DdifRendOverlined},
    {CtmEnhIdeoUnderline, DdifRendIdeoUnderline},
    {CtmEnhIdeoDoubleUnderline, DdifRendIdeoDoubleUnderline},
    {CtmEnhIdeoOverline, DdifRendIdeoOverline},
    {CtmEnhIdeoDoubleOverline, DdifRendIdeoDoubleOverline},
    {CtmEnhStress, DdifRendIdeoStress},
    {CtmEnhFaint, DdifRendFaint},
    {CtmEnhSlowBlink, DdifRendSlowBlink},
    {CtmEnhFastBlink, DdifRendFastBlink},
    {CtmEnhReverseVideo, DdifRendReverse},
};

int16_t DDB_F_Rendition(int16_t code, uint32_t* rendition) {
  for (const RenditionRow& row : renditionRows)
    if (row.code == code) {
      *rendition = row.rendition;
      return 1;
    }
  return 0;
}

static void hiddenText(FrontEndState* s) {
  ContentLevel* l = DDB_F_Level(s);
  const char* hidden = s->hiddenText;
  // Without a setting the hidden text is plain text of the segment around it.
  if (!hidden || !*hidden) {
    shareOrNothing(s);
    return;
  }
  l->closeAction = CloseShared;
  if (std::strcmp(hidden, "CONCEALED") == 0) {
    DDI_F_AddRendition(s->builder, DdifRendConcealed);
  } else if (std::strcmp(hidden, "MARK") == 0) {
    DDI_F_MarkText(s->builder);
  } else if (std::strcmp(hidden, "EXPAND") == 0) {
    s->skipSubtree = 0;
  } else {
    // Any other setting drops the text: DDB_F_Advance sees skipSubtree, releases the branch
    // unwalked and clears the flag. The comparisons are exact, so a lower-case "mark" ends up here
    // as well.
    l->closeAction = CloseNothing;
    s->skipSubtree = 1;
  }
}

static void enhancementNode(FrontEndState* s, CtmNode* node) {
  ContentLevel* l = DDB_F_Level(s);
  int16_t code = node->object ? static_cast<CtmEnhancement*>(node->object)->code : static_cast<int16_t>(CtmMissing16);
  uint32_t rendition = 0;
  if (DDB_F_Rendition(code, &rendition)) {
    l->closeAction = CloseShared;
    DDI_F_AddRendition(s->builder, rendition);
    return;
  }
  switch (code) {
    case CtmEnhLowerCase:
    case CtmEnhCapitals:
    case CtmEnhSmallCapitals:
      if (parentShares(s)) {
        // This level, not the parent, becomes the closing one. The parent stays at CloseShared and
        // later closes silently, which keeps it at one end marker for one segment.
        DDB_F_HandOutSegment(s, l);
      } else {
        l->closeAction = CloseNothing;
      }
      return;
    case CtmEnhSubscript:
      l->closeAction = CloseShared;
      DDI_F_ScriptPosition(s->builder, ScriptSubscript);
      return;
    case CtmEnhSuperscript:
      l->closeAction = CloseShared;
      DDI_F_ScriptPosition(s->builder, ScriptSuperscript);
      return;
    case CtmEnhHidden: hiddenText(s); return;
    default: CMS_F_Signal(s->context, &DDB__EnhCd, static_cast<int>(code)); return;
  }
}

static void blockNode(FrontEndState* s, CtmNode* node) {
  const NodeRecord* r = DDB_F_ContentRecord(s, node);
  ContentLevel* l = DDB_F_Level(s);
  const char* label = CTM_F_Label(s->context, node);
  // The top block of a grid cell starts a flow named by the cell's label. DDB_F_ContentCell gives
  // the galley that same label, so the two must stay in step.
  if (r->cell && label && std::strcmp(label, "CellTopBlock") == 0 && DDB_F_CellInGrid(s, r->cell)) {
    shareOrNothing(s);
    if (DDB_F_Split(s)) return;
    s->ready = 1;
    s->pending = 1;
    l->closeAction = CloseSegment;
    DDI_F_CellFlow(s->builder, CTM_F_Label(s->context, r->cell));
    return;
  }
  if (!parentShares(s)) {
    l->closeAction = CloseNothing;
  } else if (CTM_F_BlockLength(s->context, node) == 1) {
    // A single entry can go on adding attributes to the pending segment. With several entries, or
    // none, the segment goes out here and this block closes it, so that all entries stand inside
    // one segment.
    l->closeAction = CloseShared;
  } else {
    DDB_F_HandOutSegment(s, l);
  }
}

// Steps of a Text whose font is scaled: the scaled segment goes out, then the chunks, then its marker.
enum : int32_t { ScaleNone = 0, ScaleSplit = 1, ScaleOpen = 2, ScaleEnd = 3, ScaleForget = 4 };

static void textChunk(FrontEndState* s, CtmNode* node, const NodeRecord* r) {
  const auto* t = static_cast<const CtmText*>(node->object);
  const CtmNode* charSet = r->charSet;
  bool decTech = charSet && charSet->object &&
                 static_cast<const CtmCharSet*>(charSet->object)->code == CtmCharSetDecTech;
  if (r->inTitle || !t || !t->text || t->length <= 0) {
    s->ready = 0;
    return;
  }
  // chunkStart and chunkLength remember the last chunk between steps, null and 0 for a text just
  // begun. lineUsed is not reset with them, so the next text goes on filling the line where this
  // one stopped.
  const char* position = s->chunkStart;
  int32_t chunk = s->chunkLength;
  int16_t cut = DDU_F_FillLine(&position, &chunk, &s->lineUsed, t->text, t->length, s->maxTextChunk);
  s->chunkStart = position;
  s->chunkLength = chunk;
  DDI_F_CreateText(s->builder, position, static_cast<uint32_t>(chunk), decTech ? CharSetDecTech : CharSetPlain);
  if (cut) {
    s->advance = 0;
    DDI_F_InsertBreak(s->builder, Soft);
    return;
  }
  s->chunkStart = nullptr;
  s->chunkLength = 0;
  if (s->subStep == ScaleOpen && r->attributes->fontScale != 0) {
    s->advance = 0;
    s->subStep = ScaleEnd;
  }
}

static void textNode(FrontEndState* s, CtmNode* node) {
  const NodeRecord* r = DDB_F_ContentRecord(s, node);
  // A scaled text below a shared segment takes these steps, each noted in subStep: the shared
  // segment goes out (ScaleSplit), then the size segment (ScaleOpen), the chunks, the last of
  // which sets ScaleEnd, the end marker (ScaleForget), and a silent step back to ScaleNone. An
  // unscaled text needs only the first step and the chunks.
  int32_t scale = r->attributes->fontScale;
  ContentLevel* l = DDB_F_Level(s);
  ContentLevel* p = DDB_F_ParentLevel(s);
  s->ready = 1;
  DDB_F_CloseWithBreakOrNot(s);
  bool shared = p && p->closeAction == CloseShared;
  if (shared && (scale == 0 || s->subStep == ScaleNone)) {
    // The shared segment goes out first; a scaled text then opens a segment of its own.
    DDB_F_HandOutSegment(s, p);
    s->advance = 0;
    if (scale != 0) {
      l->closeAction = CloseShared;
      s->subStep = ScaleSplit;
    }
    return;
  }
  if (shared) DDI_F_EnsureSegment(s->builder);
  if (scale != 0 && (s->subStep == ScaleSplit || s->subStep == ScaleNone)) {
    DDI_F_FontSize(s->builder, scale);
    l->closeAction = CloseSegment;
    s->pending = 0;
    s->advance = 0;
    s->subStep = ScaleOpen;
    return;
  }
  if (scale != 0 && s->subStep == ScaleEnd) {
    DDI_F_EndSegment(s->builder);
    s->subStep = ScaleForget;
    s->advance = 0;
    return;
  }
  if (scale != 0 && s->subStep == ScaleForget) {
    DDI_F_EndSegment(s->builder);
    // Nothing goes out here: ready is taken back so that DDB_F_NextAggregate steps on, and subStep
    // returns to ScaleNone for the next node.
    s->ready = 0;
    s->subStep = ScaleNone;
    s->advance = 1;
    return;
  }
  textChunk(s, node, r);
}

static void styleReferenceNode(FrontEndState* s, CtmNode* node) {
  ContentLevel* l = DDB_F_Level(s);
  l->closeAction = CloseShared;
  if (DDB_F_Split(s)) return;
  int32_t number = node->object ? static_cast<CtmStyleReference*>(node->object)->styleNumber : 0;
  CtmNode* style = CTM_F_FindStyle(s->context, number);
  const auto* d = style ? static_cast<const CtmStyleDescriptor*>(style->object) : nullptr;
  // An unknown style and a paragraph style name no segment here, and the level then offers nothing
  // to share.
  if (!d || d->styleKind == CtmOpParagraph) {
    l->closeAction = CloseNothing;
    return;
  }
  const char* name = CTM_F_StyleName(s->context, number);
  char unnamed[64];
  if (!name || !*name) {
    std::snprintf(unnamed, sizeof unnamed, DdifPatternUnnamedStyle, static_cast<unsigned long>(number));
    name = unnamed;
  }
  s->pending = 1;
  DDI_F_SegmentTypeName(s->builder, name);
}

static void otherNode(FrontEndState* s) {
  ContentLevel* l = DDB_F_Level(s);
  if (!parentShares(s)) {
    l->closeAction = CloseNothing;
  } else {
    // None of these is a block: each counts as a block of one entry and shares the pending segment.
    l->closeAction = CloseShared;
  }
}

void DDB_F_ContentNode(FrontEndState* s) {
  CtmNode* node = s->currentNode;
  // Defaults for the handlers: one visit and nothing to hand out. They are set anew on each visit,
  // so what must last across visits lives in subStep, pending or the chunk fields.
  s->advance = 1;
  s->ready = 0;
  if (!ensureStack(s, s->depth + 1)) {
    s->skipSubtree = 1;
    return;
  }
  DDB_F_Level(s)->levelNode = node;
  DDB_F_Level(s)->ownSegment = 0;
  switch (node->opcode) {
    case CtmOpParagraph: DDB_F_ContentParagraph(s, node); break;
    case CtmOpBlock: blockNode(s, node); break;
    case CtmOpText: textNode(s, node); break;
    case CtmOpFont: fontNode(s, node, false); break;
    case CtmOpEnhancement: enhancementNode(s, node); break;
    case CtmOpImage: DDB_F_ContentImage(s, node); break;
    case CtmOpBreak: breakNode(s, node); break;
    case CtmOpFootnote: footnoteNode(s); break;
    case CtmOpPageLayout: pageLayoutNode(s, node); break;
    case CtmOpEmpty: emptyNode(s); break;
    case CtmOpTabLayout:
    case CtmOpLanguage:
    case CtmOpHeaderLevel: shareOrNothing(s); break;
    case CtmOpCharSet: fontNode(s, node, true); break;
    case CtmOpVarDef: varDefNode(s); break;
    case CtmOpVarRef: DDB_F_ContentVarRef(s, node); break;
    case CtmOpWindow: DDB_F_Level(s)->closeAction = CloseNothing; break;
    case CtmOpIndexEntry: DDB_F_ContentIndexEntry(s, node); break;
    case CtmOpTable: DDB_F_ContentTable(s, node); break;
    case CtmOpCell:
      if (DDB_F_ContentRecord(s, node)->cell == node && DDB_F_CellInGrid(s, node))
        DDB_F_ContentCell(s, node);
      else
        otherNode(s);
      break;
    case CtmOpStyleReference: styleReferenceNode(s, node); break;
    default: otherNode(s); break;
  }
}
