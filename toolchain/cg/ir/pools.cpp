// The block pools: see pools.h.
#include "pools.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace velmora::ir {

namespace {

// Serves records from two chains of fixed-size blocks and from a longer-lived heap store, without
// freeing records one by one. pool_alloc and ir_pool_alloc both go through from_chain, which takes
// blocks from the shared cache before it asks the heap. pool_release and pool_release_to_mark feed
// that cache, and heap_or_drain empties it when memory runs out. Memory is cleared as it is handed
// out, so a recycled block may hold old data until then. Marks nest, and each release undoes the
// newest one.
size_t round_grain(size_t n) { return (n + IrPools::kGrain - 1) / IrPools::kGrain * IrPools::kGrain; }

void* default_heap(size_t n) { return std::calloc(1, n); }

}  // namespace

// A replacement heap must return memory that std::free accepts, because that is how blocks and
// chunks are given back.
IrPools::IrPools(HeapFunction heap) : heapFn_(heap ? heap : default_heap) {}

IrPools::~IrPools() {
  auto free_chain = [](Block* b) {
    while (b) {
      Block* next = b->next;
      std::free(b);
      b = next;
    }
  };
  free_chain(main_.newest);
  free_chain(reader_.newest);
  free_chain(cacheFirst_);
  free_bigs(main_.big, nullptr);
  free_bigs(reader_.big, nullptr);
  for (void* p : heapBlocks_) std::free(p);
}

void* IrPools::heap(size_t n) {
  void* p = heapFn_(n);
  if (p) std::memset(p, 0, n);
  return p;
}

void* IrPools::mem_alloc(size_t n) {
  if (n == 0) n = 1;
  if (n > kHeapPiece) {
    void* p = heap_or_drain(n);
    stats_.totmem += long(n);
    return p;
  }
  const size_t piece = round_grain(n);
  // The tail of the old chunk is given up when a piece does not fit: with 96 bytes left, a
  // 200-byte request starts a new chunk.
  if (piece > chunkLeft_) {
    chunk_ = static_cast<unsigned char*>(heap_or_drain(kHeapChunk));
    chunkLeft_ = kHeapChunk;
  }
  void* p = chunk_;
  chunk_ += piece;
  chunkLeft_ -= piece;
  stats_.totmem += long(n);
  return p;
}

void* IrPools::heap_or_drain(size_t n) {
  void* p = heap(n);
  // The heap refused: give cached pool blocks back one by one and retry.
  while (!p && cacheFirst_) {
    Block* b = cacheFirst_;
    cacheFirst_ = b->next;
    if (!cacheFirst_) cacheLast_ = nullptr;
    std::free(b);
    stats_.mem_free_size -= long(kBlockSize);
    p = heap(n);
  }
  if (!p) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "\n\n***** Out of heap space. mem_free_size = %ld *****\n"
                  "totmem: %ld newmems: %ld freedmem: %ld freecnt: %ld\n",
                  stats_.mem_free_size, stats_.totmem, stats_.newmems, stats_.freedmem, stats_.freecnt);
    throw IrOutOfMemory(text);
  }
  heapBlocks_.push_back(p);
  return p;
}

IrPools::Block* IrPools::take_block() {
  Block* b = cacheFirst_;
  if (b) {
    cacheFirst_ = b->next;
    if (!cacheFirst_) cacheLast_ = nullptr;
    stats_.mem_free_size -= long(kBlockSize);
  } else {
    b = static_cast<Block*>(heap(sizeof(Block)));
    // The cache is already empty on this path, so there is nothing to drain before giving up.
    if (!b) throw IrOutOfMemory("\n\n***** Out of Memory *****\n");
  }
  stats_.newmems += long(kBlockSize);
  return b;
}

void* IrPools::from_chain(Chain& chain, size_t n) {
  n = round_grain(n == 0 ? 1 : n);
  // A request of 2033 bytes rounds to 2040 and exactly fills a block, while 2041 rounds to 2048
  // and goes this way. chain.used is not touched, so small records carry on in the current block.
  if (n > kBlockSpace) {
    // Too large for a block: a block of its own, returned with the chain.
    auto* big = static_cast<Big*>(heap(sizeof(Big)));
    void* memory = big ? heap(n) : nullptr;
    if (!memory) {
      std::free(big);
      throw IrOutOfMemory("\n\n***** Out of Memory *****\n");
    }
    big->memory = memory;
    big->next = chain.big;
    chain.big = big;
    return memory;
  }
  if (!chain.newest || chain.used + n > kBlockSpace) {
    Block* b = take_block();
    b->next = chain.newest;
    chain.newest = b;
    chain.used = 0;
  }
  unsigned char* p = chain.newest->space + chain.used;
  chain.used += n;
  std::memset(p, 0, n);
  return p;
}

void* IrPools::pool_alloc(size_t n) { return from_chain(main_, n); }
void* IrPools::ir_pool_alloc(size_t n) { return from_chain(reader_, n); }

void IrPools::cache_append(Block* first, Block* last, long count) {
  // After a release to a mark, last still points at a block that stays in its pool, so the link
  // must be cut.
  last->next = nullptr;
  if (cacheLast_) cacheLast_->next = first;
  else cacheFirst_ = first;
  cacheLast_ = last;
  stats_.mem_free_size += count * long(kBlockSize);
}

void IrPools::free_bigs(Big* from, Big* upto) {
  while (from && from != upto) {
    Big* next = from->next;
    std::free(from->memory);
    std::free(from);
    from = next;
  }
}

void IrPools::pool_release() {
  if (reader_.newest) {
    Block* last = reader_.newest;
    long count = 1;
    while (last->next) {
      last = last->next;
      ++count;
    }
    cache_append(reader_.newest, last, count);
  }
  free_bigs(reader_.big, nullptr);
  reader_ = Chain{};
}

void IrPools::pool_mark() { marks_.push_back(Mark{main_.newest, main_.used, main_.big}); }

bool IrPools::pool_release_to_mark() {
  if (marks_.empty()) return false;
  Mark m = marks_.back();
  marks_.pop_back();
  // Blocks are linked newest first, so those taken since the mark are the front of the chain. A
  // mark set on an empty pool has a null newest, and the walk then takes the whole chain.
  if (main_.newest != m.newest) {
    Block* first = main_.newest;
    Block* last = first;
    long count = 1;
    while (last->next != m.newest) {
      last = last->next;
      ++count;
    }
    cache_append(first, last, count);
    main_.newest = m.newest;
  }
  main_.used = m.used;
  free_bigs(main_.big, m.big);
  main_.big = m.big;
  // The mark is already popped, so size() is the depth that remains. Entries made deeper point
  // into the space just released and must go before it is handed out again.
  if (listener_) stats_.freedmem += long(listener_->drop_ir_symbols(int(marks_.size()))) * kSymbolEntrySize;
  return true;
}

char* IrPools::pool_strdup(const char* text) {
  size_t n = std::strlen(text) + 1;
  auto* p = static_cast<char*>(pool_alloc(n));
  std::memcpy(p, text, n);
  return p;
}

char* IrPools::heap_strdup(const char* text) {
  size_t n = std::strlen(text) + 1;
  auto* p = static_cast<char*>(mem_alloc(n));
  std::memcpy(p, text, n);
  return p;
}

size_t IrPools::cached_blocks() const {
  size_t n = 0;
  for (Block* b = cacheFirst_; b; b = b->next) ++n;
  return n;
}

}  // namespace velmora::ir
