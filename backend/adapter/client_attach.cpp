// Client attach and detach of a management program that serves several
// clients: the first attach checks that the tree still describes the adapters
// (and rebuilds it once when not); the last detach switches port beacons off,
// leaves loopback modes and closes the device nodes.
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "backend/adapter/addressing.h"
#include "backend/adapter/command.h"
#include "backend/adapter/host_data.h"
#include "backend/adapter/neighbour_services.h"
#include "backend/adapter/prop_util.h"
#include "backend/adapter/startup.h"
#include "transport/backend_hooks.h"
#include "transport/cntr_attribs.h"
#include "transport/commands.h"
#include "transport/device_nodes.h"
#include "transport/glob.h"
#include "transport/os_variant.h"

using vexo::adapter::child_group;
using vexo::adapter::field_text;
using vexo::adapter::for_each_instance;
using vexo::adapter::same_text;

namespace {

// Whether a function of the kind no longer matches the tree: its fresh bus
// number or its adapter serial differ from the cached ones. Functions placed by
// bus and device (serial "0" or "N/A") always pass; anything that cannot be
// told passes too.
bool functions_changed(u32 kind) {
  const char* base = kind == VEXO_PROTO_ISCSI ? "iSCSIPhysicalHBA" : "NICPhysicalHBA";
  bool changed = false;
  bool stop = false;
  for_each_instance(&ROOT, "Stoneweaver", [&](hm_node* controller) {
    if (!get_first_instance(controller, base)) {
      stop = true;
      return false;
    }
    for_each_instance(controller, base, [&](hm_node* function) {
      hm_node* pci = child_group(function, "PCI");
      hm_node* bus_node = pci ? vexo::final_target(internal_get_node(pci, "BusNumber", NODE_PROPERTY)) : nullptr;
      hm_node* fun_node = pci ? vexo::final_target(internal_get_node(pci, "FunctionNumber", NODE_PROPERTY)) : nullptr;
      if (!bus_node || !fun_node) {
        stop = true;
        return false;
      }
      cntr_attribs record{};
      vexo::adapter::CommandAddress address = vexo::adapter::command_address(function);
      address.domain = 0;
      address.path = kind;
      if (!vexo::adapter::send(address, ioctl_fetch_controller_attribs, &record).ok()) {
        stop = true;
        return false;
      }
      char bus[16], fun[16], serial[256] = {};
      std::snprintf(bus, sizeof bus, "0x%x", record.bus);
      std::snprintf(fun, sizeof fun, "0x%x", record.function);
      const std::string_view asn = field_text(record.serial_number);
      if (internal_get_property(controller, "SerialNumber", serial) != 0) {
        stop = true;
        return false;
      }
      pdebug(kBackend, 6, "%s:serial_number = %s asn = %.*s\n", "VEXO_backend_client_bdf", serial,
             static_cast<int>(asn.size()), asn.data());
      pdebug(kBackend, 6, "%s:bus=%s fun=%s bus_node->u.prop->val=%s fun_node->u.prop->val=%s\n",
             "VEXO_backend_client_bdf", bus, fun, bus_node->u.prop->val, fun_node->u.prop->val);
      if (asn != "0" && strcasecmp(serial, "N/A") != 0 &&
          (!same_text(bus, bus_node->u.prop->val) || !same_text(asn, serial))) {
        changed = true;
        return false;
      }
      return true;
    });
    return !changed && !stop;
  });
  return changed;
}

void refresh_nic_names() {
  for_each_instance(&ROOT, "Stoneweaver", [](hm_node* controller) {
    for_each_instance(controller, "NICPhysicalHBA", [](hm_node* nic) {
      const i32 index = get_port_number(nic);
      VEXO_update_nic_ifname(nic, static_cast<u32>(index));
      VEXO_update_nic_port_number(nic, static_cast<u32>(index));
      return true;
    });
    return true;
  });
}

void close_device_nodes() {
  os_put_port_instances(vexo_glob.iscsi_oshandle, kMaxFunctions);
  os_put_nic_port_instances(vexo_glob.nic_oshandle, kMaxFunctions);
}

}  // namespace

extern "C" {

u32 VEXO_backend_client_bdf(u32 kind) { return functions_changed(kind) ? 1 : 0; }

u32 backend_client_init(i32 client_count) {
  if (client_count > 1) return 0;
  // Firmware that answers differently on every fetch must not rebuild forever:
  // one rebuild per attach, then the attach fails.
  bool rebuilt = false;
  for (;;) {
    const u32 generation = vexo::tree_generation;
    // A failed rebuild left no tree: build one.
    bool change = !vexo::tree_built();
    os_put_port_instances(vexo_glob.iscsi_oshandle, kMaxFunctions);
    const i32 n = os_get_port_instances(vexo_glob.iscsi_oshandle, kMaxFunctions);
    i32 m = 0;
    if (!change && n != vexo_glob.iscsi_valid_hba) {
      pdebug(kBackend, 2, "%s:There is a change in VEXO iSCSI hierarchy.\n", "backend_client_init");
      change = true;
    }
    if (!change) {
      os_put_nic_port_instances(vexo_glob.nic_oshandle, kMaxFunctions);
      m = os_get_nic_port_instances(vexo_glob.nic_oshandle, kMaxFunctions);
      if (m != vexo_glob.nic_valid_hba) {
        pdebug(kBackend, 2, "%s:There is a change in VEXO NIC hierarchy.\n", "backend_client_init");
        change = true;
      }
    }
    if (!change && n != 0) {
      if (VEXO_backend_client_bdf(VEXO_PROTO_ISCSI)) {
        change = true;
      } else if (vexo::tree_generation == generation) {
        VEXO_refresh_backend_client_iscsi_tgts();
      }
    }
    if (!change && vexo::tree_generation == generation) {
      if (m == 0) {
        os_put_nic_port_instances(vexo_glob.nic_oshandle, kMaxFunctions);
        if (n != 0) return 0;
        return vexo::fail(vexo::Status::NoController);
      }
      if (VEXO_backend_client_bdf(VEXO_PROTO_NIC)) {
        change = true;
      } else if (vexo::tree_generation == generation) {
        os_put_nic_port_instances(vexo_glob.nic_oshandle, kMaxFunctions);
        if (!get_first_instance(&ROOT, "Stoneweaver")) return 1;
        refresh_nic_names();
        return 0;
      }
    }
    // A NIC-path check above may have rebuilt the tree itself: that counts as this attach's rebuild.
    if (vexo::tree_generation != generation) {
      if (rebuilt || !vexo::tree_built()) return 1;
      rebuilt = true;
      continue;
    }
    if (rebuilt) {
      pdebug(kBackend, 2, "%s:The adapters still differ from the tree after a rebuild.\n", "backend_client_init");
      close_device_nodes();
      return 1;
    }
    rebuilt = true;
    if (!vexo::adapter::rebuild_tree()) return 1;
  }
}

void backend_client_exit(u32 client_count) {
  if (client_count != 0) return;
  for_each_instance(&ROOT, "Stoneweaver", [](hm_node* controller) {
    const u32 generation = vexo::tree_generation;
    for_each_instance(controller, "PortDiscoveryAndConfiguration", [generation](hm_node* port) {
      char state[256] = {};
      // The state is read from the firmware: a read that rebuilt the tree ends the walk.
      if (internal_get_property(port, "BeaconState", state) != 0 || vexo::tree_generation != generation) return true;
      if (strcasecmp(state, "Enabled") == 0) {
        char params[6][256] = {};
        std::snprintf(params[2], sizeof params[2], "Disabled");
        do_Beacon(port, internal_get_node(port, "Beacon", NODE_ACTION), params);
      }
      return true;
    });
    // A beacon read or command that rebuilt the tree leaves this controller behind: touch it no more.
    if (vexo::tree_generation != generation) return false;
    if (hm_node* diagnostics = child_group(controller, "Diagnostics")) {
      hm_node* action = internal_get_node(diagnostics, "ExitLoopBackMode", NODE_ACTION);
      for (int s = 0; s < 4 && vexo::tree_generation == generation; ++s) {
        for (int d = 0; d < 4 && vexo::tree_generation == generation; ++d) {
          char params[6][256] = {};
          std::snprintf(params[0], sizeof params[0], "%d", s);
          std::snprintf(params[1], sizeof params[1], "%d", d);
          do_ExitLoopBackMode(diagnostics, action, params);
        }
      }
    }
    return true;
  });
  close_device_nodes();
}

}  // extern "C"
