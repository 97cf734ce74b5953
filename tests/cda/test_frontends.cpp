// Tests of the front-end libraries through the kernel, as cdaconv --ddif runs them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/support/message_recorder.h"
#include "tools/cdaconv.h"

namespace {

struct Output {
  int exitStatus;
  std::string out;
  std::string err;
};

std::string readBack(FILE* f) {
  std::rewind(f);
  std::string text;
  char buffer[512];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  std::fclose(f);
  return text;
}

Output cdaconv(const std::string& format, const std::string& input) {
  setenv("CDA_LIBRARY_PATH", VANDRX_LIBRARY_DIR, 1);
  const char* argv[] = {"cdaconv", "-f", format.c_str(), "--ddif", input.c_str()};
  FILE* out = std::tmpfile();
  FILE* err = std::tmpfile();
  int status = CDACONV_F_Main(5, argv, out, err);
  return {status, readBack(out), readBack(err)};
}

// Front ends whose format module is not there refuse every file with the framework's status.
TEST(FrontEnds, WithoutAReaderTheFileIsRefused) {
  std::string dir = TEST_F_TempDir();
  std::string input = dir + "/doc.txt";
  std::ofstream(input) << "text";
  for (const char* format : {"WORD5"}) {
    Output result = cdaconv(format, input);
    EXPECT_EQ(result.exitStatus, 1) << format;
    EXPECT_NE(result.err.find("0x01B489E2 (ConvParseFailed)"), std::string::npos) << format << ": " << result.err;
  }
  std::remove(input.c_str());
  std::remove(dir.c_str());
}

// The README's run: TALVEN reads the bundled sample and hands out its text.
TEST(FrontEnds, TalvenConvertsTheBundledSample) {
  Output result = cdaconv("WORDP", std::string(VANDRX_SOURCE_DIR) + "/samples/sample.wp");
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  for (const char* text : {"GETAGGR 1: DdifAggDescriptor #1 ConvNormal", "\"A WordPerfect sample\"",
                           "\"italic\"", "\"underlined\"", "\"A footnote of the sample.\"", "ConvEndOfDocument"})
    EXPECT_NE(result.out.find(text), std::string::npos) << text;
}

}  // namespace
