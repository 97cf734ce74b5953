// Test helper: writes a tree through the WordPerfect writer into memory, and reads written bytes back.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "allg/cbo.h"
#include "allg/ctm.h"
#include "tests/support/message_recorder.h"
#include "tests/support/tree_print.h"
#include "tests/wp/wp_fixture.h"
#include "wp/wpb.h"
#include "wp/wpb_int.h"

using Bytes = std::vector<uint8_t>;

// One write: a context with the tree manager, the options given, and the bytes the callback wrote.
struct WpbWrite {
  TestContext context;
  MessageRecorder recorder;
  int16_t result = -1;

  explicit WpbWrite(const std::vector<std::string>& options = {}) {
    CTM_F_Init(context);
    for (const std::string& o : options) CBO_F_SetOption(context, o.c_str(), static_cast<uint32_t>(o.size()));
  }
  ~WpbWrite() {
    if (context->ctmState) CTM_F_Exit(context);
  }
  // Writes the tree (disposed of afterwards) and returns the file's bytes.
  Bytes write(CtmNode* root) {
    FILE* f = std::tmpfile();
    result = WPB_F_WriteDocument(f, "out.wp", &root, context);
    Bytes bytes;
    std::fflush(f);
    long size = std::ftell(f);
    std::rewind(f);
    bytes.resize(static_cast<size_t>(size > 0 ? size : 0));
    if (size > 0 && std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) bytes.clear();
    std::fclose(f);
    if (root) CTM_F_DisposeTree(context, root);
    return bytes;
  }
};

// The document area of a written file: the bytes after the prefix, without the final padding of zeros.
inline Bytes body(const Bytes& file) {
  if (file.size() < WpbPrefixSize) return {};
  Bytes b(file.begin() + WpbPrefixSize, file.end());
  while (!b.empty() && b.back() == 0) b.pop_back();
  return b;
}

inline std::string hex(const Bytes& b) {
  std::string s;
  char t[4];
  for (size_t i = 0; i < b.size(); ++i) {
    std::snprintf(t, sizeof t, "%02x", b[i]);
    if (i) s += ' ';
    s += t;
  }
  return s;
}
