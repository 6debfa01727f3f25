// The debug log "/tmp/vexo2d.log": lines by area and level.
#pragma once

#include "engine/records.h"

extern "C" {

// Areas of the debug log: pdebug's first argument, a bit matched against
// vexo_debug_subsystem (both set at load).
enum LogArea : u32 { kEngine = 1, kBackend = 2 };

void pdebug(u32 subsystem, i32 level, const char* format, ...) __attribute__((format(printf, 3, 4)));
extern i32 vexo_debug_level;
extern u32 vexo_debug_subsystem;
extern FILE* vexo_log_fp;
// Opens the debug log (append, owner-writable, never through a symbolic link)
// unless it is open; closes it.
void vexo_log_open(void);
void vexo_log_close(void);

}  // extern "C"
