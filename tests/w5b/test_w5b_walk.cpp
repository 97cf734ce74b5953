// Tests of the Word 5 writer's tree walk: text bytes, character and paragraph properties, sections, notes, heads, pictures.
#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "tests/w5b/w5b_fixture.h"

using namespace w5w;

namespace {

using Build = std::function<CtmNode*(TreeBuilder&)>;

struct Written {
  W5File file;
  std::string messages;
  int16_t result;
};

Written writeTree(const Build& build, const std::vector<std::string>& options = {}, const char* name = "out.w5") {
  W5Write w(options);
  TreeBuilder t{w.context};
  CtmNode* root = build(t);
  Bytes b = w.write(root, name);
  if (root) CTM_F_DisposeTree(w.context, root);
  return {W5File{b}, w.recorder.texts(), w.result};
}

// An Image node holding its picture's bytes, as the RTF reader makes one with InlineImage.
CtmNode* heldImage(TreeBuilder& t, const std::string& bytes, const char* format, int32_t height = 72000,
                   int32_t width = 144000) {
  auto* data = static_cast<CtmText*>(CBO_F_Malloc(t.c, 0, sizeof(CtmText)));
  char* copy = static_cast<char*>(CBO_F_Malloc(t.c, 0, static_cast<uint32_t>(bytes.size())));
  std::memcpy(copy, bytes.data(), bytes.size());
  *data = {static_cast<int32_t>(bytes.size()), copy, CtmTextOwned};
  return CTM_F_CreateImage(t.c, nullptr, data, format, height, width, 0);
}

struct TextCase {
  const char* name;
  Build build;
  std::string text;  // the document's text without its final paragraph mark
};

TEST(W5bWalk, TextBytes) {
  const TextCase cases[] = {
      {"Latin-1 letters into code page 437", [](TreeBuilder& t) { return t.text("\xE4\xDF"); }, "\x84\xE1"},
      {"control bytes are blanks", [](TreeBuilder& t) { return t.text(std::string("a\x01\x1F\x7F" "b", 5)); }, "a   b"},
      {"soft line break writes nothing", [](TreeBuilder& t) { return t.block({t.text("a"), t.brk(CtmBrkSoftLine), t.text("b")}); }, "ab"},
      {"hard line break", [](TreeBuilder& t) { return t.block({t.text("a"), t.brk(CtmBrkHardLine), t.text("b")}); }, "a\x0B" "b"},
      {"page, column, optional hyphen, tab, hard space",
       [](TreeBuilder& t) {
         return t.block({t.brk(CtmBrkHardPage), t.brk(CtmBrkColumn), t.brk(CtmBrkOptionalHyphen), t.brk(CtmBrkTab),
                         t.brk(CtmBrkNonBreakingSpace)});
       },
       "\x0C\x0E\x1F\x09\xFF"},
      // this gave 0xC4 '-' 0xC4, three characters for one hyphen
      {"hard hyphen is one line character",
       [](TreeBuilder& t) {
         return t.block({t.text("a"), t.block({t.brk(CtmBrkHardHyphenMark), t.text("-"), t.brk(CtmBrkHardHyphenMark)}),
                         t.text("b")});
       },
       "a\xC4" "b"},
      {"a DEC technical character", [](TreeBuilder& t) { return CTM_F_CreateCharSet(t.c, t.text("q"), CtmCharSetDecTech); }, "\xC4"},
      {"paragraphs end in CR LF", [](TreeBuilder& t) { return t.block({t.para({t.text("a")}), t.para({t.text("b")})}); }, "a\r\nb"},
      {"an empty paragraph keeps its mark",
       [](TreeBuilder& t) { return t.block({t.para({t.text("a")}), CTM_F_CreateParagraph(t.c, CTM_F_CreateEmpty(t.c)), t.para({t.text("b")})}); },
       "a\r\n\r\nb"},
      // this gave "a\x0C\r\nb": a page break between paragraphs went into the text of the one before
      {"a page break between paragraphs is a paragraph of its own",
       [](TreeBuilder& t) { return t.block({t.para({t.text("a")}), t.brk(CtmBrkHardPage), t.para({t.text("b")})}); },
       "a\r\n\x0C\r\nb"},
      {"a page break inside a paragraph stays in its text",
       [](TreeBuilder& t) { return t.block({t.para({t.text("a"), t.brk(CtmBrkHardPage), t.text("b")}), t.para({t.text("c")})}); },
       "a\x0C" "b\r\nc"},
      {"two page breaks between paragraphs are two paragraphs",
       [](TreeBuilder& t) {
         return t.block({t.para({t.text("a")}), t.brk(CtmBrkHardPage), t.brk(CtmBrkHardPage), t.para({t.text("b")})});
       },
       "a\r\n\x0C\r\n\x0C\r\nb"},
      {"a page break after the last paragraph",
       [](TreeBuilder& t) { return t.block({t.para({t.text("a")}), t.brk(CtmBrkHardPage)}); }, "a\r\n\x0C"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    Written w = writeTree(c.build);
    ASSERT_EQ(w.result, 0) << w.messages;
    EXPECT_EQ(w.file.text(), c.text + "\r\n");
  }
}

uint8_t fontCode(const Bytes& chp) { return chp.size() > W5ChpStyle ? chp[W5ChpStyle] >> W5ChpFontShift : 0xFF; }

TEST(W5bWalk, CharacterSetsForceTheirFontAndGiveItBack) {
  const struct {
    int16_t charSet;
    uint8_t font;
  } cases[] = {{CtmCharSetDecTech, 57}, {CtmCharSetSymbol, 56}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.charSet);
    Written w = writeTree([&](TreeBuilder& t) {
      return t.font("Times-Roman", 12000, t.block({t.text("a"), CTM_F_CreateCharSet(t.c, t.text("b"), c.charSet), t.text("c")}));
    });
    ASSERT_EQ(w.result, 0);
    EXPECT_EQ(fontCode(w.file.chpAt(0)), 24);
    EXPECT_EQ(fontCode(w.file.chpAt(1)), c.font);
    EXPECT_EQ(fontCode(w.file.chpAt(2)), 24);
  }
}

TEST(W5bWalk, FontsAndEnhancements) {
  Written w = writeTree([](TreeBuilder& t) {
    CtmNode* under = CTM_F_CreateEnhancement(t.c, t.block({t.text("u")}), CtmEnhUnderline);
    CtmNode* bold = t.font("Helvetica", 20000, t.block({t.text("h")}), true);
    // this gave 0xFE: two superscripts added 127 twice and wrapped the byte
    CtmNode* sup = CTM_F_CreateEnhancement(t.c, CTM_F_CreateEnhancement(t.c, t.block({t.text("s")}), CtmEnhSuperscript), CtmEnhSuperscript);
    CtmNode* sub = CTM_F_CreateEnhancement(t.c, t.block({t.text("d")}), CtmEnhSubscript);
    // this gave 2000 % 256 = 208 half points
    CtmNode* huge = t.font("Courier", 1000000, t.block({t.text("g")}));
    CtmNode* missing = t.font("Courier", CtmMissing32, t.block({t.text("m")}));
    CtmNode* unknown = t.font("No Such Font", 12000, t.block({t.text("n")}));
    CtmNode* caps = CTM_F_CreateEnhancement(t.c, CTM_F_CreateEnhancement(t.c, t.block({t.text("k")}), CtmEnhHidden), CtmEnhSmallCapitals);
    return t.block({under, bold, sup, sub, huge, missing, unknown, caps});
  });
  ASSERT_EQ(w.result, 0);
  EXPECT_EQ(w.file.text(), "uhsdgmnk\r\n");
  EXPECT_EQ(w.file.chpAt(0)[W5ChpLines], W5ChpUnderline);
  EXPECT_EQ(w.file.chpAt(1)[W5ChpStyle], (8 << W5ChpFontShift) | W5ChpBold);
  EXPECT_EQ(w.file.chpAt(1)[W5ChpSize2], 40);
  EXPECT_EQ(static_cast<int8_t>(w.file.chpAt(2)[W5ChpPosition]), 6);
  EXPECT_EQ(static_cast<int8_t>(w.file.chpAt(3)[W5ChpPosition]), -6);
  EXPECT_EQ(w.file.chpAt(4)[W5ChpSize2], 255);
  EXPECT_EQ(w.file.chpAt(5)[W5ChpSize2], 24);
  EXPECT_EQ(fontCode(w.file.chpAt(6)), 0);
  EXPECT_EQ(w.file.chpAt(7)[W5ChpLines], W5ChpHidden | (W5CapsSmall << W5ChpCapsShift));
  EXPECT_EQ(w.messages, "ZENT:E:FONTNOTF, Font \"No Such Font\" not found in Fonttable.\n");
}

int16_t signedWord(const Bytes& b, uint32_t at) { return static_cast<int16_t>(get(b, at, 2)); }

TEST(W5bWalk, ParagraphProperties) {
  Written w = writeTree([](TreeBuilder& t) {
    CtmNode* p = t.para({t.text("a")});
    auto* o = static_cast<CtmParagraph*>(p->object);
    o->leftIndent = 36000;
    o->rightIndent = 5000000;  // far past the field: kept at its largest value
    o->firstIndent = -5000000;
    o->spaceBefore = 12000;
    o->alignment = CtmAlignCentred;
    o->flags = CtmParaKeep;
    CtmNode* tabs = CTM_F_CreateTabLayout(t.c, 2, t.block({t.text("b")}), nullptr);
    CTM_F_SetTab(t.c, tabs, 0, 36000, CtmAlignRight, '.');
    CTM_F_SetTab(t.c, tabs, 1, 72000, CtmAlignDecimal, 0);
    CtmNode* q = CTM_F_CreateParagraph(t.c, tabs);
    static_cast<CtmParagraph*>(q->object)->flags = CtmParaAutoLeading;
    // this indexed the counters at -3
    CtmNode* low = CTM_F_CreateHeaderLevel(t.c, t.para({t.text("c")}), -3);
    CtmNode* deep = CTM_F_CreateHeaderLevel(t.c, t.para({t.text("d")}), 12);
    return t.block({p, q, low, deep});
  });
  ASSERT_EQ(w.result, 0);
  EXPECT_EQ(w.file.text(), "a\r\nb\r\nc\r\nd\r\n");
  Bytes a = w.file.papAt(0), b = w.file.papAt(3), c = w.file.papAt(6), d = w.file.papAt(9);
  EXPECT_EQ(signedWord(a, W5PapLeftIndent), 720);
  EXPECT_EQ(signedWord(a, W5PapRightIndent), 32767);
  EXPECT_EQ(signedWord(a, W5PapFirstIndent), -32768);
  EXPECT_EQ(signedWord(a, W5PapSpaceBefore), 240);
  EXPECT_EQ(a[W5PapFlags] & W5PapAlignMask, 1);
  EXPECT_EQ((a[W5PapFlags] >> W5PapFlagShift) & W5PapFlagMask, 1);
  EXPECT_EQ(signedWord(b, W5PapLineSpacing), W5AutoLineSpacing);
  EXPECT_EQ(get(b, uint32_t{W5PapTabs} + W5TabPosition, 2), 720u);
  EXPECT_EQ(b[uint32_t{W5PapTabs} + W5TabFlags], W5TabRight | 1 << W5TabLeaderShift);
  EXPECT_EQ(get(b, uint32_t{W5PapTabs} + W5TabSize + W5TabPosition, 2), 1440u);
  EXPECT_EQ(b[uint32_t{W5PapTabs} + W5TabSize + W5TabFlags], W5TabDecimal);
  EXPECT_EQ(get(b, uint32_t{W5PapTabs} + 2 * W5TabSize, 2), 0u);
  EXPECT_EQ(c[W5PapOutline], 0);
  EXPECT_EQ(d[W5PapOutline], 9);
}

// The back end puts each paragraph's stops above it, with its language between.
TEST(W5bWalk, AStopLayoutAboveAParagraphIsThatParagraphs) {
  Written w = writeTree([](TreeBuilder& t) {
    auto stopped = [&](int32_t position, const char* text) {
      CtmNode* tabs = CTM_F_CreateTabLayout(t.c, 1, CTM_F_CreateLanguage(t.c, t.para({t.text(text)}), 8003), nullptr);
      CTM_F_SetTab(t.c, tabs, 0, position, CtmAlignLeft, 0);
      return tabs;
    };
    // A layout above a block of paragraphs is theirs too.
    CtmNode* both = CTM_F_CreateTabLayout(t.c, 1, t.block({t.para({t.text("d")}), t.para({t.text("e")})}), nullptr);
    CTM_F_SetTab(t.c, both, 0, 108000, CtmAlignLeft, 0);
    return t.block({stopped(36000, "a"), stopped(72000, "b"), t.para({t.text("c")}), both});
  });
  ASSERT_EQ(w.result, 0);
  ASSERT_EQ(w.file.text(), "a\r\nb\r\nc\r\nd\r\ne\r\n");
  auto stop = [&](uint32_t at) { return get(w.file.papAt(at), uint32_t{W5PapTabs} + W5TabPosition, 2); };
  // this gave 1440 for "a": the second layout rebuilt the PAP of the paragraph before it
  EXPECT_EQ(stop(0), 720u);
  EXPECT_EQ(stop(3), 1440u);
  // A paragraph without a layout of its own has the stops of the frame around it: none.
  EXPECT_EQ(stop(6), 0u);
  EXPECT_EQ(stop(9), 2160u);
  EXPECT_EQ(stop(12), 2160u);
}

// The sections' start kinds are the inverse of the reader's: left pages even (3), right pages odd (4).
TEST(W5bWalk, SectionStartKinds) {
  const struct {
    int16_t pageKind;
    uint8_t start;
  } cases[] = {{1, 2}, {2, 4}, {3, 3}, {5, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pageKind);
    Written w = writeTree([&](TreeBuilder& t) {
      CtmNode* layout = CTM_F_CreatePageLayout(t.c, t.para({t.text("a")}), 792000, 612000, 72000, 72000, 648000, 468000);
      static_cast<CtmPageLayout*>(layout->object)->pageKind = c.pageKind;
      return layout;
    });
    ASSERT_EQ(w.result, 0);
    uint32_t sep = w.file.field(w.file.field(W5FibSectionPage, 2) * W5PageSize + W5SetbEntries + W5SetbSep, 4);
    // this gave 3 for right pages and 4 for left ones, so odd and even swapped in a round trip
    EXPECT_EQ(w.file.b[sep + 1 + W5SepStart] & W5SepKindMask, c.start);
  }
}

uint32_t firstSep(const W5File& f) {
  return f.field(f.field(W5FibSectionPage, 2) * W5PageSize + W5SetbEntries + W5SetbSep, 4) + 1;
}

// Text straight below a section opens a paragraph of its own after the section mark.
TEST(W5bWalk, TextAfterASectionMarkStartsAParagraph) {
  Written w = writeTree([](TreeBuilder& t) {
    return t.block({CTM_F_CreatePageLayout(t.c, t.text("a"), 792000, 612000, 72000, 72000, 648000, 468000),
                    CTM_F_CreatePageLayout(t.c, t.text("b"), 792000, 612000, 72000, 72000, 648000, 468000)});
  });
  ASSERT_EQ(w.result, 0);
  EXPECT_EQ(w.file.text(), "a\r\n\x0c" "b\r\n\x0c");
  auto runs = w.file.paraRuns();
  ASSERT_EQ(runs.size(), 2u);
  // this gave one paragraph run from 0, so "b" stood behind the first section's mark
  EXPECT_EQ(runs[1].start, W5TextOrigin + 4);
}

TEST(W5bWalk, SectionProperties) {
  Written w = writeTree([](TreeBuilder& t) {
    CtmNode* layout = CTM_F_CreatePageLayout(t.c, t.para({t.text("a")}), 842000, 4000000, 72000, 36000, 648000, 468000);
    auto* o = static_cast<CtmPageLayout*>(layout->object);
    o->columns = 2;
    o->lineNumberStart = 1;
    o->lineNumberStep = 5;
    o->gutter = 18000;
    o->columnSpacing = 12000;
    o->pageFlags = CtmPageRestartLineNumbers;
    return layout;
  });
  ASSERT_EQ(w.result, 0);
  uint32_t sep = firstSep(w.file);
  EXPECT_EQ(w.file.field(sep + W5SepPageHeight, 2), 16840u);
  // 80000 twips do not fit the field: it keeps its largest value
  EXPECT_EQ(w.file.field(sep + W5SepPageWidth, 2), 65535u);
  EXPECT_EQ(w.file.field(sep + W5SepLeftMargin, 2), 1440u);
  EXPECT_EQ(w.file.field(sep + W5SepTopMargin, 2), 720u);
  EXPECT_EQ(w.file.field(sep + W5SepGutter, 2), 360u);
  EXPECT_EQ(w.file.field(sep + W5SepColumnSpacing, 2), 240u);
  EXPECT_EQ(w.file.b[sep + W5SepColumns], 2);
  // The byte the reader takes the step of line numbers from gets the step.
  EXPECT_EQ(w.file.b[sep + W5SepLineStep], 5);
  EXPECT_EQ(w.file.b[sep + W5SepFlags] & W5SepRestartLines, W5SepRestartLines);
  W5Read r;
  ASSERT_EQ(r.read(w.file.b), 0);
  EXPECT_NE(r.tree().find("columns=2 lineNumberStart=1 lineNumberStep=5"), std::string::npos) << r.tree();
}

CtmNode* section(TreeBuilder& t, std::initializer_list<CtmNode*> entries) {
  return CTM_F_CreatePageLayout(t.c, t.block(entries), 792000, 612000, 72000, 72000, 648000, 468000);
}

TEST(W5bWalk, APageNumberWindowSetsOnlyTheSection) {
  Written w = writeTree([](TreeBuilder& t) {
    CtmNode* number = CTM_F_CreateVarRef(t.c, nullptr, 0, CtmVarPageNumber, CtmNumUpperRoman, 0);
    CtmNode* window = CTM_F_CreateWindow(t.c, t.para({t.font("Courier", 12000, t.block({number}))}), 500000, 36000,
                                         12000, 48000, 0, 2, 1);
    return section(t, {window, t.para({t.text("body")})});
  });
  ASSERT_EQ(w.result, 0);
  EXPECT_EQ(w.file.text(), "body\r\n\x0C");
  uint32_t sep = firstSep(w.file);
  EXPECT_EQ(w.file.b[sep + W5SepFlags] & W5SepPageNumbers, W5SepPageNumbers);
  EXPECT_EQ(w.file.field(sep + W5SepPageNumberLeft, 2), 10000u);
  EXPECT_EQ(w.file.field(sep + W5SepPageNumberTop, 2), 720u);
  EXPECT_EQ((w.file.b[sep + W5SepStart] >> W5SepFormatShift) & W5SepFormatMask, CtmNumUpperRoman);
}

TEST(W5bWalk, ARunningHeadBecomesAParagraph) {
  Written w = writeTree([](TreeBuilder& t) {
    CtmNode* window = CTM_F_CreateWindow(t.c, t.para({t.text("Head")}), 72000, 30000, 20000, 468000, 0, 2, 2);
    return section(t, {window, t.para({t.text("body")})});
  });
  ASSERT_EQ(w.result, 0);
  EXPECT_EQ(w.file.text(), "Head\r\nbody\r\n\x0C");
  Bytes head = w.file.papAt(0), body = w.file.papAt(6);
  EXPECT_EQ(head[W5PapRunningHead], W5HeadFooter | W5HeadOdd);
  EXPECT_EQ(head[W5PapFlags] & W5PapLeftMarginHead, W5PapLeftMarginHead);
  EXPECT_EQ(body[W5PapRunningHead], 0);
  EXPECT_EQ(w.file.field(firstSep(w.file) + W5SepFooterPos, 2), 600u);
}

// The back end gives each page its heads, and a page its next page's too: a section writes each head
// once, and a later head of wider pages gets only the pages no narrower head before it has.
TEST(W5bWalk, EachHeadOnceInASectionWithItsPages) {
  Written w = writeTree([](TreeBuilder& t) {
    auto head = [&](const char* text, int16_t role, int16_t pageKind) {
      return CTM_F_CreateWindow(t.c, t.para({t.text(text)}), 72000, 36000, 20000, 468000, 0, role, pageKind);
    };
    CtmNode* one = section(t, {head("Head", 1, 1), head("Title foot", 2, 4), t.para({t.text("one")}), head("Head", 1, 1),
                               head("Foot", 2, 1), head("Late", 1, 4), head("Foot", 2, 1), t.para({t.text("two")})});
    CtmNode* two = section(t, {head("Head", 1, 1), t.para({t.text("three")})});
    return t.block({one, two});
  });
  ASSERT_EQ(w.result, 0);
  // this gave "Head" and "Foot" twice in the first section, each a head of its own; and then it left
  // "Late" out, as the head of every page before it had its page
  ASSERT_EQ(w.file.text(), "Head\r\nTitle foot\r\none\r\nFoot\r\nLate\r\ntwo\r\n\x0C" "Head\r\nthree\r\n\x0C");
  const struct {
    uint32_t at;
    uint8_t code;
  } heads[] = {{0, W5HeadOdd | W5HeadEven | W5HeadFirst},
               {6, W5HeadFooter | W5HeadFirst},
               {18, 0},
               {23, W5HeadFooter | W5HeadOdd | W5HeadEven},
               {29, W5HeadFirst},
               {35, 0},
               {41, W5HeadOdd | W5HeadEven | W5HeadFirst},
               {47, 0}};
  for (const auto& h : heads) {
    SCOPED_TRACE(h.at);
    EXPECT_EQ(w.file.papAt(h.at)[W5PapRunningHead], h.code);
  }
}

// Every head is written with its pages; heads of one role and pages make one run of running-head
// paragraphs, in their order, however the windows of the other heads stand between them.
TEST(W5bWalk, HeadsOfOneRoleAndPagesShareTheirRunningHead) {
  auto head = [](TreeBuilder& t, const char* text, int16_t role, int16_t pageKind) {
    return CTM_F_CreateWindow(t.c, t.para({t.text(text)}), 72000, 36000, 20000, 468000, 0, role, pageKind);
  };
  enum : uint8_t { All = W5HeadOdd | W5HeadEven | W5HeadFirst, Footer = W5HeadFooter };
  const struct {
    const char* name;
    Build build;
    std::string text;
    std::vector<std::pair<uint32_t, uint8_t>> codes;  // text position, running-head code
  } cases[] = {
      // this left "B" out: its pages were those of "A"
      {"two headers of even pages",
       [&](TreeBuilder& t) { return section(t, {head(t, "A", 1, 3), head(t, "B", 1, 3), t.para({t.text("body")})}); },
       "A\r\nB\r\nbody\r\n\x0C", {{0, W5HeadEven}, {3, W5HeadEven}, {6, 0}}},
      // this left "Even" out: the head of every page before it had taken its pages
      {"a header of every page, then one of even pages",
       [&](TreeBuilder& t) { return section(t, {head(t, "All", 1, 1), head(t, "Even", 1, 3), t.para({t.text("body")})}); },
       "All\r\nEven\r\nbody\r\n\x0C", {{0, All}, {5, W5HeadEven}, {11, 0}}},
      {"a header of even pages, then one of every page",
       [&](TreeBuilder& t) { return section(t, {head(t, "Even", 1, 3), head(t, "All", 1, 1), t.para({t.text("body")})}); },
       "Even\r\nAll\r\nbody\r\n\x0C", {{0, W5HeadEven}, {6, W5HeadOdd | W5HeadFirst}, {11, 0}}},
      // this left "B" out; written where it stands, it would make a second head of even pages, which
      // replaces the first
      {"a footer between two headers of even pages",
       [&](TreeBuilder& t) {
         return section(t, {head(t, "A", 1, 3), head(t, "Foot", 2, 1), head(t, "B", 1, 3), head(t, "Odd", 1, 2),
                            t.para({t.text("body")})});
       },
       "A\r\nB\r\nFoot\r\nOdd\r\nbody\r\n\x0C",
       {{0, W5HeadEven}, {3, W5HeadEven}, {6, Footer | All}, {12, W5HeadOdd}, {17, 0}}},
      // A repeated head joins no run: the heads that stand together are joined, those of a later page are repeats.
      {"two headers of every page, repeated on the next page",
       [&](TreeBuilder& t) {
         return section(t, {head(t, "A", 1, 1), head(t, "B", 1, 1), t.para({t.text("one")}), head(t, "A", 1, 1),
                            head(t, "B", 1, 1), t.para({t.text("two")})});
       },
       "A\r\nB\r\none\r\ntwo\r\n\x0C", {{0, All}, {3, All}, {6, 0}, {11, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Written w = writeTree(c.build);
    ASSERT_EQ(w.result, 0) << w.messages;
    ASSERT_EQ(w.file.text(), c.text);
    for (const auto& [at, code] : c.codes) EXPECT_EQ(w.file.papAt(at)[W5PapRunningHead], code) << at;
  }
}

// A head met inside a paragraph's text, or after the last paragraph, is a paragraph of its own, and the
// body text around it stays body text.
TEST(W5bWalk, ARunningHeadInsideTheTextIsAParagraphOfItsOwn) {
  Written w = writeTree([](TreeBuilder& t) {
    auto head = [&](const char* text, int16_t pageKind) {
      return CTM_F_CreateWindow(t.c, t.text(text), 72000, 36000, 20000, 468000, 0, 1, pageKind);
    };
    return section(t, {t.para({t.text("a"), head("Right", 2), t.text("b")}), head("Left", 3)});
  });
  ASSERT_EQ(w.result, 0);
  // this gave "aRightbLeft\r\n\x0C": the heads' text went into the body paragraph
  ASSERT_EQ(w.file.text(), "a\r\nRight\r\nb\r\nLeft\r\n\r\n\x0C");
  const struct {
    uint32_t at;
    uint8_t code;
  } heads[] = {{0, 0}, {3, W5HeadOdd}, {10, 0}, {13, W5HeadEven}, {19, 0}};
  for (const auto& h : heads) {
    SCOPED_TRACE(h.at);
    EXPECT_EQ(w.file.papAt(h.at)[W5PapRunningHead], h.code);
  }
}

// A blank window for the first page says the first page has no heads (as a reader gives a section whose
// heads lack the first-page bit): the heads before it lose their first page, and later ones do not take it.
TEST(W5bWalk, ABlankFirstPageWindowKeepsTheFirstPageFreeOfHeads) {
  W5Write w;
  TreeBuilder t{w.context};
  auto window = [&](CtmNode* content, int16_t role, int16_t pageKind) {
    return CTM_F_CreateWindow(t.c, content, 72000, 36000, 20000, 468000, 0, role, pageKind);
  };
  CtmNode* page = CTM_F_CreatePageBlock(t.c, t.block({t.para({t.text("body")})}));
  CTM_F_AppendBlock(t.c, page, window(t.para({t.text("Head")}), 1, 1));
  CTM_F_AppendBlock(t.c, page, window(CTM_F_CreateEmpty(t.c), 1, 4));
  CTM_F_AppendBlock(t.c, page, window(t.para({t.text("Foot")}), 2, 1));
  CtmNode* root = CTM_F_CreatePageLayout(t.c, t.block({page}), 792000, 612000, 72000, 72000, 648000, 468000);
  W5File f{w.write(root)};
  CTM_F_DisposeTree(w.context, root);
  ASSERT_EQ(w.result, 0);
  ASSERT_EQ(f.text(), "Head\r\nFoot\r\nbody\r\n\x0C");
  // this gave the first-page bit to both, so the first page showed the heads it had none of
  EXPECT_EQ(f.papAt(0)[W5PapRunningHead], W5HeadOdd | W5HeadEven);
  EXPECT_EQ(f.papAt(6)[W5PapRunningHead], W5HeadFooter | W5HeadOdd | W5HeadEven);
  EXPECT_EQ(f.papAt(12)[W5PapRunningHead], 0);
  // Read back, the first page has its blank window again.
  W5Read r;
  ASSERT_EQ(r.read(f.b), 0);
  std::string tree = r.tree();
  size_t first = tree.find("pageKind=4 role=1\n            Empty\n");
  EXPECT_NE(first, std::string::npos) << tree;
  EXPECT_EQ(tree.find("pageKind=4", first + 1), std::string::npos) << tree;
}

uint32_t noteEntry(const W5File& f, uint32_t i, uint32_t field) {
  return f.field(f.field(W5FibNotePage, 2) * W5PageSize + W5FntbEntries + i * W5FntbEntrySize + field, 4);
}

TEST(W5bWalk, FootnotesFollowTheMainText) {
  Written w = writeTree([](TreeBuilder& t) {
    CtmNode* number = CTM_F_CreateVarRef(t.c, nullptr, 0, CtmVarFootnoteNumber, CtmNumArabic, 0);
    CtmNode* first = CTM_F_CreateFootnote(t.c, t.block({t.para({t.text("one")})}));
    // No number before the second note: its mark is written for it.
    CtmNode* second = CTM_F_CreateFootnote(t.c, t.block({t.para({t.text("two")})}));
    return t.para({t.text("a"), number, first, t.text("b"), second, t.text("c")});
  });
  ASSERT_EQ(w.result, 0);
  EXPECT_EQ(w.file.text(), "a\x05" "b\x05" "c\r\none\r\ntwo\r\n");
  uint32_t table = w.file.field(W5FibNotePage, 2) * W5PageSize;
  EXPECT_EQ(w.file.field(table, 2), 3u);
  EXPECT_EQ(w.file.field(table + W5FntbCount, 2), 3u);
  EXPECT_EQ(noteEntry(w.file, 0, W5FntbReference), 1u);
  // this gave 2, the byte before the end of the text, as the note had no mark of its own
  EXPECT_EQ(noteEntry(w.file, 1, W5FntbReference), 3u);
  EXPECT_EQ(noteEntry(w.file, 0, W5FntbText), 7u);
  EXPECT_EQ(noteEntry(w.file, 1, W5FntbText), 12u);
  EXPECT_EQ(noteEntry(w.file, 2, W5FntbReference), 17u);
  EXPECT_EQ(noteEntry(w.file, 2, W5FntbText), 16u);
  EXPECT_EQ(w.file.chpAt(1)[W5ChpLines], W5ChpSpecial);
  EXPECT_EQ(w.file.chpAt(3)[W5ChpLines], W5ChpSpecial);
  EXPECT_EQ(w.file.chpAt(2)[W5ChpLines], 0);
}

TEST(W5bWalk, PicturesAreWrittenToNumberedFiles) {
  std::string dir = TEST_F_TempDir();
  ASSERT_FALSE(dir.empty());
  std::string destination = dir + "/doc.w5";
  Written w = writeTree(
      [](TreeBuilder& t) {
        return t.block({t.para({t.text("x")}), heldImage(t, "II*a", "TIFF"), heldImage(t, "II*b", "TIFF"),
                        t.para({t.text("y")})});
      },
      {}, destination.c_str());
  ASSERT_EQ(w.result, 0) << w.messages;
  // this gave one name for both pictures, so the second overwrote the first
  EXPECT_EQ(TEST_F_ReadFile(dir + "/doc-000.TIFF"), "II*a");
  EXPECT_EQ(TEST_F_ReadFile(dir + "/doc-001.TIFF"), "II*b");
  std::string text = w.file.text();
  // A TIFF picture needs no conversion: the paragraph names the file written.
  EXPECT_EQ(text, "x\r\n.Z.doc-000.TIFF;5.0798 cm;2.5399 cm;TIFF\r\n.Z.doc-001.TIFF;5.0798 cm;2.5399 cm;TIFF\r\ny\r\n");
  uint32_t z = static_cast<uint32_t>(text.find(".Z."));
  EXPECT_EQ(w.file.chpAt(z)[W5ChpLines], W5ChpHidden);
  EXPECT_EQ(w.file.chpAt(z + 3)[W5ChpLines], 0);
  // The reader finds the pictures again.
  W5Read r;
  ASSERT_EQ(r.read(w.file.b), 0) << r.recorder.texts();
  EXPECT_NE(r.tree().find("Image fileName=\"doc-000.TIFF\" formatName=\"TIFF\""), std::string::npos) << r.tree();
  std::filesystem::remove_all(dir);
}

// A picture file whose bytes do not reach the disk fails the write, as the document would lack them.
TEST(W5bWalk, APictureFileThatFailsFailsTheCallback) {
  std::string dir = TEST_F_TempDir();
  ASSERT_FALSE(dir.empty());
  // The picture is larger than the files this process may write; the document itself is not.
  enum : size_t { PictureBytes = 65536, FileLimit = 16384 };
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  if (saved.rlim_max != RLIM_INFINITY && saved.rlim_max < FileLimit) GTEST_SKIP() << "file sizes limited here";
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit = saved;
  limit.rlim_cur = FileLimit;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  Written w = writeTree(
      [](TreeBuilder& t) {
        return t.block({t.para({t.text("x")}), heldImage(t, std::string(PictureBytes, 'I'), "TIFF")});
      },
      {}, (dir + "/doc.w5").c_str());
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_NE(w.result, 0);
  EXPECT_NE(w.messages.find(" of 65536 bytes written to image-file: \"" + dir + "/doc-000.TIFF\"."), std::string::npos)
      << w.messages;
  std::filesystem::remove_all(dir);
}

// A picture file takes the next free number: a file or a link of a taken name keeps what it had.
TEST(W5bWalk, PictureFilesLeaveTakenNamesAlone) {
  struct Case {
    const char* what;
    const char* taken;  // "name" a file, "name>target" a link
    const char* made;
  };
  const Case cases[] = {
      // this wrote the picture over the file
      {"an existing file", "doc-000.TIFF", "doc-001.TIFF"},
      // this wrote the picture into the link's target
      {"a symbolic link", "doc-000.TIFF>target.txt", "doc-001.TIFF"},
      {"a link leading nowhere", "doc-000.TIFF>nowhere.txt", "doc-001.TIFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string dir = TEST_F_TempDir();
    std::ofstream(dir + "/target.txt") << "target";
    std::string taken = c.taken;
    size_t arrow = taken.find('>');
    if (arrow == std::string::npos)
      std::ofstream(dir + "/" + taken) << "mine";
    else
      std::filesystem::create_symlink(dir + "/" + taken.substr(arrow + 1), dir + "/" + taken.substr(0, arrow));
    Written w = writeTree([](TreeBuilder& t) { return heldImage(t, "II*a", "TIFF"); }, {}, (dir + "/doc.w5").c_str());
    ASSERT_EQ(w.result, 0) << w.messages;
    EXPECT_EQ(TEST_F_ReadFile(dir + "/" + c.made), "II*a");
    EXPECT_NE(w.file.text().find(std::string(".Z.") + c.made + ";"), std::string::npos) << w.file.text();
    EXPECT_EQ(TEST_F_ReadFile(dir + "/target.txt"), "target");
    EXPECT_FALSE(std::filesystem::exists(dir + "/nowhere.txt"));
    if (arrow == std::string::npos) {
      EXPECT_EQ(TEST_F_ReadFile(dir + "/" + taken), "mine");
    }
    std::filesystem::remove_all(dir);
  }
}

TEST(W5bWalk, PicturesGoToTheImagePath) {
  std::string dir = TEST_F_TempDir();
  ASSERT_FALSE(dir.empty());
  Written w = writeTree(
      [](TreeBuilder& t) { return heldImage(t, "PCX", "PCX", 72000, 72000); },
      {"ImagePath " + dir}, "elsewhere/doc.w5");
  ASSERT_EQ(w.result, 0) << w.messages;
  EXPECT_EQ(TEST_F_ReadFile(dir + "/doc-000.PCX"), "PCX");
  EXPECT_NE(w.messages.find("PCX image file \"" + dir + "/doc-000.PCX\" created."), std::string::npos) << w.messages;
  std::filesystem::remove_all(dir);
}

// A centred line block: its lines become one centred paragraph, and the text after it a paragraph of its own.
TEST(W5bWalk, ACentredLineBlockIsAParagraphOfItsOwn) {
  Written w = writeTree([](TreeBuilder& t) {
    CtmNode* lines = CTM_F_CreateEnhancement(t.c, t.block({t.text("one"), t.brk(CtmBrkHardLine), t.text("two"), t.brk(CtmBrkHardLine)}), CtmEnhCentred);
    CtmNode* p = t.para({t.text("before"), lines, t.text("after")});
    static_cast<CtmParagraph*>(p->object)->spaceBefore = 6000;
    return p;
  });
  ASSERT_EQ(w.result, 0);
  EXPECT_EQ(w.file.text(), "before\r\none\x0Btwo\r\nafter\r\n");
  EXPECT_EQ(w.file.papAt(0)[W5PapFlags] & W5PapAlignMask, 0);
  EXPECT_EQ(w.file.papAt(8)[W5PapFlags] & W5PapAlignMask, 1);
  EXPECT_EQ(get(w.file.papAt(8), W5PapSpaceBefore, 2), 0u);
  EXPECT_EQ(w.file.papAt(17)[W5PapFlags] & W5PapAlignMask, 0);
  EXPECT_EQ(get(w.file.papAt(17), W5PapSpaceBefore, 2), 120u);
}

// A number that stands between a heading and the heading's paragraph waits for that paragraph and
// starts it; everywhere else a number is written where it stands.
TEST(W5bWalk, AHeadingsNumberBeforeItsParagraphStartsIt) {
  auto number = [](TreeBuilder& t, CtmNode* below) {
    return CTM_F_CreateVarRef(t.c, below, 0, CtmVarHeaderLevelNumber, CtmNumArabic, 0);
  };
  auto heading = [](TreeBuilder& t, CtmNode* below) { return CTM_F_CreateHeaderLevel(t.c, below, 1); };
  auto head = [](TreeBuilder& t) {
    return CTM_F_CreateWindow(t.c, t.para({t.text("Head")}), 72000, 36000, 20000, 468000, 0, 1, 1);
  };
  const struct {
    const char* name;
    Build build;
    std::string text;  // the whole text
  } cases[] = {
      // this gave "Before1\r\nTitle": the number ended the paragraph before the heading
      {"the paragraph below the number",
       [&](TreeBuilder& t) { return t.block({t.para({t.text("Before")}), heading(t, number(t, t.para({t.text("Title")})))}); },
       "Before\r\n1Title\r\n"},
      {"the number and the paragraph entries of one block",
       [&](TreeBuilder& t) {
         return t.block({t.para({t.text("Before")}), heading(t, t.block({number(t, nullptr), t.para({t.text("Title")})}))});
       },
       "Before\r\n1Title\r\n"},
      {"the paragraph in a block below the number",
       [&](TreeBuilder& t) {
         return t.block({t.para({t.text("Before")}), heading(t, number(t, t.block({t.para({t.text("Title")})})))});
       },
       "Before\r\n1Title\r\n"},
      {"two numbers wait together",
       [&](TreeBuilder& t) {
         return heading(t, number(t, CTM_F_CreateVarRef(t.c, t.para({t.text(" Title")}), 0, CtmVarListNumber, CtmNumUpperRoman, 0)));
       },
       "1I Title\r\n"},
      {"a number inside the heading's paragraph",
       [&](TreeBuilder& t) { return t.block({t.para({t.text("Before")}), heading(t, t.para({t.text("Title "), number(t, nullptr)}))}); },
       "Before\r\nTitle 1\r\n"},
      {"a number outside any heading",
       [&](TreeBuilder& t) { return t.block({t.para({t.text("Before")}), number(t, nullptr), t.para({t.text("After")})}); },
       "Before0\r\nAfter\r\n"},
      // this gave "Before\r\n\x0C" "1\r\nTitle": the number went into the page break's paragraph
      {"a page break before the heading keeps its paragraph",
       [&](TreeBuilder& t) {
         return t.block({t.para({t.text("Before")}), t.brk(CtmBrkHardPage), heading(t, number(t, t.para({t.text("Title")})))});
       },
       "Before\r\n\x0C\r\n1Title\r\n"},
      // this gave "1\r\nHead\r\nTitle": the number went before the running head
      {"a running head between them takes none",
       [&](TreeBuilder& t) { return section(t, {heading(t, t.block({number(t, nullptr), head(t), t.para({t.text("Title")})}))}); },
       "Head\r\n1Title\r\n\x0C"},
      {"a heading without a paragraph has its number where the text ends",
       [&](TreeBuilder& t) { return t.block({t.para({t.text("Before")}), heading(t, number(t, nullptr))}); },
       "Before1\r\n"},
      {"a heading without a paragraph in a note has its number where the note ends",
       [&](TreeBuilder& t) {
         return t.para({t.text("a"), CTM_F_CreateFootnote(t.c, t.block({t.para({t.text("Note")}), heading(t, number(t, nullptr))}))});
       },
       "a\x05\r\nNote1\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Written w = writeTree(c.build);
    ASSERT_EQ(w.result, 0) << w.messages;
    EXPECT_EQ(w.file.text(), c.text);
  }
}

// Blocks nested thousands deep, in the body and in a running head, are written whole, each entry in its
// order and with the attributes of its own level; the head repeated on a later page is known as the same.
TEST(W5bWalk, TreesNestedThousandsDeepAreWrittenWhole) {
  enum : int { Depth = 3000 };
  auto letter = [](int level) { return std::string(1, static_cast<char>('a' + level % 26)); };
  Written w = writeTree([&](TreeBuilder& t) {
    CtmNode* body = t.text("middle");
    CtmNode* content = t.text("Head");
    for (int i = 0; i < Depth; ++i) {
      CtmNode* inner = i == Depth / 2 ? CTM_F_CreateEnhancement(t.c, body, CtmEnhUnderline) : body;
      body = t.block({t.text(letter(i)), inner, t.text(letter(i))});
      content = t.block({content});
    }
    CtmNode* window = CTM_F_CreateWindow(t.c, t.para({content}), 72000, 36000, 20000, 468000, 0, 1, 1);
    return section(t, {window, t.para({body}), CTM_F_CopyTree(t.c, window)});
  });
  ASSERT_EQ(w.result, 0) << w.messages;
  std::string body;
  for (int i = Depth - 1; i >= 0; --i) body += letter(i);
  body += "middle";
  for (int i = 0; i < Depth; ++i) body += letter(i);
  // this gave neither the head, whose text lay deeper than 256 blocks and was taken for a blank one, nor
  // "middle" and the letters of the blocks deeper than 2000; and heads deeper than 2000 were taken for
  // different ones, so the repeat was written again
  ASSERT_EQ(W5_F_TextDifference(w.file.text(), "Head\r\n" + body + "\r\n\x0C"), "");
  uint32_t start = 6;
  EXPECT_EQ(w.file.papAt(0)[W5PapRunningHead], W5HeadOdd | W5HeadEven | W5HeadFirst);
  EXPECT_EQ(w.file.papAt(start)[W5PapRunningHead], 0);
  // Underlined from the level of the enhancement inwards, and no further out.
  uint32_t deep = start + Depth - Depth / 2;
  EXPECT_EQ(w.file.chpAt(deep - 1)[W5ChpLines], 0);
  EXPECT_EQ(w.file.chpAt(deep)[W5ChpLines], W5ChpUnderline);
  EXPECT_EQ(w.file.chpAt(deep + 2 * (Depth / 2) + 5)[W5ChpLines], W5ChpUnderline);
  EXPECT_EQ(w.file.chpAt(deep + 2 * (Depth / 2) + 6)[W5ChpLines], 0);
}

TEST(W5bWalk, HeaderLevelNumbersCountPerLevel) {
  Written w = writeTree([](TreeBuilder& t) {
    auto heading = [&](int32_t level, int16_t style) {
      CtmNode* number = CTM_F_CreateVarRef(t.c, nullptr, 0, CtmVarHeaderLevelNumber, style, 0);
      return CTM_F_CreateHeaderLevel(t.c, t.para({number, t.text(".")}), level);
    };
    return t.block({heading(1, CtmNumArabic), heading(2, CtmNumLowerLetters), heading(2, CtmNumLowerLetters),
                    heading(1, CtmNumUpperRoman), heading(2, CtmNumArabic)});
  });
  ASSERT_EQ(w.result, 0);
  EXPECT_EQ(w.file.text(), "1.\r\na.\r\nb.\r\nII.\r\n1.\r\n");
}

}  // namespace
