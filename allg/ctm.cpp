// Tree nodes and blocks: creation, accessors, the entries of blocks and the re-parenting of nodes.
#include <cstdint>

#include "allg/cbo.h"
#include "allg/cms.h"
#include "allg/ctm.h"
#include "allg/ctm_int.h"

// Keeps a document tree in memory, in which a node hangs either as the single subTree of its
// parent or as a numbered entry in the doubly linked list of a Block node. Both sides of a link
// are stored: the parent holds the child, and the child holds superTree and parentIndex. The
// placing operations therefore check first, then write the parent's side, then let reparent clear
// the old place and write the child's side. Access by index goes through seek, which leaves a
// cursor in the block so that neighbouring accesses stay cheap. Refused calls signal a message,
// and the placing operations still return the node they were given, so a returned node is no proof
// of success.
CMS_MESSAGE(CTM__NullElm, SevError, CmsScreenLog, CmsInternal, "Error in %s: NULL-Element");
CMS_MESSAGE(CTM__NullBlock, SevError, CmsScreenLog, CmsInternal, "Error in %s: NULL-Block");
CMS_MESSAGE(CTM__NullObj, SevError, CmsScreenLog, CmsInternal, "Error in %s: NULL-Object");
CMS_MESSAGE(CTM__InvNdTp, SevError, CmsScreenLog, CmsInternal, "Error in %s, Invalid NodeType: %d");
CMS_MESSAGE(CTM__InvBlNdTp, SevError, CmsScreenLog, CmsInternal, "Error in %s, Invalid BlockNodeType: %d");
// The arguments have to fit these formats, which is why the callers cast indexes to long for %ld,
// and opcodes and magic numbers to int for %d.
CMS_MESSAGE(CTM__InvInd, SevError, CmsScreenLog, CmsInternal, "Error in %s, Invalid Index: %ld");
CMS_MESSAGE(CTM__InvOpCd, SevError, CmsScreenLog, CmsInternal, "Error in %s, Invalid Opcode: %d");
CMS_MESSAGE(CTM__InvBlOpCd, SevError, CmsScreenLog, CmsInternal, "Error in %s, Invalid Block Opcode: %d");
CMS_MESSAGE(CTM__InvBlEn, SevWarning, CmsScreenLog, CmsInternal,
            "Warning from %s, invalid insertion into Block %p of Entry %ld");
CMS_MESSAGE(CTM__Cycle, SevError, CmsScreenLog, CmsInternal, "Error in %s: Node would be its own ancestor");

// name of each opcode, from 1000 on
static constexpr const char* opcodeNames[] = {
    "Null",       "Paragraph",   "Block",    "Text",        "Font",           "Enhancement",
    "Image",      "Break",       "Footnote", "PageLayout",  "Empty",          "TabLayout",
    "Language",   "CharSet",     "VarDef",   "VarRef",      "Window",         "HeaderLevel",
    "LabelReference", "IndexEntry", "Table", "Cell",        "SubtreeDescriptor", "StyleDescriptor",
    "StyleReference"};
// Only the number of names is checked here, not their order: a new opcode needs its name at the
// same position as in the enumeration, or the names after it shift.
static_assert(sizeof opcodeNames / sizeof opcodeNames[0] == CtmOpLast - CtmOpFirst + 1);

// name of each block opcode, from 2000 on
static constexpr const char* blockOpcodeNames[] = {"Compound", "Style",      "Font",   "Page",
                                                   "Defaults", "Attributes", "Define", "List"};
static_assert(sizeof blockOpcodeNames / sizeof blockOpcodeNames[0] == CtmBlkLast - CtmBlkFirst + 1);

// The null opcode has a name in the table but is refused as the opcode of a node, hence > at the
// lower end and >= for blocks.
static bool isNodeOpcode(int16_t opcode) { return opcode > CtmOpNull && opcode <= CtmOpLast; }
static bool isBlockOpcode(int16_t opcode) { return opcode >= CtmBlkFirst && opcode <= CtmBlkLast; }

// ---- Shared helpers ----

bool ctmCheckNode(CnvContext* context, const CtmNode* node, const char* name) {
  // Null is tested before the magic number is read. The accessors rely on this check alone, so a
  // false result means that no field of the node may be used.
  if (!node) {
    CMS_F_Signal(context, &CTM__NullElm, name);
    return false;
  }
  if (node->magic != CtmNodeMagic) {
    CMS_F_Signal(context, &CTM__InvNdTp, name, static_cast<int>(node->magic));
    return false;
  }
  return true;
}

// The silent counterpart of blockOf: any mismatch gives null without a message. It suits callers
// for which a node without a usable block is an ordinary case, such as detaching from an old
// parent.
CtmBlock* ctmRawBlock(const CtmNode* node) {
  if (!node || node->magic != CtmNodeMagic || node->opcode != CtmOpBlock || !node->object) return nullptr;
  auto* block = static_cast<CtmBlock*>(node->object);
  return block->magic == CtmBlockMagic ? block : nullptr;
}

CtmNode* ctmNewNode(CnvContext* context, int16_t opcode) {
  auto* node = static_cast<CtmNode*>(CBO_F_ChunkMalloc(context, CBO_POS(FacCTM), sizeof(CtmNode)));
  if (!node) return nullptr;
  *node = CtmNode{};
  node->magic = CtmNodeMagic;
  node->opcode = opcode;
  // Index 0 is a real place in a block, so a node that is in none needs this separate mark;
  // reparent and forgetPlace choose their case by it.
  node->parentIndex = CtmNotInBlock;
  return node;
}

CtmBlock* ctmNewBlock(CnvContext* context, int16_t blockOpcode) {
  auto* block = static_cast<CtmBlock*>(CBO_F_ChunkMalloc(context, CBO_POS(FacCTM), sizeof(CtmBlock)));
  if (!block) return nullptr;
  *block = CtmBlock{};
  block->magic = CtmBlockMagic;
  block->blockOpcode = blockOpcode;
  block->cursorIndex = CtmNotInBlock;
  // Only a List block carries parameters, each preset to CtmMissing32 so that an unset one can be
  // told from 0. If their allocation fails, the block is still returned, with a null listParams.
  if (blockOpcode == CtmBlkList) {
    auto* params = static_cast<CtmListParams*>(CBO_F_ChunkMalloc(context, CBO_POS(FacCTM), sizeof(CtmListParams)));
    if (params)
      for (int32_t& v : params->values) v = CtmMissing32;
    block->listParams = params;
  }
  return block;
}

// The raw object of a node, with the node checks under the accessor's own name.
static void* objectOf(CnvContext* context, const CtmNode* node) {
  return ctmCheckNode(context, node, "Object") ? node->object : nullptr;
}

// The block of a Block node for the block operations, or null after their messages.
static CtmBlock* blockOf(CnvContext* context, const CtmNode* node, const char* name) {
  // A null node gives two messages: the one from the node check under "Object", then the
  // null-block one under the name of the calling operation.
  void* object = objectOf(context, node);
  if (!object) {
    CMS_F_Signal(context, &CTM__NullBlock, name);
    return nullptr;
  }
  // Only a Block node's object is read as a block: another kind's object may be smaller.
  if (node->opcode != CtmOpBlock) {
    CMS_F_Signal(context, &CTM__InvBlNdTp, name, static_cast<int>(node->opcode));
    return nullptr;
  }
  auto* block = static_cast<CtmBlock*>(object);
  if (block->magic != CtmBlockMagic) {
    CMS_F_Signal(context, &CTM__InvBlNdTp, name, static_cast<int>(block->magic));
    return nullptr;
  }
  return block;
}

// ---- Entries ----

static CtmEntry* newEntry(CnvContext* context) {
  auto* entry = static_cast<CtmEntry*>(CBO_F_ChunkMalloc(context, CBO_POS(FacCTM), sizeof(CtmEntry)));
  if (entry) *entry = CtmEntry{};
  return entry;
}

// Moves the cursor to index (clamped to the last entry) from where it stands, and returns that entry.
static CtmEntry* seek(CtmBlock* block, int32_t index) {
  // In an empty block the last index is -1, so clamping leads into the next test, which clears the
  // cursor and returns null. A negative index ends there too. For a block with entries and an
  // index of 0 or more the result is an entry.
  if (index > block->length - 1) index = block->length - 1;
  if (index < 0) {
    block->cursorEntry = nullptr;
    block->cursorIndex = -1;
    return nullptr;
  }
  CtmEntry* entry = block->cursorEntry;
  int32_t at = block->cursorIndex;
  // From the head when there is no cursor, or when the head is nearer than the cursor.
  if (!entry || at < 0 || at >= block->length || index == 0 || (index < at && index < at - index)) {
    entry = block->head;
    at = 0;
  }
  while (at < index && entry->next) {
    entry = entry->next;
    ++at;
  }
  while (at > index && entry->prev) {
    entry = entry->prev;
    --at;
  }
  // Even a plain read stores its position here. Entry and index must change together, since the
  // next walk counts its steps from this pair.
  block->cursorEntry = entry;
  block->cursorIndex = at;
  return entry;
}

// Grows the block with empty entries until index exists; the entry at index becomes the cursor.
static CtmEntry* extendTo(CnvContext* context, CtmBlock* block, int32_t index) {
  // The first entry has no predecessor to be linked to, so it is made apart; after it the block
  // has a last entry for the loop below to build on.
  if (block->length == 0) {
    CtmEntry* first = newEntry(context);
    if (!first) return nullptr;
    block->head = first;
    block->cursorEntry = first;
    block->cursorIndex = 0;
    block->length = 1;
  }
  if (block->length > index) return seek(block, index);
  CtmEntry* last = seek(block, block->length - 1);
  // With length 2 and index 4 the loop adds the entries 2, 3 and 4 and leaves length 5 with the
  // cursor on 4. Length and cursor are brought up to date for each entry, so if an allocation
  // fails, the entries added so far form a consistent, longer block.
  while (block->length <= index) {
    CtmEntry* entry = newEntry(context);
    if (!entry) return nullptr;
    entry->prev = last;
    last->next = entry;
    last = entry;
    block->cursorEntry = entry;
    // The length before it is raised is the index of the entry just linked, so this line must come
    // before the increment.
    block->cursorIndex = block->length;
    ++block->length;
  }
  return last;
}

// Writes the running index of every node from entry on, starting with index.
static void renumberFrom(CtmNode* blockNode, CtmEntry* entry, int32_t index) {
  // Empty entries hold an index as well, so the count goes on over them although there is no node
  // to write it to.
  for (; entry; entry = entry->next, ++index) {
    if (!entry->node) continue;
    entry->node->superTree = blockNode;
    entry->node->parentIndex = index;
  }
}

// Clears the entry of the old block that still holds the node.
static void detachFromBlock(CtmNode* oldParent, int32_t oldIndex, const CtmNode* node) {
  // The entry is emptied, not unlinked, so the indexes of the other entries stay valid. The
  // comparison with node keeps an entry that has meanwhile been given another node from being
  // cleared.
  CtmBlock* block = ctmRawBlock(oldParent);
  if (!block || oldIndex < 0 || oldIndex >= block->length) return;
  CtmEntry* entry = seek(block, oldIndex);
  if (entry && entry->node == node) entry->node = nullptr;
}

// The parent a chain of parent links goes on to, or null at its end or at a record that is no node.
static const CtmNode* parentOf(const CtmNode* node) {
  return node->magic == CtmNodeMagic ? node->superTree : nullptr;
}

// True when candidate is node itself or one of its ancestors, by the parent links the tree keeps:
// placing candidate below node would then close a cycle, round which every walk runs for ever. The
// walk costs one step per level; a chain that loops already (tortoise and hare) ends it too.
static bool isSelfOrAncestor(const CtmNode* candidate, const CtmNode* node) {
  const CtmNode* slow = node;
  const CtmNode* fast = node;
  // Each round tests two links, so no ancestor is skipped. For N with parent P and grandparent G,
  // the first round tests N and P, and the second finds G. The slow pointer needs no null test,
  // because it only passes nodes that fast has already left.
  while (fast) {
    if (fast == candidate) return true;
    fast = parentOf(fast);
    if (!fast) return false;
    if (fast == candidate) return true;
    fast = parentOf(fast);
    slow = parentOf(slow);
    if (fast && fast == slow) return false;  // the whole loop has been seen without the candidate
  }
  return false;
}

// Refuses, with the tree's message, a placement of candidate below node that would close a cycle.
static bool closesCycle(CnvContext* context, const CtmNode* candidate, const CtmNode* node, const char* name,
                        bool checkAncestry) {
  // The order of the tests matters: a null candidate, or a caller that waives the check, ends here
  // without the walk up the tree.
  if (!checkAncestry || !candidate || !isSelfOrAncestor(candidate, node)) return false;
  CMS_F_Signal(context, &CTM__Cycle, name);
  return true;
}

static void reparent(CtmNode* node, CtmNode* newParent, int32_t newIndex);

static void checkAdmission(CnvContext* context, CtmNode* blockNode, CtmNode* node, const char* name) {
  // The warning comes after the node has been placed and undoes nothing: an unsuitable entry stays
  // in the block.
  if (!CTM_F_ValidBlockEntry(context, blockNode, node))
    CMS_F_Signal(context, &CTM__InvBlEn, name, static_cast<void*>(blockNode),
                 static_cast<long>(reinterpret_cast<intptr_t>(node)));
}

// Checks shared by the operations that place a node at an index; null when the operation must stop.
static CtmBlock* placementBlock(CnvContext* context, CtmNode* blockNode, const CtmNode* node, int32_t index,
                                const char* name) {
  // Nothing in the tree has been changed while these checks run, so a refusal leaves both the
  // block and the node as they were.
  CtmBlock* block = blockOf(context, blockNode, name);
  if (!block) return nullptr;
  if (index < 0) {
    CMS_F_Signal(context, &CTM__InvInd, name, static_cast<long>(index));
    return nullptr;
  }
  // A record that is no node never enters a block, where every walk would read it as one.
  if (node && node->magic != CtmNodeMagic) {
    CMS_F_Signal(context, &CTM__InvNdTp, name, static_cast<int>(node->magic));
    return nullptr;
  }
  if (closesCycle(context, node, blockNode, name, true)) return nullptr;
  return block;
}

// A node that leaves its place forgets it, so that no link outlives the parent it names.
static void forgetPlace(CtmNode* node, const CtmNode* parent, int32_t index) {
  // Both parent and index must match, so a node that has already been given another place keeps
  // it. The node is only unlinked here, not disposed of.
  if (node && node->magic == CtmNodeMagic && node->superTree == parent && node->parentIndex == index) {
    node->superTree = nullptr;
    node->parentIndex = CtmNotInBlock;
  }
}

static void setEntry(CnvContext* context, CtmNode* blockNode, CtmBlock* block, CtmNode* node, int32_t index,
                     const char* name) {
  // A null node is allowed and leaves an empty entry; beyond the end it still makes the block
  // grow.
  CtmEntry* entry = extendTo(context, block, index);
  if (!entry) return;
  // The replaced node loses its link before its entry is overwritten. When the same node is set
  // again at its own index, this is skipped and reparent finds nothing to clear.
  if (entry->node != node) forgetPlace(entry->node, blockNode, index);
  entry->node = node;
  if (node) reparent(node, blockNode, index);
  // Clearing the node's old entry in this same block may have moved the cursor, so it is set back
  // to the new place.
  seek(block, index);
  checkAdmission(context, blockNode, node, name);
}

// ---- Creation ----

CtmNode* CTM_F_CreateElement(CnvContext* context, int16_t opcode) {
  CtmNode* node = ctmNewNode(context, opcode);
  if (!node) return nullptr;
  // These two opcodes lie within the valid range but are refused here as well. The caller still
  // gets a node carrying the opcode, returned before an object is made for it.
  if (!isNodeOpcode(opcode) || opcode == CtmOpLabelReference || opcode == CtmOpStyleDescriptor) {
    CMS_F_Signal(context, &CTM__InvOpCd, "CTM_F_CreateElement", static_cast<int>(opcode));
    return node;
  }
  // From here on the node has an owner while its object is being made; release gives it up to the
  // caller. A null object does not stop the creation: a Block node without its block is returned
  // and later refused by blockOf.
  CtmNodeGuard guard{context, node};
  node->object = opcode == CtmOpBlock ? static_cast<void*>(ctmNewBlock(context, CtmBlkCompound))
                                      : ctmNewObject(context, opcode);
  return guard.release();
}

CtmNodeGuard::~CtmNodeGuard() {
  // A guard that still holds its node when it goes out of scope, as when an exception passes
  // through, disposes of it.
  if (node) CTM_F_DisposeElement(context, node);
}

CtmNode* CTM_F_CreateBlock(CnvContext* context, int16_t blockOpcode) {
  CtmNode* node = ctmNewNode(context, CtmOpBlock);
  if (!node) return nullptr;
  // The message is followed by a Block node without a block, so a caller that gets a node here
  // cannot conclude that entries can be added to it.
  if (!isBlockOpcode(blockOpcode)) {
    CMS_F_Signal(context, &CTM__InvOpCd, "CTM_F_CreateBlock", static_cast<int>(blockOpcode));
    return node;
  }
  CtmNodeGuard guard{context, node};
  node->object = ctmNewBlock(context, blockOpcode);
  return guard.release();
}

// ---- Node accessors ----

int16_t CTM_F_Opcode(CnvContext* context, const CtmNode* node) {
  // A refused node yields CtmMissing16, which callers such as CTM_F_IsLeaf pass on like any other
  // opcode.
  return ctmCheckNode(context, node, "CTM_F_Opcode") ? node->opcode : static_cast<int16_t>(CtmMissing16);
}

void* CTM_F_Object(CnvContext* context, CtmNode* node) {
  const char* name = "CTM_F_Object";
  if (!ctmCheckNode(context, node, name)) return nullptr;
  // For a Block node the block record is not handed out: a List block gives its parameters, and
  // any other kind gives a message and null.
  if (node->opcode != CtmOpBlock) return node->object;
  CtmBlock* block = ctmRawBlock(node);
  if (!block || block->blockOpcode != CtmBlkList) {
    CMS_F_Signal(context, &CTM__InvBlOpCd, name, static_cast<int>(block ? block->blockOpcode : static_cast<int16_t>(CtmMissing16)));
    return nullptr;
  }
  return block->listParams;
}

int32_t CTM_F_UserValue(CnvContext* context, const CtmNode* node) {
  // A refused node gives 0, which only the message tells apart from a stored 0.
  return ctmCheckNode(context, node, "CTM_F_UserValue") ? node->userValue : 0;
}

CtmNode* CTM_F_SubTree(CnvContext* context, const CtmNode* node) {
  return ctmCheckNode(context, node, "CTM_F_SubTree") ? node->subTree : nullptr;
}

CtmNode* CTM_F_SuperTree(CnvContext* context, const CtmNode* node) {
  return ctmCheckNode(context, node, "CTM_F_SuperTree") ? node->superTree : nullptr;
}

CtmNode* CTM_F_BlockSuperTree(CnvContext* context, const CtmNode* node, int32_t* index) {
  bool ok = ctmCheckNode(context, node, "CTM_F_BlockSuperTree");
  // The index pointer may be null. CtmNotInBlock stands for a node that is a root or a SubTree,
  // CtmMissing32 for one that was refused.
  if (index) *index = ok ? node->parentIndex : CtmMissing32;
  return ok ? node->superTree : nullptr;
}

int16_t CTM_F_IsBlockEntry(CnvContext* context, const CtmNode* node) {
  // A refused node answers 1 just as an entry does, so the answer does not show that the node can
  // be used.
  if (!ctmCheckNode(context, node, "CTM_F_IsBlockEntry")) return 1;
  return node->parentIndex != CtmNotInBlock ? 1 : 0;
}

CtmNode* CTM_F_EntryObject(CnvContext* context, CtmNode* node, void* object) {
  // The pointer is overwritten without the former object being freed, so whoever still needs that
  // object has to fetch it first.
  if (ctmCheckNode(context, node, "CTM_F_EntryObject")) node->object = object;
  return node;
}

CtmNode* CTM_F_EntryUserValue(CnvContext* context, CtmNode* node, int32_t value) {
  if (ctmCheckNode(context, node, "CTM_F_EntryUserValue")) node->userValue = value;
  return node;
}

static CtmNode* entrySubTree(CnvContext* context, CtmNode* node, CtmNode* subTree, bool checkAncestry) {
  const char* name = "CTM_F_EntrySubTree";
  // Without a parent the subtree itself is the result, so the return value can be taken as the top
  // of the tree. In the cases below it is the node, whether or not the subtree was accepted.
  if (!node) return subTree;
  if (!ctmCheckNode(context, node, name)) return node;
  if (subTree && subTree->magic != CtmNodeMagic) {
    CMS_F_Signal(context, &CTM__InvNdTp, name, static_cast<int>(subTree->magic));
    return node;
  }
  if (closesCycle(context, subTree, node, name, checkAncestry)) return node;
  // The former subtree is cut loose but not disposed of; unless the caller has kept a pointer to
  // it, nothing here leads to it any more.
  if (node->subTree != subTree) forgetPlace(node->subTree, node, CtmNotInBlock);
  node->subTree = subTree;
  // Called after the new link is written: reparent clears the subtree's old place, which may be an
  // entry of this same node, but leaves an unchanged place alone.
  if (subTree) reparent(subTree, node, CtmNotInBlock);
  return node;
}

CtmNode* CTM_F_EntrySubTree(CnvContext* context, CtmNode* node, CtmNode* subTree) {
  return entrySubTree(context, node, subTree, true);
}

CtmNode* ctmEntrySubTreeFresh(CnvContext* context, CtmNode* node, CtmNode* subTree) {
  // The walk up the tree is saved here, so the caller must already know that subTree is neither
  // node nor one of its ancestors; a cycle would go unnoticed.
  return entrySubTree(context, node, subTree, false);
}

// ---- Block operations ----

int32_t CTM_F_BlockLength(CnvContext* context, CtmNode* blockNode) {
  CtmBlock* block = blockOf(context, blockNode, "CTM_F_BlockLength");
  // Empty entries are counted too, until CTM_F_PurgeBlock removes them. A refused node gives 0, as
  // an empty block does.
  return block ? block->length : 0;
}

int16_t CTM_F_BlockOpcode(CnvContext* context, CtmNode* blockNode) {
  void* object = objectOf(context, blockNode);
  if (!object) {
    CMS_F_Signal(context, &CTM__NullBlock, "CTM_F_BlockOpcode");
    return CtmMissing16;
  }
  // A node of another kind that has an object gives CtmMissing16 without a message; only a missing
  // object is reported.
  CtmBlock* block = ctmRawBlock(blockNode);
  return block ? block->blockOpcode : static_cast<int16_t>(CtmMissing16);
}

CtmNode* CTM_F_BlockElement(CnvContext* context, CtmNode* blockNode, int32_t index) {
  const char* name = "CTM_F_BlockElement";
  CtmBlock* block = blockOf(context, blockNode, name);
  if (!block) return nullptr;
  if (index < 0 || index >= block->length) {
    CMS_F_Signal(context, &CTM__InvInd, name, static_cast<long>(index));
    return nullptr;
  }
  CtmEntry* entry = seek(block, index);
  // Null without a message means an empty entry; a wrong index has been signalled above. Reading
  // the indexes in order costs one step per call, thanks to the cursor.
  return entry ? entry->node : nullptr;
}

CtmNode* CTM_F_EntryBlock(CnvContext* context, CtmNode* blockNode, CtmNode* node, int32_t index) {
  const char* name = "CTM_F_EntryBlock";
  CtmBlock* block = placementBlock(context, blockNode, node, index, name);
  if (block) setEntry(context, blockNode, block, node, index, name);
  return blockNode;
}

CtmNode* CTM_F_InsertBlock(CnvContext* context, CtmNode* blockNode, CtmNode* node, int32_t index) {
  const char* name = "CTM_F_InsertBlock";
  CtmBlock* block = placementBlock(context, blockNode, node, index, name);
  if (!block) return blockNode;
  // At or beyond the end there is nothing to push back, so the insertion becomes a plain
  // placement, with empty entries filling any gap.
  if (index >= block->length) {
    setEntry(context, blockNode, block, node, index, name);
    return blockNode;
  }
  CtmEntry* at = seek(block, index);
  // The entry is allocated before any link is changed, so a failure leaves the list as it was.
  CtmEntry* entry = newEntry(context);
  if (!entry) return blockNode;
  entry->node = node;
  entry->next = at;
  entry->prev = at->prev;
  if (at->prev)
    at->prev->next = entry;
  else
    block->head = entry;
  at->prev = entry;
  block->cursorEntry = entry;
  block->cursorIndex = index;
  ++block->length;
  // This must come before reparent, which finds the old entry by the node's index. Inserting C at
  // 0 into A, B, C first gives C, A, B, C, and renumbering sets C's index to 3; reparent then
  // empties entry 3 and sets the index to 0. With the old index 2 it would look at B and leave C
  // in the block twice.
  renumberFrom(blockNode, entry->next, index + 1);
  if (node) reparent(node, blockNode, index);
  seek(block, index);
  checkAdmission(context, blockNode, node, name);
  return blockNode;
}

static CtmNode* appendBlock(CnvContext* context, CtmNode* blockNode, CtmNode* node, bool checkAncestry) {
  const char* name = "CTM_F_AppendBlock";
  CtmBlock* block = blockOf(context, blockNode, name);
  if (!block) return blockNode;
  if (node && node->magic != CtmNodeMagic) {
    CMS_F_Signal(context, &CTM__InvNdTp, name, static_cast<int>(node->magic));
    return blockNode;
  }
  if (closesCycle(context, node, blockNode, name, checkAncestry)) return blockNode;
  // The current length is the index of the new entry, and a null node appends an empty one. The
  // cursor is left on the new entry, so a run of appends does not walk the list each time.
  setEntry(context, blockNode, block, node, block->length, name);
  return blockNode;
}

CtmNode* CTM_F_AppendBlock(CnvContext* context, CtmNode* blockNode, CtmNode* node) {
  return appendBlock(context, blockNode, node, true);
}

CtmNode* ctmAppendBlockFresh(CnvContext* context, CtmNode* blockNode, CtmNode* node) {
  // As with ctmEntrySubTreeFresh, the caller vouches that the node is not the block node or an
  // ancestor of it.
  return appendBlock(context, blockNode, node, false);
}

CtmNode* CTM_F_DeleteBlockEntry(CnvContext* context, CtmNode* blockNode, int32_t index) {
  const char* name = "CTM_F_DeleteBlockEntry";
  CtmBlock* block = blockOf(context, blockNode, name);
  if (!block) return blockNode;
  if (index < 0 || index >= block->length) {
    CMS_F_Signal(context, &CTM__InvInd, name, static_cast<long>(index));
    return blockNode;
  }
  CtmEntry* entry = seek(block, index);
  CtmEntry* next = entry->next;
  CtmEntry* prev = entry->prev;
  if (prev)
    prev->next = next;
  else
    block->head = next;
  if (next) next->prev = prev;
  // The cursor has to leave the entry before it is freed. The following entry takes over the same
  // index; if the last entry goes, the cursor steps back by one.
  if (next) {
    block->cursorEntry = next;
    block->cursorIndex = index;
  } else if (prev) {
    block->cursorEntry = prev;
    block->cursorIndex = index - 1;
  } else {
    block->cursorEntry = nullptr;
    block->cursorIndex = CtmNotInBlock;
  }
  --block->length;
  // The node lives on without a parent; only its entry is freed. Its place must be cleared first,
  // while the entry can still be read.
  forgetPlace(entry->node, blockNode, index);
  CBO_F_Free(context, entry, CTM_SOURCE, __LINE__);
  // Deleting index 1 of four entries moves the old 2 and 3 to 1 and 2, and their nodes must learn
  // this, or a later detach would look in the wrong entry.
  renumberFrom(blockNode, next, index);
  return blockNode;
}

CtmNode* CTM_F_PurgeBlock(CnvContext* context, CtmNode* blockNode) {
  CtmBlock* block = blockOf(context, blockNode, "CTM_F_PurgeBlock");
  if (!block) return blockNode;
  int32_t running = 0;
  // The count is taken beforehand because length shrinks during the loop; testing against length
  // would end it too early.
  int32_t count = block->length;
  CtmEntry* entry = block->head;
  for (int32_t i = 0; i < count && entry; ++i) {
    // Fetched first, since the entry may be freed before the loop moves on.
    CtmEntry* next = entry->next;
    if (entry->node) {
      // Running counts the entries kept so far: A, empty, B, empty, C becomes A, B, C with indexes
      // 0, 1, 2 and length 3. A cursor standing on C is changed from 4 to 2 in the same pass.
      entry->node->parentIndex = running;
      if (entry == block->cursorEntry) block->cursorIndex = running;
      ++running;
    } else {
      if (entry->prev)
        entry->prev->next = next;
      else
        block->head = next;
      if (next) next->prev = entry->prev;
      --block->length;
      if (entry == block->cursorEntry) {
        // The head is read after the unlinking above, so it is never the entry about to be freed.
        // If this new head is empty too, its own removal moves the cursor on again.
        block->cursorEntry = block->head;
        block->cursorIndex = block->head ? 0 : CtmNotInBlock;
      }
      CBO_F_Free(context, entry, CTM_SOURCE, __LINE__);
    }
    entry = next;
  }
  return blockNode;
}

void CTM_F_UpdateSuperTree(CnvContext* context, CtmNode* node, CtmNode* newParent, int32_t newIndex) {
  const char* name = "CTM_F_UpdateSuperTree";
  // The node is checked before anything of it is read.
  if (!ctmCheckNode(context, node, name)) return;
  // A parent link that loops would keep every walk up the tree going for ever.
  if (newParent && closesCycle(context, node, newParent, name, true)) return;
  // Only the node's own links and its old place are changed. The new parent is not made to hold
  // the node, so the caller has to set that side itself, and newIndex is taken as given.
  reparent(node, newParent, newIndex);
}

// Moves a checked node to its new place, detaching it from the old one.
static void reparent(CtmNode* node, CtmNode* newParent, int32_t newIndex) {
  CtmNode* oldParent = node->superTree;
  int32_t oldIndex = node->parentIndex;
  bool oldParentLive = oldParent && oldParent->magic == CtmNodeMagic;
  // A node leaving entry 2 of its old parent empties that entry, and the old block keeps its
  // length. When parent and index are both unchanged, no branch applies; otherwise the entry the
  // caller has just written would be cleared again.
  if (oldParent != newParent) {
    if (oldIndex != CtmNotInBlock)
      detachFromBlock(oldParent, oldIndex, node);
    else if (oldParentLive && oldParent->subTree == node)
      oldParent->subTree = nullptr;
  } else if (oldIndex != CtmNotInBlock && oldIndex != newIndex) {
    detachFromBlock(oldParent, oldIndex, node);
  } else if (oldIndex == CtmNotInBlock && newIndex != CtmNotInBlock && oldParentLive &&
             oldParent->subTree == node) {
    // From SubTree to entry of the same Block node: one place only.
    oldParent->subTree = nullptr;
  }
  node->superTree = newParent;
  node->parentIndex = newIndex;
}

int16_t CTM_F_ValidBlockEntry(CnvContext* context, CtmNode* blockNode, const CtmNode* node) {
  // An empty entry is allowed in every kind of block.
  if (!node) return 1;
  int16_t opcode = CTM_F_Opcode(context, node);
  if (!isNodeOpcode(opcode)) {
    CMS_F_Signal(context, &CTM__InvOpCd, "CTM_F_ValidBlockEntry", static_cast<int>(opcode));
    return 0;
  }
  CtmBlock* block = ctmRawBlock(blockNode);
  // Without a readable block there is no rule to apply, so the node is accepted; the block kinds
  // not listed below accept it as well.
  if (!block) return 1;
  switch (block->blockOpcode) {
    case CtmBlkCompound:
    case CtmBlkList:
      return opcode != CtmOpStyleDescriptor && opcode != CtmOpWindow;
    case CtmBlkStyle:
    case CtmBlkDefaults:
      return opcode == CtmOpStyleDescriptor;
    case CtmBlkFont:
      return opcode == CtmOpFont;
    case CtmBlkPage:
      return opcode == CtmOpWindow;
    case CtmBlkAttributes:
      switch (opcode) {
        case CtmOpFont:
        case CtmOpEnhancement:
        case CtmOpPageLayout:
        case CtmOpTabLayout:
        case CtmOpLanguage:
        case CtmOpCharSet:
        case CtmOpVarDef:
          // An attribute may not have a subtree. This is judged when the node is placed; giving it
          // a subtree afterwards does not repeat the test.
          return node->subTree == nullptr;
        default:
          return 0;
      }
    default:
      return 1;
  }
}

// ---- Names and kinds ----

const char* CTM_F_OpcodeName(int16_t opcode) {
  if (opcode == CtmMissing16) return "Missing";
  if (opcode < CtmOpFirst || opcode > CtmOpLast) return "Unknown";
  // The range test above protects this access. Opcode 1003 gives index 3, "Text".
  return opcodeNames[opcode - CtmOpFirst];
}

const char* CTM_F_BlockOpcodeName(int16_t blockOpcode) {
  if (blockOpcode == CtmMissing16) return "Missing";
  if (!isBlockOpcode(blockOpcode)) return "Unknown";
  return blockOpcodeNames[blockOpcode - CtmBlkFirst];
}

int16_t CTM_F_IsLeafOpcode(int16_t opcode) {
  // This goes by the kind alone, not by whether a particular node has a subtree at the moment.
  switch (opcode) {
    case CtmOpText:
    case CtmOpImage:
    case CtmOpBreak:
    case CtmOpEmpty:
    case CtmOpVarRef:
      return 1;
    default:
      return 0;
  }
}

int16_t CTM_F_IsLeaf(CnvContext* context, const CtmNode* node) {
  // For a refused node the message comes from CTM_F_Opcode, and the missing opcode then counts as
  // no leaf.
  return CTM_F_IsLeafOpcode(CTM_F_Opcode(context, node));
}

// Neither argument is looked at, so even null gives 0 without a message.
int16_t CTM_F_TouchObject(CnvContext*, CtmNode*) { return 0; }
