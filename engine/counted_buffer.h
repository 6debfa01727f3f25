// A zeroed buffer of the counting allocator, released on every path; empty
// when memory runs out. T is the record it holds (u8 for raw bytes), `count`
// how many of them. A caller that writes every byte at once (the mailbox,
// which copies the payload in) asks for it unzeroed with kUnzeroed.
#pragma once

#include <cstring>
#include <type_traits>

#include "engine/hm.h"

namespace vexo {

struct Unzeroed {};
inline constexpr Unzeroed kUnzeroed{};

template <class T = u8>
class CountedBuffer {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  explicit CountedBuffer(u32 count = 1) : p_(reinterpret_cast<T*>(vexo_dmalloc(count * static_cast<u32>(sizeof(T))))) {
    if (p_) std::memset(static_cast<void*>(p_), 0, count * sizeof(T));
  }
  CountedBuffer(u32 count, Unzeroed)
      : p_(reinterpret_cast<T*>(vexo_dmalloc(count * static_cast<u32>(sizeof(T))))) {}
  ~CountedBuffer() {
    if (p_) vexo_dfree(p_);
  }
  CountedBuffer(const CountedBuffer&) = delete;
  CountedBuffer& operator=(const CountedBuffer&) = delete;

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  u8* bytes() const { return reinterpret_cast<u8*>(p_); }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_;
};

}  // namespace vexo
