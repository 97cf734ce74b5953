// RTF lexer: argument readers, word lookup, the skip scan, unknown words and the bounds on what is copied.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/rtf/rtf_fixture.h"

namespace {

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A reader state over a text, for the lexer's routines alone.
struct LexState {
  TestContext context{false};
  std::unique_ptr<RtpState> state = std::make_unique<RtpState>();
  RtpGroup group{};
  std::string text;
  char buffer[RtpArgSize];

  LexState(const std::string& t, int16_t destination = DestBody) : text(t) {
    group.destination = destination;
    state->group = &group;
    state->buffer = state->pos = text.data();
    state->end = text.data() + text.size();
    context->readerState = state.get();
  }
  ~LexState() { context->readerState = nullptr; }
  std::string rest() const { return std::string(state->pos); }
};

TEST(RtfLexer, ArgumentReaders) {
  struct Case {
    const char* name;
    RtpArgReader reader;
    const char* text;
    int16_t destination;
    int32_t value;
    const char* rest;
    const char* buffer;
  };
  const Case cases[] = {
      {"half points", RTP_F_ArgHalfPoints, "24 x", DestBody, 12000, "x", ""},
      {"twips", RTP_F_ArgTwips, "1440\nx", DestBody, 72000, "x", ""},
      {"quarter points", RTP_F_ArgQuarterPoints, "-4x", DestBody, -1000, "x", ""},
      {"a sign without digits is 0", RTP_F_ArgNumber, "-x", DestBody, 0, "x", ""},
      {"a plus without digits is 0", RTP_F_ArgNumber, "+ x", DestBody, 0, "x", ""},
      {"no number is missing", RTP_F_ArgNumber, "x", DestBody, CtmMissing32, "x", ""},
      {"missing stays unscaled", RTP_F_ArgTwips, "\\x", DestBody, CtmMissing32, "\\x", ""},
      {"a field keeps its blank", RTP_F_ArgNumber, "12 x", DestField, 12, " x", ""},
      {"numbers wrap at 32 bits", RTP_F_ArgNumber, "4294967297 ", DestBody, 1, "", ""},
      {"points skip white space", RTP_F_ArgPoints, "  10}", DestBody, 10000, "}", ""},
      {"hexadecimal", RTP_F_ArgHex, "e9x", DestBody, 0xE9, "x", ""},
      {"hexadecimal cut by the end", RTP_F_ArgHex, "e", DestBody, 14, "", ""},
      // This read past the end of the file: an escape with nothing after it makes no character.
      {"hexadecimal at the end", RTP_F_ArgHex, "", DestBody, CtmMissing32, "", ""},
      {"text to the brace", RTP_F_ArgText, " The\ttitle}x", DestBody, 0, "}x", "The title"},
      {"text keeps escaped braces", RTP_F_ArgText, " a\\}b}", DestBody, 0, "}", "a\\}b"},
      {"text steps over binary data", RTP_F_ArgText, " a\\bin3 }}}b}", DestBody, 0, "}", "ab"},
      {"skip text", RTP_F_ArgSkipText, " skipped}", DestBody, 0, "}", ""},
      {"quoted word", RTP_F_ArgWord, " \"Symbol\" x", DestBody, 0, "x", "Symbol"},
      {"plain word", RTP_F_ArgWord, "  Wingdings}", DestBody, 0, "}", "Wingdings"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LexState l(c.text, c.destination);
    EXPECT_EQ(c.reader(l.context, l.buffer), c.value);
    EXPECT_EQ(l.rest(), c.rest);
    EXPECT_STREQ(l.buffer, c.buffer);
  }
}

TEST(RtfLexer, LongTextsKeep1023Characters) {
  std::string body(3000, 'a');
  LexState text(" " + body + "}rest");
  RTP_F_ArgText(text.context, text.buffer);
  EXPECT_EQ(std::string(text.buffer), std::string(1023, 'a'));
  EXPECT_EQ(text.rest(), "}rest");
  LexState word(" " + body + " x");
  RTP_F_ArgWord(word.context, word.buffer);
  EXPECT_EQ(std::string(word.buffer).size(), 1023u);
  EXPECT_EQ(word.rest(), "x");
}

TEST(RtfLexer, WordLookup) {
  struct Case {
    const char* text;
    int16_t destination;
    const char* word;  // null: not found
    const char* rest;
  };
  const Case cases[] = {
      {"fs24", DestBody, "fs", "24"},
      {"PAGE ", DestField, "PAGE", " "},
      {"page ", DestBody, "page", " "},
      {"DATE", DestField, "DATE", ""},
      {"date", DestField, "date", ""},
      {"Datum", DestField, "Datum", ""},
      {"DATUM", DestField, "DATUM", ""},
      {"datum", DestField, nullptr, "datum"},
      {"abcdefghijabcdefghijabcdefghijabcdefghij", DestBody, nullptr, "abcdefghijabcdefghijabcdefghijabcdefghij"},
      {"'e9", DestBody, "'", "e9"},
      {"\\f \"Symbol\"", DestSymbol, "\\f", " \"Symbol\""},
      {"\\f", DestBody, "\\", "f"},
      {"brdrhair", DestBody, "brdrhair", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    LexState l(c.text, c.destination);
    const RtpCtlWord* row = RTP_F_LookupWord(l.context, l.state->pos);
    if (!c.word) {
      EXPECT_EQ(row, nullptr);
    } else {
      ASSERT_NE(row, nullptr);
      EXPECT_STREQ(row->word, c.word);
    }
    EXPECT_EQ(l.rest(), c.rest);
  }
  // A word the format names twice keeps its first meaning.
  LexState l("brdrhair");
  EXPECT_EQ(RTP_F_LookupWord(l.context, l.state->pos)->code, RcBrdrhair);
  // The table's rows, each word once.
  EXPECT_EQ(RTP_F_ControlWordCount(), 688);
}

TEST(RtfLexer, SkipScan) {
  struct Case {
    const char* name;
    const char* text;
    const char* rest;
  };
  const Case cases[] = {
      {"nested groups", "a{b{c}}d}e", "}e"},
      {"binary data with braces", "\\bin4 }}{{x}e", "}e"},
      // This ended the skip at the escaped brace, so the rest of the group became text.
      {"escaped braces", "a\\}b\\{c}e", "}e"},
      {"binary count past the end", "\\bin999 }}", ""},
      {"negative binary count", "\\bin-5 x}e", "}e"},
      {"the end of the file", "a{b", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LexState l(c.text, DestSkipped);
    int32_t length = 0;
    char* stop = RTP_F_ScanText(l.state.get(), &length);
    EXPECT_EQ(std::string(stop), c.rest);
  }
}

struct DocCase {
  const char* name;
  std::string file;
  std::string texts;
  std::vector<std::string> messages;  // each must be there
  std::vector<std::string> absent;    // none may be there
};

void runCases(const std::vector<DocCase>& cases) {
  for (const DocCase& c : cases) {
    SCOPED_TRACE(c.name);
    RtfRead r({"InlineImage"});
    EXPECT_EQ(r.read(c.file), 0);
    EXPECT_EQ(rtfTexts(r.root), c.texts) << r.tree();
    for (const std::string& m : c.messages) EXPECT_TRUE(has(r.messages(), m)) << m << "\n" << r.messages();
    for (const std::string& m : c.absent) EXPECT_FALSE(has(r.messages(), m)) << m << "\n" << r.messages();
  }
}

// The one blank after a control word delimits it and is no text; after a control symbol it is text.
TEST(RtfLexer, TheBlankAfterACharacterWordIsNoText) {
  auto doc = [](const std::string& body) { return "{\\rtf1\\ansi " + body + "\\par}"; };
  runCases({
      // The quotes and the bullet kept the blank: this gave "\x93 q\x94", "\x91 x\x92" and "\xb7 item".
      {"double quotes", doc("\\ldblquote q\\rdblquote"), "\x93q\x94|", {}, {}},
      {"single quotes", doc("\\lquote x\\rquote y"), "\x91x\x92y|", {}, {}},
      {"a bullet", doc("\\bullet item"), "\xb7item|", {}, {}},
      {"dashes", doc("a\\endash b\\emdash c"), "a\x96" "b\x97" "c|", {}, {}},
      {"only the first of two blanks", doc("\\rdblquote  after"), "\x94 after|", {}, {}},
      {"a line end after the word", doc("\\lquote\nx\\rquote\r\ny"), "\x91x\x92y|", {}, {}},
      {"words one after another", doc("\\ldblquote\\rdblquote\\bullet\\lquote"), "\x93\x94\xb7\x91|", {}, {}},
      {"a control symbol keeps its blank", doc("\\{ x\\} \\'e9 y"), "{ x} \xe9 y|", {}, {}},
  });
}

TEST(RtfUnknownWords, NeverMakeTextDisappear) {
  runCases({
      {"a current word processor's run",
       "{\\rtf1\\ansi {\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\insrsid2296162 Hello}\\par}", "Hello|",
       {"unknown RTF-control-word \"\\fcs\" encountered.", "\"\\insrsid\""},
       {}},
      {"\\u with its fallback character", "{\\rtf1\\ansi\\uc1 caf\\u233\\'e9 and \\u8212?\\par}", "caf\xe9 and ?|", {}, {}},
      // This gave hidden text "\foo 12" at depth 1 and skipped the group's text at depth 2.
      {"an unknown word at any depth", "{\\rtf1\\ansi \\foo12 one {\\foo two} {\\bar3 three}\\par}",
       "one two three|", {"\"\\foo\"", "\"\\bar\""}, {}},
      {"after \\* the group goes", "{\\rtf1\\ansi a{\\*\\foo skipped {nested}\\bin2 }} b}c\\par}", "ac|", {},
       {"\\foo"}},
      {"\\* before a known word", "{\\rtf1\\ansi a{\\*\\fldinst PAGE}b\\par}", "ab|", {}, {}},
      {"a field result of an unknown instruction stays",
       "{\\rtf1\\ansi see {\\field{\\*\\fldinst PAGEREF _Toc1 \\\\h}{\\fldrslt 3}}\\par}", "see 3|", {}, {}},
      {"an unknown word after a backslash in an instruction is ignored",
       "{\\rtf1\\ansi {\\field{\\*\\fldinst {\\rtlch\\fcs1 \\insrsid1 PAGE }}{\\fldrslt 9}}\\par}", "|", {}, {}},
      {"the ignorable flag of a field keeps the result",
       "{\\rtf1\\ansi {\\field\\flddirty{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt link}}\\par}", "link|", {}, {}},
  });
}

TEST(RtfUnknownWords, ReportedOncePerWord) {
  RtfRead r;
  ASSERT_EQ(r.read("{\\rtf1\\ansi \\insrsid1 a\\insrsid2 b{\\insrsid3 c}\\loch\\hich d\\loch\\par}"), 0);
  // Each report is a message box: thousands of \insrsid gave thousands of them.
  EXPECT_EQ(count(r.messages(), "\"\\insrsid\""), 1u) << r.messages();
  EXPECT_EQ(count(r.messages(), "\"\\loch\""), 1u);
  EXPECT_EQ(rtfTexts(r.root), "abcd|");
}

TEST(RtfBounds, WhatFilesCannotOverrun) {
  std::string title(2000, 't');
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += '{';
  std::string tabs;
  for (int i = 1; i <= 65; ++i) tabs += "\\tx" + std::to_string(i * 100);
  std::string cells;
  for (int i = 1; i <= 34; ++i) cells += "\\cellx" + std::to_string(i * 100);
  std::string texts;
  for (int i = 1; i <= 34; ++i) texts += "c" + std::to_string(i) + "\\cell ";
  runCases({
      {"\\' at the end of the file", "{\\rtf1\\ansi x\\'", "x|", {}, {}},
      {"\\bin past the end", "{\\rtf1\\ansi x{\\pict\\wmetafile8\\bin99999 AB", "x|", {}, {}},
      {"a negative \\bin", "{\\rtf1\\ansi x{\\pict\\wmetafile8\\bin-5 AB}y\\par}", "xy|", {}, {}},
      // Deep nesting is skipped past the cap: no recursion, no counter overflow.
      {"100000 nested braces", "{\\rtf1\\ansi x" + deep, "x|", {"too many open braces"}, {}},
      {"negative and missing font numbers", "{\\rtf1\\ansi\\f-1 a\\f b\\par}", "ab|", {}, {"FNONOTDCL"}},
      {"style numbers out of range", "{\\rtf1\\ansi{\\stylesheet{\\s600 big;}{\\s-1 neg;}}\\s600 x\\par}", "x|",
       {"error parsing style number 600.", "error parsing style number 4294967295."}, {}},
      {"33 cells", "{\\rtf1\\ansi\\trowd" + cells + "\\intbl " + texts + "\\row\\pard after\\par}",
       [&] {
         std::string t;
         for (int i = 1; i <= 34; ++i) t += "c" + std::to_string(i) + "|";
         return t + "|after|";
       }(),
       {"more than 32 cells in a table row"}, {}},
      {"\\cell outside a table ends a paragraph", "{\\rtf1\\ansi a\\cell b\\par}", "a|b|",
       {"token \"\\cell\" only valid in Table-scope."}, {}},
      {"\\'hh before a code page", "{\\rtf1 \\'e9\\'e8\\'e7\\par}", "\xe9\xe8\xe7|", {"INVRTFFILE"}, {}},
  });
  RtfRead r;
  r.read("{\\rtf1\\ansi{\\info{\\title " + title + "}}\\pard" + tabs + " x\\par}");
  auto* d = static_cast<CtmSubtreeDescriptor*>(r.root->object);
  EXPECT_EQ(std::string(d->title).size(), 1023u);
  // The 65th stop is ignored.
  EXPECT_TRUE(has(r.tree(), "TabLayout stops=[5000/0/ "));
  EXPECT_TRUE(has(r.tree(), " 320000/0/ ] name=\"\""));
  EXPECT_FALSE(has(r.tree(), "325000"));
  RtfRead once;
  once.read("{\\rtf1 \\'e9\\'e8\\'e7\\par}");
  // Once for the escapes and once at the end: no code page was read (this gave one message per character).
  EXPECT_EQ(count(once.messages(), "INVRTFFILE"), 2u);
}

// A second header or footer word in the group of the first ends the first, one in a table's own group ends
// the table, and a table opened in a header inside a table keeps the outer table's rows: each lost Blocks
// set aside before it, never freed (found by the fuzzer as "\header\header" and the like).
TEST(RtfBounds, TwoHeaderWordsInOneGroupLeaveNothingBehind) {
  const char* files[] = {"\\header\\header", "{\\rtf1\\ansi{\\header a\\footer b}x\\par}",
                         "{\\rtf1\\ansi{\\footnote n\\header h}x\\par}", "\\intbl\\header",
                         "{\\rtf1\\ansi{\\intbl a\\header h}x\\par}", "\\intbl\\cell{\\header\\intbl"};
  for (const char* file : files) {
    SCOPED_TRACE(file);
    unsigned long live = CDA_F_LiveBlocks();
    {
      RtfRead r({"InlineImage"});
      r.read(file);
    }
    EXPECT_EQ(CDA_F_LiveBlocks(), live);
  }
}

}  // namespace

namespace {

// Destinations whose text is no document text stay out, now that unknown words no longer skip groups.
TEST(RtfDestinations, NoteSeparatorsAndAnnotationMarksHoldNoText) {
  runCases({
      {"endnote separators", "{\\rtf1\\ansi a{\\aftnsep sep}{\\aftnsepc cont}{\\aftncn notice}b\\par}", "ab|", {}, {}},
      {"annotation marks", "{\\rtf1\\ansi a{\\*\\atnid JD}{\\*\\atrfstart 1}x{\\*\\atrfend 1}{\\*\\atnref 2}b\\par}",
       "axb|", {}, {}},
      {"footnote separators", "{\\rtf1\\ansi a{\\ftnsep\\chftnsep}{\\ftncn c}b\\par}", "ab|", {}, {}},
      {"list text stays", "{\\rtf1\\ansi{\\pntext 1.\\tab}item\\par}", "1.item|", {}, {}},
  });
}

}  // namespace
