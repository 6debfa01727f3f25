// The vNIC name of a channel: in the switch-controlled modes (vNIC1, UFP)
// the name the switch gave the channel's NIC or iSCSI function.
#include <cstdio>
#include <string>

#include "backend/adapter/addressing.h"
#include "backend/adapter/command.h"
#include "backend/adapter/prop_util.h"
#include "backend/config/channel_layout.h"
#include "backend/config/function_settings_handlers.h"
#include "transport/commands.h"
#include "transport/records/vnic_records.h"

using namespace vexo::profile;
using vexo::adapter::child_group;
using vexo::adapter::read_prop;
using vexo::adapter::same_text;

namespace {

// The function of the controller (NICPhysicalHBA or iSCSIPhysicalHBA
// instances) whose PCI FunctionNumber is the channel's: false when one of
// them cannot say; `found` stays empty without a match.
bool function_of(hm_node* controller, const char* kind, const std::string& number, hm_node*& found) {
  bool ok = true;
  vexo::adapter::for_each_instance(controller, kind, [&](hm_node* f) {
    char text[256] = {};
    hm_node* pci = child_group(f, "PCI");
    if (!pci || read_prop(pci, "FunctionNumber", text) != 0) return ok = false;
    if (!same_text(text, number)) return true;
    found = f;
    return false;
  });
  return ok;
}

}  // namespace

extern "C" {

u32 handle_channel_vnic_name(hm_node* property, char* buffer, u32) {
  if (!property || !buffer) return 1;
  hm_node* channel = property->parent;
  hm_node* port = ancestor(channel, 2);
  hm_node* controller = ancestor(channel, 3);
  if (!port || !controller) return 1;
  McState s;
  if (port_mc_state(controller, port, s) != 0) return 1;
  char number[256] = {}, type[256] = {};
  if (read_prop(channel, "FunctionNumber", number) != 0 || read_prop(channel, "Type", type) != 0) return 1;
  if (!same_text(s.current, "UFP") && !same_text(s.current, "vNIC1"))
    return answer_value(channel, "vNICName", "N/A", buffer) != 0;
  const bool nic = same_text(type, "NIC");
  if (!nic && !same_text(type, "iSCSI")) return answer_value(channel, "vNICName", "", buffer) != 0;
  hm_node* function = nullptr;
  if (!function_of(controller, nic ? "NICPhysicalHBA" : "iSCSIPhysicalHBA", number, function)) return 1;
  if (!function) {
    vexo::adapter::answer_cached(property, buffer);
    return 0;
  }
  Address a = vexo::adapter::command_address(function);
  if (!a.valid()) return 1;
  a.path = nic ? VEXO_PROTO_NIC : VEXO_PROTO_ISCSI;
  vnic_function_name r{};
  const CommandResult got = send(a, ioctl_get_vnic_function_name, &r);
  if (!got.ok()) return 1;
  // The name field need not hold a NUL: never read past its width.
  const std::string name(r.named == 1 ? vexo::adapter::field_text(r.name) : std::string_view{});
  return answer_value(channel, "vNICName", name, buffer) != 0;
}

}  // extern "C"
