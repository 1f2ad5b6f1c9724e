// The linker's own operator new and delete: small blocks by size class.
//
// A link makes tens of thousands of small objects (sections, bindings,
// symbols, their names and lists) and frees almost none of them before the
// process ends. The general allocator finds each a place in its heap
// (some two hundred instructions a block); here a block of up to 264 bytes
// is cut from a run of blocks of its size class (a free one of the class
// first) in a few, and larger ones are left to the general allocator. Each
// thread keeps its own runs and free lists, so no thread waits for another;
// a block freed by another thread than the one that made it joins the
// freeing thread's list. Every block carries its class in the 8 bytes
// before it, where the general allocator keeps its own size, so blocks stay
// 16-byte aligned and take the room they would have taken there.
//
// Builds with a checking allocator (address or thread sanitizer) keep
// theirs as operator new and delete: it must see every block to check it.
// The blocks' own functions are built in every build, so that their test
// runs under the checkers too.
#include "smallblocks.h"

#include <cstdint>
#include <cstdlib>
#include <new>

#include "checkedheap.h"

namespace {

// Class c holds blocks of 16 (c + 1) - 8 bytes, in 16 (c + 1) with the
// class word before them.
constexpr size_t kClasses = 17;
constexpr uint64_t kLarge = ~uint64_t(0);  // the class word of a general block
constexpr size_t kRun = size_t(64) << 10;  // bytes taken at a time for a thread's blocks

struct FreeBlock {
    FreeBlock* next;
};

// A thread's blocks: nothing to construct or destroy, so that it is there
// for every allocation from the thread's first to its last.
struct Blocks {
    FreeBlock* free[kClasses];
    char* next;  // the class word of the next block cut from the run
    char* end;
};
thread_local Blocks blocks;

inline uint64_t& class_word(void* block) { return *reinterpret_cast<uint64_t*>(static_cast<char*>(block) - 8); }

}  // namespace

namespace velmora::link::smallblocks {

void* take(size_t size) {
    const size_t c = (size + 7) / 16;
    if (c < kClasses) [[likely]] {
        Blocks& b = blocks;
        if (FreeBlock* f = b.free[c]) {
            b.free[c] = f->next;
            return f;
        }
        const size_t whole = 16 * (c + 1);
        if (static_cast<size_t>(b.end - b.next) < whole) {
            // A new run; what was left of the last one (less than a block
            // of this class) stays unused.
            char* run = static_cast<char*>(std::malloc(kRun));
            if (!run) return nullptr;
            b.next = run + 8;
            b.end = run + kRun;
        }
        void* block = b.next + 8;
        b.next += whole;
        class_word(block) = c;
        return block;
    }
    if (size > SIZE_MAX - 16) return nullptr;
    char* general = static_cast<char*>(std::malloc(size + 16));
    if (!general) return nullptr;
    void* block = general + 16;
    class_word(block) = kLarge;
    return block;
}

void give(void* block) noexcept {
    if (!block) return;
    const uint64_t c = class_word(block);
    if (c == kLarge) {
        std::free(static_cast<char*>(block) - 16);
        return;
    }
    Blocks& b = blocks;
    FreeBlock* f = static_cast<FreeBlock*>(block);
    f->next = b.free[c];
    b.free[c] = f;
}

}  // namespace velmora::link::smallblocks

#if !defined(VELMORA_CHECKED_HEAP)

namespace {

using velmora::link::smallblocks::give;
using velmora::link::smallblocks::take;

void* take_or_throw(size_t size) {
    for (;;) {
        if (void* block = take(size)) return block;
        std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}

void* take_or_null(size_t size) noexcept {
    try {
        return take_or_throw(size);
    } catch (...) {
        return nullptr;
    }
}

}  // namespace

void* operator new(size_t size) { return take_or_throw(size); }
void* operator new[](size_t size) { return take_or_throw(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return take_or_null(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return take_or_null(size); }
void operator delete(void* block) noexcept { give(block); }
void operator delete[](void* block) noexcept { give(block); }
void operator delete(void* block, size_t) noexcept { give(block); }
void operator delete[](void* block, size_t) noexcept { give(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { give(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { give(block); }

#endif
