// Function enumeration: iSCSI functions first, then NIC functions. The first
// function of an adapter creates its Stoneweaver group; every function gets
// its iSCSIPhysicalHBA or NICPhysicalHBA group with its node_handle.
#include "backend/adapter/enumeration.h"

#include <strings.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "backend/adapter/additional_properties.h"
#include "backend/adapter/addressing.h"
#include "backend/adapter/cntr_attribs.h"
#include "backend/adapter/command.h"
#include "backend/adapter/controller_properties.h"
#include "backend/adapter/host_data.h"
#include "backend/adapter/neighbour_services.h"
#include "backend/adapter/node_handle.h"
#include "backend/adapter/prop_util.h"
#include "hierarchy/builders.h"
#include "hierarchy/iscsi/builders.h"
#include "transport/commands.h"
#include "transport/controller_records.h"
#include "transport/glob.h"
#include "transport/os_variant.h"

using vexo::adapter::child_group;
using vexo::adapter::instance_of;
using vexo::adapter::read_found_view;
using vexo::adapter::same_text;

namespace {

constexpr u32 kMaxSerialRows = 16;

// What differs between the match of an iSCSI function and of a NIC function.
struct MatchRule {
  const char* caller;
  u32 protocol;
  bool nic;
};
constexpr MatchRule kIscsiMatch{"VEXO_get_iscsi_node_info", VEXO_PROTO_ISCSI, false};
constexpr MatchRule kNicMatch{"VEXO_get_nic_node_info", VEXO_PROTO_NIC, true};

// The properties a function is matched on, per controller: found once per
// enumeration, read at each match (their values may change in between). A
// controller's entry is dropped when the enumeration adds a function that
// takes the place of the first one they were found under.
struct MatchNodes {
  hm_node* first;  // the first function, whose PCI group holds them
  hm_node* bus;
  hm_node* device;
  hm_node* function;  // iSCSI only
  hm_node* serial;
};

class MatchIndex {
 public:
  MatchIndex() { active = this; }
  ~MatchIndex() { active = nullptr; }
  MatchIndex(const MatchIndex&) = delete;
  MatchIndex& operator=(const MatchIndex&) = delete;
  static MatchIndex* active;  // the enumeration running, if any

  const MatchNodes* find(const hm_node* controller, bool nic) const {
    auto it = nodes_.find(key(controller, nic));
    return it == nodes_.end() ? nullptr : &it->second;
  }
  void keep(const hm_node* controller, bool nic, const MatchNodes& n) { nodes_[key(controller, nic)] = n; }
  // A function was added: the first iSCSI function (else the first NIC
  // function) is the lowest instance, so only a function of a lower number,
  // or an iSCSI function where a NIC function was first, is a new first one.
  void added(const hm_node* controller, const hm_node* function) {
    for (bool nic : {false, true}) {
      auto it = nodes_.find(key(controller, nic));
      if (it == nodes_.end()) continue;
      const hm_node* first = it->second.first;
      const bool same_kind = std::strcmp(first->name, function->name) == 0;
      if ((same_kind && instance_of(function) < instance_of(first)) ||
          (!same_kind && std::strcmp(function->name, "iSCSIPhysicalHBA") == 0))
        nodes_.erase(it);
    }
  }

 private:
  static uintptr_t key(const hm_node* controller, bool nic) { return reinterpret_cast<uintptr_t>(controller) | nic; }
  std::unordered_map<uintptr_t, MatchNodes> nodes_;
};
MatchIndex* MatchIndex::active = nullptr;

hm_node* property_node(hm_node* group, const char* name) {
  hm_node* p = vexo::final_target(internal_get_node(group, name, NODE_PROPERTY));
  return p && p->kind == NODE_PROPERTY && p->u.prop ? p : nullptr;
}

// The match properties of a controller (false, with the message logged, when
// one of its groups is missing, as the walk without an index does).
bool match_nodes(const MatchRule& rule, hm_node* controller, MatchNodes& out) {
  if (MatchIndex* index = MatchIndex::active) {
    if (const MatchNodes* known = index->find(controller, rule.nic)) {
      out = *known;
      return true;
    }
  }
  hm_node* first = get_first_instance(controller, "iSCSIPhysicalHBA");
  if (!first && rule.nic) first = get_first_instance(controller, "NICPhysicalHBA");
  if (!first && !rule.nic) {
    pdebug(kBackend, 3, "%s:Failed to get iSCSI PHBA first instance.\n", rule.caller);
    return false;
  }
  hm_node* pci = child_group(first, "PCI");
  if (!pci) {
    pdebug(kBackend, 3, "%s:Failed to get PCI node.\n", rule.caller);
    return false;
  }
  out = {first, property_node(pci, "BusNumber"), property_node(pci, "DeviceNumber"),
         rule.nic ? nullptr : property_node(pci, "FunctionNumber"), property_node(controller, "SerialNumber")};
  if (MatchIndex* index = MatchIndex::active) index->keep(controller, rule.nic, out);
  return true;
}

// 1 with the controller's instance in out (and the controller in *found)
// when a controller holds the function's PCI place.
u32 match_function(const MatchRule& rule, u32 index, char out[256], const cntr_attribs* record, u32 status,
                   hm_node** found = nullptr) {
  if (!record) return rule.nic ? 0 : 2;
  hm_node* first = get_first_instance(&ROOT, "Stoneweaver");
  if (!first) {
    pdebug(kBackend, 6, "%s:Adapter node not found.\n", rule.caller);
    return 0;
  }
  char bus[256], device[256], function[256], asn[33];  // filled whole when the read succeeds
  if (VEXO_get_pci_bdf(index, bus, device, function, asn, rule.protocol, record, status) != 0) {
    pdebug(kBackend, 3, "%s:Failed to get PCI information.\n", rule.caller);
    return rule.nic ? 0 : 2;
  }
  pdebug(kBackend, 6,
         rule.nic ? "%s:sw_port_number = %d,bus = %s,device = %s,function = %s,asn = %s\n"
                  : "%s:sw_port_number = %d,bus = %s,device = %s,function = %s and asn = %s\n",
         rule.caller, index, bus, device, function, asn);
  // Nothing below sends a command: the controllers stay as they are.
  for (hm_node* controller = first; controller; controller = vexo::adapter::next_instance(controller)) {
    MatchNodes nodes;
    if (!match_nodes(rule, controller, nodes)) return 0;
    // Plain values are compared where they lie; a handler's answer in its buffer.
    char bus_buf[256], dev_buf[256], fun_buf[256], serial_buf[256];
    std::string_view bus_prop, dev_prop, fun_prop, serial;
    if (!read_found_view(nodes.bus, bus_buf, bus_prop) || !read_found_view(nodes.device, dev_buf, dev_prop) ||
        (!rule.nic && !read_found_view(nodes.function, fun_buf, fun_prop)) ||
        !read_found_view(nodes.serial, serial_buf, serial)) {
      pdebug(kBackend, 3,
             rule.nic ? "%s:Failed to get PCI information from NIC PHBA group.\n"
                      : "%s:Failed to get PCI information from iSCSI PHBA group.\n",
             rule.caller);
      return 0;
    }
    auto shown = [](std::string_view t) { return static_cast<int>(t.size()); };
    if (rule.nic) {
      pdebug(kBackend, 6, "%s:bus_prop = %.*s,dev_prop = %.*s,serial_number = %.*s\n", rule.caller, shown(bus_prop),
             bus_prop.data(), shown(dev_prop), dev_prop.data(), shown(serial), serial.data());
    } else {
      pdebug(kBackend, 6, "%s:bus = %.*s,device = %.*s,function = %.*s serial_number = %.*s\n", rule.caller,
             shown(bus_prop), bus_prop.data(), shown(dev_prop), dev_prop.data(), shown(fun_prop), fun_prop.data(),
             shown(serial), serial.data());
    }
    const bool by_serial = std::strcmp(asn, "0") != 0 && (!rule.nic || !same_text(serial, "N/A"));
    const bool match = by_serial ? same_text(bus, bus_prop) && same_text(asn, serial)
                                 : same_text(bus, bus_prop) && same_text(device, dev_prop);
    if (!match) continue;
    *std::to_chars(out, out + 255, instance_of(controller)).ptr = 0;  // "%d"
    pdebug(kBackend, 6, "%s:%s:%s belongs to adapter Stoneweaver%d.\n", rule.caller, bus, by_serial ? asn : device,
           instance_of(controller));
    if (found) *found = controller;
    return 1;
  }
  return 0;
}

// The controller a function belongs to: found again (match 1) or created
// (match 0, with its start-management-service and identity properties).
hm_node* place_controller(const char* caller, u32 index, u32 match, const char* instance, hm_node* matched,
                          u32 protocol, const cntr_attribs& record, u32 status) {
  if (match == 1 && matched) return matched;
  if (match == 1) {
    char name[48];
    std::snprintf(name, sizeof name, "Stoneweaver%d", std::atoi(instance));
    hm_node* controller = internal_get_node(&ROOT, name, NODE_GROUP);
    if (!controller) pdebug(kBackend, 6, "%s:Adapter node not found.\n", caller);
    return controller;
  }
  if (match != 0) return nullptr;
  hm_node* controller = initialize_Stoneweaver(&ROOT, nullptr, nullptr, nullptr);
  if (!controller) {
    pdebug(kBackend, 3, "%s:Failed to initialize adapter node.\n", caller);
    return nullptr;
  }
  pdebug(kBackend, 6, "%s:initialized controller %d\n", caller, instance_of(controller));
  set_protocol(static_cast<u32>(instance_of(controller)), static_cast<i32>(protocol));
  u8 none[16] = {};
  vexo::adapter::CommandAddress address;
  address.function_index = static_cast<i32>(index);
  address.path = protocol;
  vexo::adapter::send(address, ioctl_start_management_service, none);
  VEXO_update_cntr_attribs(controller, &record, status);
  return controller;
}

// Hangs a new node_handle for function index on the group; false when memory ran out.
bool hang_handle(const char* caller, hm_node* group, u32 index) {
  node_handle* handle = vexo::adapter::new_node_handle(index);
  if (!handle) {
    pdebug(kBackend, 2, "%s:Failed to allocate memory of nhandle.\n", caller);
    return false;
  }
  group->u.group->handle = handle;
  return true;
}

// Velkor: an OEM serial number that is blank or erased makes SerialNumber "N/A",
// so the controller's later NIC functions are placed by bus and device.
void check_velkor_serial(u32 index, hm_node* controller) {
  oem_params oem{};
  vexo::adapter::CommandAddress address;
  address.function_index = static_cast<i32>(index);
  address.controller = get_sw_instance(controller);
  if (vexo::adapter::send(address, ioctl_get_oem_params, &oem).status != 0) return;
  const u8* b = reinterpret_cast<const u8*>(&oem);
  pdebug(kBackend, 6, "%s: %d %d %d %d \n", "VEXO_enumerate_nic_functions", b[0], b[0], b[12], b[13]);
  if (b[0] == 0 || b[0] == 255 || b[12] == 255 || b[13] == 0) set_prop_val(controller, "SerialNumber", "N/A");
}

}  // namespace

extern "C" {

u32 VEXO_get_iscsi_node_info(u32 function_index, char out[256], const cntr_attribs* record, u32 attribs_status) {
  return match_function(kIscsiMatch, function_index, out, record, attribs_status);
}

u32 VEXO_get_nic_node_info(u32 function_index, char out[256], const cntr_attribs* record, u32 attribs_status) {
  return match_function(kNicMatch, function_index, out, record, attribs_status);
}

u32 VEXO_enumerate_iscsi_functions(void) {
  static constexpr const char* kCaller = "VEXO_enumerate_iscsi_functions";
  MatchIndex match_index;
  for (i32 i = 1; i <= vexo_glob.iscsi_valid_hba; ++i) {
    const u32 index = static_cast<u32>(i);
    cntr_attribs record;
    if (VEXO_get_cntr_attribs(index, 0, 0, VEXO_PROTO_ISCSI, &record) != 0) {
      pdebug(kBackend, 3, "%s:VEXO_get_cntr_attribs failed for i = %d.\n", kCaller, i - 1);
      continue;
    }
    char instance[256] = {};
    hm_node* matched = nullptr;
    const u32 match = match_function(kIscsiMatch, index, instance, &record, 0, &matched);
    hm_node* controller = place_controller(kCaller, index, match, instance, matched, VEXO_PROTO_ISCSI, record, 0);
    if (!controller) continue;
    hm_node* group = initialize_iSCSIPhysicalHBA(controller, nullptr, nullptr, nullptr);
    if (group) match_index.added(controller, group);
    if (!group) {
      pdebug(kBackend, 2, "%s:Failed to initialize iscsi phba.\n", kCaller);
      continue;
    }
    pdebug(kBackend, 6, "%s:initialized iSCSI PHBA %d\n", kCaller, instance_of(group));
    if (!hang_handle(kCaller, group, index)) continue;
    VEXO_update_driver_attribs(index, group, VEXO_PROTO_ISCSI, &record, 0);
    vexo::adapter::AsicTypeScope asic(controller);
    VEXO_update_vpd_data(group, index, VEXO_PROTO_ISCSI);
    VEXO_update_fd_mac(index, group, VEXO_PROTO_ISCSI);
  }
  return 0;
}

u32 VEXO_enumerate_nic_functions(void) {
  static constexpr const char* kCaller = "VEXO_enumerate_nic_functions";
  MatchIndex match_index;
  for (i32 i = 1; i <= vexo_glob.nic_valid_hba; ++i) {
    const u32 index = static_cast<u32>(i);
    VEXO_enumerate_nic_domain(index);
    cntr_attribs record;
    // A NIC function whose attributes fail is still placed, by its PCI location.
    const u32 status = VEXO_get_cntr_attribs(index, 0, 0, VEXO_PROTO_NIC, &record);
    char instance[256] = {};
    hm_node* matched = nullptr;
    const u32 match = match_function(kNicMatch, index, instance, &record, status, &matched);
    hm_node* controller = place_controller(kCaller, index, match, instance, matched, VEXO_PROTO_NIC, record, status);
    if (!controller) continue;
    hm_node* group = initialize_NICPhysicalHBA(controller, nullptr, nullptr, nullptr);
    if (group) match_index.added(controller, group);
    if (!group) {
      pdebug(kBackend, 2, "%s:Failed to initialize NIC phba.\n", kCaller);
      continue;
    }
    pdebug(kBackend, 6, "%s:initialized NIC PHBA %d\n", kCaller, instance_of(group));
    if (!hang_handle(kCaller, group, index)) continue;
    VEXO_update_driver_attribs(index, group, VEXO_PROTO_NIC, &record, status);
    vexo::adapter::AsicTypeScope asic(controller);
    VEXO_update_vpd_data(group, index, VEXO_PROTO_NIC);
    VEXO_update_fd_mac(index, group, VEXO_PROTO_NIC);
    if (instance_of(group) == 0) {
      const u32 type = get_sw_type(controller);
      pdebug(kBackend, 6, "%s:sw_type = %d.\n", kCaller, type);
      if (type == SW_TYPE_VELKOR) check_velkor_serial(index, controller);
    }
    u32 vf_count = 0;
    VEXO_get_nic_logicalhba(group, index, &vf_count, 1);
    vexo_glob.nic_lhba_count[i - 1] = vf_count & 0xff;
    VEXO_check_for_vm(index, group, controller);
    set_prop_val(group, "IsVF", "%s", vm_flag ? "True" : "False");
  }
  return 0;
}

u32 VEXO_check_for_vm(u32 function_index, hm_node* function_group, hm_node* controller) {
  if (!function_group || !controller) return 1;
  // The caller names the function; the header's place is the group's.
  vexo::adapter::CommandAddress address;
  address.function_index = static_cast<i32>(function_index);
  address.domain = vexo::adapter::domain_of(function_group);
  address.port = vexo::adapter::port_of(function_group);
  address.path = VEXO_PROTO_NIC;
  const u32 type = get_sw_type(controller);
  u32 r = 0;
  switch (type) {
    case SW_TYPE_SW3: {
      pci_conf_read conf{};
      conf.length = 64;
      vexo::adapter::CommandAddress function_only = address;
      function_only.domain = 0;
      function_only.port = 0;
      r = vexo::adapter::send(function_only, ioctl_read_pci_conf, &conf).status;
      break;
    }
    case SW_TYPE_TARQUEL: {
      coredump_props props{};
      r = vexo::adapter::send(address, ioctl_get_coredump_props, &props).status;
      break;
    }
    case SW_TYPE_VELKOR: {
      // A read of the switch configuration: refused on a virtual function, changes nothing.
      vexo::adapter::FirmwareBuffer<> query(1544);
      if (!query) return 1;
      address.controller = get_sw_instance(controller);
      r = vexo::adapter::send(address, ioctl_get_sw_conf, query.get(), 1544).status;
      break;
    }
    default:
      return 0;
  }
  using vexo::Status;
  if (r == vexo::status_code(Status::PrivilegeRefused) || r == vexo::status_code(Status::VirtualFunctionRefused)) {
    pdebug(kBackend, 3, "%s:VEXO is running on VM\n", "VEXO_check_for_vm");
    vm_flag = 1;
  }
  return (r == 0 || type == SW_TYPE_VELKOR) ? 0 : 1;
}

u32 VEXO_get_pci_bus_number(hm_node* controller, char out[256]) {
  if (!controller || !out) return 1;
  hm_node* function = vexo::adapter::first_function(controller);
  if (!function) {
    pdebug(kBackend, 3, "%s: Failed to get NIC/iSCSI nodes.\n", "VEXO_get_pci_bus_number");
    return 1;
  }
  hm_node* pci = child_group(function, "PCI");
  if (!pci || internal_get_property(pci, "BusNumber", out) != 0) return 1;
  pdebug(kBackend, 6, "%s: BusNumber = %s\n", "VEXO_get_pci_bus_number", out);
  return 0;
}

// The controller's SerialNumber, or the BusNumber of its first function when
// the serial is unreadable, empty or "N/A".
static u32 serial_or_bus(const char* caller, hm_node* controller, char out[256]) {
  if (internal_get_property(controller, "SerialNumber", out) == 0 && out[0] && strcasecmp(out, "N/A") != 0) return 0;
  if (VEXO_get_pci_bus_number(controller, out) != 0) {
    pdebug(kBackend, 3, "%s: Failed to get serial number of adapters", caller);
    return 1;
  }
  return 0;
}

u32 VEXO_get_asic_serial_number(hm_node* node, char out[256]) {
  for (hm_node* n = node; n && strcasecmp(n->name, "ROOT") != 0; n = n->parent)
    if (n->kind == NODE_GROUP && strcasecmp(n->name, "Stoneweaver") == 0)
      return serial_or_bus("VEXO_get_asic_serial_number", n, out);
  return 1;
}

u32 VEXO_enumerate_serial_numbers(u32* count, char rows[][256]) {
  if (!count || !rows) return 1;
  if (!get_first_instance(&ROOT, "Stoneweaver")) {
    pdebug(kBackend, 3, "%s: adapter_count = %d\n", "VEXO_enumerate_serial_numbers", *count);
    return 1;
  }
  u32 result = 0;
  vexo::adapter::for_each_instance(&ROOT, "Stoneweaver", [&](hm_node* controller) {
    if (*count >= kMaxSerialRows) return false;  // the caller's table holds one row per controller
    if (serial_or_bus("VEXO_enumerate_serial_numbers", controller, rows[*count]) != 0) {
      result = 1;
      return false;
    }
    pdebug(kBackend, 6, "%s: serial_num = %s\n", "VEXO_enumerate_serial_numbers", rows[*count]);
    ++*count;
    return true;
  });
  pdebug(kBackend, 6, "%s: adapter_count = %d\n", "VEXO_enumerate_serial_numbers", *count);
  return result;
}

u32 get_lhba_count(hm_node* node, char bus[256], char device[256], char function[256], char port[256]) {
  cntr_attribs record;
  if (VEXO_get_cntr_attribs(static_cast<u32>(get_port_number(node)), 0, 0, VEXO_PROTO_ISCSI, &record) != 0) return 1;
  std::snprintf(bus, 256, "%d", record.bus);
  std::snprintf(device, 256, "%d", record.device);
  std::snprintf(function, 256, "%d", record.function);
  std::snprintf(port, 256, "%d", record.port_number);
  return record.lhba_count;
}

}  // extern "C"
