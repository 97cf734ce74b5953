// Round trip of the corpus: each RTF file KIVN reads is written by KIMX and read back by KIVN, and the
// two trees are compared.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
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
  bool balanced = false;
};

// Every group that opens closes, and none closes that did not open, outside escapes and picture data.
bool balanced(const std::string& rtf) {
  long depth = 0;
  for (size_t i = 0; i < rtf.size(); ++i) {
    if (rtf[i] == '\\') {
      ++i;
      continue;
    }
    if (rtf[i] == '{') ++depth;
    if (rtf[i] == '}' && --depth < 0) return false;
    if (depth == 0 && i + 1 < rtf.size()) return false;
  }
  return depth == 0;
}

// The number after key in a summary line (0 where missing, as the writer takes it).
long long numberAfter(const std::string& line, const std::string& key) {
  size_t at = line.find(key);
  if (at == std::string::npos) return 0;
  long long v = std::stoll(line.substr(at + key.size()));
  return v == CtmMissing32 ? 0 : v;
}

// The writer moves a first stop that stands at the start of the first line, or less than 10 twips after
// it, to 10 twips after it: the tree read first is compared as that makes it.
std::vector<std::string> withFirstStopsMoved(std::vector<std::string> lines) {
  for (std::string& l : lines) {
    size_t tabs = l.find(" tabs=");
    if (l.rfind("Paragraph align=", 0) != 0 || tabs == std::string::npos || l.size() == tabs + 6) continue;
    long long first = numberAfter(l, " first=");
    long long start = numberAfter(l, " left=") + (first < 0 ? first : 0);
    size_t from = tabs + 6, end = l.find('/', from);
    long long stop = std::stoll(l.substr(from, end - from));
    if (stop >= start && stop < start + 500) l.replace(from, end - from, std::to_string(start + 500));
  }
  return lines;
}

// Pictures the reader takes out of a document go into dir.
Trip trip(const std::string& source, const std::string& dir) {
  Trip t;
  RtfRead first({"ImagePath=" + dir});
  if (first.read(source) != 0 || !first.root) return t;
  t.read = true;
  t.before = withFirstStopsMoved(TreeSummary::of(first.root));
  treeText(first.root, t.textBefore);
  RtbWrite w;
  std::string rtf = w.write(first.root, false);
  t.balanced = balanced(rtf);
  RtfRead second({"ImagePath=" + dir});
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

// The files that do not come back the same, and why: what RTF or the reader makes of what was written.
const std::map<std::string, std::string> expectedDifferences = {
    {"RtfPipe.Tests_Files_Issue34.rtf", "the paragraph holding a table comes back with its last cell's formatting"},
    {"RtfPipe.Tests_Files_Issue50-1.rtf", "a table in a header is written as paragraphs"},
    {"RtfPipe.Tests_Files_Issue51.rtf", "a table in a header is written as paragraphs"},
    {"RtfPipe.Tests_Files_phprtflite_table_in_header.rtf", "a table in a header is written as paragraphs"},
    {"RtfPipe.Tests_Files_phprtflite_document_sections.rtf",
     "a header window wider than the text gives its paragraphs a negative right indent"},
    {"RtfPipe.Tests_Files_rtf2xml_lists_with_breaks.rtf",
     "the paragraph holding a table comes back with its last cell's formatting"},
    {"tests_rtf_nested_table.rtf", "the paragraph holding a table comes back with its last cell's formatting"},
    {"tests_rtf_bytes.rtf", "the reader takes the table's Helvetica Condensed for Helvetica"},
    {"tests_rtf_calcium_score.rtf", "adjacent tables join: RTF has no mark between two tables"},
    {"RtfPipe.Tests_Files_Issue39.rtf",
     "the source's \\deftab0 leaves no default stops in the tree; read again, the reader supplies its own"},
};

TEST(RtbRoundTrip, EveryCorpusRtfFileComesBack) {
  bool present = false;
  std::vector<std::string> files = corpusFiles("rtf", &present);
  if (!present) GTEST_SKIP() << "no corpus at ../shared/corpus/rtf";
  int read = 0, same = 0;
  std::string dir = TEST_F_TempDir();
  ASSERT_FALSE(dir.empty());
  for (const std::string& file : files) {
    Trip t = trip(fileText(file), dir);
    if (!t.read) continue;
    ++read;
    std::string name = file.substr(file.rfind('/') + 1);
    EXPECT_TRUE(t.balanced) << name << ": the groups written do not balance";
    auto expected = expectedDifferences.find(name);
    if (t.before == t.after) {
      ++same;
      EXPECT_EQ(expected, expectedDifferences.end()) << name << " now comes back the same: " << expected->second;
      continue;
    }
    if (expected != expectedDifferences.end()) {
      std::printf("%s differs as expected (%s): %s\n", name.c_str(), expected->second.c_str(),
                  firstDifference(t.before, t.after).c_str());
      continue;
    }
    ADD_FAILURE() << name << ": " << firstDifference(t.before, t.after);
  }
  std::printf("%d files read, %d come back with the same text, fonts, enhancements, paragraphs, tabs, breaks, "
              "cells and notes\n",
              read, same);
  EXPECT_GT(read, 0);
  std::filesystem::remove_all(dir);
}

}  // namespace
