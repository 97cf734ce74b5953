// Round trips: trees written by the Word 5 writer and read back by the Word 5 reader keep their content.
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>

#include "tests/support/golden.h"
#include "tests/w5b/w5b_fixture.h"
#include "wp/wpp.h"

using namespace w5w;

namespace {

Bytes fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string corpus(const std::string& part) { return std::string(VANDRX_SOURCE_DIR) + "/../shared/corpus/" + part; }

// The content of a tree as lines: structure nodes as printed, the text with the font and enhancements in
// force. The writer puts DEC technical characters in the font DECtech, which the reader then names: that
// font is not a change of the document's font.
struct Projection {
  std::string out;
  std::string shown;     // the attributes last printed
  std::string lastFont;  // the font of the last leaf

  struct Attributes {
    std::string font;
    std::string enhancements;
  };

  std::string text;  // the text of consecutive Text nodes under the same attributes

  void flush() {
    if (!text.empty()) out += "  " + TEST_F_Quote(text) + "\n";
    text.clear();
  }

  void leaf(const Attributes& a, const CtmNode* n) {
    lastFont = a.font;
    std::string now = a.font + a.enhancements;
    if (now != shown) {
      flush();
      out += "  {" + now + "}\n";
      shown = now;
    }
    // Word font codes that share a name come back as one code: their texts are one text.
    if (n->opcode == CtmOpText) {
      auto* t = static_cast<const CtmText*>(n->object);
      text.append(t->text, static_cast<size_t>(t->length));
      return;
    }
    flush();
    out += "  " + TEST_F_PrintNode(n) + "\n";
  }

  void walk(const CtmNode* n, Attributes a, bool root) {
    for (; n; n = n->subTree) {
      switch (n->opcode) {
        case CtmOpBlock:
          for (int32_t i = 0; i < CTM_F_BlockLength(nullptr, const_cast<CtmNode*>(n)); ++i)
            walk(CTM_F_BlockElement(nullptr, const_cast<CtmNode*>(n), i), a, false);
          continue;
        case CtmOpFont: {
          auto* f = static_cast<const CtmFont*>(n->object);
          // The DEC technical characters stand in the font of the text around them.
          a.font = std::string(f->name ? f->name : "") == "DECtech" ? lastFont : TEST_F_PrintNode(n);
          continue;
        }
        case CtmOpEnhancement: a.enhancements += " " + TEST_F_PrintNode(n); continue;
        case CtmOpTabLayout:
          if (root) continue;
          break;
        case CtmOpText:
        case CtmOpBreak:
        case CtmOpVarRef:
        case CtmOpImage:
        case CtmOpCharSet:
          leaf(a, n);
          continue;
        default: break;
      }
      flush();
      out += TEST_F_PrintNode(n) + "\n";
      shown.clear();
      root = root && n->opcode == CtmOpLanguage;
    }
  }
};

std::string project(const CtmNode* root) {
  Projection p;
  p.walk(root, {}, true);
  p.flush();
  return p.out;
}

// Writes a tree and reads the bytes back; the second tree's text, or "(no tree)".
struct Trip {
  W5Write writer;
  W5Read reader;
  Bytes bytes;
  std::string tree;

  explicit Trip(CtmNode* root, const char* name = "trip.w5") {
    bytes = writer.write(root, name);
    EXPECT_EQ(writer.result, 0) << writer.recorder.texts();
    EXPECT_EQ(reader.read(bytes, "trip.doc"), 0) << reader.recorder.texts();
  }
};

// A document with every kind of content the format keeps, built in code.
CtmNode* richDocument(TreeBuilder& t) {
  CtmNode* number = CTM_F_CreateVarRef(t.c, nullptr, 0, CtmVarFootnoteNumber, CtmNumArabic, 0);
  CtmNode* note = CTM_F_CreateFootnote(t.c, t.block({t.para({t.text("The note.")})}));
  CtmNode* bold = t.font("Times-Roman", 12000, t.block({t.text("Bold "), number, note}), true);
  CtmNode* under = CTM_F_CreateEnhancement(t.c, t.block({t.text("under")}), CtmEnhUnderline);
  auto enhanced = [&](const char* text, int16_t code) { return CTM_F_CreateEnhancement(t.c, t.block({t.text(text)}), code); };
  CtmNode* more = t.font("Helvetica", 10000, t.block({enhanced(" double", CtmEnhDoubleUnderline), enhanced(" struck", CtmEnhStrikeThrough),
                                                     enhanced(" caps", CtmEnhCapitals), enhanced(" small", CtmEnhSmallCapitals),
                                                     enhanced(" up", CtmEnhSuperscript), enhanced(" down", CtmEnhSubscript)}));
  CtmNode* first = t.para({t.font("Helvetica", 10000, t.block({t.text("Plain "), under})), more, bold});
  CtmNode* tabs = CTM_F_CreateTabLayout(t.c, 1, t.block({t.font("Courier", 12000, t.block({t.text("a"), t.brk(CtmBrkTab), t.text("b")}))}), nullptr);
  CTM_F_SetTab(t.c, tabs, 0, 72000, CtmAlignRight, '.');
  CtmNode* second = CTM_F_CreateParagraph(t.c, tabs);
  CtmNode* heading = CTM_F_CreateHeaderLevel(t.c, t.para({t.font("Courier", 12000, t.block({t.text("Heading")}))}), 2);
  CtmNode* head = CTM_F_CreateWindow(t.c, t.para({t.font("Courier", 12000, t.block({t.text("Running head")}))}), 90350,
                                     36000, 33000, 433600, 0, 1, 1);
  CtmNode* page = CTM_F_CreatePageBlock(t.c, t.block({first, second, heading}));
  CTM_F_AppendBlock(t.c, page, head);
  CtmNode* one = CTM_F_CreatePageLayout(t.c, t.block({page}), 792000, 612000, 72000, 72000, 648000, 468000);
  CtmNode* pageNumber = CTM_F_CreateVarRef(t.c, nullptr, 0, CtmVarPageNumber, CtmNumLowerRoman, 0);
  CtmNode* numberWindow = CTM_F_CreateWindow(t.c, t.para({t.font("Courier", 12000, t.block({pageNumber}))}), 500000,
                                             740000, 12000, 48000, 0, 2, 1);
  CtmNode* numbered = CTM_F_CreatePageBlock(t.c, t.block({t.para({t.font("Courier", 12000, t.block({t.text("Left pages")}))})}));
  CTM_F_AppendBlock(t.c, numbered, numberWindow);
  CtmNode* two = CTM_F_CreatePageLayout(t.c, t.block({numbered}), 792000, 612000, 72000, 72000, 648000, 468000);
  static_cast<CtmPageLayout*>(two->object)->pageKind = 3;
  CtmNode* three = CTM_F_CreatePageLayout(
      t.c, t.block({t.para({t.font("Courier", 12000, t.block({t.text("Right pages")}))})}), 792000, 612000, 72000,
      72000, 648000, 468000);
  static_cast<CtmPageLayout*>(three->object)->pageKind = 2;
  return t.block({one, two, three});
}

// What the reader makes of a written document is written and read again to the very same tree.
TEST(W5bRoundTrip, AWrittenDocumentReadsBackToTheSameTree) {
  W5Write w;
  TreeBuilder t{w.context};
  CtmNode* built = richDocument(t);
  Trip first(built);
  CTM_F_DisposeTree(w.context, built);
  ASSERT_NE(first.reader.root, nullptr);
  std::string once = first.reader.tree();
  // The content survives the first trip: text, fonts, the note, the tabs, the heading, the sections.
  for (const char* part : {"Text \"Plain \"", "name=\"Helvetica\"", "Enhancement code=5004", "Enhancement code=5005",
                           "Enhancement code=5006", "Enhancement code=5003", "Enhancement code=5009", "Enhancement code=5008",
                           "Enhancement code=5007", "VarRef standardVariable=1 numberingStyle=2", "name=\"Times-Roman\" flags=bold",
                           "Footnote", "Text \"The note.\"", "TabLayout stops=[72000/1", "HeaderLevel level=2",
                           "Window", "Text \"Running head\"", "pageKind=3", "pageKind=2", "Text \"Right pages\""})
    EXPECT_NE(once.find(part), std::string::npos) << part << "\n" << once;
  // The three sections come back as three: this gave four, the last section ending where the notes'
  // texts began and the reader finding an empty section behind it.
  size_t layouts = 0;
  for (size_t at = once.find("PageLayout"); at != std::string::npos; at = once.find("PageLayout", at + 1)) ++layouts;
  EXPECT_EQ(layouts, 3u);
  EXPECT_EQ(once, TEST_F_Golden("tests/w5b/golden/rich.txt", once));
  Trip second(first.reader.root);
  EXPECT_EQ(second.reader.tree(), once);
}

// Differences a trip implies, each shown on a small tree:
// - continuous and column section starts come back as new pages (the writer's start kinds are 2, 3, 4);
// - characters of the DEC technical set come back in the font DECtech, which the writer sets for them;
// - soft line breaks (7006) and the enhancements the format has no room for (box, overline ...) are dropped;
// - Word font codes are found by name, so codes that share a name (Courier) come back as one.
TEST(W5bRoundTrip, DifferencesATripImplies) {
  W5Write w;
  TreeBuilder t{w.context};
  CtmNode* layout = CTM_F_CreatePageLayout(t.c, t.para({t.font("Courier", 12000, t.block({t.text("a"), t.brk(CtmBrkSoftLine),
      CTM_F_CreateEnhancement(t.c, t.block({t.text("b")}), CtmEnhBox), CTM_F_CreateCharSet(t.c, t.text("q"), CtmCharSetDecTech)}))}),
      792000, 612000, 72000, 72000, 648000, 468000);
  static_cast<CtmPageLayout*>(layout->object)->pageKind = 5;
  Trip trip(layout);
  CTM_F_DisposeTree(w.context, layout);
  std::string tree = trip.reader.tree();
  EXPECT_NE(tree.find("pageKind=1"), std::string::npos) << tree;
  EXPECT_NE(tree.find("Text \"ab\""), std::string::npos) << tree;
  EXPECT_EQ(tree.find("code=5011"), std::string::npos) << tree;
  EXPECT_NE(tree.find("name=\"DECtech\""), std::string::npos) << tree;
}

size_t layouts(const std::string& tree) {
  size_t n = 0;
  for (size_t at = tree.find("PageLayout"); at != std::string::npos; at = tree.find("PageLayout", at + 1)) ++n;
  return n;
}

// The corpus document comes back with its text byte for byte: its 542 paragraph marks, its page breaks
// where they were and its one section. This gave one paragraph mark more, at the end.
TEST(W5bRoundTrip, TheWord5CorpusKeepsItsContent) {
  std::string path = corpus("word5/gsm0320.doc");
  Bytes source = fileBytes(path);
  if (source.empty()) GTEST_SKIP() << "../shared/corpus not found";
  unsigned long live = CDA_F_LiveBlocks();
  {
    W5Read original;
    ASSERT_EQ(original.read(source, "gsm0320.doc"), 0);
    Trip trip(original.root, "gsm0320.w5");
    EXPECT_EQ(project(trip.reader.root), project(original.root));
    std::string text = W5File{trip.bytes}.text(), was = W5File{source}.text();
    EXPECT_EQ(W5_F_ParagraphMarks(was), 542u);
    EXPECT_EQ(W5_F_TextDifference(text, was), "");
    EXPECT_EQ(layouts(trip.reader.tree()), 1u);
  }
  EXPECT_EQ(CDA_F_LiveBlocks(), live);
}

// With a note added, the corpus document still reads back with its one section: this gave two, the
// second from where the note's text began.
TEST(W5bRoundTrip, TheWord5CorpusWithANoteKeepsItsSection) {
  Bytes source = fileBytes(corpus("word5/gsm0320.doc"));
  if (source.empty()) GTEST_SKIP() << "../shared/corpus not found";
  W5Read original;
  ASSERT_EQ(original.read(source, "gsm0320.doc"), 0);
  // The note goes in after the document's first text.
  std::function<CtmNode*(CtmNode*)> firstText = [&](CtmNode* n) -> CtmNode* {
    for (; n; n = n->subTree) {
      if (n->opcode == CtmOpText) return n;
      if (n->opcode == CtmOpBlock)
        for (int32_t i = 0; i < CTM_F_BlockLength(original.context, n); ++i)
          if (CtmNode* found = firstText(CTM_F_BlockElement(original.context, n, i))) return found;
    }
    return nullptr;
  };
  CtmNode* text = firstText(original.root);
  ASSERT_NE(text, nullptr);
  ASSERT_NE(text->superTree, nullptr);
  CnvContext* c = original.context;
  TreeBuilder t{c};
  CTM_F_AppendBlock(c, text->superTree, CTM_F_CreateVarRef(c, nullptr, 0, CtmVarFootnoteNumber, CtmNumArabic, 0));
  CTM_F_AppendBlock(c, text->superTree, CTM_F_CreateFootnote(c, t.block({t.para({t.text("An added note.")})})));
  ASSERT_EQ(layouts(original.tree()), 1u);
  Trip trip(original.root, "gsm0320.w5");
  std::string back = trip.reader.tree();
  EXPECT_EQ(layouts(back), 1u);
  EXPECT_NE(back.find("Text \"An added note.\""), std::string::npos);
}

std::vector<std::string> wordPerfectCorpus() {
  std::vector<std::string> files;
  std::error_code error;
  for (const auto& e : std::filesystem::directory_iterator(corpus("wp5"), error))
    if (e.path().extension() == ".wp") files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

// Every WordPerfect document of the corpus converts, and the Word 5 file reads back with its text.
TEST(W5bRoundTrip, TheWordPerfectCorpusConverts) {
  std::vector<std::string> files = wordPerfectCorpus();
  if (files.empty()) GTEST_SKIP() << "../shared/corpus not found";
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    unsigned long live = CDA_F_LiveBlocks();
    {
      TestContext context;
      CTM_F_Init(context);
      Bytes source = fileBytes(file);
      FILE* f = fmemopen(source.data(), source.size(), "rb");
      CtmNode* root = nullptr;
      ASSERT_EQ(WPP_F_ReadDocument(f, file.c_str(), &root, context), 0);
      std::fclose(f);
      {
        Trip trip(root, "wp.w5");
        EXPECT_NE(trip.reader.root, nullptr);
      }
      CTM_F_DisposeTree(context, root);
      WPP_F_Dispose(context);
      CTM_F_Exit(context);
    }
    EXPECT_EQ(CDA_F_LiveBlocks(), live);
  }
}

}  // namespace
