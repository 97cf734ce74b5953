// Tests of the pieces cut from the context's chunks: reuse, release, foreign blocks and refused requests.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "allg/cbo.h"
#include "allg/cms.h"
#include "platform/cda/cda.h"
#include "tests/support/message_recorder.h"

namespace {

// Under the address sanitizer every piece is a block of its own: there is no chunk to look at.
bool chunksOn(CnvContext* context) {
  // The answer is read off a real piece, so it holds for whatever way the library was built. The
  // probe is released before returning, and since the last piece takes its chunk along, a block
  // count read afterwards does not include it.
  void* probe = CBO_F_ChunkMalloc(context, CBO_POS(FacCBO), 8);
  bool on = CBO_F_IsChunkPiece(context, probe);
  CBO_F_Free(context, probe, "tests/cbo_chunk", __LINE__);
  return on;
}

// Sizes run from 8 to 207 bytes and start again every 200 pieces, so the 5000 pieces ask for 25 *
// 21500 = 537500 bytes in all.
TEST(Chunks, PiecesComeFromFewBlocksAndAllGoWithTheLast) {
  TestContext context(false);
  if (!chunksOn(context)) GTEST_SKIP() << "pieces are blocks of their own under the sanitizer";
  unsigned long before = CDA_F_LiveBlocks();
  std::vector<void*> pieces;
  for (int i = 0; i < 5000; ++i) pieces.push_back(CBO_F_ChunkMalloc(context, CBO_POS(FacCBO), 8 + i % 200));
  // 5000 pieces of about 100 bytes fill a region or so, not 5000 blocks.
  EXPECT_LE(CDA_F_LiveBlocks() - before, 6u);
  EXPECT_EQ(CBO_F_LivePieces(context), 5000u);
  // The set drops duplicates, so equal sizes mean that no address was handed out twice while all
  // pieces were live.
  std::set<void*> distinct(pieces.begin(), pieces.end());
  EXPECT_EQ(distinct.size(), pieces.size());
  for (size_t i = 0; i < pieces.size(); ++i) {
    EXPECT_TRUE(CBO_F_IsChunkPiece(context, pieces[i]));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pieces[i]) % 8, 0u);
    // A piece may be larger than the request because sizes are rounded up to that of a slab; it
    // must not be smaller.
    EXPECT_GE(CBO_F_ChunkPieceSize(context, pieces[i]), 8 + i % 200);
    // Each piece is written to its last requested byte, so pieces that overlapped each other or
    // the chunks' records would disturb the releases that follow.
    std::memset(pieces[i], 0xA5, 8 + i % 200);
  }
  for (void* p : pieces) EXPECT_EQ(CBO_F_Free(context, p, "tests/cbo_chunk", __LINE__), nullptr);
  EXPECT_EQ(CBO_F_LivePieces(context), 0u);
  EXPECT_EQ(CDA_F_LiveBlocks(), before) << "the last piece took its chunks with it";
}

TEST(Chunks, AFreedPieceIsReusedForItsSize) {
  TestContext context(false);
  if (!chunksOn(context)) GTEST_SKIP() << "pieces are blocks of their own under the sanitizer";
  // This piece holds the chunk. Without it the release of the other one would give the chunk back,
  // and there would be nothing left to reuse.
  void* keep = CBO_F_ChunkMalloc(context, CBO_POS(FacCBO), 56);
  void* freed = CBO_F_ChunkMalloc(context, CBO_POS(FacCBO), 56);
  CBO_F_Free(context, freed, "tests/cbo_chunk", __LINE__);
  // 50 bytes are served from the slab size that held 56, so the free piece comes back at the same
  // address and the old pointer is live again.
  EXPECT_EQ(CBO_F_ChunkMalloc(context, CBO_POS(FacCBO), 50), freed);
  CBO_F_Free(context, freed, "tests/cbo_chunk", __LINE__);
  CBO_F_Free(context, keep, "tests/cbo_chunk", __LINE__);
}

TEST(Chunks, LargeRequestsAndForeignBlocksStayBlocks) {
  TestContext context(false);
  // Taken before the count, so that the chunk and its records exist already and the + 2 below
  // stands for the large request and the plain block alone.
  void* piece = CBO_F_ChunkMalloc(context, CBO_POS(FacCBO), 24);
  unsigned long before = CDA_F_LiveBlocks();
  void* large = CBO_F_ChunkMalloc(context, CBO_POS(FacCBO), 4000);
  void* block = CBO_F_Malloc(context, CBO_POS(FacCBO), 24);
  EXPECT_FALSE(CBO_F_IsChunkPiece(context, large));
  EXPECT_FALSE(CBO_F_IsChunkPiece(context, block));
  EXPECT_EQ(CBO_F_ChunkPieceSize(context, block), 0u);
  EXPECT_EQ(CDA_F_LiveBlocks(), before + 2);
  CBO_F_Free(context, large, "tests/cbo_chunk", __LINE__);
  CBO_F_Free(context, block, "tests/cbo_chunk", __LINE__);
  EXPECT_EQ(CDA_F_LiveBlocks(), before);
  CBO_F_Free(context, piece, "tests/cbo_chunk", __LINE__);
}

TEST(Chunks, APieceGrownPastItsSlabKeepsItsBytes) {
  TestContext context(false);
  unsigned long before = CDA_F_LiveBlocks();
  auto* piece = static_cast<char*>(CBO_F_ChunkMalloc(context, CBO_POS(FacCBO), 20));
  // 19 characters and the terminating null make the 20 bytes asked for.
  std::memcpy(piece, "nineteen characters", 20);
  // Within its slab's size the piece stays where it is.
  if (CBO_F_IsChunkPiece(context, piece)) {
    EXPECT_EQ(CBO_F_Realloc(context, piece, 24, "tests/cbo_chunk", __LINE__), piece);
  }
  // The old piece is not freed here: a successful realloc that moves the bytes also releases where
  // they came from, which the final count confirms.
  auto* grown = static_cast<char*>(CBO_F_Realloc(context, piece, 1000, "tests/cbo_chunk", __LINE__));
  ASSERT_NE(grown, nullptr);
  EXPECT_STREQ(grown, "nineteen characters");
  EXPECT_FALSE(CBO_F_IsChunkPiece(context, grown));
  EXPECT_EQ(CBO_F_Realloc(context, grown, 0, "tests/cbo_chunk", __LINE__), nullptr);
  EXPECT_EQ(CDA_F_LiveBlocks(), before);
}

// Every request is failed in turn: a piece, a chunk and the chunks' own records each fail with the
// message and leave nothing held.
TEST(Chunks, EveryRefusedRequestSaysSoAndLeavesNothing) {
  MessageRecorder recorder;
  TestContext context(false);
  unsigned long before = CDA_F_LiveBlocks();
  unsigned long first = CDA_F_Allocations();
  // A trial run counts the requests that one piece costs in a context without chunks. It frees the
  // piece again, so each round of the loop starts from that same state and meets the same
  // requests.
  CBO_F_Free(context, CBO_F_ChunkMalloc(context, CBO_POS(FacCBO), 40), "tests/cbo_chunk", __LINE__);
  unsigned long requests = CDA_F_Allocations() - first;
  ASSERT_GE(requests, 1u);
  for (unsigned long nth = 1; nth <= requests; ++nth) {
    SCOPED_TRACE(nth);
    recorder.clear();
    CDA_F_FailAllocation(nth);
    void* piece = CBO_F_ChunkMalloc(context, CBO_POS(FacCBO), 40);
    // Put back to 0 before the checks, so that the setting does not reach past the one request
    // under test.
    CDA_F_FailAllocation(0);
    EXPECT_EQ(piece, nullptr);
    EXPECT_NE(recorder.texts().find("unable to allocate"), std::string::npos) << recorder.texts();
    EXPECT_EQ(CDA_F_LiveBlocks(), before);
    EXPECT_EQ(CBO_F_LivePieces(context), 0u);
  }
}

TEST(Chunks, TheContextTakesItsChunksWithIt) {
  unsigned long before = CDA_F_LiveBlocks();
  // The test makes the context itself because it has to count the blocks after the context is
  // gone. The 3000 pieces are left unfreed on purpose.
  CnvContext* context = CBO_F_NewContext();
  if (!chunksOn(context)) {
    // The skip returns from the test at once, so the context has to be freed first.
    CBO_F_FreeContext(context);
    GTEST_SKIP() << "pieces are blocks of their own under the sanitizer";
  }
  for (int i = 0; i < 3000; ++i) CBO_F_ChunkMalloc(context, CBO_POS(FacCBO), 64);
  CBO_F_FreeContext(context);
  EXPECT_EQ(CDA_F_LiveBlocks(), before);
}

}  // namespace
