// Test helper: reads Word 5 bytes through the reader's callbacks as the framework would, and cleans up.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "allg/cbo.h"
#include "allg/ctm.h"
#include "platform/cda/cda.h"
#include "tests/support/message_recorder.h"
#include "tests/support/tree_print.h"
#include "tests/w5/w5_writer.h"
#include "w5/w5p.h"
#include "w5/w5p_int.h"

// One read: the result, the tree and the message boxes; the tree and the reader state are freed at the end.
struct W5Read {
  TestContext context;
  MessageRecorder recorder;
  CtmNode* root = nullptr;
  int16_t result = -1;

  explicit W5Read(const std::vector<std::string>& options = {}) {
    CTM_F_Init(context);
    for (const std::string& o : options) CBO_F_SetOption(context, o.c_str(), static_cast<uint32_t>(o.size()));
  }
  ~W5Read() { finish(); }

  int16_t read(const w5w::Bytes& bytes, const char* name = "test.doc") {
    FILE* f = bytes.empty() ? std::tmpfile()
                            : fmemopen(const_cast<uint8_t*>(bytes.data()), bytes.size(), "rb");
    result = W5P_F_ReadDocument(f, name, &root, context);
    std::fclose(f);
    return result;
  }
  W5pState* state() const { return static_cast<W5pState*>(context->readerState); }
  std::string tree() const { return root ? TEST_F_PrintTree(root) : std::string("(no tree)"); }
  void finish() {
    if (root) CTM_F_DisposeTree(context, root);
    root = nullptr;
    W5P_F_Dispose(context);
    if (context->ctmState) CTM_F_Exit(context);
  }
};
