// Back-end attribute records: defaults, copy and merge, shared tab lists, and the small code conversions.
#include <cstring>

#include "allg/cbo.h"
#include "allg/ctm.h"
#include "ddif/ddp_int.h"

// Keeps the back end's formatting state in attribute records, where a marker value (unset, not
// given, undefined, zero or null) means that nothing was said, so one record can be merged over
// another without losing what the lower one holds. Tab stop lists are shared: records point into
// state->tabLists, which owns them. Table and cell records are linked into the state as soon as
// they exist, so that the release code finds them after an abnormal end. The rest compares
// measures with a tolerance, converts codes to styles and builds the nodes of a page number.
static const char sourceFile[] = "ddif/ddd_attr";

// Zeroing the whole record first leaves null pointers and cleared flags. The measures then get
// DdpUnset32, because 0 is a valid indent or margin and DDD_F_MergeAttr must be able to tell it
// from a measure nobody set.
void DDD_F_InitAttr(BackEndState*, AttrState* a) {
  *a = AttrState{};
  a->unitsPerInch = DdpDefaultUnits;
  int32_t* unset[] = {&a->leftIndent,   &a->firstIndent,  &a->rightIndent,  &a->spaceBefore, &a->spaceAfter,
                      &a->leading,      &a->spacingNum,   &a->spacingDen,   &a->sizeOffset,  &a->sizeRatioNum,
                      &a->sizeRatioDen, &a->topMargin,    &a->leftMargin,   &a->rightMargin, &a->bottomMargin,
                      &a->fontSize,     &a->regionType,   &a->frameWidth,   &a->frameHeight};
  for (int32_t* field : unset) *field = DdpUnset32;
  a->alignment = DdpAlignmentUndefined;
  a->lineValue = DdpNotGiven;
  a->fontNumber = DdpNotGiven;
  a->minFontSize = DdpMinFontSizeStart;
  a->pageNumberStyle = DdpNumberNone;
  a->pageFr = DdpNotGiven;
  a->fnNumberStyle = DdpNumberNone;
}

AttrState* DDD_F_NewAttr(BackEndState* state) {
  auto* attributes = static_cast<AttrState*>(CBO_F_Malloc(state->context, CBO_POS(FacDDD), sizeof(AttrState)));
  if (attributes) DDD_F_InitAttr(state, attributes);
  return attributes;
}

void DDD_F_CopyAttr(BackEndState*, AttrState* to, const AttrState* from, int16_t clear) {
  char* ownName = to->variableName;
  *to = *from;
  // The record owns its variable name and DDD_F_FreeAttr releases it. Taking over the source's
  // pointer would free one name twice and lose the target's own, so that pointer is put back after
  // the structure copy.
  to->variableName = ownName;
  if (!clear) return;
  std::memset(to->flags, 0, sizeof to->flags);
  to->enhancements &= ~AttrEnhDefault;
}

// Returns null so that a caller can clear its pointer in the same statement. Only the variable
// name goes with the record; the tab list stays, since it belongs to state->tabLists and other
// records may point to it.
AttrState* DDD_F_FreeAttr(BackEndState* state, AttrState* attributes) {
  if (!attributes) return nullptr;
  if (attributes->variableName) CBO_F_Free(state->context, attributes->variableName, sourceFile, __LINE__);
  CBO_F_Free(state->context, attributes, sourceFile, __LINE__);
  return nullptr;
}

static void copyDefined(int32_t* to, int32_t from) {
  if (from != DdpUnset32) *to = from;
}

// Lays the values given in one record over another; markers in the source leave the target as it
// was. A nonzero typed also records in the target's flags that font, enhancements or tabs came
// this way. The variable name is not merged.
void DDD_F_MergeAttr(BackEndState*, AttrState* to, const AttrState* from, int16_t typed) {
  copyDefined(&to->unitsPerInch, from->unitsPerInch);
  int32_t AttrState::*measures[] = {
      &AttrState::leftIndent,   &AttrState::firstIndent, &AttrState::rightIndent,  &AttrState::spaceBefore,
      &AttrState::spaceAfter,   &AttrState::leading,     &AttrState::spacingNum,   &AttrState::spacingDen,
      &AttrState::sizeOffset,   &AttrState::sizeRatioNum, &AttrState::sizeRatioDen, &AttrState::topMargin,
      &AttrState::leftMargin,   &AttrState::rightMargin, &AttrState::bottomMargin, &AttrState::frameWidth,
      &AttrState::frameHeight};
  for (auto m : measures) copyDefined(&(to->*m), from->*m);
  if (from->lineValue != DdpNotGiven) to->lineValue = from->lineValue;
  if (from->keepLines != 0) to->keepLines = from->keepLines;
  if (from->alignment != DdpAlignmentUndefined) to->alignment = from->alignment;
  uint8_t typedFont = typed ? AttrTypedFont : 0;
  if (from->fontSize != DdpUnset32) to->fontSize = from->fontSize, to->flags[0] |= typedFont;
  if (from->fontNumber != DdpNotGiven) to->fontNumber = from->fontNumber, to->flags[0] |= typedFont;
  if (from->fontName) to->fontName = from->fontName, to->flags[0] |= typedFont;
  // Bold, italic and the enhancements are combined by OR, so a merge can switch them on but a zero
  // in the source cannot switch them off.
  to->bold = static_cast<int16_t>(to->bold | from->bold);
  to->italic = static_cast<int16_t>(to->italic | from->italic);
  to->enhancements |= from->enhancements;
  if (typed && from->enhancements) to->flags[0] |= AttrTypedEnh;
  // This has to follow the OR above: for a footnote source it replaces the whole combined set,
  // including what the target already had, by the default marker alone.
  if (from->flags[1] & AttrFootnote) to->enhancements = AttrEnhDefault;
  for (int i = 0; i < 3; ++i) to->flags[i] |= from->flags[i];
  if (from->tabs) {
    to->tabs = from->tabs;
    if (typed) to->flags[1] |= AttrTypedTab;
  }
  if (from->regionType != DdpNotGiven) to->regionType = from->regionType;
  if (from->formatText) to->formatText = from->formatText;
  if (from->pageNumberStyle != DdpNumberNone) to->pageNumberStyle = from->pageNumberStyle;
  if (from->pageFormat) to->pageFormat = from->pageFormat;
  if (from->nextPage) to->nextPage = from->nextPage;
  if (from->noPageBreak != 0) to->noPageBreak = from->noPageBreak;
  if (from->fnNumberStyle != DdpNumberNone) to->fnNumberStyle = from->fnNumberStyle;
  if (from->pageFr != DdpNotGiven) to->pageFr = from->pageFr;
  if (from->fnNsc != 0) to->fnNsc = from->fnNsc;
}

// Compares stop by stop in list order, so the same stops in another order count as different. Two
// empty lists are equal, and a list that is only the beginning of the other is not.
bool DDD_F_SameTabs(const DdpTabStop* a, const DdpTabStop* b) {
  if (a == b) return true;
  for (; a && b; a = a->next, b = b->next)
    if (a->position != b->position || a->alignment != b->alignment || a->leader != b->leader) return false;
  return !a && !b;
}

// Gives the current attributes the list collected in state->newTabs. If an equal list is already
// known, the new one is freed and the known one used, so equal settings end up with the same
// pointer.
void DDD_F_ShareTabs(BackEndState* state) {
  AttrState* a = state->attributes;
  DdpTabStop* list = state->newTabs;
  if (!a || !list) return;
  for (DdpTabList* r = state->tabLists; r; r = r->next)
    if (DDD_F_SameTabs(r->stops, list)) {
      state->newTabs = nullptr;
      DDD_F_FreeList(state, list);
      a->tabs = r->stops;
      return;
    }
  auto* r = static_cast<DdpTabList*>(CBO_F_Malloc(state->context, CBO_POS(FacDDD), sizeof(DdpTabList)));
  // Without a record to own it, the list stays in state->newTabs, where DDD_F_ReleaseTables still
  // frees it.
  if (!r) return;
  *r = DdpTabList{state->tabLists, list};
  state->tabLists = r;
  state->newTabs = nullptr;
  a->tabs = list;
}

CtmNode* DDD_F_CopyTree(BackEndState* state, CtmNode* node) {
  // The tree module's deep copy copies blocks with their entries and every subtree.
  return node ? CTM_F_CopyTree(state->context, node) : nullptr;
}

// Orders two measures as -1, 0 or 1, with unset below every set value. Unless exact is set, a
// difference smaller than the tolerance counts as equal: with 50, 100 and 149 give 0, but 100 and
// 150 give -1. Such equality does not carry over: 100 equals 140 and 140 equals 180, yet 100 is
// below 180.
int16_t DDD_F_CompareMeasure(int32_t a, int32_t b, int16_t exact, int32_t tolerance) {
  if (a == b) return 0;
  if (a == DdpUnset32) return -1;
  if (b == DdpUnset32) return 1;
  // Zero is never taken as equal to a small value within the tolerance.
  if (a == 0) return b >= 0 ? -1 : 1;
  if (b == 0) return a >= 0 ? 1 : -1;
  // Widened to 64 bits because the difference of two measures of opposite sign may not fit in 32.
  int64_t difference = static_cast<int64_t>(a) - b;
  if (!exact && (difference < 0 ? -difference : difference) < tolerance) return 0;
  return a > b ? 1 : -1;
}

// Conversions from DDIF enumerations: the code indexes the row, anything else gives the last value.
static int16_t byTable(int32_t code, const int16_t* values, int32_t count, int16_t otherwise) {
  // Codes count from 1 and the row from 0, so code 1 takes values[0]; 0, negative codes and codes
  // beyond count take the fallback.
  return code >= 1 && code <= count ? values[code - 1] : otherwise;
}

int16_t DDD_F_NumberStyle(int32_t code) {
  static const int16_t styles[] = {0, 1, 2, 3, 4, 5};
  return byTable(code, styles, 6, DdpNumberNone);
}

int16_t DDD_F_VarNumberStyle(int32_t code) {
  // The row is not in step with the code: codes 2 and 3 give 2 and 1, codes 4 and 5 give 4 and 3,
  // unlike DDD_F_NumberStyle, where each code gives itself less one.
  static const int16_t styles[] = {0, 2, 1, 4, 3};
  return byTable(code, styles, 5, DdpNumberNone);
}

int16_t DDD_F_PaddingKind(int32_t code) {
  static const int16_t kinds[] = {1, 2, 3};
  // These codes start at 0, hence the shift by one: code 0 gives 1, code 2 gives 3, and anything
  // outside 0 to 2 gives 0.
  return byTable(code + 1, kinds, 3, 0);
}

int16_t DDD_F_LineKind(int32_t code, int32_t flag) {
  static const int16_t kinds[] = {0, 1, 2};
  // A nonzero flag wins over the code and gives 4, the same value as an unknown code.
  return flag ? 4 : byTable(code, kinds, 3, 4);
}

DdpTableRecord* DDD_F_NewTable(BackEndState* state) {
  CnvContext* context = state->context;
  auto* t = static_cast<DdpTableRecord*>(CBO_F_Malloc(context, CBO_POS(FacDDD), sizeof(DdpTableRecord)));
  if (!t) return nullptr;
  *t = DdpTableRecord{state->tables, nullptr, nullptr, nullptr, nullptr, DdpNotGiven, DdpNotGiven, DdpNotGiven,
                      DdpUnset32, DdpUnset32, DdpNotGiven, DdpNotGiven, 0, 0, 0};
  // Linked in before its node is made, so the record is already in reach of DDD_F_ReleaseTables if
  // creating the node ends the run.
  state->tables = t;
  // The alignment starts undefined: the table's attributes set it, or it stays the writer's default.
  t->node = CTM_F_CreateTable(context, nullptr, DdpUnset32, DdpUnset32, DdpUnset32, DdpUnset32, DdpUnset32,
                              DdpUnset32, DdpAlignmentUndefined);
  return t;
}

// Border kind of a cell side that has no rule.
enum : int16_t { BorderNone = 1, BorderDefault = 2 };

// Opens a cell in the table that the current attributes name as their frame; state->attributes
// must not be null, and without a frame the result is null. New cells go to the front, so the list
// runs from the newest to the oldest.
DdpCellRecord* DDD_F_NewCell(BackEndState* state) {
  auto* t = static_cast<DdpTableRecord*>(state->attributes->frame);
  if (!t) return nullptr;
  CnvContext* context = state->context;
  auto* c = static_cast<DdpCellRecord*>(CBO_F_Malloc(context, CBO_POS(FacDDD), sizeof(DdpCellRecord)));
  if (!c) return nullptr;
  *c = DdpCellRecord{t->cells, nullptr, nullptr, nullptr, DdpNotGiven, DdpNotGiven, DdpNotGiven, DdpNotGiven,
                     DdpNotGiven, 0, 0};
  t->cells = c;
  c->serial = ++t->cellsOpened;
  c->node = CTM_F_CreateCell(context, nullptr, 0, DdpNotGiven, DdpUnset32, DdpUnset32, DdpUnset32, DdpUnset32,
                             DdpUnset32, DdpUnset32, DdpUnset32, BorderDefault, BorderDefault, BorderDefault,
                             BorderDefault, 0);
  return c;
}

// Clears only what belongs to a paragraph, together with the list state; font, tabs, page margins
// and the spacing ratio carry on into the next one.
void DDD_F_ResetParagraph(BackEndState* state) {
  AttrState* a = state->attributes;
  for (int32_t* m : {&a->leftIndent, &a->firstIndent, &a->rightIndent, &a->spaceBefore, &a->spaceAfter, &a->leading})
    *m = DdpUnset32;
  a->alignment = DdpAlignmentUndefined;
  a->keepLines = 0;
  a->lineValue = DdpNotGiven;
  state->listState = 0;
}

// Entries of the page number nodes, in their order.
enum : int32_t { PartText1, PartHeaderNumber, PartText2, PartPageNumber, PartResult, PartCount };

// A Text node with a copy of part of a template into an entry of the parts block, when the part is not empty.
static void templateText(BackEndState* state, CtmNode* parts, int32_t entry, const char* text, size_t length) {
  if (!length) return;
  CnvContext* context = state->context;
  CTM_F_EntryBlock(context, parts, CTM_F_CreateTextCopyN(context, text, static_cast<int32_t>(length)), entry);
}

// The text between the first and the last '#', every further '#' a blank.
static void middleText(BackEndState* state, CtmNode* parts, const char* text, size_t length) {
  if (!length) return;
  CnvContext* context = state->context;
  CtmNode* node = CTM_F_CreateTextCopyN(context, text, static_cast<int32_t>(length));
  if (!node) return;
  CTM_F_EntryBlock(context, parts, node, PartText2);
  auto* t = static_cast<CtmText*>(CTM_F_Object(context, node));
  // The blanks are written into the node's own bytes, so this goes ahead only when the node is
  // flagged as owning its text.
  if (!t || !(t->flags & CtmTextOwned)) return;
  auto* bytes = const_cast<char*>(t->text);
  for (int32_t i = 0; i < t->length; ++i)
    if (bytes[i] == '#') bytes[i] = ' ';
}

// Builds the page number from a template in which the last '#' is the page number and an earlier
// first '#' the header level number. "Page #-#." gives "Page ", the header number, "-" and the
// page number, with "." in the page number's subtree. With no '#' the whole template precedes the
// page number.
CtmNode* DDD_F_PageNumberNodes(BackEndState* state, const char* pageTemplate, int16_t style) {
  CnvContext* context = state->context;
  if (style == DdpNumberNone) style = CtmNumArabic;
  // Every part goes to its entry of one block as it is made, so that an abnormal end finds it there.
  CtmNode* parts = CTM_F_CreateBlock(context, CtmBlkCompound);
  if (!parts) return state->result;
  state->looseBlock = parts;
  // Setting the last entry first brings all entries into being, so the parts placed later find
  // their entry in place.
  CTM_F_EntryBlock(context, parts, nullptr, PartCount - 1);
  CtmNode* pageNumber = CTM_F_CreateVarRef(context, nullptr, 0, CtmVarPageNumber, style, 1);
  CTM_F_EntryBlock(context, parts, pageNumber, PartPageNumber);
  if (pageTemplate && *pageTemplate) {
    size_t length = std::strlen(pageTemplate);
    const char* last = std::strrchr(pageTemplate, '#');
    if (!last) {
      templateText(state, parts, PartText1, pageTemplate, length);
    } else {
      size_t after = length - static_cast<size_t>(last + 1 - pageTemplate);
      if (after && pageNumber)
        CTM_F_EntrySubTree(context, pageNumber, CTM_F_CreateTextCopyN(context, last + 1, static_cast<int32_t>(after)));
      size_t rest = static_cast<size_t>(last - pageTemplate);
      // The search covers only the text before the last '#', so a template with a single '#' gets
      // no header number.
      const char* first = static_cast<const char*>(std::memchr(pageTemplate, '#', rest));
      if (!first) {
        templateText(state, parts, PartText1, pageTemplate, rest);
      } else {
        templateText(state, parts, PartText1, pageTemplate, static_cast<size_t>(first - pageTemplate));
        CTM_F_EntryBlock(context, parts, CTM_F_CreateVarRef(context, nullptr, 0, CtmVarHeaderLevelNumber, style, 1),
                         PartHeaderNumber);
        middleText(state, parts, first + 1, rest - static_cast<size_t>(first + 1 - pageTemplate));
      }
    }
  }
  // From here on nothing is allocated: the result field joins the parts, and empty entries go.
  state->looseBlock = nullptr;
  // state->result is not cleared here although the returned tree now contains it, so the caller
  // must not treat the two as separate trees.
  CTM_F_EntryBlock(context, parts, state->result, PartResult);
  // Runs from the end because deleting an entry moves the later ones down; the indexes still to be
  // tested stay valid.
  for (int32_t i = PartCount - 1; i >= 0; --i)
    if (!CTM_F_BlockElement(context, parts, i)) CTM_F_DeleteBlockEntry(context, parts, i);
  if (CTM_F_BlockLength(context, parts) != 1) return parts;
  CtmNode* only = CTM_F_BlockElement(context, parts, 0);
  // The entry is taken out before the block is disposed of, otherwise the node to be returned
  // would go with it.
  CTM_F_DeleteBlockEntry(context, parts, 0);
  CTM_F_DisposeTree(context, parts);
  return only;
}

void DDD_F_CopyVarValue(BackEndState* state, CtmNode* to, const CtmNode* from) {
  CnvContext* context = state->context;
  if (CTM_F_Opcode(context, to) != CtmOpVarRef || CTM_F_Opcode(context, from) != CtmOpVarRef) return;
  auto* t = static_cast<CtmVarRef*>(to->object);
  auto* f = static_cast<const CtmVarRef*>(from->object);
  t->standardVariable = f->standardVariable;
  t->value = f->value;
  t->numberingStyle = f->numberingStyle;
}
