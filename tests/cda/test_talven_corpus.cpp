// End-to-end tests of TALVEN through the kernel: the bundled sample's definitions and the wp5 corpus.
#include <gtest/gtest.h>

#include "tests/cda/cdaconv_run.h"

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <vector>

#include "platform/cda/cda.h"
#include "tools/cdaconv.h"

namespace {

struct Output {
  int exitStatus;
  std::string out, err;
};

// Runs the converter in-process, so the caller can compare the kernel's live block count around
// it. The library path is set before the call, overwriting any inherited value, and the 3 passed
// on must match the entries of argv. The braces evaluate left to right, so out is read back before
// err.
Output ddif(const std::string& input) {
  setenv("CDA_LIBRARY_PATH", VANDRX_LIBRARY_DIR, 1);
  const char* argv[] = {"cdaconv", "--ddif", input.c_str()};
  FILE* out = std::tmpfile();
  FILE* err = std::tmpfile();
  int status = CDACONV_F_Main(3, argv, out, err);
  return {status, TEST_F_ReadBack(out), TEST_F_ReadBack(err)};
}

// Moves on one character after a match, so overlapping matches count too: "aa" occurs twice in
// "aaa".
size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The sample's footnote gets the footnote variables and definition once, before the content.
TEST(Talven, TheSamplesFootnoteIsDefinedInTheRootSegment) {
  unsigned long before = CDA_F_LiveBlocks();
  Output result = ddif(std::string(VANDRX_SOURCE_DIR) + "/samples/sample.wp");
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  // Everything before the first content aggregate is the root segment. Without that marker find
  // gives npos, and substr then takes the whole stream.
  size_t content = result.out.find("GETAGGR 4:");
  EXPECT_EQ(count(result.out.substr(0, content), "DdifItemTypeName = \"VNDR$FootNoteVars\""), 1u);
  EXPECT_EQ(count(result.out.substr(0, content), "DdifItemTypeName = \"VNDRfootnote\""), 1u);
  EXPECT_NE(result.out.find("\"A footnote of the sample.\""), std::string::npos);
  EXPECT_EQ(CDA_F_LiveBlocks(), before);
}

TEST(Talven, EveryFileOfTheWp5CorpusConverts) {
  std::string dir = std::string(VANDRX_SOURCE_DIR) + "/../shared/corpus/wp5";
  DIR* d = opendir(dir.c_str());
  if (!d) GTEST_SKIP() << "no corpus at " << dir;
  std::vector<std::string> files;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    // Skips ".", ".." and other dot names, and the list of sources, which is no document.
    if (name[0] != '.' && name != "SOURCES.tsv") files.push_back(name);
  }
  closedir(d);
  for (const std::string& name : files) {
    // Taken afresh for each file, so a leak is reported against the file that caused it.
    unsigned long before = CDA_F_LiveBlocks();
    Output result = ddif(dir + "/" + name);
    EXPECT_EQ(result.exitStatus, 0) << name << ": " << result.err;
    EXPECT_NE(result.out.find("ConvEndOfDocument"), std::string::npos) << name;
    EXPECT_EQ(CDA_F_LiveBlocks(), before) << name;
  }
}

}  // namespace
