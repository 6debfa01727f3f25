/*
 * Opens one descriptor on a regular file, writes whole spans to it and can cut it back to its
 * length at opening. The constructor reports through is_open and open_error. The destructor closes
 * too but drops the result, so a caller that must know about a failed close calls close itself.
 */
#include "backend/maintenance/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vexo::maintenance {

OutputFile::OutputFile(const char* path, Mode mode) {
  if (!path || !*path) {
    error_ = ENOENT;
    return;
  }
  const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK |
                    (mode == Mode::Append ? O_APPEND : 0);
  // Truncation waits for the check below, so a refused target keeps its bytes.
  const int fd = ::open(path, flags, 0600);
  if (fd < 0) {
    error_ = errno;
    return;
  }
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error_ = EINVAL;
    ::close(fd);
    return;
  }
  // O_NONBLOCK served only the open, which could hang on a FIFO, so it is taken off before the
  // first write.
  if ((mode == Mode::Truncate && ::ftruncate(fd, 0) != 0) ||
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    error_ = errno;
    ::close(fd);
    return;
  }
  // An append to a 500-byte file is undone back to 500; in Truncate mode undoing leaves an empty
  // file.
  opened_length_ = mode == Mode::Append ? static_cast<long long>(st.st_size) : 0;
  fd_ = fd;
}

OutputFile::~OutputFile() { close(); }

bool OutputFile::write(std::span<const u8> bytes) {
  if (fd_ < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = n < 0 ? errno : EIO;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

bool OutputFile::undo_writes() { return fd_ >= 0 && ::ftruncate(fd_, static_cast<off_t>(opened_length_)) == 0; }

bool OutputFile::close() {
  if (fd_ < 0) return true;
  const int r = ::close(fd_);
  // Cleared even when ::close fails, since Linux has released the descriptor by then and its
  // number may be reused.
  fd_ = -1;
  return r == 0;
}

void remove_regular_file(const char* path) {
  struct stat st{};
  if (path && ::lstat(path, &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path);
}

}  // namespace vexo::maintenance
