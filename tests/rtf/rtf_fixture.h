// Test helper: reads RTF text through the reader's callbacks as the framework would, and cleans up.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "allg/cbo.h"
#include "allg/ctm.h"
#include "platform/cda/cda.h"
#include "rtf/rtp.h"
#include "rtf/rtp_int.h"
#include "tests/support/message_recorder.h"
#include "tests/support/tree_print.h"

// One read: the result, the tree and the message boxes; the tree and the reader state are freed at the end,
// and no block of the conversion may outlive it.
struct RtfRead {
  TestContext context;
  MessageRecorder recorder;
  CtmNode* root = nullptr;
  int16_t result = -1;
  std::string imageDir;

  explicit RtfRead(const std::vector<std::string>& options = {}) {
    CTM_F_Init(context);
    for (const std::string& o : options) CBO_F_SetOption(context, o.c_str(), static_cast<uint32_t>(o.size()));
  }
  ~RtfRead() { finish(); }

  int16_t read(const std::string& text, const char* name = "test.rtf") {
    FILE* f = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), f);
    std::rewind(f);
    result = RTP_F_ReadDocument(f, name, &root, context);
    std::fclose(f);
    return result;
  }
  std::string tree() const { return root ? TEST_F_PrintTree(root) : std::string("(no tree)"); }
  std::string messages() const { return recorder.texts(); }
  // As the framework closes: the reader's release first, then the tree.
  void finish() {
    RTP_F_Dispose(context);
    if (root) CTM_F_DisposeTree(context, root);
    root = nullptr;
    if (context->ctmState) CTM_F_Exit(context);
  }
};

// The tree below the document information, language and default tab nodes: the root Block.
inline const CtmNode* rtfBody(const CtmNode* root) {
  const CtmNode* n = root;
  while (n && n->opcode != CtmOpBlock) n = n->subTree;
  return n;
}

// The texts of the tree in order, each Text node's bytes, paragraphs ended by "|".
inline void rtfTexts(const CtmNode* n, std::string& out) {
  if (!n) return;
  if (n->opcode == CtmOpText) {
    auto* t = static_cast<const CtmText*>(n->object);
    if (t && t->text) out.append(t->text, static_cast<size_t>(t->length));
  }
  if (n->opcode == CtmOpBlock) {
    auto* b = static_cast<const CtmBlock*>(n->object);
    for (const CtmEntry* e = b ? b->head : nullptr; e; e = e->next) rtfTexts(e->node, out);
  }
  rtfTexts(n->subTree, out);
  if (n->opcode == CtmOpParagraph) out += "|";
}

inline std::string rtfTexts(const CtmNode* root) {
  std::string out;
  rtfTexts(root, out);
  return out;
}
