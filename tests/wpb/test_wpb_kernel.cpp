// The WordPerfect writer run through the kernel by cdaconv: options reach it, and what the sample holds
// reaches the written file.
#include <dirent.h>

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

// Through the kernel, the sample's header and footnote reach the written file: the reader finds them where
// they were, and wpd2text (when installed) shows their text. The header was lost before the back end laid out
// its pages; the superscript of the footnote's mark ran on over the rest of the document.
TEST(WpbKernel, SampleKeepsItsHeaderAndFootnote) {
  if (TEST_F_Cdaconv().empty()) GTEST_SKIP() << "cdaconv is not built";
  std::string dir = TEST_F_TempDir();
  ASSERT_FALSE(dir.empty());
  std::string destination = dir + "/sample.wp", output;
  ASSERT_EQ(TEST_F_RunCdaconv({sample, destination}, dir, &output), 0) << output;
  std::string raw = TEST_F_ReadFile(destination);
  WpRead r;
  ASSERT_EQ(r.read(Bytes(raw.begin(), raw.end())), 0) << r.recorder.texts();
  std::string summary;
  summarize(r.context, r.root, {}, summary);
  summary = mergeRuns(summary);
  const char* expected[] = {"window role=1 pageKind=1\nheader: paragraph align=3\nheader: text [Courier 12000] \"Vandrx sample\"\n",
                            "footnote\nfootnote: paragraph align=3\nfootnote: text [Courier 12000 5000] \"A footnote of the sample.\"\n",
                            "text [Times-Roman 13500] \".\"\nparagraph align=2\ntext [Times-Roman 13500] \"Page \"\n"};
  for (const char* piece : expected) EXPECT_NE(summary.find(piece), std::string::npos) << piece << "\n" << summary;
  if (std::system("command -v wpd2text >/dev/null 2>&1") == 0) {
    std::string shown;
    std::string command = "wpd2text '" + destination + "' </dev/null >'" + dir + "/shown.txt' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    shown = TEST_F_ReadFile(dir + "/shown.txt");
    for (const char* piece : {"Vandrx sample", "A WordPerfect sample", "A footnote of the sample.", "Page"})
      EXPECT_NE(shown.find(piece), std::string::npos) << piece << "\n" << shown;
  } else {
    std::printf("wpd2text is not installed: the file is checked with our own reader only\n");
  }
  std::filesystem::remove_all(dir);
}

// The summary of what our reader reads from a file: text, paragraphs, fonts, enhancements, breaks, footnotes,
// headers, footers and headings.
std::string summaryOf(const std::string& path) {
  std::string raw = TEST_F_ReadFile(path);
  WpRead r;
  EXPECT_EQ(r.read(Bytes(raw.begin(), raw.end())), 0) << path << "\n" << r.recorder.texts();
  if (!r.root) return "";
  std::string s;
  summarize(r.context, r.root, {}, s);
  return mergeRuns(s);
}

// Every WordPerfect file of the corpus and the sample, converted WordPerfect to WordPerfect through the kernel
// (front end, interchange tree, back end, writer), reads back as the source reads.
TEST(WpbKernel, CorpusComesBackTheSameThroughTheKernel) {
  if (TEST_F_Cdaconv().empty()) GTEST_SKIP() << "cdaconv is not built";
  std::vector<std::string> files;
  for (const std::string& d : {std::string(VANDRX_SOURCE_DIR) + "/../shared/corpus/wp5", std::string(VANDRX_SOURCE_DIR) + "/samples"}) {
    DIR* dir = opendir(d.c_str());
    if (!dir) continue;
    while (dirent* e = readdir(dir)) {
      std::string name = e->d_name;
      if (name.size() > 3 && name.substr(name.size() - 3) == ".wp") files.push_back(d + "/" + name);
    }
    closedir(dir);
  }
  ASSERT_FALSE(files.empty());
  std::string dir = TEST_F_TempDir();
  ASSERT_FALSE(dir.empty());
  for (const std::string& source : files) {
    SCOPED_TRACE(source);
    std::string destination = dir + "/out.wp", output;
    ASSERT_EQ(TEST_F_RunCdaconv({source, destination}, dir, &output), 0) << output;
    std::string before = summaryOf(source);
    EXPECT_FALSE(before.empty());
    EXPECT_EQ(summaryOf(destination), before);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
