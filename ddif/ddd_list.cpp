// Back-end tree and list helpers: names, node chains, variables, attribute records and the release of the parse.
#include <cstring>

#include "allg/cbo.h"
#include "allg/ctm.h"
#include "ddif/ddp_int.h"
#include "platform/cda/cda.h"

// Joins node chains into blocks, keeps the lists of variables and reported names, and releases
// everything a parse has collected. The lists hang on the back-end state and are mostly emptied by
// taking the head off before freeing it, so the state does not point at a freed record. Variables,
// types and segment identifiers carry the level they were made at and can be released level by
// level. DDD_F_ReleaseRun ends the run: it first drops open segments and loose trees, then the
// document tree, and then has DDD_F_ReleaseTables clear the remaining lists.
static const char sourceFile[] = "ddif/ddd_list";

static char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Compares a terminated string with a counted one, ignoring the case of the letters a to z only. A
// null text matches nothing, not even an empty name; a null counted name is accepted only with
// count 0 and then equals "".
int16_t DDD_F_SameName(const char* text, const char* counted, uint32_t count) {
  if (!text || (!counted && count)) return 0;
  if (std::strlen(text) != count) return 0;
  for (uint32_t i = 0; i < count; ++i)
    if (upper(text[i]) != upper(counted[i])) return 0;
  return 1;
}

// Returns 1 the first time the name in state->value turns up and 0 after that, so that a caller
// can report it once. If memory runs out the answer is still 1: the name may be reported again,
// but is not passed over.
int16_t DDD_F_FirstReport(BackEndState* state) {
  for (ReportedName* r = state->reportedNames; r; r = r->next)
    if (DDD_F_SameName(r->name, state->value, state->length)) return 0;
  CnvContext* context = state->context;
  auto* record = static_cast<ReportedName*>(CBO_F_Malloc(context, CBO_POS(FacDDD), sizeof(ReportedName)));
  if (!record) return 1;
  // On the list before its name is taken, so that a failing allocation cannot lose it.
  record->name = nullptr;
  record->next = state->reportedNames;
  state->reportedNames = record;
  record->name = static_cast<char*>(CBO_F_Malloc(context, CBO_POS(FacDDD), state->length + 1));
  // The record stays on the list with a null name, which DDD_F_SameName never matches and
  // DDD_F_FreeReported skips.
  if (!record->name) return 1;
  if (state->length) std::memcpy(record->name, state->value, state->length);
  record->name[state->length] = '\0';
  return 1;
}

void DDD_F_FreeReported(BackEndState* state) {
  while (ReportedName* r = state->reportedNames) {
    state->reportedNames = r->next;
    if (r->name) CBO_F_Free(state->context, r->name, sourceFile, __LINE__);
    CBO_F_Free(state->context, r, sourceFile, __LINE__);
  }
}

static bool isBlock(CnvContext* context, CtmNode* node) { return CTM_F_Opcode(context, node) == CtmOpBlock; }

// A new Block node with the entries a and b. Both entries exist before either chain is placed, so
// that a failing allocation leaves both chains with their owners.
static CtmNode* blockWith(BackEndState* state, CtmNode* a, CtmNode* b) {
  CnvContext* context = state->context;
  CtmNode* block = CTM_F_CreateBlock(context, CtmBlkCompound);
  if (!block) return nullptr;
  // While the entries are being made, the block is held by the state, where DDD_F_ReleaseRun
  // disposes of it after an abnormal end. It is let go before the chains go in, since from then on
  // it contains nodes that have other owners.
  state->looseBlock = block;
  CTM_F_EntryBlock(context, block, nullptr, 1);
  state->looseBlock = nullptr;
  CTM_F_EntryBlock(context, block, a, 0);
  CTM_F_EntryBlock(context, block, b, 1);
  return block;
}

// A null side gives back the other one unchanged. If a is already a block, b is added to it;
// otherwise a new block holds both. A null result from two non-null chains means that no block
// could be made and both still belong to the caller.
CtmNode* DDD_F_Append(BackEndState* state, CtmNode* a, CtmNode* b) {
  if (!a) return b;
  if (!b) return a;
  if (!isBlock(state->context, a)) return blockWith(state, a, b);
  CTM_F_AppendBlock(state->context, a, b);
  return a;
}

CtmNode* DDD_F_Above(BackEndState* state, CtmNode* node, CtmNode** slot) {
  if (!node) return nullptr;
  // The old content must go under the new node before the slot is overwritten, or the only pointer
  // to it here would be lost.
  CTM_F_EntrySubTree(state->context, node, *slot);
  *slot = node;
  return node;
}

// Unlike DDD_F_Append, this does not look at whether a is a block: the caller's flag tells whether
// a is the block made by an earlier join. Starting from flag 0, joining A and B makes a block of
// the two, and joining C to that adds a third entry. If A is itself a block, it stays whole as the
// first entry.
CtmNode* DDD_F_Join(BackEndState* state, CtmNode* a, CtmNode* b, int16_t* flag) {
  if (!a) return b;
  if (!b) return a;
  bool first = *flag == 0;
  *flag = 1;
  if (first) return blockWith(state, a, b);
  CTM_F_AppendBlock(state->context, a, b);
  return a;
}

// The variables every document can refer to: the title's number and text, and the page number.
struct PredefinedVariable {
  const char* name;
  int16_t standardVariable;
  int32_t value;
  int16_t format;
};
static const PredefinedVariable predefinedVariables[] = {
    // name         standard variable       value  format
    {"$TTL.LBL1", CtmVarHeaderLevelNumber, 1, CtmNumArabic},
    {"$TTL.NAM1", CtmVarHeaderText, 1, DdpNumberNone},
    {"$TTL.LBL", CtmVarHeaderLevelNumber, 0, CtmNumArabic},
    {"$TTL.NAM", CtmVarHeaderText, 0, DdpNumberNone},
    {"$TTL.PG", CtmVarPageNumber, 0, CtmNumArabic},
};

// Puts the predefined variables on the list at DdpLevelPredefined, so that releasing a deeper
// level leaves them alone. Each is linked before its name is allocated; when a record cannot be
// had, those already made remain.
void DDD_F_TitleLabels(BackEndState* state) {
  CnvContext* context = state->context;
  for (const PredefinedVariable& p : predefinedVariables) {
    auto* v = static_cast<DdpVariable*>(CBO_F_Malloc(context, CBO_POS(FacDDD), sizeof(DdpVariable)));
    if (!v) return;
    *v = DdpVariable{state->variables, nullptr, DdpLevelPredefined, p.standardVariable, p.value, p.format,
                     DdpVariableValue, nullptr, nullptr};
    state->variables = v;
    size_t n = std::strlen(p.name);
    v->name = static_cast<char*>(CBO_F_Malloc(context, CBO_POS(FacDDD), static_cast<uint32_t>(n + 1)));
    if (v->name) std::memcpy(v->name, p.name, n + 1);
  }
}

static void freeVariable(BackEndState* state, DdpVariable* v) { DDD_F_FreeVariable(state, v); }

// Removes from a list every record made at the level or deeper, wherever it sits.
template <typename Record, typename Release>
static void releaseFrom(Record** list, int32_t level, Release release) {
  while (Record* r = *list) {
    // The list is not sorted by level, so every record is tested. Releasing level 2 from records
    // of levels 3, 1 and 2 leaves only the one of level 1.
    if (r->level >= level) {
      *list = r->next;
      release(r);
    } else {
      // Moving the address of the link rather than a record pointer lets the head and inner
      // records be unlinked in the same way.
      list = &r->next;
    }
  }
}

void DDD_F_ReleaseLevel(BackEndState* state) {
  CnvContext* context = state->context;
  releaseFrom(&state->variables, state->currentLevel, [&](DdpVariable* v) { freeVariable(state, v); });
  releaseFrom(&state->types, state->currentLevel, [&](DdpTypeDef* t) { DDD_F_FreeTypeDef(state, t); });
  releaseFrom(&state->segmentIds, state->currentLevel, [&](DdpSegmentId* s) {
    if (s->identifier) CBO_F_Free(context, s->identifier, sourceFile, __LINE__);
    CBO_F_Free(context, s, sourceFile, __LINE__);
  });
  // The field is overwritten in the same statement, because DDD_F_FreeAttr frees any name it still
  // finds there.
  if (state->attributes && state->attributes->variableName)
    state->attributes->variableName =
        static_cast<char*>(CBO_F_Free(context, state->attributes->variableName, sourceFile, __LINE__));
}

static void releaseText(CnvContext* context, char* text) {
  if (text) CBO_F_Free(context, text, sourceFile, __LINE__);
}

void DDD_F_ReleaseTables(BackEndState* state) {
  CnvContext* context = state->context;
  DDD_F_ReleaseLevel(state);
  while (DdpTableRecord* t = state->tables) {
    state->tables = t->next;
    // Only what never reached the tree is freed here: a placed Table holds its cells.
    for (DdpCellRecord** list : {&t->cells, &t->otherCells})
      while (DdpCellRecord* c = *list) {
        *list = c->next;
        // A placed cell's node belongs to the tree it was put into and goes with that tree;
        // disposing of it here as well would free it twice.
        if (c->node && !c->placed) CTM_F_DisposeTree(context, c->node);
        releaseText(context, c->galleyName);
        CBO_F_Free(context, c, sourceFile, __LINE__);
      }
    if (t->node && !t->placed) CTM_F_DisposeTree(context, t->node);
    if (t->rowCounts) CBO_F_Free(context, t->rowCounts, sourceFile, __LINE__);
    CBO_F_Free(context, t, sourceFile, __LINE__);
  }
  DDD_F_FreeList(state, state->newTabs);
  state->newTabs = nullptr;
  // Attribute records only borrow these stops, so no tabs pointer may be followed after this loop.
  while (DdpTabList* r = state->tabLists) {
    state->tabLists = r->next;
    DDD_F_FreeList(state, r->stops);
    CBO_F_Free(context, r, sourceFile, __LINE__);
  }
  // What an abnormal end left at the levels above, and the predefined variables, last until here.
  int32_t level = state->currentLevel;
  // Lowering the level for one call makes DDD_F_ReleaseLevel take everything from the predefined
  // level down to the deepest; the real level is put back afterwards.
  state->currentLevel = DdpLevelPredefined;
  DDD_F_ReleaseLevel(state);
  state->currentLevel = level;
  while (DdpVariable* v = state->variables) {
    state->variables = v->next;
    freeVariable(state, v);
  }
  while (DdpTypeDef* t = state->types) {
    state->types = t->next;
    DDD_F_FreeTypeDef(state, t);
  }
  while (DdpLabelRef* r = state->labelRefs) {
    state->labelRefs = r->next;
    releaseText(context, r->variableName);
    releaseText(context, r->labelName);
    CBO_F_Free(context, r, sourceFile, __LINE__);
  }
  // Either call also empties the table of galley definitions, which is right here because both
  // lists of geometries go.
  DDD_F_FreeGeometries(state, &state->templates);
  DDD_F_FreeGeometries(state, &state->pages);
  releaseText(context, state->layoutFormat);
  releaseText(context, state->layoutNext);
  state->layoutFormat = state->layoutNext = nullptr;
  state->currentGeometry = nullptr;
  DDD_F_FreeList(state, state->markers);
  state->markers = nullptr;
  state->markerCount = 0;
  while (DdpKeptText* k = state->keptTexts) {
    state->keptTexts = k->next;
    releaseText(context, k->text);
    CBO_F_Free(context, k, sourceFile, __LINE__);
  }
  while (DdpExtRef* e = state->extRefs) {
    state->extRefs = e->next;
    releaseText(context, e->name);
    releaseText(context, e->format);
    CBO_F_Free(context, e, sourceFile, __LINE__);
  }
  // The tail pointed at the last record just freed; left set, the next reference would be chained
  // to it.
  state->extRefTail = nullptr;
  state->extRefCount = 0;
  while (DdpFontRecord* f = state->fonts) {
    state->fonts = f->next;
    releaseText(context, f->family);
    CBO_F_Free(context, f, sourceFile, __LINE__);
  }
}

// The segments an abnormal end left open, innermost first, with what each had collected.
static void releaseOpenSegments(BackEndState* state) {
  CnvContext* context = state->context;
  while (DdpSegmentFrame* frame = state->openSegments) {
    state->openSegments = frame->outer;
    if (frame->result) CTM_F_DisposeTree(context, frame->result);
    if (frame->label) CTM_F_DisposeTree(context, frame->label);
    DDD_F_FreeAttr(state, frame->itemAttributes);
    DDD_F_FreeAttr(state, frame->accumulated);
    CBO_F_Free(context, frame, sourceFile, __LINE__);
  }
}

// The order matters: DDD_F_ReleaseTables still reads state->attributes, so the parse attributes
// are freed after it, and the loose fields are set to null as they go, so a second call finds
// nothing to free there.
void DDD_F_ReleaseRun(BackEndState* state) {
  CnvContext* context = state->context;
  CSI_F_DropOutput(&state->destination);
  releaseOpenSegments(state);
  if (state->looseBlock) CTM_F_DisposeTree(context, state->looseBlock);
  state->looseBlock = nullptr;
  if (state->loosePiece) CTM_F_DisposeTree(context, state->loosePiece);
  state->loosePiece = nullptr;
  for (CtmNode*& node : state->looseNodes) {
    if (node) CTM_F_DisposeTree(context, node);
    node = nullptr;
  }
  for (CtmNode*& chain : state->variableChains) {
    if (chain) CTM_F_DisposeTree(context, chain);
    chain = nullptr;
  }
  if (state->looseBytes) CBO_F_Free(context, state->looseBytes, sourceFile, __LINE__);
  state->looseBytes = nullptr;
  // The current attributes could be a record that has just gone with an open segment, so the
  // pointer returns to the parse attributes before DDD_F_ReleaseLevel looks through it.
  state->attributes = state->parseAttributes;
  if (state->root) CDADELETEROOTAGGREGATE(state->root);
  state->root = 0;
  if (state->rootNode) CTM_F_DisposeTree(context, state->rootNode);
  state->rootNode = nullptr;
  DDD_F_FreeReported(state);
  DDD_F_ReleaseTables(state);
  state->parseAttributes = DDD_F_FreeAttr(state, state->parseAttributes);
  state->attributes = nullptr;
}
