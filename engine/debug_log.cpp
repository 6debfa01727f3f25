// The levelled debug log "/tmp/vexo2d.log" below the host root.
#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "engine/hm.h"
#include "ground/checked_open.h"
#include "ground/host_root.h"

extern "C" {
i32 vexo_debug_level = 0;
u32 vexo_debug_subsystem = 3;
FILE* vexo_log_fp = nullptr;
}

namespace {
const char* level_tag(i32 level) {
  static const char* const kTags[] = {"FATAL:", "CRITICAL:", "ERROR:", "Warning:", "INFO:"};
  return level >= 1 && level <= 5 ? kTags[level - 1] : "";
}
}  // namespace

extern "C" {

// The process runs as root and the folder is world-writable: never follow a
// link planted at the log's name, never block on a FIFO there, never append
// to a file another user planted (who would read every line and could forge
// more), never hand the descriptor to a child. When refused, nothing is logged.
void vexo_log_open(void) {
  if (vexo_log_fp) return;
  const std::string path = vexo::host::host_path("/tmp/vexo2d.log");
  int fd = vexo::host::open_checked(path.c_str(), O_RDWR | O_APPEND | O_CREAT, 0644);
  if (fd < 0) return;
  FILE* f = fdopen(fd, "a+");
  if (!f) {
    close(fd);
    return;
  }
  vexo_log_fp = f;
}

void vexo_log_close(void) {
  if (!vexo_log_fp) return;
  fclose(vexo_log_fp);
  vexo_log_fp = nullptr;
}

void pdebug(u32 subsystem, i32 level, const char* format, ...) {
  if (!(vexo_debug_subsystem & subsystem) || level > vexo_debug_level || !vexo_log_fp || !format) return;
  char when[64] = "";
  time_t now = time(nullptr);
  if (ctime_r(&now, when)) when[strcspn(when, "\n")] = '\0';
  fprintf(vexo_log_fp, "%s,%d,   %s", when, static_cast<int>(getpid()), level_tag(level));
  va_list ap;
  va_start(ap, format);
  vfprintf(vexo_log_fp, format, ap);
  va_end(ap);
  fflush(vexo_log_fp);
}

}  // extern "C"
