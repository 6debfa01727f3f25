// Cuts a fuzz input in three: its first four bytes give the two cut points
// (little-endian u16 each, taken modulo the rest), the rest is split there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

namespace vexo::fuzz {

struct Pieces {
  std::span<const uint8_t> part[3];
};

// False for an input shorter than the four bytes.
inline bool cut_in_three(const uint8_t* data, size_t size, Pieces& out) {
  if (size < 4) return false;
  size_t a = (data[0] | data[1] << 8), b = (data[2] | data[3] << 8);
  data += 4;
  size -= 4;
  a = size ? a % (size + 1) : 0;
  b = size ? b % (size + 1) : 0;
  if (a > b) std::swap(a, b);
  out.part[0] = {data, a};
  out.part[1] = {data + a, b - a};
  out.part[2] = {data + b, size - b};
  return true;
}

}  // namespace vexo::fuzz
