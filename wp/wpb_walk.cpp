// WordPerfect writer tree walk: the attribute frames, the pre-pass over page geometry and the main walk.
#include <cstring>

#include "allg/cbo.h"
#include "wp/wpb_int.h"

// Walks the document tree recursively and turns its nodes into calls to the code writers, with a
// stack of frames in the state holding what is in force at each depth. A push copies the current
// frame, so what a node sets there reaches its subtree but not its siblings, and a pop closes what
// the frame had opened. A separate quiet walk records page and window measures in lists that are
// found again through a node's userValue. Both walks need the first frame from WPB_F_InitFrames,
// and WPB_F_FreeFrames comes after them.
#define FREE(context, p) CBO_F_Free(context, p, __FILE__, __LINE__)

// ---- Frames ----

void WPB_F_InitFrames(CnvContext* context, WpbState* state) {
  auto* f = static_cast<WpbFrame*>(CBO_F_Malloc(context, CBO_POS(FacWPB), sizeof(WpbFrame)));
  // Zero filling leaves the first frame at depth 0 without a parent, and the missing parent is how
  // popFrames and WPB_F_CloseFrame recognise it.
  std::memset(f, 0, sizeof *f);
  std::memset(state->defaultAttributes, 0, sizeof state->defaultAttributes);
  f->attributes = state->defaultAttributes;
  state->defaultFont = CtmFont{12000, 100000, "Courier", 0, 0};
  state->defaultCharSet = CtmCharSet{CtmCharSetLatin1};
  f->font = &state->defaultFont;
  f->charSet = &state->defaultCharSet;
  state->frame = f;
  state->depth = 0;
}

// The first frame's records live in the state; only the frame itself is allocated.
void WPB_F_FreeFrames(CnvContext* context, WpbState* state) {
  // Frees one frame without following parents, so the stack must be popped back to the first frame
  // before this call.
  if (state->frame) FREE(context, state->frame);
  state->frame = nullptr;
}

WpbFrame* WPB_F_PushFrame(CnvContext* context, WpbState* state, int32_t depth) {
  WpbFrame* current = state->frame;
  auto* f = static_cast<WpbFrame*>(CBO_F_Malloc(context, CBO_POS(FacWPB), sizeof(WpbFrame)));
  *f = *current;
  // The copy inherits an open window or footnote but not its ownership, so only the frame that
  // began the deferred body can end it.
  f->deferOwner = 0;
  f->depth = depth;
  state->depth = depth;
  f->child = nullptr;
  f->parent = current;
  // Linked before its attribute array is allocated, so that a failing allocation leaves it to the release.
  f->attributes = nullptr;
  current->child = f;
  state->frame = f;
  // Each pushed frame gets its own attribute bytes, so a change made below a node leaves the
  // parent's bytes as they were.
  f->attributes = static_cast<uint8_t*>(CBO_F_Malloc(context, CBO_POS(FacWPB), WpbAttributeSlots));
  std::memcpy(f->attributes, current->attributes, WpbAttributeSlots);
  return f;
}

static void popFrames(CnvContext* context, WpbState* state, int32_t depth, bool quiet) {
  // Compared as unsigned, a negative depth becomes a huge number and pops nothing while the
  // frames' own depths are not negative.
  while (state->frame && static_cast<uint32_t>(state->frame->depth) >= static_cast<uint32_t>(depth)) {
    WpbFrame* f = state->frame;
    // Closing comes before the unlinking because WPB_F_CloseFrame reads state->frame and its
    // parent.
    if (!quiet) WPB_F_CloseFrame(context, state);
    // The first frame stays on the stack whatever depth is asked for. Its attributes lie inside
    // the state and must not be freed.
    if (!f->parent) return;
    state->depth -= 1;
    state->frame = f->parent;
    state->frame->child = nullptr;
    FREE(context, f->attributes);
    FREE(context, f);
  }
}
void WPB_F_PopFrames(CnvContext* context, WpbState* state, int32_t depth) { popFrames(context, state, depth, false); }
// Drops frames without writing any end codes, for a walk that wrote no start codes.
void WPB_F_PopFramesQuiet(CnvContext* context, WpbState* state, int32_t depth) {
  popFrames(context, state, depth, true);
}

// Finds what to end by comparing the frame with its parent. An inherited value is equal in both
// and stays open; one set at this depth differs. Text frames below a paragraph therefore close
// without ending it, and the paragraph's own frame ends it.
void WPB_F_CloseFrame(CnvContext* context, WpbState* state) {
  WpbFrame* c = state->frame;
  WpbFrame* p = c->parent;
  if (!p) return;
  if (c->paragraph != p->paragraph && c->paragraph) WPB_F_EndParagraph(context, state, c->paragraph);
  // A header level inside another one does not end here, because the parent then has a level too.
  if (!p->headerLevel && c->headerLevel) WPB_F_EndHeaderLevel(context, state, c->levelParagraph);
  // Only the frame that started the deferred body closes it; a nested one was written inline.
  if (!p->window && c->window && c->deferOwner) WPB_F_EndWindow(context, state, c->window);
  if (!p->footnote && c->footnote && c->deferOwner) WPB_F_EndFootnote(context, state);
  WPB_F_RestoreAttributes(context, state);
}

// ---- Main walk ----

// One code aligns a whole line: a text after the first (another font or attribute, an accented letter)
// writes none, or each piece of the line would be centred on its own.
static void centreOrFlush(CnvContext* context, WpbState* state) {
  // An issued flag means the code is already out: this text writes none and only clears the flag
  // in its own frame.
  WpbFrame* f = state->frame;
  if (f->centring) {
    if (f->centringIssued) f->centringIssued = 0;
    else if (!state->lineAligned) WPB_F_Alignment(context, state, WpAlignCentre);
  }
  if (f->flushRight) {
    if (f->flushRightIssued) f->flushRightIssued = 0;
    else if (!state->lineAligned) WPB_F_Alignment(context, state, WpAlignFlushRight);
  }
  if (f->centring || f->flushRight) state->lineAligned = 1;
}

// Records the node's object in the current frame before the writer is called, so the writer and
// the whole subtree see it as in force.
static void dispatch(CnvContext* context, WpbState* state, CtmNode* node, int32_t d) {
  WpbFrame* f = state->frame;
  void* object = node->object;
  switch (node->opcode) {
    case CtmOpParagraph:
      f->paragraph = node;
      // The paragraph at which the next part starts gets neither space before nor a new opening
      // here, but it is already in the frame, so closing the frame still ends it.
      if (node == state->nextPart) {
        WPB_F_GoOnWithPart(state, node);
        break;
      }
      WPB_F_SpaceBefore(context, state, node);
      WPB_F_DoParagraph(context, state, node);
      WPB_F_WaitingPages(context, state, node);
      break;
    // Entries are walked at depth d and get frames at d + 1. With the block at 3, each entry sits
    // at 4 and is popped before the next begins, so nothing passes from one entry's frame to the
    // next.
    case CtmOpBlock:
      // The length is read again before every step, so entries appended meanwhile are walked too.
      for (int32_t i = 0; i < CTM_F_BlockLength(context, node); ++i)
        WPB_F_WalkTree(context, state, CTM_F_BlockElement(context, node, i), d);
      break;
    case CtmOpText: {
      // Runs before the length test, so even an empty text can write the line's alignment code.
      centreOrFlush(context, state);
      auto* t = static_cast<CtmText*>(object);
      if (t && t->length != CtmNotGiven && t->length > 0 && t->text)
        WPB_F_WriteText(context, state, t->text, static_cast<uint32_t>(t->length));
      break;
    }
    case CtmOpFont:
      // Without an object the inherited font stays in force and is passed on again.
      if (object) f->font = static_cast<CtmFont*>(object);
      WPB_F_DoFont(context, state, f->font, 0);
      break;
    case CtmOpEnhancement:
      WPB_F_DoEnhancement(context, state, node);
      break;
    case CtmOpBreak:
      if (object && !WPB_F_PageToNextPart(context, state, node))
        WPB_F_DoBreak(context, state, static_cast<CtmBreak*>(object)->code);
      break;
    case CtmOpFootnote:
      // The default stands in for a missing object because WPB_F_CloseFrame ends a footnote only
      // when this pointer is set.
      f->footnote = object ? static_cast<CtmFootnote*>(object) : &state->defaultFootnote;
      WPB_F_DoFootnote(context, state);
      break;
    case CtmOpPageLayout:
      f->pageLayout = node;
      WPB_F_DoPageLayout(context, state, node);
      break;
    case CtmOpTabLayout:
      // Kept in the state and not in the frame, so popping the frame does not bring back the
      // earlier tab layout.
      state->currentTabLayout = node;
      WPB_F_DoTabLayout(context, state, node);
      break;
    case CtmOpLanguage:
      if (object) WPB_F_DoLanguage(context, state, static_cast<CtmLanguage*>(object));
      break;
    case CtmOpCharSet:
      if (object) {
        f->charSet = static_cast<CtmCharSet*>(object);
        state->charSet = f->charSet->code;
      }
      break;
    case CtmOpVarRef:
      f->varRef = static_cast<CtmVarRef*>(object);
      WPB_F_DoVarRef(context, state, node);
      break;
    case CtmOpWindow:
      f->window = node;
      WPB_F_DoWindow(context, state);
      break;
    case CtmOpHeaderLevel:
      f->headerLevel = node;
      WPB_F_DoHeaderLevel(context, state, node);
      break;
    case CtmOpImage:
      WPB_F_DoImage(context, state, node);
      break;
    // Table, Cell, IndexEntry, VarDef, document information and the rest write no code of their own:
    // their subtrees, walked below, are written in order, so no text in them is lost.
    default:
      break;
  }
}

// Called with depth 0, the node gets frame 1 and its subtree frame 2. The null at the end of the
// chain pushes nothing, and the returns then pop 2 and 1, so the innermost things close first.
void WPB_F_WalkTree(CnvContext* context, WpbState* state, CtmNode* node, int32_t depth) {
  int32_t d = depth + 1;
  if (node) {
    WPB_F_PushFrame(context, state, d);
    dispatch(context, state, node, d);
    WPB_F_WalkTree(context, state, node->subTree, d);
  }
  WPB_F_PopFrames(context, state, d);
}

// ---- Pre-pass ----

WpbPageHolder* WPB_F_PageHolder(WpbState* state, const CtmNode* node) {
  // userValue holds the index plus one, so 0 means no holder: value 1 leads to holders[0]. A null
  // node or a value out of range also gives null.
  int32_t n = node ? node->userValue : 0;
  return n > 0 && n <= state->holderCount ? state->holders[n - 1] : nullptr;
}

void WPB_F_NotePage(CnvContext* context, WpbState* state, CtmNode* node) {
  auto* page = static_cast<CtmPageLayout*>(node->object);
  if (!page) return;
  if (state->holderCount == state->holderCapacity) {
    // Room grows from 8 to 16, 32 and so on. Only the pointer array moves, so the holders keep
    // their addresses.
    int32_t capacity = state->holderCapacity ? 2 * state->holderCapacity : 8;
    auto* grown = static_cast<WpbPageHolder**>(
        CBO_F_Malloc(context, CBO_POS(FacWPB), static_cast<uint32_t>(capacity * sizeof(WpbPageHolder*))));
    if (state->holderCount) std::memcpy(grown, state->holders, state->holderCount * sizeof(WpbPageHolder*));
    if (state->holders) FREE(context, state->holders);
    state->holders = grown;
    state->holderCapacity = capacity;
  }
  auto* holder = static_cast<WpbPageHolder*>(CBO_F_Malloc(context, CBO_POS(FacWPB), sizeof(WpbPageHolder)));
  holder->first = nullptr;
  // Stored before its first note is allocated, so the state can reach the holder whatever happens
  // next.
  state->holders[state->holderCount++] = holder;
  node->userValue = state->holderCount;
  auto* r = static_cast<WpbPageNote*>(CBO_F_Malloc(context, CBO_POS(FacWPB), sizeof(WpbPageNote)));
  *r = WpbPageNote{page->pageHeight, page->pageWidth, page->textHeight, page->textWidth,
                   page->topMargin,  page->leftMargin, 0,              nullptr};
  holder->first = r;
}

void WPB_F_NoteWindow(CnvContext* context, WpbState* state, CtmNode* node) {
  // The page comes from the inherited frame. A window with no page layout above it has no holder
  // and is not noted.
  WpbPageHolder* holder = WPB_F_PageHolder(state, state->frame->pageLayout);
  auto* w = static_cast<CtmWindow*>(node->object);
  if (!holder || !holder->first || !w) return;
  auto* r = static_cast<WpbPageNote*>(CBO_F_Malloc(context, CBO_POS(FacWPB), sizeof(WpbPageNote)));
  *r = WpbPageNote{0, 0, w->height, w->width, w->vertical, w->horizontal, static_cast<int16_t>(w->role == 1 ? 1 : 2),
                   holder->first->next};
  // Goes in right behind the page's own note, which must stay first. Windows A and then B give the
  // list page, B, A.
  holder->first->next = r;
}

void WPB_F_FreePageNotes(CnvContext* context, WpbState* state, CtmNode* node) {
  WpbPageHolder* holder = WPB_F_PageHolder(state, node);
  if (!holder) return;
  for (WpbPageNote* n = holder->first; n;) {
    WpbPageNote* next = n->next;
    FREE(context, n);
    n = next;
  }
  // The emptied holder keeps its place, so the other nodes' numbers stay valid and a second call
  // finds nothing to free.
  holder->first = nullptr;
}

void WPB_F_PrepassTree(CnvContext* context, WpbState* state, CtmNode* node, int32_t depth) {
  int32_t d = depth + 1;
  if (!node) {
    WPB_F_PopFramesQuiet(context, state, d);
    return;
  }
  // Clears any older value, so that only page layouts noted in this pass lead to a holder.
  node->userValue = 0;
  WPB_F_PushFrame(context, state, d);
  if (node->opcode == CtmOpBlock) {
    for (int32_t i = 0; i < CTM_F_BlockLength(context, node); ++i)
      WPB_F_PrepassTree(context, state, CTM_F_BlockElement(context, node, i), d);
  } else if (node->opcode == CtmOpPageLayout) {
    state->frame->pageLayout = node;
    WPB_F_NotePage(context, state, node);
  } else if (node->opcode == CtmOpWindow) {
    state->frame->window = node;
    WPB_F_NoteWindow(context, state, node);
    // The content of a window is not visited. This early return must pop the window's frame
    // itself.
    WPB_F_PopFramesQuiet(context, state, d);
    return;
  }
  WPB_F_PrepassTree(context, state, node->subTree, d);
  WPB_F_PopFramesQuiet(context, state, d);
}
