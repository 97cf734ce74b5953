// Tests of the Word 5 reader's entry: refused files, files read after a message, the font map and the languages.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tests/w5/w5_cases.h"
#include "tests/w5/w5_fixture.h"

using namespace w5w;

namespace {

// A refusal means SevError, no tree, exactly one message, and no block left over once the reader
// is gone.
TEST(W5Refusal, EachDamagedOrForeignFileIsRefused) {
  for (const Refusal& c : refusals()) {
    SCOPED_TRACE(c.name);
    unsigned long live = CDA_F_LiveBlocks();
    {
      W5Read r;
      EXPECT_EQ(r.read(c.bytes), SevError);
      EXPECT_EQ(r.root, nullptr);
      EXPECT_EQ(r.recorder.texts(), "ZENT:" + c.message + "\n");
    }
    EXPECT_EQ(CDA_F_LiveBlocks(), live);
  }
}

// A file that ends before its text does is refused; one cut after its text is read (see W5Damage).
TEST(W5Refusal, AFileCutInsideItsTextIsRefused) {
  Doc d = plainDoc();
  d.body = text(std::string(300, 'x') + "\r\n");
  Bytes b = d.bytes();
  W5Read r;
  EXPECT_EQ(r.read(cut(b, W5TextOrigin + 200)), SevError);
  // With position 0, rfind can match only at the start, so further messages may follow this one,
  // unlike in the test above.
  EXPECT_EQ(r.recorder.texts().rfind("ZENT:E:DOCNOTREAD, only 200 bytes read from document \"test.doc\"\n", 0), 0u)
      << r.recorder.texts();
}

// The paragraphs of a printed tree as the damage table writes them.
std::string keptText(const std::string& tree) {
  // Paragraphs are joined by |, a centred one starts with =, and each bold text stands between
  // asterisks: a plain Hello and a centred bold World give Hello|=*World*.
  std::string kept;
  std::vector<std::pair<size_t, bool>> fonts;  // indent and bold flag of the Font nodes above the line
  bool first = true;
  std::istringstream lines(tree);
  for (std::string line; std::getline(lines, line);) {
    // The indent is the node's depth. Fonts at the same or a deeper indent cannot enclose this
    // line and are dropped next, which leaves the innermost enclosing font at the back.
    size_t indent = line.find_first_not_of(' ');
    while (!fonts.empty() && fonts.back().first >= indent) fonts.pop_back();
    std::string node = line.substr(indent);
    if (node[0] == '[') node = node.substr(node.find("] ") + 2);
    if (node.rfind("Paragraph ", 0) == 0) {
      // A flag is needed instead of kept.empty(), because an empty first paragraph adds nothing
      // yet still needs a bar after it: empty, then B, gives |B.
      kept += first ? "" : "|";
      first = false;
      if (node.find(" alignment=" + std::to_string(CtmAlignCentred)) != std::string::npos) kept += "=";
    } else if (node.rfind("Font ", 0) == 0) {
      // The search for bold starts at the flags, so a font name containing the word does not
      // count. Fonts that are not bold are pushed too, as they override a bold one further out.
      size_t flags = node.find(" flags=");
      fonts.push_back({indent, flags != std::string::npos && node.find("bold", flags) != std::string::npos});
    } else if (node.rfind("Text \"", 0) == 0) {
      // Cutting at the last quote keeps quotes inside the text. In Text "World" that quote is at
      // 11, so 11 - 6 = 5 characters are taken.
      std::string t = node.substr(6, node.rfind('"') - 6);
      kept += !fonts.empty() && fonts.back().second ? "*" + t + "*" : t;
    }
  }
  return kept;
}

TEST(W5Damage, KeptText) {
  // Undamaged, the documents of the table read as this.
  EXPECT_EQ(keptText(W5Read().tree()), "");
  {
    W5Read r;
    ASSERT_EQ(r.read(formattedDoc().bytes()), 0);
    EXPECT_EQ(keptText(r.tree()), "Hello|=*World*");
  }
  W5Read r;
  ASSERT_EQ(r.read(pagedDoc().bytes()), 0);
  EXPECT_EQ(keptText(r.tree()), pagedKept({}, {}));
}

// Unlike a refused file, a damaged one returns 0 and keeps a tree. The messages are compared as
// one string, so their number and order count too.
TEST(W5Damage, EachDamagedDocumentIsReadWithAWarning) {
  for (const Damage& c : damages()) {
    SCOPED_TRACE(c.name);
    unsigned long live = CDA_F_LiveBlocks();
    {
      W5Read r;
      EXPECT_EQ(r.read(c.bytes), 0) << r.recorder.texts();
      std::string messages;
      for (const std::string& m : c.messages) messages += "ZENT:" + m + "\n";
      EXPECT_EQ(r.recorder.texts(), messages);
      EXPECT_EQ(keptText(r.tree()), c.kept);
    }
    EXPECT_EQ(CDA_F_LiveBlocks(), live);
  }
}

TEST(W5Read, OlderVersionsAreReadAfterAMessage) {
  for (uint8_t version : {0, 2}) {
    SCOPED_TRACE(version);
    Doc d = plainDoc();
    d.version = version;
    W5Read r;
    EXPECT_EQ(r.read(d.bytes()), 0);
    EXPECT_EQ(r.recorder.texts(),
              "ZENT:I:DOCISOLD, file test.doc has been created by an MS-Word version prior to 5.0\n");
    EXPECT_NE(r.tree().find("Text \"World\""), std::string::npos);
  }
}

// A Word 4 file that then fails a check is refused like any damaged file.
TEST(W5Read, AnOlderVersionThatFailsACheckIsRefused) {
  Doc d = plainDoc();
  d.version = 2;
  Bytes b = d.bytes();
  // Patched into the finished bytes, so only the count is off and the rest of the file stays as
  // built.
  put(b, pageOffset(d.sectionPage) + W5SetbCount, 1000, 2);
  W5Read r;
  EXPECT_EQ(r.read(b), SevError);
  EXPECT_EQ(r.recorder.texts(),
            "ZENT:I:DOCISOLD, file test.doc has been created by an MS-Word version prior to 5.0\n"
            "ZENT:E:STRUCNOTREAD, could not read structure SETB from file test.doc\n");
}

// ---- Font map ----

struct TempFile {
  std::string path;
  TempFile(const std::string& dir, const std::string& name, const std::string& content) : path(dir + "/" + name) {
    // The stream is a temporary that dies with this statement, so the content is written and the
    // file closed before a reader opens it.
    std::ofstream(path) << content;
  }
  // The object must outlive the read, and must not be copied, since the copy's end would delete
  // the file too.
  ~TempFile() { std::remove(path.c_str()); }
};

// A document whose three runs use the font codes 24, 0 and 8.
Doc fontDoc() {
  Doc d;
  d.body = text("abc\r\n");
  d.chars = {{1, chp({{W5ChpStyle, style(false, false, 24), 1}}), false},
             {1, chp({{W5ChpStyle, style(false, false, 0), 1}}), false},
             {3, chp({{W5ChpStyle, style(false, false, 8), 1}}), false}};
  return d;
}

// The font names of the tree's Font nodes, in order.
std::string fontNames(const std::string& tree) {
  std::string names;
  // Matches the word anywhere in the printed tree, document text included, so it suits only
  // documents like fontDoc, whose text is just abc.
  for (size_t at = tree.find("Font "); at != std::string::npos; at = tree.find("Font ", at + 1)) {
    size_t name = tree.find("name=\"", at) + 6;
    names += tree.substr(name, tree.find('"', name) - name) + ";";
  }
  return names;
}

TEST(W5FontMap, Lines) {
  struct Case {
    const char* name;
    const char* file;  // null: no font map file
    const char* fonts;
    const char* messages;
  };
  // The fonts are those of codes 24, 0 and 8 in turn, and a code the file leaves out keeps its
  // built-in font: the map with the equals signs sets 24 and 0, while 8 stays Helvetica. Entries
  // end at a newline or semicolon.
  const Case cases[] = {
      {"the built-in map", nullptr, "Times-Roman;Courier;Helvetica;", ""},
      {"a Word name with a comment", "Roman_I Palatino ! the book face\n", "Palatino;Courier;Helvetica;", ""},
      {"a code and an equals sign", "24=Helvetica\r\n0 = Times-Roman", "Helvetica;Times-Roman;Helvetica;", ""},
      {"an unknown Word font", "Roman_Z Palatino;-3 Bookman;64 Bookman", "Times-Roman;Courier;Helvetica;",
       "ZENT:W:NOTWORDFNT, unknown MS-Word font name or number: \"Roman_Z\" encountered\n"
       "ZENT:W:NOTWORDFNT, unknown MS-Word font name or number: \"-3\" encountered\n"
       "ZENT:W:NOTWORDFNT, unknown MS-Word font name or number: \"64\" encountered\n"},
      // The entry becomes empty, and its runs print in Courier.
      {"an unknown PostScript font", "24 Arial-Narrow", "Courier;Courier;Helvetica;",
       "ZENT:W:NOTPSFNT, unknown PostScript font name: \"Arial-Narrow\" encountered\n"},
      {"a Word font alone takes the last name", "8 Palatino;24;0", "Palatino;Palatino;Palatino;", ""},
      {"comments and empty lines", "!all comment\n\n;;  ;\r\n", "Times-Roman;Courier;Helvetica;", ""},
  };
  std::string dir = TEST_F_TempDir();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TempFile> map;
    // Deleted again at the end of the iteration, so no case sees another's map.
    if (c.file) map = std::make_unique<TempFile>(dir, "VNDRW5DD.Fnt", c.file);
    W5Read r;
    // No option names the map here: the reader is given the directory only through this source
    // path.
    std::string source = dir + "/doc.doc";
    ASSERT_EQ(r.read(fontDoc().bytes(), source.c_str()), 0) << r.recorder.texts();
    EXPECT_EQ(fontNames(r.tree()), c.fonts);
    std::string messages = c.file ? "ZENT:I:USFNTOPT, using font map: \"VNDRW5DD.Fnt\"\n" : "";
    EXPECT_EQ(r.recorder.texts(), messages + c.messages);
  }
  // A directory can be removed only when empty, so the map files must be gone first; each went
  // with its iteration.
  std::remove(dir.c_str());
}

TEST(W5FontMap, TheOptionNamesTheFile) {
  std::string dir = TEST_F_TempDir();
  TempFile map(dir, "mine.fnt", "Roman_I Bookman");
  W5Read r({"FontMapFile " + map.path});
  ASSERT_EQ(r.read(fontDoc().bytes()), 0);
  EXPECT_EQ(fontNames(r.tree()), "Bookman;Courier;Helvetica;");
  EXPECT_EQ(r.recorder.texts(), "ZENT:I:USFNTOPT, using font map: \"" + map.path + "\"\n");
  std::remove(dir.c_str());
}

// ---- Languages ----

TEST(W5Languages, ByExtensionAndOptions) {
  struct Case {
    const char* name;
    const char* source;
    std::vector<std::string> options;
    const char* root;  // the root's line
    int32_t pageHeight;  // of the default SEP chosen by the application language
    const char* messages;
  };
  const char* german = "Language code=8000 label=\"Hier jeht's los, wah?\"";
  const char* american = "Language code=8003 label=\"Hier jeht's los, wah?\"";
  // ApplLanguage changes both the root's code and the page height, DocLanguage only the code:
  // French on a .txt file gives 8006 with the German height, 16839 * 50 = 841950. An unknown name
  // leaves the extension's choice and adds a warning.
  const Case cases[] = {
      {"a .txt file is German", "doc.txt", {}, german, 16839 * 50, ""},
      {"the extension in any case", "DOC.TXT", {}, german, 16839 * 50, ""},
      {"a .doc file is American English", "doc.doc", {}, american, 15899 * 50, ""},
      {"the application language", "doc.doc", {"ApplLanguage de"}, german, 16839 * 50, ""},
      {"the document language apart", "doc.txt", {"DocLanguage French"}, "Language code=8006 label=\"Hier jeht's los, wah?\"",
       16839 * 50, ""},
      {"an unknown document language", "doc.doc", {"DocLanguage Klingon"}, american, 15899 * 50,
       "ZENT:W:WRNGLANGCOD, wrong language code value \"Klingon\"\n"},
      {"an unknown application language", "doc.txt", {"ApplLanguage Klingon"}, german, 16839 * 50,
       "ZENT:W:WRNGLANGCOD, wrong language code value \"Klingon\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Doc d = plainDoc();
    // A section of its own could bring a page height with it and hide the effect of the language.
    d.sections = {};  // the default SEP
    W5Read r(c.options);
    // ASSERT, because a refused file leaves root null and the lines below follow it.
    ASSERT_EQ(r.read(d.bytes(), c.source), 0) << r.recorder.texts();
    EXPECT_EQ(TEST_F_PrintNode(r.root), c.root);
    // The page layout hangs two levels below the root. The cast is unchecked, so this line has to
    // follow a change in the tree's shape.
    auto* page = static_cast<CtmPageLayout*>(r.root->subTree->subTree->object);
    EXPECT_EQ(page->pageHeight, c.pageHeight);
    EXPECT_EQ(r.recorder.texts(), c.messages);
  }
}

TEST(W5Languages, DecimalSeparators) {
  struct Case {
    int16_t language;
    const char* separator;
  };
  // The rows past 8017 read ".", as does a code outside the table.
  const Case cases[] = {{8000, ","}, {8001, "."}, {8003, "."}, {8006, ","}, {8017, "."}, {8018, "."},
                        {8026, "."}, {7999, "."}, {CtmMissing16, "."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    TestContext context;
    W5pState state{};
    state.docLanguage = c.language;
    context->readerState = &state;
    EXPECT_STREQ(W5P_F_DecimalChar(context), c.separator);
    // The state is declared after the context and so is destroyed first; without this the context
    // would hold a dangling pointer while it is torn down.
    context->readerState = nullptr;
  }
}

}  // namespace
