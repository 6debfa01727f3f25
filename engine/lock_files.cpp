// Lock files below "/tmp" by which cooperating processes keep each other off an
// adapter or off the start of the library. A lock is held while its file
// exists and names a running process: the holder's process id is inside. The
// file appears whole (written beside it, then linked to its name), so a taker
// never meets an empty lock, and nothing at the name is ever followed or
// opened so that it can block.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/hm.h"
#include "ground/checked_open.h"
#include "ground/host_root.h"

namespace vexo {
u32 lock_wait_ms = 3000;
}

namespace {

constexpr size_t kPathMax = 255;

// What stands at a lock's name: the holder's process id, 0 for a lock that
// names nobody (empty or unreadable text), -1 for something that is not a
// regular file of this user (a FIFO, a folder, a link, another user's file)
// and so no lock of ours at all; and which file it was.
struct Found {
  pid_t holder = 0;
  dev_t device = 0;
  ino_t inode = 0;
};

Found holder_of(const std::string& path) {
  Found found;
  struct stat st;
  if (lstat(path.c_str(), &st) == 0) {
    found.device = st.st_dev;
    found.inode = st.st_ino;
  }
  const int fd = vexo::host::open_checked(path.c_str(), O_RDONLY, 0);
  if (fd < 0) {
    found.holder = errno == ENOENT ? 0 : -1;
    return found;
  }
  if (fstat(fd, &st) == 0) {
    found.device = st.st_dev;
    found.inode = st.st_ino;
  }
  char text[32] = {};
  ssize_t n;
  do {
    n = read(fd, text, sizeof text - 1);
  } while (n < 0 && errno == EINTR);
  close(fd);
  if (n <= 0) return found;
  char* end = nullptr;
  errno = 0;
  const long pid = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || (*end != '\n' && *end != '\0') || pid <= 0 || pid > INT32_MAX) return found;
  found.holder = static_cast<pid_t>(pid);
  return found;
}

// True while the name still holds the file that was looked at: a taker that
// found the same leftover at the same time may have replaced it already.
bool still_there(const std::string& path, const Found& found) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && st.st_dev == found.device && st.st_ino == found.inode;
}

bool running(pid_t pid) { return kill(pid, 0) == 0 || errno == EPERM; }

// Creates the lock whole: the process id goes into a private copy that is then
// linked to the lock's name, which fails when the name is taken.
bool create_lock(const std::string& path) {
  // Beside the lock (a link stays inside one file system), short enough for
  // any lock name, one per try of this process.
  static std::atomic<unsigned> tries{0};
  const std::string copy = path.substr(0, path.rfind('/') + 1) + ".vexo_lock." + std::to_string(getpid()) + "." +
                           std::to_string(tries.fetch_add(1)) + ".new";
  unlink(copy.c_str());
  const int fd = open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const std::string text = std::to_string(getpid()) + "\n";
  const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  const bool linked = written && link(copy.c_str(), path.c_str()) == 0;
  const int saved = linked ? 0 : (written ? errno : EIO);
  unlink(copy.c_str());
  errno = saved;
  return linked;
}

// Held while a leftover lock is looked at again and removed: an exclusive
// flock on a file beside the locks that is never removed. Without it (the file
// cannot be made) the removal goes on unguarded.
class RemovalGuard {
 public:
  explicit RemovalGuard(const std::string& lock_path) {
    const std::string guard = lock_path.substr(0, lock_path.rfind('/') + 1) + ".vexo_lock.guard";
    fd_ = open(guard.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd_ < 0) return;
    int r;
    do {
      r = flock(fd_, LOCK_EX);
    } while (r != 0 && errno == EINTR);
  }
  ~RemovalGuard() {
    if (fd_ >= 0) close(fd_);
  }
  RemovalGuard(const RemovalGuard&) = delete;
  RemovalGuard& operator=(const RemovalGuard&) = delete;

 private:
  int fd_ = -1;
};

// One try: the lock is taken, or it is held by a running process. A lock whose
// holder is gone, and whatever else stands at the name, is removed first.
bool try_take(const std::string& path) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (create_lock(path)) return true;
    if (errno != EEXIST) return false;
    const Found found = holder_of(path);
    if (found.holder > 0 && running(found.holder)) {
      errno = EEXIST;
      return false;
    }
    if (!still_there(path, found)) continue;
    // Takers that found the same leftover remove it one at a time, each after
    // looking again: the first one's removal lets another taker's lock appear
    // at the name (maybe with the leftover's inode number), which the next
    // must not remove.
    const RemovalGuard guard(path);
    const Found again = holder_of(path);
    if (!still_there(path, found) || again.inode != found.inode || (again.holder > 0 && running(again.holder)))
      continue;
    pdebug(kEngine, 4, "%s: %s left by %d that no longer holds it: removed\n", "vexo_acquire_lock", path.c_str(),
           static_cast<int>(found.holder));
    if (unlink(path.c_str()) != 0 && errno != ENOENT && (errno != EISDIR || rmdir(path.c_str()) != 0)) {
      errno = EEXIST;  // still in the way: wait once as for a held lock
      return false;
    }
  }
  errno = EEXIST;  // taken by another taker meanwhile
  return false;
}

// One wait for a held lock, then a second try: the lock is taken for real or
// not at all.
u32 acquire(const std::string& path) {
  if (try_take(path)) return 0;
  if (errno != EEXIST) return 1;
  usleep(vexo::lock_wait_ms * 1000u);
  return try_take(path) ? 0 : 1;
}

// Only the holder gives a lock back.
u32 release(const std::string& path) {
  if (holder_of(path).holder != getpid()) return 1;
  return unlink(path.c_str()) == 0 ? 0 : 1;
}

// The adapter's lock file; false for a name that is empty, would leave the
// folder or would be cut (two long names must never share one lock).
bool asic_lock_path(const char* name, std::string* path) {
  if (!name || name[0] == '\0' || strchr(name, '/')) return false;
  std::string fixed = "/tmp/VEXO_ASIC_";
  fixed += name;
  fixed += ".txt";
  if (fixed.size() > kPathMax) return false;
  *path = vexo::host::host_path(fixed);
  return true;
}

std::string init_lock_path() { return vexo::host::host_path("/tmp/vexo_lock_init.txt"); }

}  // namespace

extern "C" {

uint32_t vexo_acquire_lock(const char* name) {
  std::string path;
  return asic_lock_path(name, &path) ? acquire(path) : 1;
}

uint32_t vexo_release_lock(const char* name) {
  std::string path;
  return asic_lock_path(name, &path) ? release(path) : 1;
}

uint32_t vexo_init_acquire_lock(void) { return acquire(init_lock_path()); }

uint32_t vexo_init_release_lock(void) { return release(init_lock_path()); }

void vexo_lock_init(void) {}

void vexo_lock_free(void) {}

}  // extern "C"
