/*
 * Fetches a function's controller attributes from an address spelled out by the caller, without a
 * walk through the tree, and allocates the handles that tie a group to its function index. A
 * failed fetch is reported as 1, whatever status the command returned.
 */
#include "backend/adapter/cntr_attribs.h"

#include <cstring>

#include "backend/adapter/command.h"
#include "backend/adapter/node_handle.h"
#include "transport/commands.h"

extern "C" {

u32 VEXO_get_cntr_attribs(u32 function_index, u32 port, u32 domain, u32 protocol, cntr_attribs* record) {
  if (!record) return 1;
  // Cleared before the command is sent, so the caller's earlier contents do not survive.
  std::memset(record, 0, sizeof *record);
  // The caller gives the whole address.
  vexo::adapter::CommandAddress address;
  address.function_index = static_cast<i32>(function_index);
  address.domain = static_cast<u8>(domain);
  address.port = static_cast<u8>(port);
  address.path = protocol;
  const vexo::adapter::CommandResult r = vexo::adapter::send(address, ioctl_fetch_controller_attribs, record);
  if (r.status == 0) return 0;
  pdebug(kBackend, 3, "%s: ioctl_fetch_controller_attribs failed with status = %d\n", "VEXO_get_cntr_attribs", r.status);
  // After a rebuild the last status is the rebuilt start-up's; leave it.
  if (!r.rebuilt) vexo::set_status(vexo::Status::ControllerAttributesFailed);
  return 1;
}

}  // extern "C"

namespace vexo::adapter {

// Only the first word, the function index, is set; the other three are zero. Returns null when the
// allocation fails.
node_handle* new_node_handle(u32 function_index) {
  auto* h = reinterpret_cast<node_handle*>(vexo_dmalloc(sizeof(node_handle)));
  if (!h) return nullptr;
  *h = node_handle{function_index, 0, 0, 0};
  return h;
}

}  // namespace vexo::adapter
