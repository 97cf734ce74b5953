// Independent readers: every Word 5 file the writer makes opens in wps2text (and LibreOffice when installed) with the source's words.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "tests/w5b/w5b_fixture.h"
#include "tests/support/command.h"
#include "wp/wpp.h"

using namespace w5w;

namespace {

// Corpus paths point beside the source tree, not into it, so callers have to cope with the files
// being absent.
std::string corpus(const std::string& part) { return std::string(VANDRX_SOURCE_DIR) + "/../shared/corpus/" + part; }

bool installed(const char* program) { return TEST_F_Installed(program); }

std::string run(const std::string& command) { return TEST_F_Output(command); }

// Counts words without regard to case or punctuation: "The cat, the end" gives the 2, cat 1, end
// 1. Order is lost, so text that a reader lays out differently still compares equal.
std::map<std::string, int> words(const std::string& text) {
  std::map<std::string, int> counts;
  std::string word;
  // The added blank ends the last word, which would otherwise never be counted.
  for (char ch : text + " ") {
    // The cast matters: isalnum is undefined for negative char values. In the C locale, bytes from
    // 0x80 up separate words, so an accented letter splits its word the same way in both texts.
    if (std::isalnum(static_cast<unsigned char>(ch))) {
      word += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    } else if (!word.empty()) {
      ++counts[word];
      word.clear();
    }
  }
  return counts;
}

// The share of the source's words (with their counts) that the written file's text holds.
double kept(const std::string& source, const std::string& written) {
  std::map<std::string, int> a = words(source), b = words(written);
  long total = 0, found = 0;
  for (const auto& [word, count] : a) {
    total += count;
    auto it = b.find(word);
    // A word counts at most as often as both texts hold it. Source "a a b" against written "a b b"
    // finds 1 + 1 of 3, so repeats or additions in the written text cannot make up for lost words.
    found += it == b.end() ? 0 : std::min(count, it->second);
  }
  // A source without words has nothing to lose and gives 1.0, which also avoids dividing 0 by 0.
  return total ? static_cast<double>(found) / static_cast<double>(total) : 1.0;
}

Bytes fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Source {
  std::string path;
  // Chooses the reader and its matching dispose call in convert, and the tool that extracts the
  // original text.
  bool wordPerfect;
};

std::vector<Source> sources() {
  std::vector<Source> all;
  std::error_code error;
  // With the error code, a missing directory gives an empty loop instead of an exception, and the
  // callers see an empty list.
  for (const auto& e : std::filesystem::directory_iterator(corpus("wp5"), error))
    if (e.path().extension() == ".wp") all.push_back({e.path().string(), true});
  if (std::filesystem::exists(corpus("word5/gsm0320.doc"))) all.push_back({corpus("word5/gsm0320.doc"), false});
  // Directory order is unspecified; sorting makes runs and their printed shares comparable.
  std::sort(all.begin(), all.end(), [](const Source& x, const Source& y) { return x.path < y.path; });
  return all;
}

// Reads the source with our reader and writes it as Word 5 to destination; true when both worked.
bool convert(const Source& source, const std::string& destination) {
  TestContext context;
  CTM_F_Init(context);
  Bytes bytes = fileBytes(source.path);
  // The stream reads straight from bytes, which must stay alive and unresized until fclose.
  FILE* in = fmemopen(bytes.data(), bytes.size(), "rb");
  CtmNode* root = nullptr;
  int16_t read = source.wordPerfect ? WPP_F_ReadDocument(in, source.path.c_str(), &root, context)
                                    : W5P_F_ReadDocument(in, source.path.c_str(), &root, context);
  std::fclose(in);
  bool ok = read == 0;
  if (ok) {
    W5Write w;
    // The destination's name matters here as well: pictures held in the tree are written as
    // numbered files named after it. The document itself comes back as bytes and is saved below.
    Bytes written = w.write(root, destination.c_str());
    ok = w.result == 0;
    // The temporary stream closes at the end of this statement, so the file is complete before
    // another program opens it.
    std::ofstream(destination, std::ios::binary).write(reinterpret_cast<const char*>(written.data()),
                                                       static_cast<std::streamsize>(written.size()));
  }
  // Tested apart from ok, so a tree left by a failed read is released too. It goes before the
  // reader's state and the context it was made with.
  if (root) CTM_F_DisposeTree(context, root);
  if (source.wordPerfect) WPP_F_Dispose(context);
  else W5P_F_Dispose(context);
  CTM_F_Exit(context);
  return ok;
}

// Expects a path without single quotes; blanks, $ and other shell characters then reach the
// program unchanged.
std::string shellQuoted(const std::string& path) { return "'" + path + "'"; }

TEST(W5bOracles, WrittenFilesOpenInWps2textWithTheSourceWords) {
  if (!installed("wps2text")) GTEST_SKIP() << "wps2text (libwps-tools) is not installed";
  std::vector<Source> all = sources();
  if (all.empty()) GTEST_SKIP() << "../shared/corpus not found";
  std::string dir = TEST_F_TempDir();
  for (const Source& source : all) {
    SCOPED_TRACE(source.path);
    // Only this source is passed over: GTEST_SKIP would return from the whole test, and the Word
    // source needs no wpd2text.
    if (source.wordPerfect && !installed("wpd2text")) {
      std::printf("skipped %s: wpd2text (libwpd-tools) is not installed\n", source.path.c_str());
      continue;
    }
    std::string destination = dir + "/" + std::filesystem::path(source.path).stem().string() + ".w5";
    // A failed conversion ends the test, while the EXPECT checks below let the remaining sources
    // run.
    ASSERT_TRUE(convert(source, destination));
    std::string original = run((source.wordPerfect ? "wpd2text " : "wps2text ") + shellQuoted(source.path) + " 2>/dev/null");
    std::string written = run("wps2text " + shellQuoted(destination) + " 2>/dev/null");
    // Needs its own check, because kept gives 1.0 whenever the original text is empty.
    EXPECT_FALSE(written.empty());
    double share = kept(original, written);
    std::printf("%s: %.1f%% of the source's words\n", source.path.c_str(), 100 * share);
    // Of 200 source words, at least 190 must come through.
    EXPECT_GE(share, 0.95) << written.substr(0, 400);
  }
  std::filesystem::remove_all(dir);
}

// What an independent reader makes of a source: wpd2text for WordPerfect, wps2text for Word, pandoc for RTF.
std::string sourceText(const std::string& path) {
  // The extension includes its dot and is compared with case; whatever is neither .wp nor .rtf
  // goes to wps2text.
  std::string extension = std::filesystem::path(path).extension().string();
  if (extension == ".wp") return run("wpd2text " + shellQuoted(path) + " 2>/dev/null");
  if (extension == ".rtf") return run("pandoc -f rtf -t plain " + shellQuoted(path) + " 2>/dev/null");
  return run("wps2text " + shellQuoted(path) + " 2>/dev/null");
}

// The conversions a user runs: cdaconv from WordPerfect, Word 5 and RTF into Word 5.
TEST(W5bOracles, KernelConversionsOpenInWps2textWithTheSourceWords) {
  for (const char* program : {"wps2text", "wpd2text", "pandoc"})
    if (!installed(program)) GTEST_SKIP() << program << " is not installed";
  // The bundled sample stands apart from the corpus list, so this test has work to do even without
  // the corpus.
  std::vector<std::string> files = {std::string(VANDRX_SOURCE_DIR) + "/samples/sample.wp"};
  std::error_code error;
  std::vector<std::string> corpusFiles;
  for (const auto& e : std::filesystem::directory_iterator(corpus("wp5"), error))
    if (e.path().extension() == ".wp") corpusFiles.push_back(e.path().string());
  // Sorted before the named files are added, so those follow in their listed order.
  std::sort(corpusFiles.begin(), corpusFiles.end());
  for (const char* part : {"word5/gsm0320.doc", "rtf/tests_rtf_Example_text.rtf", "rtf/test_writer.rtf",
                           "rtf/RtfPipe.Tests_Files_RtfParserTest_6.rtf"})
    if (std::filesystem::exists(corpus(part))) corpusFiles.push_back(corpus(part));
  if (corpusFiles.empty()) std::printf("../shared/corpus not found: only the bundled sample runs\n");
  files.insert(files.end(), corpusFiles.begin(), corpusFiles.end());
  std::string dir = TEST_F_TempDir();
  ASSERT_FALSE(dir.empty());
  // Set in this process so that the cdaconv started by std::system inherits it; the 1 replaces a
  // value already set.
  setenv("CDA_LIBRARY_PATH", VANDRX_LIBRARY_DIR, 1);
  for (const std::string& source : files) {
    SCOPED_TRACE(source);
    std::string destination = dir + "/" + std::filesystem::path(source).stem().string() + ".w5";
    // In the scratch directory, so that pictures a reader writes beside it go there too.
    std::string command = "cd " + shellQuoted(dir) + " && " + std::string(VANDRX_LIBRARY_DIR) + "/cdaconv " +
                          shellQuoted(source) + " " + shellQuoted(destination) + " >/dev/null 2>&1";
    // Because of the &&, the status is 0 only if both cd and cdaconv succeed.
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string written = run("wps2text " + shellQuoted(destination) + " 2>/dev/null");
    EXPECT_FALSE(written.empty());
    double share = kept(sourceText(source), written);
    std::printf("%s: %.1f%% of the source's words\n", source.c_str(), 100 * share);
    EXPECT_GE(share, 0.95) << written.substr(0, 400);
  }
  std::filesystem::remove_all(dir);
}

TEST(W5bOracles, WrittenFilesOpenInLibreOffice) {
  if (!installed("soffice")) GTEST_SKIP() << "soffice (LibreOffice) is not installed";
  std::vector<Source> all = sources();
  if (all.empty()) GTEST_SKIP() << "../shared/corpus not found";
  std::string dir = TEST_F_TempDir();
  for (const Source& source : all) {
    SCOPED_TRACE(source.path);
    std::string stem = std::filesystem::path(source.path).stem().string();
    std::string destination = dir + "/" + stem + ".doc";
    ASSERT_TRUE(convert(source, destination));
    // soffice puts its output in the current directory under the input's stem, hence the cd: x.doc
    // becomes x.txt in dir, where the next line reads it.
    run("cd " + shellQuoted(dir) + " && soffice --headless --convert-to txt " + shellQuoted(destination) + " >/dev/null 2>&1");
    std::string written = TEST_F_ReadFile(dir + "/" + stem + ".txt");
    std::string original = source.wordPerfect ? run("wpd2text " + shellQuoted(source.path) + " 2>/dev/null")
                                              : run("wps2text " + shellQuoted(source.path) + " 2>/dev/null");
    EXPECT_GE(kept(original, written), 0.95) << written.substr(0, 400);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
