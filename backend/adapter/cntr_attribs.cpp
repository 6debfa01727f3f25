#include "backend/adapter/cntr_attribs.h"

#include <cstring>

#include "backend/adapter/command_guard.h"
#include "backend/adapter/node_handle.h"
#include "transport/commands.h"

extern "C" {

u32 VEXO_get_cntr_attribs(u32 function_index, u32 port, u32 domain, u32 protocol, cntr_attribs* record) {
  if (!record) return 1;
  std::memset(record, 0, sizeof *record);
  vexo::adapter::RebuildGuard guard;
  const u32 r = ioctl_fetch_controller_attribs(function_index, reinterpret_cast<u8*>(record), static_cast<u8>(domain),
                                               static_cast<u8>(port), protocol);
  if (r == 0) return 0;
  pdebug(kBackend, 3, "%s: ioctl_fetch_controller_attribs failed with status = %d\n", "VEXO_get_cntr_attribs", r);
  // After a rebuild the last status is the rebuilt start-up's; leave it.
  if (!guard.rebuilt())
    vexo_set_last_status(109,
                         "Failed to obtain controller attributes. Application internal error occurred. Please check "
                         "vexo2d.log file for more information.");
  return 1;
}

}  // extern "C"

namespace vexo::adapter {

node_handle* new_node_handle(u32 function_index) {
  auto* h = reinterpret_cast<node_handle*>(vexo_dmalloc(sizeof(node_handle)));
  if (!h) return nullptr;
  *h = node_handle{function_index, 0, 0, 0};
  return h;
}

}  // namespace vexo::adapter
