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

}  // namespace velmora::platform
