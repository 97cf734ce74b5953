// Through the kernel: cdaconv writes Word 5 files from WordPerfect and Word 5 sources that the reader reads back.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/w5b/w5b_fixture.h"
#include "tests/w5b/w5b_projection.h"

using namespace w5w;

namespace {

Bytes fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string corpus(const std::string& part) { return std::string(VANDRX_SOURCE_DIR) + "/../shared/corpus/" + part; }

// Runs cdaconv; its exit status, with what it said in *messages.
int cdaconv(const std::string& source, const std::string& destination, const std::vector<std::string>& options,
            std::string* messages) {
  setenv("CDA_LIBRARY_PATH", VANDRX_LIBRARY_DIR, 1);
  std::string err = destination + ".err";
  std::string command = std::string(VANDRX_LIBRARY_DIR) + "/cdaconv";
  for (const std::string& o : options) command += " -O '" + o + "'";
  command += " '" + source + "' '" + destination + "' >" + err + " 2>&1";
  int status = std::system(command.c_str());
  *messages = TEST_F_ReadFile(err);
  std::filesystem::remove(err);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Today the back end hands the writer the document's text: the written file holds it.
TEST(W5bKernel, CdaconvConvertsToWord5) {
  const struct {
    std::string source;
    const char* word;  // a word of the source's text
  } cases[] = {
      {std::string(VANDRX_SOURCE_DIR) + "/samples/sample.wp", nullptr},
      {corpus("word5/gsm0320.doc"), "Recommendation"},
      {corpus("wp5/tika-51.wp"), nullptr},
  };
  std::string dir = TEST_F_TempDir();
  ASSERT_FALSE(dir.empty());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    if (!std::filesystem::exists(c.source)) {
      std::printf("skipped %s: not found\n", c.source.c_str());
      continue;
    }
    std::string destination = dir + "/out.w5", messages;
    EXPECT_EQ(cdaconv(c.source, destination, {}, &messages), 0) << messages;
    Bytes written = fileBytes(destination);
    EXPECT_EQ(written.size() % W5PageSize, 0u);
    W5Read r;
    EXPECT_EQ(r.read(written, "out.doc"), 0) << r.recorder.texts();
    W5File f{written};
    EXPECT_GT(f.textLength(), 2u);
    if (c.word) {
      EXPECT_NE(f.text().find(c.word), std::string::npos);
    }
    std::filesystem::remove(destination);
  }
  std::filesystem::remove_all(dir);
}

// A destination that cannot take the bytes ends the conversion with ConvWriteFailed and a non-zero exit.
TEST(W5bKernel, AConversionOntoAFullDeviceFails) {
  std::string dir = TEST_F_TempDir();
  ASSERT_FALSE(dir.empty());
  std::error_code error;
  std::filesystem::create_symlink("/dev/full", dir + "/out.w5", error);
  if (error || !std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  std::string messages;
  EXPECT_EQ(cdaconv(std::string(VANDRX_SOURCE_DIR) + "/samples/sample.wp", dir + "/out.w5", {}, &messages), 1);
  EXPECT_NE(messages.find("Unable to write 128 bytes to file"), std::string::npos) << messages;
  EXPECT_NE(messages.find("ConvWriteFailed"), std::string::npos) << messages;
  std::filesystem::remove_all(dir);
}

// The source and the file written from it through the kernel, both read by the Word 5 reader.
struct KernelTrip {
  W5Read source, written;
  W5Projection before;
  W5File file;
  std::string messages;
  int status = -1;

  KernelTrip(const Bytes& bytes, const std::string& dir, const std::vector<std::string>& options) {
    std::string from = dir + "/source.doc", to = dir + "/written.w5";
    std::ofstream(from, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<std::streamsize>(bytes.size()));
    EXPECT_EQ(source.read(bytes, "source.doc"), 0) << source.recorder.texts();
    status = cdaconv(from, to, options, &messages);
    EXPECT_EQ(written.read(fileBytes(to), "written.doc"), 0) << written.recorder.texts();
    before = W5Projection::of(source.root);
    file = W5File{fileBytes(to)};
  }
  // The writer met a page layout, which it writes as a section table.
  bool pagesLaidOut() const {
    return file.b.size() >= W5PageSize && file.field(W5FibSepPage, 2) != file.field(W5FibSectionPage, 2);
  }
};

// Hidden text reaches the back end only when the front end is asked to hand it out as concealed text.
const std::vector<std::string> keepHidden = {"Hidden CONCEALED"};

// A Word 5 document, through the kernel to Word 5 again, keeps its text, heading levels, fonts, underline,
// hidden text and stops. Differences set aside, as the kernel's tree implies them:
// - paragraph indents and the left margin: the galleys reach 300 points further, which the writer's
//   measures from the page's edge take back, so they are not compared here;
// - stops equal to the regular grid count as none (the stops in force reach every paragraph);
// - auto leading arrives as a fixed leading, keep-with-next is not handed out, and line-number step and
//   distance, column spacing and gutter have no place in the interchange tree: none is compared;
// - capitals arrive upper-cased and small capitals plain;
// - running heads are compared by role and text (the back end gives each page its heads).
// Its text comes back byte for byte: its 542 paragraph marks, its page breaks where they were (a paragraph
// of their own, the start of one or inside one) and its one section. This gave 560 marks, each break
// a paragraph of its own, and two sections, the title page's layout one of its own with the heads
// written again for the next.
TEST(W5bKernel, AWord5DocumentRoundTripsThroughTheKernel) {
  Bytes bytes = fileBytes(corpus("word5/gsm0320.doc"));
  if (bytes.empty()) GTEST_SKIP() << "../shared/corpus/word5/gsm0320.doc not found";
  std::string dir = TEST_F_TempDir();
  ASSERT_FALSE(dir.empty());
  {
    KernelTrip trip(bytes, dir, keepHidden);
    ASSERT_EQ(trip.status, 0) << trip.messages;
    const W5Projection& a = trip.before;
    // What is compared is there to compare.
    std::string all;
    for (const std::string& line : a.body) all += line + "\n";
    for (const char* part : {"level=", "stops=", "underline", "hidden", "Recommendation GSM 03.20", "Courier 16000 bold"})
      EXPECT_NE(all.find(part), std::string::npos) << part;
    EXPECT_GT(a.heads.size(), 0u);
    EXPECT_GT(a.pageBreaks.size(), 0u);
    ASSERT_TRUE(trip.pagesLaidOut()) << "the back end handed out no page layout";
    // A page change or a page break cuts a paragraph in two: paragraphs are compared by their levels and
    // stops, and text runs on across them.
    W5Projection c = W5Projection::of(trip.source.root, false), d = W5Projection::of(trip.written.root, false);
    EXPECT_EQ(W5_F_FirstDifference(c.body, d.body), "");
    EXPECT_EQ(W5_F_HeadsWithoutPages(d.heads), W5_F_HeadsWithoutPages(c.heads));
    EXPECT_EQ(d.sections, 1);
    EXPECT_EQ(d.sections, c.sections);
    EXPECT_EQ(d.pageBreaks, c.pageBreaks);
    W5File source{bytes};
    std::string text = trip.file.text();
    EXPECT_EQ(W5_F_ParagraphMarks(source.text()), 542u);
    EXPECT_EQ(W5_F_ParagraphMarks(text), W5_F_ParagraphMarks(source.text()));
    EXPECT_EQ(W5_F_TextDifference(text, source.text()), "");
  }
  std::filesystem::remove_all(dir);
}

// A document the writer builds: two sections, the first with a header on all pages, a page-number footer
// and a footnote, the second with a header of its own on left pages and a page break, so that it has a
// left page whichever page the back end counts its first one.
Bytes notesHeadsAndSections() {
  W5Write w;
  TreeBuilder t{w.context};
  auto courier = [&](std::initializer_list<CtmNode*> entries) { return t.font("Courier", 12000, t.block(entries)); };
  CtmNode* head = CTM_F_CreateWindow(t.c, t.para({courier({t.text("Running head")})}), 72000, 36000, 33000, 468000, 0, 1, 1);
  CtmNode* pageNumber = CTM_F_CreateVarRef(t.c, nullptr, 0, CtmVarPageNumber, CtmNumArabic, 0);
  CtmNode* footer = CTM_F_CreateWindow(t.c, t.para({courier({pageNumber})}), 300000, 740000, 12000, 48000, 0, 2, 1);
  CtmNode* number = CTM_F_CreateVarRef(t.c, nullptr, 0, CtmVarFootnoteNumber, CtmNumArabic, 0);
  CtmNode* note = CTM_F_CreateFootnote(t.c, t.block({t.para({courier({t.text("The note's text.")})})}));
  CtmNode* body = t.block({t.para({courier({t.text("First section"), number, note, t.text(" goes on.")})}),
                           t.para({courier({t.text("Its second paragraph.")})})});
  CtmNode* page = CTM_F_CreatePageBlock(t.c, body);
  CTM_F_AppendBlock(t.c, page, head);
  CTM_F_AppendBlock(t.c, page, footer);
  CtmNode* one = CTM_F_CreatePageLayout(t.c, t.block({page}), 792000, 612000, 72000, 72000, 648000, 468000);
  CtmNode* leftHead = CTM_F_CreateWindow(t.c, t.para({courier({t.text("Left head")})}), 72000, 36000, 33000, 468000, 0, 1, 3);
  CtmNode* second = CTM_F_CreatePageBlock(t.c, t.block({t.para({courier({t.text("Second section.")})}), t.brk(CtmBrkHardPage),
                                                        t.para({courier({t.text("Its second page.")})})}));
  CTM_F_AppendBlock(t.c, second, leftHead);
  CtmNode* two = CTM_F_CreatePageLayout(t.c, t.block({second}), 792000, 612000, 72000, 72000, 648000, 468000);
  CtmNode* root = t.block({one, two});
  Bytes bytes = w.write(root, "built.w5");
  EXPECT_EQ(w.result, 0) << w.recorder.texts();
  CTM_F_DisposeTree(w.context, root);
  return bytes;
}

// Word 5 to Word 5 through the kernel keeps the text of body and note, the note's place, the running heads,
// the page-number footer, the sections and the page break. Differences set aside: the running heads' page
// kinds (the back end gives each page its heads). This gave a section more, the title page's layout one
// of its own, with a page break less.
TEST(W5bKernel, NotesHeadsAndSectionsRoundTripThroughTheKernel) {
  std::string dir = TEST_F_TempDir();
  ASSERT_FALSE(dir.empty());
  {
    KernelTrip trip(notesHeadsAndSections(), dir, {});
    ASSERT_EQ(trip.status, 0) << trip.messages;
    const W5Projection& a = trip.before;
    // Two sections: this gave three, the reader finding an empty one where the notes' texts began.
    EXPECT_EQ(a.sections, 2);
    // The header and the page-number footer on all pages, each with the reader's first-page copy, and the left head.
    EXPECT_EQ(a.heads.size(), 5u);
    ASSERT_TRUE(trip.pagesLaidOut()) << "the back end handed out no page layout";
    W5Projection c = W5Projection::of(trip.source.root, false), d = W5Projection::of(trip.written.root, false);
    EXPECT_EQ(W5_F_FirstDifference(c.body, d.body), "");
    EXPECT_EQ(W5_F_HeadsWithoutPages(d.heads), W5_F_HeadsWithoutPages(c.heads));
    EXPECT_EQ(d.sections, c.sections);
    EXPECT_EQ(d.pageBreaks, c.pageBreaks);
  }
  std::filesystem::remove_all(dir);
}

// Page breaks of a Word 5 document keep their places through the kernel, which hands each page change
// out between paragraphs: a paragraph of its own, the start of a paragraph, inside one and at its end.
// This gave each of them a paragraph of its own.
TEST(W5bKernel, PageBreaksKeepTheirPlacesThroughTheKernel) {
  Bytes source;
  {
    W5Write w;
    TreeBuilder t{w.context};
    CtmNode* root = CTM_F_CreatePageLayout(
        t.c,
        t.block({t.para({t.text("Own")}), t.para({t.brk(CtmBrkHardPage)}), t.para({t.text("After")}),
                 t.para({t.brk(CtmBrkHardPage), t.text("Start")}), t.para({t.text("In"), t.brk(CtmBrkHardPage), t.text("side")}),
                 t.para({t.text("End"), t.brk(CtmBrkHardPage)}), t.para({t.text("Last")})}),
        792000, 612000, 72000, 72000, 648000, 468000);
    source = w.write(root, "breaks.w5");
    ASSERT_EQ(w.result, 0) << w.recorder.texts();
    CTM_F_DisposeTree(w.context, root);
  }
  std::string text = W5File{source}.text();
  ASSERT_EQ(text, "Own\r\n\x0C\r\nAfter\r\n\x0CStart\r\nIn\x0Cside\r\nEnd\x0C\r\nLast\r\n\x0C");
  std::string dir = TEST_F_TempDir();
  ASSERT_FALSE(dir.empty());
  {
    KernelTrip trip(source, dir, {});
    ASSERT_EQ(trip.status, 0) << trip.messages;
    EXPECT_EQ(W5_F_TextDifference(trip.file.text(), text), "");
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
