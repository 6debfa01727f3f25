// The log level survives restarts in "/scratch/Quorix/libvexo.conf": three
// lines, the last "VEXOLogLevel <n>" without a line end. VEXO_init re-reads it
// and ROOT/VEXODebugLevel reads it on every get and rewrites it on every set.
#include "backend/adapter/log_level.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "backend/adapter/prop_util.h"
#include "backend/adapter/saved_files.h"
#include "engine/hm.h"
#include "ground/host_root.h"
#include "host/files.h"

namespace {

constexpr const char kLogLevelFile[] = "/scratch/Quorix/libvexo.conf";
constexpr const char kKey[] = "VEXOLogLevel ";
constexpr i32 kMaxLevel = 6;

std::string log_level_path() { return vexo::host::host_path(kLogLevelFile); }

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

u32 VEXO_set_debug_level(void) {
  FILE* f = VEXO_file_open(log_level_path().c_str(), "w");
  if (!f) return 1;
  char text[512];
  std::snprintf(text, sizeof text,
                "#VEXOLogLevel: Control the number of messages logged to the vexo2d.log file.\n"
                "#Possible values are 0 - Disabled, 1 - FATAL, 2 - CRITICAL, 3 - ERROR, 4 - WARNING, 5 - "
                "INFORMATION, 6 - DEBUG.\n"
                "VEXOLogLevel %d",
                vexo_debug_level);
  std::fputs(text, f);
  VEXO_file_close(f);
  return 0;
}

u32 VEXO_get_debug_level(void) {
  FILE* f = VEXO_file_open(log_level_path().c_str(), "r");
  if (!f) return 1;
  char line[256];
  while (std::fgets(line, sizeof line, f)) {
    if (!std::strstr(line, kKey)) continue;
    long level = 0;
    if (!level_of_line(line, &level)) continue;  // the key with nothing after it: ignored
    if (level >= 0 && level <= kMaxLevel) {
      vexo_debug_level = static_cast<i32>(level);
    } else {
      VEXO_set_debug_level();  // replace the bad value by the level current now
    }
  }
  VEXO_file_close(f);
  return 0;
}

u32 VEXO_update_loglevel(void) {
  // A fresh host has no "/scratch/Quorix/" yet: make it before the file is
  // looked for, so the first start already leaves the file behind.
  vexo::adapter::prepare_folders();
  const std::string path = log_level_path();
  FILE* f = VEXO_file_open(path.c_str(), "r");
  if (f) {
    VEXO_get_debug_level();
  } else {
    VEXO_set_debug_level();
  }
  if (FILE* check = VEXO_file_open(path.c_str(), "r")) {
    fchmod(fileno(check), 0644);
    VEXO_file_close(check);
  }
  VEXO_file_close(f);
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
