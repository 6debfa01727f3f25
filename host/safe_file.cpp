/*
 * Keeps saved files whole across crashes, threads and processes. Rewrites, appends, reads and
 * removals each build a FileLock first, give up when it is not held, and only then touch the file,
 * with the host root put before its path. A FileLock is two locks taken in a fixed order: a mutex
 * for the threads of this process, then an fcntl lock against other processes, both kept in one
 * shared State per lock file. The registry mutex guards the table of States and their owner, depth
 * and descriptor; it is not held while waiting for either lock.
 */
#include "host/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/hm.h"
#include "ground/checked_open.h"
#include "ground/host_root.h"

namespace vexo::host {
namespace {

constexpr u32 kHost = kBackend;  // host services log with the backend
constexpr char kLockName[] = ".saved_files.lock";
constexpr char kCopySuffix[] = ".tmp";
// Relaxed order is enough because the number stands alone: no other data is published through it.
// It counts requests, so failed ones are included.
std::atomic<uint64_t> g_writes_asked{0};

// A write may take only part of the data, so the rest is offered again until none is left. A
// result of 0 counts as failure, since retrying it could loop forever.
bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// "/scratch/Quorix/savetgt.txt" gives "/scratch/Quorix", "/a" gives "/" and a bare "a" gives ".".
std::string folder_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A rename or unlink changes the folder, not the file, so it survives a crash for certain only
// after the folder itself is synced.
bool fsync_folder(const std::string& fixed_file) {
  const std::string folder = host_path(folder_of(fixed_file));
  const int fd = open_retrying(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

// One entry per lock file: the thread that holds it, how often, and the
// descriptor whose fcntl lock it is (fcntl locks belong to the process, so
// the threads of the process take turns on the mutex first).
struct FileLock::State {
  std::mutex turn;
  std::thread::id owner;
  int depth = 0;
  int fd = -1;
  pid_t pid = ::getpid();  // a forked child holds none of its parent's locks
};

namespace {
using LockState = FileLock::State;

std::mutex& registry_mutex() {
  static std::mutex m;
  return m;
}

// The reference stays valid after the guard is gone: each State lives on the heap and its entry is
// not erased, only replaced in a forked child.
LockState& lock_state(const std::string& lock_path) {
  static std::map<std::string, std::unique_ptr<LockState>> states;
  std::lock_guard<std::mutex> guard(registry_mutex());
  std::unique_ptr<LockState>& s = states[host_path(lock_path)];
  // In a forked child the parent's entry (and its mutex) are not this
  // process's: start afresh, leaving the copy alone.
  if (s && s->pid != ::getpid()) static_cast<void>(s.release());
  if (!s) s = std::make_unique<LockState>();
  return *s;
}

}  // namespace

int open_fixed(const std::string& path, int flags, mode_t mode) {
  const std::string full = host_path(path);
  const int fd = open_checked(full.c_str(), flags, mode);
  if (fd < 0 && (errno == EINVAL || errno == EPERM)) {
    // Logging may change errno, and callers such as read_lines decide by it.
    const int saved = errno;
    pdebug(kHost, 3, "%s: %s refused: not a regular file of this user\n", "open_fixed", full.c_str());
    errno = saved;
  }
  return fd;
}

FILE* open_fixed_stream(const std::string& path) {
  const int fd = open_fixed(path, O_RDONLY, 0);
  if (fd < 0) return nullptr;
  FILE* f = ::fdopen(fd, "r");
  // On success the stream owns the descriptor and fclose closes it; on failure it is still ours to
  // close.
  if (!f) ::close(fd);
  return f;
}

bool prepare_folder(const std::string& path, mode_t mode) {
  std::string full = host_path(path);
  // A trailing slash would make the open below follow a link at the name.
  while (full.size() > 1 && full.back() == '/') full.pop_back();
  if (::mkdir(full.c_str(), mode) == 0) return true;
  if (errno == ENOENT) {
    std::error_code ec;
    // This also makes the last folder, so the mkdir after it normally finds the name taken and the
    // fchmod below sets the mode. An error in ec needs no handling here because the open below
    // then fails.
    std::filesystem::create_directories(full, ec);
    if (::mkdir(full.c_str(), mode) == 0) return true;
  }
  const int fd = open_retrying(full.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0);
  if (fd < 0) {
    pdebug(kHost, 3, "%s: %s is not a folder (a link?): left alone\n", "prepare_folder", full.c_str());
    return false;
  }
  const bool ok = ::fchmod(fd, mode) == 0;
  if (!ok) pdebug(kHost, 3, "%s: cannot set the mode of %s\n", "prepare_folder", full.c_str());
  ::close(fd);
  return ok;
}

// The lock sits on a file of its own because a rewrite renames a new file over the saved one,
// which would leave a lock on the old inode guarding nothing. Closing any descriptor of a file
// also drops the process's fcntl locks on it, so reading the saved file would release a lock held
// there.
std::string lock_path_for(const std::string& path) { return folder_of(path) + "/" + kLockName; }

std::string temporary_copy_of(const std::string& path) { return path + kCopySuffix; }

FileLock::FileLock(const std::string& path) {
  const std::string lock_path = lock_path_for(path);
  LockState& s = lock_state(lock_path);
  state_ = &s;
  {
    std::lock_guard<std::mutex> guard(registry_mutex());
    // Only the calling thread can have stored its own id here, so a match cannot change once the
    // guard is released. Without this test a nested guard would wait on its own mutex forever.
    if (s.depth > 0 && s.owner == std::this_thread::get_id()) {
      ++s.depth;
      held_ = true;
      return;
    }
  }
  // The mutex comes before the fcntl lock, which would be granted at once to a second thread of
  // the same process. It stays locked until the destructor, so a guard must be destroyed on the
  // thread that made it.
  s.turn.lock();
  const int fd = open_fixed(lock_path, O_RDWR | O_CREAT, 0600);
  if (fd >= 0) {
    struct flock lock;
    // Zero l_start and l_len with SEEK_SET cover the whole file, however long it grows.
    std::memset(&lock, 0, sizeof lock);
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    int r;
    do {
      r = ::fcntl(fd, F_SETLKW, &lock);
    } while (r != 0 && errno == EINTR);
    if (r == 0) {
      std::lock_guard<std::mutex> guard(registry_mutex());
      s.fd = fd;
      s.owner = std::this_thread::get_id();
      s.depth = 1;
      held_ = true;
      return;
    }
    ::close(fd);
  }
  pdebug(kHost, 3, "%s: Failed to get file lock on %s\n", "FileLock", lock_path.c_str());
  s.turn.unlock();
}

FileLock::~FileLock() {
  if (!held_) return;
  LockState& s = *state_;
  int fd = -1;
  {
    std::lock_guard<std::mutex> guard(registry_mutex());
    // Only the last of the nested guards releases the locks.
    if (--s.depth > 0) return;
    fd = s.fd;
    s.fd = -1;
    s.owner = std::thread::id();
  }
  ::close(fd);  // drops the fcntl lock
  // The mutex goes last. If another thread could take the fcntl lock before the close above, that
  // close would drop its lock too.
  s.turn.unlock();
}

bool rewrite_file(const std::string& path, std::string_view content, mode_t mode, const std::string& copy) {
  g_writes_asked.fetch_add(1, std::memory_order_relaxed);
  FileLock lock(path);
  if (!lock.held()) return false;
  const std::string full_copy = host_path(copy.empty() ? temporary_copy_of(path) : copy);
  // A copy left by an interrupted rewrite would make the O_EXCL create below fail.
  if (::unlink(full_copy.c_str()) != 0 && errno != ENOENT) return false;
  const int fd = open_retrying(full_copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) {
    pdebug(kHost, 3, "%s: cannot create %s\n", "rewrite_file", full_copy.c_str());
    return false;
  }
  // The umask cuts the mode given to open: 0666 under umask 022 creates 0644, and fchmod restores
  // 0666. The fsync must precede the rename, or a crash could leave the new name on incomplete
  // content.
  bool ok = ::fchmod(fd, mode) == 0 && write_all(fd, content) && ::fsync(fd) == 0;
  // The close stands first in the expression so that it runs even after a failure.
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = ::rename(full_copy.c_str(), host_path(path).c_str()) == 0;
  if (!ok) {
    pdebug(kHost, 3, "%s: %s kept as it was\n", "rewrite_file", host_path(path).c_str());
    ::unlink(full_copy.c_str());
    return false;
  }
  // The new content is in place; a folder that cannot be synced only loses
  // durability, not the rewrite.
  if (!fsync_folder(path)) pdebug(kHost, 3, "%s: folder of %s not synced\n", "rewrite_file", path.c_str());
  return true;
}

bool append_line(const std::string& path, std::string_view line, mode_t mode) {
  g_writes_asked.fetch_add(1, std::memory_order_relaxed);
  FileLock lock(path);
  if (!lock.held()) return false;
  // Reading is needed as well as appending, for the look at the last byte.
  const int fd = open_fixed(path, O_RDWR | O_APPEND | O_CREAT, mode);
  if (fd < 0) return false;
  struct stat st;
  bool ok = ::fstat(fd, &st) == 0;
  std::string whole;
  if (ok && st.st_size > 0) {
    char last = 0;
    ok = ::pread(fd, &last, 1, st.st_size - 1) == 1;
    // With "a\nb" in the file and the line "c", "\nc\n" is written, so "b" and "c" stay separate
    // lines.
    if (last != '\n') whole.push_back('\n');
  }
  whole.append(line);
  if (whole.empty() || whole.back() != '\n') whole.push_back('\n');
  if (ok) {
    const ssize_t n = ::write(fd, whole.data(), whole.size());
    ok = n == static_cast<ssize_t>(whole.size());
    // Never leave part of a line behind.
    if (!ok && n > 0 && ::ftruncate(fd, st.st_size) != 0) pdebug(kHost, 3, "%s: cannot cut %s\n", "append_line", path.c_str());
  }
  ok = ok && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  return ok;
}

bool read_lines(const std::string& path, size_t max_line, std::vector<std::string>& lines) {
  lines.clear();
  FileLock lock(path);
  if (!lock.held()) return false;
  const int fd = open_fixed(path, O_RDONLY, 0);
  if (fd < 0) return errno == ENOENT;
  std::string line;
  bool ok = true;
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    // A line's bytes are taken a stretch at a time, up to its line feed.
    const char* at = buffer;
    const char* const end = buffer + n;
    while (at < end) {
      const char* feed = static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(end - at)));
      const size_t piece = static_cast<size_t>((feed ? feed : end) - at);
      // The line held so far is at most max_line long, so the subtraction cannot wrap. With
      // max_line 10 and 8 bytes kept from the last buffer, a piece of 2 fits and one of 3 fails
      // the read.
      if (piece > max_line - line.size()) {
        ok = false;
        break;
      }
      line.append(at, piece);
      // The line goes on in the next buffer, so what was gathered is kept.
      if (!feed) break;
      lines.emplace_back(line);
      line.clear();
      at = feed + 1;
    }
    if (!ok) break;
  }
  ::close(fd);
  // "a\n\nb" gives "a", "" and "b", while "a\n" gives just "a".
  if (ok && !line.empty()) lines.push_back(std::move(line));
  if (!ok) lines.clear();
  return ok;
}

bool remove_file(const std::string& path) {
  g_writes_asked.fetch_add(1, std::memory_order_relaxed);
  FileLock lock(path);
  if (!lock.held()) return false;
  ::unlink(host_path(temporary_copy_of(path)).c_str());
  const bool gone = ::unlink(host_path(path).c_str()) == 0 || errno == ENOENT;
  if (gone && !fsync_folder(path)) pdebug(kHost, 3, "%s: folder of %s not synced\n", "remove_file", path.c_str());
  return gone;
}

uint64_t writes_asked() { return g_writes_asked.load(std::memory_order_relaxed); }

}  // namespace vexo::host
