// The block pools of the compiler passes.
//
// Nearly everything a pass makes while it walks an intermediate file lives in
// two pools that are emptied wholesale, never one object at a time: the
// reader pool holds what the reader read for the current block of the file
// (emptied with pool_release when the next block is read), and the main pool
// holds symbols, types and the records of the current function (released to a
// mark at each function's end). Released blocks go to a free-block cache from
// which both pools take new ones; mem_alloc drains that cache back to the
// heap only when the heap refuses a request.
//
// Blocks are 2048 bytes: a link and 2040 bytes of space handed out in whole
// multiples of 8 bytes, so every record is aligned for the pointers it holds.
// A request larger than that space gets a block of its own.
//
// Exhausted memory throws IrOutOfMemory with the text the program prints
// before it ends; the pools never end the program themselves.
#pragma once
#include <cstddef>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace velmora::ir {

struct IrOutOfMemory : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Told when the main pool is released to a mark, so that whatever was
// entered in a table since then goes with it. Answers the number of entries
// dropped.
class IrMarkListener {
 public:
  virtual ~IrMarkListener() = default;
  virtual int drop_ir_symbols(int depth) = 0;
};

enum class IrPool { Reader, Main };

class IrPools {
 public:
  static constexpr size_t kBlockSize = 2048;
  static constexpr size_t kGrain = 8;
  static constexpr size_t kBlockSpace = kBlockSize - sizeof(void*);
  // Bytes of symbol-table entries counted as freed per dropped entry.
  static constexpr int kSymbolEntrySize = 16;

  // The heap the pools draw on; tests pass one that refuses.
  using HeapFunction = void* (*)(size_t);

  explicit IrPools(HeapFunction heap = nullptr);
  ~IrPools();
  IrPools(const IrPools&) = delete;
  IrPools& operator=(const IrPools&) = delete;

  // n zeroed bytes from the heap, kept until the pools are destroyed. A
  // request of up to kHeapPiece bytes is cut from a chunk of kHeapChunk
  // taken from the heap, so that the many small records a long run keeps
  // (registers, relations, names) cost no allocation of their own each.
  static constexpr size_t kHeapChunk = 32768;
  static constexpr size_t kHeapPiece = 1024;
  void* mem_alloc(size_t n);
  // n zeroed bytes from the main pool / the reader pool.
  void* pool_alloc(size_t n);
  void* ir_pool_alloc(size_t n);
  void* alloc(IrPool pool, size_t n) { return pool == IrPool::Main ? pool_alloc(n) : ir_pool_alloc(n); }
  // A zero-filled T from a pool (T must be trivially destructible).
  template <class T>
  T* make(IrPool pool) {
    static_assert(std::is_trivially_destructible_v<T>);
    return new (alloc(pool, sizeof(T))) T{};
  }

  // Moves every block of the reader pool to the free-block cache.
  void pool_release();
  // Pushes a mark of the main pool; pops it, returning the blocks taken
  // since then and dropping the symbols entered since then. False when no
  // mark is outstanding.
  void pool_mark();
  bool pool_release_to_mark();
  int mark_depth() const { return int(marks_.size()); }

  char* pool_strdup(const char* text);
  char* heap_strdup(const char* text);

  void set_mark_listener(IrMarkListener* listener) { listener_ = listener; }

  // Statistics, printed when the heap is exhausted.
  struct Stats {
    long mem_free_size = 0;  // bytes in the free-block cache
    long totmem = 0;         // bytes obtained through mem_alloc
    long newmems = 0;        // bytes of blocks added to the pools
    long freedmem = 0;       // bytes of symbol entries dropped at marks
    long freecnt = 0;        // stays 0
  };
  const Stats& stats() const { return stats_; }
  // Blocks waiting in the free-block cache.
  size_t cached_blocks() const;

 private:
  struct Block {
    Block* next;
    alignas(kGrain) unsigned char space[kBlockSpace];
  };
  struct Big {
    void* memory;
    Big* next;
  };
  struct Chain {
    Block* newest = nullptr;
    size_t used = 0;     // bytes handed out of the newest block
    Big* big = nullptr;  // blocks of their own, newest first
  };
  struct Mark {
    Block* newest;
    size_t used;
    Big* big;
  };

  void* from_chain(Chain& chain, size_t n);
  Block* take_block();
  void cache_append(Block* first, Block* last, long count);
  void free_bigs(Big* from, Big* upto);
  void* heap(size_t n);

  HeapFunction heapFn_;
  Chain main_, reader_;
  Block* cacheFirst_ = nullptr;
  Block* cacheLast_ = nullptr;
  std::vector<Mark> marks_;
  void* heap_or_drain(size_t n);

  std::vector<void*> heapBlocks_;   // mem_alloc's chunks and large requests, freed at destruction
  unsigned char* chunk_ = nullptr;  // the rest of the newest chunk
  size_t chunkLeft_ = 0;
  IrMarkListener* listener_ = nullptr;
  Stats stats_;
};

}  // namespace velmora::ir
