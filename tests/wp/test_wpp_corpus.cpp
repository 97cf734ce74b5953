// Reads every file of the shared corpus: each gives a tree or the reader's own refusal, and leaves no block.
#include <dirent.h>

#include <algorithm>
#include <cstdlib>

#include "tests/wp/wp_fixture.h"

namespace {

std::string corpusDir(const char* folder) {
  const char* source = std::getenv("VANDRX_SOURCE_DIR");
  std::string base = source && *source ? std::string(source) + "/../shared/corpus/" : "/work/shared/corpus/";
  return base + folder;
}

std::vector<std::string> filesOf(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n[0] != '.' && n != "SOURCES.tsv") names.push_back(n);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The text of all Text nodes of a tree, in order, one blank between runs.
void collectText(const CtmNode* node, std::string& out, int depth = 0) {
  if (!node || depth > 200) return;
  if (node->opcode == CtmOpText) {
    auto* t = static_cast<const CtmText*>(node->object);
    if (t && t->text && t->length > 0) out.append(t->text, static_cast<size_t>(t->length));
  }
  if (node->opcode == CtmOpBlock)
    for (const CtmEntry* e = static_cast<const CtmBlock*>(node->object)->head; e; e = e->next)
      collectText(e->node, out, depth + 1);
  collectText(node->subTree, out, depth + 1);
}

struct Expected {
  const char* file;
  const char* words;  // a sentence the file shows, or null when the file is refused
};

TEST(WpCorpus, EveryFileReadsOrIsRefused) {
  std::string wp5 = corpusDir("wp5"), other = corpusDir("other");
  if (filesOf(wp5).empty()) GTEST_SKIP() << "no corpus at " << wp5;
  const Expected expected[] = {
      {"wp5/formatcorpus-50.wp", "Sluwe Sjaantje sloeg de slome slager."},
      {"wp5/formatcorpus-51.wp", "Sluwe Sjaantje sloeg de slome slager."},
      {"wp5/modeshape-50.wp", "This is an example document created with Corel WordPerfect X3."},
      {"wp5/tika-50.wp", "U.S. astronaut Shannon W. Lucid accepts a congratulatory phone call from President Bill Clinton."},
      {"wp5/tika-51.wp", "Western Gulf of Alaska Petroleum Development Scenarios Transportation Systems Analysis."},
      {"other/corel-wordperfect-5.1-far-east.wp", nullptr},
      {"other/formatcorpus_testWindowsWrite.wri", nullptr},
      {"other/tika_testWordPerfect_42.doc", nullptr},
      {"other/tika_testWordPerfect_WP6.wpd", nullptr},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.file);
    std::string path = corpusDir("") + e.file;
    std::string bytes = TEST_F_ReadFile(path);
    ASSERT_FALSE(bytes.empty());
    unsigned long live = CDA_F_LiveBlocks();
    {
      WpRead r;
      int16_t result = r.read(wpw::Bytes(bytes.begin(), bytes.end()), path.c_str());
      std::string text;
      collectText(r.root, text);
      if (e.words) {
        EXPECT_EQ(result, 0) << r.recorder.texts();
        // The corpus files are whole: a warning of damage on one of them would be a false alarm.
        EXPECT_EQ(r.recorder.texts(), "");
        EXPECT_NE(text.find(e.words), std::string::npos) << text;
      } else {
        EXPECT_EQ(result, 4);
        EXPECT_EQ(r.recorder.texts(),
                  "ZENT:E:PFXPARSEERROR, WordPerfect-File: " + path + " inconsistent or of wrong type\n");
        EXPECT_EQ(r.root, nullptr);
      }
    }
    EXPECT_EQ(CDA_F_LiveBlocks(), live);
  }
}

}  // namespace
