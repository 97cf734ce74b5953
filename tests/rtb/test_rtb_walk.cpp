// Tests of the RTF writer's walk: formatting, paragraphs, tabs, sections, headers and footers, breaks,
// computed text, tables, notes, index entries and headings, each on the exact RTF it writes.
#include <cstring>

#include "allg/cms.h"
#include "platform/cda/cda.h"

#include "tests/rtb/rtb_fixture.h"

namespace {

// The nodes go into one block because paragraph() takes a single subtree; entries are written in
// the order given.
CtmNode* para(CnvContext* c, std::initializer_list<CtmNode*> nodes) { return paragraph(c, block(c, nodes)); }

// The written body, joined, or the part of it from the first occurrence of from on.
std::string written(RtbWrite& w, CtmNode* root) { return bodyOf(w.write(root)); }

// A tree and the body it is written as, with no message.
struct BodyCase {
  // Names the case in a failure message, since the cases of one list run in a single test.
  const char* what;
  // Builds the tree in the context it is handed. A plain function pointer holds only a lambda
  // without captures, so a case cannot share nodes with another.
  CtmNode* (*make)(CnvContext*);
  // The last } has no opening brace in the string: it closes the document's own group, which was
  // opened before the part that bodyOf returns.
  const char* body;
};

// Each case gets a writer of its own, so fonts, heading counts or section state left by one case
// cannot reach the next. EXPECT rather than ASSERT lets the remaining cases run after a failure.
void expectBodies(const std::vector<BodyCase>& cases) {
  for (const BodyCase& r : cases) {
    RtbWrite w;
    EXPECT_EQ(written(w, r.make(w.context)), r.body) << r.what;
    EXPECT_EQ(w.messages(), "") << r.what;
  }
}

// A block with a subtree of its own below its entries.
CtmNode* blockOver(CnvContext* c, std::initializer_list<CtmNode*> nodes, CtmNode* sub, int16_t kind = CtmBlkCompound) {
  CtmNode* b = block(c, nodes, kind);
  // The subtree hangs on the block itself, not on one of its entries, so it is written after all
  // of them. It may be null, as when section() is given windows and no text.
  CTM_F_EntrySubTree(c, b, sub);
  return b;
}

// Sizes are in 1/1000 pt and \fs counts half points, so 12000 becomes \fs24 and 10000 becomes
// \fs20. Formatting inside the paragraph gets a group of its own, whose end restores what was in
// force before; formatting above the paragraph needs none.
TEST(RtbWalk, CharacterFormatting) {
  struct Row {
    const char* what;
    // Handed to the writer's constructor. An empty list leaves the default target, which the
    // language rows depend on: \lang1040 is written there but not with WINWORD 1.0.
    std::vector<std::string> options;
    CtmNode* (*make)(CnvContext*);
    const char* body;
  };
  const Row rows[] = {
      {"bold italic 12 pt", {},
       [](CnvContext* c) { return para(c, {CTM_F_CreateFontCopy(c, text(c, "x"), 12000, "Courier", 1, 1)}); },
       "\\pard\\plain{\\b\\i\\f2\\fs24 x}\\par}"},
      {"a missing size writes no \\fs", {},
       [](CnvContext* c) { return para(c, {CTM_F_CreateFontCopy(c, text(c, "x"), CtmMissing32, "Courier", 0, 0)}); },
       "\\pard\\plain{\\b0\\i0\\f2 x}\\par}"},
      {"a condensed font", {},
       [](CnvContext* c) {
         CtmNode* f = CTM_F_CreateFontCopy(c, text(c, "x"), 10000, "Courier", 0, 0);
         // The width is set on the font object because the call above passes none.
         static_cast<CtmFont*>(f->object)->width = 50000;
         return para(c, {f});
       },
       "\\pard\\plain{\\b0\\i0\\f2\\fs20\\expnd-7 x}\\par}"},
      {"hidden text", {},
       [](CnvContext* c) { return para(c, {CTM_F_CreateEnhancement(c, text(c, "x"), CtmEnhHidden)}); },
       "\\pard\\plain{\\v x}\\par}"},
      {"enhancements", {},
       [](CnvContext* c) {
         return para(c, {CTM_F_CreateEnhancement(c, text(c, "u"), CtmEnhUnderline),
                         CTM_F_CreateEnhancement(c, text(c, "d"), CtmEnhDoubleUnderline),
                         CTM_F_CreateEnhancement(c, text(c, "s"), CtmEnhStrikeThrough),
                         CTM_F_CreateEnhancement(c, text(c, "2"), CtmEnhSubscript),
                         CTM_F_CreateEnhancement(c, text(c, "3"), CtmEnhSuperscript),
                         CTM_F_CreateEnhancement(c, text(c, "k"), CtmEnhSmallCapitals),
                         CTM_F_CreateEnhancement(c, text(c, "C"), CtmEnhCapitals),
                         CTM_F_CreateEnhancement(c, text(c, "b"), CtmEnhBox)});
       },
       "\\pard\\plain{\\ul u}{\\uldb d}{\\strike s}{\\dn6 2}{\\up6 3}{\\scaps k}{\\caps C}b\\par}"},
      {"plain text inside underlined text", {},
       [](CnvContext* c) {
         // The inner text is taken out of the underline by switching each enhancement off by its
         // own word. \plain would also reset the font and size. The inner group ends first, so
         // text after it would be underlined again.
         return para(c, {CTM_F_CreateEnhancement(
                            c, block(c, {text(c, "u"), CTM_F_CreateEnhancement(c, text(c, "p"), CtmEnhPlain)}),
                            CtmEnhUnderline)});
       },
       "\\pard\\plain{\\ul u{\\ulnone\\caps0\\scaps0\\up0\\dn0\\strike0\\v0 p}}\\par}"},
      {"language 8013", {},
       [](CnvContext* c) { return para(c, {CTM_F_CreateLanguage(c, text(c, "x"), CtmLangItalian)}); },
       "\\pard\\plain{\\lang1040 x}\\par}"},
      {"no language at level 1", {"Version=WINWORD 1.0"},
       [](CnvContext* c) { return para(c, {CTM_F_CreateLanguage(c, text(c, "x"), CtmLangItalian)}); },
       "\\pard\\plain{x}\\par}"},
      {"formatting above the paragraph is written after \\plain", {},
       [](CnvContext* c) {
         // The tree nests font, underline, language, but the words come out as font, language,
         // underline: the order is the writer's, not the tree's. They have to follow \plain, which
         // would cancel them if they stood before it.
         return CTM_F_CreateFontCopy(
             c, CTM_F_CreateEnhancement(c, CTM_F_CreateLanguage(c, para(c, {text(c, "x")}), CtmLangGerman),
                                        CtmEnhUnderline),
             12000, "Times-Roman", 1, 0);
       },
       "\\pard\\plain\\b\\i0\\f56\\fs24\\lang1031\\ul x\\par}"},
      {"a centred enhancement above a paragraph centres it", {},
       [](CnvContext* c) { return CTM_F_CreateEnhancement(c, para(c, {text(c, "x")}), CtmEnhCentred); },
       "\\pard\\plain\\qc x\\par}"},
      {"DEC technical characters in the Symbol font", {},
       [](CnvContext* c) {
         // Bytes above 0x7f are written as \' and two hexadecimal digits, so 0xb1 gives \'b1. Only
         // the technical character changes font, in a group of its own, and its code is translated
         // as well: 0xa1 becomes \'d6.
         return para(c, {CTM_F_CreateCharSet(c, text(c, "a\xb1"), CtmCharSetSymbol),
                         CTM_F_CreateCharSet(c, text(c, "\xa1"), CtmCharSetDecTech)});
       },
       "\\pard\\plain a\\'b1{\\f10\\'d6}\\par}"},
      {"the same font again needs no group", {},
       [](CnvContext* c) {
         // Both fonts agree in name, size, weight and slant, so the inner one adds neither words
         // nor braces.
         return CTM_F_CreateFontCopy(c, para(c, {CTM_F_CreateFontCopy(c, text(c, "x"), 12000, "Courier", 0, 0)}), 12000,
                                     "Courier", 0, 0);
       },
       "\\pard\\plain\\b0\\i0\\f2\\fs24 x\\par}"},
  };
  for (const Row& r : rows) {
    RtbWrite w(r.options);
    EXPECT_EQ(written(w, r.make(w.context)), r.body) << r.what;
    EXPECT_EQ(w.messages(), "") << r.what;
  }
}

// Measures are in 1/1000 pt and a twip is 1/20 pt, so a value is divided by 50: 18000 gives \fi360
// and 6000 gives \sb120. A measure that is not set writes no word, which leaves the default that
// \pard has just restored.
TEST(RtbWalk, ParagraphFormatting) {
  struct Row {
    const char* what;
    // Changes the finished paragraph's fields in place, before the tree is written.
    void (*set)(CtmParagraph*);
    const char* words;
  };
  // Two rows do not carry the value over as it is. A negative space after, -1000, is written as
  // \sa0, and a leading of 14000 becomes \sl-280, where RTF reads the minus sign as exact line
  // spacing.
  const Row rows[] = {
      {"nothing set", [](CtmParagraph*) {}, "\\pard\\plain"},
      {"first-line indent of 18 pt and no right indent",
       [](CtmParagraph* p) { p->firstIndent = 18000, p->leftIndent = 36000; }, "\\pard\\plain\\fi360\\li720"},
      {"a hanging indent", [](CtmParagraph* p) { p->firstIndent = -18000; }, "\\pard\\plain\\fi-360"},
      {"spacing, negative as 0", [](CtmParagraph* p) { p->spaceBefore = 6000, p->spaceAfter = -1000; },
       "\\pard\\plain\\sb120\\sa0"},
      {"alignments", [](CtmParagraph* p) { p->alignment = CtmAlignJustified, p->rightIndent = 1000; },
       "\\pard\\plain\\qj\\ri20"},
      {"keep, keep with next, widows",
       [](CtmParagraph* p) { p->keepLines = 2, p->flags |= CtmParaKeep | CtmParaKeepNext; },
       "\\pard\\plain\\widowctrl\\keep\\keepn"},
      {"exact line spacing", [](CtmParagraph* p) { p->flags = 0, p->leading = 14000; }, "\\pard\\plain\\sl-280"},
  };
  for (const Row& r : rows) {
    RtbWrite w;
    CtmNode* p = para(w.context, {text(w.context, "x")});
    r.set(paraOf(p));
    // The space after the words ends the last control word; without it the x would be read as part
    // of that word.
    EXPECT_EQ(written(w, p), std::string(r.words) + " x\\par}") << r.what;
  }
}

// For each stop the fill character and the alignment come before \tx, because in RTF \tx completes
// the stop that the words before it describe. A left-aligned stop without fill is \tx alone.
TEST(RtbWalk, TabStops) {
  RtbWrite w;
  CnvContext* c = w.context;
  CtmNode* tabs = CTM_F_CreateTabLayout(c, 0, para(c, {text(c, "a"), CTM_F_CreateBreak(c, CtmBrkTab), text(c, "1.5")}),
                                        ".");
  // The stops are allocated first and then set by index, so four stops take the indexes 0 to 3.
  CTM_F_AllocTabs(c, tabs, 4);
  CTM_F_SetTab(c, tabs, 0, 36000, CtmAlignDecimal, '.');
  CTM_F_SetTab(c, tabs, 1, 72000, CtmAlignRight, '-');
  CTM_F_SetTab(c, tabs, 2, 108000, CtmAlignCentred, '_');
  CTM_F_SetTab(c, tabs, 3, 144000, CtmAlignLeft, 0);
  // The stops belong to a node above the paragraph but are written after its \pard, which would
  // otherwise clear them.
  EXPECT_EQ(written(w, tabs), "\\pard\\plain\\tldot\\tqdec\\tx720\\tlhyph\\tqr\\tx1440\\tlul\\tqc\\tx2160\\tx2880 "
                              "a\\tab 1.5\\par}");
}

// The paragraph x under a TabLayout of the stops given.
CtmNode* tabbed(CnvContext* c, CtmNode* p, const std::vector<int32_t>& stops) {
  CtmNode* tabs = CTM_F_CreateTabLayout(c, 0, p, "t");
  // The number allocated equals the number of stops set below, so the index i stays in range.
  CTM_F_AllocTabs(c, tabs, static_cast<int32_t>(stops.size()));
  int32_t i = 0;
  for (int32_t at : stops) CTM_F_SetTab(c, tabs, i++, at, CtmAlignLeft, 0);
  return tabs;
}

// The start is the left indent plus the first indent if that is negative; a missing value counts
// as 0. The first stop moves to start + 500 when it lies from start up to, but not including,
// start + 500.
TEST(RtbWalk, AFirstStopAtTheStartOfTheFirstLineIsMovedTenTwipsIn) {
  struct Row {
    const char* what;
    int32_t left, first;  // 1/1000 pt; CtmMissing32 for none
    // With left 36000 and first -18000 the start is 18000, so the stop at 18000 moves to 18500,
    // written \tx370, and the one at 36000 stays \tx720. The stops are not sorted afterwards: {0,
    // 200} gives \tx10 and then \tx4.
    std::vector<int32_t> stops;
    // With left 36001 the stop at 36500 moves to 36501, which is 730.02 twips and rounds up to
    // \tx731; unmoved it would be \tx730. That is how the row tells a move of a single unit from
    // none.
    const char* words;
  };
  // Twips round up from 1/1000 pt, so a start of 36001 shows a move by less than 10 twips.
  const Row rows[] = {
      {"a stop before the start, under a left indent, stays", 36000, CtmMissing32, {18000}, "\\li720\\tx360"},
      {"a stop at the start", CtmMissing32, CtmMissing32, {0}, "\\tx10"},
      {"a stop at the left indent", 36000, CtmMissing32, {36000, 72000}, "\\li720\\tx730\\tx1440"},
      {"a stop 499 beyond the start", 36001, CtmMissing32, {36500}, "\\li721\\tx731"},
      {"a stop 500 beyond the start stays", 36001, CtmMissing32, {36501}, "\\li721\\tx731"},
      {"a hanging first line starts left of the indent", 36000, -18000, {18000, 36000},
       "\\fi-360\\li720\\tx370\\tx720"},
      {"a first-line indent to the right does not move the start", CtmMissing32, 18000, {0}, "\\fi360\\tx10"},
      {"only the first stop moves", CtmMissing32, CtmMissing32, {0, 200}, "\\tx10\\tx4"},
  };
  for (const Row& r : rows) {
    RtbWrite w;
    CnvContext* c = w.context;
    CtmNode* p = para(c, {text(c, "x")});
    // Both fields are set in every row, CtmMissing32 included, so a row does not depend on what
    // the fixture puts there.
    paraOf(p)->leftIndent = r.left;
    paraOf(p)->firstIndent = r.first;
    EXPECT_EQ(written(w, tabbed(c, p, r.stops)), std::string("\\pard\\plain") + r.words + " x\\par}") << r.what;
  }
  // In a header the start counts from the window's edge, as the indents do: here 720 twips right of the
  // page's left margin.
  RtbWrite h;
  CnvContext* c = h.context;
  // The window stands at 108000 and the text area at 72000. The difference of 36000 is \li720, and
  // the stop at 0 in the window lies at that same place, so it moves on to \tx730.
  CtmNode* head = CTM_F_CreateWindow(c, tabbed(c, para(c, {text(c, "H")}), {0}), 108000, 36000, 30000, 432000, 0, 1, 1);
  CtmNode* b = block(c, {head}, CtmBlkPage);
  // The right margin is what the page leaves over: 612000 - 72000 - 468000 = 72000, or 1440 twips.
  // The bottom margin comes out the same way: 792000 - 72000 - 648000 = 72000.
  CtmNode* layout = CTM_F_CreatePageLayout(c, b, 792000, 612000, 72000, 72000, 648000, 468000);
  std::string body = written(h, layout);
  EXPECT_NE(body.find("{\\header\\pard\\plain\\li720\\tx730 H\\par}"), std::string::npos) << body;
}

CtmNode* page(CnvContext* c, CtmNode* sub) {
  CtmNode* p = CTM_F_CreatePageLayout(c, sub, 792000, 612000, 72000, 72000, 648000, 468000);
  // The page kind is not among the constructor's arguments above, so it is set on the object.
  static_cast<CtmPageLayout*>(p->object)->pageKind = 1;
  return p;
}

// The left edge and the width are those of the text area that page() sets, so paragraphs in the
// window get no \li or \ri of their own. The vertical place tells a header (36000) from a footer
// (740000). The kind selects the pages: 1 gives \header, 2 \headerr, 3 \headerl and 4 \headerf.
CtmNode* window(CnvContext* c, CtmNode* sub, int32_t vertical, int16_t role, int16_t kind = 1) {
  return CTM_F_CreateWindow(c, sub, 72000, vertical, 30000, 468000, 0, role, kind);
}

// A section as the readers make it: the page block of its windows, the text below it.
CtmNode* section(CnvContext* c, std::initializer_list<CtmNode*> windows, CtmNode* text) {
  // The windows are the entries of the page block and the text is its subtree, so headers and
  // footers are written before the text of their section, where RTF expects them.
  return page(c, blockOver(c, windows, text, CtmBlkPage));
}

// The first section sets the page for the whole document with \paperw and \margl. A later one
// repeats the measures in the section's own words, \pgwsxn and \marglsxn, after \sect.
TEST(RtbWalk, PagesHeadersAndFooters) {
  expectBodies({
      {"one layout, no windows: the page setup once, no \\sect, no header",
       [](CnvContext* c) { return section(c, {}, para(c, {text(c, "x")})); },
       "\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440\\sectd\\linemod0\\sbkpage"
       "\\headery720\\footery720\\endnhere\\pard\\plain x\\par}"},
      {"a header and a footer window, the footer by its place on the page",
       [](CnvContext* c) {
         // The section opens with \footery720 and the footer window then writes \footery800 before
         // its group, so the later value holds.
         return section(c, {window(c, para(c, {text(c, "H")}), 36000, 1),
                            window(c, para(c, {text(c, "F")}), 740000, 4)},
                        para(c, {text(c, "x")}));
       },
       "\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440\\sectd\\linemod0\\sbkpage"
       "\\headery720\\footery720\\endnhere{\\header\\pard\\plain H\\par}\\footery800{\\footer\\pard\\plain F\\par}"
       "\\pard\\plain x\\par}"},
      {"a first-page header: \\titlepg before its group",
       [](CnvContext* c) { return section(c, {window(c, para(c, {text(c, "H")}), 36000, 1, 4)}, nullptr); },
       "\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440\\sectd\\linemod0\\sbkpage"
       "\\headery720\\footery720\\endnhere\\titlepg{\\headerf\\pard\\plain H\\par}}"},
      {"headers of left and right pages make the pages facing",
       [](CnvContext* c) {
         // Left and right pages differ here, which RTF allows only with \facingp. It is written
         // once, ahead of the first of the two groups.
         return section(c, {window(c, para(c, {text(c, "L")}), 36000, 1, 3), window(c, para(c, {text(c, "R")}), 36000, 1, 2)},
                        nullptr);
       },
       "\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440\\sectd\\linemod0\\sbkpage"
       "\\headery720\\footery720\\endnhere\\facingp{\\headerl\\pard\\plain L\\par}{\\headerr\\pard\\plain R\\par}}"},
      {"a second layout without header: an empty header group of as many paragraphs",
       [](CnvContext* c) {
         // Two paragraphs in this header mean two empty ones in the next section's.
         CtmNode* one = section(c, {window(c, block(c, {para(c, {text(c, "H")}), para(c, {text(c, "I")})}), 36000, 1)},
                                para(c, {text(c, "x")}));
         CtmNode* two = section(c, {}, para(c, {text(c, "y")}));
         return block(c, {one, two});
       },
       "\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440\\sectd\\linemod0\\sbkpage"
       "\\headery720\\footery720\\endnhere{\\header\\pard\\plain H\\par\\pard\\plain I\\par}\\pard\\plain x\\par"
       "\\sect\\sectd\\sbkpage\\pgwsxn12240\\pghsxn15840\\marglsxn1440\\margrsxn1440\\margtsxn1440\\margbsxn1440"
       "\\linemod0\\headery720\\footery720\\endnhere{\\header\\pard\\par\\pard\\par}\\pard\\plain y\\par}"},
  });
  // On the Macintosh a window without lines places the page number.
  RtbWrite mac({"Version=MACWORD 5.0"});
  CnvContext* c = mac.context;
  // The place comes from the window's left edge and vertical position: 72000 gives \pgnx1440 and
  // 36000 gives \pgny720. No \header group is written for it.
  std::string body = written(mac, section(c, {window(c, CTM_F_CreateEmpty(c), 36000, 1)}, nullptr));
  EXPECT_NE(body.find("\\endnhere\\pgnx1440\\pgny720}"), std::string::npos) << body;
}

// Control words such as \page and \line need a space before the text that follows; the symbols \_,
// \- and \~ do not.
TEST(RtbWalk, Breaks) {
  RtbWrite w;
  CnvContext* c = w.context;
  // The two hyphen marks enclose the text "-" and together they become one \_, the hyphen that
  // does not break. The hyphen in "g-h" has no marks and stays as it is. The soft line break at
  // the end writes nothing.
  CtmNode* p = para(c, {text(c, "a"), CTM_F_CreateBreak(c, CtmBrkHardPage), text(c, "b"),
                        CTM_F_CreateBreak(c, CtmBrkColumn), text(c, "c"), CTM_F_CreateBreak(c, CtmBrkHardHyphenMark),
                        text(c, "-"), CTM_F_CreateBreak(c, CtmBrkHardHyphenMark), text(c, "d"),
                        CTM_F_CreateBreak(c, CtmBrkOptionalHyphen), text(c, "e"),
                        CTM_F_CreateBreak(c, CtmBrkNonBreakingSpace), text(c, "f"),
                        CTM_F_CreateBreak(c, CtmBrkHardLine), text(c, "g-h"), CTM_F_CreateBreak(c, CtmBrkSoftLine)});
  EXPECT_EQ(written(w, p), "\\pard\\plain a\\page b\\column c\\_d\\-e\\~f\\line g-h\\par}");
}

// A paragraph's part as the back end hands it out where a page change cut the paragraph.
CtmNode* part(CtmNode* paragraph, uint16_t sides) {
  // The flags are added to those already set. The part before a page change carries
  // CtmParaCutAfter, the part after it CtmParaCutBefore, and a part between two changes carries
  // both.
  paraOf(paragraph)->flags |= sides;
  return paragraph;
}
CtmNode* pageBreak(CnvContext* c) { return CTM_F_CreateBreak(c, CtmBrkHardPage); }
// Level 1 is written as \outlinelevel0\level1: \outlinelevel counts from 0.
CtmNode* heading(CnvContext* c, CtmNode* paragraph) { return CTM_F_CreateHeaderLevel(c, paragraph, 1); }

// The parts of a paragraph cut at page changes are one paragraph again, with the page breaks inside it; a
// page break at the start or the end of a paragraph stays there, one between paragraphs between them.
TEST(RtbWalk, PageBreaksStayWhereThePagesChanged) {
  // Two parts are joined when the first is cut after, the second is cut before, a page change
  // stands between them and both lie in one layout. With only one of the flags set, the break goes
  // to the end or the start of the paragraph that has it.
  expectBodies({
      // This gave "a\par\page" and a second \pard of the cut's \fi0\sb0 with the \sa120.
      {"inside a paragraph: its first part's indent and space before, its last part's space after",
       [](CnvContext* c) {
         CtmNode* a = part(para(c, {text(c, "a")}), CtmParaCutAfter);
         paraOf(a)->firstIndent = 18000, paraOf(a)->spaceBefore = 12000, paraOf(a)->spaceAfter = 0;
         CtmNode* b = part(para(c, {text(c, "b")}), CtmParaCutBefore);
         // The \sa120 comes from this last part but is written in the \pard of the first, so the
         // space after has to be known before the text "a" is written.
         paraOf(b)->firstIndent = 0, paraOf(b)->spaceBefore = 0, paraOf(b)->spaceAfter = 6000;
         return block(c, {a, pageBreak(c), b});
       },
       "\\pard\\plain\\fi360\\sb240\\sa120 a\\page b\\par}"},
      // This gave three paragraphs: the soft page change, which writes nothing, split the paragraph too.
      {"three parts, through a soft and a hard page change, each part in blocks of its own",
       [](CnvContext* c) {
         // The middle part is cut on both sides, so the join passes through it. The last block
         // also holds the uncut paragraph d, which must still start with a \pard of its own.
         return block(c, {part(para(c, {text(c, "a ")}), CtmParaCutAfter), CTM_F_CreateBreak(c, CtmBrkSoftPage),
                          block(c, {part(para(c, {text(c, "b")}), CtmParaCutBefore | CtmParaCutAfter)}), pageBreak(c),
                          block(c, {part(para(c, {text(c, "c")}), CtmParaCutBefore), para(c, {text(c, "d")})})});
       },
       "\\pard\\plain a b\\page c\\par\\pard\\plain d\\par}"},
      // This gave a second \pard.
      {"a part in another font writes it again after \\plain, not after a \\pard",
       [](CnvContext* c) {
         // The first part's font is not bold and the second's is, so the formatting has to change
         // in mid-paragraph. \plain resets the character formatting only, while a \pard would also
         // reset the paragraph's.
         return block(
             c, {CTM_F_CreateFontCopy(c, part(para(c, {text(c, "a")}), CtmParaCutAfter), 12000, "Courier", 0, 0),
                 pageBreak(c),
                 CTM_F_CreateFontCopy(c, part(para(c, {text(c, "b")}), CtmParaCutBefore), 12000, "Courier", 1, 0)});
       },
       "\\pard\\plain\\b0\\i0\\f2\\fs24 a\\page\\plain\\b\\i0\\f2\\fs24 b\\par}"},
      // The second part was counted as a heading of its own: the next heading was numbered 3.
      {"a heading cut in two is one heading, counted once",
       [](CnvContext* c) {
         // Shows the running number of the heading it stands in. The cut heading takes number 1,
         // so this one has to come out as 2.
         CtmNode* number = CTM_F_CreateVarRef(c, nullptr, 0, CtmVarHeaderLevelNumber, CtmNumArabic, 0);
         return block(c, {heading(c, part(para(c, {text(c, "a")}), CtmParaCutAfter)), pageBreak(c),
                          heading(c, part(para(c, {text(c, "b")}), CtmParaCutBefore)),
                          heading(c, para(c, {number, text(c, " c")}))});
       },
       "\\pard\\plain\\outlinelevel0\\level1 a\\page b\\par\\pard\\plain\\outlinelevel0\\level1 2 c\\par}"},
      // This gave "a\par\page" before the \pard: the same place in RTF, but not at the paragraph's start.
      {"at the start of a paragraph: after its \\pard",
       [](CnvContext* c) {
         // Only the paragraph after the breaks is marked as cut, so both breaks move behind its
         // \pard and the first paragraph ends normally.
         return block(
             c, {para(c, {text(c, "a")}), pageBreak(c), pageBreak(c), part(para(c, {text(c, "b")}), CtmParaCutBefore)});
       },
       "\\pard\\plain a\\par\\pard\\plain\\page\\page b\\par}"},
      // This gave "a\par\page": the break at the start of the next paragraph.
      {"at the end of a paragraph: before its \\par",
       [](CnvContext* c) {
         // Here only the paragraph before the break is marked, so the break is written before its
         // \par and the next paragraph starts clean.
         return block(c, {part(para(c, {text(c, "a")}), CtmParaCutAfter), pageBreak(c), para(c, {text(c, "b")})});
       },
       "\\pard\\plain a\\page\\par\\pard\\plain b\\par}"},
      {"between whole paragraphs: between them",
       [](CnvContext* c) {
         return block(c, {para(c, {text(c, "a")}), pageBreak(c), para(c, {text(c, "b")})});
       },
       "\\pard\\plain a\\par\\page\\pard\\plain b\\par}"},
      {"parts with no page break between them stay two paragraphs",
       [](CnvContext* c) {
         // Both flags are set but nothing lies between the parts: the flags alone do not join
         // paragraphs.
         return block(
             c, {part(para(c, {text(c, "a")}), CtmParaCutAfter), part(para(c, {text(c, "b")}), CtmParaCutBefore)});
       },
       "\\pard\\plain a\\par\\pard\\plain b\\par}"},
      {"parts in two page layouts stay two paragraphs: a section does not start inside one",
       [](CnvContext* c) {
         return block(c, {page(c, part(para(c, {text(c, "a")}), CtmParaCutAfter)),
                          page(c, part(para(c, {text(c, "b")}), CtmParaCutBefore))});
       },
       "\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440\\sectd\\linemod0\\sbkpage"
       "\\headery720\\footery720\\endnhere\\pard\\plain a\\par\\sect\\sectd\\sbkpage\\pgwsxn12240\\pghsxn15840"
       "\\marglsxn1440\\margrsxn1440\\margtsxn1440\\margbsxn1440\\linemod0\\headery720\\footery720\\endnhere"
       "\\pard\\plain b\\par}"},
  });
}

// With the option a hard line break in a centred paragraph becomes the end of a paragraph; without
// it the break is \line.
TEST(RtbWalk, LineBreaksInCentredParagraphs) {
  for (bool option : {false, true}) {
    RtbWrite w(option ? std::vector<std::string>{"NoAlignLineBreak"} : std::vector<std::string>{});
    CnvContext* c = w.context;
    CtmNode* p = para(c, {text(c, "a"), CTM_F_CreateBreak(c, CtmBrkHardLine), text(c, "b")});
    paraOf(p)->alignment = CtmAlignCentred;
    // The space after must appear once, below the last line. The first \pard has already set
    // \sa120, so \sa0 is written just before the \par that ends the first line. The next paragraph
    // repeats the centring and \sa120, with \fi0\sb0 so that it adds no indent or space of its
    // own.
    paraOf(p)->spaceAfter = 6000;
    EXPECT_EQ(written(w, p), option ? "\\pard\\plain\\qc\\sa120 a\\sa0\\par\\pard\\plain\\qc\\fi0\\sb0\\sa120 b\\par}"
                                    : "\\pard\\plain\\qc\\sa120 a\\line b\\par}");
  }
}

TEST(RtbWalk, ComputedText) {
  struct Row {
    std::vector<std::string> options;
    CtmStdVariable variable;
    int16_t style;
    const char* body;
  };
  // The field's \\* in the RTF is an escaped backslash, so the field's instruction reads \*. The
  // result group holds page 1 in the style asked for: I, 1 or a. The Macintosh target writes the
  // control words \pgnlcrm\chpgn in place of a field.
  const Row rows[] = {
      {{}, CtmVarPageNumber, CtmNumUpperRoman, "{\\field{\\*\\fldinst PAGE \\\\* ROMAN}{\\fldrslt I}}"},
      {{}, CtmVarPageNumber, CtmNumArabic, "{\\field{\\*\\fldinst PAGE \\\\* arabic}{\\fldrslt 1}}"},
      {{}, CtmVarPageNumber, CtmNumLowerLetters, "{\\field{\\*\\fldinst PAGE \\\\* alphabetic}{\\fldrslt a}}"},
      {{"Version=MACWORD 5.0"}, CtmVarPageNumber, CtmNumLowerRoman, "\\pgnlcrm\\chpgn"},
      {{}, CtmVarFootnoteNumber, 0, "\\chftn"},
      {{}, CtmVarPrintDate, 0, "\\chdate"},
      {{}, CtmVarPrintTime, 0, "\\chtime"},
  };
  for (const Row& r : rows) {
    RtbWrite w(r.options);
    CnvContext* c = w.context;
    CtmNode* p = para(c, {text(c, "p"), CTM_F_CreateVarRef(c, nullptr, 0, r.variable, r.style, 0), text(c, "q")});
    // A body that ends in } needs no space before the q. One that ends in a control word does, or
    // \chftn and q would be read as one longer word.
    std::string expected = std::string("\\pard\\plain p") + r.body + (r.body[std::strlen(r.body) - 1] == '}' ? "" : " ") +
                           "q\\par}";
    EXPECT_EQ(written(w, p), expected);
  }
  // In a header too, on the Windows target.
  RtbWrite w;
  CnvContext* c = w.context;
  // The style is 0 here and comes out as arabic.
  CtmNode* s = section(c, {window(c, para(c, {CTM_F_CreateVarRef(c, nullptr, 0, CtmVarPageNumber, 0, 0)}), 36000, 1)},
                       nullptr);
  EXPECT_NE(written(w, s).find("{\\header\\pard\\plain{\\field{\\*\\fldinst PAGE \\\\* arabic}{\\fldrslt 1}}\\par}"),
            std::string::npos);
}

// The width of 72000 is 1440 twips. \cellx gives a cell's right edge measured from the row's
// start, so the second cell of a row ends at 2880.
CtmNode* cell(CnvContext* c, CtmNode* sub, int16_t row, int16_t column) {
  return CTM_F_CreateCell(c, sub, row, column, CtmMissing32, CtmMissing32, CtmMissing32, CtmMissing32, 72000,
                          CtmMissing32, CtmMissing32, 1, 1, 1, 1, 0);
}

CtmNode* table(CnvContext* c, std::initializer_list<CtmNode*> cells) {
  return CTM_F_CreateTable(c, block(c, cells), 0, 0, 0, 0, 0, 0, 0);
}

TEST(RtbWalk, TableRows) {
  RtbWrite w;
  CnvContext* c = w.context;
  // \par stands only between the paragraphs of a cell; the last one is ended by \cell. The cell
  // without a subtree still writes \pard\plain\intbl\cell, because a row must hold as many cells
  // as it has edges.
  CtmNode* t = table(c, {cell(c, para(c, {text(c, "A")}), 0, 0),
                         cell(c, block(c, {para(c, {text(c, "B")}), para(c, {text(c, "C")})}), 0, 1),
                         cell(c, nullptr, 1, 0), cell(c, para(c, {text(c, "D")}), 1, 1)});
  // Goes from the table to its block and that block's first entry, which is the cell A. Its border
  // appears before its own \cellx1440 and not in the second row, as each row's \trowd starts the
  // definitions afresh.
  static_cast<CtmCell*>(static_cast<CtmBlock*>(t->subTree->object)->head->node->object)->borderTop = 3;
  // The table stands inside the paragraph, so the text before it is closed with \par first. No
  // text follows it there, so the paragraph is not opened again and no empty one is written.
  CtmNode* doc = block(c, {para(c, {text(c, "before"), t}), para(c, {text(c, "after")})});
  EXPECT_EQ(written(w, doc),
            "\\pard\\plain before\\par{\\trowd\\trleft0\\trql\\clbrdrt\\brdrs\\cellx1440\\cellx2880"
            "\\pard\\plain\\intbl A\\cell\\pard\\plain\\intbl B\\par\\pard\\plain\\intbl C\\cell\\row"
            "\\trowd\\trleft0\\trql\\cellx1440\\cellx2880\\pard\\plain\\intbl\\cell\\pard\\plain\\intbl D\\cell\\row}"
            "\\pard\\plain after\\par}");
  EXPECT_EQ(w.messages(), "");
}

TEST(RtbWalk, OutOfOrderCellsAndTablesInHeaders) {
  RtbWrite w;
  CnvContext* c = w.context;
  // Column 5 after column 0 leaves a gap. The cell is written as the second one, with its edge at
  // 2880, and the warning names the column the tree gave.
  CtmNode* t = table(c, {cell(c, para(c, {text(c, "A")}), 0, 0), cell(c, para(c, {text(c, "B")}), 0, 5)});
  EXPECT_EQ(written(w, t), "{\\trowd\\trleft0\\trql\\cellx1440\\cellx2880\\pard\\plain\\intbl A\\cell"
                           "\\pard\\plain\\intbl B\\cell\\row}}");
  EXPECT_EQ(w.messages(), "ZENT:W:CELLOUTOFORDER, Cell (row 0, column 5) out of order: written as the next cell.\n");
  RtbWrite h;
  // The nodes for the second writer are made in its own context, and its messages are read from
  // there too.
  c = h.context;
  // Only the table's structure is dropped: its text is still written, as a plain paragraph of the
  // header.
  CtmNode* s = section(c, {window(c, table(c, {cell(c, para(c, {text(c, "T")}), 0, 0)}), 36000, 1)}, nullptr);
  EXPECT_NE(written(h, s).find("{\\header\\pard\\plain T\\par}"), std::string::npos);
  EXPECT_EQ(h.messages(), "ZENT:W:TABLEINHEAD, The table in the header is ignored.\n");
}

TEST(RtbWalk, Footnotes) {
  RtbWrite w;
  CnvContext* c = w.context;
  CtmNode* one = CTM_F_CreateFootnote(c, block(c, {para(c, {text(c, "n1")}), para(c, {text(c, "n2")})}));
  // Placement 3 gives \enddoc and the placement left as constructed, below, gives \endnotes. The
  // word is written once, ahead of the first note's text, and not again at the second.
  static_cast<CtmFootnote*>(one->object)->placement = 3;
  CtmNode* two = CTM_F_CreateFootnote(c, para(c, {text(c, "n3")}));
  static_cast<CtmFootnote*>(two->object)->placement = 3;
  EXPECT_EQ(written(w, para(c, {text(c, "a"), one, text(c, "b"), two})),
            "\\pard\\plain a{\\up6\\chftn}\\enddoc{\\footnote\\pard\\plain n1\\par\\pard\\plain n2}b{\\up6\\chftn}"
            "{\\footnote\\pard\\plain n3}\\par}");
  // A mark the tree gives is the note's mark.
  RtbWrite m;
  c = m.context;
  CtmNode* marked = CTM_F_CreateFootnote(c, para(c, {text(c, "n")}));
  // The superscript number is the mark here, and it must appear once: the writer does not add
  // another before the note.
  EXPECT_EQ(written(m, para(c, {text(c, "a"),
                                CTM_F_CreateEnhancement(c, CTM_F_CreateVarRef(c, nullptr, 0, CtmVarFootnoteNumber, 0, 0),
                                                        CtmEnhSuperscript),
                                marked})),
            "\\pard\\plain a{\\up6\\chftn}\\endnotes{\\footnote\\pard\\plain n}\\par}");
}

// The term is hidden text inside the \xe group, so it reaches the index but does not show in the
// paragraph.
TEST(RtbWalk, IndexEntries) {
  struct Row {
    CtmIndexKind kind;
    // The byte 3 separates a term from its subterm and is written as \: in the entry. In a C++
    // literal a hexadecimal escape goes on as long as hexadecimal digits follow: "\x03sub" works
    // because s is none, but a subterm starting with a to f or a digit needs a split literal.
    const char* term;
    const char* see;
    const char* body;
  };
  const Row rows[] = {
      {CtmIdxOrdinary, "word", nullptr, "{\\xe{\\v word}}"},
      {CtmIdxNoPageNumber, "word", nullptr, "{\\xe{\\v word}}"},
      {CtmIdxHighlighted, "main\x03sub", nullptr, "{\\xe\\bxe{\\v main\\:sub}}"},
      {static_cast<CtmIndexKind>(4), "it", nullptr, "{\\xe\\ixe{\\v it}}"},
      {CtmIdxSee, "cat", "dog", "{\\xe{\\v cat}{\\txe{\\i\\v dog}}}"},
  };
  for (const Row& r : rows) {
    RtbWrite w;
    CnvContext* c = w.context;
    // A row with a see text takes the overload without a kind, so the kind in that row is not
    // passed on.
    CtmNode* x = r.see ? CTM_F_CreateIndexEntry(c, nullptr, r.term, r.see, nullptr)
                       : CTM_F_CreateIndexEntry(c, nullptr, r.term, r.kind, nullptr);
    EXPECT_EQ(written(w, para(c, {text(c, "a"), x})), std::string("\\pard\\plain a") + r.body + "\\par}");
  }
}

// A level n from 1 up gives \outlinelevel n-1 and \level n. The level -3 gives neither word, yet
// its text is written as an ordinary paragraph.
TEST(RtbWalk, HeadingsStayVisibleWithTheirOutlineLevel) {
  RtbWrite w;
  CnvContext* c = w.context;
  CtmNode* doc = block(c, {CTM_F_CreateHeaderLevel(c, para(c, {text(c, "Intro")}), 1),
                           CTM_F_CreateHeaderLevel(c, para(c, {text(c, "Part")}), 2),
                           CTM_F_CreateHeaderLevel(c, para(c, {text(c, "Odd")}), -3),
                           para(c, {CTM_F_CreateVarRef(c, nullptr, 0, CtmVarHeaderLevelNumber, 0, 2),
                                    CTM_F_CreateVarRef(c, nullptr, 0, CtmVarHeaderText, 0, 1)})});
  EXPECT_EQ(written(w, doc), "\\pard\\plain\\outlinelevel0\\level1 Intro\\par\\pard\\plain\\outlinelevel1\\level2 Part"
                             "\\par\\pard\\plain Odd\\par\\pard\\plain 1Intro\\par}");
}

// In RTF a header belongs to a section, so changing the text it shows takes a new section.
// \sbknone starts that section without a new page.
TEST(RtbWalk, HeadersShowingTheHeadingTextAreWrittenAgainAtEachHeading) {
  RtbWrite w;
  CnvContext* c = w.context;
  // The reference asks for level 1, so only headings of that level start a new section. Before the
  // first one there is no text to show, which leaves two spaces in "Chapter  end".
  CtmNode* header = window(c, para(c, {text(c, "Chapter "), CTM_F_CreateVarRef(c, nullptr, 0, CtmVarHeaderText, 0, 1),
                                       text(c, " end")}),
                           36000, 1);
  // The footer shows no heading and is written once; the new sections repeat only the header.
  CtmNode* plain = window(c, para(c, {text(c, "F")}), 740000, 2);
  CtmNode* body = block(c, {CTM_F_CreateHeaderLevel(c, para(c, {text(c, "Intro")}), 1), para(c, {text(c, "x")}),
                            CTM_F_CreateHeaderLevel(c, para(c, {text(c, "Sub")}), 2),
                            CTM_F_CreateHeaderLevel(c, para(c, {text(c, "Next {")}), 1)});
  // The brace in the last heading has to be escaped in the header as well as in the body, or the
  // groups would no longer balance.
  std::string rtf = written(w, section(c, {header, plain}, body));
  const std::string replay = "\\sect\\sectd\\sbknone\\pgwsxn12240\\pghsxn15840\\marglsxn1440\\margrsxn1440"
                             "\\margtsxn1440\\margbsxn1440\\headery720\\footery800\\endnhere";
  EXPECT_EQ(rtf.substr(rtf.find("{\\header")),
            "{\\header\\pard\\plain Chapter  end\\par}\\footery800{\\footer\\pard\\plain F\\par}" + replay +
                "{\\header\\pard\\plain Chapter Intro end\\par}\\pard\\plain\\outlinelevel0\\level1 Intro\\par"
                "\\pard\\plain x\\par\\pard\\plain\\outlinelevel1\\level2 Sub\\par" +
                replay + "{\\header\\pard\\plain Chapter Next \\'7b end\\par}"
                "\\pard\\plain\\outlinelevel0\\level1 Next \\'7b\\par}");
}

TEST(RtbWalk, UnknownNodesAreReportedAndTheirSubtreeWritten) {
  RtbWrite w;
  CnvContext* c = w.context;
  // No constructor makes one: an Empty node stands in for it while the tree is written.
  CtmNode* label = CTM_F_CreateEmpty(c);
  // The subtree is attached while the node is still an Empty one; only its opcode changes
  // afterwards.
  CTM_F_EntrySubTree(c, label, text(c, "x"));
  label->opcode = CtmOpLabelReference;
  CtmNode* root = para(c, {label});
  // With false the tree stays with the caller, which still has to change the opcode back and
  // dispose of it. The text below the unknown node is written although the node is reported.
  EXPECT_EQ(bodyOf(w.write(root, false)), "\\pard\\plain x\\par}");
  // Has to come before the tree is disposed of, so that the node is freed as the kind it was made
  // as.
  label->opcode = CtmOpEmpty;
  CTM_F_DisposeTree(c, root);
  EXPECT_EQ(w.messages(), "ZENT:E:UNKNOPC, Opcode \"LabelReference\" could not be handeled.\n");
}

// These cases fix which formatting is in force at each entry and when the closing words and braces
// are written.
TEST(RtbWalk, EntriesBlocksAndTheClosingsTheyOwe) {
  expectBodies({
      {"a font of one entry does not reach the next",
       [](CnvContext* c) {
         return block(c, {CTM_F_CreateFontCopy(c, para(c, {text(c, "x")}), 12000, "Times-Roman", 0, 0),
                          para(c, {text(c, "y")})});
       },
       "\\pard\\plain\\b0\\i0\\f56\\fs24 x\\par\\pard\\plain y\\par}"},
      {"a block's own subtree follows its entries, with what was in force at the block",
       [](CnvContext* c) {
         // The strike-through belongs to the entry a and ends with it, while the underline
         // surrounds the whole block, so b is underlined but not struck.
         return para(c, {CTM_F_CreateEnhancement(
                            c, blockOver(c, {CTM_F_CreateEnhancement(c, text(c, "a"), CtmEnhStrikeThrough)}, text(c, "b")),
                            CtmEnhUnderline)});
       },
       "\\pard\\plain{\\ul{\\strike a}b}\\par}"},
      {"what a chain owes is written innermost first, the paragraph's end last",
       [](CnvContext* c) {
         // Three nested groups end with three braces before the \par. A \par written earlier would
         // fall inside the formatting groups.
         return para(c, {CTM_F_CreateFontCopy(
                            c, CTM_F_CreateEnhancement(c, CTM_F_CreateLanguage(c, text(c, "x"), CtmLangItalian), CtmEnhUnderline),
                            12000, "Courier", 0, 0)});
       },
       "\\pard\\plain{\\b0\\i0\\f2\\fs24{\\ul{\\lang1040 x}}}\\par}"},
      {"empty entries are passed over",
       [](CnvContext* c) { return block(c, {nullptr, para(c, {text(c, "x")}), nullptr, para(c, {text(c, "y")}), nullptr}); },
       "\\pard\\plain x\\par\\pard\\plain y\\par}"},
      {"a block without entries goes on with its subtree",
       [](CnvContext* c) { return blockOver(c, {nullptr}, para(c, {text(c, "x")})); }, "\\pard\\plain x\\par}"},
      {"a style block is the style sheet group",
       [](CnvContext* c) {
         // The style block's group is closed before its subtree starts; otherwise the paragraph x
         // would be read as part of the style sheet.
         return blockOver(c, {CTM_F_DefineStyle(c, nullptr, 1, "Normal", 0, 0, 0)}, para(c, {text(c, "x")}),
                          CtmBlkStyle);
       },
       "{\\stylesheet}\\pard\\plain x\\par}"},
      {"headers of the same pages are written in one group",
       [](CnvContext* c) {
         // Two groups of the same kind in one section would compete for the same place, so the
         // second window's paragraphs are added to the first one's group.
         return section(c, {window(c, para(c, {text(c, "H")}), 36000, 1), window(c, para(c, {text(c, "I")}), 36000, 1)},
                        para(c, {text(c, "x")}));
       },
       "\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440\\sectd\\linemod0\\sbkpage"
       "\\headery720\\footery720\\endnhere{\\header\\pard\\plain H\\par\\pard\\plain I\\par}\\pard\\plain x\\par}"},
      {"a header holding nothing still closes its group",
       [](CnvContext* c) { return section(c, {window(c, nullptr, 36000, 1)}, para(c, {text(c, "x")})); },
       "\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440\\sectd\\linemod0\\sbkpage"
       "\\headery720\\footery720\\endnhere{\\header}\\pard\\plain x\\par}"},
      {"a table's cells leave the paragraph around the table as they found it",
       [](CnvContext* c) {
         // Each \plain resets the font, so the font above the paragraph is written again in the
         // cell, and once more when the paragraph goes on with b after the table.
         return CTM_F_CreateFontCopy(
             c, para(c, {text(c, "a"), table(c, {cell(c, para(c, {text(c, "A")}), 0, 0)}), text(c, "b")}), 12000,
             "Courier", 0, 0);
       },
       "\\pard\\plain\\b0\\i0\\f2\\fs24 a\\par{\\trowd\\trleft0\\trql\\cellx1440\\pard\\plain\\intbl\\b0\\i0\\f2\\fs24 A"
       "\\cell\\row}\\pard\\plain\\b0\\i0\\f2\\fs24 b\\par}"},
  });
}

TEST(RtbWalk, DeeplyNestedTreesAreWrittenWhole) {
  // Written by recursion, a tree this deep overflowed the stack.
  const int depth = 100000;
  RtbWrite w;
  CnvContext* c = w.context;
  CtmNode* chain = text(c, "x");
  // Each level writes a group of its own although the text is already underlined, unlike a
  // repeated font. That makes the number of braces in the result equal to the depth.
  for (int i = 0; i < depth; ++i) chain = CTM_F_CreateEnhancement(c, chain, CtmEnhUnderline);
  CtmNode* doc = para(c, {chain});
  // These blocks write nothing themselves; they only make the walk go as deep above the paragraph
  // as it does inside it.
  for (int i = 0; i < depth; ++i) doc = block(c, {doc});
  std::string expected = "\\pard\\plain";
  for (int i = 0; i < depth; ++i) expected += "{\\ul";
  expected += " x" + std::string(depth, '}') + "\\par}";
  EXPECT_EQ(written(w, doc), expected);
  EXPECT_EQ(w.messages(), "");
}

// A tree with a frame of every kind: blocks, a header, a table, a note, a heading and formatting groups.
CtmNode* everyFrame(CnvContext* c) {
  CtmNode* note = CTM_F_CreateFootnote(c, para(c, {text(c, "n")}));
  // The second cell has no subtree, so the walk also meets a cell that holds nothing.
  CtmNode* t = table(c, {cell(c, para(c, {text(c, "A")}), 0, 0), cell(c, nullptr, 0, 1)});
  CtmNode* body = block(c, {CTM_F_CreateHeaderLevel(c, para(c, {text(c, "Head")}), 1),
                            para(c, {CTM_F_CreateEnhancement(c, text(c, "u"), CtmEnhUnderline), note, t})});
  return section(c, {window(c, para(c, {text(c, "H")}), 36000, 1)}, body);
}

TEST(RtbWalk, AFailingAllocationInTheWalkLeavesNothingBehind) {
  RtbWrite w;
  CnvContext* c = w.context;
  CtmNode* root = everyFrame(c);
  // Taken after the tree is built, so the tree's own blocks are part of the count. Any difference
  // later comes from a write.
  unsigned long before = CDA_F_LiveBlocks();
  unsigned long first = CDA_F_Allocations();
  // The tree must outlive this write, as every failing write below and the last one use it again.
  const std::string whole = w.write(root, false);
  // The number of allocations one complete write makes. Failing each from 1 to count in turn
  // covers every point at which the walk asks for memory.
  unsigned long count = CDA_F_Allocations() - first;
  ASSERT_GT(count, 5u);
  // A write that succeeds must leave nothing behind either, or the comparisons in the loop would
  // be off from the start.
  ASSERT_EQ(CDA_F_LiveBlocks(), before);
  int unwound = 0;
  // The first pass has no recovery point, and a failing write returns. In the second pass it may
  // leave by the CmsRecovery exception, which skips any clean-up not tied to unwinding.
  for (int recover = 0; recover < 2; ++recover) {
    for (unsigned long nth = 1; nth <= count; ++nth) {
      SCOPED_TRACE(nth);
      FILE* f = std::tmpfile();
      int point = 0;
      // Points to a local variable, so it is cleared again before this round ends.
      if (recover) c->recoveryPoint = &point;
      CDA_F_FailAllocation(nth);
      try {
        RTB_F_WriteDocument(f, "out.rtf", &root, c);
      } catch (const CmsRecovery&) {
        ++unwound;
      }
      // Disarms the failure before anything else can allocate: if the write used fewer than nth
      // allocations, the pending failure would hit the next round or the final write.
      CDA_F_FailAllocation(0);
      c->recoveryPoint = nullptr;
      std::fclose(f);
      // Stops at the first leak, because one block left over would make every later round fail as
      // well.
      ASSERT_EQ(CDA_F_LiveBlocks(), before) << (recover ? "unwinding" : "returning");
    }
  }
  // Shows that the second pass really did leave by the exception; without this, a recovery point
  // that had no effect would go unnoticed.
  EXPECT_GT(unwound, 0);
  // The tree lent nothing to a write that failed: it is written as before.
  EXPECT_EQ(w.write(root), whole);
}

}  // namespace
