// Private attributes of segments and types: region type, footnote numbering, and the table model.
#include <cstring>

#include "allg/cbo.h"
#include "allg/ctm.h"
#include "ddif/ddp_int.h"
#include "platform/cda/ddv.h"

// The value of an element when its kind is kind; false for a missing or misfitting kind or value.
static bool valueOfKind(BackEndState* state, int32_t kind) {
  if (!DDA_F_GetLong(state, DdifItemPrivateKind) || state->number != kind) return false;
  return DDA_F_GetLong(state, DdifItemPrivateValue) != 0;
}

void DDA_F_ReadPrivate(BackEndState* state, uint32_t listItem) {
  CdaHandle owner = state->aggregate;
  AttrState* a = state->attributes;
  if (DDA_F_LocateAggregate(state, listItem)) {
    for (; state->aggregate; DDA_F_NextAggregate(state)) {
      if (!DDA_F_GetString(state, DdifItemPrivateName)) continue;
      const char* name = state->value;
      uint32_t length = state->length;
      auto is = [&](const char* known) { return DDD_F_SameName(known, name, length) != 0; };
      bool typeLevel = is(DdifPrivWrite_TR_TYP) || is(DdifPrivWrite_FN_NSTY) || is(DdifPrivWrite_FN_NSC);
      if (typeLevel) {
        if (!valueOfKind(state, DdifPrivateInteger)) continue;
        if (is(DdifPrivWrite_TR_TYP))
          a->regionType = state->number;
        else if (is(DdifPrivWrite_FN_NSTY))
          a->fnNumberStyle = DDD_F_NumberStyle(state->number);
        else
          a->fnNsc = DDD_F_PaddingKind(state->number);
        continue;
      }
      // A type's own list says nothing of tables.
      if (state->typeDefinition) continue;
    }
  }
  state->aggregate = owner;
}
