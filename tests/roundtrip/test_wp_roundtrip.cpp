// Round trip of WordPerfect documents: the tree TALVEN reads (A), and the tree the back end rebuilds from
// the DDIF that TALVEN hands out through the kernel (B), agree in paragraphs, text, fonts, enhancements,
// tabs and breaks, page layouts with their header and footer windows, and footnotes.
#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "allg/cbo.h"
#include "allg/ctm.h"
#include "platform/cda/cda.h"
#include "tests/support/message_recorder.h"
#include "tests/support/tree_print.h"
#include "tests/wp/wp_writer.h"
#include "wp/wpp.h"

namespace {

// What the two trees are compared in, one line per paragraph, text run and break.
//
// Differences the DDIF implies, which the comparison removes:
// - runs: adjacent texts with equal attributes are one run; the DDIF hands out text per attribute change,
//   and the back end joins or splits them where its segments do.
// - enhancements: the set in effect at a run is compared; code 5000 (plain) clears it. The back end puts
//   a 5000 node above every run of rendition 0, which the reader leaves plain.
// - fonts: the font in effect at a run is compared, not where its node stands: the back end puts a Font
//   node above the whole paragraph where all its runs share it.
// - tabs: those in effect at a paragraph's first text, the reader's TabLayout standing inside the
//   paragraph, the back end's above it; and only the stops right of the left margin: stops left of it
//   are not handed out, and a stop at the margin is handed out as one centipoint.
// - paragraphs: alignment, indents and spaces; the leading is recomputed from the sizes of the text and
//   the lines kept together come from the DDIF alignment item, so neither is compared.
// - Language, CharSet and HeaderLevel nodes are not compared: they carry no text attribute of these
//   kinds (the root segment names the first header language, so the root's Language node differs).
// - variable references: page numbers are compared as such; a footnote mark arrives as a reference to
//   the label of its footnote, which no variable of the DDIF resolves, so only its place is compared.
// - page layouts: their measures, orientation, and the role and page kind of their windows are compared;
//   the text area is the body galley's inside its offsets, which the front end draws around it.
// - page breaks: the reader puts one at the start of the paragraph after it, the back end at the end of
//   the paragraph where the page changed; the comparison puts both before the next paragraph.

// Stops at the left margin: the reader's 0, which the DDIF carries as one centipoint (10).
const int32_t atTheMargin = 10;

struct Attributes {
  std::string font = "-";
  std::set<int16_t> enhancements;
  std::string tabs = "-";
};

struct Flattener {
  std::vector<std::string> lines;
  int openParagraph = -1;  // the paragraph whose tabs are those at its first text or break

  void tabsOf(const Attributes& a) {
    if (openParagraph >= 0) lines[static_cast<size_t>(openParagraph)] += " tabs=" + a.tabs;
    openParagraph = -1;
  }
  std::string runText, runAttributes;

  void flush() {
    if (!runText.empty()) lines.push_back("  " + TEST_F_Quote(runText) + " " + runAttributes);
    runText.clear();
    runAttributes.clear();
  }
  static std::string describe(const Attributes& a) {
    std::string s = "font=" + a.font + " enh=";
    for (int16_t e : a.enhancements) s += std::to_string(e) + ",";
    return s;
  }
  void text(const CtmNode* node, const Attributes& a) {
    auto* t = static_cast<const CtmText*>(node->object);
    std::string attributes = describe(a);
    if (attributes != runAttributes) flush();
    runAttributes = attributes;
    if (t && t->text) runText.append(t->text, static_cast<size_t>(t->length));
  }
  void walk(const CtmNode* node, Attributes a) {
    if (!node) return;
    switch (node->opcode) {
      case CtmOpPageLayout: {
        flush();
        auto* p = static_cast<const CtmPageLayout*>(node->object);
        lines.push_back("PageLayout height=" + std::to_string(p->pageHeight) + " width=" + std::to_string(p->pageWidth) +
                        " left=" + std::to_string(p->leftMargin) + " top=" + std::to_string(p->topMargin) +
                        " textWidth=" + std::to_string(p->textWidth) + " textHeight=" + std::to_string(p->textHeight) +
                        " orientation=" + std::to_string(p->orientation));
        break;
      }
      case CtmOpWindow: {
        flush();
        auto* w = static_cast<const CtmWindow*>(node->object);
        lines.push_back("Window role=" + std::to_string(w->role) + " pageKind=" + std::to_string(w->pageKind));
        break;
      }
      case CtmOpFont: {
        auto* f = static_cast<const CtmFont*>(node->object);
        a.font = std::string(f->name ? f->name : "") + "/" + std::to_string(f->size) + ((f->flags & CtmFontBold) ? "/b" : "") +
                 ((f->flags & CtmFontItalic) ? "/i" : "");
        break;
      }
      case CtmOpEnhancement: {
        int16_t code = static_cast<const CtmEnhancement*>(node->object)->code;
        if (code == CtmEnhPlain)
          a.enhancements.clear();
        else
          a.enhancements.insert(code);
        break;
      }
      case CtmOpTabLayout: {
        auto* t = static_cast<const CtmTabLayout*>(node->object);
        a.tabs.clear();
        for (int32_t i = 0; i < t->count; ++i)
          if (t->stops[i].position > atTheMargin)
            a.tabs += std::to_string(t->stops[i].position) + "/" + std::to_string(t->stops[i].alignment) + " ";
        break;
      }
      case CtmOpParagraph: {
        flush();
        auto* p = static_cast<const CtmParagraph*>(node->object);
        lines.push_back("Paragraph alignment=" + std::to_string(p->alignment) + " left=" + std::to_string(p->leftIndent) +
                        " first=" + std::to_string(p->firstIndent) + " right=" + std::to_string(p->rightIndent) +
                        " before=" + std::to_string(p->spaceBefore) + " after=" + std::to_string(p->spaceAfter));
        openParagraph = static_cast<int>(lines.size()) - 1;
        break;
      }
      case CtmOpText:
        tabsOf(a);
        text(node, a);
        break;
      case CtmOpBreak:
        tabsOf(a);
        flush();
        lines.push_back("  Break " + std::to_string(static_cast<const CtmBreak*>(node->object)->code));
        break;
      case CtmOpFootnote:
        flush();
        lines.push_back("Footnote");
        break;
      case CtmOpTable:
        flush();
        lines.push_back("Table");
        break;
      case CtmOpCell: {
        flush();
        auto* c = static_cast<const CtmCell*>(node->object);
        lines.push_back("Cell row=" + std::to_string(c->row) + " column=" + std::to_string(c->column));
        break;
      }
      case CtmOpVarRef: {
        flush();
        auto* v = static_cast<const CtmVarRef*>(node->object);
        lines.push_back(v->standardVariable == CtmVarPageNumber ? "  VarRef page" : "  VarRef");
        break;
      }
      default: break;
    }
    if (node->opcode == CtmOpBlock) {
      auto* block = static_cast<const CtmBlock*>(node->object);
      for (const CtmEntry* e = block ? block->head : nullptr; e; e = e->next) walk(e->node, a);
    }
    walk(node->subTree, a);
    if (node->opcode == CtmOpParagraph || node->opcode == CtmOpFootnote || node->opcode == CtmOpWindow) flush();
  }
};

std::vector<std::string> flatten(const CtmNode* root) {
  Flattener f;
  f.walk(root, Attributes{});
  f.flush();
  // A page break that opens a paragraph stands before it, as one that ends the paragraph before does.
  for (size_t i = 1; i < f.lines.size(); ++i)
    if ((f.lines[i] == "  Break 7000" || f.lines[i] == "  Break 7001") && f.lines[i - 1].rfind("Paragraph ", 0) == 0)
      std::swap(f.lines[i], f.lines[i - 1]);
  return f.lines;
}

// Dump A: the tree the reader builds.
std::vector<std::string> readerTree(const std::string& path) {
  TestContext context;
  CTM_F_Init(context);
  CtmNode* root = nullptr;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return {};
  WPP_F_ReadDocument(f, path.c_str(), &root, context);
  std::fclose(f);
  std::vector<std::string> lines = flatten(root);
  if (root) CTM_F_DisposeTree(context, root);
  WPP_F_Dispose(context);
  CTM_F_Exit(context);
  return lines;
}

// Dump B: the tree the back end rebuilds, caught by a write callback in this program.
std::vector<std::string> rebuilt;
int16_t catchTree(FILE*, const char*, CtmNode** root, CnvContext*) {
  rebuilt = flatten(root ? *root : nullptr);
  return 0;
}
}  // namespace

#include "ddif/ddp.h"
#include "tests/doubles/doubles.h"

namespace {

unsigned long failAt = 0;       // the allocation of the back end that fails, 0 for none
CdaStatus backEndStatus = 0;

CdaStatus relay(const uint32_t* one, const ItemListEntry* items, void*, const uint32_t* kernelContext, void*) {
  CDA_F_FailAllocation(failAt);
  backEndStatus = DDP_F_Convert(one, items, kernelContext, catchTree, "WORDP", ".wp", WriteBinary);
  CDA_F_FailAllocation(0);
  return backEndStatus;
}

// A WordPerfect document begins with the byte 0xFF and "WPC"; other files beside them are passed over.
bool isWordPerfect(const std::string& path) {
  unsigned char head[4] = {0, 0, 0, 0};
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  size_t n = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  return n == sizeof head && head[0] == 0xFF && head[1] == 'W' && head[2] == 'P' && head[3] == 'C';
}

// The documents to run: the bundled sample and, when it is there, the WordPerfect corpus.
std::vector<std::string> documents(bool* haveCorpus) {
  std::vector<std::string> files = {std::string(VANDRX_SOURCE_DIR) + "/samples/sample.wp"};
  std::string dir = std::string(VANDRX_SOURCE_DIR) + "/../shared/corpus/wp5";
  DIR* d = opendir(dir.c_str());
  *haveCorpus = d != nullptr;
  if (!d) return files;
  std::vector<std::string> found;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name[0] != '.' && isWordPerfect(dir + "/" + name)) found.push_back(dir + "/" + name);
  }
  closedir(d);
  std::sort(found.begin(), found.end());
  files.insert(files.end(), found.begin(), found.end());
  return files;
}

struct RoundTrip : ::testing::Test {
  std::string dir;
  MessageRecorder boxes;
  void SetUp() override {
    dir = TEST_F_TempDir();
    ASSERT_FALSE(dir.empty());
    setenv("CDA_LIBRARY_PATH", VANDRX_LIBRARY_DIR, 1);
    RELAYBE_F_SetRoutine(relay);
    failAt = 0;
  }
  void TearDown() override {
    RELAYBE_F_SetRoutine(nullptr);
    CDA_F_FailAllocation(0);
    std::filesystem::remove_all(dir);
  }
  CdaStatus run(const std::string& file) {
    rebuilt.clear();
    backEndStatus = 0;
    CdaRun r;
    r.frontEnd = "TALVEN";
    r.backEnd = "RELAYBE";
    r.input = file;
    r.output = dir + "/out.wp";
    std::string error;
    CDA_F_Convert(r, &error);
    return backEndStatus;
  }
};

std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

TEST_F(RoundTrip, TheRebuiltTreeAgreesWithTheReadOne) {
  bool haveCorpus = false;
  for (const std::string& file : documents(&haveCorpus)) {
    SCOPED_TRACE(file);
    unsigned long before = CDA_F_LiveBlocks();
    std::vector<std::string> a = readerTree(file);
    ASSERT_EQ(run(file), ConvNormal);
    EXPECT_EQ(joined(rebuilt), joined(a));
    EXPECT_EQ(CDA_F_LiveBlocks(), before);
  }
  if (!haveCorpus) GTEST_SKIP() << "no corpus at ../shared/corpus/wp5: only the bundled sample ran";
}

// The corpus holds no headers, footers or footnotes: documents built here have them, with page breaks
// and more than one page layout.
TEST_F(RoundTrip, BuiltDocumentsWithHeadsNotesAndPages) {
  using namespace wpw;
  struct Case {
    const char* name;
    Bytes body;
  };
  const Case cases[] = {
      {"a header and a footer on every page, two footnotes, a page number",
       cat({headerFooter(0, 1, 600, cat({text("Head "), pageNumber()})), headerFooter(2, 1, 600, text("Foot")),
            text("First"), footnote(text("Note one")), text(" text"), footnote(text("Note two")), text("."),
            hardReturn()})},
      {"hard page breaks within one page layout",
       cat({headerFooter(0, 1, 600, text("Head")), text("one"), hardReturn(), byte(0x0C), text("two"), hardReturn(),
            byte(0x0C), text("three"), hardReturn()})},
      {"a second page layout after a hard page break",
       cat({headerFooter(2, 1, 600, text("Foot")), text("portrait"), hardReturn(), byte(0x0C), paperForm(15840, 12240, 1),
            text("landscape"), hardReturn()})},
      {"headers of odd and of even pages",
       cat({headerFooter(0, 2, 600, text("Odd head")), headerFooter(1, 4, 600, text("Even head")), text("one"),
            hardReturn(), byte(0x0C), text("two"), hardReturn()})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = dir + "/built.wp";
    Bytes bytes = document(c.body).bytes();
    FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    unsigned long before = CDA_F_LiveBlocks();
    std::vector<std::string> a = readerTree(file);
    ASSERT_EQ(run(file), ConvNormal);
    EXPECT_EQ(joined(rebuilt), joined(a));
    EXPECT_EQ(CDA_F_LiveBlocks(), before);
  }
}

}  // namespace

namespace {

// Every allocation from the back end's entry on failing in turn, over the whole run of the sample: before
// the recovery point is armed the run answers ConvNoMemory, after it ConvAborted; an allocation of the
// front end's pull fails the pull with the front end's status. Nothing crashes and no block is left.
void everyAllocationFailingInTurn(RoundTrip& t, const std::string& sample, MessageRecorder& boxes) {
  unsigned long before = CDA_F_LiveBlocks();
  int noMemory = 0, aborted = 0, normalInARow = 0;
  bool abortedSeen = false;
  for (unsigned long nth = 1; normalInARow < 200; ++nth) {
    SCOPED_TRACE("allocation " + std::to_string(nth));
    failAt = nth;
    CdaStatus status = t.run(sample);
    normalInARow = status == ConvNormal ? normalInARow + 1 : 0;
    if (status == ConvNoMemory) {
      ++noMemory;
      EXPECT_FALSE(abortedSeen) << "no memory only before the recovery point";
    }
    if (status == ConvAborted) {
      ++aborted;
      abortedSeen = true;
    }
    // Checked run by run, so that one leak is reported once.
    EXPECT_EQ(CDA_F_LiveBlocks(), before);
    before = CDA_F_LiveBlocks();
    boxes.clear();
  }
  EXPECT_GE(noMemory, 3);
  EXPECT_GE(aborted, 50);
}

TEST_F(RoundTrip, EveryAllocationOfTheBackEndRunFailingInTurn) {
  everyAllocationFailingInTurn(*this, std::string(VANDRX_SOURCE_DIR) + "/samples/sample.wp", boxes);
}

// The same over a document with a header and a footer, footnotes, page breaks and two page layouts, so
// that the page layouts, their instances, windows and joined pages meet every failure too.
TEST_F(RoundTrip, EveryAllocationFailingInTurnWithPages) {
  using namespace wpw;
  Bytes body = cat({headerFooter(0, 2, 600, cat({text("Odd "), pageNumber()})), headerFooter(1, 4, 600, text("Even")),
                    headerFooter(2, 1, 600, text("Foot")), text("one"), footnote(text("Note")), hardReturn(), byte(0x0C),
                    text("two"), hardReturn(), byte(0x0C), paperForm(15840, 12240, 1), text("three"), hardReturn()});
  std::string file = dir + "/pages.wp";
  Bytes bytes = document(body).bytes();
  FILE* f = std::fopen(file.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  everyAllocationFailingInTurn(*this, file, boxes);
}

}  // namespace
