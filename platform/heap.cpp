// The heap in large pages (see heap.h).
#include "heap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "checkedheap.h"

namespace velmora::platform {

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
  if (end > from) madvise(reinterpret_cast<void*>(from), end - from, MADV_HUGEPAGE);
  std::free(probe);
#endif
}

}  // namespace velmora::platform
