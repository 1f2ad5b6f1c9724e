// The heap in large pages (see heap.h).
#include "heap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "checkedheap.h"

namespace velmora::platform {

namespace {

// The room preferLargePages had the heap grow by, and where the part of it
// made ready ahead (touchHeapAhead) ends so far. Set before any thread runs.
uintptr_t room_from = 0, room_end = 0;
std::atomic<uintptr_t> ready_end{0};

}  // namespace

void preferLargePages(size_t bytes) {
#if defined(VELMORA_CHECKED_HEAP)
  (void)bytes;  // the checkers' allocators keep their own heaps
#else
  constexpr size_t kMostPad = size_t(256) << 20;
  if (bytes == 0 || bytes > kMostPad) return;
  // Blocks up to `bytes` come from the heap, it grows by `bytes` beyond
  // what is asked, and its top is not given back. (Other threads keep
  // heaps of their own: sharing the one would have them wait for each
  // other.)
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(bytes < (size_t(32) << 20) ? bytes : size_t(32) << 20));
  mallopt(M_TOP_PAD, static_cast<int>(bytes));
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * bytes));
  // A block larger than what is left makes the heap grow now; the room it
  // grew by is then asked for in large pages.
  void* probe = std::malloc(size_t(1) << 20);
  if (!probe) return;
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t from = (reinterpret_cast<uintptr_t>(probe) + page - 1) & ~(page - 1);
  const uintptr_t end = reinterpret_cast<uintptr_t>(sbrk(0));
  if (end > from) {
    madvise(reinterpret_cast<void*>(from), end - from, MADV_HUGEPAGE);
    room_from = from;
    room_end = end;
  }
  std::free(probe);
#endif
}

void touchHeapAhead(size_t bytes) {
#if !defined(VELMORA_CHECKED_HEAP) && defined(MADV_POPULATE_WRITE)
  if (!room_from || bytes == 0) return;
  const uintptr_t target = std::min(room_end, room_from + std::min(bytes, room_end - room_from));
  uintptr_t from = ready_end.load();
  do {
    if (from >= target) return;
  } while (!ready_end.compare_exchange_weak(from, target));
  from = std::max(from, room_from);
  // A large page at a time: each request holds the system's lock on the
  // program's memory map only while it clears one page, so the threads
  // that map memory meanwhile (a thread's stack, its heap) wait little.
  // The pages' contents are not changed (the heap may already be using the
  // first of them). Nothing waits for the thread: the program may end
  // before it does.
  try {
    std::thread([from, target] {
      constexpr uintptr_t kStep = uintptr_t(2) << 20;
      for (uintptr_t at = from; at < target;) {
        const uintptr_t next = std::min(target, (at + kStep) & ~(kStep - 1));
        madvise(reinterpret_cast<void*>(at), next - at, MADV_POPULATE_WRITE);
        at = next;
      }
    }).detach();
  } catch (const std::system_error&) {
    // No thread: the heap's pages come as they are first used.
  }
#else
  (void)bytes;
#endif
}

}  // namespace velmora::platform
