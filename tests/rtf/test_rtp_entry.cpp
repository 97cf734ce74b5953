// RTF reader entry: empty and foreign files, the end of the text, the FontMap option, languages and failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/win.h"
#include "tests/rtf/rtf_fixture.h"
#include "tests/support/leak_check.h"

namespace {

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(RtfEntry, FilesAndTheirEnds) {
  struct Case {
    const char* name;
    std::string file;
    int16_t result;
    std::string texts;     // the texts of the tree, paragraphs ended by "|"
    std::string message;   // a message that must be there, or ""
    std::string absent;    // a message that must not be there, or ""
  };
  const std::vector<Case> cases = {
      {"empty file", "", 3, "(no tree)", "ZENT:E:FILEISEMPTY, file test.rtf is empty.", ""},
      {"no \\rtf word", "{\\ansi Hello\\par}", 0, "Hello|", "ZENT:E:INVRTFFILE, file test.rtf is not a valid RTF-document.",
       ""},
      {"no code page", "{\\rtf1 Hello\\par}", 0, "Hello|", "INVRTFFILE", ""},
      {"plain text", "just text", 0, "just text|", "INVRTFFILE", ""},
      {"text after the last brace", "{\\rtf1\\ansi Inside\\par}Outside\\par", 0, "Inside|", "", "INVRTFFILE"},
      {"character 26 ends the text", std::string("{\\rtf1\\ansi Before\x1a" "After\\par}"), 0, "Before|",
       "too many open braces, assumed 1 closing braces.", ""},
      {"unclosed outermost group", "{\\rtf1\\ansi{\\b Open\\par", 0, "Open|",
       "ZENT:W:TOOMANOPBR, too many open braces, assumed 2 closing braces.", ""},
      {"closing brace first", "}{\\rtf1\\ansi Text\\par}", 0, "Text|",
       "ZENT:W:TOOMANCLBR, too many closing braces, ignored.", ""},
      // This gave the document's end at the first brace: the loop stops at depth 0 only after a group opened.
      {"text before the first group", "Lead {\\rtf1\\ansi in\\par}", 0, "Lead in|", "", ""},
      {"version above 1", "{\\rtf2\\ansi x\\par}", 0, "x|",
       "ZENT:W:WRONGVERS, Version 1 converter may fail to convert Version 2 RTF document.", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RtfRead r;
    EXPECT_EQ(r.read(c.file), c.result);
    EXPECT_EQ(r.root ? rtfTexts(r.root) : std::string("(no tree)"), c.texts);
    if (!c.message.empty()) {
      EXPECT_TRUE(has(r.messages(), c.message)) << r.messages();
    }
    if (!c.absent.empty()) {
      EXPECT_FALSE(has(r.messages(), c.absent)) << r.messages();
    }
  }
}

// The root is the document information over the default tabs over the language, when there is one.
TEST(RtfEntry, RootNodesAndDocumentTexts) {
  RtfRead r({"DocLanguage=French"});
  ASSERT_EQ(r.read("{\\rtf1\\ansi\\deflang1031{\\info{\\title The Title}{\\author Ann}{\\doccomm Remark}"
                   "{\\creatim\\yr2001\\mo2\\dy3\\hr4\\min5\\sec6}}\\deftab720 x\\par}"),
            0);
  ASSERT_EQ(r.root->opcode, CtmOpSubtreeDescriptor);
  auto* d = static_cast<CtmSubtreeDescriptor*>(r.root->object);
  EXPECT_STREQ(d->title, "The Title");
  EXPECT_STREQ(d->author, "Ann");
  // Without a subject the comment stands in.
  EXPECT_STREQ(d->subject, "Remark");
  // 3 February 2001 04:05:06 UTC; the file counts months from 1 (this gave 3 March).
  EXPECT_EQ(d->creationTime, 981173106);
  const CtmNode* tabs = r.root->subTree;
  ASSERT_EQ(tabs->opcode, CtmOpTabLayout);
  auto* t = static_cast<CtmTabLayout*>(tabs->object);
  EXPECT_EQ(t->count, 20);
  // The stops are packed: their fields are read by value.
  int32_t second = t->stops[1].position, last = t->stops[19].position;
  EXPECT_EQ(second, 36000);
  EXPECT_EQ(last, 19 * 36000);
  // \deflang wins over DocLanguage.
  ASSERT_EQ(tabs->subTree->opcode, CtmOpLanguage);
  EXPECT_EQ(static_cast<CtmLanguage*>(tabs->subTree->object)->code, CtmLangGerman);
}

TEST(RtfEntry, DocLanguageOption) {
  struct Case {
    const char* option;
    int16_t language;  // CtmMissing16: no Language node
    const char* message;
  };
  const Case cases[] = {
      {"DocLanguage=Italian", CtmLangItalian, ""},
      {"DocLanguage=Klingon", CtmMissing16, "ZENT:W:WRNGLANGCOD, wrong language code value \"Klingon\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    RtfRead r({c.option});
    ASSERT_EQ(r.read("{\\rtf1\\ansi x\\par}"), 0);
    const CtmNode* below = r.root->subTree->subTree;
    if (c.language == CtmMissing16)
      EXPECT_EQ(below->opcode, CtmOpBlock);
    else
      EXPECT_EQ(static_cast<CtmLanguage*>(below->object)->code, c.language);
    if (*c.message) {
      EXPECT_TRUE(has(r.messages(), c.message)) << r.messages();
    }
  }
}

// The font of the first paragraph under the given FontMap options.
std::string mappedFont(const std::vector<std::string>& options, const char* family, const char* name,
                       std::string* messages = nullptr) {
  RtfRead r(options);
  std::string file = std::string("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\") + family + " " + name + ";}}\\f0 x\\par}";
  r.read(file);
  if (messages) *messages = r.messages();
  std::string tree = r.tree();
  size_t at = tree.find("Font size=");
  size_t name0 = tree.find("name=\"", at);
  if (at == std::string::npos || name0 == std::string::npos) return tree;
  size_t end = tree.find('"', name0 + 6);
  return tree.substr(name0 + 6, end - name0 - 6);
}

TEST(RtfEntry, FontMapValues) {
  struct Case {
    std::vector<std::string> options;
    const char* family;
    const char* name;
    const char* font;
    const char* message;
  };
  const Case cases[] = {
      {{}, "froman", "Times New Roman", "Times-Roman", ""},
      {{"FontMap=AsIs"}, "froman", "Times New Roman", "Times New Roman", ""},
      {{"FontMap=Post"}, "froman", "Times New Roman", "Times-Roman", ""},
      {{"FontMap=asis"}, "fswiss", "Arial", "Arial", ""},
      // "PS" abbreviates PostScript but is no prefix of it.
      {{"FontMap=PS"}, "fswiss", "Arial", "Helvetica", "ZENT:W:INVFNTMAP, invalid font map option: \"PS\"."},
      // A name ends at its first blank: "Times" is mapped, "Times New Roman" is not.
      {{"FontMap=Times New Roman=Palatino"}, "froman", "Times New Roman", "Times-Roman", ""},
      {{"FontMap=Garamond = Palatino"}, "froman", "Garamond", "Palatino", ""},
      {{"FontMap==Palatino"}, "froman", "Garamond", "Times-Roman", "invalid font map option: \"Palatino\"."},
      {{}, "fmodern", "Courier New", "Courier", ""},
      {{}, "fswiss", "Arial Narrow", "Helvetica Narrow", ""},
      {{}, "fdecor", "Wingdings", "Zapf Dingbats", ""},
      {{}, "fdecor", "Fancy", "Zapf Chancery", ""},
      {{}, "ftech", "Symbol", "Symbol", ""},
      {{}, "fnil", "Unknown Face", "AvantGarde", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.family) + " " + c.name + (c.options.empty() ? "" : " " + c.options[0]));
    std::string messages;
    EXPECT_EQ(mappedFont(c.options, c.family, c.name, &messages), c.font);
    if (*c.message) {
      EXPECT_TRUE(has(messages, c.message)) << messages;
    }
  }
}

// Every allocation failing in turn: the read ends with or without the tree and leaves no block behind.
TEST(RtfFailure, EveryAllocationFailureIsReleased) {
  const std::string doc =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times;}}{\\stylesheet{\\s1 heading 1;}}"
      "{\\info{\\title T}}\\s1 Title\\par\\pard Text {\\b bold}{\\footnote Note\\par} more"
      "{\\*\\bkmkstart b}x{\\*\\bkmkend b}{\\xe {\\v term}{\\rxe b}}\\par"
      "\\trowd\\cellx1000\\cellx2000\\intbl A\\cell B\\cell\\row\\pard after\\par"
      "{\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}{\\pict\\wmetafile8 0102}\\sect{\\header Head\\par}last\\par}";
  unsigned long calls;
  {
    RtfRead r({"InlineImage"});
    WIN_F_ResetYieldCount();
    ASSERT_EQ(r.read(doc), 0);
    calls = WIN_F_YieldCount();
  }
  for (unsigned long n = 1; n <= calls; ++n) {
    SCOPED_TRACE(n);
    unsigned long live = CDA_F_LiveBlocks();
    {
      RtfRead r({"InlineImage"});
      CDA_F_FailAllocation(n);
      TEST_LEAK_CHECK_OFF();
      int16_t result = r.read(doc);
      TEST_LEAK_CHECK_ON();
      CDA_F_FailAllocation(0);
      EXPECT_TRUE(result == 0 || result == 4);
    }
    // Nothing of the read outlives its release, whichever allocation failed.
    EXPECT_EQ(CDA_F_LiveBlocks() - live, 0u);
  }
}

// With the framework's recovery point armed, the fatal message unwinds out of the read; the release frees
// what the read held and the tree in the root slot is freed as the framework frees it.
TEST(RtfFailure, EveryAllocationFailureUnwindsToTheRecoveryPoint) {
  const std::string doc =
      "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}{\\header H\\par}Text {\\footnote N\\par} x\\par"
      "\\trowd\\cellx1000\\intbl A\\cell\\row{\\xe {\\v t}}\\par}";
  unsigned long calls;
  {
    RtfRead r;
    WIN_F_ResetYieldCount();
    ASSERT_EQ(r.read(doc), 0);
    calls = WIN_F_YieldCount();
  }
  int unwound = 0;
  for (unsigned long n = 1; n <= calls; ++n) {
    SCOPED_TRACE(n);
    unsigned long live = CDA_F_LiveBlocks();
    {
      RtfRead r;
      int point = 0;
      r.context->recoveryPoint = &point;
      CDA_F_FailAllocation(n);
      TEST_LEAK_CHECK_OFF();
      try {
        r.read(doc);
      } catch (const CmsRecovery& recovery) {
        EXPECT_EQ(recovery.value, 4);
        ++unwound;
      }
      TEST_LEAK_CHECK_ON();
      CDA_F_FailAllocation(0);
      r.context->recoveryPoint = nullptr;
    }
    // Nothing of the read outlives its release, whichever allocation failed.
    EXPECT_EQ(CDA_F_LiveBlocks() - live, 0u);
  }
  EXPECT_GT(unwound, 0);
}

TEST(RtfFailure, DisposeAcceptsNothing) {
  EXPECT_EQ(RTP_F_Dispose(nullptr), 0);
  TestContext context;
  EXPECT_EQ(RTP_F_Dispose(context), 0);
}

}  // namespace

namespace {

// Each of these once left the Blocks it set aside: the group outside the document never closed.
TEST(RtfFailure, DestinationsBeforeTheFirstBraceReleaseWhatTheyHold) {
  const char* files[] = {"\\header", "\\footnote x", "\\pict\\wmetafile8 01", "\\xe x", "\\tc x",
                         "\\field\\fldinst SYMBOL 65", "{\\intbl\\stylesheet\\intbl", "\\intbl x\\cell"};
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
