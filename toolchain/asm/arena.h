// A grow-only store of records with stable addresses, allocated a block of
// records at a time: symbol entries and statement records live until the
// end of the run, and one allocation per record would dominate the line
// loop.
//
// Layer: core (README.md).
#pragma once
#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

template <class T, size_t kBlock = 256>
class Arena {
 public:
  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  ~Arena() { clear(); }

  template <class... Args>
  T& emplace_back(Args&&... args) {
    if (used_ == kBlock || blocks_.empty()) {
      blocks_.emplace_back(static_cast<T*>(::operator new(sizeof(T) * kBlock, std::align_val_t(alignof(T)))));
      used_ = 0;
    }
    T* p = new (blocks_.back().get() + used_) T(std::forward<Args>(args)...);
    ++used_;
    ++size_;
    return *p;
  }

  size_t size() const { return size_; }

  template <class F>
  void for_each(F&& f) {
    for (size_t b = 0; b < blocks_.size(); ++b) {
      size_t n = b + 1 == blocks_.size() ? used_ : kBlock;
      for (size_t i = 0; i < n; ++i) f(blocks_[b].get()[i]);
    }
  }

  // Destroys every record, newest first.
  void clear() {
    while (!blocks_.empty()) {
      T* block = blocks_.back().get();
      for (size_t i = used_; i > 0; --i) block[i - 1].~T();
      blocks_.pop_back();
      used_ = kBlock;
    }
    used_ = 0;
    size_ = 0;
  }

 private:
  struct Free {
    void operator()(T* p) const { ::operator delete(p, std::align_val_t(alignof(T))); }
  };
  std::vector<std::unique_ptr<T, Free>> blocks_;
  size_t used_ = 0;
  size_t size_ = 0;
};
