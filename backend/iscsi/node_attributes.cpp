/*
 * Reads the iSCSI initiator's node and portal attributes from the firmware and writes them as text
 * into the statistics group of a LogicalHBA. A property read enters through the handler, which
 * passes get_NodeAttr_Params to read_statistics as the refresh to run. The refresh finds the group
 * first, then fetches one record and spreads it over seven properties.
 */
#include "backend/iscsi/node_attributes.h"

#include "backend/iscsi/statistics_group.h"
#include "transport/commands.h"
#include "transport/records/iscsi_stats_records.h"

namespace {

// The roles and the portal count are shown in hexadecimal, of the value
// sign-extended to 32 bits (0xFFFF reads ffffffff).
u32 sign_extended(int16_t value) { return static_cast<u32>(static_cast<i32>(value)); }

}  // namespace

extern "C" {

u32 get_NodeAttr_Params(u32 function_index, u8 domain, u8 port, hm_node* lhba) {
  hm_node* group = vexo::iscsi::statistics_group(lhba);
  if (!group) return 1;
  const vexo::adapter::FirmwareBuffer<node_attribs> record;
  if (vexo::iscsi::fetch_statistics(function_index, domain, port, ioctl_get_node_params,
                                    "get_NodeAttr_Params:ioctl_get_node_params", vexo::Status::NodeAttributesFailed,
                                    record) != 0)
    return 1;
  const node_attribs& n = *record;
  // Results are collected with |=, so a failed write does not stop the later ones; one failure
  // makes the result 1.
  u32 w = set_prop_val(group, "NodeRoles", "%x", sign_extended(n.node_roles));
  w |= set_prop_val(group, "NodeCount", "%u", n.node_count);
  w |= set_prop_val(group, "PortalCount", "%x", sign_extended(n.portal_count));
  w |= set_prop_val(group, "PortRowStatus", "%u", n.port_row_status);
  w |= set_prop_val(group, "PortalRole", "%x", n.portal_role);
  w |= set_prop_val(group, "PortalProtocol", "%x", n.portal_protocol);
  w |= set_prop_val(group, "PortalTag", "%u", n.portal_tag);
  return w ? 1 : 0;
}

u32 handle_NodeAttr_properties(hm_node* property, char* buffer, u32) {
  return vexo::iscsi::read_statistics(property, buffer, get_NodeAttr_Params);
}

}  // extern "C"
