// The log level survives restarts in "/scratch/Quorix/libvexo.conf": three
// lines, the last "VEXOLogLevel <n>" without a line end. VEXO_init re-reads it
// and ROOT/VEXODebugLevel reads it on every get and rewrites it on every set.
#include "backend/adapter/log_level.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "backend/adapter/prop_util.h"
#include "backend/adapter/saved_files.h"
#include "engine/hm.h"
#include "host/safe_file.h"

namespace {

constexpr const char kLogLevelFile[] = "/scratch/Quorix/libvexo.conf";
constexpr const char kKey[] = "VEXOLogLevel ";
constexpr i32 kMaxLevel = 6;
constexpr mode_t kMode = 0644;
constexpr size_t kMaxLine = 64 * 1024;  // far above any line the file holds

// The level carried by a line holding the key: its second blank-separated
// token, converted as a decimal number. False when there is no second token.
bool level_of_line(const char* line, long* level) {
  const char* p = line;
  for (int token = 0; token < 2; ++token) {
    while (*p == ' ') ++p;
    if (!*p) return false;
    if (token == 1) break;
    while (*p && *p != ' ') ++p;
  }
  errno = 0;
  long v = std::strtol(p, nullptr, 10);
  if (errno == ERANGE) v = v < 0 ? LONG_MIN : LONG_MAX;
  *level = v;
  return true;
}

}  // namespace

extern "C" {

// A crash-safe rewrite: a copy beside the file, renamed over it, so the file
// always holds the old level or the new one, and whatever stood at the name
// (a link, a FIFO, another user's file) is replaced, never followed.
u32 VEXO_set_debug_level(void) {
  char text[512];
  std::snprintf(text, sizeof text,
                "#VEXOLogLevel: Control the number of messages logged to the vexo2d.log file.\n"
                "#Possible values are 0 - Disabled, 1 - FATAL, 2 - CRITICAL, 3 - ERROR, 4 - WARNING, 5 - "
                "INFORMATION, 6 - DEBUG.\n"
                "VEXOLogLevel %d",
                vexo_debug_level);
  return vexo::host::rewrite_file(kLogLevelFile, text, kMode) ? 0 : 1;
}

u32 VEXO_get_debug_level(void) {
  std::vector<std::string> lines;
  if (!vexo::host::read_lines(kLogLevelFile, kMaxLine, lines) || lines.empty()) return 1;
  for (const std::string& line : lines) {
    if (line.find(kKey) == std::string::npos) continue;
    long level = 0;
    if (!level_of_line(line.c_str(), &level)) continue;  // the key with nothing after it: ignored
    if (level >= 0 && level <= kMaxLevel) {
      vexo_debug_level = static_cast<i32>(level);
    } else {
      VEXO_set_debug_level();  // replace the bad value by the level current now
    }
  }
  return 0;
}

u32 VEXO_update_loglevel(void) {
  // A fresh host has no "/scratch/Quorix/" yet: make it before the file is
  // looked for, so the first start already leaves the file behind.
  vexo::adapter::prepare_folders();
  const int fd = vexo::host::open_fixed(kLogLevelFile, O_RDONLY, 0);
  if (fd >= 0) {
    ::close(fd);
    VEXO_get_debug_level();
  } else {
    VEXO_set_debug_level();
  }
  const int check = vexo::host::open_fixed(kLogLevelFile, O_RDONLY, 0);
  if (check >= 0) {
    if (!vexo::adapter::set_file_mode(check, kMode))
      pdebug(kBackend, 3, "Failed change the permissions for %s file\n", kLogLevelFile);
    ::close(check);
  }
  return 0;
}

u32 handle_VEXODebugLevel(hm_node* property, char* buffer, u32 op) {
  (void)property;
  if (op == PROP_OP_GET) {
    VEXO_get_debug_level();
    char level[16];
    std::snprintf(level, sizeof level, "%d", vexo_debug_level);
    return vexo::adapter::store_and_answer(&ROOT, "VEXODebugLevel", level, buffer);
  }
  if (op == PROP_OP_SET) {
    vexo_debug_level = std::atoi(buffer);
    VEXO_set_debug_level();
    return set_prop_val(&ROOT, "VEXODebugLevel", "%s", buffer);
  }
  return 0;
}

}  // extern "C"
