// Small blocks of the linker's main thread, cut from large pieces in turn.
//
// A link of many modules makes tens of thousands of small objects (names,
// sections, bindings, variables) and gives almost none of them back: the
// general allocator's search of its bins for each costs more than the
// object's own making. Once a thread asks for it, what it allocates by
// operator new up to kLargestSmallBlock bytes is cut from pieces of a
// megabyte or more taken from the heap in turn, each block with the few
// bytes before it that tell its size; a block given back is kept for the
// next block of its size the thread asks for. Every other block, and every
// block of every other thread, is the general allocator's as before; a
// block may be given back by any thread. Builds with the sanitizers' own
// allocators leave all blocks to them.
#pragma once
#include <cstddef>

namespace velmora::link {

constexpr size_t kLargestSmallBlock = 1024;

// The calling thread's small blocks from now on are cut in turn. Only one
// thread of a program asks for it (the linker's main thread, first thing).
void cut_small_blocks_in_turn();

// Whether these blocks are cut in turn in this build.
bool small_blocks_cut_in_turn();

}  // namespace velmora::link
