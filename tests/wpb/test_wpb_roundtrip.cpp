// Round trips through the WordPerfect reader and writer: corpus files, and every character of the three maps.
#include <dirent.h>

#include <cctype>
#include <filesystem>
#include <set>
#include <sstream>

#include "tests/support/golden.h"
#include "tests/wpb/wpb_fixture.h"
#include "tests/wpb/wpb_kernel.h"
#include "tests/wpb/wpb_summary.h"

namespace {

// The summary of a read's tree, with how text is cut into Text nodes taken out: that is the reader's matter.
std::string comparable(CnvContext* c, CtmNode* root) {
  std::string s;
  summarize(c, root, {}, s);
  return mergeRuns(s);
}

std::vector<std::string> corpusFiles() {
  std::vector<std::string> files;
  std::string dirs[] = {std::string(VANDRX_SOURCE_DIR) + "/../shared/corpus/wp5", std::string(VANDRX_SOURCE_DIR) + "/samples"};
  for (const std::string& d : dirs) {
    DIR* dir = opendir(d.c_str());
    if (!dir) continue;
    while (dirent* e = readdir(dir)) {
      std::string name = e->d_name;
      if (name.size() > 3 && name.substr(name.size() - 3) == ".wp") files.push_back(d + "/" + name);
    }
    closedir(dir);
  }
  return files;
}

// Reads a file with the reader, writes the tree with the writer, reads the written bytes back.
struct Trip {
  std::string firstText, secondText;
  Bytes written;
};
Trip roundTrip(const std::string& path, const std::string& version) {
  Trip t;
  std::string raw = TEST_F_ReadFile(path);
  Bytes source(raw.begin(), raw.end());
  // The writer reads its Version option from the context of the read.
  WpRead first({version});
  EXPECT_EQ(first.read(source), 0) << path;
  if (!first.root) return t;
  t.firstText = comparable(first.context, first.root);
  {
    FILE* f = std::tmpfile();
    CtmNode* root = first.root;
    EXPECT_EQ(WPB_F_WriteDocument(f, "out.wp", &root, first.context), 0);
    std::fflush(f);
    long size = std::ftell(f);
    std::rewind(f);
    t.written.resize(static_cast<size_t>(size));
    EXPECT_EQ(std::fread(t.written.data(), 1, t.written.size(), f), t.written.size());
    std::fclose(f);
  }
  WpRead second;
  EXPECT_EQ(second.read(t.written), 0) << second.recorder.texts();
  if (second.root) t.secondText = comparable(second.context, second.root);
  return t;
}

// Text, paragraphs and their alignment, fonts, enhancements, breaks, footnotes, headers, footers and headings
// come back as the first read had them. Not compared, because the written codes carry them differently:
// - tab stops: positions are written in 1/1200 inch (rounded) and limited to the page's right margin;
// - space after a heading: the heading's end mark, written before the hard returns, ends the reader's
//   paragraph there, so the blank lines after it are not counted as its space after;
// - the font of a footnote's number: the reader derives it from the font in force, which the writer changed.
TEST(WpbRoundTrip, CorpusComesBackTheSame) {
  std::vector<std::string> files = corpusFiles();
  if (files.empty()) GTEST_SKIP() << "no corpus (../shared/corpus/wp5) and no samples";
  for (const char* version : {"Version=5.1", "Version=5.0"}) {
    for (const std::string& path : files) {
      SCOPED_TRACE(path + " " + version);
      Trip t = roundTrip(path, version);
      EXPECT_FALSE(t.firstText.empty());
      EXPECT_EQ(t.secondText, t.firstText);
      ASSERT_GT(t.written.size(), 11u);
      EXPECT_EQ(t.written[WpHdrMinor], std::string(version) == "Version=5.0" ? 0 : 1);
    }
  }
}

// Every byte 0x20 to 0xFF of each tree set, written in a layout and read back: the set and byte the reader
// gives, one line each; *same counts those that come back as they went.
std::string readBackTable(const std::string& version, int* same) {
  std::string table;
  for (int16_t set = 0; set < 3; ++set) {
    for (int b = 0x20; b <= 0xFF; ++b) {
      WpbWrite w({version});
      CnvContext* c = w.context;
      char byte = static_cast<char>(b);
      CtmNode* t = CTM_F_CreateTextCopyN(c, &byte, 1);
      Bytes file = w.write(set ? CTM_F_CreateCharSet(c, t, set) : t);
      WpRead r;
      r.read(file);
      // The character the reader made: the first Text, and the CharSet above it if any.
      int16_t gotSet = 0;
      int gotByte = -1;
      std::vector<CtmNode*> todo{r.root};
      while (!todo.empty() && gotByte < 0) {
        CtmNode* n = todo.back();
        todo.pop_back();
        if (!n) continue;
        if (n->opcode == CtmOpText) {
          auto* x = static_cast<CtmText*>(n->object);
          if (x && x->length > 0) gotByte = static_cast<uint8_t>(x->text[0]);
          CtmNode* up = n->superTree;
          if (up && up->opcode == CtmOpCharSet) gotSet = static_cast<CtmCharSet*>(up->object)->code;
          continue;
        }
        if (n->opcode == CtmOpBlock)
          for (int32_t i = CTM_F_BlockLength(r.context, n) - 1; i >= 0; --i) todo.push_back(CTM_F_BlockElement(r.context, n, i));
        todo.push_back(n->subTree);
      }
      // A byte written as plain ASCII is that character in every set, and reads back as Latin-1.
      WpbChar written = WPB_F_MapChar(set, static_cast<uint8_t>(b));
      bool plain = written.set == 0 && written.character == b && gotSet == 0;
      bool kept = gotByte == b && (gotSet == set || plain);
      char line[64];
      std::snprintf(line, sizeof line, "%d %02x -> %d %02x%s\n", set, b, gotSet, gotByte & 0xFF, kept ? "" : " *");
      *same += kept;
      table += line;
    }
  }
  return table;
}

// Rows marked * read back as another character: the nearest plain one, or the same shape in another set
// (the reader reads WordPerfect's Greek, say, into the Symbol set). The 5.0 table differs where the reader's
// 5.0 math set starts at 32, so the few characters below it come back as its dirty character.
TEST(WpbRoundTrip, CharacterMapsAgreeWithTheReader) {
  for (const char* version : {"Version=5.1", "Version=5.0"}) {
    SCOPED_TRACE(version);
    int same = 0;
    std::string table = readBackTable(version, &same);
    std::string golden = std::string("tests/wpb/golden/charmaps") + (version[10] == '1' ? "51" : "50") + ".txt";
    EXPECT_EQ(table, TEST_F_Golden(golden, table));
    // Latin-1 comes back whole but for the rows without a WordPerfect character of their own (written as the
    // nearest plain character) and four that WordPerfect keeps among its mathematical signs and the reader
    // reads into the Symbol set (not sign, plus-minus, multiplication and division). The 5.0 reader's
    // typographic set ends before the superscript one. The maps as first drawn gave 23 rows, among them the
    // inverted exclamation mark, the pound sign and y with diaeresis; the not sign used to be written as the
    // reversed one, and the reader read the diaeresis as its dirty character and micro and the middle dot
    // into the Symbol set's mu and dot operator.
    std::string other, symbolLetters;
    for (size_t at = 0; at < table.size(); at = table.find('\n', at) + 1) {
      bool marked = table.compare(at + 12, 2, " *") == 0;
      int byte = std::stoi(table.substr(at + 2, 2), nullptr, 16);
      if (table[at] == '0' && byte >= 0xA0 && marked) other += table.substr(at + 2, 2) + " ";
      // K, Q, W, q, u and x came back as Lambda, Nu, a blank, phi, nu and epsilon.
      if (table[at] == '2' && std::isalpha(byte) && marked) symbolLetters += table.substr(at, 12) + "\n";
    }
    EXPECT_EQ(other, version[10] == '1' ? "a0 a6 ac ad af b1 b4 b8 d7 f7 " : "a0 a6 ac ad af b1 b4 b8 b9 d7 f7 ");
    EXPECT_EQ(symbolLetters, "");
    EXPECT_GE(same, 400);
  }
}

// The texts of a tree in order, one per line; Text nodes that follow each other are joined.
std::string textsOf(CnvContext* c, CtmNode* root) {
  std::string summary;
  summarize(c, root, {}, summary);
  std::string out;
  std::istringstream lines(mergeRuns(summary));
  for (std::string line; std::getline(lines, line);) {
    size_t quote = line.find("] \"");
    if (line.find("text [") != std::string::npos && quote != std::string::npos)
      out += line.substr(quote + 3, line.size() - quote - 4) + "\n";
  }
  return out;
}

// Tables, cells, index entries, document information and variable definitions have no code in the file:
// what comes back is their text, in order, as paragraphs of the body.
TEST(WpbRoundTrip, TablesIndexEntriesAndInformationComeBackAsTheirContent) {
  WpbWrite w;
  CnvContext* c = w.context;
  auto para = [c](const char* t) { return CTM_F_CreateParagraph(c, CTM_F_CreateTextCopy(c, t)); };
  auto cellOf = [c](CtmNode* sub, int16_t row, int16_t column) {
    return CTM_F_CreateCell(c, sub, row, column, CtmMissing32, CtmMissing32, CtmMissing32, CtmMissing32, CtmMissing32,
                            CtmMissing32, CtmMissing32, 1, 1, 1, 1, 0);
  };
  CtmNode* cells = CTM_F_CreateBlock(c, CtmBlkCompound);
  CTM_F_AppendBlock(c, cells, cellOf(para("Alpha"), 0, 0));
  CTM_F_AppendBlock(c, cells, cellOf(para("Beta"), 0, 1));
  CTM_F_AppendBlock(c, cells, cellOf(para("Gamma"), 1, 0));
  CtmNode* body = CTM_F_CreateBlock(c, CtmBlkCompound);
  CTM_F_AppendBlock(c, body, para("Before"));
  CTM_F_AppendBlock(c, body, CTM_F_CreateTable(c, cells, CtmMissing32, CtmMissing32, CtmMissing32, 0, 0, 0, 0));
  CTM_F_AppendBlock(c, body, CTM_F_CreateIndexEntry(c, para("Indexed"), "term", CtmIdxOrdinary, nullptr));
  CtmNode* def = CTM_F_CreateElement(c, CtmOpVarDef);
  CTM_F_EntrySubTree(c, def, para("Defined"));
  CTM_F_AppendBlock(c, body, def);
  CTM_F_AppendBlock(c, body, para("After"));
  CtmNode* root = CTM_F_CreateSubtreeDescriptor(c, body, "WP", 0, 0, "WP", "Title", "Subject", "Author", "Op", "1", "k");
  Bytes file = w.write(root);
  ASSERT_EQ(w.result, 0);
  WpRead r;
  ASSERT_EQ(r.read(file), 0) << r.recorder.texts();
  EXPECT_EQ(textsOf(r.context, r.root), "Before\nAlpha\nBeta\nGamma\nIndexed\nDefined\nAfter\n");
}

// A superscript inside a superscript (a footnote mark in raised text, say) ends with the outer node: the text
// after it comes back plain.
TEST(WpbRoundTrip, NestedEnhancementEndsWithItsNode) {
  WpbWrite w;
  CnvContext* c = w.context;
  CtmNode* inner = CTM_F_CreateEnhancement(c, CTM_F_CreateTextCopy(c, "1"), CtmEnhSuperscript);
  CtmNode* outer = CTM_F_CreateEnhancement(c, inner, CtmEnhSuperscript);
  CtmNode* body = CTM_F_CreateBlock(c, CtmBlkCompound);
  CTM_F_AppendBlock(c, body, CTM_F_CreateTextCopy(c, "text"));
  CTM_F_AppendBlock(c, body, outer);
  CTM_F_AppendBlock(c, body, CTM_F_CreateTextCopy(c, " after"));
  Bytes file = w.write(CTM_F_CreateParagraph(c, body));
  WpRead r;
  ASSERT_EQ(r.read(file), 0) << r.recorder.texts();
  std::string summary;
  summarize(r.context, r.root, {}, summary);
  summary = mergeRuns(summary);
  EXPECT_NE(summary.find("5008] \"1\""), std::string::npos) << summary;
  EXPECT_NE(summary.find("text [Courier 12000] \" after\""), std::string::npos) << summary;
}

// An RTF table converted through the kernel into a WordPerfect file: the cells' text is all there, in order.
TEST(WpbRoundTrip, RtfTableThroughTheKernel) {
  if (TEST_F_Cdaconv().empty()) GTEST_SKIP() << "cdaconv is not built";
  std::string dir = TEST_F_TempDir();
  ASSERT_FALSE(dir.empty());
  std::string source = dir + "/table.rtf", destination = dir + "/table.wp";
  {
    FILE* f = std::fopen(source.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\pard Before\\par\n"
               "\\trowd\\cellx2000\\cellx4000\\intbl Alpha\\cell Beta\\cell\\row\n"
               "\\trowd\\cellx2000\\cellx4000\\intbl Gamma\\cell Delta\\cell\\row\n"
               "\\pard After\\par}\n",
               f);
    std::fclose(f);
  }
  std::string output;
  ASSERT_EQ(TEST_F_RunCdaconv({source, destination}, dir, &output), 0) << output;
  std::string raw = TEST_F_ReadFile(destination);
  WpRead r;
  ASSERT_EQ(r.read(Bytes(raw.begin(), raw.end())), 0) << r.recorder.texts();
  EXPECT_EQ(textsOf(r.context, r.root), "Before\nAlpha\nBeta\nGamma\nDelta\nAfter\n");
  std::filesystem::remove_all(dir);
}

}  // namespace
