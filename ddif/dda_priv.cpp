// Private attributes of segments and types: region type, footnote numbering, and the table model.
#include <cstring>

#include "allg/cbo.h"
#include "allg/ctm.h"
#include "ddif/ddp_int.h"
#include "platform/cda/ddv.h"

static const char sourceFile[] = "ddif/dda_priv";

// The value of an element when its kind is kind; false for a missing or misfitting kind or value.
static bool valueOfKind(BackEndState* state, int32_t kind) {
  if (!DDA_F_GetLong(state, DdifItemPrivateKind) || state->number != kind) return false;
  return DDA_F_GetLong(state, DdifItemPrivateValue) != 0;
}

static int32_t converted(BackEndState* state) { return DDA_F_Convert(state->number, DDA_F_LayoutUnits(state)); }

// Table attributes after the table was opened in the same list; false for a name that is not one.
static bool tableAttribute(BackEndState* state, DdpTableRecord* t, CtmTable* o, const char* name, uint32_t length) {
  auto is = [&](const char* known) { return DDD_F_SameName(known, name, length) != 0; };
  struct Field {
    const char* name;
    int32_t DdpTableRecord::*field;
    bool convert;
  };
  static const Field fields[] = {
      // name                     record field                      converted
      {DdifPrivPresent_Nrows, &DdpTableRecord::rows, false},
      {DdifPrivPresent_Ncols, &DdpTableRecord::columns, false},
      {DdifPrivPresent_TFlag, &DdpTableRecord::tableFlag, false},
      {DdifPrivPresent_PadH, &DdpTableRecord::paddingHeight, true},
      {DdifPrivPresent_PadW, &DdpTableRecord::paddingWidth, true},
      {DdifPrivPresent_RuleCode, &DdpTableRecord::ruleCode, false},
      {DdifPrivPresent_Fill, &DdpTableRecord::fill, false},
  };
  for (const Field& f : fields) {
    if (!is(f.name)) continue;
    if (valueOfKind(state, DdifPrivateInteger)) t->*f.field = f.convert ? converted(state) : state->number;
    return true;
  }
  bool indent = is(DdifPrivPresent_Indent) || is(DdifPrivPresent_Hspace);
  bool known = indent || is(DdifPrivPresent_Align) || is(DdifPrivPresent_SpAbove) || is(DdifPrivPresent_SpBelow) ||
               is(DdifPrivPresent_Vspace);
  if (!known) return false;
  if (!o || !valueOfKind(state, DdifPrivateInteger)) return true;
  if (is(DdifPrivPresent_Align)) {
    o->alignment = DDD_F_LineKind(state->number, 0);
  } else if (indent) {
    o->indent = converted(state);
    // The width left to the table is that of the galley it stands in; without one it stays unset.
    const DdpGalley* g = state->currentGalley ? state->currentGalley->galley : nullptr;
    bool width = g && g->x1 != DdpUnset32 && g->x2 != DdpUnset32;
    o->value4 = width ? g->x2 - g->x1 - o->indent : DdpUnset32;
  } else {
    int32_t value = converted(state);
    if (!is(DdifPrivPresent_SpBelow)) o->spaceAbove = value;
    if (!is(DdifPrivPresent_SpAbove)) o->spaceBelow = value;
  }
  return true;
}

enum : int32_t { FirstCountedRows = 128 };

// The counter of a row, the counters growing to take it in; null for a row no Cell can number, or when
// there is no memory for it.
static int16_t* rowCounter(BackEndState* state, DdpTableRecord* t, int32_t row) {
  if (!t || row < 0 || row >= DdpTableRows) return nullptr;
  if (row >= t->countedRows) {
    int32_t rows = t->countedRows ? t->countedRows : FirstCountedRows;
    while (rows <= row) rows *= 2;
    if (rows > DdpTableRows) rows = DdpTableRows;
    auto* grown = static_cast<int16_t*>(CBO_F_Realloc(state->context, t->rowCounts,
                                                      static_cast<uint32_t>(rows) * sizeof(int16_t), sourceFile, __LINE__));
    if (!grown) return nullptr;
    std::memset(grown + t->countedRows, 0, static_cast<size_t>(rows - t->countedRows) * sizeof(int16_t));
    t->rowCounts = grown;
    t->countedRows = rows;
  }
  return t->rowCounts + row;
}

// Cell attributes after the cell was opened in the same list.
static void cellAttribute(BackEndState* state, DdpCellRecord* c, CtmCell* o, const char* name, uint32_t length) {
  auto is = [&](const char* known) { return DDD_F_SameName(known, name, length) != 0; };
  if (!valueOfKind(state, DdifPrivateInteger)) return;
  int32_t value = state->number;
  if (is(DdifPrivPresent_CFlag)) {
    c->cellFlags = value;
  } else if (is(DdifPrivPresent_StartRow)) {
    c->startRow = value - 1;
  } else if (is(DdifPrivPresent_StartCol)) {
    c->startColumn = value;
  } else if (is(DdifPrivPresent_EndCol)) {
    c->endColumn = value;
  } else if (!o) {
    return;
  } else if (is(DdifPrivVNDR_CE_FRM)) {
    o->borderTop = (value & 1) ? 2 : 1;
    o->borderLeft = (value & 2) ? 2 : 1;
    o->borderRight = (value & 4) ? 2 : 1;
    o->borderBottom = (value & 8) ? 2 : 1;
  } else if (is(DdifPrivPresent_BaseH)) {
    o->minHeight = converted(state);
    o->maxHeight = DdpUnset32;
  } else if (is(DdifPrivPresent_BaseW)) {
    o->width = converted(state);
    c->width = value;
  } else if (is(DdifPrivPresent_RowNum)) {
    // A row no Cell can number leaves the column not given and changes no counter.
    int16_t* counter = rowCounter(state, static_cast<DdpTableRecord*>(state->attributes->frame), value - 1);
    o->row = static_cast<int16_t>(value - 1);
    if (counter) o->column = (*counter)++;
  } else if (is(DdifPrivVNDR_CE_TRT)) {
    o->borderTop = static_cast<int16_t>(value);
  } else if (is(DdifPrivVNDR_CE_BRT)) {
    o->borderBottom = static_cast<int16_t>(value);
  } else if (is(DdifPrivVNDR_CE_LRT)) {
    o->borderLeft = static_cast<int16_t>(value);
  } else if (is(DdifPrivVNDR_CE_RRT)) {
    o->borderRight = static_cast<int16_t>(value);
  }
}

// A cell that spans columns, or continues from the row above, gives its column back to the next cell.
static void giveColumnBack(BackEndState* state, DdpCellRecord* c, CtmCell* o) {
  if (!c || !o || o->column == DdpNotGiven) return;
  bool spans = c->startColumn != DdpNotGiven && c->endColumn != DdpNotGiven && c->startColumn != c->endColumn;
  bool continued = c->startRow != DdpNotGiven && c->startRow != o->row;
  if (!spans && !continued) return;
  int16_t* counter = rowCounter(state, static_cast<DdpTableRecord*>(state->attributes->frame), o->row);
  if (!counter) return;
  --*counter;
  --o->column;
}

void DDA_F_ReadPrivate(BackEndState* state, uint32_t listItem) {
  CdaHandle owner = state->aggregate;
  AttrState* a = state->attributes;
  // The table and the cell opened in this list: their attributes act only after them, in the same list.
  DdpTableRecord* table = nullptr;
  CtmTable* tableObject = nullptr;
  DdpCellRecord* cell = nullptr;
  CtmCell* cellObject = nullptr;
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
      if (is(DdifPrivPresent_IsTable) || is(DdifPrivPresent_IsTableJoin)) {
        if (!valueOfKind(state, DdifPrivateInteger)) continue;
        table = DDD_F_NewTable(state);
        if (!table) continue;
        a->frame = table;
        a->flags[2] |= AttrTbl;
        tableObject = table->node ? static_cast<CtmTable*>(CTM_F_Object(state->context, table->node)) : nullptr;
        DDD_F_ResetParagraph(state);
        continue;
      }
      if ((a->flags[2] & AttrTbl) && table && tableAttribute(state, table, tableObject, name, length)) continue;
      if (is(DdifPrivPresent_IsCell) || is(DdifPrivPresent_IsCellJoin)) {
        if (!valueOfKind(state, DdifPrivateInteger)) continue;
        // Without a table to belong to, no cell is made, and the cell attributes after it are passed over.
        cell = DDD_F_NewCell(state);
        if (!cell) continue;
        a->cell = cell;
        cellObject = cell->node ? static_cast<CtmCell*>(CTM_F_Object(state->context, cell->node)) : nullptr;
        continue;
      }
      if (cell) cellAttribute(state, cell, cellObject, name, length);
    }
  }
  giveColumnBack(state, cell, cellObject);
  state->aggregate = owner;
}
