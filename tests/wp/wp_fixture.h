// Test helper: reads WordPerfect bytes through the reader's callbacks as the framework would, and cleans up.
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
#include "tests/wp/wp_writer.h"
#include "wp/wpp.h"
#include "wp/wpp_int.h"

// One read: the result, the tree and the message boxes; the tree and the reader state are freed at the end,
// and no block of the conversion may outlive it.
struct WpRead {
  TestContext context;
  MessageRecorder recorder;
  unsigned long liveBefore;
  CtmNode* root = nullptr;
  int16_t result = -1;

  explicit WpRead(const std::vector<std::string>& options = {}) : liveBefore(0) {
    CTM_F_Init(context);
    for (const std::string& o : options) CBO_F_SetOption(context, o.c_str(), static_cast<uint32_t>(o.size()));
  }
  ~WpRead() { finish(); }

  int16_t read(const wpw::Bytes& bytes, const char* name = "test.wp") {
    FILE* f = fmemopen(const_cast<uint8_t*>(bytes.empty() ? reinterpret_cast<const uint8_t*>("") : bytes.data()),
                       bytes.size(), "rb");
    // An empty buffer cannot be opened by fmemopen, so it is read from a temporary file instead.
    if (!f) f = std::tmpfile();
    result = WPP_F_ReadDocument(f, name, &root, context);
    std::fclose(f);
    return result;
  }
  WpState* state() const { return static_cast<WpState*>(context->readerState); }
  std::string tree() const { return root ? TEST_F_PrintTree(root) : std::string("(no tree)"); }
  void finish() {
    if (root) CTM_F_DisposeTree(context, root);
    root = nullptr;
    WPP_F_Dispose(context);
    if (context->ctmState) CTM_F_Exit(context);
  }
};

// The message boxes of a read, one per line.
inline std::string boxTexts(const MessageRecorder& r) { return r.texts(); }
