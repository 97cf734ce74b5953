// Windows punctuation and line drawing through whole conversions: cdaconv from RTF to each format and on,
// the last file read by the independent reader of its format.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/command.h"
#include "tests/wpb/wpb_kernel.h"

namespace {

struct ConversionCase {
  const char* name;
  const char* source;                  // RTF
  std::vector<const char*> steps;      // the extensions of the files converted to, in turn
  const char* oracle;                  // reads the last file to plain text
  const char* shown;                   // what it must show, in UTF-8
};

// The Windows punctuation came to the WordPerfect file as blocks ("██q██...") and to the Word 5 file as
// blanks; line drawing came to the RTF file as letters of the Symbol font ("λθθκ" for a box's top).
const std::string punctuation = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\pard "
                                "\\'93q\\'94\\endash\\emdash\\'85\\rquote\\par}";
const std::string boxTop = "{\\rtf1\\pc\\deff0{\\fonttbl{\\f0 Courier New;}}\\pard \\'da\\'c4\\'c4\\'bf\\par}";
const ConversionCase conversionCases[] = {
    {"punctuation to WordPerfect", punctuation.c_str(), {".wp"}, "wpd2text", "\u201Cq\u201D\u2013\u2014\u2026\u2019"},
    {"punctuation to Word 5", punctuation.c_str(), {".w5"}, "wps2text", "\"q\"--.'"},
    {"punctuation to RTF", punctuation.c_str(), {".rtf"}, "pandoc -f rtf -t plain", "\u201Cq\u201D\u2013\u2014\u2026\u2019"},
    {"line drawing to WordPerfect", boxTop.c_str(), {".wp"}, "wpd2text", "\u250C\u2500\u2500\u2510"},
    {"line drawing to Word 5", boxTop.c_str(), {".w5"}, "wps2text", "\u250C\u2500\u2500\u2510"},
    {"line drawing to RTF", boxTop.c_str(), {".rtf"}, "pandoc -f rtf -t plain", "+--+"},
    {"line drawing through Word 5 to RTF", boxTop.c_str(), {".w5", ".rtf"}, "pandoc -f rtf -t plain", "+--+"},
    {"line drawing through WordPerfect to RTF", boxTop.c_str(), {".wp", ".rtf"}, "pandoc -f rtf -t plain", "+--+"},
};

TEST(Chars, ThroughWholeConversions) {
  if (TEST_F_Cdaconv().empty()) GTEST_SKIP() << "cdaconv is not built";
  int ran = 0;
  for (const ConversionCase& c : conversionCases) {
    SCOPED_TRACE(c.name);
    std::string program(c.oracle, std::string(c.oracle).find(' ') == std::string::npos ? std::string(c.oracle).size()
                                                                                        : std::string(c.oracle).find(' '));
    if (!TEST_F_Installed(program.c_str())) continue;
    std::string dir = TEST_F_TempDir();
    std::string from = dir + "/source.rtf";
    std::ofstream(from, std::ios::binary) << c.source;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      std::string to = dir + "/step" + std::to_string(i) + c.steps[i];
      std::string output;
      ASSERT_EQ(TEST_F_RunCdaconv({from, to}, dir, &output), 0) << output;
      from = to;
    }
    std::string shown = TEST_F_Output(std::string(c.oracle) + " '" + from + "' 2>/dev/null");
    EXPECT_NE(shown.find(c.shown), std::string::npos) << shown;
    std::filesystem::remove_all(dir);
    ++ran;
  }
  if (ran < static_cast<int>(std::size(conversionCases))) GTEST_SKIP() << "an independent reader is not installed";
}

}  // namespace
