// The heap in large pages: asking for it, with sizes it refuses too, and
// having its pages made ready on a thread while blocks are written, leaves
// a heap that gives out and takes back blocks of every size as before
// (where the system has no large pages or the build checks the heap, the
// requests do nothing at all).
#include "heap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

using namespace velmora::platform;

TEST(Heap, LargePagesAskedForLeaveAWorkingHeap) {
  for (size_t bytes : {size_t(0), size_t(1) << 40, size_t(8) << 20}) preferLargePages(bytes);
  for (size_t bytes : {size_t(0), size_t(3) << 20, size_t(1) << 40}) touchHeapAhead(bytes);
  std::vector<std::unique_ptr<uint8_t[]>> blocks;
  std::vector<size_t> sizes;
  for (size_t size = 1; size <= (size_t(48) << 20); size = size * 3 + 1) {
    blocks.emplace_back(new uint8_t[size]);
    std::memset(blocks.back().get(), int(size % 251), size);
    sizes.push_back(size);
  }
  for (size_t k = 0; k < blocks.size(); k += 2) blocks[k].reset();
  for (size_t k = 1; k < blocks.size(); k += 2) {
    const size_t size = sizes[k];
    const uint8_t* b = blocks[k].get();
    EXPECT_EQ(b[0], size % 251) << size;
    EXPECT_EQ(b[size / 2], size % 251) << size;
    EXPECT_EQ(b[size - 1], size % 251) << size;
  }
}
