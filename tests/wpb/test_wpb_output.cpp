// Tests of the WordPerfect writer's output: buffer, deferred blocks, Version values, prefix and whole files.
#include <cstring>

#include "ddif/ddx.h"
#include "platform/cda/cda.h"
#include "tests/support/golden.h"
#include "tests/wpb/wpb_fixture.h"

namespace {

uint32_t word(const Bytes& b, size_t at) { return b[at] | b[at + 1] << 8; }
uint32_t dword(const Bytes& b, size_t at) { return word(b, at) | word(b, at + 2) << 16; }

CtmNode* oneParagraph(CnvContext* c, const char* text) {
  CtmNode* block = CTM_F_CreateBlock(c, CtmBlkCompound);
  CTM_F_AppendBlock(c, block, CTM_F_CreateTextCopy(c, text));
  return CTM_F_CreateParagraph(c, block);
}

TEST(WpbOutput, OneParagraphFile) {
  WpbWrite w;
  Bytes file = w.write(oneParagraph(w.context, "Hi"));
  EXPECT_EQ(w.result, 0);
  ASSERT_GE(file.size(), WpbPrefixSize);
  EXPECT_EQ(file.size() % WpbBufferSize, 0u);
  // Margins (old 9999, new 1200), line height 13200 to 12000 pt/1000, the text, hard return, end of alignment.
  EXPECT_EQ(hex(body(file)), "d0 01 0c 00 0f 27 0f 27 b0 04 b0 04 0c 00 01 d0 d0 00 08 00 de 00 ca 00 08 00 00 d0 "
                             "48 69 0a 83");
  EXPECT_EQ(w.recorder.texts(), "");
  // The whole file: the prefix, those 32 bytes, and zeros to the next 128-byte boundary.
  std::string prefix = hex(Bytes(file.begin(), file.begin() + WpbPrefixSize)) + "\n";
  EXPECT_EQ(prefix, TEST_F_Golden("tests/wpb/golden/prefix51.txt", prefix));
  EXPECT_EQ(file.size(), 1536u);
  for (size_t i = WpbPrefixSize + 32; i < file.size(); ++i) EXPECT_EQ(file[i], 0) << i;
}

TEST(WpbOutput, PrefixBytesAndIndexChain) {
  WpbWrite w51;
  Bytes a = w51.write(nullptr);
  WpbWrite w50({"Version=5.0"});
  Bytes b = w50.write(nullptr);
  ASSERT_EQ(a.size(), b.size());
  ASSERT_GE(a.size(), WpbPrefixSize);
  Bytes prefix(a.begin(), a.begin() + WpbPrefixSize);
  TEST_F_Golden("tests/wpb/golden/prefix51.txt", hex(prefix) + "\n");
  for (size_t i = 0; i < a.size(); ++i) {
    if (i != WpHdrMinor) {
      EXPECT_EQ(a[i], b[i]) << "byte " << i;
    }
  }
  EXPECT_EQ(a[WpHdrMinor], 1);
  EXPECT_EQ(b[WpHdrMinor], 0);
  EXPECT_EQ(dword(a, WpHdrDocOffset), WpbPrefixSize);
  // The chain from 16 reaches 1349 and ends; the packets tile 66 to 1349.
  std::vector<uint32_t> blocks;
  uint32_t expectAt = 66;
  for (uint32_t at = 16; at; at = dword(a, at + WpIdxNext)) {
    blocks.push_back(at);
    ASSERT_LT(blocks.size(), 3u);
    for (uint32_t e = 1; e < word(a, at + WpIdxCount); ++e) {
      uint32_t entry = at + 10 * e;
      if (word(a, entry) == 0) continue;
      if (word(a, entry) == WpPacketGraphic) continue;
      EXPECT_EQ(dword(a, entry + WpEntOffset), expectAt);
      expectAt += dword(a, entry + WpEntLength);
    }
  }
  EXPECT_EQ(blocks, (std::vector<uint32_t>{16, 1349}));
  EXPECT_EQ(expectAt, 1349u);
}

TEST(WpbOutput, VersionValues) {
  struct Row {
    const char* value;
    char version;
  };
  const Row rows[] = {{"5", WpbVersion50},   {"50", WpbVersion50},  {"0", WpbVersion50},  {"0.0", WpbVersion50},
                      {"5.0", WpbVersion50}, {"5.1", WpbVersion51}, {"51", WpbVersion51}, {"1", WpbVersion51},
                      {"4.2", WpbVersion51}, {"word", WpbVersion51}, {"", WpbVersion51}};
  for (const Row& r : rows) EXPECT_EQ(WPB_F_VersionOf(r.value, WpbVersion51), r.version) << r.value;
}

// A state with a buffer on a temporary file, for the buffer cases.
struct BufferCase {
  TestContext context;
  WpbState state{};
  FILE* f = std::tmpfile();
  BufferCase() {
    WPB_F_InitState(context, &state);
    state.buffer = WPB_F_NewBuffer(context, WpbBufferSize, f);
  }
  ~BufferCase() {
    WPB_F_FreeDeferred(context, &state);
    CBO_F_Free(context, state.buffer, __FILE__, __LINE__);
    CBO_F_Free(context, state.margins, __FILE__, __LINE__);
    std::fclose(f);
  }
  long written() {
    std::fflush(f);
    return std::ftell(f);
  }
};

TEST(WpbOutput, BufferCases) {
  {
    BufferCase b;
    uint8_t bytes[300];
    std::memset(bytes, 'x', sizeof bytes);
    EXPECT_EQ(WPB_F_Write(b.context, &b.state, b.state.buffer, bytes, 300), 44u);
    EXPECT_EQ(b.written(), 256);
    WPB_F_Flush(&b.state, b.state.buffer, 1);
    EXPECT_EQ(b.written(), 384);
  }
  {
    // Output ending on a multiple of 128 gets a further 128 zero bytes from the final flush.
    BufferCase b;
    uint8_t bytes[128] = {};
    WPB_F_Write(b.context, &b.state, b.state.buffer, bytes, 128);
    EXPECT_EQ(b.written(), 0);
    WPB_F_Flush(&b.state, b.state.buffer, 1);
    EXPECT_EQ(b.written(), 128);
    WPB_F_Flush(&b.state, b.state.buffer, 1);
    EXPECT_EQ(b.written(), 256);
  }
  {
    // While deferred, overflowing bytes go into 128-byte blocks and nothing reaches the stream.
    BufferCase b;
    uint8_t bytes[300];
    for (int i = 0; i < 300; ++i) bytes[i] = static_cast<uint8_t>(i);
    WPB_F_Write(b.context, &b.state, b.state.buffer, bytes, 10);
    WPB_F_BeginDeferred(b.context, &b.state, RecNoteHead);
    EXPECT_EQ(b.written(), 10);
    WPB_F_Write(b.context, &b.state, b.state.buffer, bytes, 300);
    EXPECT_EQ(b.written(), 10);
    EXPECT_EQ(b.state.deferred->total, 256u);
    WPB_F_EndDeferred(b.context, &b.state);
    EXPECT_EQ(b.state.deferred->total, 300u);
    WPB_F_WriteDeferred(b.context, &b.state);
    EXPECT_EQ(b.state.deferred, nullptr);
    WPB_F_Flush(&b.state, b.state.buffer, 0);
    EXPECT_EQ(b.written(), 310);
  }
}

TEST(WpbOutput, LongTextIsNotCut) {
  // The text's length was taken as 16 bits: 70000 bytes gave 4464.
  WpbWrite w;
  std::string text(70000, 'a');
  Bytes file = w.write(oneParagraph(w.context, text.c_str()));
  Bytes b = body(file);
  size_t count = 0;
  for (uint8_t x : b) count += x == 'a';
  EXPECT_EQ(count, 70000u);
}

TEST(WpbOutput, FullDeviceFails) {
  FILE* full = std::fopen("/dev/full", "wb");
  if (!full) GTEST_SKIP() << "no /dev/full here";
  WpbWrite w;
  CtmNode* root = oneParagraph(w.context, "Hi");
  // This returned 0 whatever the stream did, so the run ended as if the file were written.
  EXPECT_NE(WPB_F_WriteDocument(full, "full.wp", &root, w.context), 0);
  // The message names the destination.
  EXPECT_NE(w.recorder.texts().find("full.wp write error ("), std::string::npos) << w.recorder.texts();
  std::fclose(full);
  CTM_F_DisposeTree(w.context, root);
}

}  // namespace

namespace {

// A tree with a page, a header, a footnote, a heading, tabs and attributes: every emitter allocates.
CtmNode* richTree(CnvContext* c) {
  CtmNode* b = CTM_F_CreateBlock(c, CtmBlkCompound);
  CTM_F_AppendBlock(c, b, CTM_F_CreateWindow(c, CTM_F_CreateTextCopy(c, "Head"), 0, 0, 36000, 468000, 0, 1, 1));
  CTM_F_AppendBlock(c, b, CTM_F_CreateHeaderLevel(c, CTM_F_CreateParagraph(c, CTM_F_CreateTextCopy(c, "Title")), 1));
  CtmNode* tabs = CTM_F_CreateTabLayout(c, 2, CTM_F_CreateBreak(c, CtmBrkTab), nullptr);
  CTM_F_AllocTabs(c, tabs, 2);
  CTM_F_SetTab(c, tabs, 0, 36000, CtmAlignLeft, 0);
  CTM_F_SetTab(c, tabs, 1, 72000, CtmAlignRight, '.');
  CTM_F_AppendBlock(c, b, tabs);
  // A note longer than one block, so that its body grows while codes are written into it.
  std::string note(300, 'n');
  CTM_F_AppendBlock(c, b, CTM_F_CreateFootnote(c, CTM_F_CreateFont(c, CTM_F_CreateTextCopy(c, note.c_str()), 9000,
                                                                  "Times-Roman", 0, 1)));
  CtmNode* bold = CTM_F_CreateFont(c, CTM_F_CreateEnhancement(c, CTM_F_CreateTextCopy(c, "caf\xE9"), CtmEnhUnderline),
                                   10000, "Helvetica", 1, 0);
  CTM_F_AppendBlock(c, b, CTM_F_CreateParagraph(c, bold));
  // A picture, left out with its warning, and a named reference to a page number.
  CTM_F_AppendBlock(c, b, CTM_F_CreateImageCopy(c, "p.tif", "TIFF", 72000, 72000, 0));
  CtmNode* ref = CTM_F_CreateVarRefCopy(c, nullptr, 0, CtmNumArabic, "fig", 0);
  static_cast<CtmVarRef*>(ref->object)->standardVariable = CtmVarPageNumber;
  CTM_F_AppendBlock(c, b, ref);
  return CTM_F_CreatePageLayout(c, b, 792000, 612000, 72000, 72000, 648000, 468000);
}

TEST(WpbOutput, EveryAllocationFailingInTurn) {
  int aborted = 0;
  for (unsigned long nth = 1;; ++nth) {
    SCOPED_TRACE("allocation " + std::to_string(nth));
    unsigned long live = CDA_F_LiveBlocks();
    int value = 0;
    {
      WpbWrite w;
      CtmNode* root = richTree(w.context);
      FILE* f = std::tmpfile();
      CDA_F_FailAllocation(nth);
      value = DDX_F_Guarded(w.context, &value, [&] { WPB_F_WriteDocument(f, "out.wp", &root, w.context); });
      CDA_F_FailAllocation(0);
      std::fclose(f);
      // The writer released its state also when the failure unwound through it.
      EXPECT_EQ(w.context->writerState, nullptr);
      CTM_F_DisposeTree(w.context, root);
    }
    EXPECT_EQ(CDA_F_LiveBlocks(), live);
    if (value == 0) break;
    ++aborted;
  }
  EXPECT_GT(aborted, 20);
}

}  // namespace
