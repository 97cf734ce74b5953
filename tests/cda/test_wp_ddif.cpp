// WordPerfect documents built byte by byte, read by TALVEN through the kernel, asserted as DDIF streams.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/message_recorder.h"
#include "tests/wp/wp_sample.h"
#include "tools/cdaconv.h"

namespace {

using namespace wpw;

std::string readBack(FILE* f) {
  std::rewind(f);
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  std::fclose(f);
  return text;
}

// The stream TALVEN hands out for the document, from the first content aggregate on.
std::string contentOf(const Bytes& body) {
  std::string dir = TEST_F_TempDir();
  std::string path = dir + "/doc.wp";
  Bytes file = document(body).bytes();
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(file.data(), 1, file.size(), f);
  std::fclose(f);
  setenv("CDA_LIBRARY_PATH", VANDRX_LIBRARY_DIR, 1);
  const char* argv[] = {"cdaconv", "--ddif", path.c_str()};
  FILE* out = std::tmpfile();
  FILE* err = std::tmpfile();
  int status = CDACONV_F_Main(3, argv, out, err);
  std::string stream = readBack(out);
  std::string errors = readBack(err);
  std::remove(path.c_str());
  std::remove(dir.c_str());
  EXPECT_EQ(status, 0) << errors;
  size_t content = stream.find("GETAGGR 4:");
  return content == std::string::npos ? stream : stream.substr(content);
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

TEST(WpDdif, WholeDocuments) {
  struct Case {
    const char* name;
    Bytes body;
    std::vector<std::string> pieces;
  };
  const Case cases[] = {
      {"two paragraphs",
       cat({text("First paragraph."), hardReturn(), text("Second paragraph."), hardReturn()}),
       {"DdifItemSegmentTypeName = \"VNDR$ParText\"", "\"First paragraph.\"", "DdifItemHardDirectiveCode = 2",
        "DdifAggEndOfSegment", "DdifItemSegmentTypeName = \"VNDR$ParText\"", "\"Second paragraph.\"",
        "ConvEndOfDocument"}},
      {"bold, italic and underline",
       cat({attrOn(12), text("bold"), attrOff(12), text(" "), attrOn(8), text("italic"), attrOff(8), text(" "),
            attrOn(14), text("under"), attrOff(14), hardReturn()}),
       {"DdifItemSegAttrRenditions[0] = 1", "\"bold\"", "DdifAggEndOfSegment", "DdifItemSegAttrRenditions[0] = 3",
        "\"italic\"", "DdifItemSegAttrRenditions[1] = 4", "\"under\""}},
      {"fonts and sizes",
       cat({fontChange(600, fontHash("Times Roman")), text("times"), hardReturn(), fontChange(500, fontHash("Courier")),
            text("small courier"), hardReturn()}),
       // Sizes carry the width adjustment of the WordPerfect font (Times 12 pt prints at 13.5 pt).
       {"DdifItemSegAttrFont = 10035", "DdifItemSegAttrMeasure52 = 1350", "\"times\"", "DdifItemSegAttrFont = 10002",
        "DdifItemSegAttrMeasure52 = 1250", "\"small courier\""}},
      {"tabs", cat({tabSet({{2400, 0}, {4800, 2}}), text("a"), tab(), text("b"), hardReturn()}),
       {"DdifItemParagraphTabs = ", "DdifItemTabPosition = ", "\"a\"", "DdifItemHardDirectiveCode = 4", "\"b\""}},
      {"justification", cat({justification(2), text("centred"), hardReturn(), justification(3), text("right"), hardReturn()}),
       {"DdifItemAlignmentMode = 2", "\"centred\"", "DdifItemAlignmentMode = 3", "\"right\""}},
      {"extended characters", cat({text("caf"), extChar(1, 41), text(" and "), extChar(4, 0), hardReturn()}),
       {"\"caf\"", "\"\xc3\xa9\"", "\" and \""}},
      {"page number", cat({text("Page "), pageNumber(), hardReturn()}),
       {"\"Page \"", "DdifItemSegAttrContentKind = 2", "DdifItemSegAttrVariableRef = \"$PG\""}},
  };
  for (const Case& c : cases) expectInOrder(contentOf(c.body), c.pieces, c.name);
}

}  // namespace
