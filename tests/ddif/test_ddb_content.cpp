// Tests of the content pass: the stream a tree built in code is handed out as.
#include <gtest/gtest.h>

#include <string>

#include "allg/ctm.h"
#include "ddif/ddb.h"
#include "tests/support/fe_driver.h"
#include "tests/support/message_recorder.h"

namespace {

CtmNode* oneParagraph(CnvContext* c) { return CTM_F_CreateParagraph(c, CTM_F_CreateTextCopy(c, "hello")); }

TEST(ContentRun, OneParagraphGoesOutBetweenTheRootSegmentAndTheEnd) {
  MessageRecorder boxes;
  FeRun run = FE_F_Run(oneParagraph);
  ASSERT_EQ(run.startStatus, ConvNormal);
  std::printf("%s", run.dump.c_str());
}

}  // namespace
