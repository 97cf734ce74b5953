// Variable definitions of a segment's attributes read into the state's variable list.
#include <cstdio>
#include <cstring>

#include "allg/cbo.h"
#include "allg/ctm.h"
#include "ddif/ddp_int.h"
#include "platform/cda/ddv.h"

static const char sourceFile[] = "ddif/dda_var";

// A terminated copy of the value the last getter found.
static char* copyValue(BackEndState* state) {
  auto* text = static_cast<char*>(CBO_F_Malloc(state->context, CBO_POS(FacDDA), state->length + 1));
  if (!text) return nullptr;
  if (state->length) std::memcpy(text, state->value, state->length);
  text[state->length] = '\0';
  return text;
}

void DDD_F_FreeVariable(BackEndState* state, DdpVariable* v) {
  CnvContext* context = state->context;
  while (DdpVariablePart* p = v->parts) {
    v->parts = p->next;
    if (p->text) CBO_F_Free(context, p->text, sourceFile, __LINE__);
    CBO_F_Free(context, p, sourceFile, __LINE__);
  }
  if (v->valueText) CBO_F_Free(context, v->valueText, sourceFile, __LINE__);
  if (v->name) CBO_F_Free(context, v->name, sourceFile, __LINE__);
  CBO_F_Free(context, v, sourceFile, __LINE__);
}

// Standard variables a value may stand for.
enum : int32_t { PageNumberValue = 3 };

// What a value text stands for: a heading number, the footnote number or a list entry's counter.
static void valueText(DdpVariable* v) {
  long number = 0;
  if (std::sscanf(v->valueText, DdifPatternTitleValueScan, &number) == 1) {
    v->standardVariable = CtmVarHeaderLevelNumber;
    v->value = static_cast<int32_t>(number);
  } else if (std::strcmp(v->valueText, DdifNameFootnote) == 0) {
    v->standardVariable = CtmVarFootnoteNumber;
  } else if (std::strcmp(v->valueText, DdifNameListEntry) == 0) {
    v->standardVariable = CtmVarNoStandard;
    if (std::sscanf(v->name, DdifPatternListVariable, &number) == 1) v->value = static_cast<int32_t>(static_cast<uint32_t>(number) + 1u);  // the name's number may be the largest
  }
}

void DDA_F_ReadVariableDef(BackEndState* state, DdpVariable* v) {
  if (!DDA_F_GetLong(state, DdifItemVariableValueKind)) return;
  int32_t valueKind = state->number;
  if (valueKind == DdifVariableValueText) {
    if (DDA_F_GetString(state, DdifItemVariableValue)) {
      v->valueText = copyValue(state);
      v->value = 0;
      if (v->valueText) valueText(v);
    }
  } else if (valueKind == DdifVariableValueNumber) {
    if (DDA_F_GetLong(state, DdifItemVariableValue))
      v->standardVariable = state->number == PageNumberValue ? CtmVarPageNumber : CtmVarNoStandard;
  }
  CdaHandle definition = state->aggregate;
  if (DDA_F_LocateAggregate(state, DdifItemVariableFormat) && DDA_F_GetLong(state, DdifItemNumberFormatBase) &&
      state->number == 0 && DDA_F_GetLong(state, DdifItemNumberFormatStyle))
    v->format = DDD_F_VarNumberStyle(state->number);
  state->aggregate = definition;
}

int16_t DDA_F_ReadVariableParts(BackEndState* state, DdpVariable* v) {
  uint32_t texts = DDA_F_ArraySize(state, DdifItemVariableParts);
  uint32_t kinds = DDA_F_ArraySize(state, DdifItemVariablePartKinds);
  if (texts != kinds) return 0;
  CnvContext* context = state->context;
  DdpVariablePart** tail = &v->parts;
  for (uint32_t i = 0; i < texts && state->status == ConvNormal; ++i) {
    auto index = static_cast<uint16_t>(i);
    if (!DDA_F_GetLongAt(state, DdifItemVariablePartKinds, index)) continue;
    int32_t kind = state->number;
    if (!DDA_F_GetStringAt(state, DdifItemVariableParts, index) || (kind != 0 && kind != 1)) continue;
    auto* part = static_cast<DdpVariablePart*>(CBO_F_Malloc(context, CBO_POS(FacDDA), sizeof(DdpVariablePart)));
    if (!part) break;
    // Placed before its text is taken, so the record's release finds it whatever happens next.
    *part = DdpVariablePart{nullptr, static_cast<int16_t>(kind == 1), nullptr};
    *tail = part;
    tail = &part->next;
    part->text = copyValue(state);
  }
  return 1;
}

void DDA_F_ReadVariables(BackEndState* state) {
  CnvContext* context = state->context;
  CdaHandle attributes = state->aggregate;
  if (DDA_F_LocateAggregate(state, DdifItemSegAttrVariables)) {
    for (; state->aggregate; DDA_F_NextAggregate(state)) {
      if (!DDA_F_GetLong(state, DdifItemVariableKind)) continue;
      int32_t kind = state->number;
      if (!DDA_F_GetString(state, DdifItemVariableName)) continue;
      if (kind != DdpVariableValue && kind != DdpVariableParts) continue;
      auto* v = static_cast<DdpVariable*>(CBO_F_Malloc(context, CBO_POS(FacDDA), sizeof(DdpVariable)));
      if (!v) break;
      // On the list from the start, so that an abnormal end releases it; taken off again when dropped.
      *v = DdpVariable{};
      v->next = state->variables;
      v->level = state->currentLevel;
      v->kind = static_cast<int16_t>(kind);
      state->variables = v;
      v->name = copyValue(state);
      CdaHandle element = state->aggregate;
      bool stays = true;
      if (kind == DdpVariableValue)
        DDA_F_ReadVariableDef(state, v);
      else
        stays = DDA_F_ReadVariableParts(state, v) == 1;
      state->aggregate = element;
      if (!stays || !v->name) {
        state->variables = v->next;
        DDD_F_FreeVariable(state, v);
      }
    }
  }
  state->aggregate = attributes;
}
