// Small RTF documents made by the test, through cdaconv: damaged ones with the messages, status and text
// they give, and whole ones through each writer, read back by the independent reader of the written format
// and by our own.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/command.h"
#include "tests/support/message_recorder.h"

namespace {

const std::string cdaconv = std::string(VANDRX_LIBRARY_DIR) + "/cdaconv";

std::string shellWord(const std::string& s) {
  std::string out = "'";
  for (char ch : s) out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return out + "'";
}

// A directory of the case's own, holding its document and whatever the conversions write beside it.
struct CaseDir {
  std::string dir = TEST_F_TempDir();
  explicit CaseDir(const std::string& rtf) {
    FILE* f = std::fopen(path("doc.rtf").c_str(), "wb");
    if (!f) return;
    std::fwrite(rtf.data(), 1, rtf.size(), f);
    std::fclose(f);
  }
  ~CaseDir() {
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }
  std::string path(const char* name) const { return dir + "/" + name; }
  // Runs a command in the directory; its standard error goes to the file "err".
  TestRun run(const std::string& command) const {
    return TEST_F_Run("cd " + shellWord(dir) + " && " + command + " 2>err");
  }
};

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

// The document's text in a DDIF dump: the texts as the dump shows them (UTF-8), "|" after each paragraph.
std::string ddifText(const std::string& dump) {
  std::string text;
  const std::string content = "DdifItemTextContent = \"";
  for (const std::string& line : lines(dump)) {
    size_t item = line.find(content);
    if (item != std::string::npos) {
      size_t to = line.rfind('"');
      for (size_t i = item + content.size(); i < to; ++i) text += line[i] == '\\' && i + 1 < to ? line[++i] : line[i];
    } else if (line.find("DdifItemHardDirectiveCode = 2") != std::string::npos) {
      text += '|';
    }
  }
  return text;
}

// The reader's warnings and errors on standard error, one a line, without the library's name.
std::string readerMessages(const std::string& err) {
  std::string out;
  for (const std::string& line : lines(err))
    if (line.rfind("KIVN: ", 0) == 0 && line.find(":I:") == std::string::npos) out += line.substr(6) + "\n";
  return out;
}

// Damage the reader reads past is reported once by a warning of its own, and the conversion succeeds with
// the text kept.
TEST(RtfDamagedDocuments, ReportedOnceAndTheTextKept) {
  struct Case {
    const char* name;
    std::string file;
    const char* messages;
    const char* text;
  };
  using namespace std::string_literals;
  const Case cases[] = {
      // This was left out without a word: the document ends at the brace that closes its first group.
      {"text after the closing brace", "{\\rtf1\\ansi{\\fonttbl{\\f0 Times;}}}Hello\\par}",
       "ZENT:W:TEXTAFTEREND, text after the closing brace of the document ignored.\n", ""},
      {"white space, NULs and the end-of-file mark after it", "{\\rtf1\\ansi Text\\par}\r\n \0\t\x1a"s, "", "Text|"},
      {"text after the end-of-file mark", "{\\rtf1\\ansi Text\\par}\x1aHello", "", "Text|"},
      {"the end-of-file mark inside the document", "{\\rtf1\\ansi Text\\par\x1aHello\\par}",
       "ZENT:W:TOOMANOPBR, too many open braces, assumed 1 closing braces.\n", "Text|"},
      // A NUL ended the document: "Hel" was kept, with "too many open braces" as the only word.
      {"NULs in the text", "{\\rtf1\\ansi Hel\0lo\\par wor\0ld\\par}"s,
       "ZENT:W:NULIGNORED, NUL bytes in the document left out.\n", "Hello|world|"},
      {"a NUL before the closing brace", "{\\rtf1\\ansi Text\\par\0}"s,
       "ZENT:W:NULIGNORED, NUL bytes in the document left out.\n", "Text|"},
      {"NULs in a skipped group and a word's text", "{\\rtf1\\ansi A{\\*\\unknown x\0y}{\\*\\bkmkstart m\0}B\\par}"s,
       "ZENT:W:NULIGNORED, NUL bytes in the document left out.\n", "AB|"},
      {"NULs in binary picture data", "{\\rtf1\\ansi A{\\pict\\wmetafile8\\picw1\\pich1\\bin4 \0\0}\0}B\\par}"s, "",
       "AB|"},
      // The message gave the missing number as "Version -2147483646".
      {"\\rtf without a number", "{\\rtf\\ansi Text\\par}",
       "ZENT:W:NOVERSION, Version 1 converter may fail to convert RTF document without a version number.\n",
       "Text|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CaseDir d(c.file);
    ASSERT_FALSE(d.dir.empty());
    TestRun r = d.run(shellWord(cdaconv) + " -f RTF --ddif doc.rtf");
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(readerMessages(TEST_F_ReadFile(d.path("err"))), c.messages);
    EXPECT_EQ(ddifText(r.out), c.text);
  }
}

// The texts of a DDIF dump, each after the size in force in points: "A:12 B:6". The size of a segment's
// attributes holds until its end; the type definitions, further in, do not count.
std::string sizedTexts(const std::string& dump) {
  std::vector<int> sizes{0};
  std::string out;
  const std::string size = "        DdifItemSegAttrMeasure52 = ", content = "    DdifItemTextContent = \"";
  for (const std::string& line : lines(dump)) {
    if (line.rfind("GETAGGR", 0) == 0 && line.find(": DdifAggSegment ") != std::string::npos) {
      sizes.push_back(sizes.back());
    } else if (line.rfind("GETAGGR", 0) == 0 && line.find(": DdifAggEndOfSegment ") != std::string::npos) {
      if (sizes.size() > 1) sizes.pop_back();
    } else if (line.rfind(size, 0) == 0) {
      sizes.back() = std::stoi(line.substr(size.size())) / 100;
    } else if (line.rfind(content, 0) == 0) {
      out += (out.empty() ? "" : " ") + line.substr(content.size(), line.rfind('"') - content.size()) + ":" +
             std::to_string(sizes.back());
    }
  }
  return out;
}

// How a written file is read back: an independent reader, or our own reader's DDIF with its sizes.
enum Reading { WpdText, WpsText, PandocMeta, UnrtfText, UnrtfHtml, OwnSizesWp, OwnSizesW5, OwnSizesRtf };

struct ReadingRow {
  Reading reading;
  const char* program;  // what must be installed
  const char* file;     // the written file it reads
  const char* command;  // before the file name
};
// reading      program     file       command
const ReadingRow readings[] = {
    {WpdText,     "wpd2text", "doc.wp",  "wpd2text"},
    {WpsText,     "wps2text", "doc.w5",  "wps2text"},
    {PandocMeta,  "pandoc",   "doc.rtf", "pandoc -f rtf -t markdown -s"},
    {UnrtfText,   "unrtf",    "doc.rtf", "unrtf --text"},
    {UnrtfHtml,   "unrtf",    "doc.rtf", "unrtf --html"},
    {OwnSizesWp,  nullptr,    "doc.wp",  "--ddif"},
    {OwnSizesW5,  nullptr,    "doc.w5",  "--ddif"},
    {OwnSizesRtf, nullptr,    "doc.rtf", "--ddif"},
};

struct Check {
  Reading reading;
  std::vector<std::string> present, absent;
};

// What the written files show of the source's text, character sets, sizes and document information.
// Independent readers print UTF-8, but unrtf prints Latin-1 bytes.
TEST(RtfThroughTheWriters, TextSizesAndInformationArrive) {
  struct Case {
    const char* name;
    std::string file;
    std::vector<Check> checks;
  };
  const Case cases[] = {
      // The paragraph's first run, in the Symbol font, gave every run its character set: wpd2text read the
      // WordPerfect file as "Βυλλετ ιτεμ χαϕ", unrtf the RTF file as "Bullet item caf".
      {"a Symbol bullet before plain text",
       "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times;}{\\f3\\fcharset2 Symbol;}}"
       "\\pard{\\pntext\\f3\\'b7\\tab}Bullet item caf\\'e9\\par}",
       {{WpdText, {"Bullet item caf\xc3\xa9"}, {"\xce\x92"}},
        {WpsText, {"Bullet item caf\xc3\xa9"}, {}},
        {UnrtfText, {"Bullet item caf\xe9"}, {}}}},
      // After box drawing, "Caf\'82" was DECtech text: "C▒∘ι" in wpd2text, "Cafi" in unrtf.
      {"plain text after box drawing", "{\\rtf1\\pc \\'c4\\'c4 Caf\\'82\\par}",
       {{WpdText, {"\xe2\x94\x80\xe2\x94\x80 Caf\xc3\xa9"}, {}},
        {WpsText, {"\xe2\x94\x80\xe2\x94\x80 Caf\xc3\xa9"}, {}},
        {UnrtfText, {"Caf\xe9"}, {"Cafi"}}}},
      // The note's paragraphs stand inside the paragraph's Symbol font: "Νοτε χαϕ" in wpd2text.
      {"a note in a paragraph that opens with a Symbol run",
       "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times;}{\\f3\\fcharset2 Symbol;}}{\\f3\\'b7}\\tab Text"
       "{\\footnote Note caf\\'e9}\\par}",
       {{WpdText, {"Text", "Note caf\xc3\xa9"}, {"\xce\x9d"}},
        {WpsText, {"Note caf\xc3\xa9"}, {}},
        {UnrtfText, {"Note caf\xe9"}, {}}}},
      // \nosupersub kept the halved size: C came out at 6 points, D and what followed at 3.
      {"superscript and subscript give the size back",
       "{\\rtf1\\ansi\\fs24 A\\super B\\nosupersub C\\sub D\\nosupersub E\\super\\fs20 F\\nosupersub G"
       "\\plain H\\par}",
       {{OwnSizesWp, {"A:12 B:6 C:12 D:6 E:12 F:5 G:10 H:12"}, {}},
        {OwnSizesW5, {"A:12 B:6 C:12 D:6 E:12 F:5 G:10 H:12"}, {}},
        {OwnSizesRtf, {"A:12 B:6 C:12 D:6 E:12 F:5 G:10 H:12"}, {}},
        {UnrtfHtml, {"font-size:6pt\">B<"}, {"font-size:6pt\">C<", "font-size:3pt"}}}},
      // The title was written back with its escape as text: "Caf\'5c'e9".
      {"information texts decoded like body text",
       "{\\rtf1\\ansi{\\info{\\title Caf\\'e9 \\{x\\}}{\\author L\\'e1szl\\'f3}}Body\\par}",
       {{PandocMeta, {"title: Caf\xc3\xa9 {x}", "author: L\xc3\xa1szl\xc3\xb3"}, {"\\'"}},
        {UnrtfText, {"TITLE: Caf\xe9 {x}"}, {}}}},
      // Every document was written with the author "RTP", the reader's name.
      {"the author reaches the writer",
       "{\\rtf1\\ansi{\\info{\\author Jorg Example}{\\operator Otto}}Body\\par}",
       {{PandocMeta, {"author: Jorg Example"}, {"RTP", "Otto"}}, {UnrtfText, {"AUTHOR: Jorg Example"}, {"RTP"}}}},
      {"no author, none written", "{\\rtf1\\ansi{\\info{\\operator Otto}}Body\\par}",
       {{PandocMeta, {"Body"}, {"author:"}}, {UnrtfText, {"Body"}, {"AUTHOR:"}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CaseDir d(c.file);
    ASSERT_FALSE(d.dir.empty());
    for (const char* to : {"doc.wp", "doc.w5", "doc.rtf"}) {
      TestRun r = d.run(shellWord(cdaconv) + " doc.rtf " + to);
      EXPECT_EQ(r.exitStatus, 0) << to << ": " << TEST_F_ReadFile(d.path("err"));
    }
    for (const Check& check : c.checks) {
      const ReadingRow& row = readings[check.reading];
      SCOPED_TRACE(row.command + std::string(" ") + row.file);
      if (row.program && !TEST_F_Installed(row.program)) {
        std::printf("%s is not installed: %s is not checked with it\n", row.program, c.name);
        continue;
      }
      std::string command = row.program ? std::string(row.command) : shellWord(cdaconv) + " " + row.command;
      std::string shown = d.run(command + " " + row.file).out;
      if (!row.program) shown = sizedTexts(shown);
      for (const std::string& text : check.present)
        EXPECT_NE(shown.find(text), std::string::npos) << text << "\n" << shown;
      for (const std::string& text : check.absent)
        EXPECT_EQ(shown.find(text), std::string::npos) << text << "\n" << shown;
    }
  }
}

}  // namespace
