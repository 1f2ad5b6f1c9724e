// VELMORA_CHECKED_HEAP is defined in builds whose allocator is a checker's
// (address or thread sanitizer): code that would take over or tune the heap
// leaves it alone there, since the checker must see every block.
#pragma once

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VELMORA_CHECKED_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define VELMORA_CHECKED_HEAP 1
#endif
#endif
