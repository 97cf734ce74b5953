// Golden test of the stream dump: the bundled sample through TALVEN and the kernel, as cdaconv --ddif prints it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/cda/cda.h"
#include "tests/cda/cdaconv_run.h"
#include "tests/support/golden.h"
#include "tests/support/message_recorder.h"
#include "tools/cdaconv.h"

namespace {

const char headerDate[] = "DdifItemHeaderDate = \"";

// The header's date follows the wall clock of the run, which the converter library keeps to itself.
std::string withoutDate(std::string dump) {
  size_t at = dump.find(headerDate);
  if (at == std::string::npos) return dump;
  at += sizeof headerDate - 1;
  size_t end = dump.find('"', at);
  if (end != std::string::npos) dump.replace(at, end - at, "<date>");
  return dump;
}

// VANDRX_UPDATE_GOLDEN=1 writes the dump as the new golden file, to be reviewed in the diff.
TEST(DumpGolden, TheSamplesStreamIsDumpedAsRecorded) {
  setenv("CDA_LIBRARY_PATH", VANDRX_LIBRARY_DIR, 1);
  std::string sample = std::string(VANDRX_SOURCE_DIR) + "/samples/sample.wp";
  const std::string golden = "tests/cda/golden/sample.ddif";
  const char* argv[] = {"cdaconv", "--ddif", sample.c_str()};
  FILE* out = std::tmpfile();
  FILE* err = std::tmpfile();
  ASSERT_TRUE(out && err);
  unsigned long blocks = CDA_F_LiveBlocks(), aggregates = CDA_F_LiveAggregates();
  EXPECT_EQ(CDACONV_F_Main(3, argv, out, err), 0);
  std::string dump = withoutDate(TEST_F_ReadBack(out));
  EXPECT_EQ(TEST_F_ReadBack(err), "");
  EXPECT_EQ(CDA_F_LiveBlocks(), blocks);
  EXPECT_EQ(CDA_F_LiveAggregates(), aggregates);
  std::string expected = TEST_F_Golden(golden, dump);
  ASSERT_FALSE(expected.empty()) << golden;
  EXPECT_TRUE(dump == expected) << "the dump differs from " << golden << "; the first difference is at byte "
                                << std::mismatch(dump.begin(), dump.end(), expected.begin(), expected.end()).first -
                                       dump.begin();
}

}  // namespace
