// Windows punctuation, line drawing and WordPerfect's characters through whole conversions: cdaconv from RTF
// or WordPerfect to each format and on, the last file read by the independent reader of its format.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/command.h"
#include "tests/wp/wp_writer.h"
#include "tests/wpb/wpb_kernel.h"

namespace {

struct ConversionCase {
  const char* name;
  std::string source;                  // the file's bytes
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
    {"punctuation to WordPerfect", punctuation, {".wp"}, "wpd2text", "\u201Cq\u201D\u2013\u2014\u2026\u2019"},
    {"punctuation to Word 5", punctuation, {".w5"}, "wps2text", "\"q\"--.'"},
    {"punctuation to RTF", punctuation, {".rtf"}, "pandoc -f rtf -t plain", "\u201Cq\u201D\u2013\u2014\u2026\u2019"},
    {"line drawing to WordPerfect", boxTop, {".wp"}, "wpd2text", "\u250C\u2500\u2500\u2510"},
    {"line drawing to Word 5", boxTop, {".w5"}, "wps2text", "\u250C\u2500\u2500\u2510"},
    {"line drawing to RTF", boxTop, {".rtf"}, "pandoc -f rtf -t plain", "+--+"},
    {"line drawing through Word 5 to RTF", boxTop, {".w5", ".rtf"}, "pandoc -f rtf -t plain", "+--+"},
    {"line drawing through WordPerfect to RTF", boxTop, {".wp", ".rtf"}, "pandoc -f rtf -t plain", "+--+"},
};

// Converts the source through each step and shows the last file with the oracle (its HTML tags taken out);
// false when the oracle is not installed.
bool shownAfter(const std::string& sourceName, const std::string& source, const std::vector<const char*>& steps,
                const std::string& oracle, std::string* shown) {
  std::string program = oracle.substr(0, oracle.find(' '));
  if (!TEST_F_Installed(program.c_str())) return false;
  std::string dir = TEST_F_TempDir();
  std::string from = dir + "/" + sourceName;
  std::ofstream(from, std::ios::binary) << source;
  for (size_t i = 0; i < steps.size(); ++i) {
    std::string to = dir + "/step" + std::to_string(i) + steps[i];
    std::string output;
    EXPECT_EQ(TEST_F_RunCdaconv({from, to}, dir, &output), 0) << output;
    from = to;
  }
  *shown = TEST_F_Output(oracle + " '" + from + "' 2>/dev/null");
  for (size_t at = shown->find('<'); at != std::string::npos; at = shown->find('<', at)) {
    size_t end = shown->find('>', at);
    if (end == std::string::npos) break;
    shown->erase(at, end + 1 - at);
  }
  std::filesystem::remove_all(dir);
  return true;
}

// Each case from a source of the given name; the test is skipped when a case's oracle is missing.
template <size_t N>
void checkCases(const ConversionCase (&cases)[N], const std::string& sourceName) {
  if (TEST_F_Cdaconv().empty()) GTEST_SKIP() << "cdaconv is not built";
  size_t ran = 0;
  for (const ConversionCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string shown;
    if (!shownAfter(sourceName, c.source, c.steps, c.oracle, &shown)) continue;
    EXPECT_NE(shown.find(c.shown), std::string::npos) << shown;
    ++ran;
  }
  if (ran < N) GTEST_SKIP() << "an independent reader is not installed";
}

TEST(Chars, ThroughWholeConversions) { checkCases(conversionCases, "source.rtf"); }

// A WordPerfect 5.1 document of one paragraph holding the characters (set, character) between brackets.
std::string wordPerfectLine(std::initializer_list<std::pair<uint8_t, uint8_t>> characters) {
  wpw::Bytes body = wpw::text("[");
  for (auto [set, character] : characters) body = wpw::cat({body, wpw::extChar(set, character)});
  wpw::Bytes file = wpw::document(wpw::cat({body, wpw::text("]"), wpw::hardReturn()})).bytes();
  return std::string(file.begin(), file.end());
}

// WordPerfect's en dash reached the RTF file as an angle and the Word 5 file as a block, its quotes as plain
// ones; the euro, daggers, per mille, letters with caron, OE, Y with diaeresis and the diaeresis as "ð", and
// therefore as a backslash. Where the Word 5 writer's code page has no such character the nearest plain one
// stands: the diaeresis and therefore came to the Word 5 file as a block and a backslash. DEC's control
// pictures, which WordPerfect has, came to the Word 5 file as blocks and to the RTF file as blanks: they are the
// marks word processors show for those controls (a form feed stays a blank).
const std::string typographic = wordPerfectLine({{4, 32}, {4, 31}, {4, 33}, {4, 34}, {4, 56}, {4, 28}});
const std::string windowsLetters = wordPerfectLine(
    {{4, 72}, {4, 39}, {4, 40}, {4, 75}, {1, 176}, {1, 177}, {1, 206}, {1, 207}, {1, 166}, {1, 167}, {1, 74}});
const std::string diaeresis = wordPerfectLine({{8, 72}});
const std::string mathematical = wordPerfectLine({{6, 102}, {6, 37}, {6, 32}});
const std::string microAndDot = wordPerfectLine({{6, 37}, {6, 32}});
const std::string diaeresisAndTherefore = wordPerfectLine({{8, 72}, {6, 102}});
const std::string controlPictures = wordPerfectLine({{4, 79}, {4, 80}, {4, 81}, {4, 82}, {4, 83}, {4, 84}});
const ConversionCase wordPerfectCases[] = {
    {"typographic to RTF", typographic, {".rtf"}, "pandoc -f rtf -t plain", "[\u201C\u201D\u2013\u2014\u2026\u2019]"},
    {"typographic to Word 5", typographic, {".w5"}, "wps2text", "[\"\"--.']"},
    {"Windows letters to RTF", windowsLetters, {".rtf"}, "pandoc -f rtf -t plain",
     "[\u20AC\u2020\u2021\u2030\u0160\u0161\u017D\u017E\u0152\u0153\u0178]"},
    {"Windows letters to Word 5", windowsLetters, {".w5"}, "wps2text", "[E++%SsZzOoY]"},
    {"diaeresis to RTF", diaeresis, {".rtf"}, "pandoc -f rtf -t plain", "[\u00A8]"},
    // unrtf, unlike pandoc, reads the Symbol font the RTF writer puts therefore in.
    {"therefore, micro and middle dot to RTF", mathematical, {".rtf"}, "unrtf --html",
     "[&there4;&micro;&middot;]"},
    {"micro and middle dot to Word 5", microAndDot, {".w5"}, "wps2text", "[\u00B5\u00B7]"},
    {"diaeresis and therefore to Word 5", diaeresisAndTherefore, {".w5"}, "wps2text", "[\":]"},
    {"control pictures to RTF", controlPictures, {".rtf"}, "unrtf --html", "[&rarr; &crarr;&darr;&para;&darr;]"},
    {"typographic through RTF to Word 5", typographic, {".rtf", ".w5"}, "wps2text", "[\"\"--.']"},
    {"typographic through Word 5 to RTF", typographic, {".w5", ".rtf"}, "pandoc -f rtf -t plain", "[\"\"--.']"},
};

TEST(Chars, WordPerfectCharactersThroughWholeConversions) { checkCases(wordPerfectCases, "source.wp"); }

}  // namespace
