// Running heads of every kind and long tables through whole conversions: WordPerfect documents with headers
// and footers for all, odd and even pages, and an RTF table of more than a hundred rows, converted by the
// kernel into each writer, the written files read back by our readers and by the independent ones.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "allg/ctm.h"
#include "tests/support/command.h"
#include "tests/support/message_recorder.h"
#include "tests/system/own_reader.h"
#include "tests/wp/wp_writer.h"
#include "tools/cdaconv.h"

namespace {

// In the order of OwnReader.
enum Format { Wp, W5, Rtf };
const char* const extensions[] = {".wp", ".w5", ".rtf"};

// Page kinds of a Window: all pages, right (odd) pages, left (even) pages.
enum : int16_t { All = 1, Odd = 2, Even = 3 };
enum : int16_t { Header = 1, Footer = 2 };

struct Conversion {
  int status;
  std::string messages;
};

// cdaconv in-process with the built converters; the destination's extension picks the writer.
Conversion convert(const std::string& source, const std::string& destination) {
  setenv("CDA_LIBRARY_PATH", VANDRX_LIBRARY_DIR, 1);
  const char* argv[] = {"cdaconv", source.c_str(), destination.c_str()};
  FILE* out = std::tmpfile();
  FILE* err = std::tmpfile();
  Conversion c{CDACONV_F_Main(3, argv, out, err), ""};
  std::fclose(out);
  std::rewind(err);
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, err)) > 0;) c.messages.append(buffer, n);
  std::fclose(err);
  return c;
}

void writeFile(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// A running head as a reader gives it back: role, page kind and its text.
using Head = std::tuple<int16_t, int16_t, std::string>;

void textOf(CnvContext* context, const CtmNode* node, std::string& out, int depth) {
  for (; node && depth < 200; node = node->subTree, ++depth) {
    if (node->opcode == CtmOpText && node->object) {
      auto* t = static_cast<const CtmText*>(node->object);
      if (t->text && t->length > 0) out.append(t->text, static_cast<size_t>(t->length));
    }
    if (node->opcode == CtmOpParagraph && !out.empty()) out += " / ";
    if (node->opcode == CtmOpBlock)
      for (int32_t i = 0; i < CTM_F_BlockLength(context, const_cast<CtmNode*>(node)); ++i)
        textOf(context, CTM_F_BlockElement(context, const_cast<CtmNode*>(node), i), out, depth + 1);
  }
}

// The heads in the order the tree gives them.
void headsOf(CnvContext* context, const CtmNode* node, std::vector<Head>& heads, int depth) {
  for (; node && depth < 200; node = node->subTree, ++depth) {
    if (node->opcode == CtmOpWindow && node->object) {
      auto* w = static_cast<const CtmWindow*>(node->object);
      std::string text;
      textOf(context, node->subTree, text, 0);
      heads.push_back({w->role, w->pageKind, text});
    }
    if (node->opcode == CtmOpBlock)
      for (int32_t i = 0; i < CTM_F_BlockLength(context, const_cast<CtmNode*>(node)); ++i)
        headsOf(context, CTM_F_BlockElement(context, const_cast<CtmNode*>(node), i), heads, depth + 1);
  }
}

struct ReadBack {
  int16_t status = -1;
  std::set<Head> heads;       // each once, though every section of a document may repeat it
  std::vector<Head> inOrder;  // every head of every page, in the tree's order
  std::string text;           // the body's and the heads' text
  std::string messages;
};

// Reads a written file with our reader of its format, as a front end would.
ReadBack readBack(Format format, const std::string& path) {
  ReadBack r;
  std::string dir = path.substr(0, path.rfind('/'));
  OwnReading reading = TEST_F_ReadOwn(static_cast<OwnReader>(format), path, dir, [&](CnvContext* context, CtmNode* root) {
    headsOf(context, root, r.inOrder, 0);
    r.heads.insert(r.inOrder.begin(), r.inOrder.end());
    textOf(context, root, r.text, 0);
  });
  r.status = reading.status;
  r.messages = reading.messages;
  return r;
}

// The header and footer codes of a WordPerfect file, from its document area: slot (subcode), occurrence
// byte and the bytes of the code.
struct HeadCode {
  uint8_t slot, occurrence;
  std::string bytes;
};
std::vector<HeadCode> headCodes(const std::string& file) {
  std::vector<HeadCode> codes;
  if (file.size() < 16) return codes;
  size_t start = static_cast<uint8_t>(file[4]) | static_cast<uint8_t>(file[5]) << 8 | static_cast<uint8_t>(file[6]) << 16;
  for (size_t i = start; i + 4 <= file.size(); ++i) {
    if (static_cast<uint8_t>(file[i]) != 0xD5) continue;
    uint8_t slot = static_cast<uint8_t>(file[i + 1]);
    size_t length = static_cast<uint8_t>(file[i + 2]) | static_cast<uint8_t>(file[i + 3]) << 8;
    // A code ends with its length word, its subcode and its group byte again.
    if (length < 12 || i + length + 4 > file.size() || static_cast<uint8_t>(file[i + length + 2]) != slot ||
        static_cast<uint8_t>(file[i + length + 3]) != 0xD5)
      continue;
    codes.push_back({slot, static_cast<uint8_t>(file[i + 11]), file.substr(i, length + 4)});
    i += length + 3;
  }
  return codes;
}

std::string wordPerfect(const wpw::Bytes& body) {
  wpw::Bytes file = wpw::document(body).bytes();
  return std::string(file.begin(), file.end());
}

// Three pages of text after the heads.
wpw::Bytes pages() {
  using namespace wpw;
  return cat({text("One"), hardReturn(), byte(0x0C), text("Two"), hardReturn(), byte(0x0C), text("Three"), hardReturn()});
}

struct SourceHead {
  uint8_t slot;  // WordPerfect's: header A, header B, footer A, footer B
  int16_t pages;
  const char* text;
  // The pages it comes back with from RTF and Word 5, which give a page one header and one footer.
  int16_t sidePages;
};

uint8_t occurrenceOf(int16_t pages) { return pages == All ? 1 : pages == Odd ? 2 : 4; }
int16_t roleOf(uint8_t slot) { return slot < 2 ? Header : Footer; }

// A WordPerfect source with a code for each head, in the order given, and three pages of text after them.
void writeHeadsSource(const std::string& path, const std::vector<SourceHead>& heads) {
  wpw::Bytes body;
  for (const SourceHead& h : heads) {
    wpw::Bytes code = wpw::headerFooter(h.slot, occurrenceOf(h.pages), 600, wpw::text(h.text));
    body.insert(body.end(), code.begin(), code.end());
  }
  wpw::Bytes rest = pages();
  body.insert(body.end(), rest.begin(), rest.end());
  writeFile(path, wordPerfect(body));
}

// The source converted by the writer the destination's extension picks, and read back by our reader.
void convertAndReadBack(const std::string& source, const std::string& destination, Format to, ReadBack* back) {
  Conversion run = convert(source, destination);
  ASSERT_EQ(run.status, 0) << run.messages;
  *back = readBack(to, destination);
  ASSERT_EQ(back->status, 0) << back->messages;
}

struct HeadCase {
  const char* name;
  std::vector<SourceHead> heads;
  bool wpd2textShowsAll;  // wpd2text shows every head of such a file (it keeps one per role and pages)
  bool wps2textShowsAll;  // wps2text shows every head of every page (it shows the first page's heads)
};

TEST(HeadsThroughTheKernel, EveryRunningHeadReachesEveryWriterWithItsPages) {
  // Word 5 kept one head per role and pages, and an earlier head's pages were not given to a later one:
  // of two heads of one role and pages only the first was written, and a head of even pages after one of
  // every page not at all.
  const HeadCase cases[] = {
      // Neither header reached a writer: the pages of every page selected a galley no page had, so the
      // back end made no pages, and the WordPerfect and RTF files had no header at all.
      {"two headers of even pages, as test5.wp of wp2latex has",
       {{0, Even, "Head A even", Even}, {1, Even, "Head B even", Even}}, false, false},
      {"a header of even pages alone", {{0, Even, "Head A even", Even}}, true, false},
      {"header A of every page, header B of even pages",
       {{0, All, "Head A all", All}, {1, Even, "Head B even", Even}}, false, true},
      // The header of every page was lost: only a geometry of right or left pages found its partner.
      {"header A of odd pages, header B of every page",
       {{0, Odd, "Head A odd", Odd}, {1, All, "Head B all", Even}}, false, false},
      // The header was lost with the description of every page, which both sides' footers replaced.
      {"a header of every page, footers of even and odd pages",
       {{0, All, "Head A all", All}, {2, Even, "Foot A even", Even}, {3, Odd, "Foot B odd", Odd}}, true, true},
      // Both went to slot A, the second replacing the first; the RTF file had two \header groups.
      {"two headers of every page", {{0, All, "Head A all", All}, {1, All, "Head B all", All}}, false, true},
      {"header A of odd pages, header B of even pages",
       {{0, Odd, "Head A odd", Odd}, {1, Even, "Head B even", Even}}, true, false},
      {"two headers of even pages, two footers of every page",
       {{0, Even, "Head A even", Even}, {1, Even, "Head B even", Even}, {2, All, "Foot A all", All},
        {3, All, "Foot B all", All}},
       false, true},
  };
  bool wpd2text = TEST_F_Installed("wpd2text"), unrtf = TEST_F_Installed("unrtf"), wps2text = TEST_F_Installed("wps2text");
  for (const HeadCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string dir = TEST_F_TempDir();
    std::string source = dir + "/heads.wp";
    writeHeadsSource(source, c.heads);
    std::set<Head> expected;
    for (const SourceHead& h : c.heads) expected.insert({roleOf(h.slot), h.pages, h.text});
    ASSERT_EQ(readBack(Wp, source).heads, expected) << "the source reads as built";

    for (Format to : {Wp, Rtf, W5}) {
      SCOPED_TRACE(extensions[to]);
      std::string destination = dir + "/out" + extensions[to];
      ReadBack back;
      ASSERT_NO_FATAL_FAILURE(convertAndReadBack(source, destination, to, &back));
      for (const char* word : {"One", "Two", "Three"}) EXPECT_NE(back.text.find(word), std::string::npos) << back.text;
      if (to == Wp) {
        EXPECT_EQ(back.heads, expected);
        // Each head in a code of its own role, with its occurrence, in a slot no other head takes.
        std::vector<HeadCode> codes = headCodes(TEST_F_ReadFile(destination));
        std::set<uint8_t> slots;
        for (const SourceHead& h : c.heads) {
          const HeadCode* code = nullptr;
          for (const HeadCode& k : codes)
            if (k.bytes.find(h.text) != std::string::npos) code = &k;
          ASSERT_NE(code, nullptr) << h.text;
          EXPECT_EQ(roleOf(code->slot), roleOf(h.slot)) << h.text;
          EXPECT_EQ(code->occurrence, occurrenceOf(h.pages)) << h.text;
          slots.insert(code->slot);
        }
        EXPECT_EQ(slots.size(), c.heads.size()) << "a head in the slot of another replaces it";
        if (wpd2text) {
          std::string shown = TEST_F_Output("wpd2text '" + destination + "' 2>/dev/null");
          for (const char* word : {"One", "Two", "Three"}) EXPECT_NE(shown.find(word), std::string::npos) << shown;
          if (c.wpd2textShowsAll) {
            for (const SourceHead& h : c.heads) EXPECT_NE(shown.find(h.text), std::string::npos) << shown;
          }
        }
      } else if (to == Rtf) {
        // Heads of the same pages share their group: each head's text stands in the group of its pages.
        for (const SourceHead& h : c.heads) {
          bool found = false;
          for (const auto& [role, kind, text] : back.heads)
            found = found || (role == roleOf(h.slot) && kind == h.sidePages && text.find(h.text) != std::string::npos);
          EXPECT_TRUE(found) << h.text << " in no head of its role for pages " << h.sidePages;
        }
        std::set<std::pair<int16_t, int16_t>> groups;
        for (const auto& [role, kind, text] : back.heads) EXPECT_TRUE(groups.insert({role, kind}).second) << text;
        if (unrtf) {
          std::string shown = TEST_F_Output("unrtf --text '" + destination + "' 2>/dev/null");
          for (const char* word : {"One", "Two", "Three"}) EXPECT_NE(shown.find(word), std::string::npos) << shown;
        }
      } else {
        // Each head with its pages; heads of one role and pages share their running head.
        for (const SourceHead& h : c.heads) {
          bool found = false;
          for (const auto& [role, kind, text] : back.heads)
            found = found || (role == roleOf(h.slot) && kind == h.sidePages && text.find(h.text) != std::string::npos);
          EXPECT_TRUE(found) << h.text << " in no head of its role for pages " << h.sidePages;
        }
        if (wps2text) {
          std::string shown = TEST_F_Output("wps2text '" + destination + "' 2>/dev/null");
          for (const char* word : {"One", "Two", "Three"}) EXPECT_NE(shown.find(word), std::string::npos) << shown;
          for (const SourceHead& h : c.heads) {
            if (c.wps2textShowsAll && h.pages == All) {
              EXPECT_NE(shown.find(h.text), std::string::npos) << shown;
            }
          }
        }
      }
    }
    std::filesystem::remove_all(dir);
  }
  if (!wpd2text || !unrtf || !wps2text) GTEST_SKIP() << "wpd2text, unrtf or wps2text is not installed: checked by our readers";
}

// Whether both texts stand in the output, the first before the second.
bool standInOrder(const std::string& shown, const std::string& first, const std::string& second) {
  size_t a = shown.find(first), b = shown.find(second);
  return a != std::string::npos && b != std::string::npos && a < b;
}

struct OrderCase {
  const char* name;
  std::vector<SourceHead> codes;  // in the order of their codes in the source file
};

TEST(HeadsThroughTheKernel, TwoHeadsOfAPageKeepTheirOrder) {
  // The front end listed a page's windows newest first, so B reached every writer before A: the RTF group
  // and the Word 5 head showed B's text first, and TALMOX wrote A's text into slot B and B's into slot A
  // (of two heads of even pages it wrote B's code first, into slot B, and A's after it).
  const OrderCase cases[] = {
      {"two headers of even pages, as test5.wp of wp2latex has",
       {{0, Even, "Head A even", Even}, {1, Even, "Head B even", Even}}},
      {"two headers of every page", {{0, All, "Head A all", All}, {1, All, "Head B all", All}}},
      {"header A of odd pages, header B of even pages",
       {{0, Odd, "Head A odd", Odd}, {1, Even, "Head B even", Even}}},
      {"two footers of every page", {{2, All, "Foot A all", All}, {3, All, "Foot B all", All}}},
      {"two footers of odd pages", {{2, Odd, "Foot A odd", Odd}, {3, Odd, "Foot B odd", Odd}}},
      // The reader gives a page's windows in the order of their slots, whatever the order of the codes.
      {"header B's code before header A's, both of even pages",
       {{1, Even, "Head B even", Even}, {0, Even, "Head A even", Even}}},
  };
  bool wpd2text = TEST_F_Installed("wpd2text"), wp2latex = TEST_F_Installed("wp2latex");
  bool unrtf = TEST_F_Installed("unrtf"), pandoc = TEST_F_Installed("pandoc"), wps2text = TEST_F_Installed("wps2text");
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.codes.size(), 2u);
    const SourceHead& a = c.codes[0].slot % 2 == 0 ? c.codes[0] : c.codes[1];
    const SourceHead& b = &a == &c.codes[0] ? c.codes[1] : c.codes[0];
    bool samePages = a.pages == b.pages;
    std::string dir = TEST_F_TempDir();
    std::string source = dir + "/heads.wp";
    writeHeadsSource(source, c.codes);

    for (Format to : {Wp, Rtf, W5}) {
      SCOPED_TRACE(extensions[to]);
      std::string destination = dir + "/out" + extensions[to];
      ReadBack back;
      ASSERT_NO_FATAL_FAILURE(convertAndReadBack(source, destination, to, &back));
      std::string heads;
      for (const auto& [role, kind, text] : back.inOrder) heads += text + " | ";
      EXPECT_TRUE(standInOrder(heads, a.text, b.text)) << "heads as read back: " << heads;
      std::string written = TEST_F_ReadFile(destination);
      if (to == Wp) {
        // Header A comes back in slot A, header B in slot B, A's code first.
        std::vector<HeadCode> codes = headCodes(written);
        int atA = -1, atB = -1;
        for (size_t i = 0; i < codes.size(); ++i) {
          if (codes[i].bytes.find(a.text) != std::string::npos) atA = static_cast<int>(i);
          if (codes[i].bytes.find(b.text) != std::string::npos) atB = static_cast<int>(i);
        }
        ASSERT_GE(atA, 0) << a.text;
        ASSERT_GE(atB, 0) << b.text;
        EXPECT_EQ(codes[atA].slot, a.slot) << a.text;
        EXPECT_EQ(codes[atB].slot, b.slot) << b.text;
        EXPECT_LT(atA, atB) << "A's code comes first";
        if (wpd2text) {
          std::string shown = TEST_F_Output("wpd2text '" + destination + "' 2>/dev/null");
          // Of two heads of one role and pages wpd2text shows only the one whose code comes last: B's.
          if (samePages) {
            EXPECT_NE(shown.find(b.text), std::string::npos) << shown;
          } else {
            EXPECT_TRUE(standInOrder(shown, a.text, b.text)) << shown;
          }
        }
        if (wp2latex) {
          std::string tex = dir + "/out.tex";
          TEST_F_Output("wp2latex '" + destination + "' -o '" + tex + "' >/dev/null 2>&1");
          std::string shown = TEST_F_ReadFile(tex);
          EXPECT_TRUE(standInOrder(shown, a.text, b.text)) << shown;
        }
      } else if (to == Rtf) {
        EXPECT_TRUE(standInOrder(written, a.text, b.text));
        // Heads of the same pages share one group, A's text first in it.
        if (samePages) {
          bool merged = false;
          for (const auto& [role, kind, text] : back.heads)
            merged = merged || (role == roleOf(a.slot) && kind == a.sidePages && standInOrder(text, a.text, b.text));
          EXPECT_TRUE(merged) << heads;
        }
        // Neither shows running heads: they see the body alone.
        const std::pair<bool, const char*> viewers[] = {{unrtf, "unrtf --text '"}, {pandoc, "pandoc -f rtf -t plain '"}};
        for (const auto& [installed, command] : viewers) {
          if (!installed) continue;
          std::string shown = TEST_F_Output(command + destination + "' 2>/dev/null");
          for (const char* word : {"One", "Two", "Three"}) EXPECT_NE(shown.find(word), std::string::npos) << shown;
        }
      } else {
        EXPECT_TRUE(standInOrder(written, a.text, b.text));
        // wps2text shows the heads of the first page: those of every page.
        if (wps2text && a.pages == All && b.pages == All) {
          std::string shown = TEST_F_Output("wps2text '" + destination + "' 2>/dev/null");
          EXPECT_TRUE(standInOrder(shown, a.text, b.text)) << shown;
        }
      }
    }
    std::filesystem::remove_all(dir);
  }
  if (!wpd2text || !wp2latex || !unrtf || !pandoc || !wps2text)
    GTEST_SKIP() << "wpd2text, wp2latex, unrtf, pandoc or wps2text is not installed: checked by our readers";
}

// An RTF table of 150 rows of two cells through each writer. The back end counted the cells of rows 1 to
// 100 only and gave every later cell column -2: KIMX reported "out of order" twice for each of those rows.
TEST(TablesThroughTheKernel, EveryRowOfALongTableKeepsItsCells) {
  constexpr int Rows = 150;
  std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times;}}Before\\par\n";
  for (int r = 1; r <= Rows; ++r) {
    std::string n = std::to_string(r);
    rtf += "\\trowd\\cellx2000\\cellx4000\\intbl R" + n + "A\\cell R" + n + "B\\cell\\row\n";
  }
  rtf += "After\\par}";
  std::string dir = TEST_F_TempDir();
  std::string source = dir + "/long.rtf";
  writeFile(source, rtf);
  bool oracles = true;
  for (Format to : {Rtf, Wp, W5}) {
    SCOPED_TRACE(extensions[to]);
    std::string destination = dir + "/out" + extensions[to];
    Conversion run = convert(source, destination);
    ASSERT_EQ(run.status, 0) << run.messages;
    EXPECT_EQ(run.messages.find("out of order"), std::string::npos) << run.messages.substr(0, 2000);
    ReadBack back = readBack(to, destination);
    ASSERT_EQ(back.status, 0) << back.messages;
    for (const char* word : {"Before", "R1A", "R100B", "R101A", "R150A", "R150B", "After"})
      EXPECT_NE(back.text.find(word), std::string::npos) << word;
    if (to == Rtf) {
      std::string written = TEST_F_ReadFile(destination);
      size_t rows = 0;
      for (size_t at = written.find("\\row"); at != std::string::npos; at = written.find("\\row", at + 1))
        if (written.compare(at, 5, "\\rowd") != 0) ++rows;
      EXPECT_EQ(rows, static_cast<size_t>(Rows)) << "each row its own, with its two cells";
    }
    const char* oracle = to == Wp ? "wpd2text" : to == W5 ? "wps2text" : "unrtf";
    if (!TEST_F_Installed(oracle)) {
      oracles = false;
      continue;
    }
    std::string command = std::string(oracle) + (to == Rtf ? " --text '" : " '") + destination + "' 2>/dev/null";
    std::string shown = TEST_F_Output(command);
    for (const char* word : {"R101A", "R150B"}) EXPECT_NE(shown.find(word), std::string::npos) << oracle;
  }
  std::filesystem::remove_all(dir);
  if (!oracles) GTEST_SKIP() << "an independent reader is not installed: checked by our readers";
}

}  // namespace
