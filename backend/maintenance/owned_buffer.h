// A zeroed buffer of the counting allocator that belongs to one call and is
// released on every path.
#pragma once

#include <cstring>
#include <span>
#include <utility>

#include "engine/hm.h"

namespace vexo::maintenance {

class OwnedBuffer {
 public:
  OwnedBuffer() = default;
  explicit OwnedBuffer(u32 size) : p_(vexo_dmalloc(size)), size_(p_ ? size : 0) {
    if (p_) std::memset(p_, 0, size);
  }
  ~OwnedBuffer() {
    if (p_) vexo_dfree(p_);
  }
  OwnedBuffer(OwnedBuffer&& o) noexcept : p_(std::exchange(o.p_, nullptr)), size_(std::exchange(o.size_, 0)) {}
  OwnedBuffer& operator=(OwnedBuffer&& o) noexcept {
    std::swap(p_, o.p_);
    std::swap(size_, o.size_);
    return *this;
  }
  OwnedBuffer(const OwnedBuffer&) = delete;
  OwnedBuffer& operator=(const OwnedBuffer&) = delete;

  explicit operator bool() const { return p_ != nullptr; }
  u8* data() const { return p_; }
  u32 size() const { return size_; }
  std::span<const u8> bytes() const { return {p_, size_}; }
  // Keeps only the first n bytes in view (the allocation stays).
  void truncate(u32 n) { size_ = n < size_ ? n : size_; }
  template <typename T>
  T* as() const {
    return reinterpret_cast<T*>(p_);
  }

 private:
  u8* p_ = nullptr;
  u32 size_ = 0;
};

}  // namespace vexo::maintenance
