// EraseConfiguration of an iSCSI function (routes, iSNS servers, the flash's
// iSCSI region, gateway, SendTargets portals, targets, login options and CHAP)
// and EraseAllConfiguration of a controller: the adapter forgets its
// configuration at the next reboot, the tree shows the erase at once.
#include "backend/iscsi/erase_configuration.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "backend/adapter/addressing.h"
#include "backend/adapter/command.h"
#include "backend/adapter/node_handle.h"
#include "backend/adapter/prop_util.h"
#include "backend/iscsi/chap.h"
#include "backend/iscsi/interface.h"
#include "backend/iscsi/isns.h"
#include "backend/iscsi/login_option_files.h"
#include "backend/iscsi/routes_arp.h"
#include "backend/iscsi/saved_files.h"
#include "backend/iscsi/sendtargets_portals.h"
#include "backend/iscsi/target_nodes.h"
#include "backend/maintenance/erase.h"
#include "backend/maintenance/function_address.h"
#include "engine/last_status.h"
#include "engine/status_catalogue.h"
#include "transport/commands.h"
#include "transport/records/maintenance_records.h"
#include "transport/records/profile_records.h"

using vexo::Status;
using vexo::adapter::child_group;
using vexo::adapter::for_each_instance;
using vexo::adapter::same_text;
using vexo::iscsi::text_of;

namespace {

using Params = char[6][256];

// The login options an erased initiator offers, written through their handler.
struct LoginDefault {
  const char* property;
  const char* value;
};
// erase_initiator sets these in the order listed, each through handle_initiator_loginoptions.
constexpr LoginDefault kLoginDefaults[] = {
    {"HeaderParam", "Prohibited"}, {"DataParam", "Prohibited"}, {"InitialR2T", "Yes"},
    {"ImmediateData", "Yes"},      {"HeaderDigest", "None"},    {"DataDigest", "None"},
};

// A property's handler given a value to set; 1 when the group has no such
// property.
using PropertyHandler = u32 (*)(hm_node*, char*, u32);
// The handler takes a writable char*, so the constant text is copied into a local buffer first;
// text over 255 characters would be cut.
u32 set_through(PropertyHandler handler, hm_node* group, const char* name, const char* value) {
  hm_node* property = group ? internal_get_node(group, name, NODE_PROPERTY) : nullptr;
  if (!property) return 1;
  char buffer[256] = {};
  std::snprintf(buffer, sizeof buffer, "%s", value);
  return handler(property, buffer, PROP_OP_SET);
}

// Calls an action handler directly with zeroed parameter slots. first, when given, becomes slot 0.
u32 run_action(hm_node* group, const char* action_name, u32 (*action)(hm_node*, hm_node*, Params),
               const char* first = nullptr) {
  Params params = {};
  if (first) std::snprintf(params[0], sizeof params[0], "%s", first);
  return action(group, internal_get_node(group, action_name, NODE_ACTION), params);
}

// An open session anywhere under the function's initiators refuses the erase.
bool has_open_session(hm_node* function) {
  // Each session read overwrites open, so all three walks must stop as soon as it is true;
  // otherwise a later closed session would hide an open one. A session whose status cannot be read
  // counts as not open.
  bool open = false;
  for_each_instance(function, "LogicalHBA", [&](hm_node* lhba) {
    for_each_instance(lhba, "Target", [&](hm_node* target) {
      for_each_instance(target, "Session", [&](hm_node* session) {
        std::string status;
        open = text_of(session, "SessionStatus", status) && same_text(status, "Open");
        return !open;
      });
      return !open;
    });
    return !open;
  });
  return open;
}

// The groups one initiator's erase works on.
struct EraseGroups {
  hm_node* discovery = nullptr;
  hm_node* tcpip = nullptr;
  hm_node* options = nullptr;
  hm_node* authentication = nullptr;
  hm_node* isns = nullptr;
};

// All groups are looked up before erase_initiator changes anything, so a missing one fails with
// this initiator still whole. The TCP/IP group must also have a handle, which the interface step
// needs.
bool find_groups(hm_node* function, hm_node* lhba, EraseGroups& g) {
  g.discovery = child_group(lhba, "Discovery");
  g.tcpip = child_group(child_group(function, "Network"), "TCPIPConfiguration");
  g.options = child_group(lhba, "InitiatorLoginOptions");
  g.authentication = child_group(g.options, "Authentication");
  g.isns = child_group(function, "iSNS");
  return g.discovery && g.tcpip && vexo::iscsi::handle_of(g.tcpip) && g.options && g.authentication && g.isns;
}

// Asks for the first instance again on each pass, because the node just deleted cannot be used to
// reach the next. The loop ends only because delete_node takes the node out of the tree.
void delete_instances(hm_node* parent, const char* kind) {
  for (hm_node* g = get_first_instance(parent, kind); g; g = get_first_instance(parent, kind)) delete_node(g);
}

// Steps a-g of one initiator; 0 or the failing step's result.
u32 erase_initiator(hm_node* function, hm_node* lhba) {
  EraseGroups g;
  if (!find_groups(function, lhba, g)) {
    pdebug(kBackend, 3, "%s: could not get the node\n", "erase_initiator");
    return 1;
  }
  // The steps up to the portals stop at the first failure they check, and what earlier steps
  // erased is not put back.
  if (set_through(handle_discoveryparams, g.isns, "iSNSEnabled", "No") != 0) return 1;
  delete_instances(g.isns, "iSNSServer");

  vexo::adapter::CommandAddress address = vexo::adapter::command_address(function);
  // The address comes from the function's node, but the path is set to iSCSI explicitly for the
  // erase of the region.
  address.path = VEXO_PROTO_ISCSI;
  const vexo::adapter::CommandResult erased = vexo::maintenance::erase_region(address, kRegionIscsiConfig);
  // After a rebuild the groups found above may be stale, so the erase ends without touching them.
  // Other failures pass the firmware's status on.
  if (erased.rebuilt) return 1;
  if (erased.status != 0) return erased.status;

  const vexo::iscsi::Interface i = vexo::iscsi::interface_of(g.tcpip);
  // Reads the interface's values into the group before the gateway is deleted. The deletion's
  // result is not looked at, so the erase goes on after it.
  get_if_info_params(i.index, i.id, g.tcpip, 0, i.port);
  Params none = {};
  do_DeleteDefaultGateway(g.tcpip, g.tcpip, none);

  // The numbers are collected first and the portals deleted afterwards, because deleting inside
  // the walk would change the list being walked. The action takes the number as text, so portal 3
  // is passed as "3".
  std::vector<int> portals;
  for_each_instance(g.discovery, "SendTargetPortal", [&](hm_node* p) {
    portals.push_back(vexo::adapter::instance_of(p));
    return true;
  });
  for (int n : portals) {
    const u32 r = run_action(g.discovery, "DeleteSendTargetPortal", do_DeleteSendTargetPortal,
                             std::to_string(n).c_str());
    if (r != 0) return r;
  }

  for (hm_node* t = get_first_instance(lhba, "Target"); t; t = get_first_instance(lhba, "Target"))
    vexo::iscsi::delete_target(t);
  VEXO_remove_entry_from_file(lhba, nullptr, nullptr, nullptr, 0, 2);

  // Results are gathered with |=, so every option and the CHAP deletion are tried even after one
  // fails. One handler returning 1 among zeros still makes the whole step return 1.
  u32 failed = 0;
  for (const LoginDefault& d : kLoginDefaults)
    failed |= set_through(handle_initiator_loginoptions, g.options, d.property, d.value);
  failed |= run_action(g.authentication, "DeleteCHAP", do_DeleteCHAP);
  return failed ? 1 : 0;
}

using vexo::adapter::SavedStatus;

}  // namespace

extern "C" {

// Nothing is erased until the checks for a virtual function, a missing initiator and an open
// session have passed.
u32 do_EraseConfiguration(hm_node* function, hm_node* action, char[6][256]) {
  if (!function || !action) return 1;
  if (vm_flag) return vexo::fail(Status::VirtualFunctionUnsupported);
  if (!get_first_instance(function, "LogicalHBA")) {
    pdebug(kBackend, 3, "%s: could not get the node\n", "do_EraseConfiguration");
    return 1;
  }
  if (has_open_session(function)) return vexo::fail(Status::ActiveSessions);
  // The routes go whatever that reports.
  VEXO_delete_available_routes(function);
  // The first initiator that fails ends the walk, and its result is returned. Initiators before it
  // stay erased and those after it are not touched.
  u32 result = 0;
  for_each_instance(function, "LogicalHBA", [&](hm_node* lhba) {
    result = erase_initiator(function, lhba);
    return result == 0;
  });
  if (result != 0) return result;
  // Sets a status although the call succeeds, so that the caller can report the erase.
  vexo::set_status(Status::ConfigurationErased);
  return 0;
}

u32 do_EraseAllConfiguration(hm_node* controller, hm_node*, char[6][256]) {
  if (vm_flag) return vexo::fail(Status::VirtualFunctionUnsupported);
  if (!controller) return 1;
  // A failure does not stop the other erases, but the result and the last
  // status stay the first failure's. A NIC-path failure may have rebuilt the
  // tree: nothing found before it is touched again.
  SavedStatus first_failure;
  bool failed = false, stop = false;
  // Saves the status at the first failure only, before later steps can overwrite it. stop is set
  // when a NIC-path step returns 1; the walks end at once on it, so a later call cannot clear it.
  auto note = [&](u32 r, bool nic_path, const char* format, int instance) {
    if (r == 0) return;
    pdebug(kBackend, 3, format, "do_EraseAllConfiguration", instance);
    if (!failed) first_failure.save();
    failed = true;
    stop = nic_path && r == 1;
  };
  // A different value later means that the tree was rebuilt and that controller and the nodes
  // under it may be stale. The type and instance are read now so that later steps need not ask the
  // node again.
  const u32 generation = vexo::tree_generation;
  const bool tarquel = get_sw_type(controller) == SW_TYPE_TARQUEL;
  const i32 controller_instance = get_sw_instance(controller);

  for_each_instance(controller, "iSCSIPhysicalHBA", [&](hm_node* function) {
    hm_node* erase = internal_get_node(function, "EraseConfiguration", NODE_ACTION);
    const int instance = vexo::adapter::instance_of(function);
    Params none = {};
    // Passed as not being a NIC path, so a failure here is recorded but leaves the other functions
    // and the later walks to run.
    note(do_EraseConfiguration(function, erase, none), false,
         "%s:Erasing iSCSI Configuration Failed for iSCSIPhysicalHBA%d.\n", instance);
    return !stop;
  });
  if (!stop)
    for_each_instance(controller, "PortDiscoveryAndConfiguration", [&](hm_node* port) {
      // The port counts as a NIC path only when NIC is its sole protocol bit; one that also
      // carries another protocol does not.
      const bool nic = get_port_bitmap(static_cast<u32>(controller_instance),
                                       static_cast<u32>(get_phba_port_number(port))) == VEXO_PROTO_NIC;
      const int instance = vexo::adapter::instance_of(port);
      Params none = {};
      note(do_ErasePortandDiscoveryConfiguration(port, nullptr, none), nic,
           "%s:Erasing Port Configuration Failed for PortDiscoveryAndConfiguration%d.\n", instance);
      return !stop && vexo::tree_generation == generation;
    });
  if (!stop && vexo::tree_generation == generation)
    for_each_instance(controller, "NICPhysicalHBA", [&](hm_node* function) {
      const int instance = vexo::adapter::instance_of(function);
      const u32 r = VEXO_EraseNICConfiguration(function);
      // FirmwareUpdatedReboot means that the erase is done and waits for a reboot, so it is turned
      // into 0 and not noted as a failure.
      note(r == vexo::status_code(Status::FirmwareUpdatedReboot) ? 0 : r, true,
           "%s:Erasing NIC Configuration Failed for NICPhysicalHBA%d.\n", instance);
      return !stop && vexo::tree_generation == generation;
    });
  if (stop || vexo::tree_generation != generation) {
    // The first failure's status is put back only while the tree is still the same one; after a
    // rebuild the last status is left alone.
    if (vexo::tree_generation == generation) first_failure.restore();
    return 1;
  }

  if (tarquel) {
    vexo::adapter::CommandAddress address;
    factory_profile_request request{};
    SavedStatus erase_status;
    // Keeps the last status that the erases left, so that the factory profile command sent below
    // does not replace it. A failure of that command is only logged; a rebuild is what makes it
    // return 1.
    erase_status.save();
    if (!vexo::maintenance::first_function_address(controller, controller, address)) {
      pdebug(kBackend, 3, "%s:Setting factory profile config failed.\n", "do_EraseAllConfiguration");
    } else {
      address.domain = 0;
      address.port = 0;
      const vexo::adapter::CommandResult r =
          vexo::adapter::send(address, ioctl_set_factory_profile_config_v1, &request);
      if (r.rebuilt) return 1;
      // 55: done, the firmware asks for a reboot.
      if (r.status != 0 && r.status != vexo::status_code(Status::FirmwareUpdatedReboot))
        pdebug(kBackend, 3, "%s:Setting factory profile config failed.\n", "do_EraseAllConfiguration");
      erase_status.restore();
    }
  }
  if (failed) {
    // Later erases may have set other statuses, so the first failure's is put back before
    // returning.
    first_failure.restore();
    return 1;
  }
  return 0;
}

}  // extern "C"
