// The library's entry: VEXO_init and VEXO_exit hand the engine the backend's
// start-up, shut-down and log level, and the schema's secret marks, then run
// the engine's start or stop. Installed on every call, never from a static
// initialiser (a static library drops objects nothing references).
#include "backend/adapter/log_level.h"
#include "backend/adapter/startup.h"
#include "engine/backend_entry.h"
#include "engine/secret_marks.h"
#include "engine/vexo.h"
#include "hierarchy/iscsi/secrets.h"

namespace {

void install_entries() {
  vexo::BackendEntry entry;
  entry.init = backend_init;
  entry.exit = backend_exit;
  entry.update_log_level = VEXO_update_loglevel;
  entry.debug_level = handle_VEXODebugLevel;
  vexo::set_backend_entry(entry);
  vexo::set_secret_marks({vexo_is_secret_property, vexo_is_secret_param});
}

}  // namespace

extern "C" {

uint32_t VEXO_init(void) {
  install_entries();
  return vexo::engine_init();
}

uint32_t VEXO_exit(void) {
  install_entries();
  return vexo::engine_exit();
}

}  // extern "C"
