// RTF reader on damaged files: words out of place, groups cut short. Each file gives a result and frees
// everything it made; under AddressSanitizer none of them may touch freed or foreign memory.
#include <gtest/gtest.h>

#include <string>

#include "platform/win/win.h"
#include "tests/rtf/rtf_fixture.h"

#include "tests/support/leak_check.h"

namespace {

struct CorruptCase {
  const char* what;
  const char* text;
};

const CorruptCase cases[] = {
      // Destination words in the group a table paragraph opened: each took over the Blocks the table kept
      // for the text around it.
      {"an index entry ends the document", "{\\rtf1\\ansi \\intbl\\xe}"},
      {"a table opened in the group of another", "\\intbl{{\\fldrslt\\intbl }}\\intbl\\footer"},
      {"a table paragraph between texts", "{\\rtf1\\ansi x{\\intbl a\\cell}y\\par}"},
      {"an index entry between table texts", "{\\rtf1\\ansi {\\intbl a\\xe b}c\\par}"},
      {"a picture", "{\\rtf1\\ansi \\intbl\\pict 0102}"},
      {"a contents entry", "{\\rtf1\\ansi \\intbl\\tc x}"},
      {"a field", "{\\rtf1\\ansi \\intbl\\field{\\*\\fldinst x}}"},
      {"a footnote after a cell", "{\\rtf1\\ansi \\intbl a\\cell\\footnote n}"},
      {"a font table", "{\\rtf1\\ansi {\\intbl a\\cell\\fonttbl{\\f0 x;}}b\\par}"},
      {"an ignorable index entry", "{\\rtf1\\ansi \\intbl\\*\\xe a}"},
      {"a style sheet", "{\\rtf1\\ansi {\\intbl\\stylesheet{\\s1 a;}}x\\par}"},
      // A second destination word in the group of a header, note or index entry took over its close
      // action, and the paragraphs set aside before it were never given back.
      {"a contents entry in a footer", "\\footer \\tc "},
      {"an index entry in a footnote", "\\footnote \\xe "},
      {"a picture in a header", "\\header \\pict "},
      {"a field in a header", "{\\rtf1\\ansi {\\header a\\field b}c\\par}"},
      {"a font table in a footnote", "{\\rtf1\\ansi x{\\footnote n\\fonttbl{\\f0 x;}}y\\par}"},
      {"a footnote in an index entry", "{\\rtf1\\ansi x{\\xe a\\footnote n}y\\par}"},
      {"a creation time in a header", "{\\rtf1\\ansi x{\\header a\\creatim\\yr2000 b}y\\par}"},
      {"a revision time in a footnote", "{\\rtf1\\ansi x{\\footnote a\\revtim}y\\par}"},
      {"a creation time in a table paragraph", "{\\rtf1\\ansi x{\\intbl a\\cell\\creatim}y\\par}"},
      // Sizes near the ends of the number range: the page, window and cell sizes made of them overflowed.
      {"margins past the height", "{\\rtf1\\ansi\\paperh-2000000000\\margt2000000000\\margb2000000000 x\\par}"},
      {"margins past the width", "{\\rtf1\\ansi\\paperw-2000000000\\margl2000000000\\margr2000000000 x\\par}"},
      {"a header far down", "{\\rtf1\\ansi\\margt-2000000000\\headery2000000000{\\header h\\par}x\\par}"},
      {"a footer far up", "{\\rtf1\\ansi\\paperh-2000000000\\footery2000000000{\\footer f\\par}x\\par}"},
      {"a page number far out", "{\\rtf1\\ansi\\fs2000000000\\paperw-2000000000\\pgnx2000000000\\pgny5 x\\par}"},
      {"cell edges far apart", "{\\rtf1\\ansi\\trowd\\cellx2000000000\\cellx-2000000000\\intbl a\\cell b\\cell\\row}"},
      {"a creation time of the least month", "{\\rtf1\\ansi{\\creatim\\yr2000\\mo-2147483648}x\\par}"},
      // Information texts read like body text, in groups that end them.
      {"an information text the file cuts", "{\\rtf1\\ansi{\\info{\\title Caf\\'e9 \\{"},
      {"an information text inside another", "{\\rtf1\\ansi{\\title a{\\author b\\lquote}c}x\\par}"},
      {"an information text in a header", "{\\rtf1\\ansi x{\\header a\\title b}y\\par}"},
      {"an information text in a table paragraph", "{\\rtf1\\ansi x{\\intbl a\\cell\\author b}y\\par}"},
      // Runs and notes in the plain set inside a paragraph of another set carry a CharSet of their own.
      {"plain text and a note after a Symbol run",
       "{\\rtf1\\ansi{\\fonttbl{\\f3\\fcharset2 Symbol;}}{\\f3 x}y{\\footnote n{\\f3 z}w}\\par}"},
      {"text after the closing brace", "{\\rtf1\\ansi a{\\title t}}b{\\title c"},
};

TEST(RtfCorrupt, DamagedFilesLeaveNothingBehind) {
  for (const CorruptCase& c : cases) {
    SCOPED_TRACE(c.what);
    unsigned long live = CDA_F_LiveBlocks();
    {
      RtfRead r({"InlineImage"});
      r.read(c.text);
    }
    EXPECT_EQ(CDA_F_LiveBlocks(), live);
  }
}

// Sizes whose value in 1/1000 pt is the least 32-bit number: their magnitude overflowed when negated
// (UndefinedBehaviorSanitizer stopped there); it wraps as other sizes do. 1073741824 twips wraps to
// -2147483648, -2147483648 twips to 0.
TEST(RtfCorrupt, SizesOfTheLeastValue) {
  struct Case {
    const char* name;
    const char* body;
    const char* shown;
  };
  const Case cases[] = {
      {"line spacing", "\\sl1073741824 x\\par", "leading=-2147483648 spaceBefore"},
      {"negative line spacing", "\\sl-1073741824 x\\par", "leading=-2147483648 spaceBefore"},
      {"line spacing that wraps to 0", "\\sl-2147483648 x\\par", "leading=12000 spaceBefore"},
      {"row height", "\\trowd\\trrh1073741824\\cellx1000\\intbl a\\cell\\row",
       "width=50000 minHeight=-2147483648 maxHeight=-2147483648\n"},
      {"negative row height", "\\trowd\\trrh-1073741824\\cellx1000\\intbl a\\cell\\row",
       "width=50000 minHeight=-2147483648 maxHeight=-2147483648\n"},
      {"row height that wraps to 0", "\\trowd\\trrh-2147483648\\cellx1000\\intbl a\\cell\\row",
       "width=50000 minHeight=0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RtfRead r;
    ASSERT_EQ(r.read(std::string("{\\rtf1\\ansi ") + c.body + "}"), 0);
    EXPECT_NE(r.tree().find(c.shown), std::string::npos) << r.tree();
  }
}

// Reads every damaged file again with each of its allocations failing in turn, the failure unwinding out
// of the read when unwind is set (the recovery point armed), and counts what is left.
void sweepFailingAllocations(bool unwind) {
  for (const CorruptCase& c : cases) {
    SCOPED_TRACE(c.what);
    unsigned long calls;
    {
      RtfRead r({"InlineImage"});
      WIN_F_ResetYieldCount();
      r.read(c.text);
      calls = WIN_F_YieldCount();
    }
    for (unsigned long n = 1; n <= calls; ++n) {
      SCOPED_TRACE(n);
      unsigned long live = CDA_F_LiveBlocks();
      {
        RtfRead r({"InlineImage"});
        int point = 0;
        if (unwind) r.context->recoveryPoint = &point;
        CDA_F_FailAllocation(n);
        TEST_LEAK_CHECK_OFF();
        try {
          r.read(c.text);
        } catch (const CmsRecovery&) {
        }
        TEST_LEAK_CHECK_ON();
        CDA_F_FailAllocation(0);
        r.context->recoveryPoint = nullptr;
      }
      EXPECT_EQ(CDA_F_LiveBlocks() - live, 0u);
    }
  }
}

// The same files with every allocation failing in turn: the early ends of destinations and tables that
// the damage brings about leave nothing behind either.
TEST(RtfCorrupt, DamagedFilesLeaveNothingWhenAnAllocationFails) { sweepFailingAllocations(false); }

// And with the recovery point armed, so that the failure unwinds out of the read midway.
TEST(RtfCorrupt, DamagedFilesLeaveNothingWhenAFailureUnwinds) { sweepFailingAllocations(true); }

}  // namespace
