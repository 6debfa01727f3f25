// Lock files below "/tmp" by which cooperating processes keep each other off an
// adapter or off the start of the library. A lock is held while its file
// exists; the file is created exclusively, never through a symbolic link.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "engine/hm.h"
#include "ground/host_root.h"

namespace vexo {
u32 lock_wait_ms = 3000;
}

namespace {

constexpr size_t kPathMax = 255;

bool create_exclusive(const std::string& path) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  close(fd);
  return true;
}

// One wait for a held lock, then a second exclusive try: the lock is taken
// for real or not at all.
u32 acquire(const std::string& path) {
  if (create_exclusive(path)) return 0;
  if (errno != EEXIST) return 1;
  usleep(vexo::lock_wait_ms * 1000u);
  return create_exclusive(path) ? 0 : 1;
}

u32 release(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return 1;
  close(fd);
  unlink(path.c_str());
  return 0;
}

// The adapter's lock file; false for a name that is empty or would leave the
// folder.
bool asic_lock_path(const char* name, std::string* path) {
  if (!name || name[0] == '\0' || strchr(name, '/')) return false;
  std::string fixed = "/tmp/VEXO_ASIC_";
  fixed += name;
  fixed += ".txt";
  if (fixed.size() > kPathMax) fixed.resize(kPathMax);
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
