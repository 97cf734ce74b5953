// Tree walks of the front end over SubTree chains and block entries, kept on a stack of their own.
#include <cstring>

#include "allg/cbo.h"
#include "allg/ctm.h"
#include "ddif/ddu.h"

// Keeps the nodes still to visit on an explicit last-in, first-out stack, so deep trees need no
// recursion. A caller pushes a start node, then pops one and pushes its successors until the pop
// gives null. The stack starts in the walk's own array and moves to the heap when that is full.
static const char sourceFile[] = "ddif/ddu_walk";

enum : int32_t { FirstCapacity = 64 };

void DDU_F_WalkPush(CnvContext* context, DduWalk* walk, CtmNode* node) {
  if (!node) return;
  if (walk->capacity == 0) {
    walk->nodes = walk->local;
    walk->capacity = DduWalkLocal;
  }
  if (walk->count == walk->capacity) {
    // A full array smaller than 64 jumps to 64 slots, later ones double: 64, 128, 256.
    int32_t capacity = walk->capacity < FirstCapacity ? FirstCapacity : walk->capacity * 2;
    uint32_t bytes = static_cast<uint32_t>(capacity) * sizeof(CtmNode*);
    void* grown = nullptr;
    if (walk->nodes == walk->local) {
      grown = CBO_F_Malloc(context, CBO_POS(FacDDU), bytes);
      // The built-in array is part of the walk and cannot be reallocated, so its nodes are copied
      // out.
      if (grown) std::memcpy(grown, walk->local, sizeof walk->local);
    } else {
      grown = CBO_F_Realloc(context, walk->nodes, bytes, sourceFile, __LINE__);
    }
    if (!grown) return;
    walk->nodes = static_cast<CtmNode**>(grown);
    walk->capacity = capacity;
  }
  walk->nodes[walk->count++] = node;
}

CtmNode* DDU_F_WalkPop(DduWalk* walk) { return walk->count > 0 ? walk->nodes[--walk->count] : nullptr; }

void DDU_F_WalkChildren(CnvContext* context, DduWalk* walk, CtmNode* node) {
  if (node->opcode == CtmOpBlock) {
    // Pushed last to first, so entry 0 pops before entry 1; the subTree, pushed after them, pops
    // before both.
    for (int32_t i = CTM_F_BlockLength(context, node) - 1; i >= 0; --i)
      DDU_F_WalkPush(context, walk, CTM_F_BlockElement(context, node, i));
  }
  DDU_F_WalkPush(context, walk, node->subTree);
}

void DDU_F_WalkEntriesFirst(CnvContext* context, DduWalk* walk, CtmNode* node) {
  // Pushed first, the subTree pops only after the entries and whatever they push.
  DDU_F_WalkPush(context, walk, node->subTree);
  if (node->opcode == CtmOpBlock) {
    for (int32_t i = CTM_F_BlockLength(context, node) - 1; i >= 0; --i)
      DDU_F_WalkPush(context, walk, CTM_F_BlockElement(context, node, i));
  }
}

DduWalk::~DduWalk() {
  if (nodes && nodes != local) CBO_F_Free(nullptr, nodes, sourceFile, __LINE__);
}

void DDU_F_WalkFree(CnvContext* context, DduWalk* walk) {
  if (walk->nodes && walk->nodes != walk->local) CBO_F_Free(context, walk->nodes, sourceFile, __LINE__);
  *walk = DduWalk{};
}
