// The WordPerfect writer run through the kernel by cdaconv: options reach it, and what the sample holds
// reaches the written file.
#include <filesystem>

#include "tests/wpb/wpb_fixture.h"
#include "tests/wpb/wpb_kernel.h"
#include "tests/wpb/wpb_summary.h"

namespace {

const std::string sample = std::string(VANDRX_SOURCE_DIR) + "/samples/sample.wp";

// The Version option given on the command line decides the minor version byte of the header.
TEST(WpbKernel, VersionOptionReachesTheWriter) {
  if (TEST_F_Cdaconv().empty()) GTEST_SKIP() << "cdaconv is not built";
  struct Row {
    const char* option;  // null: none given
    uint8_t minor;
  };
  const Row rows[] = {{nullptr, 1}, {"Version=5.0", 0}, {"Version=50", 0}, {"Version=5.1", 1}, {"Version=4.2", 1}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.option ? r.option : "no option");
    std::string dir = TEST_F_TempDir();
    ASSERT_FALSE(dir.empty());
    std::string destination = dir + "/out.wp", output;
    std::vector<std::string> args;
    if (r.option) args = {"-O", r.option};
    args.push_back(sample);
    args.push_back(destination);
    ASSERT_EQ(TEST_F_RunCdaconv(args, dir, &output), 0) << output;
    std::string written = TEST_F_ReadFile(destination);
    ASSERT_GT(written.size(), 1407u);
    EXPECT_EQ(static_cast<uint8_t>(written[WpHdrMinor]), r.minor);
    std::filesystem::remove_all(dir);
  }
}

}  // namespace
