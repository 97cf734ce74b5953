// Tree manager internals shared by its source files: catalogue records and helpers.
#pragma once
#include <cstdint>

#include "allg/cms.h"
#include "allg/ctm.h"

extern const CmsMessage CTM__NullElm;
extern const CmsMessage CTM__NullBlock;
extern const CmsMessage CTM__NullObj;
extern const CmsMessage CTM__InvNdTp;
extern const CmsMessage CTM__InvBlNdTp;
extern const CmsMessage CTM__InvInd;
extern const CmsMessage CTM__InvOpCd;
extern const CmsMessage CTM__InvBlOpCd;
extern const CmsMessage CTM__InvBlEn;
extern const CmsMessage CTM__Cycle;
extern const CmsMessage CTM__InvResVal;
extern const CmsMessage CTM__IntVarNotAlc;
extern const CmsMessage CTM__LabNotCha;
extern const CmsMessage CTM__InvGrpTp;
extern const CmsMessage CTM__WrgNodType;
extern const CmsMessage CTM__StyleDef;
extern const CmsMessage CTM__InvFntMap;

// Source reference of the tree manager's releases.
#define CTM_SOURCE "allg/ctm"

// A node without object: the internal creator for kinds CTM_F_CreateElement refuses.
CtmNode* ctmNewNode(CnvContext* context, int16_t opcode);
// A new object of the opcode with its defaults, or null for kinds without object.
void* ctmNewObject(CnvContext* context, int16_t opcode);
// Size of the object of an opcode 1001 to 1024 (0 for kinds without object).
uint32_t ctmObjectSize(int16_t opcode);
// An empty block record of a valid block opcode.
CtmBlock* ctmNewBlock(CnvContext* context, int16_t blockOpcode);

// True for a live node; signals CTM__NullElm or CTM__InvNdTp with name otherwise.
bool ctmCheckNode(CnvContext* context, const CtmNode* node, const char* name);
// The block of a Block node without any message, or null.
CtmBlock* ctmRawBlock(const CtmNode* node);

// Owned copies through the conversion's memory; null stays null.
char* ctmCopyText(CnvContext* context, const char* text);
char* ctmCopyBytes(CnvContext* context, const char* bytes, uint32_t count);  // terminated
void ctmRelease(CnvContext* context, const void* pointer);

// CTM_F_EntrySubTree and CTM_F_AppendBlock without the walk up the tree that refuses a cycle: only
// for a node the tree manager has just made and not yet placed (a copy being built), which cannot
// be an ancestor of anything, so that building a deep copy costs no walk per level.
CtmNode* ctmEntrySubTreeFresh(CnvContext* context, CtmNode* node, CtmNode* subTree);
CtmNode* ctmAppendBlockFresh(CnvContext* context, CtmNode* blockNode, CtmNode* node);

// A node under construction: a failed allocation while it is filled may unwind through the
// constructor (a fatal message under a recovery point), and the guard then disposes of the node.
struct CtmNodeGuard {
  CnvContext* context;
  CtmNode* node;
  ~CtmNodeGuard();
  CtmNode* release() {
    CtmNode* built = node;
    node = nullptr;
    return built;
  }
};

// Drops a StyleDescriptor node from the style table when it is the registered one.
void ctmUnregisterStyle(CnvContext* context, CtmNode* node);
