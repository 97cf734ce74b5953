// Pre-pass: gives every node its record of inherited values before the content is handed out.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "allg/cbo.h"
#include "allg/ctm.h"
#include "ddif/ddb_int.h"
#include "ddif/ddx.h"
#include "ddif/ddi.h"
#include "ddif/ddu.h"

// Walks the document tree before the content pass and leaves on each visited node the number of a
// NodeRecord holding its inherited values. A parent hands its record to its SubTree or block
// entries, and a node that changes something first takes a private copy, so records and their
// attribute blocks are shared by reference count. On the way back up, font size ranges are merged
// into the parents, and style and page blocks are taken out of the tree. DDB_F_PrePass starts the
// walk with the root's record, and DDB_F_FreeRecords ends the life of the whole table.
static const char sourceFile[] = "ddif/ddb_pre";

// The paragraph style every record starts from.
enum : int32_t { RootStyleNumber = 15000813 };
enum : int16_t { StyleKindParagraph = CtmOpParagraph };
enum : int32_t { FirstRecordCapacity = 256, FirstFrameCapacity = 64 };
// Number of the style file's external reference, written to the header.
enum : int16_t { StyleFileReference = 1 };

// ---- Record table ----

NodeRecord* DDB_F_NodeRecord(const FrontEndState* s, const CtmNode* node) {
  // A node stores a number counted from 1, not a pointer, so 0 means no record. A number outside
  // the table or one whose record has been freed also gives null.
  if (!node || !s->records) return nullptr;
  int32_t number = node->userValue;
  if (number <= 0 || number > s->recordCount) return nullptr;
  return s->records[number - 1];
}

static void dropBlock(FrontEndState* s, AttributeBlock* block) {
  if (block && --block->refCount <= 0) CBO_F_Free(s->context, block, sourceFile, __LINE__);
}

// A zeroed record entered in the table, with refCount 0.
static NodeRecord* newRecord(FrontEndState* s) {
  CnvContext* context = s->context;
  // The table doubles when full, 256 entries and then 512. If growing fails, the old table and its
  // capacity stay as they were.
  if (s->recordCount == s->recordCapacity) {
    int32_t capacity = s->recordCapacity ? s->recordCapacity * 2 : FirstRecordCapacity;
    uint32_t bytes = static_cast<uint32_t>(capacity) * sizeof(NodeRecord*);
    void* grown = s->records ? CBO_F_Realloc(context, s->records, bytes, sourceFile, __LINE__)
                             : CBO_F_Malloc(context, CBO_POS(FacDDB), bytes);
    if (!grown) return nullptr;
    s->records = static_cast<NodeRecord**>(grown);
    s->recordCapacity = capacity;
  }
  auto* r = static_cast<NodeRecord*>(CBO_F_ChunkMalloc(context, CBO_POS(FacDDB), sizeof(NodeRecord)));
  if (!r) return nullptr;
  *r = NodeRecord{};
  // Numbers are handed out in rising order and a freed slot is not filled again, so an old number
  // cannot lead to another node's record. The first record goes to index 0 and gets number 1.
  s->records[s->recordCount++] = r;
  r->number = s->recordCount;
  s->liveRecords++;
  return r;
}

static void freeRecord(FrontEndState* s, NodeRecord* r) {
  dropBlock(s, r->attributes);
  s->records[r->number - 1] = nullptr;
  s->liveRecords--;
  CBO_F_Free(s->context, r, sourceFile, __LINE__);
}

void DDB_F_DropRecord(FrontEndState* s, NodeRecord* r) {
  if (r && --r->refCount <= 0) freeRecord(s, r);
}

// Frees the records whatever their reference counts say. Nodes keep their old numbers, but with
// the count at 0 every lookup of them gives null.
void DDB_F_FreeRecords(FrontEndState* s) {
  if (!s->records) return;
  for (int32_t i = 0; i < s->recordCount; ++i)
    if (s->records[i]) freeRecord(s, s->records[i]);
  s->records = static_cast<NodeRecord**>(CBO_F_Free(s->context, s->records, sourceFile, __LINE__));
  s->recordCount = 0;
  s->recordCapacity = 0;
  s->liveRecords = 0;
}

// Each node counts as one reference, and hanging the same record on it again changes nothing. The
// node gets its new number before the old record is dropped, which may free that record.
void DDB_F_HangRecord(FrontEndState* s, CtmNode* node, NodeRecord* r) {
  if (!node || !r) return;
  NodeRecord* old = DDB_F_NodeRecord(s, node);
  if (old == r) return;
  r->refCount++;
  CTM_F_EntryUserValue(s->context, node, r->number);
  DDB_F_DropRecord(s, old);
}

// The record comes back with refCount 0, so the caller has to hang it on a node. The root style is
// looked up once, defined if the document has none, and kept in the state for later root records.
NodeRecord* DDB_F_RootRecord(FrontEndState* s) {
  NodeRecord* r = newRecord(s);
  if (!r) return nullptr;
  r->attributes = DDI_F_NewAttributeBlock(s->context);
  DDI_F_RootAttributes(s->builder, r->attributes);
  if (!s->rootStyle) {
    s->rootStyle = CTM_F_FindStyle(s->context, RootStyleNumber);
    if (!s->rootStyle)
      s->rootStyle = CTM_F_DefineStyle(s->context, nullptr, RootStyleNumber, DdifNameParText, StyleKindParagraph, 0, 0);
  }
  r->style = s->rootStyle;
  return r;
}

NodeRecord* DDB_F_CopyRecord(FrontEndState* s, const NodeRecord* from) {
  NodeRecord* r = newRecord(s);
  if (!r) return nullptr;
  int32_t number = r->number;
  *r = *from;
  // The assignment above also copied the number and the count of the source. The copy needs its
  // own number to be found in the table, and it starts with no node holding it.
  r->number = number;
  r->refCount = 0;
  // Only the record is duplicated; both now point to one attribute block, and a change to it shows
  // in both until DDB_F_OwnAttributes separates them.
  if (r->attributes) r->attributes->refCount++;
  return r;
}

// Gives the node a record whose own fields can be changed without touching its parent or siblings.
// A parent's record with count 1 goes to 2 when hung on the child; here the child gets a copy with
// count 1 and the parent's falls back to 1. If no copy can be made, the shared record is returned.
NodeRecord* DDB_F_OwnRecord(FrontEndState* s, CtmNode* node) {
  NodeRecord* r = DDB_F_NodeRecord(s, node);
  // A node that no parent handed a record (the root before the pre-pass, say) starts from the root's.
  if (!r) {
    r = DDB_F_RootRecord(s);
    DDB_F_HangRecord(s, node, r);
    return r;
  }
  if (r->refCount <= 1) return r;
  NodeRecord* copy = DDB_F_CopyRecord(s, r);
  if (!copy) return r;
  DDB_F_HangRecord(s, node, copy);
  return copy;
}

// For changes to the attributes as well: first the record is made private, then its block, since a
// private record may still share the block with the one it was copied from.
NodeRecord* DDB_F_OwnAttributes(FrontEndState* s, CtmNode* node) {
  NodeRecord* r = DDB_F_OwnRecord(s, node);
  if (!r || !r->attributes || r->attributes->refCount <= 1) return r;
  AttributeBlock* block = DDI_F_NewAttributeBlock(s->context);
  if (!block) return r;
  *block = *r->attributes;
  // The copied block brought the old count with it, but only this record points to the new one.
  block->refCount = 1;
  dropBlock(s, r->attributes);
  r->attributes = block;
  return r;
}

// ---- Per-node actions ----

static void mergeRange(FrontEndState* s, CtmNode* into, CtmNode* from) {
  NodeRecord* a = DDB_F_NodeRecord(s, into);
  NodeRecord* b = DDB_F_NodeRecord(s, from);
  // Outside a paragraph no range is gathered. When both nodes share one block, the sizes are
  // already in it. Otherwise a range of 1000 to 1200 merged with 800 to 1000 becomes 800 to 1200.
  if (!a || !b || !a->paragraph || !a->attributes || !b->attributes || a->attributes == b->attributes) return;
  a->attributes->minFontSize = std::min(a->attributes->minFontSize, b->attributes->minFontSize);
  a->attributes->maxFontSize = std::max(a->attributes->maxFontSize, b->attributes->maxFontSize);
}

static NodeRecord* paragraphRecord(FrontEndState* s, const NodeRecord* r) {
  return r->paragraph ? DDB_F_NodeRecord(s, r->paragraph) : nullptr;
}

static void tableLabels(FrontEndState* s, CtmNode* node) {
  char label[64];
  s->tableCount++;
  std::snprintf(label, sizeof label, "%s-%lu", "VNDRtable", static_cast<unsigned long>(s->tableCount));
  CTM_F_ReplaceLabel(s->context, node, label);
}

// Row and column count from 0 in the cell and from 1 in the label: row 1, column 4 of the third
// table gives "VNDRtable-3.2-5". The table was labelled when the walk entered it, before its
// cells.
static void cellLabels(FrontEndState* s, CtmNode* node, NodeRecord* r) {
  auto* cell = static_cast<CtmCell*>(node->object);
  const char* tableLabel = CTM_F_Label(s->context, r->table);
  char label[96];
  std::snprintf(label, sizeof label, "%s.%d-%d", tableLabel ? tableLabel : "", cell ? cell->row + 1 : 0,
                cell ? cell->column + 1 : 0);
  CTM_F_ReplaceLabel(s->context, node, label);
  if (node->subTree && node->subTree->opcode == CtmOpBlock)
    CTM_F_ReplaceLabel(s->context, node->subTree, "CellTopBlock");
}

static void styleOf(FrontEndState* s, NodeRecord* r, int32_t number) {
  CtmNode* style = CTM_F_FindStyle(s->context, number);
  if (!style || !style->object) return;
  // An unknown number or a style of another kind leaves the inherited paragraph style in place.
  if (static_cast<CtmStyleDescriptor*>(style->object)->styleKind == StyleKindParagraph) r->style = style;
}

// What a node does before its SubTree is walked.
static void nodeFirst(FrontEndState* s, CtmNode* node) {
  CnvContext* context = s->context;
  NodeRecord* r = nullptr;
  switch (node->opcode) {
    case CtmOpParagraph:
      // The paragraph needs a block of its own, because the size range of its texts is collected
      // there.
      r = DDB_F_OwnAttributes(s, node);
      r->paragraph = node;
      r->endsParagraph = 1;
      break;
    case CtmOpBlock:
    case CtmOpWindow:
      DDB_F_OwnRecord(s, node);
      break;
    case CtmOpText: {
      // A text changes nothing it inherits: it keeps the record it was handed, shared, and a copy is
      // made only where a later pass marks the text itself.
      r = DDB_F_NodeRecord(s, node);
      if (!r) r = DDB_F_OwnRecord(s, node);
      auto* t = static_cast<CtmText*>(node->object);
      // The shared block gathers the sizes for the enclosing paragraph.
      if (t && t->length > 0 && r->attributes) {
        r->attributes->minFontSize = std::min(r->attributes->minFontSize, r->attributes->fontSize);
        r->attributes->maxFontSize = std::max(r->attributes->maxFontSize, r->attributes->fontSize);
      }
      break;
    }
    case CtmOpFont:
      r = DDB_F_OwnAttributes(s, node);
      r->font = node;
      DDB_F_ResolveFont(node, s, r);
      break;
    case CtmOpEnhancement: {
      DDB_F_OwnRecord(s, node);
      auto* e = static_cast<CtmEnhancement*>(node->object);
      // Case is changed in the text below before the walk goes down to it.
      if (e && e->code == CtmEnhCapitals) DDU_F_UpperText(context, node);
      if (e && e->code == CtmEnhLowerCase) DDU_F_LowerText(context, node);
      break;
    }
    case CtmOpImage:
      DDB_F_OwnAttributes(s, node);
      DDB_F_Graphic(node, s);
      break;
    case CtmOpFootnote:
      DDB_F_MoveFootnoteMark(s, node);
      r = DDB_F_OwnRecord(s, node);
      r->footnote = node;
      r->endsParagraph = 1;
      break;
    case CtmOpPageLayout:
      DDB_F_OwnAttributes(s, node);
      DDB_F_PrePageLayout(node, s);
      break;
    case CtmOpTabLayout:
      r = DDB_F_OwnRecord(s, node);
      r->tabLayout = node;
      // Also noted on the enclosing paragraph's record, which the walk has already passed and
      // which would not see a change made further down.
      if (NodeRecord* p = paragraphRecord(s, r)) p->tabLayout = node;
      break;
    case CtmOpLanguage:
      r = DDB_F_OwnRecord(s, node);
      r->language = node;
      if (NodeRecord* p = paragraphRecord(s, r)) p->language = node;
      break;
    case CtmOpCharSet:
      r = DDB_F_OwnAttributes(s, node);
      r->charSet = node;
      // The font family depends on the character set, so a font already in force is resolved
      // again. A Font node further down picks up the new set by itself.
      if (r->font) DDB_F_ResolveFont(r->font, s, r);
      break;
    case CtmOpVarRef:
      DDB_F_OwnRecord(s, node);
      DDB_F_PreVarRef(node, s);
      break;
    case CtmOpHeaderLevel:
      r = DDB_F_OwnRecord(s, node);
      r->headerLevel = node;
      r->endsParagraph = 1;
      break;
    case CtmOpTable:
      r = DDB_F_OwnRecord(s, node);
      r->table = node;
      tableLabels(s, node);
      break;
    case CtmOpCell:
      // A cell outside any table is an ordinary node: it names no galley and gets no grid place.
      if (!DDB_F_NodeRecord(s, node) || !DDB_F_NodeRecord(s, node)->table) {
        DDB_F_OwnAttributes(s, node);
        break;
      }
      r = DDB_F_OwnRecord(s, node);
      r->cell = node;
      cellLabels(s, node, r);
      break;
    case CtmOpSubtreeDescriptor:
      DDB_F_OwnAttributes(s, node);
      DDB_F_PreDescriptor(node, s);
      break;
    case CtmOpStyleDescriptor:
      r = DDB_F_OwnAttributes(s, node);
      if (node->object) styleOf(s, r, static_cast<CtmStyleDescriptor*>(node->object)->styleNumber);
      break;
    case CtmOpStyleReference:
      r = DDB_F_OwnAttributes(s, node);
      if (node->object) styleOf(s, r, static_cast<CtmStyleReference*>(node->object)->styleNumber);
      break;
    default:
      DDB_F_OwnAttributes(s, node);
      break;
  }
}

// Puts what hangs below a style or page block in the block's place and takes the block out.
static void cutOut(FrontEndState* s, CtmNode* block) {
  CnvContext* context = s->context;
  int32_t index = CtmNotInBlock;
  CtmNode* parent = CTM_F_BlockSuperTree(context, block, &index);
  CtmNode* below = block->subTree;
  // Loosens the SubTree first, so that it does not hang in two places once it is entered at the
  // parent.
  if (below) CTM_F_EntrySubTree(context, block, nullptr);
  if (!parent) {
    if (s->treeRoot == block) s->treeRoot = below;
  } else if (index != CtmNotInBlock && parent->opcode == CtmOpBlock) {
    CTM_F_EntryBlock(context, parent, below, index);
    // With nothing to put in its place the slot itself goes, and the parent block gets shorter;
    // afterEntry allows for that.
    if (!below) CTM_F_DeleteBlockEntry(context, parent, index);
  } else {
    CTM_F_EntrySubTree(context, parent, below);
  }
  CTM_F_UpdateSuperTree(context, block, nullptr, CtmNotInBlock);
}

static void collectStyleBlock(FrontEndState* s, CtmNode* block) {
  cutOut(s, block);
  if (!s->styleBlocks) s->styleBlocks = CTM_F_CreateBlock(s->context, CtmBlkCompound);
  if (s->styleBlocks) CTM_F_AppendBlock(s->context, s->styleBlocks, block);
}

// An empty Compound block, or one whose last entry holds nothing, gets an Empty node there.
static void lastEntryNonEmpty(FrontEndState* s, CtmNode* block) {
  CnvContext* context = s->context;
  int32_t length = CTM_F_BlockLength(context, block);
  if (length == 0)
    CTM_F_EntryBlock(context, block, CTM_F_CreateEmpty(context), 0);
  else if (!CTM_F_BlockElement(context, block, length - 1))
    CTM_F_EntryBlock(context, block, CTM_F_CreateEmpty(context), length - 1);
}

// ---- The walk, with a stack of frames so that deep documents cannot exhaust the machine's stack ----

enum PreStage : int16_t { StageEnter, StageAfterSubTree, StageEntries, StageAfterEntry, StageDone };

// One node on its way through the stages. A block goes back and forth between StageEntries and
// StageAfterEntry until its entries are used up; other nodes go from StageAfterSubTree straight to
// StageDone.
struct PreFrame {
  CtmNode* node;
  NodeRecord* chosen;  // the entries' record when it differs from the block's own
  int32_t index;
  int32_t length;
  int16_t stage;
};

struct PreStack {
  PreFrame* frames;
  int32_t count;
  int32_t capacity;
};

// May move the frame array, so a PreFrame pointer is invalid after this call. Callers set the
// frame's stage first and push last. If memory runs out nothing is pushed, and the walk goes on
// without that node.
static bool push(FrontEndState* s, PreStack* st, CtmNode* node) {
  if (st->count == st->capacity) {
    int32_t capacity = st->capacity ? st->capacity * 2 : FirstFrameCapacity;
    uint32_t bytes = static_cast<uint32_t>(capacity) * sizeof(PreFrame);
    void* grown = st->frames ? CBO_F_Realloc(s->context, st->frames, bytes, sourceFile, __LINE__)
                             : CBO_F_Malloc(s->context, CBO_POS(FacDDB), bytes);
    if (!grown) return false;
    st->frames = static_cast<PreFrame*>(grown);
    st->capacity = capacity;
  }
  st->frames[st->count++] = PreFrame{node, nullptr, 0, 0, StageEnter};
  return true;
}

static void enter(FrontEndState* s, PreStack* st, PreFrame* f) {
  s->nodeCount++;
  // The depth lives in the state, not in the stack, so it also counts the levels of an outer walk
  // that is waiting for this one. StageDone takes it back.
  s->depth++;
  if (s->depth > s->maxDepth) s->maxDepth = s->depth;
  CtmNode* node = f->node;
  nodeFirst(s, node);
  f->stage = StageAfterSubTree;
  // A Text is a leaf: what hangs below it is not content, and the content pass drops it too.
  if (node->opcode == CtmOpText || s->depth >= DdbMaxNesting || !node->subTree) return;
  DDB_F_HangRecord(s, node->subTree, DDB_F_NodeRecord(s, node));
  push(s, st, node->subTree);
}

// Style blocks are moved aside into a collection and page blocks are used up here, so neither has
// its entries walked by this frame. Other blocks go on to their entries.
static void blockAfterSubTree(FrontEndState* s, PreFrame* f) {
  CnvContext* context = s->context;
  CtmNode* node = f->node;
  int16_t blockOpcode = CTM_F_BlockOpcode(context, node);
  if (blockOpcode == CtmBlkStyle) {
    collectStyleBlock(s, node);
    f->stage = StageDone;
    return;
  }
  if (blockOpcode == CtmBlkPage) {
    DDB_F_PageBlockWindows(node, s);
    cutOut(s, node);
    // The node may be gone after this. StageDone touches only the counters, and the parent reads
    // its SubTree or entry afresh.
    DDB_F_ReleaseNode(s, node);
    f->stage = StageDone;
    return;
  }
  if (blockOpcode == CtmBlkCompound) lastEntryNonEmpty(s, node);
  NodeRecord* own = DDB_F_NodeRecord(s, node);
  // A single entry is also the last one, so it can use the block's own record and needs no second
  // one.
  if (own && own->endsParagraph && CTM_F_BlockLength(context, node) >= 2) {
    f->chosen = DDB_F_CopyRecord(s, own);
    if (f->chosen) {
      f->chosen->endsParagraph = 0;
      // With this reference held, an entry always sees a count of at least 2 and copies before it
      // writes, so the record stays unchanged for the entries that follow.
      f->chosen->refCount = 1;  // the walk's own reference, given up at the end
    }
  }
  f->index = 0;
  f->stage = s->depth >= DdbMaxNesting ? StageDone : StageEntries;
}

static void nextEntry(FrontEndState* s, PreStack* st, PreFrame* f) {
  CnvContext* context = s->context;
  // Asked anew for each entry, because walking one can add or remove entries of this block.
  int32_t length = CTM_F_BlockLength(context, f->node);
  if (f->index >= length) {
    DDB_F_DropRecord(s, f->chosen);
    f->chosen = nullptr;
    f->stage = StageDone;
    return;
  }
  CtmNode* entry = CTM_F_BlockElement(context, f->node, f->index);
  if (!entry) {
    f->index++;
    return;
  }
  // Only the last entry closes the paragraph.
  NodeRecord* r = f->chosen && f->index < length - 1 ? f->chosen : DDB_F_NodeRecord(s, f->node);
  DDB_F_HangRecord(s, entry, r);
  // Remembered so that afterEntry can tell how far the walk of this entry shifted the rest.
  f->length = length;
  f->stage = StageAfterEntry;
  push(s, st, entry);
}

static void afterEntry(FrontEndState* s, PreFrame* f) {
  int32_t length = CTM_F_BlockLength(s->context, f->node);
  // After a change of length the slot may hold a different node, so the range is merged only when
  // the length is the same.
  if (length == f->length) mergeRange(s, f->node, CTM_F_BlockElement(s->context, f->node, f->index));
  // Normally moves on by 1. If the entry was removed and the length went from 5 to 4, the index
  // stays, since the next entry has moved into the slot; from 5 to 7 it moves on by 3.
  f->index += length - f->length + 1;
  f->stage = StageEntries;
}

static void afterSubTree(FrontEndState* s, PreFrame* f) {
  CtmNode* node = f->node;
  // The SubTree pointer is read again here, because a style or page block that hung there may have
  // been replaced by what was below it.
  if (node->opcode != CtmOpText) mergeRange(s, node, node->subTree);
  // Set before the switch so that blockAfterSubTree can choose StageEntries instead.
  f->stage = StageDone;
  switch (node->opcode) {
    case CtmOpBlock: blockAfterSubTree(s, f); break;
    case CtmOpFootnote:
      if (s->flags & FlagFootnoteDefinitionPending) DDB_F_FootnoteDefinition(node, s);
      break;
    case CtmOpHeaderLevel: DDB_F_TitleDefinition(node, s); break;
    default: break;
  }
}

// Can be called again while another walk is running, as for window content, because every call has
// its own stack. The node passed in is returned even if it was cut out of the tree, so the current
// root has to be read from treeRoot.
CtmNode* DDB_F_PreNode(CtmNode* node, FrontEndState* s) {
  if (!node) return nullptr;
  PreStack st{};
  auto held = DDX_F_Hold([&] {
    if (st.frames) CBO_F_Free(s->context, st.frames, sourceFile, __LINE__);
  });
  push(s, &st, node);
  while (st.count > 0) {
    // Fetched anew on each round, since a push in the previous one may have moved the array.
    PreFrame* f = &st.frames[st.count - 1];
    switch (f->stage) {
      case StageEnter: enter(s, &st, f); break;
      case StageAfterSubTree: afterSubTree(s, f); break;
      case StageEntries: nextEntry(s, &st, f); break;
      case StageAfterEntry: afterEntry(s, f); break;
      default:
        s->depth--;
        st.count--;
        break;
    }
  }
  return node;
}

// Walks only what is below the node, for a node that has its record already. It does by hand what
// enter and afterSubTree do around a SubTree: pass the record down, then merge the sizes back.
void DDB_F_PreSubTree(CtmNode* node, FrontEndState* s) {
  if (!node || !node->subTree) return;
  DDB_F_HangRecord(s, node->subTree, DDB_F_NodeRecord(s, node));
  DDB_F_PreNode(node->subTree, s);
  mergeRange(s, node, node->subTree);
}

void DDB_F_PrePass(FrontEndState* s) {
  if (!s->treeRoot) return;
  // Hung before the walk, so that the root node finds a record like any other node.
  DDB_F_HangRecord(s, s->treeRoot, DDB_F_RootRecord(s));
  DdifBuilder* b = s->builder;
  // The style file comes before any picture: it is the document's first external reference.
  if (s->styleFile && *s->styleFile && b) DDI_F_ExternalRef(b, nullptr, s->styleFile, StyleFileReference, 0);
  DDB_F_PreNode(s->treeRoot, s);
  // Runs after the walk, so a flow opened along the way is kept and the plain text flow is defined
  // only when there is none.
  if (!s->flowOpen && b) {
    s->flowOpen = 1;
    CdaHandle flow = DDI_F_TypeDefinitionPlain(b, DdifNameFlow, DdifNameFlowBody, DdifNameClassText, 0, DdifNameFlowKind);
    DDI_F_InsertHandle(b, flow, b->lastTypeDef);
    b->lastTypeDef = flow;
  }
}
