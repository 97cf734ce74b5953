// Test helper: prints a document tree as indented text, one node per line, for whole-tree assertions.
#pragma once
#include <string>

#include "allg/ctm.h"

// One line per node: two blanks of indent per level, "[i] " before a block entry ("[i] -" for an empty
// one), "[sub] " before the SubTree of a Block node, then the opcode name (and block opcode), the object's
// fields that differ from their defaults in field order (name=value; texts quoted, missing values as
// "missing", flags by name), and the label, group and user value when set.
std::string TEST_F_PrintTree(const CtmNode* node);
// A text as the lines quote it: in double quotes, with quote, backslash and every byte outside
// printable ASCII escaped.
std::string TEST_F_Quote(const std::string& text);
// The line of one node without its children.
std::string TEST_F_PrintNode(const CtmNode* node);
