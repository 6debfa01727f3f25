// The NICConfiguration group of an iSCSI function and the logical link state
// of iSCSI and NIC functions.
#include "backend/iscsi/nic_config.h"

#include <array>
#include <cstring>
#include <string_view>

#include "backend/adapter/addressing.h"
#include "backend/adapter/command.h"
#include "backend/adapter/prop_util.h"
#include "backend/config/mac_text.h"
#include "engine/status_catalogue.h"
#include "transport/commands.h"
#include "transport/records/iscsi_network_records.h"
#include "transport/records/mac_records.h"
#include "transport/records/port_records.h"

namespace {

using vexo::Status;
using vexo::adapter::answer_cached;
using vexo::adapter::CommandAddress;
using vexo::adapter::CommandResult;
using vexo::adapter::FirmwareBuffer;
using vexo::adapter::same_text;

// PortMaxSpeed by the speed code of the NIC parameters.
constexpr std::array<const char*, 7> kSpeedTexts = {"Unknown", "less than 1Mb", "less than 1Gb", "1Gb",
                                                    "10Gb",    "20Gb",          "40Gb"};

// The path selects the protocol the command is meant for, iSCSI or NIC, as the link query needs
// both.
CommandAddress address(u32 function_index, u8 domain, u8 port, u32 path) {
  CommandAddress a;
  a.function_index = static_cast<i32>(function_index);
  a.domain = domain;
  a.port = port;
  a.path = path;
  return a;
}

// The command address of a property: its function's index and port, domain 0.
struct PropertyAddress {
  u32 index = 0;
  u8 port = 0;
  bool valid = false;
};

// A negative function index leaves `valid` false, which callers must test before use, because
// index 0 is also the default.
PropertyAddress address_of(hm_node* node) {
  PropertyAddress a;
  const i32 index = function_index_of(node);
  if (index < 0) return a;
  a.index = static_cast<u32>(index);
  a.port = static_cast<u8>(get_phba_port_number(node));
  a.valid = true;
  return a;
}

// A null node yields false, so a chain of parents can be tested without separate null checks.
bool named(const hm_node* node, std::string_view name) {
  return node && node->kind == NODE_GROUP && node->name && same_text(node->name, name);
}

// Refreshes through `refresh` and answers the property's cached value.
template <class Refresh>
u32 refresh_and_answer(hm_node* property, char* buffer, Refresh&& refresh) {
  if (!property || !buffer || !property->parent) return 1;
  const PropertyAddress a = address_of(property);
  // Whatever the refresh returned, the caller sees 1, and the cached value is not answered after a
  // failure.
  if (!a.valid || refresh(a) != 0) return 1;
  answer_cached(property, buffer);
  return 0;
}

}  // namespace

extern "C" {

// Writes MaxMTUSize and PortMaxSpeed into the group from a single command, which is why one
// handler can serve both properties.
u32 VEXO_get_iscsi_ntwk_params(u32 function_index, u8 domain, u8 port, hm_node* nic_config) {
  if (!nic_config) return 1;
  FirmwareBuffer<nic_params> r;
  if (!r) return vexo::fail(Status::MemoryAllocationFailed);
  const CommandResult sent = send(address(function_index, domain, port, VEXO_PROTO_ISCSI), ioctl_get_NIC_params,
                                  r.get(), static_cast<u16>(sizeof(nic_params)));
  if (sent.rebuilt) return 1;
  if (sent.status != 0) return vexo::fail(Status::NicConfigParamsFailed);
  u32 result = set_prop_val(nic_config, "MaxMTUSize", "%d", static_cast<int>(r->max_mtu));
  // The check guards the table index: code 3 gives "1Gb", while 7 or more leaves PortMaxSpeed as
  // it was.
  if (r->speed_code < kSpeedTexts.size()) result |= set_prop_val(nic_config, "PortMaxSpeed", "%s", kSpeedTexts[r->speed_code]);
  return result ? 1 : 0;
}

u32 VEXO_get_iscsi_ntwk_mac(u32 function_index, u8 domain, u8 port, hm_node* nic_config, hm_node* property) {
  if (!nic_config || !property) return 1;
  mac_query q;
  std::memset(&q, 0, sizeof q);
  q.kind = kMacKindIscsi;
  q.current = 1;
  const CommandResult sent = send(address(function_index, domain, port, VEXO_PROTO_ISCSI), ioctl_get_mac_query, &q);
  if (!sent.ok()) return 1;
  // The property does no more than choose the value to write; a name other than MACAddress selects
  // PermanentMACAddress.
  const char* name = property->name && same_text(property->name, "MACAddress") ? "MACAddress" : "PermanentMACAddress";
  return set_prop_val(nic_config, name, "%s", vexo::nicfn::mac_dash(q.mac).c_str()) ? 1 : 0;
}

// Kind decides both the path of the query and how its answer is read. An unknown kind returns 0
// without sending anything.
u32 get_logical_link_status(u32 function_index, u8 domain, u8 port, hm_node* group, u32 kind) {
  if (!group) return 1;
  if (kind != kLinkOfIscsiFunction && kind != kLinkOfNicFunction) return 0;
  // For a NIC function the type lookup on the parent must succeed before the command is sent.
  if (kind == kLinkOfNicFunction && get_sw_type(group->parent) == SW_TYPE_LOOKUP_FAILED) return 1;
  link_status_v1 link;
  std::memset(&link, 0, sizeof link);
  const u32 path = kind == kLinkOfIscsiFunction ? VEXO_PROTO_ISCSI : VEXO_PROTO_NIC;
  const CommandResult sent = send(address(function_index, domain, port, path), ioctl_get_link_status_v1, &link);
  if (sent.rebuilt) return 1;
  if (sent.status != 0) return vexo::fail(Status::LogicalLinkStatusFailed);
  const char* text = nullptr;
  if (kind == kLinkOfIscsiFunction) {
    // Another logical state leaves the value as it was.
    if (link.logical_link_state == 1) text = "Up";
    else if (link.logical_link_state == 0) text = "Down";
  } else {
    // A NIC function is up only if speed, link state and logical state are all non-zero; 1, 1 and
    // 0 give "Down". Unlike the iSCSI case, this one always writes a value.
    text = link.physical_port_speed && link.link_state && link.logical_link_state ? "Up" : "Down";
  }
  // An iSCSI logical state such as 2 ends here as a success, and the handler then answers the
  // value cached before.
  if (!text) return 0;
  return set_prop_val(group, "LogicalLinkStatus", "%s", text) ? 1 : 0;
}

u32 handle_NICprop(hm_node* property, char* buffer, u32) {
  return refresh_and_answer(property, buffer, [&](const PropertyAddress& a) {
    return VEXO_get_iscsi_ntwk_params(a.index, 0, a.port, property->parent);
  });
}

// Passes the property itself along, since its name determines which address is stored and then
// answered.
u32 handle_iSCSIPhysicalHBA_Network_NICConfiguration_MACAddress(hm_node* property, char* buffer, u32) {
  return refresh_and_answer(property, buffer, [&](const PropertyAddress& a) {
    return VEXO_get_iscsi_ntwk_mac(a.index, 0, a.port, property->parent, property);
  });
}

u32 handle_logical_link_status(hm_node* property, char* buffer, u32) {
  hm_node* nic_config = property ? property->parent : nullptr;
  hm_node* network = nic_config ? nic_config->parent : nullptr;
  hm_node* function = network ? network->parent : nullptr;
  // The property must sit under Stoneweaver, iSCSIPhysicalHBA, Network and NICConfiguration, in
  // that order from the top; elsewhere it fails before a command goes out.
  if (!named(nic_config, "NICConfiguration") || !named(network, "Network") || !named(function, "iSCSIPhysicalHBA") ||
      !named(function->parent, "Stoneweaver"))
    return 1;
  return refresh_and_answer(property, buffer, [&](const PropertyAddress& a) {
    return get_logical_link_status(a.index, 0, a.port, nic_config, kLinkOfIscsiFunction);
  });
}

// Takes the property's parent as the group without checking names; get_logical_link_status looks
// at the parent of that group for the type.
u32 handle_nic_logical_link_status(hm_node* property, char* buffer, u32) {
  return refresh_and_answer(property, buffer, [&](const PropertyAddress& a) {
    return get_logical_link_status(a.index, 0, a.port, property->parent, kLinkOfNicFunction);
  });
}

// Renews the network parameters and the permanent address in two commands. The property node is
// looked up first, so a group without it fails before anything is sent.
u32 do_RefreshNICConfig(hm_node* group, hm_node*, char[6][256]) {
  hm_node* permanent = group ? internal_get_node(group, "PermanentMACAddress", NODE_PROPERTY) : nullptr;
  if (!permanent) return 1;
  const PropertyAddress a = address_of(group);
  if (!a.valid) return 1;
  // Recorded after `permanent` was found, so an unchanged number after the first command means
  // that `group` and `permanent` still belong to the current tree.
  const u32 generation = vexo::tree_generation;
  const u32 params = VEXO_get_iscsi_ntwk_params(a.index, 0, a.port, group);
  // Nothing found before may be touched once the tree was built again.
  if (vexo::tree_generation != generation) return 1;
  // The address is queried even if the parameters failed, and the result is non-zero when either
  // step failed.
  return params | VEXO_get_iscsi_ntwk_mac(a.index, 0, a.port, group, permanent);
}

}  // extern "C"
