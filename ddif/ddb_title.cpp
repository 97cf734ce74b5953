// Pre-pass: title and footnote definitions built by a nested pass over their subtrees, and the footnote mark.
#include <cstdio>
#include <cstring>

#include "allg/cbo.h"
#include "allg/cms.h"
#include "allg/ctm.h"
#include "ddif/ddb_int.h"
#include "ddif/ddx.h"
#include "ddif/ddb_cont.h"
#include "ddif/ddi.h"
#include "ddif/ddu.h"

// Builds the DDIF type definitions for titles and footnotes, and places a footnote's reference
// mark. A title's text is gathered in two walks over the same subtree: the first sizes a list of
// pieces, the second fills them. The two definition functions share one frame: they park the
// builder's position in a copy, clear it, run the nested pass with subPass set, insert the new
// type behind lastTypeDef and restore the position. The nested pass collects attributes through
// calls on the builder and returns nothing itself. Moving the mark works on the tree alone and
// needs no builder.
static const char sourceFile[] = "ddif/ddb_title";

extern const CmsMessage DDB__ParAlgn;
extern const CmsMessage DDB__EnhCd;

// Kinds of title pieces: text after the last variable, a variable name, text before a variable.
enum : int16_t { PieceTrailing = 0, PieceVariable = 1, PieceLiteral = 2 };
// Room of a variable's name in a title piece, and the most text one piece keeps.
enum : int32_t { VariableNameRoom = 32, MostTitlePieceText = 65536 };
enum : uint32_t { DdifAlignLeft = 1, DdifAlignRight = 3, DdifAlignCentred = 2, DdifAlignJustified = 4 };
enum : uint32_t { KeepWithNextValue = 2 };

// ---- Builder save and restore ----

DdifBuilder* DDB_F_SaveBuilder(FrontEndState* s) {
  // The result is stored in savedBuilder even when it is null; DDB_F_RestoreBuilder then copies
  // nothing back and frees nothing.
  DdifBuilder* saved = DDI_F_NewBuilder(s->context);
  if (saved && s->builder) *saved = *s->builder;
  s->savedBuilder = saved;
  return saved;
}

// Copies back the fields that describe where the builder stood. lastTypeDef is not among them, so
// definitions inserted since the save stay at the end of the type list. outerSaved is the
// savedBuilder value from before the save, which lets nested saves unwind in reverse order.
void DDB_F_RestoreBuilder(FrontEndState* s, DdifBuilder* saved, DdifBuilder* outerSaved) {
  DdifBuilder* b = s->builder;
  if (saved && b) {
    b->current = saved->current;
    b->currentType = saved->currentType;
    b->currentItem = saved->currentItem;
    b->currentAttributes = saved->currentAttributes;
    b->lastVariable = saved->lastVariable;
    b->currentAlignment = saved->currentAlignment;
    b->currentParagraph = saved->currentParagraph;
    b->renditionIndex = saved->renditionIndex;
  }
  // The copy shares the builder's lists: only the record itself is released.
  if (saved) CBO_F_Free(s->context, saved, sourceFile, __LINE__);
  s->savedBuilder = outerSaved;
}

// Clears both places that carry a result: the pre-pass list value and the builder's current
// aggregate.
void DDB_F_ResetBuilder(FrontEndState* s) {
  s->prePassList = 0;
  if (s->builder) DDI_F_ForgetCurrent(s->builder);
}

// ---- Title text ----

static TitlePiece* newPiece(CnvContext* context, TitlePiece** list, TitlePiece** last, int16_t kind) {
  auto* p = static_cast<TitlePiece*>(CBO_F_Malloc(context, CBO_POS(FacDDB), sizeof(TitlePiece)));
  // On failure the list and its tail are unchanged, so a caller has to test for null before it
  // sets a length.
  if (!p) return nullptr;
  *p = TitlePiece{};
  p->kind = kind;
  if (*last)
    (*last)->next = p;
  else
    *list = p;
  *last = p;
  return p;
}

// Other variables get no piece of their own, so the text before and after them runs together in
// one piece.
static bool titleVariable(const CtmNode* n) {
  const auto* v = n->opcode == CtmOpVarRef ? static_cast<const CtmVarRef*>(n->object) : nullptr;
  return v && (v->standardVariable == CtmVarHeaderLevelNumber || v->standardVariable == CtmVarPageNumber);
}

// A missing text object, null text and a length of zero or less count as 0, so callers can add the
// result unchecked.
static int32_t textLength(const CtmNode* n) {
  const auto* t = static_cast<const CtmText*>(n->object);
  return t && t->text && t->length > 0 ? t->length : 0;
}

// Builds the pieces with their lengths but without text. Texts A and B, a page number and text C
// give three pieces: a literal for A and B together, a variable, and a trailing piece for C.
static void measureTitle(CnvContext* context, CtmNode* node, TitlePiece** list) {
  TitlePiece* last = nullptr;
  DduWalk walk{};
  DDU_F_WalkPush(context, &walk, node);
  while (CtmNode* n = DDU_F_WalkPop(&walk)) {
    if (n->opcode == CtmOpText) {
      TitlePiece* p = last && last->kind == PieceTrailing ? last : newPiece(context, list, &last, PieceTrailing);
      int32_t add = textLength(n);
      // Compares with the room left instead of adding first, so the sum cannot overflow: with
      // 65000 counted and 1000 to come, only 536 are left and the length becomes 65536.
      if (p) p->length = add > MostTitlePieceText - p->length ? MostTitlePieceText : p->length + add;
    } else if (titleVariable(n)) {
      // Text counts as trailing until a variable follows it; from then on it is a literal.
      if (last && last->kind == PieceTrailing) last->kind = PieceLiteral;
      // The name is not known yet, so its full room is reserved; fillTitle puts the real length in
      // later.
      if (TitlePiece* p = newPiece(context, list, &last, PieceVariable)) p->length = VariableNameRoom;
    }
    DDU_F_WalkChildren(context, &walk, n);
  }
  DDU_F_WalkFree(context, &walk);
}

// The cursor starts before the first piece, so a title that opens with a variable names its first piece.
static void fillTitle(FrontEndState* s, CtmNode* node, TitlePiece* list) {
  CnvContext* context = s->context;
  TitlePiece* cursor = nullptr;
  DduWalk walk{};
  DDU_F_WalkPush(context, &walk, node);
  // This walk must visit the nodes in the same order as measureTitle, because order alone ties a
  // text to the piece measured for it.
  while (CtmNode* n = DDU_F_WalkPop(&walk)) {
    if (n->opcode == CtmOpText) {
      if (!cursor) cursor = list;
      // After a variable the cursor still rests on the variable's piece; the text that follows
      // belongs to the next one.
      if (cursor && cursor->kind == PieceVariable) cursor = cursor->next;
      if (cursor && cursor->kind != PieceVariable && cursor->text) {
        // Marks text that stands before a variable; trailing text is not marked.
        if (cursor->kind == PieceLiteral) DDB_F_OwnRecord(s, n)->inTitle = 1;
        const auto* t = static_cast<const CtmText*>(n->object);
        // Room is the measured length less what earlier text nodes filled. Text beyond the cap is
        // cut here; the terminator still fits, since each buffer has one byte more than its
        // length.
        int32_t room = cursor->length - static_cast<int32_t>(cursor->position - cursor->text);
        int32_t count = textLength(n) < room ? textLength(n) : room;
        if (count > 0) std::memcpy(cursor->position, t->text, static_cast<size_t>(count));
        cursor->position += count;
        *cursor->position = '\0';
      }
    } else if (titleVariable(n)) {
      // The search starts behind the cursor, so the second of two adjacent variables finds its own
      // piece instead of overwriting the first.
      TitlePiece* p = cursor ? cursor->next : list;
      while (p && p->kind != PieceVariable) p = p->next;
      if (p && p->text) {
        const auto* v = static_cast<const CtmVarRef*>(n->object);
        if (v->standardVariable == CtmVarHeaderLevelNumber)
          std::snprintf(p->text, static_cast<size_t>(p->length) + 1, DdifPatternTitleType,
                        static_cast<unsigned long>(static_cast<uint32_t>(v->value)));
        else
          std::snprintf(p->text, static_cast<size_t>(p->length) + 1, "%s", DdifNamePage);
        // Replaces the reserved 32 with what was written; a longer name has been cut to 32
        // characters.
        p->length = static_cast<int32_t>(std::strlen(p->text));
        p->position = p->text + p->length;
        cursor = p;
      }
    }
    DDU_F_WalkChildren(context, &walk, n);
  }
  DDU_F_WalkFree(context, &walk);
}

// The caller owns the list and releases it with DDU_F_FreeTitle. A null node, or a subtree without
// text nodes and title variables, gives an empty list.
void DDU_F_CollectTitle(FrontEndState* s, CtmNode* node, TitlePiece** list) {
  *list = nullptr;
  if (!node) return;
  CnvContext* context = s->context;
  measureTitle(context, node, list);
  // Buffers can be allocated only now, when the lengths are final. A piece whose buffer fails
  // stays in the list with null text, and fillTitle passes over it.
  for (TitlePiece* p = *list; p; p = p->next) {
    p->text = static_cast<char*>(CBO_F_Malloc(context, CBO_POS(FacDDB), static_cast<uint32_t>(p->length) + 1));
    if (p->text) p->text[0] = '\0';
    p->position = p->text;
  }
  fillTitle(s, node, *list);
}

void DDU_F_FreeTitle(CnvContext* context, TitlePiece* list) {
  while (list) {
    // Read before the piece is freed, since the link lies inside it.
    TitlePiece* next = list->next;
    if (list->text) CBO_F_Free(context, list->text, sourceFile, __LINE__);
    CBO_F_Free(context, list, sourceFile, __LINE__);
    list = next;
  }
}

// ---- The title pass ----

static int32_t centipoints(int32_t v) { return v / 10; }

// CtmMissing32 marks a measure the paragraph does not give, and no call is made for it. The others
// are divided by ten with the remainder dropped: 12345 becomes 1234.
static void paragraphMeasures(FrontEndState* s, CtmNode* node, const NodeRecord* r) {
  DdifBuilder* b = s->builder;
  const auto* p = static_cast<const CtmParagraph*>(node->object);
  if (!p) return;
  if (p->rightIndent != CtmMissing32) DDI_F_RightIndent(b, centipoints(p->rightIndent));
  if (p->leftIndent != CtmMissing32) DDI_F_LeftIndent(b, centipoints(p->leftIndent));
  if (p->firstIndent != CtmMissing32) DDI_F_FirstIndent(b, centipoints(p->firstIndent));
  if (p->leading != CtmMissing32 && r->attributes)
    DDI_F_LineSpacing(b, r->attributes, centipoints(p->leading), (p->flags & CtmParaAutoLeading) ? 1 : 0);
  if (p->spaceBefore != CtmMissing32) DDI_F_SpaceAbove(b, centipoints(p->spaceBefore));
  if (p->spaceAfter != CtmMissing32) DDI_F_SpaceBelow(b, centipoints(p->spaceAfter));
  if (p->flags & CtmParaKeep) DDI_F_KeepWithNext(b, KeepWithNextValue);
  switch (p->alignment) {
    case CtmAlignLeft: DDI_F_Alignment(b, DdifAlignLeft); break;
    case CtmAlignRight: DDI_F_Alignment(b, DdifAlignRight); break;
    case CtmAlignCentred: DDI_F_Alignment(b, DdifAlignCentred); break;
    case CtmAlignJustified: DDI_F_Alignment(b, DdifAlignJustified); break;
    // An alignment outside the four above ends the method, so the text attributes below are not
    // set for it either.
    default: return;
  }
  if (s->subPass == SubPassTitles && r->attributes) DDI_F_TextAttributes(b, r->attributes);
}


// 1 when the code is one the passes know, whether or not it gave a rendition.
int16_t DDB_F_EnhancementRenditions(FrontEndState* s, int16_t code) {
  // Codes with a direct rendition are settled by the lookup; the switch sees what remains. A
  // result of 0 makes both passes signal DDB__EnhCd.
  DdifBuilder* b = s->builder;
  uint32_t rendition = 0;
  if (DDB_F_Rendition(code, &rendition)) {
    DDI_F_AddRendition(b, rendition);
    return 1;
  }
  switch (code) {
    // Case changes are known codes without a rendition; returning 1 keeps them from being
    // reported.
    case CtmEnhLowerCase:
    case CtmEnhCapitals:
    case CtmEnhSmallCapitals: return 1;
    case CtmEnhSubscript: DDI_F_ScriptPosition(b, ScriptSubscript); return 1;
    case CtmEnhSuperscript: DDI_F_ScriptPosition(b, ScriptSuperscript); return 1;
    case CtmEnhHidden:
      // The comparison is exact, capitals included. With hiddenText null or another word nothing
      // is added, yet the code still counts as known.
      if (s->hiddenText && std::strcmp(s->hiddenText, "CONCEALED") == 0) DDI_F_AddRendition(b, DdifRendConcealed);
      if (s->hiddenText && std::strcmp(s->hiddenText, "MARK") == 0) DDI_F_MarkText(b);
      return 1;
    default: return 0;
  }
}

static void titleNode(FrontEndState* s, CtmNode* node, int32_t depth);

static void titleChain(FrontEndState* s, CtmNode* node, int32_t depth) {
  // Nodes from DdbNestedPassDepth on are skipped, which bounds the recursion on very deep trees.
  if (node && depth < DdbNestedPassDepth) titleNode(s, node, depth + 1);
}

static void titleNode(FrontEndState* s, CtmNode* node, int32_t depth) {
  // Returns before the subtree is entered; a variable's part of the title comes from the pieces
  // instead.
  if (node->opcode == CtmOpVarRef) return;
  // The subtree goes first, so the calls of an outer node reach the builder after those of the
  // nodes inside it.
  titleChain(s, node->subTree, depth);
  const NodeRecord* r = DDB_F_NodeRecord(s, node);
  DdifBuilder* b = s->builder;
  switch (node->opcode) {
    case CtmOpParagraph:
      if (r && (s->subPass == SubPassTitles || s->subPass == SubPassFootnotes)) paragraphMeasures(s, node, r);
      break;
    case CtmOpBlock:
      if (CTM_F_BlockOpcode(s->context, node) != CtmBlkCompound) break;
      s->prePassList = 0;
      for (int32_t i = 0; i < CTM_F_BlockLength(s->context, node); ++i)
        if (CtmNode* entry = CTM_F_BlockElement(s->context, node, i)) titleChain(s, entry, depth);
      break;
    case CtmOpFont:
      if (r && r->paragraph && r->attributes) DDI_F_TextAttributes(b, r->attributes);
      break;
    case CtmOpCharSet:
      if (r && r->paragraph && r->font && r->attributes) DDI_F_TextAttributes(b, r->attributes);
      break;
    case CtmOpEnhancement: {
      int16_t code = node->object ? static_cast<const CtmEnhancement*>(node->object)->code : static_cast<int16_t>(CtmMissing16);
      if (!DDB_F_EnhancementRenditions(s, code)) CMS_F_Signal(s->context, &DDB__EnhCd, static_cast<int>(code));
      break;
    }
    default: break;
  }
}

void DDB_F_TitleNode(FrontEndState* s, CtmNode* node) {
  if (node && s->builder) titleNode(s, node, 0);
}

// ---- Title and footnote definitions ----

static void insertTypeDef(DdifBuilder* b, CdaHandle type) {
  // lastTypeDef is the tail of the definition list: a new type goes behind it and becomes the
  // tail. A zero handle must not replace it, or the next insertion would lose its place.
  if (!type) return;
  DDI_F_InsertHandle(b, type, b->lastTypeDef);
  b->lastTypeDef = type;
}

void DDB_F_TitleDefinition(CtmNode* node, FrontEndState* s) {
  DdifBuilder* b = s->builder;
  const auto* h = static_cast<const CtmHeaderLevel*>(node->object);
  // Level 0, negative levels and those from 32 have no bit of their own: they get no definition.
  if (!b || !h || h->level < DdbFirstTitleLevel || h->level > DdbLastTitleLevel) return;
  // Level 1 takes bit 0; level 3 gives 1u << 2, which is 4. A level whose bit is already set
  // returns on the next line, so the first header of a level shapes its definition.
  uint32_t bit = 1u << (h->level - 1);
  if (s->headerLevelsSeen & bit) return;
  s->headerLevelsSeen |= bit;
  TitlePiece* pieces = nullptr;
  // The list is captured by reference: it is still null here and is filled on the next line. This
  // is the one place that frees it.
  auto heldPieces = DDX_F_Hold([&] { DDU_F_FreeTitle(s->context, pieces); });
  DDU_F_CollectTitle(s, node->subTree, &pieces);
  // Must be read before DDB_F_SaveBuilder, which overwrites savedBuilder.
  DdifBuilder* outer = s->savedBuilder;
  int32_t outerSubPass = s->subPass;
  DdifBuilder* saved = DDB_F_SaveBuilder(s);
  // Covers the stretch in which the builder holds the nested state. keep() has to come before the
  // explicit restore below, since running both would free the saved record twice.
  auto held = DDX_F_Hold([&] { DDB_F_RestoreBuilder(s, saved, outer); });
  DDB_F_ResetBuilder(s);
  uint32_t level = static_cast<uint32_t>(h->level);
  // Called twice for one level: this call, without text, gives the handle before the nested pass,
  // and the second adds the pieces.
  CdaHandle type = DDI_F_TitleDefinition(b, level, nullptr);
  s->subPass = SubPassTitles;
  DDB_F_TitleNode(s, node->subTree);
  DDI_F_TitleDefinition(b, level, pieces);
  insertTypeDef(b, type);
  held.keep();
  DDB_F_RestoreBuilder(s, saved, outer);
  s->subPass = outerSubPass;
  // Drops what the nested pass left, so that the surrounding pass does not take it for a result of
  // its own.
  s->prePassList = 0;
}

void DDB_F_FootnoteDefinition(CtmNode* node, FrontEndState* s) {
  DdifBuilder* b = s->builder;
  if (!(s->flags & FlagFootnoteDefinitionPending) || !b) return;
  // Cleared before the work begins, so later footnotes return at the test above while the flag
  // stays clear.
  s->flags &= static_cast<uint16_t>(~FlagFootnoteDefinitionPending);
  // Inserted before the footnote type itself, so it stands ahead of it in the list.
  insertTypeDef(b, DDI_F_TypeDefinition(b, DdifNameFootnoteVars, DdifNameFlowBody, DdifNameClassText, 0, nullptr,
                                        DdifNameFootnotePage, DdifNameFootnote, 1));
  DdifBuilder* outer = s->savedBuilder;
  int32_t outerSubPass = s->subPass;
  DdifBuilder* saved = DDB_F_SaveBuilder(s);
  auto held = DDX_F_Hold([&] { DDB_F_RestoreBuilder(s, saved, outer); });
  DDB_F_ResetBuilder(s);
  CdaHandle type = DDI_F_FootnoteDefinition(b);
  s->subPass = SubPassFootnotes;
  DDB_F_TitleNode(s, node->subTree);
  insertTypeDef(b, type);
  held.keep();
  DDB_F_RestoreBuilder(s, saved, outer);
  s->subPass = outerSubPass;
  s->prePassList = 0;
}

// ---- The footnote's reference mark ----

static bool isAncestor(const CtmNode* ancestor, const CtmNode* node) {
  // A node counts as its own ancestor. The step limit ends the climb on a looping or overlong
  // chain, and the answer is then false.
  for (int32_t steps = 0; node && steps <= DdbMaxNesting; node = node->superTree, ++steps)
    if (node == ancestor) return true;
  return false;
}

// Takes a node out of its place: an emptied block entry goes, a SubTree slot is cleared.
static void takeOut(CnvContext* context, CtmNode* node) {
  int32_t index = CtmNotInBlock;
  CtmNode* parent = CTM_F_BlockSuperTree(context, node, &index);
  if (!parent) return;
  if (parent->opcode == CtmOpBlock && index != CtmNotInBlock) {
    // The slot is set to null before the entry is deleted, so the deletion no longer finds the
    // node in it.
    CTM_F_EntryBlock(context, parent, nullptr, index);
    CTM_F_DeleteBlockEntry(context, parent, index);
  } else {
    CTM_F_EntrySubTree(context, parent, nullptr);
  }
  CTM_F_UpdateSuperTree(context, node, nullptr, CtmNotInBlock);
}

// Takes the first paragraph and the first reference mark in walk order and puts the mark directly
// before the paragraph. When either is missing the tree stays as it is.
void DDB_F_MoveFootnoteMark(FrontEndState* s, CtmNode* footnote) {
  CnvContext* context = s->context;
  CtmNode* paragraph = nullptr;
  CtmNode* mark = nullptr;
  DduWalk walk{};
  DDU_F_WalkPush(context, &walk, footnote->subTree);
  while (CtmNode* n = DDU_F_WalkPop(&walk)) {
    if (!paragraph && n->opcode == CtmOpParagraph) paragraph = n;
    if (!mark && n->annotation && CTM_F_GetGroup(context, n) == CtmGrpFootnoteReference) mark = n;
    if (paragraph && mark) break;
    DDU_F_WalkChildren(context, &walk, n);
  }
  DDU_F_WalkFree(context, &walk);
  // A mark that holds the paragraph cannot go in front of it.
  if (!paragraph || !mark || isAncestor(mark, paragraph)) return;
  // The mark must go before the paragraph's index is read: with the mark at entry 0 and the
  // paragraph at entry 2 of one block, the paragraph is at entry 1 afterwards.
  takeOut(context, mark);
  int32_t index = CtmNotInBlock;
  CtmNode* parent = CTM_F_BlockSuperTree(context, paragraph, &index);
  if (parent && parent->opcode == CtmOpBlock && index != CtmNotInBlock) {
    CTM_F_InsertBlock(context, parent, mark, index);
    return;
  }
  // The paragraph does not stand in a block, so a new compound block takes its slot and holds both
  // nodes.
  CtmNode* block = CTM_F_CreateBlock(context, CtmBlkCompound);
  if (!block || !parent) {
    // The mark is already out of the tree, so nothing else would dispose of it.
    CTM_F_DisposeTree(context, mark);
    return;
  }
  // The paragraph is unhooked from both sides before the block takes it; the block then fills the
  // emptied slot.
  CTM_F_EntrySubTree(context, parent, nullptr);
  CTM_F_UpdateSuperTree(context, paragraph, nullptr, CtmNotInBlock);
  CTM_F_AppendBlock(context, block, mark);
  CTM_F_AppendBlock(context, block, paragraph);
  CTM_F_EntrySubTree(context, parent, block);
}
