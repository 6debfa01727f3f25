// Port discovery at start-up: one PortDiscoveryAndConfiguration group per port
// that has a physical function, with its identity, priority groups and
// application TLVs, and the identity updates it runs.
#include <cstdio>

#include "backend/adapter/neighbour_services.h"
#include "backend/adapter/node_handle.h"
#include "backend/adapter/prop_util.h"
#include "backend/port/baset_stats.h"
#include "backend/port/dcbx_commands.h"
#include "backend/port/port_common.h"
#include "backend/port/port_handlers.h"
#include "backend/port/port_identity.h"
#include "backend/port/tlv_instances.h"
#include "hierarchy/builders.h"
#include "transport/commands.h"
#include "transport/records/port_records.h"

using vexo::adapter::child_group;

namespace vexo::port {
namespace {

constexpr u32 kPorts = 4;

// The address of the identity commands: the given function index, the port
// group's domain and port number, the port's protocol.
PortAddress identity_address(u32 index, hm_node* port_group) {
  // The index is passed in rather than looked up from the node: discovery attaches the handle to
  // the port group only after the identity updates have run.
  return port_address(index, static_cast<u32>(get_phba_port_number(port_group)),
                      static_cast<u32>(get_domain_id(port_group)), static_cast<u32>(get_sw_instance(port_group)));
}

// A failed lookup and an unknown type are both refused, because neither tells which form of the
// port-name command to send.
bool usable_asic(u32 sw) { return sw != SW_TYPE_LOOKUP_FAILED && sw != SW_TYPE_UNKNOWN; }

void create_priority_groups(hm_node* dcbx) {
  hm_node* pgs = child_group(dcbx, "PriorityGroups");
  if (!pgs) return;
  const struct {
    const char* setting;
    Builder builder;
  } kSettings[] = {{"AdministratorPGSetting", initialize_AdministratorPGSetting_PG},
                   {"OperationalPGSettings", initialize_OperationalPGSettings_PG},
                   {"PeerPGSetting", initialize_PeerPGSetting_PG}};
  for (const auto& s : kSettings) {
    hm_node* group = child_group(pgs, s.setting);
    if (!group) continue;
    // Eight builder calls per setting, so 24 when all three groups exist; a missing setting group
    // is skipped without affecting the others.
    for (int n = 0; n < 8; ++n) s.builder(group, nullptr, nullptr, nullptr);
  }
}

// The three TLV views at start-up; false when a read failed (the rest of the
// port is then skipped).
bool create_application_tlvs(hm_node* dcbx, hm_node* port_group, u32 index) {
  hm_node* tlvs = child_group(dcbx, "ApplicationTLVGroups");
  // A port without the TLV group counts as success, so the caller still goes on to the
  // multi-channel step.
  if (!tlvs) return true;
  const struct {
    const char* setting;
    dcbx_view view;
    Builder builder;
    const char* failure;
  } kViews[] = {
      {"AdministratorTLVSetting", DCBX_VIEW_ADMIN, initialize_AdministratorTLVSetting_ApplicationTLV,
       "%s:Get DCBX CFG params failed for Administrator TLV.\n"},
      {"OperationalTLVSettings", DCBX_VIEW_OPERATIONAL, initialize_OperationalTLVSettings_ApplicationTLV,
       "%s:Get DCBX CFG params failed for Operational TLV.\n"},
      {"PeerTLVSetting", DCBX_VIEW_PEER, initialize_PeerTLVSetting_ApplicationTLV,
       "%s:Get DCBX CFG params failed for Peer TLV.\n"},
  };
  const PortAddress a = identity_address(index, port_group);
  for (const auto& v : kViews) {
    hm_node* group = child_group(tlvs, v.setting);
    if (!group) continue;
    // Declared inside the loop so that each view starts from a zeroed record and no entry of the
    // previous view can be taken for one of this view.
    dcbx_cfg_params answer{};
    const Sent sent = read_dcbx(a, v.view, answer);
    if (sent.rebuilt) return false;
    if (sent.status != 0) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
      pdebug(kBackend, 3, v.failure, "VEXO_get_port_discovery_config");
#pragma GCC diagnostic pop
      return false;
    }
    // The administrator entries are made persistent as AddApplicationTLV
    // makes them, so a dump carries them to a replacement adapter.
    hm_node* add = nullptr;
    if (v.view == DCBX_VIEW_ADMIN) {
      add = internal_get_node(group, "AddApplicationTLV", NODE_ACTION);
      // The administrator view comes first in the table, so a missing action ends the step before
      // any instance is created and before the other two views are read.
      if (!add) return false;
    }
    create_tlv_instances(group, v.builder, answer.body, index, add);
  }
  return true;
}

}  // namespace
}  // namespace vexo::port

using namespace vexo::port;

extern "C" {

u32 VEXO_update_portname(u32 index, hm_node* port_group) {
  hm_node* controller = port_group ? port_group->parent : nullptr;
  if (!port_group || !controller) return 1;
  const u32 sw = get_sw_type(controller);
  if (!usable_asic(sw)) return 1;
  // A placeholder only: the command below still goes out, and a name it brings back replaces the
  // "N/A".
  if (vm_flag) set_prop_val(port_group, "PortName", "N/A");
  const PortAddress a = identity_address(index, port_group);
  port_name_record names{};
  // The version-0 form of generation 2 answers ports 0 and 1, the version-1 form ports 0 to 3.
  const bool v0 = sw == SW_TYPE_SW2;
  const Sent sent = send(v0 ? ioctl_get_port_name : ioctl_get_port_name_v1, a, names);
  if (sent.rebuilt) return 1;
  if (sent.status != 0) return fail(Status::PortNameFailed);
  // The answer is indexed by port number. Port 2 stops here with the version-0 form, keeping its
  // earlier PortName and reporting success, while with the version-1 form it reads name[2].
  if (a.port >= (v0 ? 2u : 4u)) return 0;
  return set_prop_val(port_group, "PortName", "%c", names.name[a.port]);
}

// A failed command and a code without a text both end in "N/A" and a return of 1, with no status
// set here. The disabled interface, code 13, does have a text and so takes the successful path.
u32 VEXO_update_interfacetype(u32 index, hm_node* port_group) {
  if (!port_group) return 1;
  hm_node* controller = port_group->parent;
  if (!controller || get_sw_type(controller) == SW_TYPE_LOOKUP_FAILED) return 1;
  phy_details phy{};
  const Sent sent = send(ioctl_get_phy_details, identity_address(index, port_group), phy);
  if (sent.rebuilt) return 1;
  if (sent.status == 0) {
    pdebug(kBackend, 5, "%s:interface type = %d\n", "VEXO_update_interfacetype", phy.interface_type);
    // The result is a view, which promises no terminating zero; the write below therefore passes
    // its length along with the pointer.
    const std::string_view text = interface_type_text(phy.interface_type);
    if (!text.empty())
      return set_prop_val(port_group, "InterfaceType", "%.*s", static_cast<int>(text.size()), text.data());
  }
  set_prop_val(port_group, "InterfaceType", "N/A");
  return 1;
}

u32 VEXO_update_speed_props(u32 index, hm_node* port_group) {
  if (!port_group) return 1;
  hm_node* controller = port_group->parent;
  if (!controller) return 1;
  const u32 sw = get_sw_type(controller);
  if (sw == SW_TYPE_LOOKUP_FAILED) return 1;
  // The two properties stand one after the other.
  auto write = [&](std::string_view autonegotiated, std::string_view forced) {
    vexo::adapter::GroupWriter w(port_group);
    const u32 r = w.text("ANSpeedsSupported", autonegotiated);
    // A plain bitwise or, not a short-circuit one: the second property is written even when the
    // first write failed, and either failure shows in the result.
    return r | w.text("ForceSpeedsSupported", forced);
  };
  auto not_available = [&] { return write("N/A", "N/A"); };
  if (sw == SW_TYPE_SW2) return not_available();
  phy_details phy{};
  const Sent sent = send(ioctl_get_phy_details, identity_address(index, port_group), phy);
  if (sent.rebuilt) return 1;
  pdebug(kBackend, 5, "%s:Status of ioctl_get_phy_details = %d\n", "VEXO_update_speed_props", sent.status);
  // A failed command leaves both speed lists as they were and sets a status, unlike the cases
  // answered with "N/A".
  if (sent.status != 0) return fail(Status::PhyDetailsFailed);
  // The two masks count only when the record carries the marker; otherwise they are not read as
  // speeds.
  if (phy.marker != kPhySpeedMarker) return not_available();
  return write(speed_list(phy.auto_speeds_supported).c_str(), speed_list(phy.fixed_speeds_supported).c_str());
}

// Tries port numbers 0 to 3 and builds a group for each one that has a function with a handle. It
// returns 0 whatever happened: a port that fails part-way keeps what was built so far and the loop
// moves on.
u32 VEXO_get_port_discovery_config(hm_node* controller) {
  if (!controller) return 0;
  const u32 sw = get_sw_type(controller);
  for (u32 p = 0; p < kPorts; ++p) {
    // A new tree has refreshed no statistics yet.
    if (timeval* t = baset_refresh_time(static_cast<u32>(get_sw_instance(controller)), p)) *t = timeval{};
    char number[4];
    std::snprintf(number, sizeof number, "%u", p);
    hm_node* function = get_valid_phba(controller, number);
    // Numbers without a usable function get no group, so the port groups of a controller can have
    // gaps in their numbering.
    if (!function || !function->u.group->handle) continue;
    hm_node* port = initialize_PortDiscoveryAndConfiguration(controller, nullptr, nullptr, nullptr);
    if (!port) {
      pdebug(kBackend, 2, "%s:Failed to initialize PortDiscoveryAndConfiguration group.\n",
             "VEXO_get_port_discovery_config");
      continue;
    }
    // Must precede the updates: they address their commands by the port number they get back from
    // this group.
    set_prop_val(port, "PortNumber", "%u", p);
    // After the assignment below, the function and the port group point at one record, so freeing
    // it through either would leave the other dangling.
    node_handle* handle = function->u.group->handle;
    const u32 index = handle->function_index;
    // The results of these updates are dropped on purpose of the flow: a port whose name or speeds
    // could not be read still gets its DCBX groups.
    VEXO_update_portname(index, port);
    VEXO_update_interfacetype(index, port);
    VEXO_update_speed_props(index, port);
    VEXO_update_is_clear_counter(index, port);
    // The function's own record, not a copy: get_port_number finds its index below the port.
    port->u.group->handle = handle;
    hm_node* dcbx = vexo::adapter::child_group_near_end(port, "DCBX");
    if (!dcbx) continue;
    create_priority_groups(dcbx);
    // A failed TLV read costs this port its multi-channel information but leaves its group and
    // priority groups in place.
    if (!create_application_tlvs(dcbx, port, index)) continue;
    if (sw == SW_TYPE_TARQUEL || sw == SW_TYPE_SW3) VEXO_get_multi_channels_info(p, port);
  }
  return 0;
}

}  // extern "C"
