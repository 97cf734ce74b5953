// Case changes of the text below a node, as the capitals and lower-case enhancements ask for.
#include <cstring>

#include "allg/cbo.h"
#include "allg/ctm.h"
#include "ddif/ddu.h"

static const char sourceFile[] = "ddif/ddu_case";

// Room that an upper-case copy keeps beyond the text.
enum : int32_t { UpperSlack = 255 };

// Bytes of a text up to its length or its first zero byte; a negative length counts as 0.
static int32_t usedLength(const CtmText* t) {
  if (!t->text || t->length <= 0) return 0;
  const void* zero = std::memchr(t->text, 0, static_cast<size_t>(t->length));
  return zero ? static_cast<int32_t>(static_cast<const char*>(zero) - t->text) : t->length;
}

// Gives the Text an owned buffer holding its bytes mapped through map; the old owned data is freed.
static void ownedCopy(CnvContext* context, CtmText* t, int32_t slack, unsigned char (*map)(unsigned char)) {
  int32_t n = usedLength(t);
  uint32_t room = static_cast<uint32_t>(t->length > 0 ? t->length : 0) + static_cast<uint32_t>(slack) + 1;
  auto* copy = static_cast<char*>(CBO_F_Malloc(context, CBO_POS(FacDDU), room));
  if (!copy) return;
  std::memset(copy, 0, room);
  for (int32_t i = 0; i < n; ++i) copy[i] = static_cast<char>(map(static_cast<unsigned char>(t->text[i])));
  if (t->length > n && t->length > 0)
    std::memcpy(copy + n, t->text + n, static_cast<size_t>(t->length - n));
  if (t->flags & CtmTextOwned) CBO_F_Free(context, const_cast<char*>(t->text), sourceFile, __LINE__);
  t->text = copy;
  t->flags |= CtmTextOwned;
}

static void upperText(CnvContext* context, CtmText* t) { ownedCopy(context, t, UpperSlack, DDU_F_UpperChar); }

// In place when the text is owned; a borrowed text (the reader's buffer, a constant) gets a copy first.
static void lowerText(CnvContext* context, CtmText* t) {
  if (!(t->flags & CtmTextOwned)) {
    ownedCopy(context, t, 0, DDU_F_LowerChar);
    return;
  }
  char* text = const_cast<char*>(t->text);
  for (int32_t i = 0, n = usedLength(t); i < n; ++i)
    text[i] = static_cast<char>(DDU_F_LowerChar(static_cast<unsigned char>(text[i])));
}

// Every Text below the node, up to a plain enhancement, which ends the change in its branch.
static void changeBelow(CnvContext* context, CtmNode* node, void (*change)(CnvContext*, CtmText*)) {
  if (!node) return;
  DduWalk walk{};
  DDU_F_WalkPush(context, &walk, node->subTree);
  while (CtmNode* n = DDU_F_WalkPop(&walk)) {
    if (n->opcode == CtmOpEnhancement && n->object &&
        static_cast<CtmEnhancement*>(n->object)->code == CtmEnhPlain)
      continue;
    if (n->opcode == CtmOpText && n->object) change(context, static_cast<CtmText*>(n->object));
    DDU_F_WalkChildren(context, &walk, n);
  }
  DDU_F_WalkFree(context, &walk);
}

void DDU_F_UpperText(CnvContext* context, CtmNode* node) { changeBelow(context, node, upperText); }
void DDU_F_LowerText(CnvContext* context, CtmNode* node) { changeBelow(context, node, lowerText); }
