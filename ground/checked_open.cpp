/*
 * Opens first and checks afterwards, on the descriptor rather than the path, so a rename in
 * between cannot swap the checked file for another.
 */
#include "ground/checked_open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vexo::host {
int open_retrying(const char* path, int flags, mode_t mode) {
  int fd;
  do {
    fd = ::open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

int check_descriptor(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return -1;
  if (!S_ISREG(st.st_mode)) {
    errno = EINVAL;
    return -1;
  }
  if (st.st_uid != ::geteuid()) {
    errno = EPERM;
    return -1;
  }
  return 0;
}

int open_checked(const char* path, int flags, mode_t mode, bool* created) {
  if (created) *created = false;
  if (!path) {
    errno = EINVAL;
    return -1;
  }
  const bool truncate = (flags & O_TRUNC) != 0;
  const int base = (flags & ~O_TRUNC) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  int fd = -1;
  bool made = false;
  if ((base & O_CREAT) && !(base & O_EXCL)) {
    // Learn whether this open creates the file, so only a new file gets `mode`.
    for (int attempt = 0; attempt < 4 && fd < 0; ++attempt) {
      fd = open_retrying(path, base | O_EXCL, mode);
      if (fd >= 0) {
        made = true;
        break;
      }
      if (errno != EEXIST) return -1;
      // The name existed a moment ago; if it has vanished since (ENOENT), the next round tries to
      // create it again, and after four rounds the call fails.
      fd = open_retrying(path, base & ~O_CREAT, 0);
      if (fd < 0 && errno != ENOENT) return -1;
    }
  } else {
    fd = open_retrying(path, base, mode);
    made = fd >= 0 && (base & O_CREAT);
  }
  if (fd < 0) return -1;
  const int fl = check_descriptor(fd) == 0 ? ::fcntl(fd, F_GETFL) : -1;
  // fchmod restores the bits the umask removed: mode 0666 under umask 022 is created as 0644, then
  // set to 0666. Truncation comes last, so an earlier failure leaves the contents intact.
  if (fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0 || (made && ::fchmod(fd, mode) != 0) ||
      (truncate && ::ftruncate(fd, 0) != 0)) {
    // close may overwrite errno, so the first failure's value is kept for the caller.
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return -1;
  }
  if (created) *created = made;
  return fd;
}

}  // namespace vexo::host
