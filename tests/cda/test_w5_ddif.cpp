// Word 5 documents read by SEPVEN through the kernel: fixtures built byte by byte, refused files and the corpus.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/cda/cda.h"
#include "tests/cda/cdaconv_run.h"
#include "tests/support/message_recorder.h"
#include "tests/w5/w5_cases.h"
#include "tools/cdaconv.h"

namespace {

using namespace w5w;

struct Output {
  int exitStatus;
  std::string out;
  std::string err;
};

// cdaconv -f WORD5 --ddif on a file, in-process, with the built converters. The converter's message
// boxes go to the process's standard error, which is caught into boxes.
Output runDdif(const std::string& path, std::string* boxes = nullptr) {
  setenv("CDA_LIBRARY_PATH", VANDRX_LIBRARY_DIR, 1);
  const char* argv[] = {"cdaconv", "-f", "WORD5", "--ddif", path.c_str()};
  FILE* out = std::tmpfile();
  FILE* err = std::tmpfile();
  FILE* caught = std::tmpfile();
  std::fflush(stderr);
  int saved = dup(2);
  dup2(fileno(caught), 2);
  int status = CDACONV_F_Main(5, argv, out, err);
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  std::string text = TEST_F_ReadBack(caught);
  if (boxes) *boxes = text;
  return {status, TEST_F_ReadBack(out), TEST_F_ReadBack(err)};
}

// Writes the bytes to test.doc in a fresh directory, converts them and cleans up.
Output convert(const Bytes& bytes, std::string* boxes = nullptr) {
  std::string dir = TEST_F_TempDir();
  std::string path = dir + "/test.doc";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  Output result = runDdif(path, boxes);
  std::remove(path.c_str());
  std::remove(dir.c_str());
  return result;
}

// Each piece must appear, in this order.
void expectInOrder(const std::string& stream, const std::vector<std::string>& pieces, const char* name) {
  size_t at = 0;
  for (const std::string& piece : pieces) {
    size_t found = stream.find(piece, at);
    ASSERT_NE(found, std::string::npos) << name << ": missing or out of order: " << piece << "\n" << stream;
    at = found + piece.size();
  }
}

TEST(Sepven, RefusedFilesFailTheParse) {
  for (const Refusal& c : refusals()) {
    SCOPED_TRACE(c.name);
    unsigned long live = CDA_F_LiveBlocks();
    std::string boxes;
    Output result = convert(c.bytes, &boxes);
    EXPECT_EQ(result.exitStatus, 1);
    // The message names the file by its full path.
    std::string message = c.message.substr(0, c.message.find("test.doc"));
    EXPECT_EQ(boxes.rfind("SEPVEN: ZENT:" + message, 0), 0u) << boxes;
    EXPECT_NE(result.err.find("0x01B489E2 (ConvParseFailed)"), std::string::npos) << result.err;
    EXPECT_EQ(CDA_F_LiveBlocks(), live);
  }
}

// A damaged document converts with exit 0, its warnings on the screen and its paragraphs' text in the stream.
TEST(Sepven, DamagedFilesConvertWithAWarning) {
  for (const Damage& c : damages()) {
    SCOPED_TRACE(c.name);
    unsigned long live = CDA_F_LiveBlocks();
    std::string boxes;
    Output result = convert(c.bytes, &boxes);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    // The messages name the file by its full path: its directory is left out here.
    std::string lines;
    for (const std::string& m : c.messages) lines += "SEPVEN: ZENT:" + m + "\n";
    std::string named = boxes;
    for (size_t at = named.find("/test.doc"); at != std::string::npos; at = named.find("/test.doc")) {
      size_t from = named.rfind(' ', at) + 1;
      named.erase(from, at + 1 - from);
    }
    EXPECT_EQ(named, lines);
    std::vector<std::string> texts;
    std::string text;
    for (char ch : c.kept + "|") {
      if (ch == '|') {
        texts.push_back("DdifItemTextContent = \"" + text + "\"");
        text.clear();
      } else if (ch != '*' && ch != '=') {
        text += ch;
      }
    }
    expectInOrder(result.out, texts, c.name);
    EXPECT_EQ(CDA_F_LiveBlocks(), live);
  }
}

TEST(Sepven, Documents) {
  Doc note;
  note.body = text("Body\r\nNote text\r\n");
  note.notes = {{1, 6}, {0, 17}};
  Doc heads;
  heads.body = text("The head\r\nBody\r\n");
  heads.paras = {{10, pap({{W5PapRunningHead, W5HeadOdd | W5HeadEven, 1}}), false}, {6, {}, true}};
  Doc word4 = plainDoc();
  word4.version = 2;
  struct Case {
    const char* name;
    Bytes bytes;
    std::vector<std::string> pieces;
  };
  const Case cases[] = {
      {"two paragraphs", plainDoc().bytes(),
       {"GETAGGR 4:", "DdifItemSegmentTypeName = \"VNDR$ParText\"", "\"Hello\"", "DdifAggEndOfSegment",
        "DdifItemSegAttrRenditions[0] = 1", "\"World\"", "ConvEndOfDocument"}},
      {"a footnote", note.bytes(), {"GETAGGR 4:", "\"Bo\"", "FN$Vndr$1", "\"Note text\"", "\"dy\"", "ConvEndOfDocument"}},
      {"a header", heads.bytes(), {"DdifItemGalleyName = \"GLY$VNDRpage", "\"The head\"", "GETAGGR 4:", "\"Body\""}},
      {"Word 4", word4.bytes(), {"GETAGGR 4:", "\"Hello\"", "\"World\"", "ConvEndOfDocument"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    unsigned long live = CDA_F_LiveBlocks();
    Output result = convert(c.bytes);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    expectInOrder(result.out, c.pieces, c.name);
    EXPECT_EQ(CDA_F_LiveBlocks(), live);
  }
}

std::string corpus(const std::string& name) { return std::string(VANDRX_SOURCE_DIR) + "/../shared/corpus/" + name; }

bool exists(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f) std::fclose(f);
  return f != nullptr;
}

// The words (runs of letters and digits) of a text, counted.
std::map<std::string, int> words(const std::string& text) {
  std::map<std::string, int> counted;
  std::string word;
  for (char c : text + " ") {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      word += c;
    } else if (!word.empty()) {
      ++counted[word];
      word.clear();
    }
  }
  return counted;
}

// The document text of a dumped stream: text items of one segment joined, segments apart.
std::string documentText(const std::string& stream) {
  static const std::string key = "DdifItemTextContent = \"";
  std::string text;
  size_t line = 0;
  while (line < stream.size()) {
    size_t end = stream.find('\n', line);
    if (end == std::string::npos) end = stream.size();
    size_t at = stream.find(key, line);
    if (at != std::string::npos && at < end) {
      for (size_t i = at + key.size(); i < end && stream[i] != '"'; ++i) {
        if (stream[i] == '\\' && i + 1 < end) ++i;
        text += stream[i];
      }
    } else if (stream.compare(line, 8, "GETAGGR ") == 0) {
      text += ' ';
    }
    line = end + 1;
  }
  return text;
}

// The text wps2text (libwps-tools) reads from a file; empty when it is not installed or reads nothing.
std::string oracleText(const std::string& path) {
  FILE* pipe = popen(("wps2text '" + path + "' 2>/dev/null").c_str(), "r");
  std::string oracle;
  if (pipe) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) oracle.append(buffer, n);
    pclose(pipe);
  }
  return oracle;
}

// Fails unless the stream holds at least 95 in 100 of the oracle's words.
void expectOraclesWords(const std::string& oracle, const std::string& stream) {
  std::map<std::string, int> expected = words(oracle), got = words(documentText(stream));
  long total = 0, found = 0;
  for (const auto& [word, n] : expected) {
    total += n;
    found += std::min(n, got[word]);
  }
  EXPECT_GE(found * 100, total * 95) << found << " of " << total << " words";
}

TEST(Sepven, TheWord5CorpusFileConverts) {
  std::string path = corpus("word5/gsm0320.doc");
  if (!exists(path)) GTEST_SKIP() << "no corpus at " << path;
  unsigned long live = CDA_F_LiveBlocks();
  std::string boxes;
  Output result = runDdif(path, &boxes);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  // An intact file gives no word of damage.
  EXPECT_EQ(boxes, "");
  EXPECT_NE(result.out.find("ConvEndOfDocument"), std::string::npos);
  EXPECT_EQ(CDA_F_LiveBlocks(), live);

  std::string oracle = oracleText(path);
  if (oracle.empty()) GTEST_SKIP() << "wps2text (libwps-tools) is not installed";
  expectOraclesWords(oracle, result.out);
}

// Damaged copies of the corpus file whose text is whole keep the words wps2text reads from the intact file.
TEST(Sepven, DamagedCopiesOfTheCorpusFileKeepTheirText) {
  std::string path = corpus("word5/gsm0320.doc");
  if (!exists(path)) GTEST_SKIP() << "no corpus at " << path;
  std::string oracle = oracleText(path);
  if (oracle.empty()) GTEST_SKIP() << "wps2text (libwps-tools) is not installed";
  FILE* f = std::fopen(path.c_str(), "rb");
  Bytes intact;
  for (int ch; (ch = std::fgetc(f)) != EOF;) intact.push_back(static_cast<uint8_t>(ch));
  std::fclose(f);
  uint32_t chars = (get(intact, W5FibTextEnd, 4) + W5PageSize - 1) / W5PageSize;
  uint32_t paras = get(intact, W5FibParaPage, 2), notes = get(intact, W5FibNotePage, 2);
  auto offset = [](uint32_t page, uint32_t field) { return page * W5PageSize + field; };
  struct Case {
    const char* name;
    Bytes bytes;
    const char* message;  // the start of the warning
  };
  const Case cases[] = {
      {"a count byte past its page", patched(intact, offset(chars + 1, W5FkpCount), 0xFF, 1), "W:STRUCDAMAGED"},
      {"a paragraph page without runs", patched(intact, offset((paras + notes) / 2, W5FkpCount), 0, 1), "W:STRUCDAMAGED"},
      {"a property offset past its page", patched(intact, offset(paras, W5FkpFods + W5FodProperty), 0x7FFF, 2),
       "W:STRUCDAMAGED"},
      {"a run past the text", patched(intact, offset(chars, W5FkpFods + W5FodEnd), 0x7FFFFFFF, 4), "W:STRUCDAMAGED"},
      {"cut among the paragraph pages", cut(intact, offset((paras + notes) / 2, 50)), "W:DOCCUT"},
      {"cut after the text", cut(intact, offset(chars, 0)), "W:DOCCUT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string boxes;
    Output result = convert(c.bytes, &boxes);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(boxes.rfind(std::string("SEPVEN: ZENT:") + c.message, 0), 0u) << boxes;
    expectOraclesWords(oracle, result.out);
  }
}

// Windows Write shares the first bytes and the layout: it is read after the message, never a crash.
TEST(Sepven, WindowsWriteIsReadAfterTheMessage) {
  std::string path = corpus("other/formatcorpus_testWindowsWrite.wri");
  if (!exists(path)) GTEST_SKIP() << "no corpus at " << path;
  unsigned long live = CDA_F_LiveBlocks();
  std::string boxes;
  Output result = runDdif(path, &boxes);
  EXPECT_EQ(boxes.rfind("SEPVEN: ZENT:I:DOCISOLD", 0), 0u) << boxes;
  if (result.exitStatus == 0) {
    EXPECT_NE(result.out.find("Sluwe Sjaantje"), std::string::npos);
  } else {
    EXPECT_NE(boxes.find("ZENT:E:"), std::string::npos) << boxes;
  }
  EXPECT_EQ(CDA_F_LiveBlocks(), live);
}

}  // namespace
