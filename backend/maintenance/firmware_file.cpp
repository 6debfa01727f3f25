/*
 * Loads a client-named regular file whole into the object's buffer, trying a second path under a
 * fixed folder when the caller allows it. A load first drops what an earlier one held, and size_
 * is set only after the last byte has arrived. A failed load therefore leaves an empty view, not a
 * partial image.
 */
#include "backend/maintenance/firmware_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "ground/host_root.h"

namespace vexo::maintenance {
namespace {

// Opens a regular file for reading; a FIFO or device never blocks the open.
int open_regular(const std::string& path, struct stat* st) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  if (::fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

std::string fallback_path(const char* path) {
  char fixed[kFallbackPathRoom];
  const int n = std::snprintf(fixed, sizeof fixed, "%s%s", kFallbackFolder, path);
  // snprintf returns the length it needed without the NUL, so a result equal to the room is
  // already cut. The folder takes 23 characters: a path of 236 gives 259 and fits, one of 237
  // gives 260 and is refused.
  if (n < 0 || static_cast<size_t>(n) >= sizeof fixed) {
    pdebug(kBackend, 3, "%s:the path does not fit the fallback folder\n", __func__);
    return {};
  }
  return vexo::host::host_path(fixed);
}

FileResult FirmwareFile::load(const char* path, Fallback fallback) {
  buffer_.reset();
  size_ = 0;
  if (!path || !*path) return FileResult::CannotOpen;
  struct stat st {};
  int fd = open_regular(path, &st);
  if (fd < 0 && fallback == Fallback::Yes) {
    const std::string other = fallback_path(path);
    if (!other.empty()) fd = open_regular(other, &st);
  }
  if (fd < 0) return FileResult::CannotOpen;
  if (static_cast<u64>(st.st_size) > kMaxFirmwareFile) {
    ::close(fd);
    pdebug(kBackend, 3, "%s:%s is larger than any firmware image\n", __func__, path);
    return FileResult::NoMemory;
  }
  const u32 size = static_cast<u32>(st.st_size);
  // An empty file still asks for one byte; it loads as a view of length 0.
  buffer_.emplace(size > 0 ? size : 1);
  if (!*buffer_) {
    buffer_.reset();
    ::close(fd);
    return FileResult::NoMemory;
  }
  u32 done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, buffer_->get() + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<u32>(n);
  }
  ::close(fd);
  if (done != size) {
    buffer_.reset();
    pdebug(kBackend, 3, "%s:short read of %s (%u of %u bytes)\n", __func__, path, done, size);
    return FileResult::CannotOpen;
  }
  size_ = size;
  return FileResult::Loaded;
}

}  // namespace vexo::maintenance
