// RTF documents read by KIVN through the kernel, asserted as DDIF streams, and the RTF corpus.
#include <gtest/gtest.h>

#include <dirent.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/cda/cda.h"
#include "tests/cda/cdaconv_run.h"
#include "tests/support/message_recorder.h"
#include "tools/cdaconv.h"

namespace {

// Runs RTF input through an in-process cdaconv and checks the DDIF dump it prints. One test feeds
// small documents written to a temporary file and looks for expected pieces in order. The other
// walks a directory of RTF files and compares the words recovered from each dump with those pandoc
// prints for the same file. Both go through the same helper, which hands back the exit status and
// both captured streams, and both compare the kernel's live block count before and after a
// conversion. Without the corpus directory the second test is skipped, and without pandoc its word
// comparison is left out.
struct Output {
  int exitStatus;
  std::string out, err;
};

// cdaconv -f RTF --ddif on a file, in-process, with the built converters; pictures go inline.
Output ddif(const std::string& input) {
  // The last argument 1 overwrites a value inherited from the environment, so the run does not
  // depend on the caller's shell.
  setenv("CDA_LIBRARY_PATH", VANDRX_LIBRARY_DIR, 1);
  const char* argv[] = {"cdaconv", "-f", "RTF", "-O", "InlineImage", "--ddif", input.c_str()};
  FILE* out = std::tmpfile();
  FILE* err = std::tmpfile();
  // The count 7 must match the entries of argv; an option added there needs it raised.
  int status = CDACONV_F_Main(7, argv, out, err);
  // Both streams are read only after the converter has returned, since the status is already held
  // in a local.
  return {status, TEST_F_ReadBack(out), TEST_F_ReadBack(err)};
}

// The name is fixed and "wb" truncates, so each call replaces the previous document and the caller
// has a single file to remove at the end.
std::string writeTemp(const std::string& dir, const std::string& text) {
  std::string path = dir + "/doc.rtf";
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  return path;
}

// Each search starts where the last match ended, so a piece listed twice must occur twice, and a
// rendition code listed before its text must precede it. The ASSERT leaves only this helper; the
// calling test goes on with its next case.
void expectInOrder(const std::string& stream, const std::vector<std::string>& pieces, const char* name) {
  size_t at = 0;
  for (const std::string& piece : pieces) {
    size_t found = stream.find(piece, at);
    ASSERT_NE(found, std::string::npos) << name << ": missing or out of order: " << piece << "\n" << stream;
    at = found + piece.size();
  }
}

TEST(KivnDdif, WholeDocuments) {
  struct Case {
    const char* name;
    // The RTF text itself, not a path.
    const char* file;
    std::vector<std::string> pieces;
  };
  const Case cases[] = {
      {"two paragraphs", "{\\rtf1\\ansi First paragraph.\\par Second paragraph.\\par}",
       {"DdifItemSegmentTypeName = \"VNDR$ParText\"", "\"First paragraph.\"", "DdifItemHardDirectiveCode = 2",
        "\"Second paragraph.\"", "ConvEndOfDocument"}},
      {"bold and italic", "{\\rtf1\\ansi plain {\\b bold} {\\i italic}\\par}",
       {"\"plain \"", "DdifItemSegAttrRenditions[0] = 1", "\"bold\"", "DdifItemSegAttrRenditions[0] = 3", "\"italic\""}},
      {"a current word processor's paragraph",
       "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\\pard\\plain "
       "{\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\insrsid2296162 Hello}{\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\insrsid2296162 "
       " caf\\u233\\'e9}\\par}",
       {"\"Hello\"", "\" caf\"", "\"\xc3\xa9\""}},
      {"page number", "{\\rtf1\\ansi Page {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}\\par}",
       {"\"Page \"", "DdifItemSegAttrVariableRef = \"$PG\""}},
      {"table", "{\\rtf1\\ansi\\trowd\\cellx2000\\cellx4000\\pard\\intbl A\\cell B\\cell\\row\\pard after\\par}",
       {"DdifItemGalleyName = \"VNDRtable-1.1-1\"", "\"A\"", "\"B\"", "\"after\""}},
      {"footnote", "{\\rtf1\\ansi Noted{\\footnote Note text.\\par} here\\par}",
       {"\"Noted\"", "\"Note text.\"", "\" here\""}},
  };
  std::string dir = TEST_F_TempDir();
  for (const Case& c : cases) {
    unsigned long before = CDA_F_LiveBlocks();
    Output result = ddif(writeTemp(dir, c.file));
    EXPECT_EQ(result.exitStatus, 0) << c.name << ": " << result.err;
    expectInOrder(result.out, c.pieces, c.name);
    EXPECT_EQ(CDA_F_LiveBlocks(), before) << c.name;
  }
  // The file goes first, because std::remove takes a directory only when it is empty.
  std::remove((dir + "/doc.rtf").c_str());
  std::remove(dir.c_str());
}

// The words of a text: runs of ASCII letters and digits.
std::map<std::string, int> words(const std::string& text) {
  std::map<std::string, int> counts;
  std::string word;
  // The blank added at the end closes a word that runs up to the last character.
  for (char c : text + " ") {
    // Bytes from 0x80 up end a word, so UTF-8 "café" counts as "caf". Both sides of the comparison
    // are split this way, which keeps accented words comparable.
    if (std::isalnum(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 0x80) {
      word += c;
    } else if (!word.empty()) {
      ++counts[word];
      word.clear();
    }
  }
  return counts;
}

// The document text of a DDIF stream: the texts, a blank for every other aggregate.
std::string streamText(const std::string& stream) {
  std::string text;
  size_t at = 0;
  while (at < stream.size()) {
    size_t end = stream.find('\n', at);
    if (end == std::string::npos) end = stream.size();
    std::string line = stream.substr(at, end - at);
    at = end + 1;
    size_t item = line.find("DdifItemTextContent = \"");
    if (item != std::string::npos) {
      // 23 is the length of the searched label including its opening quotation mark, so from is
      // the first character of the text.
      size_t from = item + 23;
      // Searching from the right finds the closing mark even when the text holds escaped quotation
      // marks.
      size_t to = line.rfind('"');
      // The dump escapes control characters: each stands for a separator here.
      for (size_t i = from; i < to; ++i) {
        // An escaped quotation mark or backslash yields the character itself; another escape
        // yields a blank, so a\nb in the dump becomes "a b".
        if (line[i] == '\\' && i + 1 < to) {
          char next = line[++i];
          text += next == '"' || next == '\\' ? next : ' ';
        } else {
          text += line[i];
        }
      }
    } else if (line.rfind("GETAGGR", 0) == 0 && line.find("DdifAggText") == std::string::npos) {
      // Text aggregates add no blank, so a word split over neighbouring text items, "Hel" then
      // "lo", is still counted as "Hello".
      text += ' ';
    }
  }
  return text;
}

std::string run(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  // A command that cannot be started gives the same empty string as one that prints nothing; the
  // corpus test passes over both.
  if (!p) return out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  pclose(p);
  return out;
}

// Files under 90% of the oracle's words, and why.
const std::map<std::string, std::string>& knownShort() {
  static const std::map<std::string, std::string> files = {
      {"RtfPipe.Tests_Files_Issue23.rtf", "Chinese text only in \\u"},
      {"RtfPipe.Tests_Files_RtfParserTest_5.rtf", "\\ansicpg932: Japanese double-byte text"},
      {"RtfPipe.Tests_Files_RtfParserTest_7.rtf", "\\ansicpg932: Japanese double-byte text"},
      {"RtfPipe.Tests_Files_phprtflite_utf8.rtf", "Lithuanian and other letters only in \\u"},
      {"test_rtf_unicode.rtf", "text only in \\u"},
      {"tests_rtf_french.rtf", "narrow no-break spaces only in \\u split the oracle's numbers"},
      {"test_rtf_image.rtf", "the oracle's one word is its own picture placeholder"},
      {"tests_rtf_issue_29_bad.rtf", "the oracle's one word is its own table placeholder"},
      {"tests_rtf_issue_29_good.rtf", "the oracle's one word is its own table placeholder"},
      {"tests_rtf_issue_55.rtf", "the oracle prints the font table of this damaged file as text"},
      {"tests_rtf_Speiseplan_KW_32-33_Eybl.rtf", "the oracle prints a footer style's name before each paragraph"},
      {"test_tables.rtf", "an RTF fragment without \\rtf: text after the first group's end is not read"},
      {"RtfPipe.Tests_Files_RtfParserTest_fail_0.rtf", "damaged file"},
      {"RtfPipe.Tests_Files_RtfParserTest_fail_5.rtf", "damaged file"},
  };
  return files;
}

TEST(KivnCorpus, EveryFileConvertsAndKeepsTheOraclesWords) {
  std::string dir = std::string(VANDRX_SOURCE_DIR) + "/../shared/corpus/rtf";
  DIR* d = opendir(dir.c_str());
  if (!d) GTEST_SKIP() << "no corpus at " << dir;
  std::vector<std::string> files;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    // The size test excludes a file called just ".rtf", and the match is case-sensitive.
    if (name.size() > 4 && name.substr(name.size() - 4) == ".rtf") files.push_back(name);
  }
  closedir(d);
  bool pandoc = std::system("pandoc --version >/dev/null 2>&1") == 0;
  if (!pandoc) std::printf("pandoc not installed: the word check is left out\n");
  for (const std::string& name : files) {
    SCOPED_TRACE(name);
    unsigned long before = CDA_F_LiveBlocks();
    Output result = ddif(dir + "/" + name);
    EXPECT_EQ(CDA_F_LiveBlocks(), before);
    if (result.exitStatus != 0) {
      // Only an empty file is refused (its message, FILEISEMPTY, goes to the library's message boxes).
      FILE* f = std::fopen((dir + "/" + name).c_str(), "rb");
      // End of file on the very first read means zero length; a file that cannot be opened does
      // not count as empty.
      bool empty = f && std::fgetc(f) == EOF;
      if (f) std::fclose(f);
      EXPECT_TRUE(empty) << result.err;
      EXPECT_NE(result.err.find("ConvParseFailed"), std::string::npos) << result.err;
      continue;
    }
    EXPECT_NE(result.out.find("ConvEndOfDocument"), std::string::npos);
    if (!pandoc) continue;
    // The oracle does not finish every file (it loops on one of them): 20 seconds each.
    std::string oracle = run("timeout 20 pandoc -f rtf -t plain '" + dir + "/" + name + "' 2>/dev/null");
    if (oracle.empty()) continue;
    std::map<std::string, int> expected = words(oracle);
    std::map<std::string, int> got = words(streamText(result.out));
    // The overlap counts repetitions but ignores surplus words. With "the" 3 times and "cat" once
    // expected, and "the" twice and "dog" 5 times found, total is 4, kept is 2 and the share 0.5.
    long total = 0, kept = 0;
    for (const auto& [word, n] : expected) {
      total += n;
      auto it = got.find(word);
      kept += it == got.end() ? 0 : std::min(n, it->second);
    }
    // Output without a single ASCII word counts as fully kept, which also avoids dividing by zero.
    double share = total ? static_cast<double>(kept) / total : 1.0;
    auto known = knownShort().find(name);
    // A listed file is never failed for its share, only reported while it stays below 90%; the
    // exit status, block and end-of-document checks above still apply to it.
    if (known != knownShort().end()) {
      if (share < 0.9) std::printf("%s: %.0f%% of the oracle's words (%s)\n", name.c_str(), share * 100,
                                   known->second.c_str());
      continue;
    }
    EXPECT_GE(share, 0.9) << kept << " of " << total << " words";
  }
}

}  // namespace
