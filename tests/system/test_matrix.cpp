// The conversion matrix: corpus documents of each format converted by cdaconv to each format, the written
// files read back by our own readers and by independent ones, keeping the source's words.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "allg/ctm.h"
#include "tests/support/message_recorder.h"
#include "tests/system/own_reader.h"

namespace {

const std::string corpus = std::string(VANDRX_SOURCE_DIR) + "/../shared/corpus";
// How many RTF documents the matrix takes, spread evenly over the corpus.
constexpr size_t RtfSelection = 30;
// The share of the source's words a written file must hold.
constexpr double WordsKept = 0.90;
// An independent reader that runs longer than this is taken as hung (pandoc is known to on some RTF).
constexpr int OracleSeconds = 60;
constexpr int ConversionSeconds = 120;

// In the order of OwnReader.
enum Format { Wp, W5, Rtf };

struct FormatRow {
  Format format;
  const char* name;       // in test names
  const char* extension;  // of a written file, which picks the back end
  const char* oracle;     // the independent reader of the format, to plain text
  const char* oracleArgs; // what comes between the program and the file
  bool markup;            // the oracle writes HTML, whose tags are not text
};
// pandoc's plain text gives a table it cannot lay out as "[TABLE]": its HTML keeps every cell.
// format  name   extension  oracle      oracle's arguments  markup
const FormatRow formats[] = {
    {Wp,  "wp",  ".wp",  "wpd2text", "",                 false},
    {W5,  "w5",  ".w5",  "wps2text", "",                 false},
    {Rtf, "rtf", ".rtf", "pandoc",   "-f rtf -t html",   true},
};

struct Case {
  std::string source;  // path
  Format from;
  Format to;
};

// Conversions known to keep fewer of the words than the rest, with the share they do keep and why.
struct KnownLow {
  const char* source;  // file name
  Format to;
  bool independent;    // through the independent reader (else through ours)
  double floor;
  const char* reason;
};
const std::vector<KnownLow> knownLow = {
    // Word 5 text is in code page 437, which has no form for many Latin-1 letters (capitals with grave,
    // acute or circumflex, eth, thorn, o with stroke or tilde): a word with one of them does not come back.
    // Japanese in code page 932: the reader takes its bytes for Latin-1 letters (measured 83.2%, since runs
    // keep their own character set: 87.6% while some of it stood in a symbol set).
    {"RtfPipe.Tests_Files_RtfParserTest_5.rtf", W5, false, 0.80, "Latin-1 letters code page 437 lacks"},
    // Every upper Latin-1 character, one word each (measured 85.0%).
    {"RtfPipe.Tests_Files_rtf2xml_char_upper_ranges.rtf", W5, false, 0.80, "Latin-1 letters code page 437 lacks"},
    // Ukrainian in code page 1251, taken for Latin-1 letters: nearly every word has one (measured 69.5%).
    {"tests_rtf_issue_29_good.rtf", W5, false, 0.65, "Latin-1 letters code page 437 lacks"},
    // pandoc drops a note whose mark stands in a table cell, here as in the source: the two notes "in a
    // table" are missing from its reading (measured 87.7%).
    {"RtfPipe.Tests_Files_phprtflite_footnotes.rtf", Rtf, true, 0.85, "pandoc drops notes marked in table cells"},
};

std::vector<std::string> filesOf(const std::string& dir, const char* extension) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (!d) return names;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    size_t n = std::strlen(extension);
    if (name[0] != '.' && name.size() > n && name.compare(name.size() - n, n, extension) == 0) names.push_back(name);
  }
  closedir(d);
  // Bytewise name order, whatever the locale.
  std::sort(names.begin(), names.end());
  for (std::string& name : names) name = dir + "/" + name;
  return names;
}

// Every WordPerfect and Word 5 document, and of the RTF documents in bytewise name order those at
// positions i * count / 30 for i = 0 to 29: the first, then one about every count / 30 files.
std::vector<std::string> sources(Format from) {
  switch (from) {
    case Wp: return filesOf(corpus + "/wp5", ".wp");
    case W5: return filesOf(corpus + "/word5", ".doc");
    case Rtf: {
      std::vector<std::string> all = filesOf(corpus + "/rtf", ".rtf"), chosen;
      if (all.size() <= RtfSelection) return all;
      for (size_t i = 0; i < RtfSelection; ++i) chosen.push_back(all[i * all.size() / RtfSelection]);
      return chosen;
    }
  }
  return {};
}

std::vector<Case> cases() {
  std::vector<Case> all;
  for (Format from : {Wp, W5, Rtf})
    for (const std::string& source : sources(from))
      for (const FormatRow& to : formats) all.push_back({source, from, to.format});
  return all;
}

std::string baseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

void PrintTo(const Case& c, std::ostream* out) { *out << baseName(c.source) << " to " << formats[c.to].name; }

std::string caseName(const testing::TestParamInfo<Case>& info) {
  std::string name = baseName(info.param.source) + "_to_" + formats[info.param.to].name;
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
}

// ---- Words ----

// A word is a run of letters and digits of ISO Latin-1; text in the DEC technical and Symbol sets is
// glyphs, not words.
bool latin1Letter(unsigned char ch) { return std::isalnum(ch) || (ch >= 0xC0 && ch != 0xD7 && ch != 0xF7); }

using Words = std::map<std::string, long>;

enum WordKind {
  AllWords,      // Latin-1 text, every word
  AsciiWords,    // Latin-1 text, the words of plain ASCII letters and digits only
  Utf8Ascii,     // UTF-8 text (an independent reader's): runs of ASCII letters and digits
};

void addWords(const std::string& text, Words& words, WordKind kind) {
  auto inWord = [kind](unsigned char ch) { return kind == Utf8Ascii ? std::isalnum(ch) != 0 : latin1Letter(ch); };
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && !inWord(static_cast<unsigned char>(text[i]))) ++i;
    size_t start = i;
    bool ascii = true;
    for (; i < text.size() && inWord(static_cast<unsigned char>(text[i])); ++i)
      if (static_cast<unsigned char>(text[i]) >= 0x80) ascii = false;
    if (i > start && (ascii || kind == AllWords)) words[text.substr(start, i - start)] += 1;
  }
}

// Nodes whose content stands apart from the text around them: a word does not run across them.
bool apart(int16_t opcode) {
  switch (opcode) {
    case CtmOpParagraph: case CtmOpBreak: case CtmOpFootnote: case CtmOpWindow: case CtmOpCell:
    case CtmOpTable: case CtmOpHeaderLevel: case CtmOpPageLayout: case CtmOpImage: case CtmOpVarRef:
      return true;
    default:
      return false;
  }
}

// The Latin-1 text of a tree in document order, a blank around each paragraph, break, note and cell.
std::string treeText(CnvContext* context, CtmNode* root) {
  struct Item {
    CtmNode* node;
    int16_t charSet;
    bool blank;  // no node: a blank after the content of one
  };
  std::string out;
  std::vector<Item> stack = {{root, CtmCharSetLatin1, false}};
  while (!stack.empty()) {
    Item item = stack.back();
    stack.pop_back();
    CtmNode* n = item.node;
    if (item.blank) out += ' ';
    if (!n) continue;
    int16_t charSet = item.charSet;
    if (n->opcode == CtmOpCharSet && n->object) charSet = static_cast<CtmCharSet*>(n->object)->code;
    if (n->opcode == CtmOpText && n->object) {
      auto* t = static_cast<CtmText*>(n->object);
      // A glyph of another set stands between words, as a reader of one format may give a sign as a glyph
      // where another gives it as a Latin-1 character.
      if (charSet != CtmCharSetLatin1) out += ' ';
      else if (t->text && t->length > 0) out.append(t->text, static_cast<size_t>(t->length));
    }
    if (apart(n->opcode)) {
      out += ' ';
      stack.push_back({nullptr, charSet, true});
    }
    // The subtree follows the block's entries: pushed first, taken last.
    stack.push_back({n->subTree, charSet, false});
    if (n->opcode == CtmOpBlock)
      for (int32_t i = CTM_F_BlockLength(context, n) - 1; i >= 0; --i)
        stack.push_back({CTM_F_BlockElement(context, n, i), charSet, false});
  }
  return out;
}

struct OwnRead {
  int16_t status = -1;
  std::string text;
  std::string messages;
};

// Reads a file with our reader for its format, as the front end would, and keeps its text.
OwnRead readOwn(Format format, const std::string& path, const std::string& imageDir) {
  OwnRead r;
  OwnReading reading = TEST_F_ReadOwn(static_cast<OwnReader>(format), path, imageDir,
                                      [&](CnvContext* context, CtmNode* root) { r.text = treeText(context, root); });
  r.status = reading.status;
  r.messages = reading.messages;
  return r;
}

// The share of the source's words (as often as each comes) that the other text holds.
double kept(const Words& source, const Words& written) {
  long total = 0, found = 0;
  for (const auto& [word, count] : source) {
    total += count;
    auto at = written.find(word);
    if (at != written.end()) found += std::min(count, at->second);
  }
  return total ? static_cast<double>(found) / static_cast<double>(total) : 1.0;
}

// The most frequent source words the written text lacks, for the failure message.
std::string missing(const Words& source, const Words& written) {
  std::vector<std::pair<long, std::string>> lost;
  for (const auto& [word, count] : source) {
    auto at = written.find(word);
    long have = at == written.end() ? 0 : at->second;
    if (have < count) lost.push_back({count - have, word});
  }
  std::sort(lost.rbegin(), lost.rend());
  std::string out;
  for (size_t i = 0; i < lost.size() && i < 20; ++i) out += lost[i].second + "(" + std::to_string(lost[i].first) + ") ";
  return out;
}

// The share a case must keep: 90%, or the floor of a known case, whose reason is shown.
double floorFor(const Case& c, bool independent) {
  for (const KnownLow& k : knownLow)
    if (baseName(c.source) == k.source && k.to == c.to && k.independent == independent) {
      std::printf("known to keep less: %s\n", k.reason);
      return k.floor;
    }
  return WordsKept;
}

// HTML without its tags: a blank in place of each.
std::string withoutTags(const std::string& html) {
  std::string out;
  bool inTag = false;
  for (char ch : html) {
    if (ch == '<') inTag = true;
    if (!inTag) out += ch;
    if (ch == '>') inTag = false, out += ' ';
  }
  return out;
}

// ---- Running programs ----

std::string shellWord(const std::string& s) {
  std::string out = "'";
  for (char ch : s) out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return out + "'";
}

struct Ran {
  int exitStatus = -1;
  std::string out;
};

// Runs a shell command with no standard input; its standard output (and error, when asked) is kept.
Ran run(const std::string& command, bool withErrors) {
  Ran r;
  FILE* p = popen((command + " </dev/null" + (withErrors ? " 2>&1" : " 2>/dev/null")).c_str(), "r");
  if (!p) return r;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) r.out.append(buffer, n);
  int status = pclose(p);
  r.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

bool installed(const char* program) { return run(std::string("command -v ") + program, false).exitStatus == 0; }

// One conversion into a directory of its own, which also takes the pictures the converters write.
struct Conversion {
  std::string dir, destination;
  Ran cdaconv;
  explicit Conversion(const Case& c) : dir(TEST_F_TempDir()) {
    destination = dir + "/" + baseName(c.source) + formats[c.to].extension;
    cdaconv = run("cd " + shellWord(dir) + " && timeout " + std::to_string(ConversionSeconds) + " " +
                      shellWord(std::string(VANDRX_LIBRARY_DIR) + "/cdaconv") + " " + shellWord(c.source) + " " +
                      shellWord(destination),
                  true);
  }
  ~Conversion() {
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }
};

// ---- The matrix ----

class Matrix : public testing::TestWithParam<Case> {};

// Whether cdaconv ended with status 0; the failure is recorded when it did not.
bool convert(Conversion& conversion) {
  EXPECT_FALSE(conversion.dir.empty());
  EXPECT_EQ(conversion.cdaconv.exitStatus, 0) << conversion.cdaconv.out.substr(0, 4000);
  return !conversion.dir.empty() && conversion.cdaconv.exitStatus == 0;
}

TEST_P(Matrix, OurReaderFindsTheWords) {
  const Case& c = GetParam();
  Conversion conversion(c);
  OwnRead source = readOwn(c.from, c.source, conversion.dir);
  ASSERT_EQ(source.status, 0) << source.messages;
  if (!convert(conversion)) return;
  OwnRead written = readOwn(c.to, conversion.destination, conversion.dir);
  EXPECT_EQ(written.status, 0) << written.messages;
  Words before, after;
  addWords(source.text, before, AllWords);
  addWords(written.text, after, AllWords);
  double share = kept(before, after);
  std::printf("%s: %.1f%% of %zu distinct words kept\n", baseName(conversion.destination).c_str(), 100 * share,
              before.size());
  EXPECT_GE(share, floorFor(c, false)) << "missing: " << missing(before, after);
}

TEST_P(Matrix, IndependentReaderFindsTheWords) {
  const Case& c = GetParam();
  const FormatRow& to = formats[c.to];
  if (!installed(to.oracle)) GTEST_SKIP() << to.oracle << " is not installed";
  if (!installed("timeout")) GTEST_SKIP() << "timeout is not installed";
  Conversion conversion(c);
  OwnRead source = readOwn(c.from, c.source, conversion.dir);
  ASSERT_EQ(source.status, 0) << source.messages;
  if (!convert(conversion)) return;
  Ran oracle = run("timeout " + std::to_string(OracleSeconds) + " " + to.oracle + " " + to.oracleArgs + " " +
                       shellWord(conversion.destination),
                   false);
  EXPECT_EQ(oracle.exitStatus, 0) << to.oracle << " failed on the written file (124: it ran out of time)";
  // Independent readers spell accented letters their own way: only the words of plain ASCII count.
  Words before, after;
  addWords(source.text, before, AsciiWords);
  addWords(to.markup ? withoutTags(oracle.out) : oracle.out, after, Utf8Ascii);
  double share = kept(before, after);
  std::printf("%s through %s: %.1f%% of %zu distinct words kept\n", baseName(conversion.destination).c_str(),
              to.oracle, 100 * share, before.size());
  EXPECT_GE(share, floorFor(c, true)) << "missing: " << missing(before, after);
}

INSTANTIATE_TEST_SUITE_P(Corpus, Matrix, testing::ValuesIn(cases()), caseName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Matrix);

TEST(MatrixCorpus, IsThere) {
  for (Format from : {Wp, W5, Rtf})
    if (sources(from).empty()) GTEST_SKIP() << "no documents of the corpus in " << corpus << ": the matrix did not run";
  EXPECT_EQ(sources(Rtf).size(), RtfSelection);
}

}  // namespace
