// Test helper: a write callback that prints the document tree, with a state it frees even when unwinding.
#include "tests/support/print_writer.h"

#include <string>

#include "allg/cbo.h"
#include "allg/cms.h"
#include "tests/support/tree_print.h"

CMS_MESSAGE(TST__WriterGaveUp, SevFatal, CmsScreenLog, 0, "writer gave up");
CMS_MESSAGE(TST__WriterLost, SevError, CmsScreenLog, CmsInternal, "writer lost its way");

// More than the router lets pass in a row.
enum { InternalErrorsSignalled = 10 };

static TestWriteMode mode = TestWritePrint;
static int calls = 0;

void TEST_F_SetWriteMode(TestWriteMode m) {
  mode = m;
  calls = 0;
}

int TEST_F_WriteCalls() { return calls; }

// The writer's own state, in the context's writer field; released on every way out of the callback.
struct WriterState {
  CnvContext* context;
  explicit WriterState(CnvContext* c) : context(c) {
    context->writerState = CBO_F_Malloc(context, CBO_POS(FacWPB), 64);
  }
  ~WriterState() {
    if (context->writerState) context->writerState = CBO_F_Free(context, context->writerState, "tests/print_writer", __LINE__);
  }
};

int16_t TEST_F_WriteTree(FILE* stream, const char*, CtmNode** treeRoot, CnvContext* context) {
  ++calls;
  WriterState writer(context);
  if (mode == TestWriteFatal || mode == TestWriteInternal) {
    std::fputs("half a line", stream);
    if (mode == TestWriteFatal) CMS_F_Signal(context, &TST__WriterGaveUp);
    for (int i = 0; mode == TestWriteInternal && i < InternalErrorsSignalled; ++i) CMS_F_Signal(context, &TST__WriterLost);
    return 1;
  }
  std::string text = TEST_F_PrintTree(treeRoot ? *treeRoot : nullptr);
  std::fwrite(text.data(), 1, text.size(), stream);
  return mode == TestWriteReturnOne ? 1 : 0;
}
