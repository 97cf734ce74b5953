// Pages through the kernel: documents with headers, footers, footnotes, tables and more than one page
// layout, read by their front ends, arrive in the test back end as PageLayout nodes with their Window
// nodes, Footnote nodes with their text, Table nodes with their cells and page-number references.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/cda/cda.h"
#include "tests/cda/cdaconv_run.h"
#include "tests/support/golden.h"
#include "tests/support/message_recorder.h"
#include "tests/support/tree_print.h"
#include "tests/w5/w5_writer.h"
#include "tests/wp/wp_writer.h"

namespace {

using namespace wpw;

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The tree the test back end prints for a document of bytes, read by the given front end.
std::string treeOf(const std::string& frontEnd, const std::string& name, const std::string& bytes) {
  setenv("CDA_LIBRARY_PATH", VANDRX_LIBRARY_DIR, 1);
  std::string dir = TEST_F_TempDir();
  std::string input = dir + "/" + name, output = dir + "/tree.txt";
  FILE* f = std::fopen(input.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  CdaRun run;
  run.frontEnd = frontEnd;
  run.backEnd = "PRINTBE";
  run.input = input;
  run.output = output;
  std::string error;
  unsigned long before = CDA_F_LiveBlocks();
  EXPECT_EQ(CDA_F_Convert(run, &error), ConvNormal) << error;
  EXPECT_EQ(CDA_F_LiveBlocks(), before) << "the run leaves no block behind";
  std::string tree = TEST_F_ReadFile(output);
  std::filesystem::remove_all(dir);
  // The run's date is no part of what is compared.
  size_t at = tree.find("creationTime="), end = tree.find(" formatName=");
  if (at != std::string::npos && end != std::string::npos && end > at) tree.replace(at, end - at, "creationTime=T revisionTime=T");
  return tree;
}

std::string wordPerfect(const Bytes& body) {
  Bytes file = document(body).bytes();
  return std::string(file.begin(), file.end());
}

// Header A and footer A on every page, two footnotes, a page number, and a second page layout (a new
// paper size) after a hard page break.
std::string twoLayouts() {
  return wordPerfect(cat({
      headerFooter(0, 1, 600, cat({text("Head "), pageNumber()})),
      headerFooter(2, 1, 600, text("Foot")),
      text("First page"),
      footnote(text("Note one")),
      text(" text"),
      footnote(text("Note two")),
      text("."),
      hardReturn(),
      byte(0x0C),
      paperForm(15840, 12240, 1),
      text("Second layout"),
      hardReturn(),
  }));
}

TEST(PagesThroughTheKernel, AWordPerfectDocumentWithHeadsNotesAndTwoLayouts) {
  std::string tree = treeOf("TALVEN", "pages.wp", twoLayouts());
  EXPECT_EQ(TEST_F_Golden("tests/cda/golden/pages_wp.txt", tree), tree);
  EXPECT_GE(count(tree, "PageLayout "), 2u) << tree;
  EXPECT_GE(count(tree, "Window "), 2u) << tree;
  EXPECT_EQ(count(tree, "Footnote "), 2u) << tree;
  for (const char* piece : {"\"Head \"", "\"Foot\"", "\"Note one\"", "\"Note two\"", "\"First page\"", "\"Second layout\""})
    EXPECT_NE(tree.find(piece), std::string::npos) << piece << " is lost:\n" << tree;
  EXPECT_NE(tree.find("VarRef"), std::string::npos) << "the page number arrives:\n" << tree;
}

TEST(PagesThroughTheKernel, AnRtfTableOfThreeByTwoCellsWithAHeader) {
  std::string rtf =
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Times;}}{\\header Head text}"
      "Before\\par"
      "\\trowd\\cellx2000\\cellx4000\\intbl A1\\cell A2\\cell\\row "
      "\\trowd\\cellx2000\\cellx4000\\intbl B1\\cell B2\\cell\\row "
      "\\trowd\\cellx2000\\cellx4000\\intbl C1\\cell C2\\cell\\row "
      "After\\par}";
  std::string tree = treeOf("KIVN", "table.rtf", rtf);
  EXPECT_EQ(TEST_F_Golden("tests/cda/golden/pages_rtf_table.txt", tree), tree);
  EXPECT_EQ(count(tree, "PageLayout "), 1u) << tree;
  EXPECT_EQ(count(tree, "Window "), 1u) << tree;
  EXPECT_EQ(count(tree, "Cell "), 6u) << tree;
  for (const char* piece : {"\"Head text\"", "\"A1\"", "\"C2\"", "\"Before\"", "\"After\""})
    EXPECT_NE(tree.find(piece), std::string::npos) << piece << " is lost:\n" << tree;
}

// The back end counted the cells of rows 1 to 100 only: every cell of a later row came with column -2.
TEST(PagesThroughTheKernel, EveryRowOfALongRtfTableNumbersItsCells) {
  constexpr int Rows = 130;
  std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times;}}";
  for (int r = 0; r < Rows; ++r) rtf += "\\trowd\\cellx2000\\cellx4000\\intbl a\\cell b\\cell\\row ";
  rtf += "After\\par}";
  std::string tree = treeOf("KIVN", "long.rtf", rtf);
  ASSERT_EQ(count(tree, "Cell "), 2u * Rows) << tree;
  size_t at = 0;
  for (int r = 0; r < Rows; ++r)
    for (int c = 0; c < 2; ++c) {
      std::string cell = "Cell row=" + std::to_string(r) + " column=" + std::to_string(c) + " ";
      size_t found = tree.find(cell, at);
      ASSERT_NE(found, std::string::npos) << "missing or out of order: " << cell;
      at = found + cell.size();
    }
}

// A cell whose galley is empty (its right edge is left of the one before) stays open while its
// neighbours are linked: the three still stand below their table in the order they were opened.
TEST(PagesThroughTheKernel, LinkedCellsKeepTheirPlaceBelowTheTable) {
  std::string rtf =
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Times;}}Before\\par"
      "\\trowd\\cellx2000\\cellx1000\\cellx4000\\intbl A1\\cell A2\\cell A3\\cell\\row "
      "After\\par}";
  std::string tree = treeOf("KIVN", "cells.rtf", rtf);
  EXPECT_EQ(count(tree, "Cell "), 3u) << tree;
  size_t a1 = tree.find("\"A1\""), a2 = tree.find("\"A2\""), a3 = tree.find("\"A3\"");
  ASSERT_NE(a1, std::string::npos) << tree;
  ASSERT_NE(a2, std::string::npos) << tree;
  ASSERT_NE(a3, std::string::npos) << tree;
  EXPECT_LT(a1, a2) << tree;
  EXPECT_LT(a2, a3) << tree;
  // Each cell stands below the table, before the text after it.
  size_t table = tree.find("Table "), after = tree.find("\"After\"");
  EXPECT_LT(table, a1) << tree;
  EXPECT_LT(a3, after) << tree;
}

// A Word 5 document of two sections, the first with a header on right (odd) pages only, the second on left
// (even) pages only: each section is a page layout of its own. A layout for one side alone once selected a
// galley no page had, and its text joined the page before.
TEST(PagesThroughTheKernel, LeftAndRightPagesOfAWord5DocumentStayApart) {
  using namespace w5w;
  std::string first = "Right head\r\none\r\n", second = "Left head\r\ntwo\r\n";
  Doc d;
  d.body = w5w::text(first + second);
  auto head = [](uint8_t code) { return pap({{W5PapRunningHead, code, 1}}); };
  d.paras = {{12, head(W5HeadOdd)}, {5, {}, true}, {11, head(W5HeadEven)}, {5, {}, true}};
  d.sections = {{static_cast<uint32_t>(first.size()), defaultSep()},
                {static_cast<uint32_t>(first.size() + second.size()) + 1, defaultSep()}};
  Bytes bytes = d.bytes();
  std::string tree = treeOf("SEPVEN", "sections.doc", std::string(bytes.begin(), bytes.end()));
  EXPECT_EQ(count(tree, "PageLayout "), 2u) << tree;
  // Each section's first page leads on into its pages, whose heads it carries with their sides.
  size_t secondPage = tree.find("PageLayout ", tree.find("PageLayout ") + 1);
  EXPECT_LT(tree.find("\"Right head\""), secondPage) << tree;
  EXPECT_GT(tree.find("\"Left head\""), secondPage) << tree;
  EXPECT_NE(tree.find("pageKind=2 role=1"), std::string::npos) << tree;
  EXPECT_NE(tree.find("pageKind=3 role=1"), std::string::npos) << tree;
  // The first page's own (empty) head stays, as the first page's: it keeps that page free of the others.
  EXPECT_NE(tree.find("pageKind=4 role=1"), std::string::npos) << tree;
  for (const char* piece : {"\"Right head\"", "\"Left head\"", "\"one\"", "\"two\""})
    EXPECT_NE(tree.find(piece), std::string::npos) << piece << " is lost:\n" << tree;
}

// The headers and footers reach the WordPerfect writer: an independent reader finds their text in the file
// written from the document.
TEST(PagesThroughTheKernel, HeadsAndNotesReachTheWordPerfectFile) {
  if (std::system("command -v wpd2text >/dev/null 2>&1") != 0) GTEST_SKIP() << "wpd2text is not installed";
  setenv("CDA_LIBRARY_PATH", VANDRX_LIBRARY_DIR, 1);
  std::string dir = TEST_F_TempDir();
  std::string input = dir + "/in.wp", output = dir + "/out.wp", text = dir + "/out.txt";
  std::string bytes = twoLayouts();
  FILE* f = std::fopen(input.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  CdaRun run;
  run.frontEnd = "TALVEN";
  run.backEnd = "TALMOX";
  run.input = input;
  run.output = output;
  std::string error;
  ASSERT_EQ(CDA_F_Convert(run, &error), ConvNormal) << error;
  std::string command = "wpd2text '" + output + "' > '" + text + "' 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::string words = TEST_F_ReadFile(text);
  std::filesystem::remove_all(dir);
  for (const char* piece : {"Head", "Foot", "Note one", "Note two", "First page", "Second layout"})
    EXPECT_NE(words.find(piece), std::string::npos) << piece << " is not in the written file:\n" << words;
}

}  // namespace
