// Parts of a paragraph the back end cut at a page change: the part that goes on with one, found in the order
// in which the writers walk the tree (a node, then a Block's entries, then its SubTree).
#include "allg/ctm.h"

namespace {

// Nodes that write nothing of their own between two paragraphs: they only set what is in force below them.
bool attributeNode(int16_t opcode) {
  switch (opcode) {
    case CtmOpBlock:
    case CtmOpFont:
    case CtmOpEnhancement:
    case CtmOpLanguage:
    case CtmOpCharSet:
    case CtmOpTabLayout:
    case CtmOpHeaderLevel:
    case CtmOpEmpty:
    case CtmOpNull: return true;
    default: return false;
  }
}

bool pageBreak(const CtmNode* node) {
  if (node->opcode != CtmOpBreak || !node->object) return false;
  int16_t code = static_cast<const CtmBreak*>(node->object)->code;
  return code == CtmBrkHardPage || code == CtmBrkSoftPage;
}

// The node the walk meets once node and its subtree are done, climbing out through attribute nodes only:
// null when that leaves anything else (a paragraph, a page, a cell), whose end the writers write.
CtmNode* following(CnvContext* context, const CtmNode* node) {
  while (node) {
    CtmNode* parent = node->superTree;
    if (!parent || !attributeNode(parent->opcode)) return nullptr;
    if (parent->opcode == CtmOpBlock && node->parentIndex != CtmNotInBlock) {
      int32_t length = CTM_F_BlockLength(context, parent);
      for (int32_t i = node->parentIndex + 1; i < length; ++i)
        if (CtmNode* entry = CTM_F_BlockElement(context, parent, i)) return entry;
      if (parent->subTree) return parent->subTree;
    }
    node = parent;
  }
  return nullptr;
}

// The flags of a Paragraph node's object; 0 for any other node.
uint16_t cutFlags(const CtmNode* node) {
  if (!node || node->opcode != CtmOpParagraph || !node->object) return 0;
  return static_cast<const CtmParagraph*>(node->object)->flags;
}

// The first node the walk meets inside node, or null when it holds none.
CtmNode* firstInside(const CtmNode* node) {
  if (node->opcode == CtmOpBlock && node->object)
    for (const CtmEntry* e = static_cast<const CtmBlock*>(node->object)->head; e; e = e->next)
      if (e->node) return e->node;
  return node->subTree;
}

}  // namespace

CtmNode* CTM_F_ParagraphAfter(CnvContext* context, const CtmNode* node, int32_t* pageBreaks) {
  int32_t breaks = 0;
  CtmNode* next = node ? following(context, node) : nullptr;
  while (next && next->opcode != CtmOpParagraph) {
    if (pageBreak(next)) {
      ++breaks;
    } else if (!attributeNode(next->opcode)) {
      next = nullptr;
      break;
    }
    CtmNode* inner = firstInside(next);
    next = inner ? inner : following(context, next);
  }
  if (pageBreaks) *pageBreaks = breaks;
  return next;
}

CtmNode* CTM_F_NextPart(CnvContext* context, const CtmNode* paragraph) {
  if (!(cutFlags(paragraph) & CtmParaCutAfter)) return nullptr;
  int32_t breaks = 0;
  CtmNode* next = CTM_F_ParagraphAfter(context, paragraph, &breaks);
  return breaks > 0 && (cutFlags(next) & CtmParaCutBefore) ? next : nullptr;
}
