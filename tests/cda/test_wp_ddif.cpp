// WordPerfect documents built byte by byte, read by TALVEN through the kernel, asserted as DDIF streams.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/cda/cdaconv_run.h"
#include "tests/support/message_recorder.h"
#include "tests/wp/wp_sample.h"
#include "tools/cdaconv.h"

namespace {

using namespace wpw;

struct Output {
  int exitStatus;
  std::string out;
  std::string err;
};

// cdaconv --ddif on a file, in-process, with the built converters.
Output runDdif(const std::string& path) {
  setenv("CDA_LIBRARY_PATH", VANDRX_LIBRARY_DIR, 1);
  const char* argv[] = {"cdaconv", "--ddif", path.c_str()};
  FILE* out = std::tmpfile();
  FILE* err = std::tmpfile();
  int status = CDACONV_F_Main(3, argv, out, err);
  return {status, TEST_F_ReadBack(out), TEST_F_ReadBack(err)};
}

// The stream TALVEN hands out for the document, from the first content aggregate on.
std::string contentOf(const Bytes& body) {
  std::string dir = TEST_F_TempDir();
  std::string path = dir + "/doc.wp";
  Bytes file = document(body).bytes();
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(file.data(), 1, file.size(), f);
  std::fclose(f);
  Output result = runDdif(path);
  std::remove(path.c_str());
  std::remove(dir.c_str());
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  const std::string& stream = result.out;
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

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A document with a header, a footer, two footnotes and a heading, from the file to the DDIF.
TEST(WpDdif, HeaderFooterFootnotesAndHeading) {
  Bytes body = cat({headerFooter(0, 1, 600, text("The header")), headerFooter(2, 1, 600, text("The footer")),
                    headingMark(0), attrOn(12), text("Heading"), attrOff(12), hardReturn(),
                    text("Noted"), footnote(text("First note.")), text(" twice"), footnote(text("Second note.")),
                    hardReturn(), text("Last paragraph."), hardReturn()});
  std::string dir = TEST_F_TempDir();
  std::string path = dir + "/notes.wp";
  Bytes file = document(body).bytes();
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(file.data(), 1, file.size(), f);
  std::fclose(f);
  Output result = runDdif(path);
  std::remove(path.c_str());
  std::remove(dir.c_str());
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  const std::string& d = result.out;
  // The root segment: header and footer galleys with their text under the window flows, one title
  // definition and one footnote definition.
  expectInOrder(d, {"GETAGGR 3: DdifAggSegment", "DdifItemGalleyName = \"GLY$VNDRpage1.hdr.1\"",
                    "DdifItemSegmentTypeName = \"Flow\"", "\"The header\"",
                    "DdifItemGalleyName = \"GLY$VNDRpage1.ftr.1\"", "DdifItemSegmentTypeName = \"Flow\"",
                    "\"The footer\"", "GETAGGR 4:"},
                "root segment");
  EXPECT_EQ(count(d, "DdifItemTypeName = \"VNDR$FootNoteVars\""), 1u);
  EXPECT_EQ(count(d, "DdifItemTypeName = \"VNDRtitle.1\""), 1u);
  // The content: the heading as a title, the footnotes in place with their numbers, then the rest.
  std::string content = d.substr(d.find("GETAGGR 4:"));
  expectInOrder(content, {"DdifItemSegmentTypeName = \"VNDRtitle.1\"", "\"Heading\"", "DdifAggEndOfSegment",
                          "DdifItemSegmentTypeName = \"VNDR$ParText\"", "\"Noted\"",
                          "DdifItemSegmentId = \"FN$Vndr$1\"", "\"First note.\"", "\" twice\"",
                          "DdifItemSegmentId = \"FN$Vndr$2\"", "\"Second note.\"",
                          "DdifItemSegmentTypeName = \"VNDR$ParText\"", "\"Last paragraph.\"",
                          "ConvEndOfDocument"},
                "content");
  EXPECT_EQ(count(content, "\"The header\""), 0u) << "window text goes out with the page, not the content";
}

// The document text of a dumped stream: the text items' values joined (escapes left as they are).
std::string documentText(const std::string& stream) {
  static const std::string key = "DdifItemTextContent = \"";
  std::string text;
  for (size_t at = stream.find(key); at != std::string::npos; at = stream.find(key, at)) {
    at += key.size();
    size_t end = at;
    while (end < stream.size() && stream[end] != '"') end += stream[end] == '\\' ? 2 : 1;
    text.append(stream, at, end - at);
    at = end;
  }
  return text;
}

// Every WordPerfect 5 file of the corpus converts, and its DDIF text holds a sentence read off the
// document by hand.
TEST(WpDdif, CorpusFilesConvertWithTheirText) {
  std::string corpus = std::string(VANDRX_SOURCE_DIR) + "/../shared/corpus/wp5";
  FILE* probe = std::fopen((corpus + "/SOURCES.tsv").c_str(), "r");
  if (!probe) GTEST_SKIP() << "no corpus at " << corpus;
  std::fclose(probe);
  struct Case {
    const char* file;
    const char* sentence;
  };
  const Case cases[] = {
      {"formatcorpus-50.wp", "Sluwe Sjaantje sloeg de slome slager."},
      {"formatcorpus-51.wp", "Sluwe Sjaantje sloeg de slome slager."},
      {"modeshape-50.wp", "This is an example document created with Corel WordPerfect X3."},
      {"tika-50.wp", "astronaut Shannon W. Lucid accepts a congratulatory phone call from President Bill Clinton."},
      {"tika-51.wp", "Western Gulf of Alaska Petroleum Development Scenarios Transportation Systems Analysis."},
  };
  for (const Case& c : cases) {
    Output result = runDdif(corpus + "/" + c.file);
    EXPECT_EQ(result.exitStatus, 0) << c.file << ": " << result.err;
    EXPECT_NE(result.out.find("ConvEndOfDocument"), std::string::npos) << c.file;
    EXPECT_NE(documentText(result.out).find(c.sentence), std::string::npos) << c.file;
  }
}

}  // namespace
