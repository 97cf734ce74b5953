// Post-pass: takes the pictures, fonts and document information out of a freshly read tree on request.
#include "allg/ctm.h"
#include "ddif/ddb_int.h"
#include "ddif/ddu.h"

// The node of the kind gives way to its SubTree, which takes its place; the node itself is disposed of.
static CtmNode* giveWay(CnvContext* context, CtmNode* node) {
  CtmNode* below = node->subTree;
  if (below) CTM_F_EntrySubTree(context, node, nullptr);
  CTM_F_DisposeElement(context, node);
  return below;
}

// Removes every node of one kind below and including the top; answers what now stands at the top.
static CtmNode* removeKind(FrontEndState* s, CtmNode* top, int16_t opcode) {
  CnvContext* context = s->context;
  while (top && top->opcode == opcode) top = giveWay(context, top);
  if (!top) return nullptr;
  DduWalk walk{};
  DDU_F_WalkPush(context, &walk, top);
  while (CtmNode* n = DDU_F_WalkPop(&walk)) {
    while (n->subTree && n->subTree->opcode == opcode) CTM_F_EntrySubTree(context, n, giveWay(context, n->subTree));
    if (n->opcode == CtmOpBlock) {
      for (int32_t i = 0; i < CTM_F_BlockLength(context, n);) {
        CtmNode* entry = CTM_F_BlockElement(context, n, i);
        if (!entry || entry->opcode != opcode) {
          ++i;
          continue;
        }
        // What the removed entry held takes the entry and is looked at again; an emptied entry goes.
        if (CtmNode* below = giveWay(context, entry))
          CTM_F_EntryBlock(context, n, below, i);
        else
          CTM_F_DeleteBlockEntry(context, n, i);
      }
    }
    DDU_F_WalkChildren(context, &walk, n);
  }
  DDU_F_WalkFree(context, &walk);
  return top;
}

CtmNode* DDU_F_RemoveImages(FrontEndState* s, CtmNode* node) { return removeKind(s, node, CtmOpImage); }

CtmNode* DDU_F_RemoveFonts(FrontEndState* s, CtmNode* node) { return removeKind(s, node, CtmOpFont); }

CtmNode* DDU_F_RemoveDescriptors(FrontEndState* s, CtmNode* node) {
  return removeKind(s, node, CtmOpSubtreeDescriptor);
}

CtmNode* DDU_F_PostPass(FrontEndState* s, CtmNode* node) {
  node = DDU_F_RemoveImages(s, node);
  node = DDU_F_RemoveFonts(s, node);
  return DDU_F_RemoveDescriptors(s, node);
}
