// Damaged WordPerfect documents, each built here from a small one: the reader reads past the damage with one
// warning of its kind, keeps the text outside the damaged bytes, and the conversion ends with status 0.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

#include "tests/support/command.h"
#include "tests/wp/wp_fixture.h"
#include "tests/wp/wp_sample.h"

using namespace wpw;

namespace {

// The text of a tree in order, each paragraph ended by a line end, a note's text in brackets where it is marked.
void collect(const CtmNode* node, std::string& out) {
  if (!node) return;
  if (node->opcode == CtmOpText) {
    auto* t = static_cast<const CtmText*>(node->object);
    out.append(t->text, static_cast<size_t>(t->length));
  }
  if (node->opcode == CtmOpFootnote) out += "[";
  if (node->opcode == CtmOpBlock && node->object)
    for (const CtmEntry* e = static_cast<const CtmBlock*>(node->object)->head; e; e = e->next) collect(e->node, out);
  collect(node->subTree, out);
  if (node->opcode == CtmOpFootnote) out += "]";
  if (node->opcode == CtmOpParagraph) out += "\n";
}

// One warning: its key and its text after the file's name.
struct Warning {
  const char* key;
  std::string tail;
};

std::string damagedCode(long offset) {
  return " damaged: function code at offset " + std::to_string(offset) +
         " does not close, read on after its first byte";
}
std::string cutCode(long offset) { return " cut short inside the function code at offset " + std::to_string(offset); }
const char* const prefixDamaged = " prefix damaged: index blocks or packets outside the file passed over";

// The message boxes a read of the file under the name gives.
std::string messages(const std::vector<Warning>& warnings, const std::string& name, const char* caption = "") {
  std::string all;
  for (const Warning& w : warnings)
    all += std::string(caption) + "ZENT:W:" + w.key + ", WordPerfect-File: " + name + w.tail + "\n";
  return all;
}

// The document area starts after the header and an index block of one record.
constexpr long DocumentStart = 26;

Bytes plainFile() { return document(cat({text("Hello"), hardReturn()})).bytes(); }

// Thirty kilobytes of words, so that a length taken from two letters still ends inside the file.
std::string longText() {
  std::string words;
  while (words.size() < 30000) words += "The quick brown fox jumps over the lazy dog. ";
  return words;
}

// A file of the text "Hi" whose index has two summary entries of the given lengths.
Bytes twoEntries(uint32_t first, uint32_t second) {
  File f = document(text("Hi"));
  f.packets = {{1, Bytes(4, 0)}, {1, Bytes(4, 0)}};
  return patched(patched(f.bytes(), 28, first, 4), 38, second, 4);
}

struct Case {
  const char* name;
  Bytes bytes;
  std::vector<Warning> warnings;
  std::string text;
};

std::vector<Case> cases() {
  Bytes sample = sampleDocument();
  const uint8_t noteCode[] = {0xD6, 0x00};
  long note = static_cast<long>(std::search(sample.begin(), sample.end(), noteCode, noteCode + 2) - sample.begin());
  std::string words = longText();
  return {
      // This gave "Hello ": the length the byte's next two letters make ran past the end and took the rest.
      {"a stray variable-length code byte",
       document(cat({text("Hello "), byte(0xD5), text("World and more"), hardReturn()})).bytes(),
       {{"DAMAGEDCODE", damagedCode(DocumentStart + 6)}}, "Hello World and more\n"},
      // This kept 1482 of the 30000 letters: the length made of the two letters after the byte took the rest.
      {"a stray variable-length code byte in 30 KB of text",
       document(cat({text(words.substr(0, 100)), byte(0xD5), text(words.substr(100)), hardReturn()})).bytes(),
       {{"DAMAGEDCODE", damagedCode(DocumentStart + 100)}}, words + "\n"},
      // This gave "a ext": the indent code's length took the first ten letters.
      {"a stray fixed-length code byte",
       document(cat({text("a "), byte(0xC2), text("indented text"), hardReturn()})).bytes(),
       {{"DAMAGEDCODE", damagedCode(DocumentStart + 2)}}, "a indented text\n"},
      {"an attribute code without its closing byte",
       document(cat({text("a "), Bytes{0xC3, 0x0E, 0x00}, text("underlined"), attrOff(14), text(" b"), hardReturn()}))
           .bytes(),
       {{"DAMAGEDCODE", damagedCode(DocumentStart + 2)}}, "a underlined b\n"},
      // This lost "tail": the code's length ran past the note, and the note ended there.
      {"a code inside a note that runs past the note",
       document(cat({text("Noted"), footnote(cat({text("note "), byte(0xD1), text("tail")})), text(" here"),
                     hardReturn()}))
           .bytes(),
       {{"DAMAGEDCODE", damagedCode(DocumentStart + 5 + 19 + 5)}}, "Noted[note tail\n] here\n"},
      // This gave the same text, and not a word of the cut.
      {"the first 300 bytes of the sample, cut inside its footnote",
       Bytes(sample.begin(), sample.begin() + 300), {{"CUTCODE", cutCode(note)}},
       "Vandrx sample\nA WordPerfect sample\nThis document was written byte by byte. It has italic, underlined and caf"
       "\xE9 text[A footnote of\n]\n"},
      {"a file cut inside an attribute code", document(cat({text("end"), Bytes{0xC3, 0x0C}})).bytes(),
       {{"CUTCODE", cutCode(DocumentStart + 3)}}, "end\n"},
      {"a file cut inside the head of a footnote", document(cat({text("end"), Bytes{0xD6, 0x00}})).bytes(),
       {{"CUTCODE", cutCode(DocumentStart + 3)}}, "end\n"},
      // This gave "a".
      {"two stray bytes and a cut: each kind once",
       document(cat({text("a"), byte(0xD5), text("b"), byte(0xD5), text("c"), byte(0xC3)})).bytes(),
       {{"DAMAGEDCODE", damagedCode(DocumentStart + 1)}, {"CUTCODE", cutCode(DocumentStart + 5)}}, "abc\n"},
      // Each of these refused the whole document as inconsistent.
      {"an index entry whose packet lies past the end", withEntry(1, 4, 0x10000), {{"PFXDAMAGED", prefixDamaged}},
       "Hi\n"},
      {"initial codes whose length runs past the end", withEntry(3, 0xFFFFFFF0u, 30), {{"PFXDAMAGED", prefixDamaged}},
       "Hi\n"},
      // The lengths of the two entries added up past the largest 32-bit number.
      {"two index entries whose lengths run past the end",
       twoEntries(0x7FFFFFF0u, 0x7FFFFFF0u),
       {{"PFXDAMAGED", prefixDamaged}}, "Hi\n"},
      {"an index chain pointer past the end", patched(plainFile(), 22, 0x10000, 4), {{"PFXDAMAGED", prefixDamaged}},
       "Hello\n"},
      {"an index chain that comes back to its first block", patched(plainFile(), 22, 16, 4),
       {{"PFXDAMAGED", prefixDamaged}}, "Hello\n"},
      {"an index block of count 0", patched(plainFile(), 18, 0, 2), {{"PFXDAMAGED", prefixDamaged}}, "Hello\n"},
      {"an index block whose count runs past the end", patched(plainFile(), 18, 0x7000, 2),
       {{"PFXDAMAGED", prefixDamaged}}, "Hello\n"},
  };
}

TEST(WpDamage, ReadPastWithOneWarningOfEachKind) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    unsigned long live = CDA_F_LiveBlocks();
    {
      WpRead r;
      EXPECT_EQ(r.read(c.bytes, "damaged.wp"), 0);
      EXPECT_EQ(r.recorder.texts(), messages(c.warnings, "damaged.wp"));
      std::string text;
      collect(r.root, text);
      // From the first place the texts part, so that a long text is not printed whole.
      size_t at = static_cast<size_t>(std::mismatch(text.begin(), text.end(), c.text.begin(), c.text.end()).first -
                                      text.begin());
      EXPECT_EQ(text.size(), c.text.size());
      EXPECT_EQ(text.substr(at, 60), c.text.substr(std::min(at, c.text.size()), 60)) << "at " << at;
    }
    EXPECT_EQ(CDA_F_LiveBlocks(), live);
  }
}

// The words of a text: its runs of ASCII letters and digits.
std::vector<std::string> wordsOf(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (char ch : text + " ") {
    if (std::isalnum(static_cast<unsigned char>(ch)) && static_cast<unsigned char>(ch) < 0x80) {
      word += ch;
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  return words;
}

// Through the command line each conversion ends with status 0 and the warnings on standard error; an
// independent reader, where installed, shows every word kept.
TEST(WpDamage, ConversionEndsWithStatusZero) {
  std::string cdaconv = std::string(VANDRX_LIBRARY_DIR) + "/cdaconv";
  if (!std::filesystem::exists(cdaconv)) GTEST_SKIP() << "no " << cdaconv;
  bool oracle = TEST_F_Installed("wpd2text");
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    std::string dir = TEST_F_TempDir();
    std::string path = dir + "/damaged.wp";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(c.bytes.data()),
                                                 static_cast<std::streamsize>(c.bytes.size()));
    std::string out = TEST_F_Output("'" + cdaconv + "' --ddif '" + path + "' 2>&1 >/dev/null; echo status $?");
    EXPECT_EQ(out, messages(c.warnings, path, "TALVEN: ") + "status 0\n");
    if (oracle) {
      std::vector<std::string> theirs = wordsOf(TEST_F_Output("wpd2text '" + path + "' 2>/dev/null"));
      for (const std::string& word : wordsOf(c.text))
        EXPECT_NE(std::find(theirs.begin(), theirs.end(), word), theirs.end()) << word;
    }
    std::filesystem::remove_all(dir);
  }
}

// The initial codes of a packet outside the file are passed over: the document keeps the defaults.
TEST(WpDamage, InitialCodesOutsideTheFileLeaveTheDefaults) {
  auto leftMargin = [](const Bytes& bytes) {
    WpRead r;
    EXPECT_EQ(r.read(bytes), 0);
    auto* page = static_cast<CtmPageLayout*>(CTM_F_BlockElement(r.context, r.root->subTree, 0)->object);
    return page->leftMargin;
  };
  File f = document(cat({text("Hi"), hardReturn()}));
  f.packets.push_back({3, margins(600, 600)});
  Bytes good = f.bytes();
  // The entry's length runs past the end of the file.
  Bytes damaged = patched(good, 28, 0x10000, 4);
  EXPECT_EQ(leftMargin(good), 36000);
  EXPECT_EQ(leftMargin(damaged), leftMargin(document(cat({text("Hi"), hardReturn()})).bytes()));
}

}  // namespace
