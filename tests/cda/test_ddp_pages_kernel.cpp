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

}  // namespace
