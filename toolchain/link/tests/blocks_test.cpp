// Small blocks cut in turn: every block lies on 16 bytes and keeps what
// was written into it while others come and go, of every size on both
// sides of the largest small block; a block given back is handed out
// again for its size; blocks cross between threads both ways.
#include "blocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <random>
#include <thread>
#include <vector>

namespace velmora::link::test {
namespace {

struct Block {
    uint8_t* at = nullptr;
    size_t size = 0;
    uint8_t fill = 0;
    bool array = false;
};

Block make(size_t size, uint8_t fill, bool array) {
    Block b{static_cast<uint8_t*>(array ? ::operator new[](size) : ::operator new(size)), size, fill, array};
    std::memset(b.at, fill, size);
    return b;
}

// The block's bytes are all as written.
bool intact(const Block& b) {
    for (size_t i = 0; i < b.size; ++i)
        if (b.at[i] != b.fill) return false;
    return true;
}

void give_back(const Block& b, bool sized) {
    if (b.array) {
        if (sized) ::operator delete[](b.at, b.size);
        else ::operator delete[](b.at);
    } else {
        if (sized) ::operator delete(b.at, b.size);
        else ::operator delete(b.at);
    }
}

TEST(SmallBlocks, KeepTheirBytesAndLieOnSixteenBytes) {
    cut_small_blocks_in_turn();
    std::mt19937 random(5);
    std::vector<Block> live;
    live.reserve(20000);
    for (int step = 0; step < 60000; ++step) {
        if (live.empty() || random() % 3 != 0) {
            // Mostly small, some on either side of the largest small one.
            const size_t size = random() % 8 == 0 ? kLargestSmallBlock - 8 + random() % 17 : random() % 300;
            live.push_back(make(size, static_cast<uint8_t>(step), random() % 4 == 0));
            ASSERT_EQ(reinterpret_cast<uintptr_t>(live.back().at) % 16, 0u) << size;
        } else {
            const size_t k = random() % live.size();
            ASSERT_TRUE(intact(live[k])) << step;
            give_back(live[k], random() % 2 == 0);
            live[k] = live.back();
            live.pop_back();
        }
    }
    for (const Block& b : live) {
        EXPECT_TRUE(intact(b));
        give_back(b, false);
    }
}

TEST(SmallBlocks, ABlockGivenBackIsHandedOutAgainForItsSize) {
    cut_small_blocks_in_turn();
    if (!small_blocks_cut_in_turn()) GTEST_SKIP() << "the sanitizers' allocator keeps the blocks";
    for (size_t size : {size_t(0), size_t(1), size_t(8), size_t(24), size_t(100), kLargestSmallBlock}) {
        void* first = ::operator new(size);
        ::operator delete(first);
        void* again = ::operator new(size);
        EXPECT_EQ(again, first) << size;
        ::operator delete(again, size);
    }
}

// Blocks made by one thread and given back by another, both ways, while
// both go on making blocks of their own.
TEST(SmallBlocks, CrossBetweenThreads) {
    cut_small_blocks_in_turn();
    std::vector<Block> mine, theirs;
    for (int i = 0; i < 2000; ++i) mine.push_back(make(1 + i % 200, static_cast<uint8_t>(i), false));
    std::thread other([&] {
        std::vector<Block> own;
        for (int i = 0; i < 2000; ++i) {
            own.push_back(make(1 + i % 300, static_cast<uint8_t>(i * 3), false));
            theirs.push_back(make(1 + i % 250, static_cast<uint8_t>(i * 7), i % 2 == 0));
        }
        for (const Block& b : mine) {
            EXPECT_TRUE(intact(b));
            give_back(b, true);
        }
        for (const Block& b : own) {
            EXPECT_TRUE(intact(b));
            give_back(b, false);
        }
    });
    std::vector<Block> more;
    for (int i = 0; i < 2000; ++i) more.push_back(make(1 + i % 100, static_cast<uint8_t>(i * 5), false));
    other.join();
    for (const Block& b : theirs) {
        EXPECT_TRUE(intact(b));
        give_back(b, false);
    }
    for (const Block& b : more) {
        EXPECT_TRUE(intact(b));
        give_back(b, true);
    }
}

TEST(SmallBlocks, AnImpossibleBlockIsRefused) {
    if (!small_blocks_cut_in_turn()) GTEST_SKIP() << "the sanitizers' allocator ends the program instead";
    EXPECT_THROW((void)::operator new(~size_t(0) / 2), std::bad_alloc);
    EXPECT_EQ(::operator new(~size_t(0) / 2, std::nothrow), nullptr);
}

}  // namespace
}  // namespace velmora::link::test
