// Tree walker, copy and disposal, all iterative so that deeply nested documents cannot exhaust the stack.
#include <cstddef>
#include <cstring>

#include "allg/cbo.h"
#include "allg/cms.h"
#include "allg/csi.h"
#include "allg/ctm.h"
#include "allg/ctm_int.h"

enum : uint32_t { AllOpcodes = 0xFFFFFFFFu, FirstStackSize = 64 };

enum : uint32_t { LocalStackSize = 16 };

// A growable stack through the conversion's memory; a failed growth stops the work, not the program.
// Shallow work fits the local slots, so it needs no memory at all (and still runs when none is left).
template <typename T>
struct WorkStack {
  T* items = nullptr;
  uint32_t count = 0;
  uint32_t capacity = 0;
  T local[LocalStackSize];

  bool push(CnvContext* context, const T& item) {
    if (count == capacity && !grow(context)) return false;
    items[count++] = item;
    return true;
  }
  bool grow(CnvContext* context) {
    if (capacity == 0) {
      items = local;
      capacity = LocalStackSize;
      return true;
    }
    uint32_t grown = capacity < FirstStackSize ? FirstStackSize : capacity * 2;
    T* moved = nullptr;
    if (items == local) {
      moved = static_cast<T*>(CBO_F_Malloc(context, CBO_POS(FacCTM), grown * sizeof(T)));
      if (moved)
        for (uint32_t i = 0; i < count; ++i) moved[i] = local[i];
    } else {
      moved = static_cast<T*>(CBO_F_Realloc(context, items, grown * sizeof(T), CTM_SOURCE, __LINE__));
    }
    if (!moved) return false;
    items = moved;
    capacity = grown;
    return true;
  }
  T pop() { return items[--count]; }
  T& top() { return items[count - 1]; }
  void release(CnvContext* context) {
    if (items && items != local) CBO_F_Free(context, items, CTM_SOURCE, __LINE__);
    items = nullptr;
    count = capacity = 0;
  }
};

static CtmNode* entryNode(const CtmEntry* entry) { return entry ? entry->node : nullptr; }

// ---- Walker ----

enum WalkStage : int16_t { StageStart, StageEntriesFirst, StageSubTree, StageEntriesLast, StagePost };

struct WalkFrame {
  CtmNode* node;
  int32_t index;     // the entry being walked
  int16_t stage;
  int16_t selected;
  int16_t pending;   // the walk of entry index has been started and needs its closing step
};

struct Walk {
  CnvContext* context;
  CtmVisitCallback pre;
  CtmVisitCallback post;
  CtmFilterCallback filter;
  int16_t entriesFirst;
  const uint32_t* mask;
};

static bool selectedOpcode(const Walk& walk, int16_t opcode) {
  if (opcode <= CtmOpNull || opcode > CtmOpLast) return false;
  return ((*walk.mask >> (opcode - CtmOpParagraph)) & 1u) != 0;
}

// The node of entry index, or null (an empty entry, or an index past the end).
static CtmNode* nodeAt(CnvContext* context, CtmNode* blockNode, int32_t index) {
  CtmBlock* block = ctmRawBlock(blockNode);
  if (!block || index < 0 || index >= block->length) return nullptr;
  return CTM_F_BlockElement(context, blockNode, index);
}

enum EntryStep { EntryWalk, EntryDone };

// Advances the frame to the next entry to walk; *child receives its node (null for an empty entry).
static EntryStep nextEntry(const Walk& walk, WalkFrame& frame, CtmNode** child) {
  CtmNode* node = frame.node;
  bool useFilter = walk.filter && frame.selected;
  if (frame.pending) {
    frame.pending = 0;
    if (useFilter && !walk.filter(walk.context, node, CtmOpBlock, frame.index + 1, 1)) return EntryDone;
    ++frame.index;
  }
  for (;;) {
    CtmBlock* block = ctmRawBlock(node);  // read again: a callback may have changed the block
    if (!block || frame.index >= block->length) return EntryDone;
    if (!useFilter) break;
    int32_t lengthBefore = block->length;
    CtmNode* nodeBefore = nodeAt(walk.context, node, frame.index);
    if (walk.filter(walk.context, node, CtmOpBlock, frame.index, 0)) break;
    // "Ask again" promises a changed block; when nothing changed, the entry is passed over instead.
    block = ctmRawBlock(node);
    if (block && block->length == lengthBefore && nodeAt(walk.context, node, frame.index) == nodeBefore)
      ++frame.index;
  }
  *child = nodeAt(walk.context, node, frame.index);
  frame.pending = 1;
  return EntryWalk;
}

CtmNode* CTM_F_WalkTree(CnvContext* context, CtmNode* node, CtmVisitCallback pre, CtmVisitCallback post,
                        CtmFilterCallback filter, int16_t entriesFirst, const int16_t* opcodeList) {
  CtmState* state = context ? context->ctmState : nullptr;
  uint32_t localMask = AllOpcodes;
  uint32_t* mask = state ? &state->walkMask : &localMask;
  if (opcodeList) {
    *mask = 0;
    for (const int16_t* p = opcodeList; *p > CtmOpNull && *p <= CtmOpLast; ++p)
      *mask |= 1u << (*p - CtmOpParagraph);
  }
  Walk walk{context, pre, post, filter, entriesFirst, mask};
  CtmNode* result = node;
  WorkStack<WalkFrame> stack;
  if (node) stack.push(context, WalkFrame{node, 0, StageStart, 0, 0});
  while (stack.count) {
    WalkFrame& frame = stack.top();
    CtmNode* current = frame.node;
    bool isBlock = current->opcode == CtmOpBlock;
    CtmNode* child = nullptr;
    switch (frame.stage) {
      case StageStart:
        if (!ctmCheckNode(context, current, "CTM_F_WalkTree")) {
          stack.pop();
          break;
        }
        frame.selected = selectedOpcode(walk, current->opcode);
        frame.stage = (isBlock && entriesFirst) ? StageEntriesFirst : StageSubTree;
        if (pre && frame.selected) pre(context, current, current->opcode, CtmNotInBlock, 0);
        break;
      case StageEntriesFirst:
      case StageEntriesLast:
        if (nextEntry(walk, frame, &child) == EntryDone) {
          frame.stage = frame.stage == StageEntriesFirst ? StageSubTree : StagePost;
          frame.index = 0;
          frame.pending = 0;
        } else if (child && !stack.push(context, WalkFrame{child, 0, StageStart, 0, 0})) {
          stack.count = 0;
        }
        break;
      case StageSubTree:
        frame.stage = (isBlock && !entriesFirst) ? StageEntriesLast : StagePost;
        child = current->subTree;
        if (child && !stack.push(context, WalkFrame{child, 0, StageStart, 0, 0})) stack.count = 0;
        break;
      default: {
        bool root = stack.count == 1;
        int16_t selected = frame.selected;
        stack.pop();
        if (post && selected) {
          CtmNode* replacement = post(context, current, current->opcode, CtmNotInBlock, 1);
          if (replacement && root) result = replacement;
        }
        break;
      }
    }
  }
  stack.release(context);
  if (opcodeList) *mask = AllOpcodes;
  return result;
}

// ---- Owned fields ----

// What an object owns beside itself: copy and disposal both read this one table.
enum class Owned : uint8_t { Text, Counted, Data, Stops };
struct OwnedField {
  int16_t opcode;
  Owned kind;
  uint16_t field;  // offset of the pointer in the object
  uint16_t flags;  // offset of the object's 16-bit flags
  uint16_t bit;    // the flag that says the object owns it
};
#define CTM_OWNED(type, op, kind, field, bit) \
  OwnedField { op, Owned::kind, offsetof(type, field), offsetof(type, flags), bit }
// opcode                          kind     field          owned flag
static constexpr OwnedField ownedFields[] = {
    CTM_OWNED(CtmText, CtmOpText, Counted, text, CtmTextOwned),
    CTM_OWNED(CtmFont, CtmOpFont, Text, name, CtmFontNameOwned),
    CTM_OWNED(CtmImage, CtmOpImage, Text, fileName, CtmImageFileOwned),
    CTM_OWNED(CtmImage, CtmOpImage, Text, formatName, CtmImageFormatOwned),
    CTM_OWNED(CtmImage, CtmOpImage, Data, data, CtmImageDataOwned),
    CTM_OWNED(CtmTabLayout, CtmOpTabLayout, Text, name, CtmTabNameOwned),
    CTM_OWNED(CtmTabLayout, CtmOpTabLayout, Stops, stops, CtmTabStopsOwned),
    CTM_OWNED(CtmVarDef, CtmOpVarDef, Text, name, CtmVarNameOwned),
    CTM_OWNED(CtmVarRef, CtmOpVarRef, Text, name, CtmVarNameOwned),
    CTM_OWNED(CtmIndexEntry, CtmOpIndexEntry, Text, term, CtmIndexTermOwned),
    CTM_OWNED(CtmIndexEntry, CtmOpIndexEntry, Text, sortText, CtmIndexSortOwned),
    CTM_OWNED(CtmIndexEntry, CtmOpIndexEntry, Text, seeText, CtmIndexSeeOwned),
    CTM_OWNED(CtmSubtreeDescriptor, CtmOpSubtreeDescriptor, Text, formatName, CtmDescFormatOwned),
    CTM_OWNED(CtmSubtreeDescriptor, CtmOpSubtreeDescriptor, Text, title, CtmDescTitleOwned),
    CTM_OWNED(CtmSubtreeDescriptor, CtmOpSubtreeDescriptor, Text, subject, CtmDescSubjectOwned),
    CTM_OWNED(CtmSubtreeDescriptor, CtmOpSubtreeDescriptor, Text, author, CtmDescAuthorOwned),
    CTM_OWNED(CtmSubtreeDescriptor, CtmOpSubtreeDescriptor, Text, operatorName, CtmDescOperatorOwned),
    CTM_OWNED(CtmSubtreeDescriptor, CtmOpSubtreeDescriptor, Text, keywords, CtmDescKeywordsOwned),
    CTM_OWNED(CtmStyleDescriptor, CtmOpStyleDescriptor, Text, name, CtmStyleNameOwned),
};
#undef CTM_OWNED

static const void*& pointerAt(void* object, uint16_t offset) {
  return *reinterpret_cast<const void**>(static_cast<char*>(object) + offset);
}
static uint16_t& flagsAt(void* object, uint16_t offset) {
  return *reinterpret_cast<uint16_t*>(static_cast<char*>(object) + offset);
}

// ---- Copy ----

// A counted text: its bytes, terminated behind them, while the length stays what it was.
static const char* copyCounted(CnvContext* context, const CtmText* text) {
  uint32_t n = text->length > 0 ? static_cast<uint32_t>(text->length) : 0;
  return text->text ? ctmCopyBytes(context, text->text, n) : nullptr;
}

static CtmText* copyData(CnvContext* context, const CtmText* data) {
  auto* copy = static_cast<CtmText*>(CBO_F_ChunkMalloc(context, CBO_POS(FacCTM), sizeof(CtmText)));
  if (!copy) return nullptr;
  *copy = *data;
  copy->text = nullptr;
  struct Held {
    CnvContext* context;
    CtmText* copy;
    ~Held() {
      if (copy) ctmRelease(context, copy);
    }
  } held{context, copy};
  copy->text = copyCounted(context, data);
  held.copy = nullptr;
  copy->flags = static_cast<uint16_t>(copy->text ? (copy->flags | CtmTextOwned) : (copy->flags & ~CtmTextOwned));
  return copy;
}

// The source's stops for the copy; a copy without them has none.
static CtmTabStop* copyStops(CnvContext* context, const CtmTabLayout* source, CtmTabLayout* copy) {
  uint32_t bytes = static_cast<uint32_t>(source->count > 0 ? source->count : 0) * sizeof(CtmTabStop);
  auto* stops = static_cast<CtmTabStop*>(CBO_F_ChunkMalloc(context, CBO_POS(FacCTM), bytes));
  if (stops && bytes) CSI_F_HugeMemCpy(stops, source->stops, bytes);
  if (!stops) copy->count = 0;
  return stops;
}

// Replaces every text and array that the byte copy shares with the source by a copy of its own. The
// shared ones are dropped first, so that a copy an allocation failure unwinds past owns only its own.
static void deepCopy(CnvContext* context, int16_t opcode, const void* source, void* object) {
  for (const OwnedField& f : ownedFields) {
    if (f.opcode != opcode) continue;
    pointerAt(object, f.field) = nullptr;
    uint16_t& flags = flagsAt(object, f.flags);
    flags = static_cast<uint16_t>(flags & ~f.bit);
    if (f.kind == Owned::Stops) static_cast<CtmTabLayout*>(object)->count = 0;
  }
  void* from = const_cast<void*>(source);
  for (const OwnedField& f : ownedFields) {
    if (f.opcode != opcode) continue;
    const void* part = pointerAt(from, f.field);
    if (!part) continue;
    const void* made = nullptr;
    switch (f.kind) {
      case Owned::Text: made = ctmCopyText(context, static_cast<const char*>(part)); break;
      case Owned::Counted: made = copyCounted(context, static_cast<const CtmText*>(source)); break;
      case Owned::Data: made = copyData(context, static_cast<const CtmText*>(part)); break;
      case Owned::Stops: {
        auto* tabs = static_cast<CtmTabLayout*>(object);
        made = copyStops(context, static_cast<const CtmTabLayout*>(source), tabs);
        if (made) tabs->count = static_cast<const CtmTabLayout*>(source)->count;
        break;
      }
    }
    pointerAt(object, f.field) = made;
    uint16_t& flags = flagsAt(object, f.flags);
    if (made) flags = static_cast<uint16_t>(flags | f.bit);
  }
}

CtmNode* CTM_F_CopyElement(CnvContext* context, const CtmNode* node) {
  const char* name = "CTM_F_CopyElement";
  if (!ctmCheckNode(context, node, name)) return nullptr;
  int16_t opcode = node->opcode;
  CtmNode* copy = ctmNewNode(context, opcode);
  if (!copy) return nullptr;
  // A fatal message while the copy is filled unwinds past it: the guard then gives back what it holds.
  CtmNodeGuard guard{context, copy};
  if (opcode == CtmOpBlock || opcode == CtmOpLabelReference || opcode <= CtmOpNull || opcode > CtmOpLast) {
    CMS_F_Signal(context, &CTM__InvOpCd, name, static_cast<int>(opcode));
  } else if (uint32_t size = ctmObjectSize(opcode); size && node->object) {
    void* object = CBO_F_ChunkMalloc(context, CBO_POS(FacCTM), size);
    if (object) {
      std::memcpy(object, node->object, size);
      copy->object = object;
      deepCopy(context, opcode, node->object, object);
    }
  }
  if (const CtmAnnotation* source = node->annotation) {
    auto* annotation = static_cast<CtmAnnotation*>(CBO_F_ChunkMalloc(context, CBO_POS(FacCTM), sizeof(CtmAnnotation)));
    if (annotation) {
      annotation->label = nullptr;
      annotation->groupKind = source->groupKind;
      annotation->groupValue = source->groupValue;
      copy->annotation = annotation;
      if (source->label) CTM_F_ReplaceLabel(context, copy, source->label);
    }
  }
  return guard.release();
}

// One node of the source still to be copied, and where its copy goes.
struct CopyTask {
  const CtmNode* source;  // null: an empty entry
  CtmNode* target;        // the copy it attaches to; null for the root
  int16_t asSubTree;      // 1: the target's SubTree, 0: the next entry of the target's block
};

static CtmNode* copyOne(CnvContext* context, const CtmNode* source) {
  if (CtmBlock* block = ctmRawBlock(source)) return CTM_F_CreateBlock(context, block->blockOpcode);
  return CTM_F_CopyElement(context, source);
}

// Queues the SubTree and the entries so that the entries come off the stack in their order.
static bool queueChildren(CnvContext* context, WorkStack<CopyTask>& stack, const CtmNode* source, CtmNode* copy) {
  if (source->subTree && !stack.push(context, CopyTask{source->subTree, copy, 1})) return false;
  CtmBlock* block = ctmRawBlock(source);
  if (!block) return true;
  const CtmEntry* last = block->head;
  while (last && last->next) last = last->next;
  for (const CtmEntry* e = last; e; e = e->prev)
    if (!stack.push(context, CopyTask{entryNode(e), copy, 0})) return false;
  return true;
}

CtmNode* CTM_F_CopyTree(CnvContext* context, const CtmNode* node) {
  if (!node) return nullptr;
  CtmNode* root = copyOne(context, node);
  if (!root) return nullptr;
  // What a fatal message unwinds past: the copy made so far and the stack.
  struct Held {
    CnvContext* context;
    CtmNode* root;
    WorkStack<CopyTask>* stack;
    ~Held() {
      stack->release(context);
      if (root) CTM_F_DisposeTree(context, root);
    }
  };
  WorkStack<CopyTask> stack;
  Held held{context, root, &stack};
  bool ok = queueChildren(context, stack, node, root);
  while (ok && stack.count) {
    CopyTask task = stack.pop();
    CtmNode* copy = task.source ? copyOne(context, task.source) : nullptr;
    // Until it has its place the copy is nobody's: a failure to place it gives it back.
    CtmNodeGuard placing{context, copy};
    // The copy was made just now, so placing it can close no cycle.
    if (task.asSubTree)
      ctmEntrySubTreeFresh(context, task.target, copy);
    else
      ctmAppendBlockFresh(context, task.target, copy);
    if (!copy) continue;
    if (copy->superTree != task.target) {
      ok = false;
      continue;
    }
    placing.release();
    ok = queueChildren(context, stack, task.source, copy);
  }
  held.root = nullptr;
  return root;
}

// ---- Disposal ----

static void releaseData(CnvContext* context, const CtmText* data) {
  if (!data) return;
  if (data->flags & CtmTextOwned) ctmRelease(context, data->text);
  ctmRelease(context, data);
}

// Releases what the object of a non-Block node owns, then the object.
static void releaseObject(CnvContext* context, CtmNode* node) {
  void* object = node->object;
  if (!object) return;
  // A lookup must never find a style whose node is gone.
  if (node->opcode == CtmOpStyleDescriptor) ctmUnregisterStyle(context, node);
  for (const OwnedField& f : ownedFields) {
    if (f.opcode != node->opcode || !(flagsAt(object, f.flags) & f.bit)) continue;
    const void* part = pointerAt(object, f.field);
    if (f.kind == Owned::Data) releaseData(context, static_cast<const CtmText*>(part));
    else ctmRelease(context, part);
  }
  ctmRelease(context, object);
  node->object = nullptr;
}

static void releaseNode(CnvContext* context, CtmNode* node) {
  if (node->annotation) {
    ctmRelease(context, node->annotation->label);
    ctmRelease(context, node->annotation);
  }
  node->magic = 0;
  ctmRelease(context, node);
}

// Nodes waiting for their release, chained through their superTree links: a node being released needs
// its link no more, so releasing a tree takes no memory, even when none is left.
struct DisposeQueue {
  CtmNode* top = nullptr;
  void push(CtmNode* node) {
    node->superTree = top;
    top = node;
  }
  CtmNode* pop() {
    CtmNode* node = top;
    top = node->superTree;
    node->superTree = nullptr;
    return node;
  }
};

// Releases a block's entries and list parameters, and the record; queues the entry nodes when asked.
static void releaseBlock(CnvContext* context, CtmBlock* block, DisposeQueue* queue) {
  CtmEntry* entry = block->head;
  while (entry) {
    CtmEntry* next = entry->next;
    CtmNode* node = entry->node;
    // A node already queued (held twice by a damaged tree) has lost its magic and is not queued again.
    if (queue && node && node->magic == CtmNodeMagic) {
      node->magic = 0;
      queue->push(node);
    }
    ctmRelease(context, entry);
    entry = next;
  }
  ctmRelease(context, block->listParams);
  block->magic = 0;
  ctmRelease(context, block);
}

static bool checkBlockRecord(CnvContext* context, const CtmBlock* block, const char* name) {
  if (!block) {
    CMS_F_Signal(context, &CTM__NullObj, name);
    return false;
  }
  if (block->magic != CtmBlockMagic) {
    CMS_F_Signal(context, &CTM__InvBlNdTp, name, static_cast<int>(block->magic));
    return false;
  }
  return true;
}

// Releases every queued node with its SubTree chain and entries, without recursion.
static void disposeQueued(CnvContext* context, DisposeQueue& queue) {
  while (queue.top) {
    CtmNode* node = queue.pop();
    if (CtmNode* sub = node->subTree; sub && sub->magic == CtmNodeMagic) {
      sub->magic = 0;
      queue.push(sub);
    }
    if (node->opcode == CtmOpBlock) {
      auto* block = static_cast<CtmBlock*>(node->object);
      if (block && block->magic == CtmBlockMagic) releaseBlock(context, block, &queue);
      node->object = nullptr;
    } else {
      releaseObject(context, node);
    }
    releaseNode(context, node);
  }
}

void CTM_F_DisposeBlockNode(CnvContext* context, CtmBlock* block) {
  if (!checkBlockRecord(context, block, "CTM_F_DisposeBlockNode")) return;
  DisposeQueue queue;
  releaseBlock(context, block, &queue);
  disposeQueued(context, queue);
}

void CTM_F_DisposeBlockObject(CnvContext* context, CtmBlock* block) {
  if (!checkBlockRecord(context, block, "CTM_F_DisposeBlockObject")) return;
  releaseBlock(context, block, nullptr);
}

// The node leaves its parent, and its children forget it, so that no link names released memory.
static void unlink(CnvContext* context, CtmNode* node) {
  if (node->superTree) CTM_F_UpdateSuperTree(context, node, nullptr, CtmNotInBlock);
  if (CtmNode* sub = node->subTree; sub && sub->magic == CtmNodeMagic && sub->superTree == node) {
    sub->superTree = nullptr;
    sub->parentIndex = CtmNotInBlock;
  }
  if (CtmBlock* block = ctmRawBlock(node))
    for (CtmEntry* e = block->head; e; e = e->next)
      if (e->node && e->node->magic == CtmNodeMagic && e->node->superTree == node) {
        e->node->superTree = nullptr;
        e->node->parentIndex = CtmNotInBlock;
      }
}

int16_t CTM_F_DisposeElement(CnvContext* context, CtmNode* node) {
  if (!ctmCheckNode(context, node, "CTM_F_DisposeElement")) return 0;
  unlink(context, node);
  if (node->opcode == CtmOpBlock) {
    if (node->object) CTM_F_DisposeBlockObject(context, static_cast<CtmBlock*>(node->object));
    node->object = nullptr;
  } else {
    releaseObject(context, node);
  }
  releaseNode(context, node);
  return 0;
}

int16_t CTM_F_DisposeTree(CnvContext* context, CtmNode* node) {
  if (!node) return 0;
  if (!ctmCheckNode(context, node, "CTM_F_DisposeTree")) return 0;
  if (node->superTree) CTM_F_UpdateSuperTree(context, node, nullptr, CtmNotInBlock);
  DisposeQueue queue;
  node->magic = 0;
  queue.push(node);
  disposeQueued(context, queue);
  return 0;
}
