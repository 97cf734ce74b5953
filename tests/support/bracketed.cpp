// Documents of bracketed texts: the tree, and what a reader's tree or an outside reader's text holds.
#include "tests/support/bracketed.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "allg/ctm.h"
#include "tests/support/command.h"
#include "tests/support/message_recorder.h"

CtmNode* TEST_F_Bracketed(CnvContext* c, int16_t set, const std::vector<std::string>& texts, const char* font) {
  CtmNode* body = CTM_F_CreateBlock(c, CtmBlkCompound);
  for (const std::string& text : texts) {
    CtmNode* line = CTM_F_CreateBlock(c, CtmBlkCompound);
    // The brackets go straight into the line, outside the CharSet and Font nodes, so they stay in
    // set 0, where TEST_F_BracketedInTree looks for them.
    CTM_F_AppendBlock(c, line, CTM_F_CreateTextCopyN(c, "[", 1));
    CtmNode* t = CTM_F_CreateTextCopyN(c, text.data(), static_cast<int32_t>(text.size()));
    if (set) t = CTM_F_CreateCharSet(c, t, set);
    if (font) t = CTM_F_CreateFont(c, t, 12000, font, 0, 0);
    CTM_F_AppendBlock(c, line, t);
    CTM_F_AppendBlock(c, line, CTM_F_CreateTextCopyN(c, "]", 1));
    CTM_F_AppendBlock(c, body, CTM_F_CreateParagraph(c, line));
  }
  return body;
}

// Every character of the tree as "set:byte ", a line end after each paragraph.
static void collect(CnvContext* c, CtmNode* n, int16_t set, std::string& out, int depth) {
  // The depth limit covers block elements and subtrees alike, so a damaged or cyclic tree ends the
  // recursion.
  if (!n || depth > 500) return;
  // The set is passed by value, so a change here reaches only what lies below this node; siblings
  // keep the caller's set.
  if (n->opcode == CtmOpCharSet && n->object) set = static_cast<CtmCharSet*>(n->object)->code;
  if (n->opcode == CtmOpFont && n->object) {
    const char* name = static_cast<CtmFont*>(n->object)->name;
    if (name && std::strcmp(name, "Symbol") == 0) set = CtmCharSetSymbol;
  }
  if (n->opcode == CtmOpText && n->object) {
    auto* t = static_cast<CtmText*>(n->object);
    for (int32_t i = 0; t->text && i < t->length; ++i) {
      char piece[16];
      std::snprintf(piece, sizeof piece, "%d:%02x ", set, static_cast<uint8_t>(t->text[i]));
      out += piece;
    }
  }
  if (n->opcode == CtmOpBlock)
    for (int32_t i = 0; i < CTM_F_BlockLength(c, n); ++i) collect(c, CTM_F_BlockElement(c, n, i), set, out, depth + 1);
  collect(c, n->subTree, set, out, depth + 1);
  // Added after the children, so that all characters of a paragraph come before its line end.
  if (n->opcode == CtmOpParagraph) out += "\n";
}

std::vector<std::string> TEST_F_BracketedInTree(CnvContext* c, CtmNode* root) {
  std::string all;
  collect(c, root, 0, all, 0);
  std::vector<std::string> lines;
  std::istringstream in(all);
  for (std::string line; std::getline(in, line);) {
    // Taking the last closing bracket keeps a "]" of the text itself inside the result.
    size_t open = line.find("0:5b "), close = line.rfind("0:5d");
    // "0:5b 2:61 0:5d " has open 0 and close 10, so four characters from 5 on give "2:61", without
    // the trailing blank. With close at 5 the text was empty and still gets an entry. A paragraph
    // without both brackets gets none, so the result can be shorter than the list of texts.
    if (open != std::string::npos && close != std::string::npos && close > open)
      lines.push_back(close > open + 5 ? line.substr(open + 5, close - open - 6) : std::string());
  }
  return lines;
}

std::vector<std::string> TEST_F_BracketedInText(const std::string& text) {
  std::vector<std::string> shown;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    size_t open = line.find('['), close = line.rfind(']');
    // "a[b]c]" gives "b]c". A pair split over two lines gives nothing, as each line is searched
    // alone.
    if (open != std::string::npos && close != std::string::npos && close > open)
      shown.push_back(line.substr(open + 1, close - open - 1));
  }
  return shown;
}

std::vector<std::string> TEST_F_BracketedShownBy(const std::string& command, const std::string& bytes,
                                                 const char* fileName) {
  std::string dir = TEST_F_TempDir();
  std::string path = dir + "/" + fileName;
  // The unnamed stream closes at the end of this statement, so the bytes are on file before the
  // command starts.
  std::ofstream(path, std::ios::binary) << bytes;
  std::string text = TEST_F_Output(command + " '" + path + "' 2>/dev/null");
  std::filesystem::remove_all(dir);
  return TEST_F_BracketedInText(text);
}

std::u32string TEST_F_DecodeUtf8(const std::string& utf8) {
  std::u32string out;
  for (size_t i = 0; i < utf8.size();) {
    auto b = static_cast<unsigned char>(utf8[i]);
    // The lead byte tells how many bytes follow, and the shifted mask strips its length bits. For
    // E2 82 AC, extra is 2 and the mask 0x0F, so cp goes from 2 to 0x82 to 0x20AC.
    int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    char32_t cp = extra ? b & (0x3F >> extra) : b;
    // The size check stops a sequence cut off at the end of the text from reading past it.
    for (int k = 1; k <= extra && i + k < utf8.size(); ++k) cp = cp << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    out += cp;
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}
