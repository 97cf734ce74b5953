// Labels and groups of nodes, variable names, and the style table that finds styles by number.
#include <cstring>

#include "allg/cbo.h"
#include "allg/cms.h"
#include "allg/csi.h"
#include "allg/ctm.h"
#include "allg/ctm_int.h"

// Attaches labels and groups to nodes, names variables, and keeps the table that leads from a
// style number to its node. Labels and groups share one annotation record, made when a node first
// needs it. The style table is a string of fixed-length keys beside an array of nodes, both in the
// context's state: slot n of one belongs to slot n of the other. CTM_F_DefineStyle encodes the
// number and registers the node, CTM_F_FindStyle searches the string, and ctmUnregisterStyle
// closes the gap when a style node is released.
CMS_MESSAGE(CTM__LabNotCha, SevWarning, CmsScreenLog, CmsInternal, "node label not changed from \"%s\" to \"%s\"");
CMS_MESSAGE(CTM__InvGrpTp, SevError, CmsScreenLog, CmsInternal, "error in %s: invalid group %d.");
CMS_MESSAGE(CTM__WrgNodType, SevError, CmsScreenLog, CmsInternal, "function %s may not be called with a %s element.");
CMS_MESSAGE(CTM__StyleDef, SevError, CmsScreenLog, CmsInternal, "style %ld \"%s\" already defined.");

// name of each group kind, from 0 on
static constexpr const char* groupNames[] = {"Textgroup",        "Tablegroup",    "Listgroup",
                                             "Headerlevelgroup", "Footnotegroup", "Footnotereferencegroup",
                                             "missing group"};
static_assert(sizeof groupNames / sizeof groupNames[0] == CtmGrpNone + 1);

// name of each standard variable, from 0 on
static constexpr const char* standardVariableNames[] = {
    "NoStandardVariable", "PageNumber", "ListNumber", "HeaderLevelNumber", "HeaderText",
    "FootnoteNumber",     "PrintDate",  "PrintTime",  "TemplateParameter"};
static_assert(sizeof standardVariableNames / sizeof standardVariableNames[0] == CtmVarStandardCount);

// Slots added each time the table is full, so a table of 128 grows to 256 and then 384.
enum : int32_t { StyleTableStep = 128 };

// ---- Labels and groups ----

static CtmAnnotation* annotationOf(CnvContext* context, CtmNode* node) {
  if (node->annotation) return node->annotation;
  auto* annotation = static_cast<CtmAnnotation*>(CBO_F_ChunkMalloc(context, CBO_POS(FacCTM), sizeof(CtmAnnotation)));
  if (!annotation) return nullptr;
  // The fields are set one by one, so nothing depends on what the new memory holds, and the node
  // gets the record only once it is filled.
  annotation->label = nullptr;
  annotation->groupKind = CtmGrpNone;
  annotation->groupValue = CtmMissing32;
  node->annotation = annotation;
  return annotation;
}

// Gives the node back on every path, even when nothing was changed, so calls can be nested.
// Without force an existing label wins and the new one is only reported.
CtmNode* CTM_F_SetLabel(CnvContext* context, CtmNode* node, const char* label, int16_t force) {
  if (!ctmCheckNode(context, node, "CTM_F_SetLabel")) return node;
  CtmAnnotation* annotation = annotationOf(context, node);
  if (!annotation) return node;
  if (annotation->label && !force) {
    CMS_F_Signal(context, &CTM__LabNotCha, annotation->label, label ? label : "");
    return node;
  }
  ctmRelease(context, annotation->label);
  annotation->label = ctmCopyText(context, label);
  return node;
}

CtmNode* CTM_F_ReplaceLabel(CnvContext* context, CtmNode* node, const char* label) {
  return CTM_F_SetLabel(context, node, label, 1);
}

CtmNode* CTM_F_AddLabel(CnvContext* context, CtmNode* node, const char* label) {
  return CTM_F_SetLabel(context, node, label, 0);
}

// The text still belongs to the node: it is gone once the label is replaced or the node released.
const char* CTM_F_Label(CnvContext* context, const CtmNode* node) {
  if (!ctmCheckNode(context, node, "CTM_F_Label") || !node->annotation) return nullptr;
  return node->annotation->label;
}

CtmNode* CTM_F_EntryGroup(CnvContext* context, CtmNode* node, int16_t kind) {
  const char* name = "CTM_F_EntryGroup";
  if (!ctmCheckNode(context, node, name)) return node;
  if (kind < CtmGrpText || kind > CtmGrpNone) {
    CMS_F_Signal(context, &CTM__InvGrpTp, name, static_cast<int>(kind));
    return node;
  }
  CtmAnnotation* annotation = annotationOf(context, node);
  // A value counts only for the kind it was set under, so a change of kind clears it, while
  // setting the same kind again keeps it. CtmGrpNone is accepted and takes the node out of its
  // group.
  if (annotation && annotation->groupKind != kind) {
    annotation->groupKind = kind;
    annotation->groupValue = CtmMissing32;
  }
  return node;
}

CtmNode* CTM_F_EntryGroupValue(CnvContext* context, CtmNode* node, int32_t value) {
  const char* name = "CTM_F_EntryGroupValue";
  if (!ctmCheckNode(context, node, name)) return node;
  // The kind must be set first through CTM_F_EntryGroup; a value without a group is refused.
  if (!node->annotation || node->annotation->groupKind == CtmGrpNone) {
    CMS_F_Signal(context, &CTM__InvGrpTp, name, static_cast<int>(CtmGrpNone));
    return node;
  }
  node->annotation->groupValue = value;
  return node;
}

int16_t CTM_F_GetGroup(CnvContext* context, const CtmNode* node) {
  if (!ctmCheckNode(context, node, "CTM_F_GetGroup") || !node->annotation) return CtmGrpNone;
  return node->annotation->groupKind;
}

int16_t CTM_F_Group(CnvContext* context, const CtmNode* node) { return CTM_F_GetGroup(context, node); }

int32_t CTM_F_GetGroupValue(CnvContext* context, const CtmNode* node) {
  if (!ctmCheckNode(context, node, "CTM_F_GetGroupValue") || !node->annotation) return CtmMissing32;
  return node->annotation->groupValue;
}

const char* CTM_F_GroupName(int16_t kind) {
  // Kinds out of range share the last name, "missing group", so the index stays inside the table
  // and the result is never null.
  return groupNames[(kind >= CtmGrpText && kind < CtmGrpNone) ? kind : static_cast<int16_t>(CtmGrpNone)];
}

// ---- Variables ----

const char* CTM_F_StdVariableName(int16_t standardVariable) {
  if (standardVariable < 0 || standardVariable >= CtmVarStandardCount) return nullptr;
  return standardVariableNames[standardVariable];
}

const char* CTM_F_VarName(CnvContext* context, const CtmNode* node) {
  const char* name = "CTM_F_VarName";
  if (!ctmCheckNode(context, node, name)) return nullptr;
  if (node->opcode == CtmOpVarDef) {
    auto* o = static_cast<const CtmVarDef*>(node->object);
    return o ? o->name : nullptr;
  }
  if (node->opcode == CtmOpVarRef) {
    auto* o = static_cast<const CtmVarRef*>(node->object);
    if (!o) return nullptr;
    // A name of its own goes before the standard variable's name; null is left when neither
    // exists.
    return o->name ? o->name : CTM_F_StdVariableName(o->standardVariable);
  }
  CMS_F_Signal(context, &CTM__WrgNodType, name, CTM_F_OpcodeName(node->opcode));
  return nullptr;
}

// ---- Style keys ----

char* CTM_F_EncodeKeyRaw(int32_t styleNumber, char* key) {
  // Unsigned, so that the shifts below bring in zeros for a negative number too.
  auto number = static_cast<uint32_t>(styleNumber);
  for (int i = 0; i < 4; ++i) {
    // Lowest byte first, its high half before its low half, each half as a character from '0' to
    // '?'. Style 300 is 0x12C: 0x2C gives "2<", 0x01 gives "01", and the key is "2<010000". No
    // character is ever zero, which lets the keys stand in one C string.
    unsigned byte = (number >> (8 * i)) & 0xFF;
    *key++ = static_cast<char>('0' + (byte >> 4));
    *key++ = static_cast<char>('0' + (byte & 0x0F));
  }
  // Points behind the last character written, where CTM_F_EncodeKey puts the terminator.
  return key;
}

char* CTM_F_EncodeKey(int32_t styleNumber, char* key) {
  *CTM_F_EncodeKeyRaw(styleNumber, key) = '\0';
  return key;
}

// Reverses CTM_F_EncodeKeyRaw: "2<010000" gives 0x2C + (0x01 << 8) = 300. The characters are not
// checked, so the caller must pass a full key.
int32_t CTM_F_DecodeKey(const char* key) {
  uint32_t number = 0;
  for (int i = 0; i < 4; ++i) {
    unsigned high = static_cast<unsigned>(key[2 * i] - '0') & 0x0F;
    unsigned low = static_cast<unsigned>(key[2 * i + 1] - '0') & 0x0F;
    number |= (high << 4 | low) << (8 * i);
  }
  return static_cast<int32_t>(number);
}

// ---- Style table ----

static int32_t registeredCount(const CtmState* state) {
  // No count is stored: the string's length gives it, so 24 characters mean 3 styles. styleKeys
  // must not be null here.
  return static_cast<int32_t>(std::strlen(state->styleKeys) / CtmStyleKeyLength);
}

// Appends without looking for the same number; CTM_F_DefineStyle does that beforehand. When the
// table cannot grow, it stays as it was and the style is not entered.
void CTM_F_RegisterStyle(CnvContext* context, const char* key, CtmNode* node) {
  CtmState* state = context ? context->ctmState : nullptr;
  if (!state || !key || !state->styleKeys || !state->styleNodes) return;
  int32_t slot = registeredCount(state);
  if (slot >= state->styleCapacity) {
    int32_t capacity = state->styleCapacity + StyleTableStep;
    // The new keys are given back when the second allocation fails, whether or not it unwinds.
    struct Held {
      CnvContext* context;
      char* keys;
      ~Held() { ctmRelease(context, keys); }
    } held{context, nullptr};
    held.keys = static_cast<char*>(
        CBO_F_Malloc(context, CBO_POS(FacCTM), static_cast<uint32_t>(capacity) * CtmStyleKeyLength + 1));
    if (!held.keys) return;
    auto* nodes = static_cast<CtmNode**>(
        CBO_F_Malloc(context, CBO_POS(FacCTM), static_cast<uint32_t>(capacity) * sizeof(CtmNode*)));
    if (!nodes) return;
    char* keys = held.keys;
    // Both allocations have succeeded, so the guard lets go of the keys before they become the
    // state's.
    held.keys = nullptr;
    CSI_F_HugeMemCpy(keys, state->styleKeys, static_cast<uint32_t>(slot) * CtmStyleKeyLength + 1);
    CSI_F_HugeMemCpy(nodes, state->styleNodes, static_cast<uint32_t>(slot) * sizeof(CtmNode*));
    ctmRelease(context, state->styleKeys);
    ctmRelease(context, state->styleNodes);
    state->styleKeys = keys;
    state->styleNodes = nodes;
    state->styleCapacity = capacity;
  }
  char* end = state->styleKeys + static_cast<size_t>(slot) * CtmStyleKeyLength;
  std::memcpy(end, key, CtmStyleKeyLength);
  // The next registration and every search rely on this terminator to find the end of the used
  // keys.
  end[CtmStyleKeyLength] = '\0';
  state->styleNodes[slot] = node;
}

CtmNode* CTM_F_FindStyle(CnvContext* context, int32_t styleNumber) {
  CtmState* state = context ? context->ctmState : nullptr;
  if (!state || !state->styleKeys) return nullptr;
  char key[CtmStyleKeyLength + 1];
  CTM_F_EncodeKey(styleNumber, key);
  // One search over the contiguous keys; a match straddling two keys does not count.
  const char* from = state->styleKeys;
  while (const char* match = CSI_F_HugeStrStr(from, key, 1)) {
    size_t distance = static_cast<size_t>(match - state->styleKeys);
    if (distance % CtmStyleKeyLength == 0) return state->styleNodes[distance / CtmStyleKeyLength];
    // Moves on by one character, not by a whole key, because the real match may overlap the
    // rejected one. With styles 1 and 0 the keys are "0100000000000000"; the search for 0 first
    // hits at 2, and the true match starts at 8, which a jump of eight would pass over.
    from = match + 1;
  }
  return nullptr;
}

const char* CTM_F_StyleName(CnvContext* context, int32_t styleNumber) {
  CtmNode* node = CTM_F_FindStyle(context, styleNumber);
  auto* o = node ? static_cast<const CtmStyleDescriptor*>(node->object) : nullptr;
  return (o && o->name) ? o->name : "";
}

// The result is the new descriptor with subTree below it. When the number is taken or no node can
// be made, subTree itself comes back, so the caller keeps its content either way.
CtmNode* CTM_F_DefineStyle(CnvContext* context, CtmNode* subTree, int32_t styleNumber, const char* name,
                           int16_t styleKind, int32_t value1, int32_t value2) {
  if (CTM_F_FindStyle(context, styleNumber)) {
    CMS_F_Signal(context, &CTM__StyleDef, static_cast<long>(styleNumber), name ? name : "");
    return subTree;
  }
  CtmNode* node = ctmNewNode(context, CtmOpStyleDescriptor);
  if (!node) return subTree;
  // A fatal message while the definition is made unwinds past it: the guard gives the node back.
  CtmNodeGuard guard{context, node};
  auto* o = static_cast<CtmStyleDescriptor*>(ctmNewObject(context, CtmOpStyleDescriptor));
  node->object = o;
  if (o) {
    o->styleNumber = styleNumber;
    o->styleKind = styleKind;
    o->value1 = value1;
    o->value2 = value2;
    o->name = ctmCopyText(context, name);
    // This flag makes releaseObject free the name and lets deepCopy mark a copied name as owned by
    // the copy.
    if (o->name) o->flags |= CtmStyleNameOwned;
  }
  char key[CtmStyleKeyLength + 1];
  CTM_F_RegisterStyle(context, CTM_F_EncodeKey(styleNumber, key), node);
  guard.release();
  if (subTree) CTM_F_EntrySubTree(context, node, subTree);
  return node;
}

// Searches by node and not by number: CTM_F_CopyElement makes descriptors with the same number
// that are not in the table, and releasing such a copy must leave the original's entry alone.
void ctmUnregisterStyle(CnvContext* context, CtmNode* node) {
  CtmState* state = context ? context->ctmState : nullptr;
  if (!state || !state->styleKeys || !state->styleNodes) return;
  int32_t count = registeredCount(state);
  for (int32_t slot = 0; slot < count; ++slot) {
    if (state->styleNodes[slot] != node) continue;
    // Later keys move up one slot, so the table stays contiguous and in order.
    char* at = state->styleKeys + static_cast<size_t>(slot) * CtmStyleKeyLength;
    // The extra byte moves the terminator along, which also lowers the count. Removing slot 1 of 5
    // moves 3 keys, 24 + 1 bytes; for the last slot only the terminator moves.
    std::memmove(at, at + CtmStyleKeyLength, static_cast<size_t>(count - slot - 1) * CtmStyleKeyLength + 1);
    std::memmove(state->styleNodes + slot, state->styleNodes + slot + 1,
                 static_cast<size_t>(count - slot - 1) * sizeof(CtmNode*));
    return;
  }
}
