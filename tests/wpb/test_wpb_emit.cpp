// Tests of the WordPerfect writer's emitters on trees built in code: each case a tree and the exact bytes.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/wp/wp_codes.h"
#include "tests/wpb/wpb_fixture.h"

namespace {

using Build = std::function<CtmNode*(CnvContext*)>;

CtmNode* block(CnvContext* c, std::initializer_list<CtmNode*> entries) {
  CtmNode* b = CTM_F_CreateBlock(c, CtmBlkCompound);
  for (CtmNode* n : entries) CTM_F_AppendBlock(c, b, n);
  return b;
}
CtmNode* text(CnvContext* c, const char* t) { return CTM_F_CreateTextCopy(c, t); }
CtmNode* bytesText(CnvContext* c, std::initializer_list<uint8_t> b) {
  std::string s(b.begin(), b.end());
  return CTM_F_CreateTextCopyN(c, s.data(), static_cast<int32_t>(s.size()));
}
CtmNode* page(CnvContext* c, int32_t h, int32_t w) { return CTM_F_CreatePageLayout(c, nullptr, h, w, 72000, 72000, 648000, 468000); }

struct Case {
  const char* name;
  Build build;
  const char* expected;  // hexadecimal bytes of the document area (after the prefix, padding removed)
  const char* contains;  // or: bytes that must appear
  const char* absent;    // and bytes that must not
};

std::string bodyHex(const Case& k, std::string* boxes = nullptr) {
  WpbWrite w;
  Bytes file = w.write(k.build(w.context));
  EXPECT_EQ(w.result, 0);
  if (boxes) *boxes = w.recorder.texts();
  return hex(body(file));
}

TEST(WpbEmit, Cases) {
  const Case cases[] = {
      // This gave 61 20 0d 62, which read back with two blanks before the line end.
      {"soft return in place of the blank",
       [](CnvContext* c) { return block(c, {text(c, "a "), CTM_F_CreateBreak(c, CtmBrkSoftLine), text(c, "b")}); },
       "61 0d 62", nullptr, nullptr},
      {"soft return after no blank",
       [](CnvContext* c) { return block(c, {text(c, "a"), CTM_F_CreateBreak(c, CtmBrkSoftLine), text(c, "b")}); },
       "61 0d 62", nullptr, nullptr},
      {"a-b as 0x61 0xA9 0x62", [](CnvContext* c) { return text(c, "a-b"); }, "61 a9 62", nullptr, nullptr},
      {"e acute", [](CnvContext* c) { return bytesText(c, {0xE9}); }, "c0 29 01 c0", nullptr, nullptr},
      // A tab character in a text was written as the character without a form, a box in readers.
      {"tab character in a text", [](CnvContext* c) { return text(c, "a\tb"); }, "61 c1 02 00 00 00 00 00 00 c1 62",
       nullptr, nullptr},
      {"0x7F has no form", [](CnvContext* c) { return bytesText(c, {0x7F}); }, "c0 03 03 c0", nullptr, nullptr},
      {"DEC technical 0x71 and 0x41",
       [](CnvContext* c) { return CTM_F_CreateCharSet(c, bytesText(c, {0x71, 0x41}), CtmCharSetDecTech); },
       "c0 08 03 c0 41", nullptr, nullptr},
      {"Symbol alpha", [](CnvContext* c) { return CTM_F_CreateCharSet(c, bytesText(c, {0x61}), CtmCharSetSymbol); },
       "c0 01 08 c0", nullptr, nullptr},
      {"two bold Text nodes each write attribute-on 12",
       [](CnvContext* c) { return CTM_F_CreateFont(c, block(c, {text(c, "a"), text(c, "b")}), 12000, "Courier", 1, 0); },
       // The Font node's own code, then one before each Text; the off code when the Font's frame closes.
       "c3 0c c3 c3 0c c3 61 c3 0c c3 62 c4 0c c4", nullptr, nullptr},
      // Both codes come each time the emitter runs; they close in number order, italic (8) before bold (12).
      {"bold and italic font",
       [](CnvContext* c) { return CTM_F_CreateFont(c, text(c, "a"), 12000, "Courier", 1, 1); },
       "c3 0c c3 c3 08 c3 c3 0c c3 c3 08 c3 61 c4 08 c4 c4 0c c4", nullptr, nullptr},
      // A plain font inside a bold one wrote no off code, so its text (" plain" after "\\b bold\\b0" in RTF)
      // came out bold in every WordPerfect file.
      {"plain font inside a bold one",
       [](CnvContext* c) {
         CtmNode* plain = CTM_F_CreateFont(c, text(c, "b"), 12000, "Courier", 0, 0);
         return CTM_F_CreateFont(c, block(c, {text(c, "a"), plain, text(c, "c")}), 12000, "Courier", 1, 0);
       },
       "c3 0c c3 c3 0c c3 61 c4 0c c4 62 c3 0c c3 c3 0c c3 63 c4 0c c4", nullptr, nullptr},
      // Plain turns off what is on, in number order, and its frame's close turns it back on.
      {"plain inside strikeout inside underline",
       [](CnvContext* c) {
         CtmNode* plain = CTM_F_CreateEnhancement(c, text(c, "b"), CtmEnhPlain);
         CtmNode* strike = CTM_F_CreateEnhancement(c, block(c, {plain, text(c, "c")}), CtmEnhStrikeThrough);
         return CTM_F_CreateEnhancement(c, block(c, {text(c, "a"), strike}), CtmEnhUnderline);
       },
       "c3 0e c3 61 c3 0d c3 c4 0d c4 c4 0e c4 62 c3 0d c3 c3 0e c3 63 c4 0d c4 c4 0e c4", nullptr, nullptr},
      {"plain goes back to character set 0",
       [](CnvContext* c) {
         return CTM_F_CreateCharSet(c, CTM_F_CreateEnhancement(c, text(c, "a"), CtmEnhPlain), CtmCharSetSymbol);
       },
       "61", nullptr, nullptr},
      // The second heading of a level counts 2, written in the reference's numbering style.
      {"heading number in upper roman",
       [](CnvContext* c) {
         CtmNode* number = CTM_F_CreateVarRef(c, nullptr, 0, CtmVarHeaderLevelNumber, CtmNumUpperRoman, 0);
         return block(c, {CTM_F_CreateHeaderLevel(c, text(c, "A"), 1), CTM_F_CreateHeaderLevel(c, number, 1)});
       },
       nullptr, "d7 00 05 00 00 05 00 00 d7 49 49 d7 01", nullptr},
      {"language 8014 as US",
       [](CnvContext* c) { return CTM_F_CreateLanguage(c, nullptr, CtmLangSwissItalian); },
       "d3 11 08 00 55 53 55 53 08 00 11 d3", nullptr, nullptr},
      // The first PageLayout writes no hard page; letter paper 792000 by 612000 has orientation 0.
      {"first page layout", [](CnvContext* c) { return page(c, 792000, 612000); }, nullptr, "d0 0b f7 00", "0c d0 0b"},
      {"second page layout writes a hard page",
       [](CnvContext* c) { return block(c, {page(c, 792000, 612000), page(c, 612000, 792000)}); }, nullptr,
       "0c d0 0b f7 00", nullptr},
      // Subscript in a footnote writes attribute 6 only: it also wrote attribute 1, "very large" to readers.
      {"subscript in a footnote",
       [](CnvContext* c) {
         return CTM_F_CreateFootnote(c, CTM_F_CreateEnhancement(c, text(c, "x"), CtmEnhSubscript));
       },
       nullptr, "c3 06 c3 78 c4 06 c4", "c3 01 c3"},
      {"superscript in a footnote writes nothing",
       [](CnvContext* c) {
         return CTM_F_CreateFootnote(c, CTM_F_CreateEnhancement(c, text(c, "x"), CtmEnhSuperscript));
       },
       nullptr, "d6 00", "c3 05 c3"},
      // The inner one wrote a second on code that nothing closed: readers pair them, so the attribute
      // stayed on after the outer node (the text after a superscript footnote mark came back superscript).
      {"underline inside underline writes one pair",
       [](CnvContext* c) {
         CtmNode* inner = CTM_F_CreateEnhancement(c, text(c, "a"), CtmEnhUnderline);
         return block(c, {CTM_F_CreateEnhancement(c, block(c, {inner, text(c, "b")}), CtmEnhUnderline), text(c, "c")});
       },
       "c3 0e c3 61 62 c4 0e c4 63", nullptr, nullptr},
      {"superscript outside a footnote", [](CnvContext* c) { return CTM_F_CreateEnhancement(c, text(c, "x"), CtmEnhSuperscript); },
       "c3 05 c3 78 c4 05 c4", nullptr, nullptr},
      // Level 0 was written as level - 1, 0xFF.
      {"heading level 0", [](CnvContext* c) { return CTM_F_CreateHeaderLevel(c, text(c, "H"), 0); },
       "d7 00 05 00 00 05 00 00 d7 48 d7 01 05 00 00 05 00 01 d7 0a", nullptr, nullptr},
      {"heading level 2", [](CnvContext* c) { return CTM_F_CreateHeaderLevel(c, text(c, "H"), 2); }, nullptr,
       "d7 00 05 00 01 05 00 00 d7", nullptr},
      {"negative heading level writes nothing", [](CnvContext* c) { return CTM_F_CreateHeaderLevel(c, text(c, "H"), -3); },
       "48", nullptr, nullptr},
      {"an image writes nothing",
       [](CnvContext* c) { return block(c, {CTM_F_CreateImageCopy(c, "p.tif", "TIFF", 1000, 1000, 0), text(c, "i")}); },
       "69", nullptr, nullptr},
      // A header on every page: subcode 0, occurrence 1 and height 36000 / 60 = 600 at 4 and 11, body "W",
      // trailer, then the font again.
      {"window",
       [](CnvContext* c) { return CTM_F_CreateWindow(c, text(c, "W"), 0, 0, 36000, 468000, 0, 1, 1); }, nullptr,
       "d5 00 17 00 01 58 02 00 00 00 00 01 58 02 00 00 00 00 00 00 00 00 57 17 00 00 d5 d1 01", nullptr},
      // A Text of length -2 writes no text, but the centring code before it still comes.
      {"centred text of no length",
       [](CnvContext* c) {
         CtmNode* t = text(c, "x");
         static_cast<CtmText*>(t->object)->length = CtmNotGiven;
         CtmNode* p = CTM_F_CreateParagraph(c, t);
         static_cast<CtmParagraph*>(p->object)->alignment = CtmAlignCentred;
         return p;
       },
       nullptr, "c1 e0 00 00 00 00 00 00 c1 0a 83", "78"},
      // The underline goes on at the node and off when its frame closes, after the paragraph end inside it.
      {"underline over a paragraph",
       [](CnvContext* c) { return CTM_F_CreateEnhancement(c, CTM_F_CreateParagraph(c, text(c, "u")), CtmEnhUnderline); },
       nullptr, "75 0a 83 c4 0e c4", nullptr},
      // A font without a size is 12000: the measure 12000 * 50 / (55 + 999) = 569, the width 120 - 12.
      {"font without a size",
       [](CnvContext* c) { return CTM_F_CreateFont(c, text(c, "h"), CtmMissing32, "Helvetica", 0, 0); }, nullptr,
       "d1 01 20 00 00 39 02 6c 00", nullptr},
      {"footnote", [](CnvContext* c) { return CTM_F_CreateFootnote(c, text(c, "N")); }, nullptr,
       "d6 00 38 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 d1 01", nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::string got = bodyHex(k);
    if (k.expected) {
      EXPECT_EQ(got, k.expected);
    }
    if (k.contains) {
      EXPECT_NE(got.find(k.contains), std::string::npos) << got;
    }
    if (k.absent) {
      EXPECT_EQ(got.find(k.absent), std::string::npos) << got;
    }
  }
}

// How often the bytes of a code stand in a hex dump.
size_t occurrences(const std::string& dump, const std::string& code) {
  size_t n = 0;
  for (size_t at = dump.find(code); at != std::string::npos; at = dump.find(code, at + 1)) ++n;
  return n;
}

CtmNode* aligned(CnvContext* c, int16_t alignment, CtmNode* content) {
  CtmNode* p = CTM_F_CreateParagraph(c, content);
  static_cast<CtmParagraph*>(p->object)->alignment = alignment;
  return p;
}

// One centring (or flush-right) code per line: every Text node wrote its own, so a line of several texts
// (a bold word, an accented letter, as the RTF reader gives them) read back as pieces spread by tabs.
TEST(WpbEmit, OneAlignmentCodePerLine) {
  const std::string centre = "c1 e0 00 00 00 00 00 00 c1", flush = "c1 60 00 00 00 00 00 00 c1";
  struct Row {
    const char* name;
    Build build;
    size_t centres, flushes;
  };
  const Row rows[] = {
      {"centred line of three texts",
       [](CnvContext* c) { return aligned(c, CtmAlignCentred, block(c, {text(c, "a"), bytesText(c, {0xE9}), text(c, "b")})); },
       1, 0},
      {"flush-right line of three texts",
       [](CnvContext* c) { return aligned(c, CtmAlignRight, block(c, {text(c, "a"), bytesText(c, {0xE9}), text(c, "b")})); },
       0, 1},
      {"centred texts in fonts",
       [](CnvContext* c) {
         return aligned(c, CtmAlignCentred,
                        block(c, {CTM_F_CreateFont(c, text(c, "a"), 12000, "Courier", 1, 0),
                                  CTM_F_CreateFont(c, text(c, "b"), 12000, "Courier", 0, 0)}));
       },
       1, 0},
      {"a soft line break writes the next line's code",
       [](CnvContext* c) {
         return aligned(c, CtmAlignCentred,
                        block(c, {text(c, "a"), CTM_F_CreateBreak(c, CtmBrkSoftLine), text(c, "b"), text(c, "c")}));
       },
       2, 0},
      {"a hard line break: the next text writes it",
       [](CnvContext* c) {
         return aligned(c, CtmAlignCentred,
                        block(c, {text(c, "a"), CTM_F_CreateBreak(c, CtmBrkHardLine), text(c, "b"), text(c, "c")}));
       },
       2, 0},
      {"a tab does not end the line",
       [](CnvContext* c) {
         return aligned(c, CtmAlignCentred, block(c, {text(c, "a"), CTM_F_CreateBreak(c, CtmBrkTab), text(c, "b")}));
       },
       1, 0},
      {"two centred paragraphs",
       [](CnvContext* c) {
         return block(c, {aligned(c, CtmAlignCentred, block(c, {text(c, "a"), text(c, "b")})),
                          aligned(c, CtmAlignCentred, block(c, {text(c, "c"), text(c, "d")}))});
       },
       2, 0},
      {"a left paragraph after a centred one",
       [](CnvContext* c) {
         return block(c, {aligned(c, CtmAlignCentred, text(c, "a")), aligned(c, CtmAlignLeft, text(c, "b"))});
       },
       1, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::string got = bodyHex({r.name, r.build, nullptr, nullptr, nullptr});
    EXPECT_EQ(occurrences(got, centre), r.centres) << got;
    EXPECT_EQ(occurrences(got, flush), r.flushes) << got;
  }
}

TEST(WpbEmit, OrientationRows) {
  struct Row {
    int32_t height, width;
    int16_t orientation;
  };
  const Row rows[] = {{612000, 792000, 1}, {792000, 612000, 0}, {500000, 500000, 0}, {841320, 1190640, 1}};
  for (const Row& r : rows) EXPECT_EQ(WPB_F_LookupPaper(r.height, r.width), r.orientation) << r.height;
}

// The stops of a tab layout as the tab-set code stores them: moved by the page's left margin (1200 units,
// 72000), limited to the page's right text edge (72000 + 468000) or to 595320 without a page, never below 0.
TEST(WpbEmit, TabStopsAsTheCodeStoresThem) {
  struct Stop {
    int32_t position;
    int16_t alignment;
    uint8_t leader;
    uint16_t withPage, withoutPage;  // the position written, in 1/1200 inch
    uint8_t kind;
  };
  const Stop stops[] = {
      {36000, CtmAlignLeft, 0, 1800, 1800, 0},
      {72000, CtmAlignRight, '.', 2400, 2400, 6},
      {600000, CtmAlignCentred, ' ', 9000, 9922, 1},
      {-100000, CtmAlignDecimal, '-', 0, 0, 7},
      {CtmMissing32, CtmAlignLeft, 0, TabUnused, TabUnused, 0},
  };
  const int32_t count = sizeof stops / sizeof stops[0];
  WpbWrite w;
  CnvContext* c = w.context;
  CtmNode* tabs = CTM_F_CreateTabLayout(c, count, nullptr, nullptr);
  CTM_F_AllocTabs(c, tabs, count);
  for (int32_t i = 0; i < count; ++i) CTM_F_SetTab(c, tabs, i, stops[i].position, stops[i].alignment, stops[i].leader);
  CtmNode* page = CTM_F_CreatePageLayout(c, tabs, 792000, 612000, 72000, 72000, 648000, 468000);
  WpbState state{};
  WPB_F_InitState(c, &state);
  WPB_F_InitFrames(c, &state);
  for (bool onPage : {true, false}) {
    SCOPED_TRACE(onPage ? "on a page" : "without a page");
    state.frame->pageLayout = onPage ? page : nullptr;
    WpbTabStopSet set = WPB_F_BuildTabs(&state, static_cast<CtmTabLayout*>(tabs->object));
    for (uint32_t i = 0; i < WpbTabStops; ++i) {
      SCOPED_TRACE("stop " + std::to_string(i));
      uint16_t position = static_cast<uint16_t>(set.positions[2 * i] | set.positions[2 * i + 1] << 8);
      uint8_t kind = static_cast<uint8_t>(i % 2 == 0 ? set.kinds[i / 2] >> 4 : set.kinds[i / 2] & 0x0F);
      const Stop* s = i < static_cast<uint32_t>(count) ? &stops[i] : nullptr;
      EXPECT_EQ(position, s ? (onPage ? s->withPage : s->withoutPage) : uint16_t{TabUnused});
      EXPECT_EQ(kind, s ? s->kind : 0);
    }
  }
  WPB_F_FreeFrames(c, &state);
  CBO_F_Free(c, state.margins, __FILE__, __LINE__);
  CTM_F_DisposeTree(c, page);
}

// The top and bottom margins reach over the page's header and footer windows: the highest top and the lowest
// bottom of the page's text and its windows (in 1/1200 inch: 72000 is 04b0, 36000 0258, 22000 016e).
TEST(WpbEmit, TopAndBottomOverTheWindows) {
  struct Window {
    int32_t vertical, height;
    int16_t role;
  };
  struct Row {
    const char* name;
    std::vector<Window> windows;
    const char* code;
  };
  const Row rows[] = {
      {"page alone", {}, "d0 05 0c 00 b0 04 b0 04 b0 04 b0 04 0c 00 05 d0"},
      {"header above the text, footer below it",
       {{36000, 24000, 1}, {740000, 30000, 2}},
       "d0 05 0c 00 58 02 6e 01 58 02 6e 01 0c 00 05 d0"},
      {"window inside the text", {{100000, 10000, 1}}, "d0 05 0c 00 b0 04 b0 04 b0 04 b0 04 0c 00 05 d0"},
      {"window without a height", {{0, CtmMissing32, 1}}, "d0 05 0c 00 b0 04 b0 04 b0 04 b0 04 0c 00 05 d0"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    WpbWrite w;
    CnvContext* c = w.context;
    CtmNode* content = CTM_F_CreateBlock(c, CtmBlkCompound);
    for (const Window& x : r.windows)
      CTM_F_AppendBlock(c, content, CTM_F_CreateWindow(c, text(c, "W"), 0, x.vertical, x.height, 468000, 0, x.role, 1));
    CTM_F_AppendBlock(c, content, text(c, "body"));
    std::string got = hex(body(w.write(CTM_F_CreatePageLayout(c, content, 792000, 612000, 72000, 72000, 648000, 468000))));
    EXPECT_NE(got.find(r.code), std::string::npos) << got;
  }
}

// The paper-size code in both layouts, on bytes: the third paper group (old) at 99, the fourth (new) at 146,
// each height, width, name length 8 and "Standard"; the orientation at 193; the trailer at the code's end.
TEST(WpbEmit, PaperCodeLayouts) {
  struct Row {
    const char* name;
    uint8_t* (*encode)(CnvContext*, const WpbPaper*, uint32_t*);
    uint32_t size;
  };
  const Row rows[] = {{"5.0", WPB_F_PutPaper50, 201}, {"5.1", WPB_F_PutPaper51, 251}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TestContext c;
    WpbPaper paper{0x1234, 0x5678, 0x9abc, 0xdef0, 1};
    uint32_t length = 0;
    uint8_t* code = r.encode(c, &paper, &length);
    ASSERT_EQ(length, r.size);
    Bytes expected(r.size, 0);
    auto put16 = [&](uint32_t at, uint16_t v) { expected[at] = v & 0xFF, expected[at + 1] = v >> 8; };
    auto group = [&](uint32_t at, uint16_t height, uint16_t width) {
      put16(at, height);
      put16(at + 2, width);
      expected[at + 5] = 8;
      std::memcpy(expected.data() + at + 6, "Standard", 8);
    };
    expected[0] = 0xD0, expected[1] = 0x0B;
    put16(2, static_cast<uint16_t>(r.size - 4));
    group(99, 0x1234, 0x5678);
    group(146, 0x9abc, 0xdef0);
    expected[193] = 1;
    put16(r.size - 4, static_cast<uint16_t>(r.size - 4));
    expected[r.size - 2] = 0x0B, expected[r.size - 1] = 0xD0;
    EXPECT_EQ(hex(Bytes(code, code + length)), hex(expected));
    CBO_F_Free(c, code, __FILE__, __LINE__);
  }
}

TEST(WpbEmit, TabLayoutEqualToTheTemplateWritesNothing) {
  WpbWrite w;
  CnvContext* c = w.context;
  CtmNode* empty = CTM_F_CreateTabLayout(c, 0, nullptr, nullptr);
  Bytes file = w.write(block(c, {empty, CTM_F_CreateBreak(c, CtmBrkTab)}));
  // No tab-set code; the tab index still starts at 0, so the tab is a plain left one.
  EXPECT_EQ(hex(body(file)), "c1 02 00 00 00 00 00 00 c1");
}

// The paper code and the tab set in the two layouts: 251 and 212 bytes in 5.1, 201 and 208 in 5.0.
TEST(WpbEmit, PaperAndTabSetByVersion) {
  struct Row {
    const char* option;
    const char* paper;
    const char* tabs;
    size_t size;
  };
  const Row rows[] = {{"Version=5.1", "d0 0b f7 00", "d0 04 d0 00", 1407 + 251 + 16 + 212},
                      {"Version=5.0", "d0 0b c5 00", "d0 04 cc 00", 1407 + 201 + 16 + 208}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.option);
    WpbWrite w({r.option});
    CnvContext* c = w.context;
    CtmNode* tabs = CTM_F_CreateTabLayout(c, 1, nullptr, nullptr);
    CTM_F_AllocTabs(c, tabs, 1);
    CTM_F_SetTab(c, tabs, 0, 36000, CtmAlignCentred, 0);
    Bytes file = w.write(CTM_F_CreatePageLayout(c, tabs, 792000, 612000, 72000, 72000, 648000, 468000));
    std::string got = hex(body(file));
    EXPECT_EQ(got.rfind(r.paper, 0), 0u) << got;
    EXPECT_NE(got.find(r.tabs), std::string::npos) << got;
    // (36000 + 72000) / 60 = 1800 for the first new stop, kind 1 (centred) in its high nibble.
    EXPECT_NE(got.find("08 07 ff ff"), std::string::npos) << got;
    EXPECT_GE(file.size(), r.size);
  }
}

TEST(WpbEmit, FirstPageWindowIsWrittenForEveryPage) {
  WpbWrite w;
  CnvContext* c = w.context;
  // Occurrence 0 was written, which readers take as "discontinue": the header was lost.
  Bytes file = w.write(CTM_F_CreateWindow(c, text(c, "W"), 0, 0, 36000, 468000, 0, 1, 4));
  Bytes b = body(file);
  ASSERT_GE(b.size(), 12u);
  EXPECT_EQ(b[1], WpSlotHeaderB);
  EXPECT_EQ(b[FldOccurrence], 1);
  EXPECT_NE(w.recorder.texts().find("first page"), std::string::npos);
}

CtmNode* header(CnvContext* c, CtmNode* body) { return CTM_F_CreateWindow(c, body, 0, 0, 36000, 468000, 0, 1, 1); }

// A footnote or window inside a deferred body cannot be deferred again: its text goes in place, in the outer
// body, with a message, and the file reads back with both texts.
TEST(WpbEmit, NestedBodyIsWrittenInPlace) {
  struct Nested {
    const char* name;
    Build build;
    const char* outerHead;  // the one code that carries a body
    const char* innerHead;  // must not appear
  };
  const Nested cases[] = {
      {"footnote in a header",
       [](CnvContext* c) { return header(c, block(c, {text(c, "W"), CTM_F_CreateFootnote(c, text(c, "in"))})); },
       "d5 00", "d6 00"},
      {"header in a header", [](CnvContext* c) { return header(c, block(c, {text(c, "W"), header(c, text(c, "in"))})); },
       "d5 00", nullptr},
      {"header in a footnote",
       [](CnvContext* c) { return CTM_F_CreateFootnote(c, block(c, {text(c, "W"), header(c, text(c, "in"))})); },
       "d6 00", "d5 00"},
      {"footnote in a footnote",
       [](CnvContext* c) {
         return CTM_F_CreateFootnote(c, block(c, {text(c, "W"), CTM_F_CreateFootnote(c, text(c, "in"))}));
       },
       "d6 00", nullptr},
  };
  for (const Nested& k : cases) {
    SCOPED_TRACE(k.name);
    WpbWrite w;
    // Text after the note: the reader keeps nothing of a document that is only a footnote.
    Bytes file = w.write(block(w.context, {k.build(w.context), text(w.context, "end")}));
    std::string got = hex(body(file));
    EXPECT_EQ(got.rfind(k.outerHead, 0), 0u) << got;
    // Exactly one code with a body: the outer head once, and its trailer as the last three bytes of the body.
    EXPECT_EQ(got.find(k.outerHead, 1), std::string::npos) << got;
    if (k.innerHead) {
      EXPECT_EQ(got.find(k.innerHead), std::string::npos) << got;
    }
    EXPECT_NE(got.find("69 6e"), std::string::npos) << got;
    EXPECT_NE(w.recorder.texts().find("written in place"), std::string::npos);
    WpRead r;
    EXPECT_EQ(r.read(file), 0) << r.recorder.texts();
    // The outer text and the inner one, in order.
    EXPECT_NE(r.tree().find("\"Win\""), std::string::npos) << r.tree();
  }
}

// A body whose length word would wrap past 16 bits is cut after the last whole code that fits, the
// attributes still on are closed before the trailer, a warning is given, and the file stays readable.
TEST(WpbEmit, LongBodyIsCutAndStaysReadable) {
  static const std::string plain(70000, 'z');
  // 20000 e-acute characters, 4 bytes each: the cut must fall between two codes.
  static const std::string accented(20000, '\xE9');
  struct Long {
    const char* name;
    Build build;
    uint8_t code;          // the code byte that opens and closes the body
    const char* closing;   // bytes just before the trailer
    const char* readBack;  // a piece of the text the reader still finds
  };
  const Long cases[] = {
      {"underlined footnote",
       [](CnvContext* c) { return CTM_F_CreateFootnote(c, CTM_F_CreateEnhancement(c, text(c, plain.c_str()), CtmEnhUnderline)); },
       WpCodeFootnote, "c4 0e c4", "zzzz"},
      {"underlined header",
       [](CnvContext* c) { return header(c, CTM_F_CreateEnhancement(c, text(c, plain.c_str()), CtmEnhUnderline)); },
       WpCodeHeaderFooter, "c4 0e c4", "zzzz"},
      {"footnote of extended characters",
       [](CnvContext* c) { return CTM_F_CreateFootnote(c, text(c, accented.c_str())); },
       WpCodeFootnote, "c0 29 01 c0", "Text \"\\xE9\""},
      {"double-underlined header of extended characters",
       [](CnvContext* c) {
         return header(c, CTM_F_CreateEnhancement(c, text(c, accented.c_str()), CtmEnhDoubleUnderline));
       },
       WpCodeHeaderFooter, "c0 c4 0b c4", "Text \"\\xE9\""},
  };
  for (const Long& k : cases) {
    SCOPED_TRACE(k.name);
    WpbWrite w;
    Bytes file = w.write(block(w.context, {k.build(w.context), text(w.context, "end")}));
    Bytes b = body(file);
    ASSERT_GE(b.size(), 4u);
    EXPECT_EQ(b[0], k.code);
    uint32_t length = b[2] | b[3] << 8;
    // The length word wrapped past 16 bits and the reader lost its place in the file.
    ASSERT_LE(WpVarHead + length, b.size());
    EXPECT_EQ(b[WpVarHead + length - 1], k.code);
    EXPECT_NE(w.recorder.texts().find("cut"), std::string::npos);
    size_t trailer = WpVarHead + length - RecTrailer;
    std::string before = hex(Bytes(b.begin() + trailer - 4, b.begin() + trailer));
    EXPECT_NE(before.find(k.closing), std::string::npos) << before;
    WpRead r;
    EXPECT_EQ(r.read(file), 0) << r.recorder.texts();
    EXPECT_NE(r.tree().find(k.readBack), std::string::npos) << r.tree().substr(0, 2000);
  }
}

CtmNode* withSubTree(CnvContext* c, int16_t opcode, CtmNode* sub) {
  CtmNode* n = CTM_F_CreateElement(c, opcode);
  CTM_F_EntrySubTree(c, n, sub);
  return n;
}
CtmNode* cell(CnvContext* c, CtmNode* sub, int16_t row, int16_t column) {
  return CTM_F_CreateCell(c, sub, row, column, CtmMissing32, CtmMissing32, CtmMissing32, CtmMissing32, CtmMissing32,
                          CtmMissing32, CtmMissing32, 1, 1, 1, 1, 0);
}

// Nodes that have no WordPerfect code write nothing of their own, but all the text below them, in order.
TEST(WpbEmit, NodesWithoutCodesWriteTheirContent) {
  const Case cases[] = {
      {"table of two cells",
       [](CnvContext* c) {
         CtmNode* row = block(c, {cell(c, text(c, "a"), 0, 0), cell(c, text(c, "b"), 0, 1)});
         return CTM_F_CreateTable(c, row, CtmMissing32, CtmMissing32, CtmMissing32, 0, 0, 0, 0);
       },
       "61 62", nullptr, nullptr},
      {"index entry", [](CnvContext* c) { return CTM_F_CreateIndexEntry(c, text(c, "x"), "term", CtmIdxOrdinary, nullptr); },
       "78", nullptr, nullptr},
      {"document information",
       [](CnvContext* c) {
         return CTM_F_CreateSubtreeDescriptor(c, text(c, "x"), "WP", 0, 0, "WP", "Title", "Subject", "Author", "Op",
                                              "1", "keys");
       },
       "78", nullptr, nullptr},
      {"variable definition", [](CnvContext* c) { return withSubTree(c, CtmOpVarDef, text(c, "x")); }, "78", nullptr,
       nullptr},
      {"empty", [](CnvContext* c) { return block(c, {CTM_F_CreateEmpty(c), text(c, "x")}); }, "78", nullptr, nullptr},
      {"paragraph in a cell in a table",
       [](CnvContext* c) {
         CtmNode* p = CTM_F_CreateParagraph(c, text(c, "p"));
         static_cast<CtmParagraph*>(p->object)->alignment = CtmAlignJustified;
         return CTM_F_CreateTable(c, cell(c, p, 0, 0), CtmMissing32, CtmMissing32, CtmMissing32, 0, 0, 0, 0);
       },
       // The paragraph's margins, justification and line height, its text and its end.
       nullptr, "81 d0 00 08 00 de 00 ca 00 08 00 00 d0 70 0a", nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::string boxes;
    std::string got = bodyHex(k, &boxes);
    if (k.expected) {
      EXPECT_EQ(got, k.expected);
    }
    if (k.contains) {
      EXPECT_NE(got.find(k.contains), std::string::npos) << got;
    }
    EXPECT_EQ(boxes, "");
  }
}

// A reference with a name (to a label, say) carries the standard variable it shows: it is written by that
// number, as an unnamed one is. Named references wrote nothing, so a label's page or heading number was lost.
TEST(WpbEmit, NamedVariablesByTheirStandardNumber) {
  struct Named {
    const char* name;
    const char* label;  // null: an unnamed reference
    int16_t standardVariable;
    int16_t where;  // 0 in the body, 1 in a footnote, 2 in a heading of level 1
    const char* contains;
    const char* absent;
  };
  const Named cases[] = {
      {"named page number", "fig1", CtmVarPageNumber, 0, "d8 03 06 00 02 00 06 00 03 d8", nullptr},
      {"unnamed page number", nullptr, CtmVarPageNumber, 0, "d8 03 06 00 02 00 06 00 03 d8", nullptr},
      // In the first heading of level 1 the counter is 0: the number is 1.
      {"named heading number", "sec", CtmVarHeaderLevelNumber, 2, "d7 00 05 00 00 05 00 00 d7 31", nullptr},
      {"named footnote number in a footnote", "n1", CtmVarFootnoteNumber, 1, "8d", nullptr},
      {"named footnote number in the body", "n1", CtmVarFootnoteNumber, 0, nullptr, "8d"},
      {"named user variable", "total", CtmVarNoStandard, 0, nullptr, "d8"},
  };
  for (const Named& k : cases) {
    SCOPED_TRACE(k.name);
    WpbWrite w;
    CnvContext* c = w.context;
    CtmNode* ref = k.label ? CTM_F_CreateVarRefCopy(c, nullptr, 0, CtmNumArabic, k.label, 0)
                           : CTM_F_CreateVarRef(c, nullptr, 0, static_cast<CtmStdVariable>(k.standardVariable),
                                                CtmNumArabic, 0);
    ASSERT_NE(ref, nullptr);
    // The back end sets the standard variable of a named reference from the label's value.
    static_cast<CtmVarRef*>(ref->object)->standardVariable = k.standardVariable;
    CtmNode* root = k.where == 1 ? CTM_F_CreateFootnote(c, ref) : k.where == 2 ? CTM_F_CreateHeaderLevel(c, ref, 1) : ref;
    std::string got = hex(body(w.write(block(c, {root, text(c, "end")}))));
    if (k.contains) {
      EXPECT_NE(got.find(k.contains), std::string::npos) << got;
    }
    if (k.absent) {
      EXPECT_EQ(got.find(k.absent), std::string::npos) << got;
    }
  }
}

// A paragraph's part as the back end hands it out where a page change cut the paragraph, with the space
// before and after (1/1000 pt) the cut left it.
CtmNode* part(CnvContext* c, const char* t, uint16_t sides, int32_t before = 0, int32_t after = 0) {
  CtmNode* p = CTM_F_CreateParagraph(c, text(c, t));
  auto* o = static_cast<CtmParagraph*>(p->object);
  o->flags |= sides;
  o->spaceBefore = before, o->spaceAfter = after;
  return p;
}
CtmNode* pageBreak(CnvContext* c, int16_t code = CtmBrkHardPage) { return CTM_F_CreateBreak(c, code); }

// The parts of a paragraph cut at page changes are one paragraph again, the page codes inside it with no
// hard return before them; a page break at the start of a paragraph comes after its opening codes and
// its space-before line, one between paragraphs between them. Shown as wpw::shortCodes shows the file.
TEST(WpbEmit, PageBreaksStayWhereThePagesChanged) {
  struct Row {
    const char* name;
    Build build;
    const char* codes;
  };
  const Row rows[] = {
      // This gave "¶[m]a¶<page>[m]b¶¶": a hard return and a margins code between the parts.
      {"inside a paragraph: its first part's space before, its last part's space after, once",
       [](CnvContext* c) {
         return block(c, {part(c, "a", CtmParaCutAfter, 12000), pageBreak(c), part(c, "b", CtmParaCutBefore, 0, 6000)});
       },
       "¶[m]a<page>b¶¶"},
      // This gave "[m]a ¶<soft page>[m]b¶<page>[m]c¶[m]d¶".
      {"three parts, through a soft and a hard page change, each part in blocks of its own",
       [](CnvContext* c) {
         return block(c, {part(c, "a ", CtmParaCutAfter), pageBreak(c, CtmBrkSoftPage),
                          block(c, {part(c, "b", CtmParaCutBefore | CtmParaCutAfter)}), pageBreak(c),
                          block(c, {part(c, "c", CtmParaCutBefore), part(c, "d", 0)})});
       },
       "[m]a <soft page>b<page>c¶[m]d¶"},
      // Each line of a centred paragraph takes the centring code: the part after the page code too. This
      // gave "[m][c]a¶<page>[m][c]b¶".
      {"a centred paragraph",
       [](CnvContext* c) {
         CtmNode* a = part(c, "a", CtmParaCutAfter);
         CtmNode* b = part(c, "b", CtmParaCutBefore);
         static_cast<CtmParagraph*>(a->object)->alignment = static_cast<CtmParagraph*>(b->object)->alignment =
             CtmAlignCentred;
         return block(c, {a, pageBreak(c), b});
       },
       "[m][c]a<page>[c]b¶"},
      // This gave "[h][m]a[/h]¶<page>[h][m]b[/h]¶[h][m]3 c[/h]¶".
      {"a heading cut in two is one heading, counted once",
       [](CnvContext* c) {
         CtmNode* number = CTM_F_CreateVarRef(c, nullptr, 0, CtmVarHeaderLevelNumber, CtmNumArabic, 0);
         CtmNode* third = CTM_F_CreateParagraph(c, block(c, {number, text(c, " c")}));
         return block(
             c, {CTM_F_CreateHeaderLevel(c, part(c, "a", CtmParaCutAfter), 1), pageBreak(c),
                 CTM_F_CreateHeaderLevel(c, part(c, "b", CtmParaCutBefore), 1), CTM_F_CreateHeaderLevel(c, third, 1)});
       },
       "[h][m]a<page>b[/h]¶[h][m]2 c[/h]¶"},
      // This gave "[m]a¶<page><page>¶[m]b¶": read back, the page codes and the space line after them made an
      // empty paragraph, which the reader leaves out with its break.
      {"at the start of a paragraph: after its space-before line and its codes",
       [](CnvContext* c) {
         return block(c, {part(c, "a", 0), pageBreak(c), pageBreak(c), part(c, "b", CtmParaCutBefore, 12000)});
       },
       "[m]a¶¶[m]<page><page>b¶"},
      {"at the end of a paragraph: after its hard return, as WordPerfect has no other place for it",
       [](CnvContext* c) {
         return block(c, {part(c, "a", CtmParaCutAfter), pageBreak(c), part(c, "b", 0)});
       },
       "[m]a¶<page>[m]b¶"},
      {"between whole paragraphs: between them",
       [](CnvContext* c) {
         return block(c, {part(c, "a", 0), pageBreak(c), part(c, "b", 0)});
       },
       "[m]a¶<page>[m]b¶"},
      {"parts with no page break between them stay two paragraphs",
       [](CnvContext* c) {
         return block(c, {part(c, "a", CtmParaCutAfter), part(c, "b", CtmParaCutBefore)});
       },
       "[m]a¶[m]b¶"},
      {"parts in two page layouts stay two paragraphs: the second layout's codes stand between them",
       [](CnvContext* c) {
         CtmNode* one =
             CTM_F_CreatePageLayout(c, part(c, "a", CtmParaCutAfter), 792000, 612000, 72000, 72000, 648000, 468000);
         CtmNode* two =
             CTM_F_CreatePageLayout(c, part(c, "b", CtmParaCutBefore), 792000, 612000, 72000, 72000, 648000, 468000);
         return block(c, {one, two});
       },
       "[m]a¶<page>[m]b¶"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    WpbWrite w;
    Bytes file = w.write(r.build(w.context));
    EXPECT_EQ(w.result, 0);
    EXPECT_EQ(wpw::shortCodes(std::string(file.begin(), file.end())), r.codes);
  }
}

// The writer has no picture code: a picture is left out with a warning naming it, and the text around it stays.
TEST(WpbEmit, PictureIsLeftOutWithAWarning) {
  WpbWrite w;
  CnvContext* c = w.context;
  Bytes file = w.write(block(c, {text(c, "a"), CTM_F_CreateImageCopy(c, "chart.tif", "TIFF", 72000, 72000, 0), text(c, "b")}));
  EXPECT_EQ(hex(body(file)), "61 62");
  ASSERT_EQ(w.recorder.boxes().size(), 1u) << w.recorder.texts();
  EXPECT_NE(w.recorder.texts().find(", Picture \"chart.tif\" left out: the WordPerfect file is written without it\n"),
            std::string::npos)
      << w.recorder.texts();
  EXPECT_EQ(w.result, 0);
}

TEST(WpbEmit, MissingValuesStayOutOfTheArithmetic) {
  WpbWrite w;
  CnvContext* c = w.context;
  CtmNode* para = CTM_F_CreateParagraph(c, text(c, "p"));
  auto* p = static_cast<CtmParagraph*>(para->object);
  p->leftIndent = p->rightIndent = p->spaceBefore = p->spaceAfter = CtmMissing32;
  CtmNode* pg = CTM_F_CreatePageLayout(c, para, CtmMissing32, 612000, 72000, 72000, 648000, 468000);
  Bytes file = w.write(pg);
  std::string got = hex(body(file));
  // No paper code without a page height; margins from 0 indents: 72000 / 60 = 1200 and 72000 / 60.
  EXPECT_EQ(got.find("d0 0b"), std::string::npos) << got;
  EXPECT_NE(got.find("d0 01 0c 00 0f 27 0f 27 b0 04 b0 04"), std::string::npos) << got;
}

}  // namespace
