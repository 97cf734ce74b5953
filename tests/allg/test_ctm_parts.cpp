// Tests of the parts of a cut paragraph: the paragraph a walk meets next, and the part that goes on with
// one the back end cut at a page change.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>

#include "allg/ctm.h"
#include "tests/support/message_recorder.h"

namespace {

// Small trees are built row by row, and two searches start from a node inside them.
// CTM_F_ParagraphAfter gives the next paragraph in walking order and the page breaks passed on the
// way. CTM_F_NextPart gives that paragraph only if the start is cut after, the one found is cut
// before, and a page break lies between. Trees holds the builders for one context, and a Row holds
// the tree and the three expected answers.
struct Trees {
  CnvContext* c;
  CtmNode* block(std::initializer_list<CtmNode*> entries) {
    CtmNode* b = CTM_F_CreateBlock(c, CtmBlkCompound);
    for (CtmNode* n : entries) CTM_F_AppendBlock(c, b, n);
    return b;
  }
  CtmNode* para(const char* text, uint16_t sides = 0) {
    CtmNode* p = CTM_F_CreateParagraph(c, CTM_F_CreateTextCopy(c, text));
    // The sides are added to the flags the constructor set. The default of 0 leaves a whole
    // paragraph.
    static_cast<CtmParagraph*>(p->object)->flags |= sides;
    return p;
  }
  CtmNode* brk(int16_t code = CtmBrkHardPage) { return CTM_F_CreateBreak(c, code); }
  CtmNode* page(CtmNode* content) {
    return CTM_F_CreatePageLayout(c, content, 792000, 612000, 72000, 72000, 648000, 468000);
  }
};

// The text of a paragraph found, "none" for none.
std::string textOf(const CtmNode* paragraph) {
  if (!paragraph) return "none";
  const CtmNode* t = paragraph->subTree;
  // A paragraph without a Text directly below gives "?", so a wrong find can't pass for "none".
  return t && t->opcode == CtmOpText ? static_cast<const CtmText*>(t->object)->text : "?";
}

struct Row {
  const char* name;
  // Builds the tree and sets from, the node the search starts after.
  std::function<CtmNode*(Trees&, CtmNode*& from)> build;
  const char* after;  // the paragraph met next
  int32_t breaks;     // the page breaks passed on the way
  const char* part;   // the part that goes on with from
};

TEST(CtmParts, TheParagraphAfterANodeAndTheNextPart) {
  const uint16_t after = CtmParaCutAfter, before = CtmParaCutBefore;
  const Row rows[] = {
      {"a page break between the parts",
       [&](Trees& t, CtmNode*& from) {
         // The start node is noted while the tree is being built. Braces evaluate their entries
         // from left to right, so the entries stay in document order.
         return t.block({from = t.para("a", after), t.brk(), t.para("b", before)});
       },
       "b", 1, "b"},
      {"out through attribute nodes, a soft page break, into blocks and attribute nodes",
       [&](Trees& t, CtmNode*& from) {
         // The walk must climb out of the Font, pass the soft break, and go down through
         // Enhancement, Block and Language. The soft page break counts like a hard one.
         CtmNode* first = CTM_F_CreateFont(t.c, from = t.para("a", after), 12000, "Courier", 0, 0);
         CtmNode* second = CTM_F_CreateLanguage(t.c, t.para("b", before), CtmLangGerman);
         return t.block(
             {first, t.brk(CtmBrkSoftPage), CTM_F_CreateEnhancement(t.c, t.block({second, t.para("c")}), CtmEnhPlain)});
       },
       "b", 1, "b"},
      {"two page breaks and an empty entry",
       [&](Trees& t, CtmNode*& from) {
         // The null entry is stepped over and not counted.
         return t.block({from = t.para("a", after), t.brk(), nullptr, t.brk(), t.para("b", before)});
       },
       "b", 2, "b"},
      {"a Block's SubTree after its entries",
       [&](Trees& t, CtmNode*& from) {
         CtmNode* b = t.block({from = t.para("a", after), t.brk()});
         // The Block's own subtree comes after its entries, so "b" follows the break.
         CTM_F_EntrySubTree(t.c, b, t.para("b", before));
         return b;
       },
       "b", 1, "b"},
      {"the parts of a heading",
       [&](Trees& t, CtmNode*& from) {
         return t.block({CTM_F_CreateHeaderLevel(t.c, from = t.para("a", after), 1), t.brk(),
                         CTM_F_CreateHeaderLevel(t.c, t.para("b", before), 1)});
       },
       "b", 1, "b"},
      {"from a page break to a part",
       [&](Trees& t, CtmNode*& from) {
         // The start node itself is not counted, hence 0 breaks. A break is no paragraph, so it
         // has no next part.
         return t.block({t.para("a"), from = t.brk(), t.para("b", before)});
       },
       "b", 0, "none"},
      {"no page break between the parts",
       [&](Trees& t, CtmNode*& from) {
         return t.block({from = t.para("a", after), t.para("b", before)});
       },
       "b", 0, "none"},
      {"a whole paragraph after the break",
       [&](Trees& t, CtmNode*& from) {
         return t.block({from = t.para("a", after), t.brk(), t.para("b")});
       },
       "b", 1, "none"},
      {"a paragraph not cut after",
       [&](Trees& t, CtmNode*& from) {
         return t.block({from = t.para("a"), t.brk(), t.para("b", before)});
       },
       "b", 1, "none"},
      {"text between",
       [&](Trees& t, CtmNode*& from) {
         // Text ends the search without a find, but the break passed before it is still reported.
         return t.block({from = t.para("a", after), t.brk(), CTM_F_CreateTextCopy(t.c, "x"), t.para("b", before)});
       },
       "none", 1, "none"},
      {"a line break between",
       [&](Trees& t, CtmNode*& from) {
         // A line break ends the search like text does and is not counted as a page break.
         return t.block({from = t.para("a", after), t.brk(CtmBrkHardLine), t.para("b", before)});
       },
       "none", 0, "none"},
      {"out of a page layout",
       [&](Trees& t, CtmNode*& from) {
         // The search does not climb out of a page layout, so the paragraph on the next page is
         // not met.
         return t.block({t.page(t.block({from = t.para("a", after), t.brk()})), t.page(t.para("b", before))});
       },
       "none", 1, "none"},
      {"out of a paragraph",
       [&](Trees& t, CtmNode*& from) {
         // An enclosing paragraph is a border too: the break inside it is counted, and "b" outside
         // stays out of reach.
         CtmNode* outer = CTM_F_CreateParagraph(t.c, t.block({from = t.para("a", after), t.brk()}));
         return t.block({outer, t.para("b", before)});
       },
       "none", 1, "none"},
      {"the end of the tree",
       [&](Trees& t, CtmNode*& from) {
         return t.block({from = t.para("a", after), t.brk()});
       },
       "none", 1, "none"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TestContext context;
    MessageRecorder recorder;
    CTM_F_Init(context);
    Trees t{context};
    CtmNode* from = nullptr;
    CtmNode* root = r.build(t, from);
    // No row expects -1, so a count the function failed to write would show.
    int32_t breaks = -1;
    EXPECT_EQ(textOf(CTM_F_ParagraphAfter(context, from, &breaks)), r.after);
    EXPECT_EQ(breaks, r.breaks);
    EXPECT_EQ(textOf(CTM_F_NextPart(context, from)), r.part);
    EXPECT_EQ(recorder.texts(), "");
    CTM_F_DisposeTree(context, root);
    CTM_F_Exit(context);
  }
  // Neither answers for no node.
  TestContext context;
  CTM_F_Init(context);
  // Both the node and the counter are null here, so the counter is optional at least when there is
  // no node.
  EXPECT_EQ(CTM_F_ParagraphAfter(context, nullptr, nullptr), nullptr);
  EXPECT_EQ(CTM_F_NextPart(context, nullptr), nullptr);
  CTM_F_Exit(context);
}

}  // namespace
