// Test helper: writes a tree through the RTF writer into memory, and builds small trees for it.
#pragma once
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "allg/cbo.h"
#include "allg/ctm.h"
#include "rtf/rtb.h"
#include "rtf/rtb_int.h"
#include "tests/support/message_recorder.h"
#include "tests/support/tree_print.h"

// One write: a context with the tree manager, the options given, and the text the callback wrote.
struct RtbWrite {
  TestContext context;
  MessageRecorder recorder;
  int16_t result = -1;

  explicit RtbWrite(const std::vector<std::string>& options = {}) {
    CTM_F_Init(context);
    for (const std::string& o : options) CBO_F_SetOption(context, o.c_str(), static_cast<uint32_t>(o.size()));
  }
  ~RtbWrite() {
    if (context->ctmState) CTM_F_Exit(context);
  }
  // Writes the tree (disposed of afterwards) and returns the file's text.
  std::string write(CtmNode* root, bool dispose = true) {
    FILE* f = std::tmpfile();
    result = RTB_F_WriteDocument(f, "out.rtf", &root, context);
    std::fflush(f);
    long size = std::ftell(f);
    std::rewind(f);
    std::string text(static_cast<size_t>(size > 0 ? size : 0), '\0');
    if (size > 0 && std::fread(text.data(), 1, text.size(), f) != text.size()) text.clear();
    std::fclose(f);
    if (root && dispose) CTM_F_DisposeTree(context, root);
    return text;
  }
  std::string messages() const { return recorder.texts(); }
};

// The written text without line ends, which RTF readers ignore, nor the blank that ends a control word
// at the end of a line when a control word or a group mark follows.
inline std::string joined(const std::string& rtf) {
  std::string out;
  bool afterBreak = false;
  for (char c : rtf) {
    if (c == '\n') {
      afterBreak = true;
      continue;
    }
    if (afterBreak && (c == '\\' || c == '{' || c == '}') && !out.empty() && out.back() == ' ') {
      size_t i = out.size() - 1;
      while (i > 0 && (std::isalnum(static_cast<unsigned char>(out[i - 1])) || out[i - 1] == '-')) --i;
      if (i > 0 && i < out.size() - 1 && out[i - 1] == '\\' && std::isalpha(static_cast<unsigned char>(out[i])))
        out.pop_back();
    }
    afterBreak = false;
    out += c;
  }
  return out;
}

// The part of the written text after the header (font table and information group), joined.
inline std::string bodyOf(const std::string& rtf) {
  std::string j = joined(rtf);
  size_t at = j.find("\\f73\\fnil Univers Cd (W1);}");
  if (at == std::string::npos) return j;
  at = j.find('}', at + 27);  // the end of the font table
  std::string rest = j.substr(at + 1);
  if (rest.rfind("{\\info", 0) == 0) {
    int depth = 0;
    size_t i = 0;
    for (; i < rest.size(); ++i) {
      if (rest[i] == '\\') {
        ++i;
        continue;
      }
      if (rest[i] == '{') ++depth;
      if (rest[i] == '}' && --depth == 0) break;
    }
    rest = rest.substr(i + 1);
  }
  return rest;
}

// Small trees.
inline CtmNode* block(CnvContext* c, std::initializer_list<CtmNode*> nodes, int16_t kind = CtmBlkCompound) {
  CtmNode* b = CTM_F_CreateBlock(c, kind);
  for (CtmNode* n : nodes) CTM_F_AppendBlock(c, b, n);
  return b;
}
inline CtmNode* text(CnvContext* c, const char* t) { return CTM_F_CreateTextCopy(c, t); }
inline CtmNode* paragraph(CnvContext* c, CtmNode* sub) {
  CtmNode* p = CTM_F_CreateParagraph(c, sub);
  auto* o = static_cast<CtmParagraph*>(p->object);
  o->flags |= CtmParaAutoLeading;
  return p;
}
inline CtmParagraph* paraOf(CtmNode* p) { return static_cast<CtmParagraph*>(p->object); }
