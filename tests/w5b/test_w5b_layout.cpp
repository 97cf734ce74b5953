// Tests of the Word 5 writer's file layout: header, text pages, run pages, footnote and section tables, exact bytes.
#include <cstdio>

#include "ddif/ddx.h"
#include "tests/support/golden.h"
#include "tests/w5b/w5b_fixture.h"

using namespace w5w;

namespace {

// A file as lines of 16 bytes in hexadecimal, each under its page and offset.
std::string hexDump(const Bytes& b) {
  std::string out;
  char line[96];
  for (size_t at = 0; at < b.size(); at += 16) {
    int n = std::snprintf(line, sizeof line, "%04zx:%02zx ", at / W5PageSize, at % W5PageSize);
    for (size_t i = at; i < at + 16 && i < b.size(); ++i) n += std::snprintf(line + n, sizeof line - n, " %02x", b[i]);
    out += std::string(line) + "\n";
  }
  return out;
}

// Whole files, byte for byte: the golden file holds the dumps by case.
TEST(W5bLayout, WholeFiles) {
  std::string actual;
  {
    W5Write w;
    actual += "==== an empty tree\n" + hexDump(w.write(nullptr));
  }
  {
    W5Write w;
    TreeBuilder t{w.context};
    CtmNode* number = CTM_F_CreateVarRef(t.c, nullptr, 0, CtmVarFootnoteNumber, CtmNumArabic, 0);
    CtmNode* note = CTM_F_CreateFootnote(t.c, t.block({t.para({t.text("Note")})}));
    CtmNode* root = t.block({CTM_F_CreatePageLayout(t.c, t.para({t.font("Times-Roman", 10000, t.block({t.text("One"), number, note}), true)}),
                                                    792000, 612000, 72000, 72000, 648000, 468000),
                             CTM_F_CreatePageLayout(t.c, t.para({t.text("Two")}), 792000, 612000, 72000, 72000, 648000, 468000)});
    actual += "==== two sections and a footnote\n" + hexDump(w.write(root));
    CTM_F_DisposeTree(w.context, root);
  }
  EXPECT_EQ(actual, TEST_F_Golden("tests/w5b/golden/files.txt", actual));
}

// An empty tree is one paragraph mark: 2 bytes of text in a zero-filled first page.
TEST(W5bLayout, TwoBytesOfText) {
  W5Write w;
  W5File f{w.write(nullptr)};
  ASSERT_EQ(w.result, 0);
  ASSERT_EQ(f.b.size(), 4 * W5PageSize);
  EXPECT_EQ(f.field(W5FibIdent, 2), W5IdentWord5);
  EXPECT_EQ(f.field(W5FibTool, 2), W5ToolWord);
  EXPECT_EQ(f.field(W5FibTextEnd, 4), 130u);
  EXPECT_EQ(f.charPage(), 2u);
  EXPECT_EQ(f.field(W5FibParaPage, 2), 3u);
  for (uint32_t field : {uint32_t{W5FibNotePage}, uint32_t{W5FibSepPage}, uint32_t{W5FibSectionPage}, uint32_t{W5FibNextPage}, 0x1Cu})
    EXPECT_EQ(f.field(field, 2), 4u) << field;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f.b[W5FibStyleName])), "STANDARD.DFV");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f.b[W5FibPrinter])), "PSCRIPT");
  EXPECT_EQ(f.field(W5FibTabWidth, 2), 703u);
  EXPECT_EQ(f.field(0x6C, 4), 0x4FF30040u);
  EXPECT_EQ(f.field(0x72, 2), 0x8850u);
  EXPECT_EQ(f.b[W5FibVersion], 3);
  EXPECT_EQ(f.text(), "\r\n");
  for (uint32_t i = 2; i < W5PageSize; ++i) ASSERT_EQ(f.b[W5PageSize + i], 0) << i;
  // One character run and one paragraph run over the whole text, each with its full structure.
  auto chars = f.charRuns();
  ASSERT_EQ(chars.size(), 1u);
  EXPECT_EQ(chars[0].start, 128u);
  EXPECT_EQ(chars[0].end, 130u);
  EXPECT_EQ(chars[0].properties, Bytes(W5DefaultsA.chp.begin(), W5DefaultsA.chp.end()));
  auto paras = f.paraRuns();
  ASSERT_EQ(paras.size(), 1u);
  EXPECT_EQ(paras[0].properties, Bytes(W5DefaultsA.pap.begin(), W5DefaultsA.pap.end()));
  // The first run page is zero-filled behind its record: FOD at 4, record at 10, count at 127.
  EXPECT_EQ(f.field(2 * W5PageSize + W5FkpFods + W5FodProperty, 2), 6u);
  for (uint32_t i = 10 + 1 + W5ChpSize; i < W5FkpCount; ++i) ASSERT_EQ(f.b[2 * W5PageSize + i], 0) << i;
  EXPECT_EQ(f.b[2 * W5PageSize + W5FkpCount], 1);
  // The file reads back as one empty paragraph.
  W5Read r;
  EXPECT_EQ(r.read(f.b), 0) << r.recorder.texts();
}

TEST(W5bLayout, TwoHundredBytesFillTwoTextPages) {
  W5Write w;
  TreeBuilder t{w.context};
  CtmNode* root = t.para({t.text(std::string(198, 'a'))});
  W5File f{w.write(root)};
  CTM_F_DisposeTree(w.context, root);
  ASSERT_EQ(w.result, 0);
  EXPECT_EQ(f.textLength(), 200u);
  EXPECT_EQ(f.charPage(), 3u);
  // The second text page is padded with 0xDC after its 72 bytes.
  for (uint32_t i = 72; i < W5PageSize; ++i) ASSERT_EQ(f.b[2 * W5PageSize + i], 0xDC) << i;
  EXPECT_EQ(f.b[2 * W5PageSize + 71], '\n');
  EXPECT_EQ(f.field(W5FibParaPage, 2), 4u);
}

// A character page holds at most 7 runs of 8-byte records, a paragraph page one 108-byte record; the
// later pages start at their first run and are 0xDC-filled.
TEST(W5bLayout, RunPagesCloseByTheirRoom) {
  W5Write w;
  TreeBuilder t{w.context};
  CtmNode* paras = CTM_F_CreateBlock(w.context, CtmBlkCompound);
  for (int i = 0; i < 8; ++i)
    CTM_F_AppendBlock(w.context, paras, t.para({t.font("Courier", 10000 + 1000 * i, t.block({t.text("ab")}))}));
  W5File f{w.write(paras)};
  CTM_F_DisposeTree(w.context, paras);
  ASSERT_EQ(w.result, 0);
  uint32_t charPage = f.charPage();
  EXPECT_EQ(f.field(W5FibParaPage, 2), charPage + 2);
  EXPECT_EQ(f.b[charPage * W5PageSize + W5FkpCount], 7);
  EXPECT_EQ(f.b[(charPage + 1) * W5PageSize + W5FkpCount], 1);
  // The second character page starts at the eighth paragraph: 7 × "ab\r\n".
  EXPECT_EQ(f.field((charPage + 1) * W5PageSize + W5FkpFirstChar, 4), 128u + 28);
  EXPECT_EQ(f.b[(charPage + 1) * W5PageSize + W5FkpFods + W5FodSize + 1 + W5ChpSize], 0xDC);
  uint32_t paraPage = f.field(W5FibParaPage, 2);
  EXPECT_EQ(f.field(W5FibNotePage, 2), paraPage + 8);
  for (uint32_t p = paraPage; p < paraPage + 8; ++p) EXPECT_EQ(f.b[p * W5PageSize + W5FkpCount], 1) << p;
  auto runs = f.charRuns();
  ASSERT_EQ(runs.size(), 8u);
  for (uint32_t i = 0; i < 8; ++i) {
    EXPECT_EQ(runs[i].start, 128 + 4 * i);
    EXPECT_EQ(runs[i].properties[W5ChpSize2], 20 + 2 * i);
  }
}

// Four sections: three SEPs on the first section page, the fourth on the next, and a closing entry.
TEST(W5bLayout, FourSections) {
  W5Write w;
  TreeBuilder t{w.context};
  CtmNode* sections = CTM_F_CreateBlock(w.context, CtmBlkCompound);
  for (int i = 0; i < 4; ++i) {
    CtmNode* layout = CTM_F_CreatePageLayout(w.context, t.block({t.para({t.text("s" + std::to_string(i))})}),
                                             792000, 612000, 72000, 72000, 648000, 468000 + 1000 * i);
    CTM_F_AppendBlock(w.context, sections, layout);
  }
  W5File f{w.write(sections)};
  CTM_F_DisposeTree(w.context, sections);
  ASSERT_EQ(w.result, 0);
  uint32_t sepPage = f.field(W5FibSepPage, 2);
  uint32_t sectionPage = f.field(W5FibSectionPage, 2);
  EXPECT_EQ(sectionPage, sepPage + 2);
  EXPECT_EQ(f.field(W5FibNextPage, 2), sectionPage + 1);
  uint32_t table = sectionPage * W5PageSize;
  EXPECT_EQ(f.field(table + W5SetbCount, 2), 5u);
  EXPECT_EQ(f.field(table + 2, 2), 5u);
  const uint32_t expected[4] = {sepPage * W5PageSize, sepPage * W5PageSize + 35, sepPage * W5PageSize + 70,
                                (sepPage + 1) * W5PageSize};
  for (uint32_t i = 0; i < 4; ++i) {
    uint32_t entry = table + W5SetbEntries + i * W5SetbEntrySize;
    uint32_t sep = f.field(entry + W5SetbSep, 4);
    // this gave (page + i) × 35 for the fourth, inside the first section page's padding
    EXPECT_EQ(sep, expected[i]) << i;
    EXPECT_EQ(f.b[sep], 34);
    EXPECT_EQ(f.field(sep + 1 + W5SepTextWidth, 2), (468000 + 1000 * i) / 50) << i;
  }
  EXPECT_EQ(f.field(table + W5SetbEntries + 4 * W5SetbEntrySize + W5SetbSep, 4), W5DefaultSep);
  // The first section page is padded with 0xDC after its three records.
  EXPECT_EQ(f.b[sepPage * W5PageSize + 105], 0xDC);
  // The sections end after their section marks; the last one at the end of the text.
  EXPECT_EQ(f.field(table + W5SetbEntries + 3 * W5SetbEntrySize + W5SetbEnd, 4), f.textLength());
  EXPECT_EQ(f.text(), "s0\r\n\x0cs1\r\n\x0cs2\r\n\x0cs3\r\n\x0c");
}

// Two runs at one text position: only the second is kept.
TEST(W5bLayout, TwoRunsAtOnePositionKeepTheSecond) {
  TestContext context;
  W5bState state{};
  state.chp.propertySize = W5ChpSize;
  context->writerState = &state;
  uint8_t first[W5ChpSize] = {0, 0, 24}, second[W5ChpSize] = {0, 1, 20};
  EXPECT_EQ(W5B_F_AddRun(context, &state.chp, first), 0);
  EXPECT_EQ(W5B_F_AddRun(context, &state.chp, second), 0);
  EXPECT_EQ(state.chp.runCount, 1u);
  EXPECT_EQ(W5B_F_RunProperties(&state.chp, 0)[1], 1);
  uint8_t x = 'x';
  W5B_F_Append(context, &state.text, &x, 1);
  EXPECT_EQ(W5B_F_AddRun(context, &state.chp, first), 1);
  EXPECT_EQ(state.chp.runCount, 2u);
  W5B_F_FreeBytes(context, &state.chp.runs);
  W5B_F_FreeBytes(context, &state.text);
  context->writerState = nullptr;
}

TEST(W5bLayout, PageCount) {
  const uint32_t cases[][2] = {{0, 0}, {1, 1}, {128, 1}, {129, 2}, {256, 2}};
  for (const auto& c : cases) EXPECT_EQ(W5B_F_PageCount(c[0]), c[1]) << c[0];
}

// Past 8 MB the header's 16-bit page numbers would wrap: the document is refused, nothing is written.
TEST(W5bLayout, ADocumentTooLongForThePageNumbersIsRefused) {
  W5Write w;
  std::string big(0xFFFF * 128u, 'x');
  CtmNode* root = CTM_F_CreateTextN(w.context, big.data(), static_cast<int32_t>(big.size()));
  Bytes b = w.write(root, "big.w5");
  CTM_F_DisposeTree(w.context, root);
  EXPECT_NE(w.result, 0);
  EXPECT_TRUE(b.empty());
  EXPECT_NE(w.recorder.texts().find("DOCTOOLONG"), std::string::npos) << w.recorder.texts();
}

// A stream that cannot take the bytes fails the write: the callback says so.
TEST(W5bLayout, AFailedWriteFailsTheCallback) {
  FILE* full = std::fopen("/dev/full", "wb");
  if (!full) GTEST_SKIP() << "no /dev/full here";
  W5Write w;
  CtmNode* slot = nullptr;
  int16_t result = W5B_F_WriteDocument(full, "full.w5", &slot, w.context);
  std::fclose(full);
  EXPECT_NE(result, 0);
  EXPECT_NE(w.recorder.texts().find("Unable to write 128 bytes to file: \"full.w5\"."), std::string::npos)
      << w.recorder.texts();
  EXPECT_EQ(w.context->writerState, nullptr);
}

// Every allocation failing in turn: the fatal message unwinds to the caller's recovery point, and the
// writer leaves no block and no state behind.
TEST(W5bLayout, EveryAllocationFailingInTurn) {
  W5Write w;
  TreeBuilder t{w.context};
  CtmNode* number = CTM_F_CreateVarRef(t.c, nullptr, 0, CtmVarFootnoteNumber, CtmNumArabic, 0);
  CtmNode* note = CTM_F_CreateFootnote(t.c, t.block({t.para({t.text("note")})}));
  CtmNode* root = t.block({CTM_F_CreatePageLayout(t.c, t.block({t.para({t.font("Helvetica", 10000, t.block({t.text("a"), number, note}))}),
                                                              t.para({t.text("b")})}),
                                                 792000, 612000, 72000, 72000, 648000, 468000),
                           CTM_F_CreatePageLayout(t.c, t.para({t.text("c")}), 792000, 612000, 72000, 72000, 648000, 468000)});
  unsigned long live = CDA_F_LiveBlocks();
  int aborted = 0, normalInARow = 0;
  for (unsigned long nth = 1; normalInARow < 20; ++nth) {
    SCOPED_TRACE(nth);
    FILE* f = std::tmpfile();
    int16_t result = -1;
    int marker = 0;
    CDA_F_FailAllocation(nth);
    int jump = DDX_F_Guarded(w.context, &marker, [&] {
      CtmNode* slot = root;
      result = W5B_F_WriteDocument(f, "out.w5", &slot, w.context);
    });
    CDA_F_FailAllocation(0);
    std::fclose(f);
    normalInARow = jump == 0 && result == 0 ? normalInARow + 1 : 0;
    aborted += jump != 0;
    EXPECT_EQ(w.context->writerState, nullptr);
    EXPECT_EQ(CDA_F_LiveBlocks(), live);
  }
  EXPECT_GT(aborted, 10);
  CTM_F_DisposeTree(w.context, root);
}

}  // namespace
