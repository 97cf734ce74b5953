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

TEST(Sepven, TheWord5CorpusFileConverts) {
  std::string path = corpus("word5/gsm0320.doc");
  if (!exists(path)) GTEST_SKIP() << "no corpus at " << path;
  unsigned long live = CDA_F_LiveBlocks();
  Output result = runDdif(path);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_NE(result.out.find("ConvEndOfDocument"), std::string::npos);
  EXPECT_EQ(CDA_F_LiveBlocks(), live);

  FILE* pipe = popen(("wps2text '" + path + "' 2>/dev/null").c_str(), "r");
  std::string oracle;
  if (pipe) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) oracle.append(buffer, n);
    pclose(pipe);
  }
  if (oracle.empty()) GTEST_SKIP() << "wps2text (libwps-tools) is not installed";
  std::map<std::string, int> expected = words(oracle), got = words(documentText(result.out));
  long total = 0, found = 0;
  for (const auto& [word, n] : expected) {
    total += n;
    found += std::min(n, got[word]);
  }
  EXPECT_GE(found * 100, total * 95) << found << " of " << total << " words";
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
