// Start and stop of the plugin: the open count, the owner id and the opening
// and closing of the management library.
#include <cstdlib>

#include "engine/vexo.h"
#include "swima/ima_entry_points.h"
#include "swima/plugin.h"

namespace vexo::ima {

PluginState& state() {
  static PluginState s;
  return s;
}

void driver_open() {
  PluginState& s = state();
  ++s.open_count;
  if (s.library_open) return;
  const uint32_t result = VEXO_init();
  if (result != 0) ppdebug("VEXO_init status is %d\n", static_cast<int>(result));
  s.library_open = 1;
}

void driver_close() {
  PluginState& s = state();
  if (!s.library_open || s.open_count <= 0) return;
  if (--s.open_count == 0) {
    VEXO_exit();
    s.library_open = 0;
    close_plugin_log();
  }
}

}  // namespace vexo::ima

extern "C" {

IMA_STATUS IMA_VMW_PluginInit(IMA_UINT owner_id) {
  vexo::ima::driver_open();
  vexo::ima::state().owner_id = owner_id;
  return IMA_STATUS_SUCCESS;
}

void IMA_VMW_PluginCleanup(void) { vexo::ima::driver_close(); }

IMA_STATUS IMA_FreeMemory(void* block) {
  std::free(block);
  return IMA_STATUS_SUCCESS;
}

}  // extern "C"
