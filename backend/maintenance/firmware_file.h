// Reading a firmware file (a UFI image or a Velkor object file) named by the
// client into memory, once: every check and every byte sent to the adapter
// then comes from the same buffer.
#pragma once

#include <cstdint>
#include <string>

#include <optional>
#include <span>

#include "engine/counted_buffer.h"

namespace vexo::maintenance {

using u64 = std::uint64_t;

// Folder tried when the given path cannot be opened, where the caller allows it.
inline constexpr char kFallbackFolder[] = "/opt/Quorix/Marrowlink/";
// Room of the fallback path, its terminating NUL included.
inline constexpr size_t kFallbackPathRoom = 260;
// No flash holds a larger image; a larger file is refused before it is read.
inline constexpr u64 kMaxFirmwareFile = 256ull << 20;

enum class Fallback { No, Yes };
enum class FileResult { Loaded, CannotOpen, NoMemory };

// The fallback path of a given path ("/opt/Quorix/Marrowlink/<path>"), or ""
// when it would not fit its 260 bytes (refused, never cut).
std::string fallback_path(const char* path);

// The whole content of a firmware file, in a buffer of the counting allocator.
class FirmwareFile {
 public:
  // Reads the whole regular file at path (through the fallback where
  // allowed). CannotOpen: no such file, not a regular file, or a short read;
  // NoMemory: the file is larger than any image or memory is short.
  FileResult load(const char* path, Fallback fallback);
  std::span<const u8> bytes() const { return {buffer_ ? buffer_->get() : nullptr, size_}; }

 private:
  std::optional<vexo::CountedBuffer<u8>> buffer_;
  u32 size_ = 0;
};

}  // namespace vexo::maintenance
