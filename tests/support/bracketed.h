// Documents of bracketed texts, one paragraph each, for checking single characters through a writer and the
// readers of its format: the tree, what a reader's tree holds between the brackets, and what a text holds.
#pragma once
#include <string>
#include <vector>

struct CnvContext;
struct CtmNode;

// A Block of one paragraph for each text: "[", the text (below a CharSet node when set is not 0, and that
// below a Font of 12 points when a font is named), "]".
CtmNode* TEST_F_Bracketed(CnvContext* context, int16_t set, const std::vector<std::string>& texts,
                          const char* font = nullptr);

// The characters between the brackets of each paragraph of a tree, as "set:byte" (byte in hexadecimal)
// with a blank between characters. Text below the Symbol font is in the Symbol set, as the writers take it.
std::vector<std::string> TEST_F_BracketedInTree(CnvContext* context, CtmNode* root);

// What stands between the first "[" and the last "]" of each line of a text that has them.
std::vector<std::string> TEST_F_BracketedInText(const std::string& text);

// What an outside reader shows between the brackets: the file's bytes are written under the name in a
// fresh directory, and the command is run on it (the path is appended, quoted; its errors are dropped).
std::vector<std::string> TEST_F_BracketedShownBy(const std::string& command, const std::string& bytes,
                                                 const char* fileName);

// The code points of a UTF-8 text.
std::u32string TEST_F_DecodeUtf8(const std::string& utf8);

// The text of an HTML text (an outside reader's): its tags taken out, its character references (the named
// ones of HTML 4 and the numeric ones) as their characters in UTF-8.
std::string TEST_F_HtmlText(const std::string& html);
