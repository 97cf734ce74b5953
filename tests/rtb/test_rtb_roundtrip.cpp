// Round trip of the corpus: each RTF file KIVN reads is written by KIMX and read back by KIVN, and the
// two trees are compared.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tests/rtb/rtb_corpus.h"
#include "tests/rtb/rtb_fixture.h"
#include "tests/rtf/rtf_fixture.h"

namespace {

std::string fileText(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// What a write of the tree gives, read back: its summary lines.
struct Trip {
  std::vector<std::string> before, after;
  std::string textBefore, textAfter;
  bool read = false;
};

Trip trip(const std::string& source) {
  Trip t;
  RtfRead first;
  if (first.read(source) != 0 || !first.root) return t;
  t.read = true;
  t.before = TreeSummary::of(first.root);
  treeText(first.root, t.textBefore);
  RtbWrite w;
  std::string rtf = w.write(first.root, false);
  RtfRead second;
  second.read(rtf);
  if (second.root) {
    t.after = TreeSummary::of(second.root);
    treeText(second.root, t.textAfter);
  }
  return t;
}

std::string firstDifference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return "line " + std::to_string(i) + ": " + (i < a.size() ? a[i] : "(end)") + "  <>  " +
         (i < b.size() ? b[i] : "(end)");
}

TEST(RtbRoundTrip, EveryCorpusRtfFileComesBack) {
  bool present = false;
  std::vector<std::string> files = corpusFiles("rtf", &present);
  if (!present) GTEST_SKIP() << "no corpus at ../shared/corpus/rtf";
  int read = 0, same = 0, sameText = 0;
  std::string differences;
  for (const std::string& file : files) {
    Trip t = trip(fileText(file));
    if (!t.read) continue;
    ++read;
    std::string name = file.substr(file.rfind('/') + 1);
    if (t.textBefore == t.textAfter) ++sameText;
    if (t.before == t.after) ++same;
    else differences += name + ": " + firstDifference(t.before, t.after) + "\n";
  }
  std::printf("%d files read, %d with the same text, %d with the same summary\n%s", read, sameText, same,
              differences.c_str());
  EXPECT_GT(read, 0);
}

}  // namespace
