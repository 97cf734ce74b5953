// Segment types merged into a segment's attributes, variables and label references as VarRef and Text
// nodes, and index fields as IndexEntry nodes.
#include <cstring>
#include <string>

#include "allg/cbo.h"
#include "allg/ctm.h"
#include "ddif/ddp_int.h"
#include "platform/cda/ddv.h"

static const char sourceFile[] = "ddif/ddp_var";

// Nested resolutions stop beyond this depth, so that variables defined in a cycle end.
enum : int32_t { MostResolutions = 10 };
// Length of the prefix the footnote variables share.
enum : size_t { FootnotePrefix = 3 };

static char* copyText(BackEndState* state, const char* bytes, uint32_t length) {
  auto* text = static_cast<char*>(CBO_F_Malloc(state->context, CBO_POS(FacDDP), length + 1));
  if (!text) return nullptr;
  if (length) std::memcpy(text, bytes, length);
  text[length] = '\0';
  return text;
}

static void computed(AttrState* a, bool shown) {
  if (shown) {
    a->flags[2] |= AttrCptVar;
    a->flags[0] |= AttrFilled;
  } else {
    a->flags[2] &= static_cast<uint8_t>(~AttrCptVar);
    a->flags[0] &= static_cast<uint8_t>(~AttrFilled);
  }
}

static bool startsWith(const char* text, const char* prefix, size_t length) {
  return std::strncmp(text, prefix, length) == 0;
}

static bool footnoteName(const char* name) {
  return std::strcmp(name, DdifNameFootnotePage) == 0 || std::strcmp(name, DdifNameFootnote) == 0 ||
         startsWith(name, DdifNameFootnoteNumberPrefix, std::strlen(DdifNameFootnoteNumberPrefix));
}

// Appends a piece to a chain; the piece is the state's until it has its place.
static CtmNode* appendPiece(BackEndState* state, CtmNode* chain, CtmNode* piece) {
  state->loosePiece = piece;
  chain = DDD_F_Append(state, chain, piece);
  state->loosePiece = nullptr;
  return chain;
}

// Puts resolved nodes in front of the result field.
static void inFront(BackEndState* state, CtmNode* nodes) {
  state->loosePiece = nodes;
  state->result = DDD_F_Append(state, nodes, state->result);
  state->loosePiece = nullptr;
}

// The parts of a variable in one chain, held in the state while it grows so that an abnormal end frees it.
static CtmNode* parts(BackEndState* state, DdpVariable* v, int16_t* abort) {
  CnvContext* context = state->context;
  AttrState* a = state->attributes;
  CtmNode** chain = &state->variableChains[state->variableDepth];
  for (DdpVariablePart* p = v->parts; p; p = p->next) {
    if (!p->variable) {
      *chain = appendPiece(state, *chain, CTM_F_CreateTextCopy(context, p->text ? p->text : ""));
    } else if (CtmNode* nodes = p->text ? DDP_F_ResolveVariable(state, p->text) : nullptr) {
      *chain = appendPiece(state, *chain, nodes);
    } else if (*chain) {
      CTM_F_DisposeTree(context, *chain);
      *chain = nullptr;
    }
    computed(a, *chain != nullptr);
    if (!*chain) {
      *abort = 1;
      return nullptr;
    }
  }
  CtmNode* result = *chain;
  *chain = nullptr;
  return result;
}

// The page geometry the text flows into now, when it numbers its pages by a template or a style of its own.
static const DdpPageGeometry* numberedPage(const BackEndState* state) {
  const DdpPageGeometry* g = state->currentGalley ? state->currentGalley->geometry : nullptr;
  return g && (g->numberTemplate || g->numberingStyle != DdpNumberNone) ? g : nullptr;
}

// The page number nodes of a geometry's template and style, apart from the result field: the variable's
// caller places them. The result waits in the chain slot of this depth, which a variable without parts
// leaves free, so that an abnormal end releases it.
static CtmNode* pageNumber(BackEndState* state, const DdpPageGeometry* g) {
  CtmNode** parked = &state->variableChains[state->variableDepth];
  *parked = state->result;
  state->result = nullptr;
  CtmNode* nodes = DDD_F_PageNumberNodes(state, g->numberTemplate, g->numberingStyle);
  state->result = *parked;
  *parked = nullptr;
  return nodes;
}

CtmNode* DDP_F_Variable(BackEndState* state, DdpVariable* v, int16_t* abort) {
  CnvContext* context = state->context;
  AttrState* a = state->attributes;
  if (v->parts) return parts(state, v, abort);
  const char* name = v->name ? v->name : "";
  if (footnoteName(name)) {
    if (a->fnNumberStyle == DdpNumberNone) a->fnNumberStyle = CtmNumArabic;
    v->format = a->fnNumberStyle;
    CtmNode* node = CTM_F_CreateVarRef(context, nullptr, 0, CtmVarFootnoteNumber, a->fnNumberStyle, v->value);
    computed(a, true);
    state->footnoteMarkPending = 1;
    return node;
  }
  if (std::strcmp(name, DdifNamePage) == 0)
    if (const DdpPageGeometry* g = numberedPage(state)) {
      CtmNode* nodes = pageNumber(state, g);
      computed(a, true);
      return nodes;
    }
  // Page numbers of a page without a template of its own are the standard variable, as every other.
  if (v->standardVariable != CtmVarNoStandard) {
    int16_t format = std::strcmp(name, DdifNameFootnoteLabel) == 0 ? a->fnNumberStyle : v->format;
    if (format == DdpNumberNone) format = CtmNumArabic;
    CtmNode* node = CTM_F_CreateVarRef(context, nullptr, 0, static_cast<CtmStdVariable>(v->standardVariable),
                                       format, v->value);
    computed(a, true);
    return node;
  }
  *abort = 1;
  computed(a, false);
  return nullptr;
}

static bool segmentOpen(BackEndState* state, const char* identifier) {
  for (DdpSegmentId* s = state->segmentIds; s; s = s->next)
    if (s->identifier && std::strcmp(s->identifier, identifier) == 0) return true;
  return false;
}

// Label references to a segment open now, naming this variable, take the value just built.
static void resolveLabels(BackEndState* state, const DdpVariable* v, const CtmNode* built) {
  if (!built || !v->name) return;
  for (DdpLabelRef* r = state->labelRefs; r; r = r->next) {
    if (!r->node || !r->labelName || !r->variableName || !segmentOpen(state, r->labelName)) continue;
    bool same = std::strcmp(r->variableName, v->name) == 0 ||
                (startsWith(r->variableName, DdifNameFootnote, FootnotePrefix) &&
                 startsWith(v->name, DdifNameFootnote, FootnotePrefix));
    if (same) DDD_F_CopyVarValue(state, r->node, built);
  }
}

CtmNode* DDP_F_ResolveVariable(BackEndState* state, const char* name) {
  if (state->variableDepth >= MostResolutions) return nullptr;
  ++state->variableDepth;
  CtmNode* nodes = nullptr;
  for (DdpVariable* v = state->variables; v; v = v->next) {
    if (!v->name || std::strcmp(v->name, name) != 0) continue;
    int16_t abort = 0;
    nodes = DDP_F_Variable(state, v, &abort);
    resolveLabels(state, v, nodes);
    if (nodes || abort) break;
  }
  --state->variableDepth;
  return nodes;
}

void DDP_F_VariableRef(BackEndState* state, uint32_t itemCode) {
  if (!DDA_F_GetString(state, itemCode)) return;
  AttrState* a = state->attributes;
  if (a->variableName) a->variableName = static_cast<char*>(CBO_F_Free(state->context, a->variableName, sourceFile, __LINE__));
  a->variableName = copyText(state, state->value, state->length);
  if (state->typeDefinition || !a->variableName) return;
  inFront(state, DDP_F_ResolveVariable(state, a->variableName));
}

void DDP_F_LabelRef(BackEndState* state) {
  CnvContext* context = state->context;
  if (!DDA_F_GetString(state, DdifItemSegAttrLabelRef)) return;
  const char* label = state->value;
  uint32_t labelLength = state->length;
  if (!DDA_F_GetString(state, DdifItemSegAttrLabelRef2)) return;
  auto* r = static_cast<DdpLabelRef*>(CBO_F_Malloc(context, CBO_POS(FacDDP), sizeof(DdpLabelRef)));
  if (!r) return;
  // On the list before anything else is taken, so that its release finds what it holds.
  *r = DdpLabelRef{state->labelRefs, nullptr, nullptr, nullptr};
  state->labelRefs = r;
  r->variableName = copyText(state, state->value, state->length);
  r->labelName = copyText(state, label, labelLength);
  if (!r->labelName) return;
  r->node = DDD_F_Above(state, CTM_F_CreateVarRefCopy(context, nullptr, 0, DdpNumberNone, r->labelName, 0), &state->result);
  if (r->node) computed(state->attributes, true);
}

// Joins a piece to a text of the index entry: pieces are apart by the byte 0x03.
static void appendText(std::string& to, const char* piece, uint32_t length) {
  if (!to.empty()) to += '\x03';
  to.append(piece, length);
}

// The texts of a nested list whose elements are texts, each appended to one text of the entry.
static void nestedPieces(BackEndState* state, std::string& to) {
  CdaHandle element = state->aggregate;
  if (DDA_F_LocateAggregate(state, DdifItemPrivateValue))
    for (; state->aggregate; DDA_F_NextAggregate(state))
      if (DDA_F_GetLong(state, DdifItemPrivateKind) && state->number == DdifPrivateString &&
          DDA_F_GetString(state, DdifItemPrivateValue))
        appendText(to, state->value, state->length);
  state->aggregate = element;
}

void DDP_F_IndexItem(BackEndState* state) {
  CdaHandle attributes = state->aggregate;
  std::string entry, sort, see;
  if (DDA_F_LocateAggregate(state, DdifItemSegAttrFieldArgs)) {
    for (; state->aggregate; DDA_F_NextAggregate(state)) {
      if (!DDA_F_GetString(state, DdifItemPrivateName)) continue;
      const char* name = state->value;
      uint32_t length = state->length;
      if (!DDA_F_GetLong(state, DdifItemPrivateKind)) continue;
      int32_t kind = state->number;
      auto is = [&](const char* known) { return DDD_F_SameName(known, name, length) != 0; };
      bool nested = kind == DdifPrivateNested, text = kind == DdifPrivateString;
      if (nested && is(DdifPriv_SUPITEM)) {
        nestedPieces(state, entry);
      } else if (nested && is(DdifPriv_SUPSORT)) {
        nestedPieces(state, sort);
      } else if (text && (is(DdifPriv_ITEM) || is(DdifPriv_SORT) || is(DdifPriv_SEE))) {
        bool item = is(DdifPriv_ITEM), sortText = is(DdifPriv_SORT);
        if (!DDA_F_GetString(state, DdifItemPrivateValue)) continue;
        if (item)
          appendText(entry, state->value, state->length);
        else if (sortText)
          appendText(sort, state->value, state->length);
        else
          see.assign(state->value, state->length);
      }
    }
  }
  state->aggregate = attributes;
  CnvContext* context = state->context;
  const char* sortText = sort.empty() ? nullptr : sort.c_str();
  auto length = static_cast<int32_t>(entry.size());
  CtmNode* node = see.empty() ? CTM_F_CreateIndexEntryCopy(context, nullptr, entry.c_str(), length, CtmIdxOrdinary2, sortText)
                              : CTM_F_CreateIndexEntryCopy(context, nullptr, entry.c_str(), length, see.c_str(), sortText);
  DDD_F_Above(state, node, &state->result);
}

void DDP_F_Field(BackEndState* state) {
  if (DDA_F_GetString(state, DdifItemSegAttrFieldName) && DDD_F_SameName(DdifNameIndexItem, state->value, state->length))
    DDP_F_IndexItem(state);
}

// ---- Types ----

void DDD_F_FreeTypeDef(BackEndState* state, DdpTypeDef* t) {
  CnvContext* context = state->context;
  if (t->name) CBO_F_Free(context, t->name, sourceFile, __LINE__);
  if (t->parentName) CBO_F_Free(context, t->parentName, sourceFile, __LINE__);
  DDD_F_FreeAttr(state, t->attributes);
  CBO_F_Free(context, t, sourceFile, __LINE__);
}

static DdpTypeDef* findType(BackEndState* state, const char* name, uint32_t length) {
  for (DdpTypeDef* t = state->types; t; t = t->next)
    if (DDD_F_SameName(t->name, name, length)) return t;
  return nullptr;
}

DdpTypeDef* DDP_F_TypeDefinition(BackEndState* state) {
  CnvContext* context = state->context;
  CdaHandle definition = state->aggregate;
  if (!DDA_F_GetString(state, DdifItemTypeName)) return nullptr;
  auto* t = static_cast<DdpTypeDef*>(CBO_F_Malloc(context, CBO_POS(FacDDP), sizeof(DdpTypeDef)));
  if (!t) return nullptr;
  // At the tail of the type list at once: the release of the level finds it whatever happens next.
  *t = DdpTypeDef{nullptr, nullptr, nullptr, state->currentLevel, nullptr};
  DdpTypeDef** tail = &state->types;
  while (*tail) tail = &(*tail)->next;
  *tail = t;
  t->name = copyText(state, state->value, state->length);
  if (DDA_F_GetString(state, DdifItemTypeParent)) t->parentName = copyText(state, state->value, state->length);
  AttrState* current = state->attributes;
  t->attributes = DDD_F_NewAttr(state);
  if (!t->attributes) return t;
  t->attributes->unitsPerInch = current->unitsPerInch;
  t->attributes->lineValue = current->lineValue;
  t->attributes->keepLines = current->keepLines;
  int16_t reading = state->typeDefinition;
  state->attributes = t->attributes;
  state->typeDefinition = 1;
  state->aggregate = definition;
  DDA_F_ReadPrivate(state, DdifItemTypePrivate);
  state->aggregate = definition;
  if (DDA_F_LocateAggregate(state, DdifItemTypeAttributes)) {
    CtmNode* holder = nullptr;
    DDP_F_SegmentAttributes(state, &holder);
  }
  state->typeDefinition = reading;
  state->attributes = current;
  state->aggregate = definition;
  return t;
}

void DDP_F_TypeDefinitions(BackEndState* state) {
  CdaHandle attributes = state->aggregate;
  if (DDA_F_LocateAggregate(state, DdifItemSegAttrTypeDefs))
    for (; state->aggregate; DDA_F_NextAggregate(state)) DDP_F_TypeDefinition(state);
  state->aggregate = attributes;
}

static void mergeType(BackEndState* state, const DdpTypeDef* t) {
  if (!t || !t->attributes) return;
  AttrState* a = state->attributes;
  int32_t units = a->unitsPerInch;
  DDD_F_MergeAttr(state, a, t->attributes, 1);
  if (units != DdpUnset32) a->unitsPerInch = units;
}

int16_t DDP_F_TypeLookup(BackEndState* state) {
  CdaHandle segment = state->aggregate;
  DdpTypeDef* t = findType(state, state->value, state->length);
  if (!t && DDA_F_FindDefinition(state)) {
    // Found by name: it lives until the root segment ends.
    t = DDP_F_TypeDefinition(state);
    if (t) t->level = 1;
  }
  state->aggregate = segment;
  if (!t) return 0;
  mergeType(state, t);
  if (t->parentName) mergeType(state, findType(state, t->parentName, static_cast<uint32_t>(std::strlen(t->parentName))));
  // A type that names a page format selects its galley whenever it is used.
  const DdpTypeDef* parent =
      t->parentName ? findType(state, t->parentName, static_cast<uint32_t>(std::strlen(t->parentName))) : nullptr;
  const char* galley = t->attributes ? t->attributes->formatText : nullptr;
  if (!galley && parent && parent->attributes) galley = parent->attributes->formatText;
  int16_t selected = 0;
  if (galley) selected = DDP_F_SelectPage(state, galley, static_cast<uint32_t>(std::strlen(galley)));
  if (t->attributes && t->attributes->variableName) {
    inFront(state, DDP_F_ResolveVariable(state, t->attributes->variableName));
  }
  return selected;
}
