// The constant table of IPL file names (initial program load images).
#pragma once

#include <array>
#include <cstddef>

namespace vexo::adapter {
inline constexpr size_t kIplRows = 152;
extern const std::array<char[35], kIplRows> kIplFileNames;
}  // namespace vexo::adapter
