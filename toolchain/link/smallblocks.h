// The linker's small blocks by size class (smallblocks.cpp), which are its
// operator new and delete outside the checked builds.
#pragma once
#include <cstddef>

namespace velmora::link::smallblocks {

// A block of at least the size, 16-byte aligned; nullptr when no memory is
// left. Blocks of up to 264 bytes come from the calling thread's runs.
void* take(std::size_t size);
// Gives a block of take() back (on any thread); nullptr is ignored.
void give(void* block) noexcept;

}  // namespace velmora::link::smallblocks
