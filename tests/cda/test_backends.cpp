// End-to-end tests of the back ends through the kernel: WordPerfect documents read by TALVEN arrive
// whole in the test back end, and cdaconv runs the three back-end libraries.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/cda/cda.h"
#include "platform/cda/ddv.h"
#include "tests/cda/cdaconv_run.h"
#include "tests/doubles/doubles.h"
#include "tests/support/message_recorder.h"
#include "tests/support/tree_print.h"
#include "tools/cdaconv.h"

namespace {

// A WordPerfect document begins with the byte 0xFF and "WPC"; other files beside them are passed over.
bool isWordPerfect(const std::string& path) {
  unsigned char head[4] = {0, 0, 0, 0};
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  size_t n = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  return n == sizeof head && head[0] == 0xFF && head[1] == 'W' && head[2] == 'P' && head[3] == 'C';
}

// The documents to run: the bundled sample and, when it is there, the WordPerfect corpus.
std::vector<std::string> documents(bool* haveCorpus) {
  std::vector<std::string> files = {std::string(VANDRX_SOURCE_DIR) + "/samples/sample.wp"};
  std::string dir = std::string(VANDRX_SOURCE_DIR) + "/../shared/corpus/wp5";
  DIR* d = opendir(dir.c_str());
  *haveCorpus = d != nullptr;
  if (!d) return files;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name[0] != '.' && isWordPerfect(dir + "/" + name)) files.push_back(dir + "/" + name);
  }
  closedir(d);
  return files;
}

// The quoted texts of the Text nodes of a printed tree, in document order.
std::vector<std::string> printedTexts(const std::string& tree) {
  std::vector<std::string> texts;
  size_t at = 0;
  while ((at = tree.find("Text \"", at)) != std::string::npos) {
    size_t end = tree.find('\n', at);
    std::string line = tree.substr(at + 5, end - at - 5);
    size_t flags = line.rfind(" flags=");
    texts.push_back(flags == std::string::npos ? line : line.substr(0, flags));
    at = end;
  }
  return texts;
}

CdaRun run(const std::string& input, const std::string& backEnd, const std::string& output) {
  CdaRun r;
  r.frontEnd = "TALVEN";
  r.backEnd = backEnd;
  r.input = input;
  r.output = output;
  return r;
}

TEST(BackEnds, EveryWordPerfectDocumentArrivesWholeInTheTestBackEnd) {
  setenv("CDA_LIBRARY_PATH", VANDRX_LIBRARY_DIR, 1);
  std::string dir = TEST_F_TempDir();
  ASSERT_FALSE(dir.empty());
  bool haveCorpus = false;
  for (const std::string& file : documents(&haveCorpus)) {
    SCOPED_TRACE(file);
    unsigned long before = CDA_F_LiveBlocks();
    // What the front end hands out: the texts of its text aggregates, as the recording back end reads them.
    RECORDBE_F_Reset(0);
    std::string error;
    ASSERT_EQ(CDA_F_Convert(run(file, "RECORDBE", dir + "/recorded"), &error), ConvNormal) << error;
    std::vector<std::string> expected;
    for (const RecordedPull& p : RECORDBE_F_Record().pulls)
      if (p.type == DdifAggText) expected.push_back(TEST_F_Quote(p.text));
    ASSERT_FALSE(expected.empty());
    // What the framework makes of it.
    std::string output = dir + "/tree.txt";
    EXPECT_EQ(CDA_F_Convert(run(file, "PRINTBE", output), &error), ConvNormal) << error;
    std::string tree = TEST_F_ReadFile(output);
    EXPECT_EQ(tree.rfind("SubtreeDescriptor parserName=\"DDIF Parser\"", 0), 0u) << tree.substr(0, 200);
    std::vector<std::string> printed = printedTexts(tree);
    size_t found = 0;
    for (size_t i = 0; i < printed.size() && found < expected.size(); ++i)
      if (printed[i] == expected[found]) ++found;
    EXPECT_EQ(found, expected.size()) << "the text " << (found < expected.size() ? expected[found] : "")
                                      << " is not in the tree, in its place:\n" << tree;
    EXPECT_EQ(CDA_F_LiveBlocks(), before);
  }
  std::filesystem::remove_all(dir);
  if (!haveCorpus) GTEST_SKIP() << "no corpus at ../shared/corpus/wp5: only the bundled sample ran";
}

struct Output {
  int exitStatus;
  std::string out, err;
};

// Runs cdaconv with what the converters show in message boxes, which goes to standard error, captured.
Output cdaconv(const std::vector<std::string>& args, std::string* boxes) {
  std::vector<const char*> argv = {"cdaconv"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  FILE* out = std::tmpfile();
  FILE* err = std::tmpfile();
  FILE* sink = std::tmpfile();
  std::fflush(stderr);
  int saved = dup(2);
  dup2(fileno(sink), 2);
  int status = CDACONV_F_Main(static_cast<int>(argv.size()), argv.data(), out, err);
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  *boxes = TEST_F_ReadBack(sink);
  return {status, TEST_F_ReadBack(out), TEST_F_ReadBack(err)};
}

// The RTF writer writes the text the back end hands it, from a WordPerfect document and from RTF.
TEST(BackEnds, CdaconvWritesAnRtfFile) {
  setenv("CDA_LIBRARY_PATH", VANDRX_LIBRARY_DIR, 1);
  std::string sample = std::string(VANDRX_SOURCE_DIR) + "/samples/sample.wp";
  std::string dir = TEST_F_TempDir();
  ASSERT_FALSE(dir.empty());
  unsigned long before = CDA_F_LiveBlocks();
  std::string boxes;
  std::string first = dir + "/y.rtf";
  Output result = cdaconv({sample, first}, &boxes);
  EXPECT_EQ(result.exitStatus, 0) << result.err << boxes;
  std::string rtf = TEST_F_ReadFile(first);
  EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi\\deflang1024", 0), 0u) << rtf.substr(0, 80);
  ASSERT_FALSE(rtf.empty());
  EXPECT_EQ(rtf.back(), '}');
  // What KIMX wrote, KIVN reads, and KIMX writes again.
  std::string second = dir + "/z.rtf";
  result = cdaconv({first, second}, &boxes);
  EXPECT_EQ(result.exitStatus, 0) << result.err << boxes;
  EXPECT_EQ(TEST_F_ReadFile(second).rfind("{\\rtf1", 0), 0u);
  EXPECT_EQ(CDA_F_LiveBlocks(), before);
  std::filesystem::remove_all(dir);
}

// The Word 5 writer writes the text the back end hands it: a file of whole pages with its header.
TEST(BackEnds, CdaconvWritesAWord5File) {
  setenv("CDA_LIBRARY_PATH", VANDRX_LIBRARY_DIR, 1);
  std::string sample = std::string(VANDRX_SOURCE_DIR) + "/samples/sample.wp";
  std::string dir = TEST_F_TempDir();
  ASSERT_FALSE(dir.empty());
  unsigned long before = CDA_F_LiveBlocks();
  std::string boxes;
  std::string destination = dir + "/y.w5";
  Output result = cdaconv({sample, destination}, &boxes);
  EXPECT_EQ(result.exitStatus, 0) << result.err << boxes;
  std::string bytes = TEST_F_ReadFile(destination);
  ASSERT_GE(bytes.size(), 4 * 128u);
  EXPECT_EQ(bytes.size() % 128, 0u);
  // The identifier 0xBE31 and the tool word 0xAB00, little endian.
  EXPECT_EQ(bytes.substr(0, 6), std::string("\x31\xBE\x00\x00\x00\xAB", 6));
  EXPECT_EQ(CDA_F_LiveBlocks(), before);
  std::filesystem::remove_all(dir);
}

TEST(BackEnds, TalmoxWritesAReadableFile) {
  setenv("CDA_LIBRARY_PATH", VANDRX_LIBRARY_DIR, 1);
  std::string sample = std::string(VANDRX_SOURCE_DIR) + "/samples/sample.wp";
  std::string dir = TEST_F_TempDir();
  ASSERT_FALSE(dir.empty());
  unsigned long before = CDA_F_LiveBlocks();
  std::string boxes;
  std::string destination = dir + "/y.wp";
  Output result = cdaconv({sample, destination}, &boxes);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(boxes, "");
  std::string written = TEST_F_ReadFile(destination);
  ASSERT_GE(written.size(), 1407u);
  EXPECT_EQ(written.substr(0, 4), "\xFFWPC");
  // The size is no multiple of 128 here: a footnote's deferred body starts with a partial flush.
  EXPECT_NE(written.find("A WordPerfect sample"), std::string::npos);
  EXPECT_NE(written.find("A footnote of the sample."), std::string::npos);
  EXPECT_EQ(CDA_F_LiveBlocks(), before);
  std::filesystem::remove_all(dir);
}

// A destination that takes no byte (a link to /dev/full): each writer's run ends with ConvWriteFailed, and
// what it shows names the file that was not written.
TEST(BackEnds, EachWriterOnAFullDeviceFails) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
  setenv("CDA_LIBRARY_PATH", VANDRX_LIBRARY_DIR, 1);
  std::string sample = std::string(VANDRX_SOURCE_DIR) + "/samples/sample.wp";
  struct Row {
    const char* library;
    const char* output;
  };
  const Row rows[] = {{"TALMOX", "full.wp"}, {"SEPMOX", "full.w5"}, {"KIMX", "full.rtf"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.library);
    std::string dir = TEST_F_TempDir();
    ASSERT_FALSE(dir.empty());
    std::string destination = dir + "/" + row.output;
    std::filesystem::create_symlink("/dev/full", destination);
    unsigned long before = CDA_F_LiveBlocks();
    std::string boxes;
    // TALMOX returned 0 whatever its writes did, and the run ended as if the file were written; then its
    // message named no file.
    Output result = cdaconv({sample, destination}, &boxes);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, "cdaconv: conversion ended with status 0x01B48A32 (ConvWriteFailed)\n");
    EXPECT_EQ(boxes.rfind(std::string(row.library) + ": ", 0), 0u) << boxes;
    EXPECT_NE(boxes.find(destination), std::string::npos) << boxes;
    EXPECT_EQ(CDA_F_LiveBlocks(), before);
    std::filesystem::remove_all(dir);
  }
}

}  // namespace
