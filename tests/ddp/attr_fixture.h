// Test fixture of the attribute readers and the segment translation: a back-end state over a root built
// in the test, its aggregates walked in memory.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "allg/cbo.h"
#include "allg/cms.h"
#include "allg/ctm.h"
#include "ddif/ddp_int.h"
#include "platform/cda/cda.h"
#include "platform/cda/ddv.h"
#include "tests/support/message_recorder.h"
#include "tests/support/tree_print.h"

namespace attr {

// A test builds an aggregate with make and the store helpers, points state.aggregate at it and
// calls a reader, which leaves its results in the state or in the block returned by attributes().
// Both last for the whole test, so a test with several rows has to reset what it compares.
struct Fixture : ::testing::Test {
  TestContext context;
  MessageRecorder boxes;
  BackEndState state{};
  CdaHandle root = 0;
  unsigned long blocksBefore = 0;
  void SetUp() override {
    blocksBefore = CDA_F_LiveBlocks();
    // A failure here skips the test body, but TearDown still runs.
    ASSERT_EQ(CDACREATEROOTAGGREGATE(0, 0, 0, nullptr, DdifAggRoot, &root), ConvNormal);
    CTM_F_Init(context);
    state.context = context;
    state.root = root;
    state.status = ConvNormal;
    // Stands for "no title seen yet"; a first title without a number then gets level 0.
    state.titleLevel = -2;
    state.segmentLanguage = DdpUnset16;
    state.alignmentSeen = DdpAlignmentUndefined;
    state.tabFlag = 1;
    state.paragraphFlag = 1;
    // Both pointers name one block, so what a reader writes through attributes is also seen
    // through parseAttributes.
    state.parseAttributes = DDD_F_NewAttr(&state);
    state.attributes = state.parseAttributes;
  }
  void TearDown() override {
    // Failures planted by a test are dropped first, so that they cannot strike the release calls
    // below. The context goes last because disposing of the tree still needs it.
    CDA_F_ClearFailures();
    if (state.result) CTM_F_DisposeTree(context, state.result);
    state.result = nullptr;
    DDD_F_ReleaseRun(&state);
    CTM_F_Exit(context);
  }
  CdaHandle make(uint16_t type) {
    CdaHandle a = 0;
    EXPECT_EQ(CDACREATEAGGREGATE(root, type, &a), ConvNormal);
    return a;
  }
  void text(CdaHandle a, uint32_t item, const std::string& t, uint16_t index = 0, uint32_t addInfo = 1) {
    EXPECT_EQ(CDASTOREITEM(root, a, item, static_cast<uint32_t>(t.size()), t.data(), index, addInfo), ConvNormal);
  }
  void number(CdaHandle a, uint32_t item, int32_t value, uint16_t index = 0) {
    EXPECT_EQ(CDASTOREITEM(root, a, item, sizeof value, &value, index, 0), ConvNormal);
  }
  void handle(CdaHandle a, uint32_t item, CdaHandle value) { number(a, item, static_cast<int32_t>(value)); }
  // A chain of aggregates stored under owner's item.
  void chain(CdaHandle owner, uint32_t item, const std::vector<CdaHandle>& list) {
    // An empty list leaves the owner's item unset. Otherwise only the first aggregate is stored in
    // the item, and each further one is linked behind its predecessor.
    if (list.empty()) return;
    handle(owner, item, list[0]);
    for (size_t i = 1; i < list.size(); ++i) CDAINSERTAGGREGATE(list[i], list[i - 1]);
  }
  AttrState& attributes() { return *state.attributes; }
};

}  // namespace attr
