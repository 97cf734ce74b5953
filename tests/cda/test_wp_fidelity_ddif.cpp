// WordPerfect documents built byte by byte whose words and paragraphs must stay apart in the DDIF stream TALVEN
// hands out: indents, returns at soft pages, 5.1 tables, comments and endnotes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/cda/cdaconv_run.h"
#include "tests/support/message_recorder.h"
#include "tests/wp/wp_writer.h"
#include "tools/cdaconv.h"

namespace {

using namespace wpw;

// The stream cdaconv --ddif prints for the document (from the first content aggregate on), with the
// option texts given.
std::string contentOf(const Bytes& body, const std::vector<std::string>& options = {}) {
  std::string dir = TEST_F_TempDir();
  std::string path = dir + "/doc.wp";
  Bytes file = document(body).bytes();
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(file.data(), 1, file.size(), f);
  std::fclose(f);
  setenv("CDA_LIBRARY_PATH", VANDRX_LIBRARY_DIR, 1);
  std::vector<const char*> argv = {"cdaconv"};
  for (const std::string& o : options) argv.insert(argv.end(), {"-O", o.c_str()});
  argv.insert(argv.end(), {"--ddif", path.c_str()});
  FILE* out = std::tmpfile();
  FILE* err = std::tmpfile();
  int status = CDACONV_F_Main(static_cast<int>(argv.size()), argv.data(), out, err);
  std::string stream = TEST_F_ReadBack(out);
  std::string errors = TEST_F_ReadBack(err);
  std::remove(path.c_str());
  std::remove(dir.c_str());
  EXPECT_EQ(status, 0) << errors;
  size_t content = stream.find("GETAGGR 4:");
  return content == std::string::npos ? stream : stream.substr(content);
}

std::string textItem(const char* text) { return std::string("DdifItemTextContent = \"") + text + "\""; }
const std::string tabDirective = "DdifItemHardDirectiveCode = 4";
const std::string paragraphEnd = "DdifAggEndOfSegment";
const std::string paragraph = "DdifItemSegmentTypeName = \"VNDR$ParText\"";

Bytes table(std::initializer_list<Bytes> rows) {
  Bytes b = var(0xD2, 0x0B, 124);  // the table definition
  for (const Bytes& r : rows) b = cat({b, r});
  return cat({b, var(0xDC, 0x02, 24)});
}
Bytes row() { return var(0xDC, 0x01, 24); }
Bytes cell() { return var(0xDC, 0x00, 24, {{6, 1, 1}, {7, 1, 1}}); }

struct Case {
  const char* name;
  Bytes body;
  std::vector<std::string> options;
  std::vector<std::string> pieces;  // each must appear, in this order
  std::vector<std::string> absent;  // none may appear
};

TEST(WpFidelityDdif, WordsAndParagraphsStayApart) {
  const Case cases[] = {
      // This gave the one text "abcd" in one paragraph.
      {"table cells and rows",
       cat({table({row(), cell(), text("a"), cell(), text("b"), row(), cell(), text("c"), cell(), text("d")}),
            text("after"), hardReturn()}),
       {},
       {textItem("a"), tabDirective, textItem("b"), paragraphEnd, paragraph, textItem("c"), tabDirective, textItem("d"),
        paragraphEnd, paragraph, textItem("after")},
       {"\"abcd"}},
      // This gave the one text "onetwo".
      {"hard return at a soft page",
       cat({text("one"), byte(0x8C), text("two"), hardReturn()}),
       {},
       {textItem("one"), paragraphEnd, paragraph, textItem("two")},
       {"onetwo"}},
      // This gave the one text "onetwo".
      {"soft return at a soft page",
       cat({text("one"), byte(0x0B), text("two"), hardReturn()}),
       {},
       {textItem("one"), textItem(" "), "DdifItemSoftDirectiveCode = 2", textItem("two")},
       {"onetwo"}},
      // This gave the one text "beforeafter".
      {"indent in the middle of a line",
       cat({text("before"), indent(1200), text("after"), hardReturn()}),
       {},
       {textItem("before"), tabDirective, textItem("after")},
       {"beforeafter"}},
      // This gave no footnote segment at all.
      {"endnote",
       cat({text("see"), nested(0xD6, 0x01, 19, text("the end")), text(" here"), hardReturn()}),
       {},
       {textItem("see"), "DdifItemSegmentTypeName = \"VNDRfootnote\"", textItem("the end"), textItem(" here")},
       {}},
      // Comments are hidden text: plain text of the paragraph without a Hidden setting, concealed or dropped as
      // the setting says.
      {"comment without a Hidden setting",
       cat({text("a "), embedded(text("remark")), text(" b"), hardReturn()}),
       {},
       {textItem("a "), textItem("remark"), textItem(" b")},
       {"DdifItemSegAttrRenditions[0] = 8", "DdifItemSegAttrRenditions[1] = 8"}},
      // Concealed comes after the plain rendition of the comment's font: the other way round (8, then 0) the
      // plain one undid it, and every writer wrote the comment as body text.
      {"comment concealed",
       cat({text("a "), embedded(text("remark")), text(" b"), hardReturn()}),
       {"Hidden CONCEALED"},
       {textItem("a "), "DdifItemSegAttrRenditions[0] = 0\n", "DdifItemSegAttrRenditions[1] = 8\n",
        textItem("remark"), textItem(" b")},
       {}},
      {"comment dropped",
       cat({text("a "), embedded(text("remark")), text(" b"), hardReturn()}),
       {"Hidden OMIT"},
       {textItem("a "), textItem(" b")},
       {"remark"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string stream = contentOf(c.body, c.options);
    size_t at = 0;
    for (const std::string& piece : c.pieces) {
      size_t found = stream.find(piece, at);
      EXPECT_NE(found, std::string::npos) << "missing or out of order: " << piece << "\n" << stream;
      if (found == std::string::npos) break;
      at = found + piece.size();
    }
    for (const std::string& text : c.absent) EXPECT_EQ(stream.find(text), std::string::npos) << text;
  }
}

}  // namespace
