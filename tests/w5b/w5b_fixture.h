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
