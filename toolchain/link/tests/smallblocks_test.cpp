// The linker's small blocks (smallblocks.cpp), which this test program is
// linked with as the linker is: blocks of every size, made and freed in any
// order on several threads at once, are aligned, hold what was written to
// them, and never share a byte with another live block. The blocks are taken
// through their functions, so the checked builds test them too; there the
// operator new and delete at the end are the checker's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "smallblocks.h"

namespace {

using velmora::link::smallblocks::give;
using velmora::link::smallblocks::take;

struct Live {
    uint8_t* bytes;
    size_t size;
    uint8_t fill;
};

// Makes and frees blocks at random, each filled with its own byte; false
// when a block was misaligned, lost its bytes or overlapped another.
bool churn(unsigned seed, std::vector<Live>& kept) {
    std::mt19937 random(seed);
    std::vector<Live> live;
    bool ok = true;
    auto check = [&](const Live& b) {
        for (size_t k = 0; k < b.size; ++k)
            if (b.bytes[k] != b.fill) return false;
        return true;
    };
    for (int step = 0; step < 20000 && ok; ++step) {
        if (live.empty() || random() % 3 != 0) {
            // Mostly small sizes about the classes' edges, now and then a large one.
            const size_t size = random() % 16 == 0 ? 200 + random() % 5000 : random() % 300;
            auto* bytes = static_cast<uint8_t*>(take(size));
            if (reinterpret_cast<uintptr_t>(bytes) % 16 != 0) ok = false;
            const uint8_t fill = static_cast<uint8_t>(random());
            std::memset(bytes, fill, size);
            live.push_back({bytes, size, fill});
        } else {
            const size_t k = random() % live.size();
            ok = ok && check(live[k]);
            give(live[k].bytes);
            live[k] = live.back();
            live.pop_back();
        }
    }
    for (const Live& b : live) ok = ok && check(b);
    // Half of what is left is freed by another thread than the one that made it.
    for (size_t k = 0; k < live.size(); ++k) {
        if (k % 2) kept.push_back(live[k]);
        else give(live[k].bytes);
    }
    return ok;
}

TEST(SmallBlocks, BlocksOfAnySizeOnSeveralThreadsKeepTheirBytesApart) {
    constexpr int kThreads = 4;
    std::vector<Live> kept[kThreads];
    bool ok[kThreads] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) threads.emplace_back([&, t] { ok[t] = churn(unsigned(t + 1), kept[t]); });
    for (auto& t : threads) t.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_TRUE(ok[t]) << "thread " << t;
    // No two live blocks share a byte, and each still holds its bytes.
    std::vector<Live> all;
    for (auto& k : kept) all.insert(all.end(), k.begin(), k.end());
    std::sort(all.begin(), all.end(), [](const Live& a, const Live& b) { return a.bytes < b.bytes; });
    for (size_t k = 1; k < all.size(); ++k) EXPECT_LE(all[k - 1].bytes + all[k - 1].size, all[k].bytes);
    for (const Live& b : all) {
        EXPECT_TRUE(std::all_of(b.bytes, b.bytes + b.size, [&](uint8_t x) { return x == b.fill; }));
        give(b.bytes);  // on this thread, not the one that made it
    }
    // A block of no bytes is a block of its own.
    void* none = take(0);
    void* again = take(0);
    EXPECT_NE(none, again);
    give(none);
    give(again);
    give(nullptr);
    // Arrays, the nothrow forms and a block of no bytes through operator new.
    std::unique_ptr<int[]> numbers(new int[1000]());
    EXPECT_EQ(numbers[999], 0);
    int* one = new (std::nothrow) int(7);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(*one, 7);
    delete one;
    void* empty = ::operator new(0);
    void* other = ::operator new(0);
    EXPECT_NE(empty, other);
    ::operator delete(empty);
    ::operator delete(other);
}

}  // namespace
