// Small documents whose text used to change on the way through the Word 5 writer: page breaks, named
// variables, sections and notes. Each is checked on the written bytes, in wps2text (libwps-tools) and
// read back by the Word 5 reader.
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "tests/support/command.h"
#include "tests/w5b/w5b_fixture.h"

using namespace w5w;

namespace {

using Build = std::function<CtmNode*(TreeBuilder&)>;

// A paragraph as the back end hands out the parts of one it cut at a page change.
CtmNode* cut(CtmNode* paragraph, uint16_t sides) {
  static_cast<CtmParagraph*>(paragraph->object)->flags |= sides;
  return paragraph;
}

CtmNode* letterPage(TreeBuilder& t, CtmNode* content) {
  return CTM_F_CreatePageLayout(t.c, content, 792000, 612000, 72000, 72000, 648000, 468000);
}

CtmNode* footnote(TreeBuilder& t, const char* text) {
  return t.block({CTM_F_CreateVarRef(t.c, nullptr, 0, CtmVarFootnoteNumber, CtmNumArabic, 0),
                  CTM_F_CreateFootnote(t.c, t.block({t.para({t.text(text)})}))});
}

CtmNode* head(TreeBuilder& t, CtmNode* content, int16_t pageKind) {
  return CTM_F_CreateWindow(t.c, content, 72000, 36000, 33000, 468000, 0, 1, pageKind);
}

// A first page that leads on into the next layout, as the back end hands it out: a layout of its own with
// a blank first-page head and the next layout's head for all other pages, then that next layout.
CtmNode* firstPageAndNext(TreeBuilder& t, const char* nextHead) {
  CtmNode* first = CTM_F_CreatePageBlock(t.c, t.block({t.para({t.text("Title")})}));
  CTM_F_AppendBlock(t.c, first, head(t, nullptr, 4));
  CTM_F_AppendBlock(t.c, first, head(t, t.para({t.text("Head")}), 1));
  CtmNode* next = CTM_F_CreatePageBlock(t.c, t.block({cut(t.para({t.text("Body")}), CtmParaCutBefore)}));
  CTM_F_AppendBlock(t.c, next, head(t, t.para({t.text(nextHead)}), 1));
  return t.block({letterPage(t, first), letterPage(t, next)});
}

// What the reader made of the file, in short: "§" per section, "¶" ending each paragraph, "<page>" for a
// page break, "[var N]" for a variable, a note's text in braces, a head's in angle brackets.
struct Shape {
  std::string out;
  void walk(const CtmNode* n) {
    for (; n; n = n->subTree) {
      switch (n->opcode) {
        case CtmOpBlock:
          for (int32_t i = 0; i < CTM_F_BlockLength(nullptr, const_cast<CtmNode*>(n)); ++i)
            walk(CTM_F_BlockElement(nullptr, const_cast<CtmNode*>(n), i));
          break;
        case CtmOpPageLayout: out += "§"; break;
        case CtmOpParagraph:
          walk(n->subTree);
          out += "¶";
          return;
        case CtmOpText: {
          auto* t = static_cast<const CtmText*>(n->object);
          out.append(t->text, static_cast<size_t>(t->length));
          break;
        }
        case CtmOpBreak:
          if (static_cast<const CtmBreak*>(n->object)->code == CtmBrkHardPage) out += "<page>";
          break;
        case CtmOpVarRef: out += "[var " + std::to_string(static_cast<const CtmVarRef*>(n->object)->standardVariable) + "]"; break;
        case CtmOpFootnote:
          out += "{";
          walk(n->subTree);
          out += "}";
          return;
        case CtmOpWindow:
          out += "<";
          walk(n->subTree);
          out += ">";
          return;
        default: break;
      }
    }
  }
};

struct Case {
  const char* name;
  Build build;
  std::string text;   // the file's text
  const char* was;    // what the writer made of it before
  std::string shown;  // what wps2text shows
  std::string back;   // the reader's tree, as a Shape
};

// What wps2text shows of the bytes, written to a directory of the case's own.
std::string wps2text(const Bytes& bytes) {
  std::string dir = TEST_F_TempDir();
  std::string path = dir + "/case.w5";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  std::string shown = TEST_F_Output("wps2text '" + path + "' 2>&1");
  std::filesystem::remove_all(dir);
  return shown;
}

void runCases(const std::vector<Case>& cases, const std::function<void(const Case&, const W5File&)>& more = {}) {
  bool oracle = TEST_F_Installed("wps2text");
  if (!oracle) std::printf("wps2text (libwps-tools) is not installed: its checks are skipped\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " (before: " + c.was + ")");
    W5Write w;
    TreeBuilder t{w.context};
    CtmNode* root = c.build(t);
    Bytes bytes = w.write(root);
    CTM_F_DisposeTree(w.context, root);
    ASSERT_EQ(w.result, 0) << w.recorder.texts();
    W5File file{bytes};
    EXPECT_EQ(TEST_F_Quote(file.text()), TEST_F_Quote(c.text));
    if (oracle) {
      EXPECT_EQ(wps2text(bytes), c.shown);
    }
    W5Read r;
    ASSERT_EQ(r.read(bytes), 0) << r.recorder.texts();
    Shape shape;
    shape.walk(r.root);
    EXPECT_EQ(shape.out, c.back) << r.tree();
    if (more) more(c, file);
  }
}

// A page break stays where the source had it; the back end hands a page change between paragraphs, and
// marks the paragraph parts it cut there.
TEST(W5bFidelity, PageBreaksStayWhereTheSourceHadThem) {
  runCases({
      {"a paragraph of its own",
       [](TreeBuilder& t) { return t.block({t.para({t.text("a")}), t.brk(CtmBrkHardPage), t.para({t.text("b")})}); },
       "a\r\n\x0C\r\nb\r\n", "the same", "a\n\nb\n", "§a¶<page>¶b¶"},
      {"the start of a paragraph",
       [](TreeBuilder& t) {
         return t.block({t.para({t.text("a")}), t.brk(CtmBrkHardPage), cut(t.para({t.text("b")}), CtmParaCutBefore)});
       },
       "a\r\n\x0C" "b\r\n", "a paragraph of its own, a\\r\\n\\x0C\\r\\nb", "a\nb\n", "§a¶<page>b¶"},
      {"inside a paragraph",
       [](TreeBuilder& t) {
         return t.block({cut(t.para({t.text("a")}), CtmParaCutAfter), t.brk(CtmBrkHardPage),
                         cut(t.para({t.text("b")}), CtmParaCutBefore)});
       },
       "a\x0C" "b\r\n", "a paragraph of its own, a\\r\\n\\x0C\\r\\nb", "a\nb\n", "§a<page>b¶"},
      {"the end of a paragraph",
       [](TreeBuilder& t) {
         return t.block({cut(t.para({t.text("a")}), CtmParaCutAfter), t.brk(CtmBrkHardPage), t.para({t.text("b")})});
       },
       "a\x0C\r\nb\r\n", "a paragraph of its own, a\\r\\n\\x0C\\r\\nb", "a\n\nb\n", "§a<page>¶b¶"},
      {"a heading cut in two is one heading, counted once",
       [](TreeBuilder& t) {
         auto number = [&] { return CTM_F_CreateVarRef(t.c, nullptr, 0, CtmVarHeaderLevelNumber, CtmNumArabic, 0); };
         return t.block({CTM_F_CreateHeaderLevel(t.c, cut(t.para({number(), t.text(" a")}), CtmParaCutAfter), 1),
                         t.brk(CtmBrkHardPage),
                         CTM_F_CreateHeaderLevel(t.c, cut(t.para({t.text("b")}), CtmParaCutBefore), 1),
                         CTM_F_CreateHeaderLevel(t.c, t.para({number(), t.text(" c")}), 1)});
       },
       "1 a\x0C" "b\r\n2 c\r\n", "1 a\\r\\n\\x0C\\r\\nb\\r\\n3 c", "1 a\nb\n2 c\n", "§1 a<page>b¶2 c¶"},
      {"the empty last paragraph is the one the section mark ends",
       [](TreeBuilder& t) { return letterPage(t, t.block({t.para({t.text("a")}), CTM_F_CreateParagraph(t.c, CTM_F_CreateEmpty(t.c))})); },
       "a\r\n\x0C", "a\\r\\n\\r\\n\\x0C, an empty paragraph more each trip", "a\n", "§a¶¶"},
      {"a first page and the pages it leads on into are one section",
       [](TreeBuilder& t) { return firstPageAndNext(t, "Head"); },
       "Head\r\nTitle\r\n\x0C" "Body\r\n\x0C", "two sections, the head written again for the second",
       "Head\n\nTitle\nBody\n", "§<><Head¶>Title¶<page>Body¶"},
      {"a next layout with heads of its own stays a section of its own",
       [](TreeBuilder& t) { return firstPageAndNext(t, "Other head"); },
       "Head\r\nTitle\r\n\x0COther head\r\nBody\r\n\x0C", "the same",
       "Head\n\nTitle\nOther head\nBody\n", "§<><Head¶>Title¶§<Other head¶><Other head¶>Body¶"},
  });
}

// A named variable (a number referred to by name) shows what its standard variable shows.
TEST(W5bFidelity, NamedVariablesWriteTheirStandardVariable) {
  auto named = [](TreeBuilder& t, CtmStdVariable variable) {
    CtmNode* v = CTM_F_CreateVarRefCopy(t.c, nullptr, 0, CtmNumArabic, "label", 0);
    static_cast<CtmVarRef*>(v->object)->standardVariable = variable;
    return v;
  };
  runCases({
      {"a page number", [&](TreeBuilder& t) { return t.para({t.text("page "), named(t, CtmVarPageNumber)}); },
       "page \x01\r\n", "page \\r\\n", "page \n", "§page [var 1]¶"},
      {"a heading number",
       [&](TreeBuilder& t) {
         return CTM_F_CreateHeaderLevel(t.c, t.para({named(t, CtmVarHeaderLevelNumber), t.text(" Scope")}), 1);
       },
       "1 Scope\r\n", " Scope\\r\\n", "1 Scope\n", "§1 Scope¶"},
  });
}

// Sections end as in the files Word writes: the last at the text's length L, the closing entry at L + 1.
TEST(W5bFidelity, SectionsReadBackAsMany) {
  auto sectionEnds = [](const W5File& f) {
    uint32_t table = f.field(W5FibSectionPage, 2) * W5PageSize;
    std::vector<uint32_t> ends;
    for (uint32_t i = 0; i < f.field(table + W5SetbCount, 2); ++i) ends.push_back(f.field(table + W5SetbEntries + i * W5SetbEntrySize, 4));
    return ends;
  };
  const std::vector<std::vector<uint32_t>> ends = {{14, 15}, {6, 19, 20}, {7, 8}};
  size_t at = 0;
  runCases(
      {
          {"one section and a note",
           [](TreeBuilder& t) { return letterPage(t, t.para({t.text("Body"), footnote(t, "Note.")})); },
           "Body\x05\r\n" "Note.\r\n", "a second section, from where the notes' texts begin", "Body[1]\n\n[1] Note.\n\n",
           "§Body[var 5]{Note.¶}¶"},
          {"two sections and a note",
           [](TreeBuilder& t) {
             return t.block({letterPage(t, t.para({t.text("One")})),
                             letterPage(t, t.para({t.text("Two"), footnote(t, "Note.")}))});
           },
           "One\r\n\x0CTwo\x05\r\n" "Note.\r\n" , "a third section, from where the notes' texts begin",
           "One\nTwo[1]\n\n[1] Note.\n\n", "§One¶§Two[var 5]{Note.¶}¶"},
          {"one section without notes",
           [](TreeBuilder& t) { return letterPage(t, t.para({t.text("Body")})); },
           "Body\r\n\x0C", "the same", "Body\n", "§Body¶"},
      },
      [&](const Case&, const W5File& f) { EXPECT_EQ(sectionEnds(f), ends[at++]); });
}

// Note paragraphs carry the footnote paragraph style and note marks the note reference style, by which
// wps2text and LibreOffice find the notes and show them in place; the reader still reads them back.
TEST(W5bFidelity, NotesCarryTheirStyles) {
  runCases(
      {
          {"a note of two paragraphs",
           [](TreeBuilder& t) {
             CtmNode* number = CTM_F_CreateVarRef(t.c, nullptr, 0, CtmVarFootnoteNumber, CtmNumArabic, 0);
             CtmNode* note = CTM_F_CreateFootnote(t.c, t.block({t.para({t.text("First.")}), t.para({t.text("Second.")})}));
             return letterPage(t, t.block({t.para({t.text("Body"), number, note, t.text(" on.")}), t.para({t.text("After.")})}));
           },
           "Body\x05 on.\r\nAfter.\r\nFirst.\r\nSecond.\r\n", "empty notes in place, their texts after the body",
           "Body[1] on.\n\n[1] First.\nSecond.\n\nAfter.\n", "§Body[var 5]{First.¶Second.¶} on.¶After.¶"},
      },
      [](const Case&, const W5File& f) {
        uint32_t mark = static_cast<uint32_t>(f.text().find('\x05'));
        EXPECT_EQ(int{f.chpAt(mark).at(W5bChpCharStyle)}, W5bNoteMarkStyle);
        EXPECT_EQ(int{f.chpAt(0).at(W5bChpCharStyle)}, 0);
        uint32_t note = static_cast<uint32_t>(f.text().find("First."));
        for (const W5File::Run& r : f.paraRuns())
          EXPECT_EQ(int{r.properties.at(W5PapStyle)},
                    r.start >= note + W5TextOrigin ? int{W5bNoteParagraphStyle} : int{W5DefaultsA.pap[W5PapStyle]})
              << r.start;
      });
}

}  // namespace
