// The block pools: request sizes, the free-block cache, marks, blocks of
// their own, and exhausted memory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "pools.h"

namespace velmora::ir {
namespace {

TEST(Pools, SmallRequestsTakeWholeGrainsAndFillABlock) {
  IrPools pools;
  auto* a = static_cast<char*>(pools.pool_alloc(1));
  auto* b = static_cast<char*>(pools.pool_alloc(3));
  EXPECT_EQ(b - a, 8);
  for (size_t i = 2; i < IrPools::kBlockSpace / 8; ++i) pools.pool_alloc(8);
  EXPECT_EQ(pools.stats().newmems, 2048);  // one block holds them all
  pools.pool_alloc(8);
  EXPECT_EQ(pools.stats().newmems, 4096);  // the next starts a block
}

TEST(Pools, MemoryComesZeroedAndAligned) {
  IrPools pools;
  for (int i = 0; i < 3; ++i) {
    auto* p = static_cast<unsigned char*>(pools.ir_pool_alloc(100));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(void*), 0u);
    for (int j = 0; j < 100; ++j) ASSERT_EQ(p[j], 0);
    std::memset(p, 0xAB, 100);
    pools.pool_release();  // the next request reuses this block
  }
}

TEST(Pools, ReleasedReaderBlocksAreReusedThroughTheCache) {
  IrPools pools;
  pools.ir_pool_alloc(2000);
  pools.ir_pool_alloc(2000);
  pools.pool_release();
  EXPECT_EQ(pools.cached_blocks(), 2u);
  EXPECT_EQ(pools.stats().mem_free_size, 4096);
  pools.ir_pool_alloc(16);
  EXPECT_EQ(pools.stats().mem_free_size, 2048);
  pools.pool_alloc(16);  // the main pool takes from the same cache
  EXPECT_EQ(pools.stats().mem_free_size, 0);
  EXPECT_EQ(pools.stats().newmems, 4 * 2048);
}

struct CountingListener : IrMarkListener {
  std::vector<int> depths;
  int drop_ir_symbols(int depth) override {
    depths.push_back(depth);
    return 3;
  }
};

TEST(Pools, ReleaseToMarkReturnsLaterBlocksAndDropsSymbols) {
  IrPools pools;
  CountingListener listener;
  pools.set_mark_listener(&listener);
  void* before = pools.pool_alloc(16);
  pools.pool_mark();
  void* inMark = pools.pool_alloc(16);
  // Nothing beyond the block: only the cursor goes back.
  EXPECT_TRUE(pools.pool_release_to_mark());
  EXPECT_EQ(pools.cached_blocks(), 0u);
  EXPECT_EQ(pools.pool_alloc(16), inMark);
  EXPECT_EQ(listener.depths, std::vector<int>{0});
  EXPECT_EQ(pools.stats().freedmem, 3 * IrPools::kSymbolEntrySize);

  pools.pool_mark();
  pools.pool_mark();
  for (int i = 0; i < 600; ++i) pools.pool_alloc(8);  // two more blocks
  void* big = pools.pool_alloc(5000);                 // and one of its own
  std::memset(big, 1, 5000);
  EXPECT_TRUE(pools.pool_release_to_mark());
  EXPECT_EQ(pools.cached_blocks(), 2u);  // the big block went back to the heap
  EXPECT_EQ(listener.depths.back(), 1);
  EXPECT_TRUE(pools.pool_release_to_mark());
  EXPECT_FALSE(pools.pool_release_to_mark());
  EXPECT_NE(before, nullptr);
}

TEST(Pools, ARequestLargerThanABlockGetsOneOfItsOwn) {
  IrPools pools;
  auto* p = static_cast<unsigned char*>(pools.ir_pool_alloc(10000));
  for (int i = 0; i < 10000; ++i) ASSERT_EQ(p[i], 0);
  std::memset(p, 0x5A, 10000);
  EXPECT_EQ(pools.stats().newmems, 0);
  pools.pool_release();
  EXPECT_EQ(pools.cached_blocks(), 0u);
}

TEST(Pools, StrdupCopiesIntoEitherStore) {
  IrPools pools;
  EXPECT_STREQ(pools.pool_strdup("abc"), "abc");
  EXPECT_STREQ(pools.heap_strdup("L__0"), "L__0");
  EXPECT_EQ(pools.stats().totmem, 5);
}

// A heap that refuses everything, and one that refuses after a budget.
void* refuse(size_t) { return nullptr; }
int budget = 0;
void* limited(size_t n) { return budget-- > 0 ? std::calloc(1, n) : nullptr; }

TEST(Pools, ExhaustedMemoryThrowsTheTextToPrint) {
  IrPools none(refuse);
  try {
    none.mem_alloc(10);
    FAIL();
  } catch (const IrOutOfMemory& e) {
    EXPECT_STREQ(e.what(),
                 "\n\n***** Out of heap space. mem_free_size = 0 *****\n"
                 "totmem: 0 newmems: 0 freedmem: 0 freecnt: 0\n");
  }
  try {
    none.pool_alloc(10);
    FAIL();
  } catch (const IrOutOfMemory& e) {
    EXPECT_STREQ(e.what(), "\n\n***** Out of Memory *****\n");
  }
}

TEST(Pools, HeapShortageDrainsTheCacheFirst) {
  budget = 2;
  IrPools pools(limited);
  pools.ir_pool_alloc(2000);
  pools.ir_pool_alloc(2000);
  pools.pool_release();
  EXPECT_EQ(pools.cached_blocks(), 2u);
  // The heap refuses; a cached block goes back and the request is retried
  // (the stand-in heap stays empty, so it fails after draining all).
  EXPECT_THROW(pools.mem_alloc(10), IrOutOfMemory);
  EXPECT_EQ(pools.cached_blocks(), 0u);
  EXPECT_EQ(pools.stats().mem_free_size, 0);
}

}  // namespace
}  // namespace velmora::ir
