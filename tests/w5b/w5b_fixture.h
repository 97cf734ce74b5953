// Test helper: writes a tree through the Word 5 writer's callback into bytes, and reads bytes back with the reader.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "allg/cbo.h"
#include "allg/cei.h"
#include "allg/ctm.h"
#include "tests/w5/w5_fixture.h"
#include "w5/w5b.h"
#include "w5/w5b_int.h"

// One write: the written bytes, the result and the messages; the context keeps its tree state for the
// trees a test builds.
struct W5Write {
  TestContext context;
  MessageRecorder recorder;
  int16_t result = -1;

  explicit W5Write(const std::vector<std::string>& options = {}) {
    CTM_F_Init(context);
    CEI_F_Init(context);
    for (const std::string& o : options) CBO_F_SetOption(context, o.c_str(), static_cast<uint32_t>(o.size()));
  }
  ~W5Write() {
    CEI_F_Exit(context);
    if (context->ctmState) CTM_F_Exit(context);
  }

  w5w::Bytes write(CtmNode* root, const char* name = "out.w5") {
    FILE* f = std::tmpfile();
    CtmNode* slot = root;
    result = W5B_F_WriteDocument(f, name, &slot, context);
    w5w::Bytes bytes;
    std::fflush(f);
    std::rewind(f);
    int ch;
    while ((ch = std::fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(ch));
    std::fclose(f);
    return bytes;
  }
};

// Tree-building shorthands over a context.
struct TreeBuilder {
  CnvContext* c;
  CtmNode* block(std::initializer_list<CtmNode*> entries) {
    CtmNode* b = CTM_F_CreateBlock(c, CtmBlkCompound);
    for (CtmNode* e : entries) CTM_F_AppendBlock(c, b, e);
    return b;
  }
  CtmNode* text(const std::string& s) { return CTM_F_CreateTextCopyN(c, s.data(), static_cast<int32_t>(s.size())); }
  CtmNode* para(std::initializer_list<CtmNode*> entries) { return CTM_F_CreateParagraph(c, block(entries)); }
  CtmNode* font(const char* name, int32_t size, CtmNode* below, bool bold = false) {
    return CTM_F_CreateFont(c, below, size, name, bold ? 1 : 0, 0);
  }
  CtmNode* brk(int16_t code) { return CTM_F_CreateBreak(c, code); }
};

// The parts of a written file: header fields, the text and the runs of its formatting pages.
struct W5File {
  w5w::Bytes b;
  struct Run {
    uint32_t start, end;  // file offsets
    w5w::Bytes properties;
  };
  uint32_t field(uint32_t offset, uint32_t width) const { return w5w::get(b, offset, width); }
  uint32_t textLength() const { return field(W5FibTextEnd, 4) - W5TextOrigin; }
  std::string text() const {
    return std::string(b.begin() + W5TextOrigin, b.begin() + W5TextOrigin + textLength());
  }
  uint32_t charPage() const { return (field(W5FibTextEnd, 4) + W5PageSize - 1) / W5PageSize; }
  std::vector<Run> runs(uint32_t firstPage, uint32_t endPage) const {
    std::vector<Run> out;
    for (uint32_t p = firstPage; p < endPage; ++p) {
      uint32_t page = p * W5PageSize;
      uint32_t start = field(page + W5FkpFirstChar, 4);
      uint32_t count = b[page + W5FkpCount];
      for (uint32_t i = 0; i < count; ++i) {
        uint32_t fod = page + W5FkpFods + i * W5FodSize;
        uint32_t end = field(fod + W5FodEnd, 4);
        uint32_t at = page + W5FkpFods + field(fod + W5FodProperty, 2);
        out.push_back({start, end, w5w::Bytes(b.begin() + at + 1, b.begin() + at + 1 + b[at])});
        start = end;
      }
    }
    return out;
  }
  std::vector<Run> charRuns() const { return runs(charPage(), field(W5FibParaPage, 2)); }
  std::vector<Run> paraRuns() const { return runs(field(W5FibParaPage, 2), field(W5FibNotePage, 2)); }
  // The CHP of the run that holds a text position.
  w5w::Bytes chpAt(uint32_t position) const {
    for (const Run& r : charRuns())
      if (position + W5TextOrigin >= r.start && position + W5TextOrigin < r.end) return r.properties;
    return {};
  }
  w5w::Bytes papAt(uint32_t position) const {
    for (const Run& r : paraRuns())
      if (position + W5TextOrigin >= r.start && position + W5TextOrigin < r.end) return r.properties;
    return {};
  }
};

// The paragraph marks (CR LF) of a text.
inline size_t W5_F_ParagraphMarks(const std::string& text) {
  size_t n = 0;
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++n;
  return n;
}

// Where two texts part, with some bytes of each from there; empty when they agree.
inline std::string W5_F_TextDifference(const std::string& a, const std::string& b) {
  if (a == b) return "";
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  size_t from = i >= 20 ? i - 20 : 0;
  return "byte " + std::to_string(i) + " of " + std::to_string(a.size()) + " / " + std::to_string(b.size()) + ": " +
         TEST_F_Quote(a.substr(from, 40)) + " / " + TEST_F_Quote(b.substr(from, 40));
}
