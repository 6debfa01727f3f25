/*
 * Opens, locks and deletes files, mixing descriptors with stdio streams. VEXO_file_open sends "w"
 * modes to open_for_rewrite, which returns a stream already locked, and leaves other modes to
 * fopen without a lock; vexo_lock_file and vexo_unlock_file act on the stream's descriptor. The
 * locks belong to the process, so closing any of its descriptors for the same file drops them.
 */
#include "host/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "ground/host_root.h"

namespace {

int set_lock(int fd, short type, int command) {
  struct flock lock;
  std::memset(&lock, 0, sizeof lock);
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  // Length 0 reaches to the end of the file however far it grows, so appended bytes are covered
  // too.
  lock.l_len = 0;
  int r;
  do {
    r = ::fcntl(fd, command, &lock);
  } while (r != 0 && errno == EINTR && command == F_SETLKW);
  return r;
}

// A stream written from the start: opened without truncation, locked, then
// truncated under the lock.
FILE* open_for_rewrite(const char* path, bool read_too) {
  const int fd = ::open(path, (read_too ? O_RDWR : O_WRONLY) | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return nullptr;
  // Without the lock the old content stays as it is: the open fails.
  if (set_lock(fd, F_WRLCK, F_SETLKW) != 0) {
    pdebug(kBackend, 3, "%s Failed to get file lock\n", "VEXO_file_open");
    ::close(fd);
    return nullptr;
  }
  if (::ftruncate(fd, 0) != 0) {
    ::close(fd);
    return nullptr;
  }
  // fdopen does not truncate, even for "w", which is why ftruncate came first. Once it succeeds,
  // the stream owns fd and fclose closes both.
  FILE* f = ::fdopen(fd, read_too ? "w+" : "w");
  if (!f) ::close(fd);
  return f;
}

}  // namespace

extern "C" {

FILE* VEXO_file_open(const char* path, const char* mode) {
  if (!path || !mode) return nullptr;
  pdebug(kBackend, 6, "%s: opening %s in %s mode\n", "VEXO_file_open", path, mode);
  if (mode[0] == 'w') return open_for_rewrite(path, std::strchr(mode, '+') != nullptr);
  std::string m(mode);
  m += 'e';  // close-on-exec
  return std::fopen(path, m.c_str());
}

void VEXO_file_close(FILE* stream) {
  if (stream) std::fclose(stream);
}

void VEXO_delete_file(const char* path) {
  if (!path || ::access(path, R_OK) != 0) return;
  pdebug(kBackend, 6, "%s: %s deleted\n", "VEXO_delete_file", path);
  ::unlink(path);
}

u32 vexo_lock_file(FILE* stream) {
  // A write lock needs a descriptor open for writing, so a stream opened with "r" gets 1.
  if (!stream || set_lock(fileno(stream), F_WRLCK, F_SETLKW) != 0) {
    pdebug(kBackend, 3, "%s Failed to get file lock\n", "vexo_lock_file");
    return 1;
  }
  return 0;
}

u32 vexo_unlock_file(FILE* stream) {
  // Bytes still buffered would otherwise reach the file when another process may already hold the
  // lock.
  if (stream) std::fflush(stream);
  if (!stream || set_lock(fileno(stream), F_UNLCK, F_SETLK) != 0) {
    pdebug(kBackend, 3, "%s Failed to unlock file\n", "vexo_unlock_file");
    return 1;
  }
  return 0;
}

u32 VEXO_get_esx_version(void) {
  const std::string issue = vexo::host::host_path("/etc/issue.net");
  if (FILE* f = std::fopen(issue.c_str(), "re")) {
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
      if (std::strstr(line, "ESXi")) {
        std::fclose(f);
        return vexo::host::kEsxi;
      }
    }
    std::fclose(f);
  }
  const std::string banner = vexo::host::host_path("/etc/banner");
  // The mere presence of this file decides; its content is not read.
  if (FILE* f = std::fopen(banner.c_str(), "re")) {
    std::fclose(f);
    return vexo::host::kEsxi;
  }
  return vexo::host::kClassicEsx;
}

}  // extern "C"
