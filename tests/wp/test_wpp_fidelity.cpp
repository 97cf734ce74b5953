// Tests that WordPerfect documents keep their words, paragraphs, margins and alignment: indents, returns at
// soft pages, centring, 5.1 tables, comments and endnotes, each in a small document built byte by byte.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <fstream>

#include "tests/support/command.h"
#include "tests/wp/wp_fixture.h"

using namespace wpw;

namespace {

// Codes these tests need beyond those of the writer helper.
Bytes centre() { return tab(0xE0); }      // centre the line
Bytes flushRight() { return tab(0x60); }  // flush the line right
Bytes endAlign() { return byte(0x83); }
Bytes hardReturnSoftPage() { return byte(0x8C); }
Bytes softPage() { return byte(0x0B); }
Bytes comment(const Bytes& stream) { return embedded(stream); }
// A code of group 0xD7 that WordPerfect writes at the start of a note: its middle bytes hold text characters.
Bytes noteCode() {
  return var(0xD7, 0x06, 17, {{4, 0x98, 1}, {5, 0x21, 1}, {6, 0x05, 1}, {8, 'p', 1}, {9, '-', 1}, {10, 0x18, 1},
                              {11, '+', 1}});
}
// WordPerfect 5.1 tables: the definition, then a row code before each row and a cell code before each cell.
Bytes tableDefinition() { return var(0xD2, 0x0B, 124); }
Bytes cell() { return var(0xDC, 0x00, 24, {{6, 1, 1}, {7, 1, 1}}); }  // spans one column and one row
Bytes row() { return var(0xDC, 0x01, 24); }
Bytes tableOff() { return var(0xDC, 0x02, 24); }
Bytes rowAtPageEnd() { return var(0xDD, 0x01, 24); }

void content(const CtmNode* node, std::string& out);

void blockContent(const CtmNode* block, std::string& out) {
  if (!block || block->opcode != CtmOpBlock || !block->object) return;
  for (const CtmEntry* e = static_cast<const CtmBlock*>(block->object)->head; e; e = e->next) content(e->node, out);
}

// The text of a paragraph's content: tabs as \t, bold and italic fonts as <b> and <i>, hidden text in {},
// a note in [] after its placement, a hard page as <page>; other breaks and attributes leave no mark.
void content(const CtmNode* node, std::string& out) {
  if (!node) return;
  switch (node->opcode) {
    case CtmOpText: {
      auto* t = static_cast<const CtmText*>(node->object);
      out.append(t->text, static_cast<size_t>(t->length));
      return;
    }
    case CtmOpBreak: {
      int16_t code = static_cast<const CtmBreak*>(node->object)->code;
      if (code == CtmBrkTab) out += "\t";
      if (code == CtmBrkHardPage) out += "<page>";
      return;
    }
    case CtmOpFont: {
      uint16_t flags = static_cast<const CtmFont*>(node->object)->flags;
      std::string inner;
      content(node->subTree, inner);
      if (flags & CtmFontBold) inner = "<b>" + inner + "</b>";
      if (flags & CtmFontItalic) inner = "<i>" + inner + "</i>";
      out += inner;
      return;
    }
    case CtmOpEnhancement: {
      bool hidden = static_cast<const CtmEnhancement*>(node->object)->code == CtmEnhHidden;
      out += hidden ? "{" : "";
      content(node->subTree, out);
      out += hidden ? "}" : "";
      return;
    }
    case CtmOpFootnote:
      out += "[" + std::to_string(static_cast<const CtmFootnote*>(node->object)->placement) + ":";
      content(node->subTree, out);
      out += "]";
      return;
    case CtmOpVarRef: return;  // the note's number
    case CtmOpParagraph:       // a note's paragraphs, one after the other
      content(node->subTree, out);
      return;
    case CtmOpBlock: blockContent(node, out); return;
    default: content(node->subTree, out); return;
  }
}

// One line per paragraph of the first section: left and right margin, alignment and text.
std::string paragraphs(WpRead& r) {
  std::string out;
  CtmNode* section = CTM_F_BlockElement(r.context, r.root->subTree, 0);
  CtmNode* block = section;
  while (block && !(block->opcode == CtmOpBlock && CTM_F_BlockOpcode(r.context, block) == CtmBlkCompound))
    block = block->subTree;
  for (int32_t i = 0; block && i < CTM_F_BlockLength(r.context, block); ++i) {
    CtmNode* entry = CTM_F_BlockElement(r.context, block, i);
    if (entry && entry->opcode == CtmOpHeaderLevel) entry = entry->subTree;
    if (!entry || entry->opcode != CtmOpParagraph) continue;
    auto* p = static_cast<const CtmParagraph*>(entry->object);
    std::string text;
    content(entry->subTree, text);
    out += "L" + std::to_string(p->leftIndent) + " R" + std::to_string(p->rightIndent) + " A" +
           std::to_string(p->alignment) + " \"" + text + "\"\n";
  }
  return out;
}

struct Case {
  const char* name;
  Bytes body;
  const char* paragraphs;
};

void check(const Case& c) {
  SCOPED_TRACE(c.name);
  unsigned long live = CDA_F_LiveBlocks();
  {
    WpRead r;
    ASSERT_EQ(r.read(document(c.body).bytes()), 0) << r.recorder.texts();
    ASSERT_NE(r.root, nullptr);
    std::string got = paragraphs(r);
    if (std::getenv("WP_PRINT")) std::printf("==== %s\n%s", c.name, got.c_str());
    EXPECT_EQ(got, c.paragraphs);
    EXPECT_EQ(r.recorder.texts(), "");
  }
  EXPECT_EQ(CDA_F_LiveBlocks(), live);
}

// Margins in the results are those after the section moved its paragraphs by the smallest margin (69000,
// the default 0.96 inch, unless a paragraph has less): an indent to 1200 (one inch) is 72000 - 69000.
TEST(WpFidelity, Indents) {
  const Case cases[] = {
      // This gave L72000 and L0: the end of indent brought the first indent back for "back", and the section
      // moved both paragraphs by it.
      {"end of indent returns to the margins from before the indents",
       cat({indent(1200), indent(2400), text("deep"), endIndent(), lineSpacing(1, 0), text("back"), hardReturn()}),
       "L75000 R0 A3 \"deep\"\n"
       "L0 R0 A3 \"back\"\n"},
      // This gave L0 to both: the second paragraph kept the indent, so the section moved both by it.
      {"a hard return ends the indent",
       cat({indent(1200), text("indented"), hardReturn(), text("plain"), hardReturn()}),
       "L3000 R0 A3 \"indented\"\n"
       "L0 R0 A3 \"plain\"\n"},
      {"both margins end at the hard return too",
       cat({indent(1200, 1), text("both"), hardReturn(), text("plain"), hardReturn()}),
       "L3000 R3000 A3 \"both\"\n"
       "L0 R0 A3 \"plain\"\n"},
      // This gave "beforeafter", and the next paragraph started at the indent.
      {"an indent in the middle of a line is a tab",
       cat({text("before"), indent(1200), text("after"), hardReturn(), text("next"), hardReturn()}),
       "L0 R0 A3 \"before\tafter\"\n"
       "L0 R0 A3 \"next\"\n"},
      {"an indent after a character in the middle of a line is a tab",
       cat({extChar(1, 41), indent(1200), text("x"), hardReturn()}), "L0 R0 A3 \"\xE9\tx\"\n"},
      {"an indent at the start of a paragraph is no tab",
       cat({text("a"), hardReturn(), indent(1200), text("b"), hardReturn()}),
       "L0 R0 A3 \"a\"\n"
       "L3000 R0 A3 \"b\"\n"},
  };
  for (const Case& c : cases) check(c);
}

TEST(WpFidelity, ReturnsAtSoftPages) {
  const Case cases[] = {
      // This gave one paragraph "onetwo".
      {"a hard return at a soft page ends the paragraph",
       cat({text("one"), hardReturnSoftPage(), text("two"), hardReturn()}),
       "L0 R0 A3 \"one\"\n"
       "L0 R0 A3 \"two\"\n"},
      {"and ends the indent",
       cat({indent(1200), text("one"), hardReturnSoftPage(), text("two"), hardReturn()}),
       "L3000 R0 A3 \"one\"\n"
       "L0 R0 A3 \"two\"\n"},
      {"a hard return at a soft page after a hard return is an empty line",
       cat({text("one"), hardReturn(), hardReturnSoftPage(), text("two"), hardReturn()}),
       "L0 R0 A3 \"one\"\n"
       "L0 R0 A3 \"two\"\n"},
      // This gave "onetwo".
      {"a soft return at a soft page separates the words",
       cat({text("one"), softPage(), text("two"), hardReturn()}), "L0 R0 A3 \"one two\"\n"},
  };
  for (const Case& c : cases) check(c);
}

TEST(WpFidelity, EndOfCentring) {
  const Case cases[] = {
      // This gave alignment 0 to "body": the end of centring made the rest of the document left-aligned.
      {"back to full justification", cat({centre(), text("Title"), endAlign(), hardReturn(), text("body"), hardReturn()}),
       "L0 R0 A2 \"Title\"\n"
       "L0 R0 A3 \"body\"\n"},
      // This gave alignment 0 to "body".
      {"back to right alignment",
       cat({justification(3), flushRight(), text("Right"), endAlign(), hardReturn(), text("body"), hardReturn()}),
       "L0 R0 A1 \"Right\"\n"
       "L0 R0 A1 \"body\"\n"},
      {"back to left alignment",
       cat({justification(0), centre(), text("Title"), endAlign(), hardReturn(), text("body"), hardReturn()}),
       "L0 R0 A2 \"Title\"\n"
       "L0 R0 A0 \"body\"\n"},
      {"a centred line ended by its hard return alone",
       cat({centre(), text("Title"), hardReturn(), text("body"), hardReturn()}),
       "L0 R0 A2 \"Title\"\n"
       "L0 R0 A3 \"body\"\n"},
      {"an end of centring without centring changes nothing",
       cat({justification(2), text("a"), endAlign(), hardReturn(), text("b"), hardReturn()}),
       "L0 R0 A2 \"a\"\n"
       "L0 R0 A2 \"b\"\n"},
  };
  for (const Case& c : cases) check(c);
}

TEST(WpFidelity, Tables) {
  const Case cases[] = {
      // This gave one paragraph "before" and one "abcdafter", the cells glued into one word.
      {"cells are tabs, rows are paragraphs",
       cat({text("before"), hardReturn(), tableDefinition(), row(), cell(), text("a"), cell(), text("b"), row(), cell(),
            text("c"), cell(), text("d"), tableOff(), text("after"), hardReturn()}),
       "L0 R0 A3 \"before\"\n"
       "L0 R0 A3 \"a\tb\"\n"
       "L0 R0 A3 \"c\td\"\n"
       "L0 R0 A3 \"after\"\n"},
      {"bold and italic inside cells",
       cat({tableDefinition(), row(), cell(), attrOn(12), text("bold"), attrOff(12), cell(), attrOn(8), text("it"),
            attrOff(8), text(" plain"), tableOff(), hardReturn()}),
       "L0 R0 A3 \"<b>bold</b>\t<i>it</i> plain\"\n"},
      {"a row of empty cells stays apart from the next row",
       cat({tableDefinition(), row(), cell(), cell(), row(), cell(), text("c"), cell(), text("d"), tableOff(),
            hardReturn()}),
       "L0 R0 A3 \"c\td\"\n"},
      {"an empty first cell keeps the second in its column",
       cat({tableDefinition(), row(), cell(), cell(), text("b"), tableOff(), hardReturn()}), "L0 R0 A3 \"\tb\"\n"},
      {"a hard return inside a cell",
       cat({tableDefinition(), row(), cell(), text("a1"), hardReturn(), text("a2"), cell(), text("b"), tableOff(),
            hardReturn()}),
       "L0 R0 A3 \"a1\"\n"
       "L0 R0 A3 \"a2\tb\"\n"},
      {"a row that begins at a page end",
       cat({tableDefinition(), row(), cell(), text("a"), rowAtPageEnd(), cell(), text("c"), tableOff(), hardReturn()}),
       "L0 R0 A3 \"a\"\n"
       "L0 R0 A3 \"c\"\n"},
  };
  for (const Case& c : cases) check(c);
}

TEST(WpFidelity, CommentsAndNotes) {
  // A font change inside a comment: its size 600 is the bytes 'X' 0x02, its name hash the bytes "AB".
  Bytes font = fontChange(600, 0x4241);
  const Case cases[] = {
      // This gave "a {noteXABmore} b": the printable bytes of the font code inside the comment were kept as text.
      {"a comment is hidden text without the bytes of its codes",
       cat({text("a "), comment(cat({text("note"), font, attrOn(12), text("more")})), text(" b"), hardReturn()}),
       "L0 R0 A3 \"a {notemore} b\"\n"},
      {"a comment in a footnote",
       cat({text("a"), footnote(cat({text("n"), comment(text("x")), text("m")})), hardReturn()}),
       "L0 R0 A3 \"a[0:n{x}m]\"\n"},
      // This gave "a b": the endnote was dropped.
      {"an endnote is placed at the end of the document",
       cat({text("a"), endnote(text("the end")), text(" b"), hardReturn()}), "L0 R0 A3 \"a[3:the end] b\"\n"},
      // This gave "a[3:p-+] b": the note was read from where a footnote's text begins, in the middle of the code
      // that opens it, and its words were lost.
      {"an endnote's text follows its number",
       cat({text("a"), endnote(cat({noteCode(), byte(0x8D), text("This is an endnote")})), text(" b"), hardReturn()}),
       "L0 R0 A3 \"a[3: This is an endnote] b\"\n"},
      {"a footnote after an endnote stays in place",
       cat({text("a"), endnote(text("end")), text(" b"), footnote(text("foot")), hardReturn()}),
       "L0 R0 A3 \"a[3:end] b[0:foot]\"\n"},
  };
  for (const Case& c : cases) check(c);
}

// This gave every writer the note without its words: the reader took them from where a footnote's begin.
TEST(WpFidelity, AnEndnoteReachesEveryWriter) {
  std::string cdaconv = std::string(VANDRX_LIBRARY_DIR) + "/cdaconv";
  if (!std::filesystem::exists(cdaconv)) GTEST_SKIP() << "no " << cdaconv;
  Bytes doc = document(cat({text("Body text"), endnote(cat({noteCode(), byte(0x8D), text("closing remark")})),
                            hardReturn()}))
                  .bytes();
  std::string dir = TEST_F_TempDir();
  std::ofstream(dir + "/note.wp", std::ios::binary).write(reinterpret_cast<const char*>(doc.data()),
                                                          static_cast<std::streamsize>(doc.size()));
  struct Writer {
    const char* output;
    const char* oracle;  // prints the written file's text
    const char* arguments;
  };
  const Writer writers[] = {
      {"out.wp", "wpd2text", ""}, {"out.w5", "wps2text", ""}, {"out.rtf", "pandoc", "-f rtf -t plain"}};
  for (const Writer& w : writers) {
    SCOPED_TRACE(w.output);
    std::string out = dir + "/" + w.output;
    ASSERT_EQ(TEST_F_Output("'" + cdaconv + "' '" + dir + "/note.wp' '" + out + "' >/dev/null 2>&1; echo $?"), "0\n");
    // The RTF writer breaks its lines anywhere, and RTF readers take no line end for text.
    std::string written = TEST_F_ReadFile(out);
    std::erase_if(written, [](char ch) { return ch == '\n' || ch == '\r'; });
    EXPECT_NE(written.find("closing remark"), std::string::npos);
    if (!TEST_F_Installed(w.oracle)) continue;
    std::string shown = TEST_F_Output(std::string(w.oracle) + " " + w.arguments + " '" + out + "' 2>/dev/null");
    EXPECT_NE(shown.find("closing remark"), std::string::npos) << shown;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
