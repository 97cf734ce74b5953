// Files the WordPerfect writer makes, opened by independent readers: wpd2text and wp2latex keep their words.
#include <dirent.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include "tests/wpb/wpb_fixture.h"
#include "tests/support/command.h"
#include "tests/wpb/wpb_kernel.h"

namespace {

bool have(const char* program) { return TEST_F_Installed(program); }

// What a command prints, its messages included (wp2latex reports its errors there).
std::string run(const std::string& command) { return TEST_F_Output(command + " 2>&1"); }

std::map<std::string, int> wordCounts(const std::string& text) {
  std::map<std::string, int> counts;
  std::istringstream in(text);
  for (std::string w; in >> w;) counts[w] += 1;
  return counts;
}

// The share of the source's words that the written file's text holds: each word is looked for in the
// reader's output, where markup may stand around it (LaTeX commands, punctuation).
double kept(const std::string& source, const std::string& written) {
  std::map<std::string, int> a = wordCounts(source);
  long total = 0, found = 0;
  for (const auto& [w, n] : a) {
    total += n;
    if (written.find(w) != std::string::npos) found += n;
  }
  return total ? static_cast<double>(found) / static_cast<double>(total) : 1.0;
}

std::vector<std::string> files() {
  std::vector<std::string> out;
  for (std::string d : {std::string(VANDRX_SOURCE_DIR) + "/../shared/corpus/wp5", std::string(VANDRX_SOURCE_DIR) + "/samples"}) {
    DIR* dir = opendir(d.c_str());
    if (!dir) continue;
    while (dirent* e = readdir(dir)) {
      std::string name = e->d_name;
      if (name.size() > 3 && name.substr(name.size() - 3) == ".wp") out.push_back(d + "/" + name);
    }
    closedir(dir);
  }
  return out;
}

// The text of a tree, a blank after each paragraph and break.
void collect(CnvContext* c, CtmNode* n, std::string& out, int depth = 0) {
  if (!n || depth > 500) return;
  if (n->opcode == CtmOpText && n->object) {
    auto* t = static_cast<CtmText*>(n->object);
    if (t->text && t->length > 0) out.append(t->text, static_cast<size_t>(t->length));
  }
  if (n->opcode == CtmOpBreak || n->opcode == CtmOpParagraph) out += ' ';
  if (n->opcode == CtmOpBlock)
    for (int32_t i = 0; i < CTM_F_BlockLength(c, n); ++i) collect(c, CTM_F_BlockElement(c, n, i), out, depth + 1);
  collect(c, n->subTree, out, depth + 1);
}

// Reads a file with the reader and writes its whole tree with the writer to path; the source's text (plain
// ASCII words only, as both readers spell accented letters their own way) goes to text.
bool rewrite(const std::string& source, const std::string& path, std::string* text) {
  std::string raw = TEST_F_ReadFile(source);
  WpRead r;
  if (r.read(Bytes(raw.begin(), raw.end())) != 0 || !r.root) return false;
  std::string all;
  collect(r.context, r.root, all);
  std::istringstream in(all);
  for (std::string w; in >> w;) {
    // Punctuation around a word is the readers' to place: "sample.." may come back as "sample.\\ }.".
    while (!w.empty() && !std::isalnum(static_cast<unsigned char>(w.back()))) w.pop_back();
    while (!w.empty() && !std::isalnum(static_cast<unsigned char>(w.front()))) w.erase(0, 1);
    if (w.empty()) continue;
    bool plain = true;
    for (unsigned char ch : w) plain = plain && ch >= 0x20 && ch < 0x7F;
    if (plain) *text += w + " ";
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  CtmNode* root = r.root;
  int16_t result = WPB_F_WriteDocument(f, path.c_str(), &root, r.context);
  return std::fclose(f) == 0 && result == 0;
}

struct Oracle {
  const char* program;
  std::string (*text)(const std::string& file);
};

std::string wpd2text(const std::string& file) { return run("wpd2text '" + file + "'"); }
// wp2latex writes the LaTeX file; a line beginning "Error:" on its output is a failure of the read.
std::string wp2latex(const std::string& file) {
  std::string tex = file + ".tex";
  std::string log = run("wp2latex '" + file + "' '" + tex + "'");
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("Error:", 0) == 0) return "Error: " + line;
  }
  return TEST_F_ReadFile(tex);
}

// Writes one source into dir and gives the written file's name; before is what the source says.
using WriteStep = bool (*)(const std::string& source, const std::string& dir, std::string* written,
                           std::string* before);

// Each installed reader keeps at least 95% of each source's words in what the step wrote, and shows no error.
void expectReadersKeepTheWords(WriteStep write) {
  const Oracle oracles[] = {{"wpd2text", wpd2text}, {"wp2latex", wp2latex}};
  std::vector<std::string> sources = files();
  if (sources.empty()) GTEST_SKIP() << "no corpus (../shared/corpus/wp5) and no samples";
  std::string dir = TEST_F_TempDir();
  ASSERT_FALSE(dir.empty());
  int ran = 0;
  for (const Oracle& o : oracles) {
    if (!have(o.program)) {
      std::printf("%s is not installed: its half of the test is skipped\n", o.program);
      continue;
    }
    for (const std::string& source : sources) {
      SCOPED_TRACE(std::string(o.program) + " " + source);
      std::string written, before;
      ASSERT_TRUE(write(source, dir, &written, &before));
      std::string after = o.text(written);
      EXPECT_EQ(after.rfind("Error:", 0), std::string::npos) << after;
      EXPECT_GE(kept(before, after), 0.95) << "source:\n" << before.substr(0, 400) << "\nwritten:\n" << after.substr(0, 400);
      ++ran;
    }
  }
  std::filesystem::remove_all(dir);
  if (ran == 0) GTEST_SKIP() << "neither wpd2text nor wp2latex is installed";
}

std::string baseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

TEST(WpbOracles, IndependentReadersKeepTheWords) {
  expectReadersKeepTheWords([](const std::string& source, const std::string& dir, std::string* written,
                               std::string* before) {
    *written = dir + "/" + baseName(source);
    return rewrite(source, *written, before);
  });
}

// The same through the kernel: cdaconv converts each file WordPerfect to WordPerfect, by way of the
// interchange tree and the back end's page layout, and both readers keep the source's words.
TEST(WpbOracles, KernelOutputKeepsTheWords) {
  if (TEST_F_Cdaconv().empty()) GTEST_SKIP() << "cdaconv is not built";
  expectReadersKeepTheWords([](const std::string& source, const std::string& dir, std::string* written,
                               std::string* before) {
    std::string name = baseName(source), output;
    *written = dir + "/kernel-" + name;
    if (!rewrite(source, dir + "/direct-" + name, before)) return false;
    int status = TEST_F_RunCdaconv({source, *written}, dir, &output);
    EXPECT_EQ(status, 0) << output;
    return status == 0;
  });
}

}  // namespace
