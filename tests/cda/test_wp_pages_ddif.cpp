// WordPerfect documents with headers and footers over several pages, read by TALVEN through the kernel: the
// page sets of the DDIF stream and the windows each one holds.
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

// The whole stream of cdaconv --ddif for the document, in-process, with the built converters.
std::string streamOf(const Bytes& body) {
  std::string dir = TEST_F_TempDir();
  std::string path = dir + "/pages.wp";
  Bytes file = document(body).bytes();
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(file.data(), 1, file.size(), f);
  // Closing flushes the buffered bytes, so the converter, which opens the file by its path, finds
  // the whole document.
  std::fclose(f);
  setenv("CDA_LIBRARY_PATH", VANDRX_LIBRARY_DIR, 1);
  const char* argv[] = {"cdaconv", "--ddif", path.c_str()};
  FILE* out = std::tmpfile();
  FILE* err = std::tmpfile();
  int status = CDACONV_F_Main(3, argv, out, err);
  std::string stream = TEST_F_ReadBack(out);
  std::string messages = TEST_F_ReadBack(err);
  std::remove(path.c_str());
  // The directory can be removed only once it is empty, so the file goes first. Both go before the
  // status check, and a failed conversion leaves nothing behind.
  std::remove(dir.c_str());
  // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that returns
  // a value. After a failed run the caller still gets whatever was printed.
  EXPECT_EQ(status, 0) << messages;
  return stream;
}

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Builds one header or footer with a short text. In the cases below sub 0 and 1 give headers and 2
// a footer; occurrence 4 puts them on even pages. The text function needs its namespace here
// because the parameter of the same name hides it.
Bytes window(uint8_t sub, const char* text, uint8_t occurrence = 1) {
  return headerFooter(sub, occurrence, 600, wpw::text(text));
}
Bytes hardPage() { return byte(0x0C); }

TEST(WpPagesDdif, HeadersAndFootersOnEveryPageSet) {
  struct Case {
    const char* name;
    Bytes body;
    std::vector<std::string> pieces;  // in this order in the stream
    // Exact totals over the whole stream, wherever the matches lie; 0 asserts that the text is
    // absent.
    std::vector<std::pair<std::string, size_t>> counts;
  };
  // The totals follow from the page sets. A hard page alone starts no new set, so the footer text
  // occurs once. A new paper size starts VNDRpage2, which carries its own copy of both windows:
  // each text occurs twice. When the footer is discontinued the second set repeats only the
  // header, giving 2 for the header and 1 for the footer.
  const Case cases[] = {
      // This gave a second page set, VNDRpage2, without the footer: the text after the hard page lost it.
      {"a footer stays on the page set after a hard page",
       cat({window(2, "The footer"), text("One"), hardReturn(), hardPage(), text("Two"), hardReturn()}),
       {"DdifItemPageLayoutName = \"VNDRpage1\"", "DdifItemGalleyName = \"GLY$VNDRpage1.ftr.1\"",
        "DdifItemParagraphName = \"GLY$VNDRpage1.ftr.1\"", "\"The footer\"", "GETAGGR 4:",
        "DdifItemSegmentTypeName = \"VNDRpage1\"", "\"One\"", "\"Two\"", "ConvEndOfDocument"},
       {{"DdifItemPageLayoutName = \"VNDRpage2\"", 0}, {"\"The footer\"", 1}}},
      // This gave the second page set no header and no footer.
      {"a new paper size keeps the header and footer",
       cat({window(0, "The header"), window(2, "The footer"), text("One"), hardReturn(), hardPage(),
            paperForm(16800, 10200), text("Two"), hardReturn()}),
       {"DdifItemPageLayoutName = \"VNDRpage1\"", "DdifItemGalleyName = \"GLY$VNDRpage1.hdr.1\"",
        "\"The header\"", "DdifItemGalleyName = \"GLY$VNDRpage1.ftr.1\"", "\"The footer\"",
        "DdifItemPageLayoutName = \"VNDRpage2\"", "DdifItemGalleyName = \"GLY$VNDRpage2.hdr.1\"",
        "DdifItemParagraphName = \"GLY$VNDRpage2.hdr.1\"", "\"The header\"",
        "DdifItemGalleyName = \"GLY$VNDRpage2.ftr.1\"", "DdifItemParagraphName = \"GLY$VNDRpage2.ftr.1\"",
        "\"The footer\"", "GETAGGR 4:",
        "DdifItemSegmentTypeName = \"VNDRpage1\"", "\"One\"", "DdifItemSegmentTypeName = \"VNDRpage2\"", "\"Two\"",
        "ConvEndOfDocument"},
       {{"\"The header\"", 2}, {"\"The footer\"", 2}}},
      {"a discontinued footer leaves the header",
       cat({window(0, "The header"), window(2, "The footer"), text("One"), hardReturn(), hardPage(),
            headerFooter(2, 0, 0, Bytes{}), text("Two"), hardReturn()}),
       {"DdifItemPageLayoutName = \"VNDRpage1\"", "DdifItemGalleyName = \"GLY$VNDRpage1.hdr.1\"",
        "DdifItemGalleyName = \"GLY$VNDRpage1.ftr.1\"", "DdifItemPageLayoutName = \"VNDRpage2\"",
        "DdifItemGalleyName = \"GLY$VNDRpage2.hdr.1\"", "\"The header\"", "GETAGGR 4:",
        "DdifItemSegmentTypeName = \"VNDRpage1\"", "\"One\"", "DdifItemSegmentTypeName = \"VNDRpage2\"", "\"Two\"",
        "ConvEndOfDocument"},
       {{"GLY$VNDRpage2.ftr", 0}, {"\"The header\"", 2}, {"\"The footer\"", 1}}},
      // The galleys came newest first: hdr.2, B's, before hdr.1, A's.
      {"two headers of even pages keep their order",
       cat({window(0, "Head A", 4), window(1, "Head B", 4), text("One"), hardReturn()}),
       {"DdifItemGalleyName = \"GLY$VNDRpage1.l.1\"", "DdifItemGalleyName = \"GLY$VNDRpage1.hdr.1\"",
        "DdifItemParagraphName = \"GLY$VNDRpage1.hdr.1\"", "\"Head A\"",
        "DdifItemGalleyName = \"GLY$VNDRpage1.hdr.2\"", "DdifItemParagraphName = \"GLY$VNDRpage1.hdr.2\"",
        "\"Head B\"", "GETAGGR 4:"},
       {{"\"Head A\"", 1}, {"\"Head B\"", 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string stream = streamOf(c.body);
    size_t at = 0;
    for (const std::string& piece : c.pieces) {
      // Searching from the end of the last match enforces the order and makes a piece listed twice
      // need two occurrences. In the paper size case the second "The header" must come after the
      // galley of VNDRpage2; a search from the start would find the first page set's copy again.
      size_t found = stream.find(piece, at);
      // Must be fatal: adding the piece's length to npos would wrap round to a small offset, and
      // the search would go on from near the start. It ends the whole test, so the cases after a
      // failing one do not run.
      ASSERT_NE(found, std::string::npos) << "missing or out of order: " << piece << "\n" << stream;
      at = found + piece.size();
    }
    // The ordered search passes over extra text between two pieces; the totals catch a window that
    // was written once too often or on the wrong page set.
    for (const auto& [piece, n] : c.counts) EXPECT_EQ(count(stream, piece), n) << piece;
  }
}

}  // namespace
