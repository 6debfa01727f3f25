// Controller identity, version, status and capability properties: filled from
// the controller attributes while the tree is built, refreshed on read where
// the ASIC needs it (every read on Velkor; FirmwareVersionOnFlash and the
// temperature on every ASIC).
#include "backend/adapter/controller_properties.h"

#include <strings.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "backend/adapter/addressing.h"
#include "backend/adapter/cntr_attribs.h"
#include "backend/adapter/command.h"
#include "backend/adapter/host_data.h"
#include "backend/adapter/prop_util.h"
#include "transport/commands.h"
#include "transport/controller_records.h"
#include "transport/device_nodes.h"
#include "transport/glob.h"
#include "transport/os_variant.h"

using vexo::adapter::answer_cached;
using vexo::adapter::command_address;
using vexo::adapter::CommandAddress;
using vexo::adapter::CommandResult;
using vexo::adapter::send;
using vexo::adapter::child_group;
using vexo::adapter::field_text;
using vexo::adapter::first_function;
using vexo::adapter::same_text;
using vexo::adapter::store_and_answer;

namespace {

// The view need not end in a NUL, so its length goes along as the "%.*s" precision. Passing the
// text as an argument also keeps a percent sign in a firmware string from being read as a format.
u32 set_text(hm_node* group, const char* name, std::string_view text) {
  return set_prop_val(group, name, "%.*s", static_cast<int>(text.size()), text.data());
}


// Command path of the controller that holds a node.
u32 controller_path(hm_node* controller) { return get_the_protocol(get_sw_instance(controller)); }

// The four version texts of the controller attributes, and the order in which
// the start-up and a read's refresh write them (FirmwareStatus follows them).
struct VersionText {
  const char* property;
  // A pointer to member, so one table row can pick its 32-byte field out of whichever record is
  // being written, as r.*v.field does in write_versions.
  char (cntr_attribs::*field)[32];
};
constexpr VersionText kActive{"ActiveFirmwareVersion", &cntr_attribs::active_firmware_version};
constexpr VersionText kOnFlash{"FirmwareVersionOnFlash", &cntr_attribs::firmware_version_on_flash};
constexpr VersionText kBios{"BIOSVersion", &cntr_attribs::bios_version};
constexpr VersionText kBootCode{"BootCodeVersion", &cntr_attribs::boot_code_version};
using VersionOrder = std::array<VersionText, 4>;
constexpr VersionOrder kStartupOrder = {kActive, kBios, kBootCode, kOnFlash};
constexpr VersionOrder kRefreshOrder = {kActive, kOnFlash, kBios, kBootCode};

// The five version and status properties that one attributes fetch fills.
u32 write_versions(hm_node* controller, const cntr_attribs& r, const VersionOrder& order) {
  // Results are OR-ed instead of returned early: a property that fails to store does not keep the
  // ones after it from being written, and the caller still sees a nonzero result.
  u32 failed = 0;
  for (const VersionText& v : order) failed |= set_text(controller, v.property, field_text(r.*v.field));
  failed |= set_text(controller, "FirmwareStatus", vexo::adapter::firmware_status_text(r.firmware_status));
  return failed;
}

// Counts by visiting; the visitor returns true each time because false would end the walk, as the
// search in pci_express_property uses it.
u32 count_nic_functions(hm_node* controller) {
  u32 n = 0;
  vexo::adapter::for_each_instance(controller, "NICPhysicalHBA", [&](hm_node*) {
    ++n;
    return true;
  });
  return n;
}

// The controller of a property of Stoneweaver<n>/NICCIM.
hm_node* niccim_controller(hm_node* property) {
  // Two steps up: the property's parent is the NICCIM group, and that group's parent is the
  // controller. Yields null when the property or its parent is missing.
  return property && property->parent ? property->parent->parent : nullptr;
}

struct CimText {
  const char* property;
  const char* with_nic;     // the text (for a controller: when it has a NIC function)
  const char* without_nic;  // for a controller without NIC function
};
// The fixed CIM descriptors of a NIC function (NICPhysicalHBA<n>/CIM).
constexpr CimText kCimConstants[] = {
    {"EnabledCapabilities", "LoadBalancing,FailOver,WakeOnLAN", nullptr},
    {"Capabilities", "LoadBalancing,FailOver,WakeOnLAN", nullptr},
    {"LinkTechnology", "Ethernet", nullptr},
    {"ProtocolIfType", "Ethernet CSMA/CD", nullptr},
};
// The controller's NICCIM texts that depend on whether it has NIC functions.
constexpr CimText kNicCimTexts[] = {
    {"ProtocolSupported", "IEEE P802.3ae", "N/A"},
    {"ControllerType", "Ethernet", "N/A"},
};

// N is deduced from the array, so a table can grow without a separate count. Returns null when no
// row carries the property's name, which both callers turn into a result of 1.
template <size_t N>
const CimText* cim_row(const CimText (&table)[N], const hm_node* property) {
  for (const CimText& row : table)
    if (same_text(row.property, property->name)) return &row;
  return nullptr;
}

// Serves several handlers: the property's own name selects the row, so a new constant needs a row
// in kCimConstants and a handler that calls this. The text is stored in the group that holds the
// property before it is answered.
u32 cim_constant(hm_node* property, char* buffer) {
  const CimText* row = cim_row(kCimConstants, property);
  return row ? store_and_answer(property->parent, row->property, row->with_nic, buffer) : 1;
}

u32 niccim_text(hm_node* property, char* buffer) {
  const CimText* row = cim_row(kNicCimTexts, property);
  if (!row) return 1;
  // Looked up again at each read, so the answer follows the tree as it stands now and not as it
  // stood at start-up.
  const bool nic = get_first_instance(niccim_controller(property), "NICPhysicalHBA") != nullptr;
  return store_and_answer(property->parent, row->property, nic ? row->with_nic : row->without_nic, buffer);
}

}  // namespace

namespace vexo::adapter {

// The status byte is the index: 2 gives "Critical", while 4 and above fall outside the table and
// give "Unknown".
const char* firmware_status_text(u8 status) {
  static constexpr std::array<const char*, 4> kTexts = {"Working", "Degraded", "Critical", "Failed"};
  return status < kTexts.size() ? kTexts[status] : "Unknown";
}

// Bit n of the mask stands for entry n of kNames, so the order of the table must not change. Mask
// 0x11 has bits 0 and 4 set and gives "TCP offload,iSCSI Initiator". Bits 10 to 14 have no name
// and are passed over; a mask without named bits gives an empty text.
void capabilities_text(u32 mask, char out[256]) {
  static constexpr std::array<const char*, 10> kNames = {"TCP offload",
                                                         "Raw Ethernet",
                                                         "RDMA Protocol",
                                                         "Virtual Machines",
                                                         "iSCSI Initiator",
                                                         "iSCSI target plus initiator",
                                                         "FCoE Initiator",
                                                         "FCoE Target",
                                                         "DAL",
                                                         "LRO"};
  out[0] = 0;
  // Bit 15 overrides the rest of the mask: 0x8011 gives "Invalid" and no names.
  if (mask & 0x8000) {
    std::snprintf(out, 256, "Invalid");
    return;
  }
  size_t used = 0;
  for (size_t bit = 0; bit < kNames.size(); ++bit) {
    if (!(mask & (1u << bit))) continue;
    // The comma depends on text already being there, not on the bit number, so the first name
    // found gets none even when the low bits are clear.
    int n = std::snprintf(out + used, 256 - used, "%s%s", used ? "," : "", kNames[bit]);
    // snprintf returns the length it needed, not what it wrote, so adding it unchecked could move
    // used past the buffer. All ten names with commas take 134 characters; this matters once the
    // table grows.
    if (n < 0 || used + static_cast<size_t>(n) >= 256) break;
    used += static_cast<size_t>(n);
  }
}

}  // namespace vexo::adapter

extern "C" {

u32 VEXO_update_cntr_attribs(hm_node* controller, const cntr_attribs* record, u32 attrs_invalid) {
  // With invalid attributes the record's contents are not looked at, and the properties keep what
  // they held.
  if (!controller || !record || attrs_invalid) return 1;
  const cntr_attribs& r = *record;
  const std::string_view serial = field_text(r.serial_number);
  pdebug(kBackend, 6, "%s:serial number %.*s, length %d\n", "VEXO_update_cntr_attribs", static_cast<int>(serial.size()),
         serial.data(), static_cast<int>(serial.size()));
  char capabilities[256];
  vexo::adapter::capabilities_text(r.capability_mask, capabilities);
  u32 failed = 0;
  failed |= set_text(controller, "Manufacturer", field_text(r.manufacturer));
  failed |= set_text(controller, "ModelNumber", field_text(r.model_number));
  failed |= set_text(controller, "SerialNumber", serial);
  failed |= set_text(controller, "Description", field_text(r.description));
  failed |= write_versions(controller, r, kStartupOrder);
  failed |= set_text(controller, "Capabilities", capabilities);
  return failed ? 1 : 0;
}

// Fills a function group in two ways: from the record when the attributes are valid, or for a NIC
// function from its PCI location alone when they are not. An iSCSI function with invalid
// attributes gets just the driver name and version. The results of the single property writes are
// not checked; 1 comes from a missing argument or PCI group, a failed location lookup or a failed
// driver version.
u32 VEXO_update_driver_attribs(u32 function_index, hm_node* function_group, u32 protocol, const cntr_attribs* record,
                               u32 attrs_invalid) {
  // The record must be present even when attrs_invalid is set, since it is still handed on to the
  // location and driver version lookups.
  if (!record || !function_group) return 1;
  hm_node* pci = vexo::adapter::child_group_near_end(function_group, "PCI");
  if (!pci) return 1;
  const cntr_attribs& r = *record;
  if (!attrs_invalid) {
    vexo::adapter::GroupWriter ids(pci);
    ids.hex("VendorID", r.vendor_id, 4);
    ids.hex("DeviceID", r.device_id, 4);
    ids.hex("SubsysDeviceID", r.subsys_device_id, 4);
    ids.hex("SubsysVendorID", r.subsys_vendor_id, 4);
    ids.hex("BusNumber", r.bus);
    ids.hex("DeviceNumber", r.device);
    ids.hex("FunctionNumber", r.function);
    vexo::adapter::GroupWriter own(function_group);
    own.decimal("PortNumber", r.port_number);
    pdebug(kBackend, 6, "%s: PortNumber = %d from firmware", "VEXO_update_driver_attribs", r.port_number);
    if (protocol == VEXO_PROTO_ISCSI) {
      // One field carries both limits: the low four bits are the minimum and the bits above them
      // the maximum, so 0x21 gives 1 and 2.
      own.decimal("iSCSIVersionMin", r.iscsi_versions & 0x0f);
      own.decimal("iSCSIVersionMax", r.iscsi_versions >> 4);
      // Bit 1 of a function's iSCSI flags: ETO and LDTO are not configurable.
      const bool fixed_timeouts = function_index >= 1 && function_index <= static_cast<u32>(kMaxFunctions) &&
                                  (vexo_glob.iscsi_flags[function_index - 1] & 2);
      // With this driver the record's timeouts and CDB length are not used; fixed texts take their
      // place, whatever the function's flags say.
      if (OPEN_ISCSI_DRIVER_LOADED) {
        own.text("LDTO", "N/A");
        own.text("DefaultETO", "N/A");
        own.text("MaxCDBLength", "16");
      } else {
        if (fixed_timeouts) {
          own.text("LDTO", "N/A");
          own.text("DefaultETO", "N/A");
        } else {
          own.decimal("LDTO", r.ldto);
          own.decimal("DefaultETO", static_cast<int>(r.default_eto));  // as "%d" shows it
        }
        own.decimal("MaxCDBLength", r.max_cdb_length);
      }
    } else if (protocol == VEXO_PROTO_NIC) {
      VEXO_update_nic_ifname(function_group, function_index);
    }
  } else if (protocol == VEXO_PROTO_NIC) {
    // The vendor, device and subsystem IDs and PortNumber are not written on this path. The serial
    // is fetched because the lookup returns it, but it is not stored here.
    char bus[256], device[256], function[256], serial[33];
    if (VEXO_get_pci_bdf(function_index, bus, device, function, serial, protocol, record, attrs_invalid) != 0) return 1;
    set_prop_val(pci, "BusNumber", "%s", bus);
    set_prop_val(pci, "DeviceNumber", "%s", device);
    set_prop_val(pci, "FunctionNumber", "%s", function);
    VEXO_update_nic_ifname(function_group, function_index);
  }
  VEXO_get_driver_name(function_group, function_index, protocol);
  // The result of the driver name lookup above is dropped; the driver version alone decides the
  // return value from here.
  return VEXO_get_driver_version(function_group, function_index, protocol, record, attrs_invalid) ? 1 : 0;
}

// A refresh fetches the whole attributes record and rewrites all five version and status
// properties, then answers from the tree. Reading one of them therefore brings its siblings up to
// date as well.
u32 handle_sw_controller_properties(hm_node* property, char* buffer, u32 op) {
  (void)op;
  hm_node* controller = vexo::adapter::controller_of(property);
  if (!controller) return 1;
  const u32 type = get_sw_type(controller);
  if (type == SW_TYPE_LOOKUP_FAILED) {
    pdebug(kBackend, 3, "%s: Failed to get sw_type", "handle_sw_controller_properties");
    return 1;
  }
  // Outside Velkor, one name is worth a firmware command; the other properties are answered with
  // the value last stored. A failed type lookup has to be ruled out first, or it would pass here
  // as a type other than Velkor.
  if (type != SW_TYPE_VELKOR && !same_text(property->name, "FirmwareVersionOnFlash")) {
    answer_cached(property, buffer);
    return 0;
  }
  hm_node* function = first_function(controller);
  if (!function) return 1;
  cntr_attribs r;
  // A failed fetch (a rebuild included) fails the read before any node is touched.
  if (VEXO_get_cntr_attribs(static_cast<u32>(get_port_number(function)), 0, 0, controller_path(controller), &r) != 0)
    return 1;
  if (write_versions(controller, r, kRefreshOrder) != 0) {
    // The status is read for the log message; the caller gets a plain 1.
    u32 code = 0;
    vexo_get_last_status(&code, nullptr);
    pdebug(kBackend, 3, "%s: Property update failed with status = %d", "handle_sw_controller_properties", code);
    return 1;
  }
  answer_cached(property, buffer);
  return 0;
}

// Velkor gets "N/A" without a command. Other types are asked for their core dump properties, which
// needs a NIC function: a controller without one fails the read instead of answering "N/A".
u32 handle_ControllerStatus(hm_node* property, char* buffer, u32 op) {
  (void)op;
  if (vm_flag) return vexo::fail(vexo::Status::VirtualFunctionUnsupported);
  hm_node* controller = vexo::adapter::controller_of(property);
  if (!controller) return 1;
  const char* status = "N/A";
  if (get_sw_type(controller) != SW_TYPE_VELKOR) {
    hm_node* nic = get_first_instance(controller, "NICPhysicalHBA");
    if (!nic) return 1;
    coredump_props props{};
    CommandAddress address = command_address(nic);
    address.path = VEXO_PROTO_NIC;
    const CommandResult r = send(address, ioctl_get_coredump_props, &props);
    // Must come before the status check and the store below: after a rebuild the controller
    // pointer found above may no longer be valid, and fail() would replace the status the rebuilt
    // start-up left.
    if (r.rebuilt) return 1;
    if (r.status != 0) return vexo::fail(vexo::Status::CoreDumpPropertiesFailed);
    // State 0 is "Alive" and 1 is "Dead"; other values leave the answer at "N/A".
    status = props.chip_state == 0 ? "Alive" : props.chip_state == 1 ? "Dead" : "N/A";
  }
  return store_and_answer(controller, "ControllerStatus", status, buffer);
}

u32 handle_sw_temperature(hm_node* property, char* buffer, u32 op) {
  (void)op;
  hm_node* controller = vexo::adapter::controller_of(property);
  hm_node* function = first_function(controller);
  if (!function) return 1;
  cntr_additional_attribs attribs{};
  // The function serves the command; the header's place is the property's.
  CommandAddress address = command_address(function);
  address.domain = vexo::adapter::domain_of(property);
  address.port = vexo::adapter::port_of(property);
  const CommandResult r = send(address, ioctl_get_cnt_additional_attribs, &attribs);
  if (r.rebuilt) return 1;
  if (r.status != 0) {
    // The last status names the failed operation, while the return value passes on the command's
    // own status.
    vexo::set_status(vexo::Status::AdditionalAttributesFailed);
    return r.status;
  }
  pdebug(kBackend, 6, "%s:temperature = %d\n", "handle_sw_temperature", attribs.on_die_temperature);
  char value[16] = "N/A";
  // A reading of 0 counts as no reading and leaves "N/A" in place; 45 is shown as "45".
  if (attribs.on_die_temperature) std::snprintf(value, sizeof value, "%d", attribs.on_die_temperature);
  return store_and_answer(controller, "StoneweaverOnDieTemperature", value, buffer);
}

// Reads or sets the name through one firmware command whose operation field tells the two apart.
// Operations other than get and set return 0 without sending anything.
u32 handle_FFVName(hm_node* property, char* buffer, u32 op) {
  // Does not end the read: the code goes on, and an answer stored further down replaces this text.
  if (vm_flag && op == PROP_OP_GET) std::snprintf(buffer, 256, "N/A");
  hm_node* controller = vexo::adapter::controller_of(property);
  if (!controller) return 1;
  const u32 type = get_sw_type(controller);
  if (type == SW_TYPE_LOOKUP_FAILED) return 1;
  // These types never reach the command: a set is refused with its own status, a get stores and
  // answers "N/A".
  if (type == SW_TYPE_SW2 || type == SW_TYPE_SW3) {
    if (op == PROP_OP_SET) {
      return vexo::fail(vexo::Status::FfvNameUnsupported);
    }
    return op == PROP_OP_GET ? store_and_answer(controller, "FFVName", "N/A", buffer) : 0;
  }
  if (op != PROP_OP_GET && op != PROP_OP_SET) return 0;
  hm_node* function = first_function(controller);
  if (!function) return 1;
  ffv_params params{};
  if (op == PROP_OP_SET) {
    // A get leaves the zero-initialised block as it is, so operation 0 reads and 1 writes. The
    // zeroed block also supplies the padding behind a short name.
    params.operation = 1;
    params.name_length = 32;
    std::memcpy(params.name, buffer, strnlen(buffer, sizeof params.name));  // NUL-padded, at most 32 bytes
  }
  CommandAddress address = command_address(function);
  address.domain = vexo::adapter::domain_of(property);
  const CommandResult r = send(address, ioctl_ffv_params, &params);
  if (r.rebuilt) return 1;
  if (r.status != 0) {
    // The stored name becomes "N/A" and is put in the buffer, yet the failure status is still
    // returned. Other failures leave the stored name alone.
    if (r.status == vexo::status_code(vexo::Status::OperationNotSupported)) {
      set_prop_val(controller, "FFVName", "N/A");
      answer_cached(property, buffer);
    }
    return r.status;
  }
  // The new name is not stored in the tree here; the next get fetches it from the firmware.
  if (op == PROP_OP_SET) return 0;
  // The length comes back from the firmware, so it is capped at the size of the array before it is
  // used to read it.
  const size_t length = params.name_length < sizeof params.name ? params.name_length : sizeof params.name;
  pdebug(kBackend, 6, "%s:FFV name length = %d\n", "handle_FFVName", params.name_length);
  // field_text gives a view without a promised NUL, so a temporary string supplies one. It lives
  // until the call has returned.
  return store_and_answer(controller, "FFVName", std::string(field_text(params.name, length)).c_str(), buffer);
}

// Picks the function that carries the query in this order: the first iSCSI function, the NIC
// function whose FunctionNumber is "0x0", then the first NIC function. The property's name tells
// the query which value is wanted, so link speed and bus width share this code.
static u32 pci_express_property(hm_node* property, char* buffer) {
  hm_node* controller = vexo::adapter::controller_of(property);
  if (!controller) return 1;
  const u32 type = get_sw_type(controller);
  if (type == SW_TYPE_LOOKUP_FAILED) return 1;
  hm_node* function = get_first_instance(controller, "iSCSIPhysicalHBA");
  if (!function) {
    bool failed = false;
    vexo::adapter::for_each_instance(controller, "NICPhysicalHBA", [&](hm_node* nic) {
      hm_node* pci = child_group(nic, "PCI");
      char number[256] = {};
      if (!pci) {
        // One NIC function without a PCI group fails the whole read, unless function "0x0" was met
        // before it and ended the walk.
        failed = true;
        return false;
      }
      if (internal_get_property(pci, "FunctionNumber", number) == 0 && same_text(number, "0x0")) function = nic;
      // Goes on while nothing is found and stops at the first match.
      return function == nullptr;
    });
    if (failed) return 1;
    if (!function) function = get_first_instance(controller, "NICPhysicalHBA");
    if (!function) return 1;
  }
  char text[256] = {};
  CommandAddress address = command_address(function);
  address.domain = vexo::adapter::domain_of(property);
  const CommandResult r = vexo::adapter::send_call([&] {
    return VEXO_get_pci_express_data(address.index(), address.domain, address.port, type, function, property->name,
                                     text);
  });
  // The store below uses controller and property again, so it must not run unless the call
  // succeeded.
  if (!r.ok()) return 1;
  return store_and_answer(controller, property->name, text, buffer);
}

u32 handle_PCIExpressLinkSpeed(hm_node* property, char* buffer, u32 op) {
  (void)op;
  return pci_express_property(property, buffer);
}

u32 handle_PCIExpressBusWidth(hm_node* property, char* buffer, u32 op) {
  (void)op;
  return pci_express_property(property, buffer);
}

u32 handle_EnabledCapabilities(hm_node* property, char* buffer, u32) { return cim_constant(property, buffer); }
u32 handle_Stoneweaver_NICPhysicalHBA_CIM_Capabilities(hm_node* property, char* buffer, u32) {
  return cim_constant(property, buffer);
}
u32 handle_LinkTechnology(hm_node* property, char* buffer, u32) { return cim_constant(property, buffer); }
u32 handle_ProtocolIfType(hm_node* property, char* buffer, u32) { return cim_constant(property, buffer); }
u32 handle_ProtocolSupported(hm_node* property, char* buffer, u32) { return niccim_text(property, buffer); }
u32 handle_ControllerType(hm_node* property, char* buffer, u32) { return niccim_text(property, buffer); }

u32 handle_MaxSupportedController(hm_node* property, char* buffer, u32 op) {
  (void)op;
  // A 32-bit count has at most ten digits, so 16 bytes are enough.
  char count[16];
  std::snprintf(count, sizeof count, "%u", count_nic_functions(niccim_controller(property)));
  return store_and_answer(property->parent, "MaxSupportedController", count, buffer);
}

// Builds the name from the bus and device of the controller's first NIC function: bus "0x3" and
// device "0x0" make it end in "0x3:0x0". Without a NIC function the answer is "N/A"; without a PCI
// group the read fails.
u32 handle_PortControllerName(hm_node* property, char* buffer, u32 op) {
  (void)op;
  hm_node* nic = get_first_instance(niccim_controller(property), "NICPhysicalHBA");
  if (!nic) return store_and_answer(property->parent, "PortControllerName", "N/A", buffer);
  hm_node* pci = child_group(nic, "PCI");
  if (!pci) return 1;
  char bus[256] = {}, device[256] = {};
  // If either number cannot be read, the last stored name is answered and the read still succeeds.
  if (internal_get_property(pci, "BusNumber", bus) != 0 || internal_get_property(pci, "DeviceNumber", device) != 0) {
    answer_cached(property, buffer);
    return 0;
  }
  // The name is cut to a value's width (255 characters), as the store keeps it.
  std::string name = std::string("Quorix Marrowlink at ") + bus + ":" + device;
  if (name.size() > VEXO_VALUE_LEN - 1) name.resize(VEXO_VALUE_LEN - 1);
  return store_and_answer(property->parent, "PortControllerName", name.c_str(), buffer);
}

u32 handle_iSCSIPhysicalHBA_LogicalHBA_Enabled(hm_node* property, char* buffer, u32 op) {
  if (op == PROP_OP_GET) {
    answer_cached(property, buffer);
    return 0;
  }
  if (op != PROP_OP_SET) return 0;
  // The comparison ignores case, so "false" is refused too. Other texts are stored as given,
  // without a check that they say "True".
  if (strcasecmp(buffer, "False") == 0) {
    return vexo::fail(vexo::Status::LogicalHbaZeroAlwaysEnabled);
  }
  SET_CACHE_PROP_VAL(property, "%s", buffer);
  return 0;
}

}  // extern "C"
