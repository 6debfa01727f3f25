// The MTU of a NIC function, as the NIC driver reports it in the function's
// driver information.
#include "backend/adapter/addressing.h"
#include "backend/adapter/command.h"
#include "backend/adapter/host_data.h"
#include "backend/adapter/prop_util.h"
#include "backend/config/nic_attribute_handlers.h"

extern "C" {

u32 handle_nic_MTUSize(hm_node* property, char* buffer, u32) {
  if (!property || !buffer) return 1;
  hm_node* function = property->parent;
  const i32 index = function_index_of(function);
  if (index < 0) return 1;
  const vexo::adapter::CommandResult r =
      vexo::adapter::send_call([&] { return VEXO_get_nic_mtusize(function, static_cast<u32>(index)); });
  if (r.rebuilt) return 1;
  if (r.status != 0) {
    pdebug(kBackend, 3, "Failed to get th MTUSize for this nic interface\n");
    return 1;
  }
  vexo::adapter::answer_cached(property, buffer);
  return 0;
}

}  // extern "C"
