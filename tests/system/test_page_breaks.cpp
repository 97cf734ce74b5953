// Page breaks through whole conversions: WordPerfect and RTF documents with a page break inside a
// paragraph, at its start or end and between paragraphs, converted by cdaconv into RTF and WordPerfect;
// the written files are checked on their bytes and read back by our readers and the independent ones.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "allg/ctm.h"
#include "tests/support/command.h"
#include "tests/support/message_recorder.h"
#include "tests/system/own_reader.h"
#include "tests/wp/wp_codes.h"
#include "tests/wp/wp_writer.h"

namespace {

enum Format { Wp, Rtf };
const char* const extensions[] = {".wp", ".rtf"};
const OwnReader readers[] = {OwnReader::Wp, OwnReader::Rtf};

const std::string cdaconv = std::string(VANDRX_LIBRARY_DIR) + "/cdaconv";

// What a reader made of a file: the text, "<page>" for a hard page break, "¶" after each paragraph and,
// with measures, before each paragraph its first-line indent, left indent and spaces before and after in
// twips ("[fi li sb sa]").
struct Shape {
  CnvContext* context;
  bool measures;
  std::string out;
  static int32_t twips(int32_t v) { return v == CtmMissing32 ? 0 : v / 50; }
  void walk(const CtmNode* n) {
    for (; n; n = n->subTree) {
      if (n->opcode == CtmOpParagraph && n->object && measures) {
        auto* p = static_cast<const CtmParagraph*>(n->object);
        out += "[" + std::to_string(twips(p->firstIndent)) + " " + std::to_string(twips(p->leftIndent)) + " " +
               std::to_string(twips(p->spaceBefore)) + " " + std::to_string(twips(p->spaceAfter)) + "]";
      }
      if (n->opcode == CtmOpText && n->object) {
        auto* t = static_cast<const CtmText*>(n->object);
        if (t->text && t->length > 0) out.append(t->text, static_cast<size_t>(t->length));
      }
      if (n->opcode == CtmOpBreak && n->object && static_cast<const CtmBreak*>(n->object)->code == CtmBrkHardPage)
        out += "<page>";
      if (n->opcode == CtmOpBlock)
        for (int32_t i = 0; i < CTM_F_BlockLength(context, const_cast<CtmNode*>(n)); ++i)
          walk(CTM_F_BlockElement(context, const_cast<CtmNode*>(n), i));
      if (n->opcode == CtmOpParagraph) {
        walk(n->subTree);
        out += "¶";
        return;
      }
    }
  }
};

std::string readShape(Format format, const std::string& path, bool measures) {
  std::string shape;
  OwnReading r =
      TEST_F_ReadOwn(readers[format], path, path.substr(0, path.rfind('/')), [&](CnvContext* c, CtmNode* root) {
        Shape s{c, measures, ""};
        s.walk(root);
        shape = s.out;
      });
  EXPECT_EQ(r.status, 0) << path << ": " << r.messages;
  return shape;
}

// The body of an RTF file, from its first \pard on, without line ends.
std::string rtfBody(const std::string& file) {
  std::string out;
  for (size_t i = file.find("\\pard"); i != std::string::npos && i < file.size(); ++i)
    if (file[i] != '\n' && file[i] != '\r') out += file[i];
  return out;
}

// Non-empty lines of an independent reader's text, each ended by "|".
std::string shownLines(const std::string& text) {
  std::string out;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    // pandoc shows text in Courier as code, indented.
    line.erase(0, line.find_first_not_of(' '));
    if (line.empty() || line.rfind("###", 0) == 0 || line.rfind("-----", 0) == 0) continue;
    out += line + "|";
  }
  return out;
}

std::string wordPerfect(const wpw::Bytes& body) {
  wpw::Bytes file = wpw::document(body).bytes();
  return std::string(file.begin(), file.end());
}

std::string rtf(const std::string& body) {
  return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}" + body + "}";
}

void writeFile(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

struct Case {
  const char* name;
  Format from;
  std::string source;
  // What our reader makes of the source, with the measures of each paragraph ("[fi li sb sa]" in twips); the
  // RTF file written reads back the same.
  const char* read;
  // The paragraph around the break in the RTF file written.
  const char* rtfText;
  // The WordPerfect file written, in short (wpw::shortCodes), and what our reader makes of it: a hard page code ends
  // its line, so that it starts a paragraph there, as in a WordPerfect source and in wpd2text.
  const char* wpCodes;
  const char* wpRead;
  // The lines unrtf and wpd2text show of every file, each taking the break for a line end, and the
  // paragraphs pandoc shows of the RTF files (it shows no page break).
  const char* lines;
  const char* pandoc;
  const char* was;  // what the writers made of it before
};

// A page break stays where the source had it: inside a paragraph (the back end hands out the parts of the
// paragraph it cut at the page change, and the writers join them again), at a paragraph's start or end.
TEST(PageBreaksThroughTheKernel, EachBreakStaysWhereTheSourceHadIt) {
  using namespace wpw;
  const Case cases[] = {
      {"a WordPerfect hard page inside a paragraph", Wp,
       wordPerfect(cat(
           {text("Before the break"), byte(0x0C), text("after the break."), hardReturn(), text("Next"), hardReturn()})),
       "[0 0 0 0]Before the break¶[0 0 0 0]<page>after the break.¶[0 0 0 0]Next¶",
       "\\lang1033 \\page after the break.\\par", "[m]Before the break¶[m]<page>after the break.¶[m]Next¶",
       "Before the break¶<page>after the break.¶Next¶", "Before the break|after the break.|Next|",
       "Before the break|after the break.|Next|", "the same but for the page code, before the paragraph's codes"},
      {"a WordPerfect hard page at the start of a paragraph", Wp,
       wordPerfect(
           cat({text("First"), hardReturn(), byte(0x0C), text("Second"), hardReturn(), text("Third"), hardReturn()})),
       "[0 0 0 0]First¶[0 0 0 0]<page>Second¶[0 0 0 0]Third¶", "\\lang1033 \\page Second\\par",
       "[m]First¶[m]<page>Second¶[m]Third¶", "First¶<page>Second¶Third¶", "First|Second|Third|", "First|Second|Third|",
       "the same but for the page codes, before the paragraph's \\pard or codes"},
      // A paragraph with its own indents and spaces: they come out once, as the source had them.
      {"an RTF page break inside a paragraph", Rtf,
       rtf("\\pard\\li720\\fi360\\sb240\\sa120 Before the break \\page after the break.\\par\\pard Next\\par"),
       "[360 720 240 120]Before the break <page>after the break.¶[0 0 0 0]Next¶",
       "\\pard\\plain\\ql\\fi360\\li720\\ri0\\sb240\\sa120\\sl-240\\tx730\\tx1440\\tx2160\\tx2880 "
       "\\tx3600\\tx4320\\tx5040"
       "\\tx5760\\tx6480\\tx7200\\tx7920\\tx8640\\tx9360\\tx10080\\tx10800 \\tx11520\\tx12240\\tx12960\\tx13680\\b0\\i0"
       "\\f56\\fs24\\lang1031 Before the break \\page after the break.\\par",
       "¶[m]Before the break <page>after the break.¶¶[m]Next¶", "Before the break ¶<page>after the break.¶Next¶",
       "Before the break|after the break.|Next|", "Before the break after the break.|Next|",
       "two paragraphs, \"Before the break\\par\\page\" and a second \\pard of \\fi0\\sb0 holding the \\sa120; in "
       "WordPerfect a hard return before the page code and a second margins code"},
      {"two RTF page breaks inside a paragraph", Rtf,
       rtf("\\pard\\li720\\fi360\\sb240\\sa120 One \\page two \\page three.\\par"),
       "[360 720 240 120]One <page>two <page>three.¶",
       "\\fi360\\li720\\ri0\\sb240\\sa120\\sl-240\\tx730\\tx1440\\tx2160\\tx2880 "
       "\\tx3600\\tx4320\\tx5040\\tx5760\\tx6480"
       "\\tx7200\\tx7920\\tx8640\\tx9360\\tx10080\\tx10800 "
       "\\tx11520\\tx12240\\tx12960\\tx13680\\b0\\i0\\f56\\fs24\\lang1031"
       " One \\page two \\page three.\\par",
       "¶[m]One <page>two <page>three.¶¶", "One ¶<page>two ¶<page>three.¶", "One|two|three.|", "One two three.|",
       "three paragraphs, the middle one without its indent and spaces"},
      {"an RTF page break at the start of a paragraph", Rtf,
       rtf("\\pard First\\par\\pard\\li720\\fi360\\sb240\\sa120\\page Second\\par\\pard Third\\par"),
       "[0 0 0 0]First¶[360 720 240 120]<page>Second¶[0 0 0 0]Third¶",
       "\\pard\\plain\\ql\\fi360\\li720\\ri0\\sb240\\sa120\\sl-240\\tx730\\tx1440\\tx2160\\tx2880 "
       "\\tx3600\\tx4320\\tx5040"
       "\\tx5760\\tx6480\\tx7200\\tx7920\\tx8640\\tx9360\\tx10080\\tx10800 \\tx11520\\tx12240\\tx12960\\tx13680\\b0\\i0"
       "\\f56\\fs24\\lang1031 \\page Second\\par",
       "[m]First¶¶[m]<page>Second¶¶[m]Third¶", "First¶<page>Second¶Third¶", "First|Second|Third|",
       "First|Second|Third|",
       "\\page before the \\pard; in WordPerfect the page code before the space-before line, so that the file "
       "read back had no page break"},
      {"an RTF page break at the end of a paragraph", Rtf, rtf("\\pard\\sa120 First\\page\\par\\pard Second\\par"),
       "[0 0 0 120]First<page>¶[0 0 0 0]Second¶", "\\lang1031 First\\page \\par", "[m]First¶¶<page>[m]Second¶",
       "First¶<page>Second¶", "First|Second|", "First|Second|",
       "\"First\\par\\page\": the break at the next paragraph's start"},
      // The bold group closes before the break and opens again after it; the paragraph's formatting stays.
      {"an RTF page break in bold text", Rtf, rtf("\\pard Plain {\\b bold \\page still bold} plain.\\par"),
       "[0 0 0 0]Plain bold <page>still bold plain.¶",
       "\\lang1031 Plain {\\b\\i0\\f56\\fs24 bold }\\page {\\b\\i0\\f56\\fs24 still bold} plain.\\par",
       "[m]Plain bold <page>still bold plain.¶", "Plain bold ¶<page>still bold plain.¶",
       "Plain bold|still bold plain.|", "Plain bold still bold plain.|",
       "two paragraphs, the second \\pard with \\fi0"},
  };
  bool pandoc = TEST_F_Installed("pandoc"), unrtf = TEST_F_Installed("unrtf"), wpd2text = TEST_F_Installed("wpd2text");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " (before: " + c.was + ")");
    std::string dir = TEST_F_TempDir();
    std::string source = dir + "/source" + extensions[c.from];
    writeFile(source, c.source);
    ASSERT_EQ(readShape(c.from, source, true), c.read) << "the source reads as built";
    for (Format to : {Rtf, Wp}) {
      SCOPED_TRACE(extensions[to]);
      std::string destination = dir + "/out" + extensions[to];
      TestRun run = TEST_F_Run(cdaconv + " '" + source + "' '" + destination + "' 2>&1");
      ASSERT_EQ(run.exitStatus, 0) << run.out;
      std::string written = TEST_F_ReadFile(destination);
      if (to == Rtf) {
        std::string body = rtfBody(written);
        EXPECT_NE(body.find(c.rtfText), std::string::npos) << body;
        EXPECT_EQ(readShape(Rtf, destination, true), c.read);
        if (unrtf) {
          EXPECT_EQ(shownLines(TEST_F_Output("unrtf --text '" + destination + "' 2>/dev/null")), c.lines);
        }
        if (pandoc) {
          std::string shown = TEST_F_Output("pandoc -f rtf -t plain --wrap=none '" + destination + "' 2>/dev/null");
          EXPECT_EQ(shownLines(shown), c.pandoc);
        }
      } else {
        EXPECT_EQ(wpw::shortCodes(written), c.wpCodes);
        EXPECT_EQ(readShape(Wp, destination, false), c.wpRead);
        if (wpd2text) {
          EXPECT_EQ(shownLines(TEST_F_Output("wpd2text '" + destination + "' 2>/dev/null")), c.lines);
        }
      }
    }
    std::filesystem::remove_all(dir);
  }
  if (!pandoc || !unrtf || !wpd2text)
    GTEST_SKIP() << "pandoc, unrtf or wpd2text is not installed: checked by our readers";
}

}  // namespace
