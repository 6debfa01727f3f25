// The engine's calls into the layers above it, installed by the library's
// entry (backend/library_entry.cpp) before every start, so no engine object
// names a symbol of a higher layer. Until something is installed a build has
// no backend step, VEXO_init reads no saved log level and ROOT/VEXODebugLevel
// answers from its cached value.
#pragma once

#include "engine/hm.h"

namespace vexo {

struct BackendEntry {
  // The build's last step; non-zero fails the build.
  u32 (*init)() = nullptr;
  // The tear-down's first step.
  void (*exit)() = nullptr;
  // Reads the saved log level, or saves the current one; run by every VEXO_init.
  u32 (*update_log_level)() = nullptr;
  // The handler of ROOT/VEXODebugLevel.
  hm_prop_handler debug_level = nullptr;
};

void set_backend_entry(const BackendEntry& entry);
const BackendEntry& backend_entry();

// The engine's halves of VEXO_init and VEXO_exit, which the library's entry
// calls once it has installed the entry above.
u32 engine_init();
u32 engine_exit();

}  // namespace vexo
