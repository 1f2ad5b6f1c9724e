// Small blocks cut in turn (see blocks.h).
#include "blocks.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VELMORA_LINK_CHECKED_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define VELMORA_LINK_CHECKED_HEAP 1
#endif
#endif

#if defined(VELMORA_LINK_CHECKED_HEAP)

namespace velmora::link {
void cut_small_blocks_in_turn() {}
bool small_blocks_cut_in_turn() { return false; }
}  // namespace velmora::link

#else

namespace velmora::link {
namespace {

// A block is its size (a multiple of 16, the header included) in the 8
// bytes before what operator new hands out, which lies on 16 bytes: the
// first block of a piece lies on 16 bytes with room for its size before it,
// and every block's size keeps the next one so.
constexpr size_t kAlign = 16, kHeader = 8;
constexpr size_t kClasses = (kLargestSmallBlock + kHeader + kAlign - 1) / kAlign + 1;
constexpr size_t kMostPieces = 64;

struct Pieces {
    // The pieces taken so far (at most kMostPieces: then blocks come from
    // the general allocator again), the place of the next block in the
    // last one and its end.
    uintptr_t start[kMostPieces] = {}, end[kMostPieces] = {};
    size_t count = 0;
    char* next = nullptr;
    char* last = nullptr;
    size_t piece_size = size_t(1) << 20;
    // Blocks given back by the owning thread, by size / 16, each holding
    // the one given back before it.
    void* given_back[kClasses] = {};
};

// Only the owning thread cuts blocks or keeps those given back; any thread
// may ask whether a block is one of its pieces, which never move, and the
// count only grows (a block of a piece another thread reads is one it was
// handed, after the piece was recorded).
Pieces pieces;
thread_local bool cuts_in_turn = false;

bool in_pieces(const void* p) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(p);
    for (size_t k = 0; k < __atomic_load_n(&pieces.count, __ATOMIC_ACQUIRE); ++k)
        if (at >= pieces.start[k] && at < pieces.end[k]) return true;
    return false;
}

void* new_piece(size_t size) {
    if (pieces.count == kMostPieces) return nullptr;
    const size_t bytes = std::max(pieces.piece_size, size + kAlign);
    char* piece = static_cast<char*>(std::malloc(bytes));
    if (!piece) return nullptr;
    // Doubling up to 16 MB: a small link takes one megabyte.
    if (pieces.piece_size < (size_t(16) << 20)) pieces.piece_size *= 2;
    const uintptr_t first = (reinterpret_cast<uintptr_t>(piece) + kHeader + kAlign - 1) / kAlign * kAlign;
    pieces.start[pieces.count] = reinterpret_cast<uintptr_t>(piece);
    pieces.end[pieces.count] = reinterpret_cast<uintptr_t>(piece) + bytes;
    __atomic_store_n(&pieces.count, pieces.count + 1, __ATOMIC_RELEASE);
    pieces.next = reinterpret_cast<char*>(first);
    pieces.last = piece + bytes;
    return piece;
}

void* cut(size_t n) {
    const size_t size = (n + kHeader + kAlign - 1) / kAlign * kAlign;
    const size_t k = size / kAlign;
    if (void* p = pieces.given_back[k]) {
        pieces.given_back[k] = *static_cast<void**>(p);
        return p;
    }
    if (static_cast<size_t>(pieces.last - pieces.next) < size + kHeader && !new_piece(size)) return nullptr;
    char* header = pieces.next - kHeader;
    *reinterpret_cast<size_t*>(header) = size;
    void* p = pieces.next;
    pieces.next += size;
    return p;
}

void* allocate(size_t n) {
    if (cuts_in_turn && n <= kLargestSmallBlock)
        if (void* p = cut(n)) return p;
    for (;;) {
        if (void* p = std::malloc(n ? n : 1)) return p;
        std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}

void release(void* p) {
    if (!p) return;
    if (!in_pieces(p)) {
        std::free(p);
        return;
    }
    // Another thread's return of a block is not kept: it is let go with
    // the piece.
    if (!cuts_in_turn) return;
    const size_t size = *reinterpret_cast<const size_t*>(static_cast<char*>(p) - kHeader);
    const size_t k = size / kAlign;
    *static_cast<void**>(p) = pieces.given_back[k];
    pieces.given_back[k] = p;
}

}  // namespace

void cut_small_blocks_in_turn() { cuts_in_turn = true; }
bool small_blocks_cut_in_turn() { return true; }

}  // namespace velmora::link

void* operator new(size_t n) { return velmora::link::allocate(n); }
void* operator new[](size_t n) { return velmora::link::allocate(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept {
    try {
        return velmora::link::allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
    try {
        return velmora::link::allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept { velmora::link::release(p); }
void operator delete[](void* p) noexcept { velmora::link::release(p); }
void operator delete(void* p, size_t) noexcept { velmora::link::release(p); }
void operator delete[](void* p, size_t) noexcept { velmora::link::release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { velmora::link::release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { velmora::link::release(p); }

#endif
