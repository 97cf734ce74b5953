// Tests of the code table, the tokenizer and the function-code handlers.
#include <cstring>

#include "tests/wp/wp_fixture.h"

using namespace wpw;

namespace {

// A reader state with the code table, fonts and character sets of a read, and fresh current nodes.
struct Handlers : ::testing::Test {
  WpRead r;
  WpState* s = nullptr;
  void SetUp() override {
    ASSERT_EQ(r.read(document(text("x")).bytes()), 0);
    s = r.state();
    std::memcpy(s->alignChars, ".,", 3);
    WPR_F_DefaultLanguage(r.context, s);
    WPR_F_DefaultPageLayout(r.context, s);
    WPR_F_DefaultTabLayout(r.context, s);
    WPR_F_DefaultEnhancement(r.context, s);
    WPR_F_DefaultParagraph(r.context, s);
    WPR_F_DefaultFont(r.context, s);
    s->fontSize = 12000;
    s->enhBlock = CTM_F_CreateBlock(r.context, CtmBlkCompound);
  }
  // Runs the handler of each code of the bytes in a pass; the bytes stand for the whole document.
  void run(Bytes bytes, int16_t pass) {
    held.push_back(bytes);
    Bytes& b = held.back();
    s->pass = pass;
    s->docEnd = b.data() + b.size();
    WpCode code;
    std::memset(&code, 0, sizeof code);
    code.state = s;
    code.context = r.context;
    code.rangeStart = b.data();
    uint8_t* cursor = b.data();
    while (cursor < b.data() + b.size()) {
      WpCodeHandler handler;
      if (WPP_F_NextToken(b.data() + b.size(), &code, &cursor, &handler)) handler(&code);
    }
  }
  CtmParagraph* para() { return WPR_F_CurPara(s); }
  CtmFont* font() { return WPR_F_CurFont(s); }
  CtmPageLayout* page() { return WPR_F_CurPage(s); }
  std::vector<Bytes> held;
};

TEST(WpCodeTable, SortedAndSearchedByGroup) {
  WpRead r;
  int32_t count = 0;
  WpCodeEntry* table = nullptr;
  WPR_F_InitCodeTable(&count, &table, r.context);
  ASSERT_EQ(count, 138);
  WPR_F_SortCodeTable(count, table);
  for (int32_t i = 1; i < count; ++i) EXPECT_LE(table[i - 1].code, table[i].code);
  struct Case {
    uint8_t code, group;
    int32_t length;
    WpCodeHandler handler;
  };
  const Case cases[] = {
      {0x00, 0xD5, 0, WPR_F_DoHeaderFooter}, {0x00, 0xD6, 0, WPR_F_DoFootnote},
      {0x00, 0xDA, 0, WPR_F_ResetText},      {0xC2, 0xC0, 11, WPR_F_DoIndent},
      {0xC5, 0xC0, 5, nullptr},              {0x0A, 0x01, 0, nullptr},
      {0xC8, 0xC0, -1, nullptr},             {0x55, 0xD0, -1, nullptr},
      {0x03, 0xD8, 0, WPR_F_DoPageNumber},   {0xAE, 0x80, 0, WPR_F_DoHyphen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int(c.group) << "/" << int(c.code));
    WpCodeHandler handler = WPR_F_DoPageBreak;
    EXPECT_EQ(WPR_F_FindCode(c.code, c.group, &handler, count, table), c.length);
    EXPECT_EQ(handler, c.handler);
  }
  CBO_F_Free(r.context, table, "test", __LINE__);
}

TEST_F(Handlers, Tokenizer) {
  struct Step {
    uint8_t group, code;
    int32_t text;
    int32_t advance;
    bool handler;
  };
  struct Case {
    const char* name;
    Bytes bytes;
    std::vector<Step> steps;
    bool documentEnd = true;  // the range ends where the document does, so a code running past it was cut
  };
  const Case cases[] = {
      {"text, hard return, text", cat({text("A"), hardReturn(), text("B")}), {{0, 0, 1, 1, false}, {1, 0x0A, 1, 2, false}}},
      {"0x7F between two runs", text("A\x7F" "B"), {{0, 0, 1, 1, false}, {0, 0, 0, 1, false}, {0, 0, 1, 1, false}}},
      {"NUL after a code", Bytes{0x0A, 0x00, 'B'}, {{1, 0x0A, 0, 2, false}, {0, 0, 1, 1, false}}},
      {"unknown subcode skipped whole", cat({var(0xD0, 0x55, 20), text("x")}), {{0xD0, 0x55, 1, 21, false}}},
      {"header and footnote by group", cat({var(0xD5, 0, 30), var(0xD6, 0, 16)}),
       {{0xD5, 0, 0, 30, true}, {0xD6, 0, 0, 16, true}}},
      {"byte 0xC8 steps one byte", Bytes{0xC8, 'a'}, {{0xC0, 0xC8, 1, 2, false}}},
      {"head cut by the end", Bytes{0xD0, 0x00, 0x20}, {{0xD0, 0, 0, 3, false}}},
      {"length past the end is clamped", Bytes{0xD0, 0x00, 0xFF, 0x7F, 1, 2}, {{0xD0, 0, 0, 6, true}}},
      {"fixed code cut by the end", Bytes{0xC2, 1, 2}, {{0xC0, 0xC2, 0, 3, true}}},
      {"text up to the end", text("abc"), {{0, 0, 3, 3, false}}},
      // A code that does not close is no code: the bytes after its first one are read on.
      {"stray variable-length code byte", text("\xD5" "abc"), {{0, 0, 3, 4, false}}},
      {"stray code byte whose length stays inside the range", cat({byte(0xD0), byte(0x01), byte(0x08), byte(0x00),
                                                                  text("abcdefgh")}),
       {{0, 0, 0, 1, false}, {1, 0x01, 0, 1, false}, {1, 0x08, 0, 2, false}, {0, 0, 8, 8, false}}},
      {"fixed-length code without its closing byte", cat({Bytes{0xC3, 0x0E, 0x00}, text("x")}),
       {{0, 0, 0, 1, false}, {1, 0x0E, 0, 2, false}, {0, 0, 1, 1, false}}},
      {"fixed-length code past the end of a range inside the document", Bytes{0xC2, 1, 2},
       {{0, 0, 0, 1, false}, {1, 1, 0, 1, false}, {1, 2, 0, 1, true}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The range ends with the buffer, so a read of the byte at the end is a read outside it.
    auto* bytes = new uint8_t[c.bytes.size()];
    std::memcpy(bytes, c.bytes.data(), c.bytes.size());
    uint8_t* end = bytes + c.bytes.size();
    WpCode code;
    std::memset(&code, 0, sizeof code);
    code.state = s;
    code.context = r.context;
    s->docEnd = c.documentEnd ? end : nullptr;
    uint8_t* cursor = bytes;
    for (const Step& step : c.steps) {
      uint8_t* before = cursor;
      WpCodeHandler handler;
      int16_t found = WPP_F_NextToken(end, &code, &cursor, &handler);
      EXPECT_EQ(code.group, step.group);
      EXPECT_EQ(code.codeByte, step.code);
      EXPECT_EQ(code.textLength, step.text);
      EXPECT_EQ(cursor - before, step.advance);
      EXPECT_EQ(found != 0, step.handler);
      EXPECT_LE(code.codeEnd, end);
    }
    EXPECT_EQ(cursor, end);
    delete[] bytes;
  }
}

// Each closing byte of a variable-length code counts: with any one of them changed the code is read past after
// its first byte, and the damage is reported once however often the passes meet it.
TEST_F(Handlers, TokenizerComparesTheClosingBytes) {
  struct Case {
    const char* name;
    uint32_t offset;  // of the byte changed, or 0 for none
    int32_t advance;
  };
  const Case cases[] = {
      {"intact", 0, 10}, {"length word", 6, 1}, {"its high byte", 7, 1}, {"subcode", 8, 1}, {"code byte", 9, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes b = justification(2);
    if (c.offset) b[c.offset] ^= 0x40;
    uint8_t* end = b.data() + b.size();
    s->docEnd = end;
    s->damageSeen = 0;
    r.recorder.clear();
    for (int pass = 0; pass < 2; ++pass) {
      WpCode code;
      std::memset(&code, 0, sizeof code);
      code.state = s;
      code.context = r.context;
      uint8_t* cursor = b.data();
      WpCodeHandler handler;
      EXPECT_EQ(WPP_F_NextToken(end, &code, &cursor, &handler) != 0, c.offset == 0);
      EXPECT_EQ(cursor - b.data(), c.advance);
    }
    EXPECT_EQ(r.recorder.boxes().size(), c.offset ? 1u : 0u) << r.recorder.texts();
  }
}

TEST_F(Handlers, FontSizes) {
  uint16_t courier = 0;
  WPX_F_HashFontName("Courier", &courier);
  struct Case {
    int16_t size;
    uint16_t hash;
    int32_t expected;
    const char* name;
  };
  // No font has the hash 1, so the adjust is 0 and the name stays.
  const Case cases[] = {
      {600, 1, 12000, "Courier"}, {625, 1, 12500, "Courier"},
      {630, 1, 12500, "Courier"},  // 12.6 pt rounds to the nearest half point (it gave 12 pt)
      {550, 1, 11000, "Courier"},  {574, 1, 11500, "Courier"},
      {600, courier, 15000, "Courier"},  // adjust 268: 15.216 pt
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    run(fontChange(c.size, c.hash), WpPassScan);
    EXPECT_EQ(font()->size, c.expected);
    EXPECT_EQ(s->fontSize, c.expected);
    EXPECT_STREQ(font()->name, c.name);
  }
  uint16_t boldItalic = 0;
  WPX_F_HashFontName("Times Roman Bold Italic", &boldItalic);
  run(fontChange(600, boldItalic), WpPassScan);
  EXPECT_STREQ(font()->name, "Times-Roman");
  EXPECT_EQ(font()->flags & (CtmFontBold | CtmFontItalic), CtmFontBold | CtmFontItalic);
}

TEST_F(Handlers, AttributeSizesAndEnhancements) {
  struct Case {
    uint8_t attribute;
    int32_t size;
    int32_t enhancements;  // entries of the enhancement block after the attribute is on
  };
  const Case cases[] = {{0, 36000, 0}, {1, 26400, 0}, {2, 18000, 0}, {3, 9600, 0}, {4, 7200, 0},
                        {5, 7200, 1},  {6, 7200, 1},  {11, 12000, 1}, {14, 12000, 1}, {8, 12000, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.attribute));
    run(attrOn(c.attribute), WpPassEmit);
    EXPECT_EQ(font()->size, c.size);
    EXPECT_EQ(CTM_F_BlockLength(r.context, s->enhBlock), c.enhancements);
    run(attrOff(c.attribute), WpPassEmit);
    // Off returns to the size of the last font change, not to the size divided again.
    EXPECT_EQ(font()->size, 12000);
    EXPECT_EQ(CTM_F_BlockLength(r.context, s->enhBlock), 0);
  }
  run(attrOn(12), WpPassEmit);
  EXPECT_TRUE(font()->flags & CtmFontBold);
  run(attrOff(12), WpPassEmit);
  EXPECT_FALSE(font()->flags & CtmFontBold);
  // In the scan and layout pass attributes do nothing.
  run(attrOn(1), WpPassScan);
  EXPECT_EQ(font()->size, 12000);
}

TEST_F(Handlers, EnhancementStack) {
  run(cat({attrOn(5), attrOn(5), attrOn(14), attrOff(5)}), WpPassEmit);
  ASSERT_EQ(CTM_F_BlockLength(r.context, s->enhBlock), 2);
  auto code = [&](int32_t i) {
    return static_cast<CtmEnhancement*>(CTM_F_BlockElement(r.context, s->enhBlock, i)->object)->code;
  };
  EXPECT_EQ(code(0), CtmEnhSuperscript);
  EXPECT_EQ(code(1), CtmEnhUnderline);
  // The stack has a bound, so a file full of attribute codes cannot nest without end.
  Bytes many;
  for (int i = 0; i < 100; ++i) many = cat({many, attrOn(14)});
  run(many, WpPassEmit);
  EXPECT_EQ(CTM_F_BlockLength(r.context, s->enhBlock), WpMaxEnhancements);
}

TEST_F(Handlers, LineHeightSpacingAndJustification) {
  run(lineHeight(1200), WpPassScan);
  EXPECT_EQ(para()->leading, 72000);
  EXPECT_EQ(s->lineHeight, 72000);
  EXPECT_FALSE(para()->flags & CtmParaAutoLeading);
  run(lineHeight(0), WpPassScan);
  EXPECT_EQ(para()->leading, 13200);
  EXPECT_TRUE(para()->flags & CtmParaAutoLeading);
  run(lineSpacing(1, 128), WpPassScan);
  EXPECT_EQ(s->lineSpacing, 1500);
  const std::pair<uint8_t, int16_t> justifications[] = {{0, 0}, {1, 3}, {2, 2}, {3, 1}, {9, 1}};
  for (auto [j, alignment] : justifications) {
    run(justification(j), WpPassScan);
    EXPECT_EQ(para()->alignment, alignment) << int(j);
  }
  const std::pair<uint8_t, int16_t> aligns[] = {{0x60, 1}, {0x40, 3}, {0xD0, 2}, {0x90, 2}};
  for (auto [f, alignment] : aligns) {
    run(tab(f), WpPassScan);
    EXPECT_EQ(para()->alignment, alignment) << int(f);
  }
}

TEST_F(Handlers, Margins) {
  struct Case {
    int16_t left, right;
    int32_t leftIndent, rightIndent;
  };
  const Case cases[] = {{0, 100, 21600, 27600}, {100, 0, 6000, 21600}, {0, 0, 21600, 21600}, {600, 1200, 36000, 72000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.left << " " << c.right);
    run(margins(c.left, c.right), WpPassScan);
    EXPECT_EQ(para()->leftIndent, c.leftIndent);
    EXPECT_EQ(para()->rightIndent, c.rightIndent);
    EXPECT_EQ(s->indentStack[31][1], c.leftIndent);
  }
  run(topBottom(1200, 600), WpPassScan);
  EXPECT_EQ(page()->topMargin, 72000);
  EXPECT_EQ(page()->textHeight, 792000 - 72000 - 36000);
}

TEST_F(Handlers, NestedIndents) {
  run(indent(600), WpPassScan);
  EXPECT_EQ(para()->leftIndent, 36000);
  run(indent(1200, 1), WpPassScan);
  EXPECT_EQ(para()->leftIndent, 72000);
  EXPECT_EQ(para()->rightIndent, 72000);
  // Indents add up, so their end returns to the margins from before the first one. This gave left 36000: the
  // first indent stayed in force, and every later paragraph kept it.
  run(endIndent(), WpPassScan);
  EXPECT_EQ(para()->leftIndent, 69000);
  EXPECT_EQ(para()->rightIndent, 69000);
  EXPECT_EQ(s->indentDepth, 1);
  // A second end of indent brings no earlier indent back.
  run(endIndent(), WpPassScan);
  EXPECT_EQ(para()->leftIndent, 69000);
  EXPECT_EQ(para()->rightIndent, 69000);
  EXPECT_EQ(s->indentDepth, 0);
  // At depth 0 an end of indent changes nothing.
  para()->leftIndent = 1234;
  run(endIndent(), WpPassScan);
  EXPECT_EQ(para()->leftIndent, 1234);
  EXPECT_EQ(s->indentDepth, 0);
  // The depth stops at the stack's size, and the ends of indent unwind it.
  Bytes deep, unwind;
  for (int i = 0; i < 40; ++i) deep = cat({deep, indent(static_cast<uint16_t>(10 * (i + 1)))});
  for (int i = 0; i < 40; ++i) unwind = cat({unwind, endIndent()});
  run(deep, WpPassScan);
  EXPECT_EQ(s->indentDepth, WpIndentStack);
  run(unwind, WpPassScan);
  EXPECT_EQ(s->indentDepth, 0);
  EXPECT_EQ(para()->leftIndent, 1234);
}

TEST_F(Handlers, TabNibbles) {
  run(tabSet({{600, 0}, {1200, 1}, {1800, 2}, {2400, 3}, {3000, 5}, {3600, 6}, {4200, 7}, {4800, 12}}), WpPassScan);
  auto* tabs = static_cast<CtmTabLayout*>(s->curObj[WpCurTab]);
  ASSERT_EQ(tabs->count, 8);
  struct Stop {
    int32_t position;
    int16_t alignment;
    uint8_t leader;
  };
  const Stop stops[] = {{36000, 0, ' '},  {72000, 2, ' '},  {108000, 1, ' '}, {144000, 3, ' '},
                        {180000, 2, '.'}, {216000, 1, '.'}, {252000, 3, '.'}, {288000, 0, ' '}};
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    // The stops are packed, so their fields are copied out before they are compared.
    int32_t position = tabs->stops[i].position;
    int16_t alignment = tabs->stops[i].alignment;
    uint8_t leader = tabs->stops[i].leader;
    EXPECT_EQ(position, stops[i].position);
    EXPECT_EQ(alignment, stops[i].alignment);
    EXPECT_EQ(leader, stops[i].leader);
  }
  EXPECT_STREQ(tabs->name, ".,");
  EXPECT_EQ(s->tabPos[8], -1);
  EXPECT_EQ(s->tabSetSeen, 1);
}

// A copy of a TabLayout keeps the node's own stops. Taken from the tab set's positions by index, a set with an
// unused position between two stops would give the copy a stop at -1 in place of the second and lose the last.
TEST_F(Handlers, TabLayoutCopyKeepsItsStops) {
  Bytes set = tabSet({{1200, 0}, {0xFFFF, 0}, {2400, 3}});
  run(set, WpPassScan);
  ASSERT_EQ(s->tabPos[1], -1);
  CtmNode* copy = WPR_F_CopyTabLayout(r.context, s, s->curNode[WpCurTab]);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy, s->curNode[WpCurTab]);
  auto* tabs = static_cast<CtmTabLayout*>(copy->object);
  ASSERT_EQ(tabs->count, 2);
  int32_t first = tabs->stops[0].position, second = tabs->stops[1].position;
  int16_t alignment = tabs->stops[1].alignment;
  EXPECT_EQ(first, 72000);
  EXPECT_EQ(second, 144000);
  EXPECT_EQ(alignment, CtmAlignDecimal);
  EXPECT_STREQ(tabs->name, ".,");
  WPR_F_Free(r.context, copy);
}

TEST_F(Handlers, PaperForm) {
  struct Case {
    const char* name;
    Bytes code;
    int32_t minor;
    int32_t height, width;
    int16_t orientation;
  };
  Bytes layout50 = var(0xD0, 0x0B, 201, {{146, 16800, 2}, {148, 10200, 2}});
  Bytes fallback = var(0xD0, 0x0B, 251, {{99, 14400, 2}, {101, 9000, 2}});
  const Case cases[] = {
      {"5.1 layout", paperForm(13200, 10200), 1, 792000, 612000, 0},
      {"rotated", paperForm(10200, 13200, 1), 1, 612000, 792000, 1},
      {"5.0 layout in a 5.1 file", layout50, 1, 1008000, 612000, 0},
      {"fallback fields", fallback, 0, 864000, 540000, 0},
      {"minor version 2 ignores it", paperForm(16800, 10200), 2, 792000, 612000, 0},
      {"other length word", var(0xD0, 0x0B, 240, {{146, 16800, 2}, {148, 10200, 2}}), 1, 792000, 612000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WPR_F_Free(r.context, s->curNode[WpCurPage]);
    WPR_F_DefaultPageLayout(r.context, s);
    s->minorVersion = c.minor;
    run(c.code, WpPassScan);
    EXPECT_EQ(page()->pageHeight, c.height);
    EXPECT_EQ(page()->pageWidth, c.width);
    EXPECT_EQ(page()->orientation, c.orientation);
    if (c.height != 792000) {
      EXPECT_EQ(page()->textHeight, c.height - 144000);
    }
  }
}

TEST_F(Handlers, Languages) {
  struct Case {
    const char* letters;
    int16_t code;
  };
  const Case cases[] = {{"US", 8003}, {"DA", 8015}, {"DK", 8015}, {"NE", 8016}, {"NL", 8016}, {"SU", 8021},
                        {"FR", 8010}, {"DE", 8000}, {"SD", 8001}, {"IC", 8003}, {"IT", 8013}, {"NO", 8020},
                        {"PO", 8019}, {"ES", 8012}, {"SV", 8011}, {"UK", 8002}, {"CA", 8009}, {"CF", 8009},
                        {"XX", 8003}, {"de", 8003}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.letters);
    run(language(c.letters), WpPassScan);
    EXPECT_EQ(static_cast<CtmLanguage*>(s->curObj[WpCurLang])->code, c.code);
  }
}

TEST_F(Handlers, HeaderOccurrence) {
  struct Case {
    uint8_t sub, occurrence;
    bool window;
    int16_t role, pageKind;
    int32_t vertical;
  };
  const Case cases[] = {{0, 3, false, 0, 0, 0},       {0, 1, true, 1, 1, 72000},   {1, 2, true, 1, 2, 72000},
                        {2, 4, true, 2, 3, 732000},   {3, 1, true, 2, 1, 732000},  {0, 0, false, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.sub) << "/" << int(c.occurrence));
    run(headerFooter(c.sub, c.occurrence, 600, text("H")), WpPassWindow);
    ASSERT_EQ(s->windowNode != nullptr, c.window);
    if (!c.window) continue;
    auto* w = static_cast<CtmWindow*>(s->windowNode->object);
    EXPECT_EQ(w->role, c.role);
    EXPECT_EQ(w->pageKind, c.pageKind);
    EXPECT_EQ(w->vertical, c.vertical);
    EXPECT_EQ(w->height, 36000);
    EXPECT_EQ(s->nestedEnd - s->nestedStart, 1);
    EXPECT_EQ(*s->nestedStart, 'H');
    WPR_F_Free(r.context, s->windowNode);
    s->windowNode = nullptr;
  }
}

TEST_F(Handlers, NestedRangesAreClampedToTheirCode) {
  // A footnote whose skip count points past its own code has an empty stream.
  run(footnote(text("abc"), 0), WpPassEmit);
  EXPECT_EQ(s->nestedEnd - s->nestedStart, 3);
  Bytes wild = footnote(text("abc"), 0);
  wild[7] = 200;
  run(wild, WpPassEmit);
  EXPECT_EQ(s->nestedEnd, s->nestedStart);
  Bytes longWord = headerFooter(0, 1, 600, text("abc"));
  put(longWord, 2, 0x7000, 2);
  run(longWord, WpPassWindow);
  EXPECT_LE(s->nestedEnd, held.back().data() + held.back().size());
  WPR_F_Free(r.context, s->windowNode);
  s->windowNode = nullptr;
}

// Embedded text (a comment) becomes hidden text of the paragraph: a copy of the current Font over an Enhancement
// 5010 over a Text of the comment's bytes.
TEST_F(Handlers, EmbeddedText) {
  Bytes cut = embedded(text("remark"));
  cut.resize(cut.size() - 6);  // the file ends inside the text: its last two letters and the trailer are gone
  struct Case {
    const char* name;
    Bytes code;
    const char* hidden;  // the text below the Enhancement, or null for none
  };
  const Case cases[] = {
      {"plain text", embedded(text("remark")), "remark"},
      {"a Latin-1 character is its byte", embedded(cat({text("caf"), extChar(1, 41)})), "caf\xE9"},
      {"a Symbol character is left out", embedded(cat({text("a"), extChar(8, 1), text("b")})), "ab"},
      {"a technical character is left out", embedded(cat({text("a"), extChar(3, 9), text("b")})), "ab"},
      {"an unmapped character is the dirty character", embedded(cat({text("a"), extChar(1, 79)})), "a\xF0"},
      {"a set past the last is unmapped", embedded(extChar(20, 1)), "\xF0"},
      {"control bytes are left out",
       embedded(cat({text("a"), Bytes{0x0A, 0x0D, 0x01, 0x7F, 0x00, 0x80, 0xA0}, text("b")})), "ab"},
      // A font change whose size and name hash are the bytes "X" 0x02 and "AB": no byte of a code is text.
      {"codes inside are left out whole",
       embedded(cat({text("note"), fontChange(600, 0x4241), attrOn(12), text("more"), attrOff(12)})), "notemore"},
      {"an empty body", embedded({}), nullptr},
      {"a body of codes alone", embedded(cat({attrOn(12), hardReturn(), attrOff(12)})), nullptr},
      {"a length word short of the text", var(0xD9, 0x02, 10), nullptr},
      {"a body cut by the end of the file", cut, "rema"},
  };
  CtmText before{};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CtmNode* block = CTM_F_CreateBlock(r.context, CtmBlkCompound);
    s->paraBlock = s->currentBlock = block;
    s->currentText = &before;
    font()->size = 10000;
    // The layout pass leaves it to the emit pass.
    run(c.code, WpPassScan);
    EXPECT_EQ(CTM_F_BlockLength(r.context, block), 0);
    run(c.code, WpPassEmit);
    if (!c.hidden) {
      EXPECT_EQ(CTM_F_BlockLength(r.context, block), 0);
      EXPECT_EQ(s->currentText, &before);
    } else {
      ASSERT_EQ(CTM_F_BlockLength(r.context, block), 1);
      CtmNode* f = CTM_F_BlockElement(r.context, block, 0);
      ASSERT_EQ(f->opcode, CtmOpFont);
      EXPECT_NE(f, s->curNode[WpCurFont]);
      EXPECT_EQ(static_cast<CtmFont*>(f->object)->size, 10000);
      CtmNode* enh = f->subTree;
      ASSERT_TRUE(enh && enh->opcode == CtmOpEnhancement);
      EXPECT_EQ(static_cast<CtmEnhancement*>(enh->object)->code, CtmEnhHidden);
      ASSERT_TRUE(enh->subTree && enh->subTree->opcode == CtmOpText);
      auto* t = static_cast<CtmText*>(enh->subTree->object);
      EXPECT_EQ(std::string(t->text, static_cast<size_t>(t->length)), c.hidden);
      // The next text starts an attribute chain of its own, after the hidden text.
      EXPECT_EQ(s->currentText, nullptr);
    }
    // The file image is read, not rewritten.
    EXPECT_EQ(held.back(), c.code);
    WPR_F_Free(r.context, block);
  }
  s->paraBlock = s->currentBlock = nullptr;
  s->currentText = nullptr;
  font()->size = 12000;
  // The cut body is the one damage, reported once as a cut code; nothing in the others reads as damage.
  EXPECT_EQ(r.recorder.texts(),
            "ZENT:W:CUTCODE, WordPerfect-File: test.wp cut short inside the function code at offset 0\n");
}

}  // namespace
