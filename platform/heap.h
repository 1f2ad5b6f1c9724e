// The memory a program takes for itself.
//
// A short-lived program that builds up megabytes of small objects (the
// linker holds every module it reads, its variables and its bytes) pays
// the system for every small page it touches the first time: on a
// virtual machine that costs as much as the program's own work. Such a
// program asks once, first thing, for its heap in large pages.
#pragma once
#include <cstddef>

namespace velmora::platform {

// Makes the program's main heap grow `bytes` at a time, large blocks taken
// from it too and none given back while it runs, and asks the system for it
// in large pages. Call it at the start of main. Where it cannot be done (a
// checked build's own allocator) it does nothing; the system may refuse the
// large pages.
void preferLargePages(size_t bytes);

// Has the system make ready, on a thread of its own, the first `bytes` of
// the room preferLargePages gave the heap (those not made ready before),
// ahead of the program's first use of them: clearing a fresh page costs
// the thread that first touches it as much as a good part of the work it
// does there. For a program about to build up that much; nothing without
// preferLargePages, and nothing in a checked build.
void touchHeapAhead(size_t bytes);

}  // namespace velmora::platform
