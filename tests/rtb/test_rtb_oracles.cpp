// Files the RTF writer makes, opened by independent readers: pandoc and unrtf keep the words of the
// tree written, for every RTF file KIVN reads and every WordPerfect file TALVEN reads.
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "tests/rtb/rtb_corpus.h"
#include "tests/support/command.h"
#include "tests/rtb/rtb_fixture.h"
#include "tests/rtf/rtf_fixture.h"
#include "tests/wp/wp_fixture.h"

namespace {

bool have(const char* program) { return TEST_F_Installed(program); }

// What a command prints on standard output; a run past its time is cut.
std::string run(const std::string& command) { return TEST_F_Output("( " + command + " ) 2>/dev/null"); }

std::string fileText(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

struct Written {
  std::string name, path, text;
};

// Every corpus document read and written as RTF into dir, with the text of its tree.
std::vector<Written> writeCorpus(const std::string& dir, bool* present) {
  std::vector<Written> out;
  bool rtf = false, wp = false;
  for (const std::string& file : corpusFiles("rtf", &rtf)) {
    RtfRead r({"ImagePath=" + dir});
    if (r.read(fileText(file)) != 0 || !r.root) continue;
    Written w{file.substr(file.rfind('/') + 1), dir + "/" + std::to_string(out.size()) + ".rtf", ""};
    treeText(r.root, w.text, true);
    RtbWrite writer;
    std::ofstream(w.path, std::ios::binary) << writer.write(r.root, false);
    out.push_back(w);
  }
  for (const std::string& file : corpusFiles("wp5", &wp)) {
    std::string bytes = fileText(file);
    WpRead r;
    if (r.read(wpw::Bytes(bytes.begin(), bytes.end())) != 0 || !r.root) continue;
    Written w{file.substr(file.rfind('/') + 1), dir + "/" + std::to_string(out.size()) + ".rtf", ""};
    treeText(r.root, w.text, true);
    RtbWrite writer;
    std::ofstream(w.path, std::ios::binary) << writer.write(r.root, false);
    out.push_back(w);
  }
  *present = rtf || wp;
  return out;
}

// Files on which a reader shows less than the file holds, and why.
using Exceptions = std::map<std::string, std::string>;
const Exceptions pandocShowsLess = {
    {"tests_rtf_issue_29_bad.rtf", "pandoc prints this table as a placeholder in plain text"},
    {"tests_rtf_issue_29_good.rtf", "pandoc prints this table as a placeholder in plain text"},
    {"RtfPipe.Tests_Files_phprtflite_footnotes.rtf", "pandoc drops a note inside a table inside a note"},
};
const Exceptions unrtfShowsLess = {
    {"RtfPipe.Tests_Files_RtfParserTest_4.rtf", "unrtf decodes the double-byte text of \\ansicpg932 byte by byte"},
    {"RtfPipe.Tests_Files_RtfParserTest_5.rtf", "unrtf decodes the double-byte text of \\ansicpg932 byte by byte"},
    {"RtfPipe.Tests_Files_RtfParserTest_6.rtf", "unrtf decodes the double-byte text of \\ansicpg932 byte by byte"},
    {"tests_rtf_nbsp.rtf", "unrtf drops the non-breaking space \\~, joining the words around it"},
    {"tests_rtf_specialchars.rtf", "unrtf drops the non-breaking space \\~, joining the words around it"},
};

void keepsTheWords(const char* program, const std::string& command, const Exceptions& exceptions) {
  if (!have(program)) GTEST_SKIP() << program << " is not installed";
  std::string dir = TEST_F_TempDir();
  ASSERT_FALSE(dir.empty());
  bool present = false;
  std::vector<Written> files = writeCorpus(dir, &present);
  if (!present) GTEST_SKIP() << "no corpus at ../shared/corpus";
  double worst = 1.0;
  std::string worstName;
  for (const Written& w : files) {
    std::string lost;
    // Run in the temporary directory: a reader may write the pictures it finds beside it.
    std::string shown = run("cd " + dir + " && " + command + " " + w.path);
    double share = keptShare(asciiWords(w.text), asciiWords(shown), &lost);
    auto known = exceptions.find(w.name);
    if (known != exceptions.end()) {
      std::printf("%s on %s keeps %.3f: %s\n", program, w.name.c_str(), share, known->second.c_str());
      continue;
    }
    EXPECT_GE(share, 0.95) << program << " on " << w.name << " keeps " << share << "; lost: " << lost;
    if (share < worst) worst = share, worstName = w.name;
  }
  std::printf("%s: %zu files, the least kept share %.3f (%s)\n", program, files.size(), worst, worstName.c_str());
  std::filesystem::remove_all(dir);
}

TEST(RtbOracles, PandocKeepsTheWords) { keepsTheWords("pandoc", "timeout 60 pandoc -f rtf -t plain", pandocShowsLess); }

TEST(RtbOracles, UnrtfKeepsTheWords) { keepsTheWords("unrtf", "timeout 60 unrtf --text", unrtfShowsLess); }

}  // namespace
