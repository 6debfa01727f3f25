// The switch type and interface-name updates no start-up step calls: the
// switch type is set when the firmware configuration asks for it, and every
// NIC function's IfName is taken again from the names the transport keeps.
#include "backend/adapter/addressing.h"
#include "backend/adapter/command.h"
#include "backend/adapter/host_data.h"
#include "backend/adapter/prop_util.h"
#include "backend/config/nic_attribute_handlers.h"
#include "transport/commands.h"
#include "transport/device_nodes.h"
#include "transport/records/firmware_config_records.h"

namespace {
constexpr u32 kSwitchTypeWanted = 1u << 17;  // function_mode bit 17
}  // namespace

extern "C" {

u32 VEXO_update_switch_type(hm_node* controller, u32 index, u8 domain, u8 port) {
  vexo::adapter::CommandAddress a;
  a.function_index = static_cast<i32>(index);
  a.domain = domain;
  a.port = port;
  a.controller = get_sw_instance(controller);
  a.path = get_the_protocol(a.controller);
  fw_config_record config{};
  const vexo::adapter::CommandResult got = vexo::adapter::send(a, ioctl_get_fw_config, &config);
  pdebug(kBackend, 5, "%s:status = %d function_mode = %d\n", "VEXO_update_switch_type", got.status,
         config.function_mode);
  if (got.rebuilt || !(config.function_mode & kSwitchTypeWanted)) return 0;
  u8 zero[8] = {};
  const vexo::adapter::CommandResult set = vexo::adapter::send(a, ioctl_set_switch_type, zero);
  pdebug(kBackend, 3, "%s:ioctl_set_switch_type status = %d\n", "VEXO_update_switch_type", set.status);
  return 0;
}

u32 update_nic_ifname(void) {
  vexo::adapter::for_each_instance(&ROOT, "Stoneweaver", [](hm_node* controller) {
    vexo::adapter::for_each_instance(controller, "NICPhysicalHBA", [](hm_node* function) {
      const i32 index = function_index_of(function);
      if (index >= 0) VEXO_update_nic_ifname(function, static_cast<u32>(index));
      return true;
    });
    return true;
  });
  return 0;
}

}  // extern "C"
