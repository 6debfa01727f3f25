// The plugin's own state and the services every entry point uses: the open
// count, the owner id written into every id, the plugin log and the mapping
// of management-interface results onto IMA statuses.
#pragma once

#include <cstdint>

#include "swima/ima_types.h"

namespace vexo::ima {

struct PluginState {
  uint32_t owner_id = 0;        // given to the last IMA_VMW_PluginInit
  int32_t open_count = 0;       // inits not yet matched by a cleanup
  uint32_t library_open = 0;    // VEXO_init ran and VEXO_exit has not
  int32_t discover_status = 0;  // 2 once a rediscovery step failed
};
PluginState& state();

// Counts an open; opens the management library on the first one.
void driver_open();
// Counts a close; closes the management library on the last one.
void driver_close();

// Appends one message to "/tmp/ima.log" (below the host root). The file is
// opened once, without following a link, 0600, and only when it is a regular
// file of this process's user; a message that cannot be written is dropped.
// Never pass a secret.
void ppdebug(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Closes the plugin log (the next message opens it again).
void close_plugin_log();

// Management-interface result -> IMA status: 0 and IMA statuses (high bit
// set) pass, 0xFFFFFFFF is object-not-found, any other value an invalid
// parameter.
IMA_STATUS ErrorCheck(uint32_t result);

// The host-release test of the network-portal properties: NOT_SUPPORTED when
// a line of "/etc/banner" holds "6.0", else SUCCESS (also without the file).
IMA_STATUS host_release_check(const char* caller);

}  // namespace vexo::ima
