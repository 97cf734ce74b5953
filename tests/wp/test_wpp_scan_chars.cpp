// Tests of the scan into sections (headers and footers in force, the step routine), files without a prefix
// area and the character tables.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/win/win.h"
#include "tests/support/leak_check.h"
#include "tests/wp/wp_fixture.h"

using namespace wpw;

namespace {

// The texts below a node, in tree order, each run between bars.
void collectTexts(CnvContext* c, CtmNode* node, std::string& out) {
  if (!node) return;
  if (node->opcode == CtmOpText) {
    auto* t = static_cast<CtmText*>(node->object);
    out += "|" + std::string(t->text, static_cast<size_t>(t->length));
  }
  collectTexts(c, node->subTree, out);
  if (node->opcode == CtmOpBlock)
    for (int32_t i = 0; i < CTM_F_BlockLength(c, node); ++i) collectTexts(c, CTM_F_BlockElement(c, node, i), out);
}

// One line per section: its page height, top margin and text height, then a line per window (role, page
// kind, frame, text) and a line of the paragraphs' texts.
std::string sectionSummary(WpRead& r) {
  CnvContext* c = r.context;
  std::string out;
  CtmNode* sections = r.root->subTree;
  for (int32_t i = 0; i < CTM_F_BlockLength(c, sections); ++i) {
    CtmNode* page = CTM_F_BlockElement(c, sections, i);
    auto* p = static_cast<CtmPageLayout*>(page->object);
    out += "section pageHeight=" + std::to_string(p->pageHeight) + " top=" + std::to_string(p->topMargin) +
           " textHeight=" + std::to_string(p->textHeight) + "\n";
    for (CtmNode* n = page->subTree; n; n = n->subTree) {
      if (n->opcode != CtmOpBlock) continue;
      if (CTM_F_BlockOpcode(c, n) == CtmBlkPage) {
        for (int32_t k = 0; k < CTM_F_BlockLength(c, n); ++k) {
          CtmNode* window = CTM_F_BlockElement(c, n, k);
          auto* w = static_cast<CtmWindow*>(window->object);
          std::string text;
          collectTexts(c, window->subTree, text);
          out += "  window role=" + std::to_string(w->role) + " kind=" + std::to_string(w->pageKind) +
                 " at=" + std::to_string(w->horizontal) + "," + std::to_string(w->vertical) + " size=" +
                 std::to_string(w->width) + "x" + std::to_string(w->height) + " " + text + "\n";
        }
      } else {
        std::string text;
        collectTexts(c, n, text);
        out += "  text " + text + "\n";
      }
    }
  }
  return out;
}

Bytes hardPage() { return byte(0x0C); }
Bytes header(uint8_t sub, const char* s, uint8_t occurrence = 1) { return headerFooter(sub, occurrence, 600, text(s)); }
Bytes discontinued(uint8_t sub) { return headerFooter(sub, 0, 0, Bytes{}); }

TEST(WpScan, HeadersAndFootersStayInForce) {
  struct Case {
    const char* name;
    Bytes body;
    const char* sections;
  };
  const Case cases[] = {
      // This gave two sections, the second one without the footer: it vanished after the hard page.
      {"a footer stays on the pages after a hard page",
       cat({header(2, "Foot"), text("One"), hardReturn(), hardPage(), text("Two"), hardReturn()}),
       "section pageHeight=792000 top=72000 textHeight=600000\n"
       "  window role=2 kind=1 at=69000,732000 size=474000x36000 |Foot\n"
       "  text |One|Two\n"},
      // This gave a second section without the header and footer, and without the room kept for them.
      {"a new page size carries the header and footer to the new section",
       cat({header(0, "Head"), header(2, "Foot"), text("One"), hardPage(), paperForm(16800, 10200), text("Two"),
            hardReturn()}),
       "section pageHeight=792000 top=120000 textHeight=552000\n"
       "  window role=1 kind=1 at=69000,72000 size=474000x36000 |Head\n"
       "  window role=2 kind=1 at=69000,732000 size=474000x36000 |Foot\n"
       "  text |One\n"
       "section pageHeight=1008000 top=120000 textHeight=768000\n"
       "  window role=1 kind=1 at=69000,72000 size=474000x36000 |Head\n"
       "  window role=2 kind=1 at=69000,948000 size=474000x36000 |Foot\n"
       "  text |Two\n"},
      {"a later footer A replaces the earlier one",
       cat({header(2, "Old"), text("One"), hardPage(), header(2, "New"), text("Two"), hardReturn()}),
       "section pageHeight=792000 top=72000 textHeight=600000\n"
       "  window role=2 kind=1 at=69000,732000 size=474000x36000 |Old\n"
       "  text |One\n"
       "section pageHeight=792000 top=72000 textHeight=600000\n"
       "  window role=2 kind=1 at=69000,732000 size=474000x36000 |New\n"
       "  text |Two\n"},
      // This kept both footers A, one over the other, on the same pages.
      {"two footers A on one page: the later one stands",
       cat({header(2, "Old"), header(2, "New"), text("One"), hardReturn()}),
       "section pageHeight=792000 top=72000 textHeight=600000\n"
       "  window role=2 kind=1 at=69000,732000 size=474000x36000 |New\n"
       "  text |One\n"},
      {"header B beside header A, in slot order",
       cat({header(1, "B", 2), header(0, "A", 4), text("One"), hardPage(), header(0, "A2", 4), text("Two")}),
       "section pageHeight=792000 top=120000 textHeight=600000\n"
       "  window role=1 kind=3 at=69000,72000 size=474000x36000 |A\n"
       "  window role=1 kind=2 at=69000,72000 size=474000x36000 |B\n"
       "  text |One\n"
       "section pageHeight=792000 top=120000 textHeight=600000\n"
       "  window role=1 kind=3 at=69000,72000 size=474000x36000 |A2\n"
       "  window role=1 kind=2 at=69000,72000 size=474000x36000 |B\n"
       "  text |Two\n"},
      {"occurrence 0 discontinues the footer",
       cat({header(0, "Head"), header(2, "Foot"), text("One"), hardPage(), text("Two"), hardPage(), discontinued(2),
            text("Three")}),
       "section pageHeight=792000 top=120000 textHeight=552000\n"
       "  window role=1 kind=1 at=69000,72000 size=474000x36000 |Head\n"
       "  window role=2 kind=1 at=69000,732000 size=474000x36000 |Foot\n"
       "  text |One|Two\n"
       "section pageHeight=792000 top=120000 textHeight=600000\n"
       "  window role=1 kind=1 at=69000,72000 size=474000x36000 |Head\n"
       "  text |Three\n"},
      {"a discontinued slot without a window changes nothing",
       cat({text("One"), hardPage(), discontinued(0), text("Two")}),
       "section pageHeight=792000 top=72000 textHeight=648000\n"
       "  text |One|Two\n"},
      {"a footer discontinued on its own page makes none",
       cat({header(2, "Foot"), discontinued(2), text("One")}),
       "section pageHeight=792000 top=72000 textHeight=648000\n"
       "  text |One\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    unsigned long live = CDA_F_LiveBlocks();
    {
      WpRead r;
      ASSERT_EQ(r.read(document(c.body).bytes()), 0) << r.recorder.texts();
      EXPECT_EQ(sectionSummary(r), c.sections);
      EXPECT_EQ(r.recorder.texts(), "");
    }
    EXPECT_EQ(CDA_F_LiveBlocks(), live);
  }
}

// Copies for carried windows stop at a budget: without one, a large header over many sections costs the
// product of the two (a 38 KB file of that shape took over a minute through the kernel).
TEST(WpScan, CarriedWindowsStopAtTheBudget) {
  Bytes stream;
  for (int i = 0; i < 300; ++i) stream = cat({stream, text("x"), hardReturn()});
  Bytes body = headerFooter(0, 1, 600, stream);
  for (int i = 0; i < 300; ++i) body = cat({body, topBottom(static_cast<int16_t>(600 + i % 2), 600), hardPage()});
  WpRead r;
  ASSERT_EQ(r.read(document(body).bytes()), 0) << r.recorder.texts();
  CnvContext* c = r.context;
  CtmNode* sections = r.root->subTree;
  ASSERT_EQ(CTM_F_BlockLength(c, sections), 300);
  auto windows = [&](int32_t i) {
    CtmNode* tab = CTM_F_BlockElement(c, sections, i)->subTree;
    CtmNode* block = tab ? tab->subTree : nullptr;
    return block && CTM_F_BlockOpcode(c, block) == CtmBlkPage ? CTM_F_BlockLength(c, block) : 0;
  };
  EXPECT_EQ(windows(0), 1);
  EXPECT_EQ(windows(1), 1);
  EXPECT_EQ(windows(299), 0);
  EXPECT_GE(r.state()->carriedNodes, WpCarriedNodeBudget);
  EXPECT_LT(r.state()->carriedNodes, WpCarriedNodeBudget + 2000);
}

// One step of the scan on its own: where it stops, what it returns and whether it met a window.
TEST(WpScan, ScanToBreakSteps) {
  struct Case {
    const char* name;
    Bytes bytes;
    long stop;  // bytes from the start
    int16_t more;
    int16_t windowSeen;
    bool inForceBefore;  // header A is in force when the step starts
  };
  Bytes head = header(0, "H");
  const long headLength = static_cast<long>(head.size());
  const long never = static_cast<long>(discontinued(0).size());
  const Case cases[] = {
      {"text up to the end", text("abc"), 3, 0, 0, false},
      {"a hard page ends the step with the text that follows it",
       cat({text("a"), hardPage(), text("b"), hardPage(), text("c")}), 3, 1, 0, false},
      {"a hard page at the very end", cat({text("a"), hardPage()}), 2, 0, 0, false},
      {"a header is a window", cat({head, text("a"), hardPage(), hardPage(), text("b")}), headLength + 2, 1, 1, false},
      {"discontinuing a slot with nothing in force", cat({discontinued(0), text("a")}), never + 1, 0, 0, false},
      {"discontinuing the header in force", cat({discontinued(0), text("a")}), never + 1, 0, 1, true},
      {"discontinuing another slot", cat({discontinued(1), text("a")}), never + 1, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WpRead r;
    ASSERT_EQ(r.read(document(text("x")).bytes()), 0);
    WpState* s = r.state();
    CnvContext* context = r.context;
    WPR_F_DefaultPageLayout(context, s);
    WPR_F_DefaultTabLayout(context, s);
    WPR_F_DefaultEnhancement(context, s);
    WPR_F_DefaultParagraph(context, s);
    WPR_F_DefaultFont(context, s);
    s->fontSize = 12000;
    s->pass = WpPassScan;
    // A window of an earlier section, as the scan would hold it.
    CtmNode* earlier = CTM_F_CreateWindow(context, nullptr, 0, 0, 36000, 0, 0, 1, 1);
    if (c.inForceBefore) s->windowsInForce[WpSlotHeaderA] = earlier;
    Bytes b = c.bytes;
    WpCode code;
    std::memset(&code, 0, sizeof code);
    code.state = s;
    code.context = context;
    code.rangeStart = b.data();
    uint8_t* cursor = b.data();
    uint8_t *start = nullptr, *stop = nullptr;
    int16_t windowSeen = 0;
    EXPECT_EQ(WPP_F_ScanToBreak(context, s, b.data() + b.size(), &code, &start, &stop, &cursor, &windowSeen), c.more);
    EXPECT_EQ(start, b.data());
    EXPECT_EQ(stop - b.data(), c.stop);
    EXPECT_EQ(cursor, stop);
    EXPECT_EQ(windowSeen, c.windowSeen);
    // A header read is in force after the step; a discontinued one is not.
    if (c.windowSeen) {
      EXPECT_EQ(s->windowsInForce[WpSlotHeaderA] != nullptr, !c.inForceBefore);
    }
    for (CtmNode*& window : s->windowsInForce) window = nullptr;
    WPR_F_Free(context, earlier);
  }
}

// Carrying a window copies its content node by node; whichever allocation fails, the read ends with its
// message and nothing is left behind, or (unwinding to the recovery point) at most what one tree-manager
// constructor made before its own later allocation failed.
TEST(WpScan, EveryAllocationFailureWhileCarryingWindows) {
  Bytes doc = document(cat({header(0, "Head"), header(2, "Foot"), text("One"), hardPage(), paperForm(16800, 10200),
                            attrOn(12), text("Two"), attrOff(12), hardPage(), topBottom(600, 600), text("Three")}))
                  .bytes();
  unsigned long calls;
  {
    WpRead r;
    WIN_F_ResetYieldCount();
    ASSERT_EQ(r.read(doc), 0);
    calls = WIN_F_YieldCount();
    std::string summary = sectionSummary(r);
    size_t windows = 0;
    for (size_t at = summary.find("window "); at != std::string::npos; at = summary.find("window ", at + 1)) ++windows;
    EXPECT_EQ(windows, 6u) << summary;
  }
  for (int unwind = 0; unwind < 2; ++unwind) {
    for (unsigned long n = 1; n <= calls; ++n) {
      SCOPED_TRACE(std::to_string(n) + (unwind ? " unwinding" : " returning"));
      unsigned long live = CDA_F_LiveBlocks();
      {
        WpRead r;
        int point = 0;
        if (unwind) r.context->recoveryPoint = &point;
        CDA_F_FailAllocation(n);
        TEST_LEAK_CHECK_OFF();
        try {
          int16_t result = r.read(doc);
          EXPECT_TRUE(result == 0 || result == 4);
        } catch (const CmsRecovery& recovery) {
          EXPECT_EQ(recovery.value, 4);
        }
        TEST_LEAK_CHECK_ON();
        CDA_F_FailAllocation(0);
        r.context->recoveryPoint = nullptr;
      }
      if (unwind)
        EXPECT_LE(CDA_F_LiveBlocks() - live, 3u);
      else
        EXPECT_EQ(CDA_F_LiveBlocks(), live);
    }
  }
}

// A file whose document area starts right after the 16-byte header: no index, no packets.
Bytes withoutPrefix(const Bytes& body, uint8_t minor) {
  Bytes b(16, 0);
  b[0] = 0xFF, b[1] = 'W', b[2] = 'P', b[3] = 'C';
  put(b, 4, 16, 4);
  b[8] = 1, b[9] = 10, b[10] = 0, b[11] = minor;
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

// This refused every such file as "inconsistent or of wrong type".
TEST(WpPrefix, FileWithoutPrefixAreaIsReadWithTheDefaults) {
  struct Case {
    const char* name;
    uint8_t minor;
    Bytes body;
    const char* texts;
    int16_t charSets;
  };
  const Case cases[] = {
      {"5.1 text", 1, cat({text("Hello"), hardReturn(), text("World"), hardReturn()}), "|Hello|World", 13},
      {"5.0 keeps its character sets", 0, cat({text("caf"), extChar(1, 41), hardReturn()}), "|caf|\\xE9", 14},
      {"trailing NULs are no content", 1, cat({text("Hi"), Bytes(8, 0)}), "|Hi", 13},
      {"an empty document area", 1, Bytes{}, "", 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    unsigned long live = CDA_F_LiveBlocks();
    {
      WpRead r;
      ASSERT_EQ(r.read(withoutPrefix(c.body, c.minor)), 0) << r.recorder.texts();
      EXPECT_EQ(r.recorder.texts(), "");
      std::string texts;
      collectTexts(r.context, r.root, texts);
      std::string printable;
      for (unsigned char ch : texts) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", ch);
        printable += ch < 0x80 ? std::string(1, static_cast<char>(ch)) : std::string(hex);
      }
      EXPECT_EQ(printable, c.texts);
      EXPECT_EQ(r.state()->charSetCount, c.charSets);
      EXPECT_EQ(r.state()->initStart, nullptr);
      EXPECT_EQ(r.state()->stats.indexBlocks, 0);
      // The defaults: a letter page with one-inch margins and the default font.
      auto* page = static_cast<CtmPageLayout*>(CTM_F_BlockElement(r.context, r.root->subTree, 0)->object);
      EXPECT_EQ(page->pageHeight, 792000);
      EXPECT_EQ(page->topMargin, 72000);
    }
    EXPECT_EQ(CDA_F_LiveBlocks(), live);
  }
}

// ---- Character tables ----

struct CharCase {
  uint8_t minor;  // 0 for WordPerfect 5.0, 1 for 5.1
  int16_t set;
  uint8_t character;
  const char* name;  // the character WordPerfect names, in UTF-8
  int16_t target;    // 1 ISO Latin-1, 2 Symbol, 3 DEC technical
  uint8_t code;      // 240, the dirty character, for a character no target set has
};

const CharCase charCases[] = {
    // minor set char  name                target  code
    // Y with diaeresis and the OE digraphs gave Y acute (221), the multiplication and the division sign, then
    // the dirty character: the tree has them among the Windows characters.
    {1, 1, 74, "\u0178", 1, 0x9F},
    {1, 1, 75, "\u00FF", 1, 0xFF},  // y with diaeresis: this gave y acute (253)
    {1, 1, 166, "\u0152", 1, 0x8C},
    {1, 1, 167, "\u0153", 1, 0x9C},
    {1, 4, 8, "\u00BF", 1, 0xBF},   // inverted question mark: this gave the dirty character
    {0, 4, 8, "\u00BF", 1, 0xBF},   // the same in a 5.0 file
    {1, 4, 13, "\u20A7", 1, 240},   // Pesetas: this gave sharp s (223)
    {1, 4, 14, "\u0192", 1, 0x83},  // florin: this gave Symbol 246, the top of a right parenthesis
    {1, 7, 10, "\u222E", 1, 240},   // contour integral: this gave Symbol 189, the vertical arrow extender
    {1, 7, 120, "\u23A2", 2, 234},  // left bracket extender: this gave Latin-1 234, e circumflex
    {1, 8, 70, "\u0387", 1, 183},   // ano teleia, the raised dot: this gave a semicolon
    {1, 8, 184, "\u1FA0", 1, 240},  // omega with psili and iota: this gave an apostrophe
    {1, 8, 185, "\u1FA4", 1, 240},  // omega with psili, oxia and iota: this gave a comma
    {1, 8, 186, "\u1FA6", 1, 240},  // omega with psili, perispomeni and iota: this gave final sigma
    {1, 8, 194, "\u0374", 1, 39},   // numeral sign: this gave the dirty character
    {1, 8, 195, "\u0375", 1, 44},   // lower numeral sign: this gave the dirty character
    {1, 8, 196, "\u03DB", 2, 86},   // stigma, drawn as final sigma: this gave the dirty character
    {0, 8, 196, "\u03DB", 2, 86},
    // The typographic quotes and dashes gave plain quotes, the en dash DEC's summation foot (shown as an
    // angle by the RTF writer) and the em dash the Symbol set's line extender.
    {1, 4, 28, "\u2019", 1, 0x92},
    {1, 4, 29, "\u2018", 1, 0x91},
    {1, 4, 31, "\u201D", 1, 0x94},
    {1, 4, 32, "\u201C", 1, 0x93},
    {1, 4, 33, "\u2013", 1, 0x96},
    {0, 4, 33, "\u2013", 1, 0x96},
    {1, 4, 34, "\u2014", 1, 0x97},
    {1, 4, 35, "\u2039", 1, 0x8B},
    {1, 4, 36, "\u203A", 1, 0x9B},
    {1, 4, 62, "\u201A", 1, 0x82},
    {1, 4, 63, "\u201E", 1, 0x84},
    {1, 4, 77, "\u2014", 1, 0x97},
    // The figure dash gave DEC's summation foot too; the en dash is the nearest the tree has.
    {1, 4, 50, "\u2012", 1, 0x96},
    // The bullet, trade mark and ellipsis were the Symbol set's: the Windows ones stand.
    {1, 4, 3, "\u2022", 1, 0x95},
    {1, 4, 41, "\u2122", 1, 0x99},
    {1, 4, 56, "\u2026", 1, 0x85},
    // These, the letters with caron, the diaeresis and the control pictures gave the dirty character.
    {1, 4, 39, "\u2020", 1, 0x86},
    {1, 4, 40, "\u2021", 1, 0x87},
    {1, 4, 72, "\u20AC", 1, 0x80},
    {1, 4, 75, "\u2030", 1, 0x89},
    {1, 1, 176, "\u0160", 1, 0x8A},
    {1, 1, 177, "\u0161", 1, 0x9A},
    {1, 1, 206, "\u017D", 1, 0x8E},
    {1, 1, 207, "\u017E", 1, 0x9E},
    {1, 8, 72, "\u00A8", 1, 0xA8},
    {1, 4, 79, "\u2409", 3, 0x62},
    {1, 4, 82, "\u240A", 3, 0x65},
    {1, 4, 84, "\u240B", 3, 0x69},
    {1, 6, 115, "\u2243", 3, 0xC9},
    {1, 5, 20, "\u21B5", 2, 0xBF},
    {1, 6, 68, "\u2283", 2, 0xC9},
    {1, 7, 6, "\u2211", 2, 0xE5},
    {1, 2, 26, "\u2032", 2, 0xA2},
    // Therefore gave a backslash, the middle dot a period, the minus sign DEC's scan line 7, the Weierstrass p
    // a Symbol code without a character; micro, the middle dot and the black diamond gave the Symbol set's mu,
    // dot operator and the diamond suit.
    {1, 6, 102, "\u2234", 2, 0x5C},
    {1, 1, 1, "\u00B7", 1, 0xB7},
    {1, 6, 0, "\u2212", 2, 0x2D},
    {1, 6, 53, "\u2118", 2, 0xC3},
    {1, 6, 37, "\u00B5", 1, 0xB5},
    {1, 6, 32, "\u00B7", 1, 0xB7},
    {1, 6, 96, "\u25C6", 3, 0x60},
    // The overline gave the Symbol minus, the brace extender the integral's, upsilon with hook the plain one.
    {1, 6, 38, "\u203E", 2, 0x60},
    {1, 7, 36, "\u23AA", 2, 0xEF},
    {1, 8, 66, "\u03D2", 2, 0xA1},
    // Rows beside the corrections keep their characters.
    {1, 1, 41, "\u00E9", 1, 233},
    {1, 1, 84, "\u00DD", 1, 221},
    {1, 1, 85, "\u00FD", 1, 253},
    {1, 4, 12, "\u00A5", 1, 165},
    {1, 6, 31, "\u22C5", 2, 215},
    {1, 7, 119, "\u23A3", 2, 235},
    {1, 7, 127, "\u23A5", 2, 250},
    {1, 8, 51, "\u03C9", 2, 119},
    {1, 8, 69, "\u037E", 1, 59},
};

std::string charName(const CharCase& c) { return std::to_string(c.set) + "," + std::to_string(c.character) + " " + c.name; }

TEST(WpCharTables, CharactersAsWordPerfectNamesThem) {
  for (const CharCase& c : charCases) {
    SCOPED_TRACE(charName(c));
    WpRead r;
    ASSERT_EQ(r.read(document(text("x"), c.minor).bytes()), 0);
    uint8_t character = c.character;
    EXPECT_EQ(WPR_F_MapChar(r.state(), &character, c.set), c.target);
    EXPECT_EQ(character, c.code);
  }
}

// The same characters in a document: a Symbol character stands below a CharSet node of code 2, a DEC one
// below one of code 1, and a Windows one in the Latin-1 text beside it.
TEST(WpCharTables, CorrectedCharactersInADocument) {
  WpRead r;
  ASSERT_EQ(r.read(document(cat({extChar(1, 75), extChar(4, 33), extChar(7, 120), extChar(8, 186), extChar(4, 79),
                                  hardReturn()}))
                       .bytes()),
            0);
  std::string tree = r.tree();
  const char* expected = R"(                  [0] Text "\xFF" flags=owned
                  [1] Text "\x96" flags=owned
                  [2] CharSet code=2
                    Text "\xEA" flags=owned
                  [3] Text "\xF0" flags=owned
                  [4] CharSet code=1
                    Text "b" flags=owned
)";
  EXPECT_NE(tree.find(expected), std::string::npos) << tree;
}

// wpd2text (libwpd) reads the same characters: each one it shows is the character named in the table.
TEST(WpCharTables, AnotherReaderNamesTheSameCharacters) {
  if (std::system("command -v wpd2text >/dev/null 2>&1") != 0) GTEST_SKIP() << "wpd2text is not installed";
  std::vector<const CharCase*> cases;
  Bytes body;
  for (const CharCase& c : charCases) {
    if (c.minor != 1) continue;
    cases.push_back(&c);
    body = cat({body, extChar(static_cast<uint8_t>(c.set), c.character), hardReturn()});
  }
  char path[] = "/tmp/wpcharsXXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  Bytes file = document(body).bytes();
  ASSERT_EQ(write(fd, file.data(), file.size()), static_cast<ssize_t>(file.size()));
  close(fd);
  FILE* out = popen((std::string("wpd2text ") + path + " 2>/dev/null").c_str(), "r");
  ASSERT_NE(out, nullptr);
  std::vector<std::string> lines;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, out)) {
    std::string line = buffer;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    lines.push_back(line);
  }
  pclose(out);
  std::remove(path);
  ASSERT_GE(lines.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(lines[i], cases[i]->name) << charName(*cases[i]);
}

}  // namespace
