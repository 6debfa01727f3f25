// Simulator answers made of a piece of the fuzz input, read at each command
// (the piece is refilled for every input).
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "sim/simulator.h"

namespace vexo::fuzz {

// As much of the piece as the payload holds, its whole length as the actual
// length, status 4 when it does not fit (the firmware's "buffer too small").
inline vexo::sim::Handler answer_sized(const std::vector<uint8_t>& piece) {
  return [&piece](vexo::sim::Command& c) {
    const size_t n = piece.size() < c.payload.size() ? piece.size() : c.payload.size();
    if (n) std::memcpy(c.payload.data(), piece.data(), n);
    c.actual_length = static_cast<uint32_t>(piece.size());
    if (piece.size() > c.payload.size()) c.status = 4;
  };
}

// The payload zeroed, then as much of the piece as it holds.
inline vexo::sim::Handler answer_zero_filled(const std::vector<uint8_t>& piece) {
  return [&piece](vexo::sim::Command& c) {
    std::memset(c.payload.data(), 0, c.payload.size());
    const size_t n = piece.size() < c.payload.size() ? piece.size() : c.payload.size();
    if (n) std::memcpy(c.payload.data(), piece.data(), n);
  };
}

}  // namespace vexo::fuzz
