// Tests of the toolkit allocator (live counters, sizes across the small-block pool and malloc, alignment,
// failures) and of the recording converter's copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/cda/cda.h"
#include "platform/cda/ddv.h"
#include "tests/support/message_recorder.h"

namespace {

struct Memory : ::testing::Test {
  unsigned long blocksBefore = 0, bytesBefore = 0;
  void SetUp() override {
    CDA_F_FailAllocation(0);
    blocksBefore = CDA_F_LiveBlocks();
    bytesBefore = CDA_F_LiveBytes();
  }
  void TearDown() override {
    CDA_F_FailAllocation(0);
    EXPECT_EQ(CDA_F_LiveBlocks(), blocksBefore) << "blocks left";
    EXPECT_EQ(CDA_F_LiveBytes(), bytesBefore) << "bytes left";
  }
};

void fill(void* block, uint32_t size, uint8_t seed) {
  auto* bytes = static_cast<uint8_t*>(block);
  for (uint32_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i);
}

bool holds(const void* block, uint32_t size, uint8_t seed) {
  const auto* bytes = static_cast<const uint8_t*>(block);
  for (uint32_t i = 0; i < size; ++i)
    if (bytes[i] != static_cast<uint8_t>(seed + i)) return false;
  return true;
}

TEST_F(Memory, EverySizeIsCountedWhileItLives) {
  // Small sizes come from the pool, the others from malloc; the counters see both alike.
  const uint32_t sizes[] = {0, 1, 7, 8, 9, 24, 100, 255, 256, 257, 1000, 4096, 100000};
  for (uint32_t size : sizes) {
    SCOPED_TRACE(size);
    void* block = CDAMALLOC(size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(CDA_F_LiveBlocks(), blocksBefore + 1);
    EXPECT_GE(CDA_F_LiveBytes(), bytesBefore + size);
    EXPECT_LT(CDA_F_LiveBytes(), bytesBefore + size + 64) << "bytes held beyond the size asked for";
    fill(block, size, 3);
    EXPECT_TRUE(holds(block, size, 3));
    CDAFREE(block);
    EXPECT_EQ(CDA_F_LiveBlocks(), blocksBefore);
    EXPECT_EQ(CDA_F_LiveBytes(), bytesBefore);
  }
}

TEST_F(Memory, ReallocKeepsTheContentAcrossEverySizeChange) {
  struct Row {
    const char* name;
    uint32_t from;
    uint32_t to;
  };
  const Row rows[] = {
      {"within one size class", 20, 24},
      {"to a larger class", 24, 40},
      {"to a smaller class", 200, 16},
      {"from the pool to malloc", 64, 5000},
      {"from malloc to a small size", 5000, 10},
      {"malloc to malloc", 3000, 70000},
      {"to nothing", 48, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    void* block = CDAMALLOC(row.from);
    ASSERT_NE(block, nullptr);
    fill(block, row.from, 11);
    void* moved = CDAREALLOC(block, row.to);
    ASSERT_NE(moved, nullptr);
    EXPECT_TRUE(holds(moved, std::min(row.from, row.to), 11));
    EXPECT_EQ(CDA_F_LiveBlocks(), blocksBefore + 1);
    EXPECT_GE(CDA_F_LiveBytes(), bytesBefore + row.to);
    CDAFREE(moved);
  }
  void* grown = CDAREALLOC(nullptr, 30);  // a null block is a new one
  ASSERT_NE(grown, nullptr);
  CDAFREE(grown);
}

TEST_F(Memory, BlocksAreAlignedForWhatTheyCanHold) {
  // A size that is a multiple of 16 may hold a 16-byte aligned object; every block holds pointers.
  std::vector<void*> blocks;
  for (uint32_t size = 1; size <= 300; ++size) {
    void* block = CDAMALLOC(size);
    ASSERT_NE(block, nullptr);
    auto address = reinterpret_cast<uintptr_t>(block);
    EXPECT_EQ(address % alignof(void*), 0u) << size;
    if (size % 16 == 0) {
      EXPECT_EQ(address % 16, 0u) << size;
    }
    blocks.push_back(block);
  }
  for (void* block : blocks) CDAFREE(block);
}

TEST_F(Memory, ManyBlocksFreedInAnyOrderKeepTheirContent) {
  // Enough blocks to fill many slabs of each size, freed in a shuffled order and taken again.
  std::mt19937 random(7);
  struct Taken {
    void* block;
    uint32_t size;
    uint8_t seed;
  };
  std::vector<Taken> taken;
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 60000; ++i) {
      uint32_t size = random() % 300;
      auto seed = static_cast<uint8_t>(random());
      void* block = CDAMALLOC(size);
      ASSERT_NE(block, nullptr);
      fill(block, size, seed);
      taken.push_back({block, size, seed});
    }
    std::shuffle(taken.begin(), taken.end(), random);
    size_t keep = round == 0 ? taken.size() / 2 : 0;
    while (taken.size() > keep) {
      const Taken& t = taken.back();
      ASSERT_TRUE(holds(t.block, t.size, t.seed)) << "a block of " << t.size << " bytes was overwritten";
      CDAFREE(t.block);
      taken.pop_back();
    }
  }
}

// The store's chunks are the pool's slabs: a slab that small blocks gave back serves the store before
// fresh memory does, and the store's slab serves small blocks again once its root is gone.
TEST_F(Memory, TheStoreAndSmallBlocksShareWhatEachGivesBack) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the pool is off under the address sanitizer";
#endif
  constexpr uintptr_t SlabBytes = 64 * 1024;
  auto slabOf = [](const void* p) { return reinterpret_cast<uintptr_t>(p) & ~(SlabBytes - 1); };
  std::vector<void*> blocks;
  std::set<uintptr_t> given;
  for (int i = 0; i < 20000; ++i) blocks.push_back(CDAMALLOC(200));
  for (void* block : blocks) {
    given.insert(slabOf(block));
    CDAFREE(block);
  }
  CdaHandle root = 0, text = 0;
  ASSERT_EQ(CDACREATEROOTAGGREGATE(0, 0, 0, nullptr, DdifAggRoot, &root), ConvNormal);
  ASSERT_EQ(CDACREATEAGGREGATE(root, DdifAggText, &text), ConvNormal);
  ASSERT_EQ(CDASTOREITEM(root, text, DdifItemTextContent, 4, "text", 0, 0), ConvNormal);
  void* value = nullptr;
  uint32_t length = 0, addInfo = 0;
  ASSERT_EQ(CDALOCATEITEM(root, text, DdifItemTextContent, &value, &length, 0, &addInfo), ConvNormal);
  uintptr_t storeSlab = slabOf(value);
  EXPECT_EQ(given.count(storeSlab), 1u) << "the store took fresh memory while the pool held some";
  ASSERT_EQ(CDADELETEROOTAGGREGATE(root), ConvNormal);
  // Once the class's own slab is full, its next block comes from the slab the store gave back.
  blocks.clear();
  bool reused = false;
  for (size_t i = 0; i < 2 * SlabBytes / 248 && !reused; ++i) {
    blocks.push_back(CDAMALLOC(248));
    reused = slabOf(blocks.back()) == storeSlab;
  }
  for (void* block : blocks) CDAFREE(block);
  EXPECT_TRUE(reused) << "small blocks took fresh memory while the pool held the store's slab";
}

TEST_F(Memory, TheNthAllocationFailsWithoutCounting) {
  CDA_F_FailAllocation(2);
  void* first = CDAMALLOC(16);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(CDAMALLOC(16), nullptr);
  EXPECT_EQ(CDA_F_LiveBlocks(), blocksBefore + 1);
  CDA_F_FailAllocation(1);
  EXPECT_EQ(CDAREALLOC(first, 500), nullptr) << "a failed realloc";
  fill(first, 16, 5);
  EXPECT_TRUE(holds(first, 16, 5)) << "the old block stays valid";
  CDAFREE(first);
}

}  // namespace

namespace {

// Every request that a failure could be injected into is counted, the failed one too; freeing is not.
TEST_F(Memory, AllocationsCountEveryRequestThatMayFail) {
  unsigned long first = CDA_F_Allocations();
  void* a = CDAMALLOC(10);
  void* b = CDAREALLOC(a, 5000);
  ASSERT_NE(b, nullptr);
  void* c = CDAREALLOC(nullptr, 8);  // a new block: one request
  CDA_F_FailAllocation(1);
  EXPECT_EQ(CDAMALLOC(8), nullptr);
  CDAFREE(b);
  CDAFREE(c);
  EXPECT_EQ(CDA_F_Allocations() - first, 4u);
}

// The recording converter copies a picture of the same format into the file made for it; a symbolic
// link of the target's name is not written through.
TEST(RecordingConverter, ACopyIsWrittenOnlyIntoARegularFile) {
  struct Case {
    const char* what;
    const char* target;  // "file" an empty file, "link" a link to another file, "none" nothing
    CdaStatus status;
    const char* written;  // what the target's name then holds
  };
  const Case cases[] = {
      {"the file made for it", "file", ConvNormal, "picture"},
      {"a name not yet made", "none", ConvNormal, "picture"},
      {"a symbolic link", "link", ConvFileError, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string dir = TEST_F_TempDir();
    std::string source = dir + "/in.wmf", target = dir + "/out.wmf", other = dir + "/other.txt";
    std::ofstream(source) << "picture";
    std::ofstream(other) << "other";
    if (std::string(c.target) == "file") std::ofstream{target};
    if (std::string(c.target) == "link") std::filesystem::create_symlink(other, target);
    std::string format = "METAFILE";
    ItemListEntry items[] = {{static_cast<uint16_t>(format.size()), 2, format.c_str()},
                             {static_cast<uint16_t>(format.size()), 10, format.c_str()},
                             {static_cast<uint16_t>(source.size()), ItemSourceName, source.c_str()},
                             {static_cast<uint16_t>(target.size()), ItemDestinationName, target.c_str()},
                             {0, ItemEnd, nullptr}};
    const uint32_t one = 1;
    uint32_t result[4] = {};
    EXPECT_EQ(CDACONVERT(&one, items, nullptr, result), c.status);
    if (*c.written) {
      EXPECT_EQ(TEST_F_ReadFile(target), c.written);
    } else {
      EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(target)));
    }
    EXPECT_EQ(TEST_F_ReadFile(other), "other");
    std::filesystem::remove_all(dir);
  }
  CDA_F_ResetConvertCalls();
}

}  // namespace
