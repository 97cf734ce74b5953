// Tests of the RTF writer's output: the Version option, the line rule, the buffer, the header, fonts,
// the information group, escapes and failed writes.
#include <cstring>

#include "tests/rtb/rtb_fixture.h"

namespace {

// Each test builds a small tree in the context of an RtbWrite, has that object write it to a
// temporary file and compares the text that comes back, and often the recorded messages as well.
// Options belong to the RtbWrite and are set before the tree exists, so a table row with other
// options needs a new object. Tests of line ends look at the raw text; the others mostly pass it
// through joined or bodyOf first, because the writer may end a line between two pieces. The last
// test calls the writer itself, on a device that refuses data.
CtmNode* oneParagraph(CnvContext* c, const char* t) { return paragraph(c, block(c, {text(c, t)})); }

TEST(RtbOutput, VersionValues) {
  struct Row {
    const char* option;
    // Compared from the first byte of the raw text, so the blank and the line end after the last
    // control word count too.
    const char* head;
    const char* messages;
  };
  const Row rows[] = {
      {"", "{\\rtf1\\ansi\\deflang1024 \n", ""},
      {"Version=WINWORD 6.0", "{\\rtf1\\ansi\\deflang1024 \n", ""},
      {"Version=winword 1.0", "{\\rtf1\\ansi \n", ""},
      {"Version=MACWORD 4.0", "{\\rtf1\\mac \n", ""},
      {"Version=MacWord 5.0", "{\\rtf1\\mac\\deflang1024 \n", ""},
      {"Version=WORDSTAR", "{\\rtf1\\ansi\\deflang1024 \n", "ZENT:W:MISSVAL, option Version requires correctly value\n"},
  };
  for (const Row& r : rows) {
    // The empty option becomes an empty list, so the first row checks the default and not an
    // option without text.
    RtbWrite w(*r.option ? std::vector<std::string>{r.option} : std::vector<std::string>{});
    std::string rtf = w.write(oneParagraph(w.context, "x"));
    EXPECT_EQ(rtf.substr(0, std::strlen(r.head)), r.head) << r.option;
    EXPECT_EQ(w.messages(), r.messages) << r.option;
    EXPECT_EQ(w.result, 0);
  }
  // WINWORD 6.0 is level 3: footnotes are numbered in Arabic numerals at each section.
  RtbWrite w({"Version=WINWORD 6.0"});
  CtmNode* layout = CTM_F_CreatePageLayout(w.context, oneParagraph(w.context, "x"), 792000, 612000, 72000, 72000,
                                           648000, 468000);
  EXPECT_NE(joined(w.write(layout)).find("\\ftnnar"), std::string::npos);
}

TEST(RtbOutput, LinesBreakBeforeThePieceThatWouldPassColumn80) {
  RtbWrite w;
  // Many short control words: bold and italic switches of nested fonts.
  CtmNode* inner = text(w.context, "x");
  // Each pass wraps the tree so far, so the last font, of size 69000, is the outermost. Size and
  // flag both differ between neighbouring levels, which leaves no switch that repeats the one
  // around it.
  for (int i = 0; i < 60; ++i) inner = CTM_F_CreateFontCopy(w.context, inner, 10000 + 1000 * i, "Courier", i & 1, 0);
  std::string rtf = w.write(paragraph(w.context, inner));
  size_t start = 0;
  int lines = 0;
  while (start < rtf.size()) {
    size_t end = rtf.find('\n', start);
    // The text need not end in a newline; the rest then counts as the last line, and start moves
    // past the end and stops the loop.
    if (end == std::string::npos) end = rtf.size();
    std::string line = rtf.substr(start, end - start);
    // A line may pass 80 only by the blank that ends its last control word.
    EXPECT_LE(line.size(), 81u) << line;
    if (line.size() == 81) {
      EXPECT_EQ(line.back(), ' ') << line;
    }
    start = end + 1;
    ++lines;
  }
  // Guards the checks above: an output of few lines would pass them without testing the rule.
  EXPECT_GT(lines, 10);
}

TEST(RtbOutput, ALongDocumentIsWrittenInBufferLoadsWhole) {
  RtbWrite w;
  std::string big;
  for (int i = 0; i < 3000; ++i) big += static_cast<char>('a' + i % 26);
  std::string rtf = w.write(oneParagraph(w.context, big.c_str()));
  // Shows that the text really exceeds one buffer load. If the buffer grew beyond this output, the
  // test would fail here instead of passing without a flush in mid-text.
  EXPECT_GT(rtf.size(), size_t{RtbBufferSize});
  EXPECT_NE(joined(rtf).find(big), std::string::npos);
  EXPECT_EQ(rtf.back(), '}');
}

TEST(RtbOutput, HeaderAndFontTable) {
  RtbWrite w;
  std::string rtf = joined(w.write(nullptr));
  // The blank after \deflang1024 that VersionValues expects is absent here: joined drops a blank
  // that ends a control word at a line end when a brace follows.
  EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi\\deflang1024{\\fonttbl{\\f0\\fswiss AvantGarde;}{\\f1\\froman Bookman;}", 0), 0u);
  EXPECT_NE(rtf.find("{\\f11\\froman Times-New-Roman;}"), std::string::npos);
  EXPECT_NE(rtf.find("{\\f56\\froman Times;}"), std::string::npos);
  EXPECT_NE(rtf.find("{\\f73\\fnil Univers Cd (W1);}}"), std::string::npos);
  EXPECT_EQ(rtf.substr(rtf.size() - 1), "}");
}

// The font number of text in each tree font, and the messages of the write.
struct FontRow {
  std::vector<std::string> options;
  const char* font;
  const char* number;
  // The complete recorded text, so an empty string demands that nothing was reported.
  const char* messages;
};

TEST(RtbOutput, FontNumbers) {
  const FontRow rows[] = {
      {{}, "Times-Roman", "\\f56", ""},
      {{}, "Times-New-Roman", "\\f11", ""},
      {{}, "Times", "\\f56", ""},
      {{}, "Helvetica", "\\f3", ""},
      {{}, "Arial", "\\f15", ""},
      {{}, "Modern", "\\f51", ""},
      {{}, "Monotype Corsiva", "\\f49", ""},
      {{}, "Monotype Sorts", "\\f50", ""},
      {{}, "Albertus (W1)", "\\f60", ""},
      {{}, "Univers Cd (W1)", "\\f73", ""},
      {{}, "Line Printer", "\\f70", ""},
      {{}, "courier new", "\\f30", ""},
      {{"FontMap=PostScript"}, "Arial", "\\f3", ""},
      {{"FontMap=PostScript"}, "Times-New-Roman", "\\f56", ""},
      {{"FontMap=PostScript"}, "Courier New", "\\f2", ""},
      {{"FontMap=PostScript"}, "Palatino", "\\f8", ""},
      {{"FontMap=Courier New=Courier New"}, "Courier New", "\\f74", ""},
      {{"FontMap=AsIs"}, "Calibri", "\\f74", ""},
      {{"FontMap=Default Helvetica"}, "Calibri", "\\f3", ""},
      {{"FontMap=Nonsense"}, "Times", "\\f56", "ZENT:W:BADFONTMAPPING, FontMapping-option \"FontMap\" is not correct.\n"},
      {{}, "Calibri", "\\f2", "ZENT:E:FONTNOTF, Font \"Calibri\" not found in Fonttable.\n"},
      {{}, "decwrite boxes", "\\f2", "ZENT:E:FONTNOTF, Font \"decwrite boxes\" not found in Fonttable.\n"},
  };
  for (const FontRow& r : rows) {
    RtbWrite w(r.options);
    CnvContext* c = w.context;
    // Used twice: a missing font is reported once.
    CtmNode* b = block(c, {CTM_F_CreateFontCopy(c, text(c, "a"), 12000, r.font, 0, 0),
                           CTM_F_CreateFontCopy(c, text(c, "b"), 12000, r.font, 1, 0)});
    std::string body = bodyOf(w.write(paragraph(c, b)));
    // Tree sizes are in thousandths of a point and \fs counts half points: 12000 is 12 points,
    // hence \fs24.
    std::string expected = std::string("{\\b0\\i0") + r.number + "\\fs24 a}";
    EXPECT_NE(body.find(expected), std::string::npos) << r.font << ": " << body;
    EXPECT_EQ(w.messages(), r.messages) << r.font;
  }
}

TEST(RtbOutput, FontTableEntriesOfFontMapAndAsIs) {
  RtbWrite w({"FontMap=Courier New=Courier New", "FontMap=AsIs"});
  CnvContext* c = w.context;
  CtmNode* b = block(c, {CTM_F_CreateFontCopy(c, text(c, "a"), 12000, "Calibri", 0, 0),
                         CTM_F_CreateFontCopy(c, text(c, "b"), 12000, "Cambria", 0, 0),
                         CTM_F_CreateFontCopy(c, text(c, "c"), 12000, "Calibri", 0, 0)});
  std::string rtf = joined(w.write(paragraph(c, b)));
  // The mapped name takes 74, the first number after the fixed table, though no text uses it. The
  // AsIs names follow in order of first use, Calibri 75 and Cambria 76; the second Calibri adds no
  // entry, so the table closes after 76.
  EXPECT_NE(rtf.find("{\\f73\\fnil Univers Cd (W1);}{\\f74\\fnil Courier New;}{\\f75\\fnil Calibri;}"
                     "{\\f76\\fnil Cambria;}}"),
            std::string::npos)
      << rtf;
  EXPECT_NE(rtf.find("\\f76\\fs24 b}"), std::string::npos);
}

TEST(RtbOutput, FontTableNamesStandInOnePiece) {
  RtbWrite w({"FontMap=AsIs"});
  CnvContext* c = w.context;
  CtmNode* b = block(c, {CTM_F_CreateFontCopy(c, text(c, "x"), 12000, "Odd {name}; with \\ and \xe9", 0, 0)});
  std::string rtf = w.write(paragraph(c, b));
  // No entry of the table is broken across lines.
  for (size_t at = rtf.find("{\\f"); at != std::string::npos && at < rtf.find("{\\info"); at = rtf.find("{\\f", at + 1)) {
    // A semicolon or brace inside a name is written as a hex escape, so the first ";}" is the end
    // of the entry. The first match is {\fonttbl itself, which is therefore checked together with
    // entry 0.
    size_t end = rtf.find(";}", at);
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(rtf.substr(at, end - at).find('\n'), std::string::npos) << rtf.substr(at, end - at);
  }
  EXPECT_NE(rtf.find("{\\f74\\fnil Odd \\'7bname\\'7d\\'3b with \\'5c and \\'e9;}"), std::string::npos);
}

TEST(RtbOutput, FontNumbersPast255StayDistinct) {
  RtbWrite w({"FontMap=AsIs"});
  CnvContext* c = w.context;
  CtmNode* b = CTM_F_CreateBlock(c, CtmBlkCompound);
  std::vector<std::string> names;
  for (int i = 0; i < 300; ++i) names.push_back("Font" + std::to_string(i));
  for (const std::string& n : names) CTM_F_AppendBlock(c, b, CTM_F_CreateFontCopy(c, text(c, "x"), 12000, n.c_str(), 0, 0));
  std::string rtf = joined(w.write(paragraph(c, b)));
  // Numbering starts at 74, so Font299 gets 74 + 299 = 373.
  EXPECT_NE(rtf.find("{\\f373\\fnil Font299;}"), std::string::npos);
  EXPECT_NE(rtf.find("\\f373\\fs24 x}"), std::string::npos);
  // Font256 gets 74 + 256 = 330. Cut to eight bits that would be 74 again, the number of Font0.
  EXPECT_NE(rtf.find("\\f330\\fs24 x}"), std::string::npos);
  EXPECT_EQ(w.messages(), "");
}

TEST(RtbOutput, InformationGroupHoldsOnlyTheItemsPresent) {
  struct Row {
    const char* title;
    const char* author;
    const char* subject;
    const char* version;
    int32_t revision;
    // Null stands for the long title, whose group is put together in the loop.
    const char* group;
  };
  // Must outlive the rows, which hold only a pointer to its characters.
  std::string longTitle(3000, 't');
  const Row rows[] = {
      {"", "", "", nullptr, 0, "{\\info}"},
      {"A {b} \\c", "Me", "", nullptr, 0, "{\\info{\\title A \\'7bb\\'7d \\'5cc}{\\author Me}}"},
      {"", "", "S\xe9", "3", 0, "{\\info{\\version3}{\\subject S\\'e9}}"},
      {"", "", "", "1.2b", 86400 * 365, "{\\info{\\revtim\\yr1971\\mo1\\dy1}}"},
      {longTitle.c_str(), "", "", nullptr, 0, nullptr},
  };
  for (const Row& r : rows) {
    RtbWrite w;
    CtmNode* d = CTM_F_CreateSubtreeDescriptor(w.context, oneParagraph(w.context, "x"), "test", 0, r.revision, "",
                                               r.title, r.subject, r.author, "", r.version, "");
    // The revision is in seconds from the start of 1970: 86400 * 365 is one common year, so 1
    // January 1971. Zero writes no \revtim, and the version "1.2b", unlike "3", writes no
    // \version.
    std::string rtf = joined(w.write(d));
    std::string expected = r.group ? r.group : "{\\info{\\title " + longTitle + "}}";
    EXPECT_NE(rtf.find(expected), std::string::npos) << rtf.substr(0, 200);
  }
}

TEST(RtbOutput, EscapesAndCharacterTables) {
  struct Row {
    std::vector<std::string> options;
    // Bytes from 0x80 keep their value under \ansi, but are translated to the Macintosh set under
    // \mac: 0xe9 becomes 0x8e.
    const char* text;
    const char* written;
  };
  const Row rows[] = {
      {{}, "a{b}c\\d", "a\\'7bb\\'7dc\\'5cd"},
      {{}, "caf\xe9", "caf\\'e9"},
      {{}, "wait\x85", "wait\\'85"},
      {{"Version=MACWORD 5.0"}, "caf\xe9", "caf\\'8e"},
      {{"Version=MACWORD 5.0"}, "\xf8\xe3", "\\'bf\\'8b"},
      {{}, "tab\there", "tab\\'09here"},
  };
  for (const Row& r : rows) {
    RtbWrite w(r.options);
    std::string body = bodyOf(w.write(oneParagraph(w.context, r.text)));
    // The \par pins the end of the text, so surplus characters after it fail as well.
    EXPECT_NE(body.find(std::string(r.written) + "\\par"), std::string::npos) << body;
  }
}

TEST(RtbOutput, AdjacentTextsAreNotSplit) {
  RtbWrite w;
  CnvContext* c = w.context;
  std::string body = bodyOf(w.write(paragraph(c, block(c, {text(c, "caf"), text(c, "\xe9"), text(c, " au lait")}))));
  // The blank before caf is not in the tree. The writer adds it, as letters directly after a
  // control word would be read as part of its name.
  EXPECT_NE(body.find(" caf\\'e9 au lait\\par"), std::string::npos) << body;
}

TEST(RtbOutput, AFailedWriteIsReportedOnceAndFailsTheCallback) {
  // This device can be opened, but refuses data with "no space left". Buffered output meets that
  // error only when it is passed on, so a short text might not show it at once.
  FILE* full = std::fopen("/dev/full", "w");
  if (!full) GTEST_SKIP() << "no /dev/full on this system";
  RtbWrite w;
  std::string big(10000, 'x');
  CtmNode* root = oneParagraph(w.context, big.c_str());
  // Called directly because RtbWrite::write opens its own file; the test must therefore dispose of
  // the tree itself, while the context still lives.
  int16_t result = RTB_F_WriteDocument(full, "full.rtf", &root, w.context);
  std::fclose(full);
  CTM_F_DisposeTree(w.context, root);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(w.messages(), "ZENT:E:WRITERR, unable to write to document \"full.rtf\"\n\\No space left on device\\\n");
  // The writer's state must be gone from the context after a failure too.
  EXPECT_EQ(w.context->writerState, nullptr);
}

}  // namespace
