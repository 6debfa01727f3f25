/*
 * Fills properties of NIC and PCI functions from four sources: NIC driver queries, firmware and
 * configuration reads, the process-wide tables in vexo_glob, and fixed text. Most functions store
 * their result in a property group of the tree, while the PCI address, link and VF count go to
 * buffers of the caller. A return of 0 means the caller may go on and nonzero means the value was
 * not obtained; some failures also record a status through vexo::fail. Function indices are
 * one-based, so the tables are read at index - 1.
 */
#include "backend/adapter/host_data.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "backend/adapter/prop_util.h"
#include "hierarchy/builders.h"
#include "transport/backend_hooks.h"
#include "transport/cntr_attribs.h"
#include "transport/commands.h"
#include "transport/device_nodes.h"
#include "transport/driver_records.h"
#include "transport/glob.h"
#include "transport/pci_conf_record.h"
#include "transport/records/vf_records.h"

namespace vexo::transport {

// Code 3 gives "8.0GT/s" from the table, while code 7 falls through to the product, 7 * 2.5, and
// gives "17.5GT/s".
void link_speed_text(u32 code, char out[256]) {
  // Codes 1 to 6 are the PCI Express generations; any other code is shown as
  // its multiple of 2.5 GT/s.
  static constexpr const char* kSpeeds[] = {nullptr,    "2.5GT/s",  "5.0GT/s", "8.0GT/s",
                                            "16.0GT/s", "32.0GT/s", "64.0GT/s"};
  // Entry 0 of the table is null and entry 6 is the last, so this range keeps both a null string
  // and an overrun away from snprintf.
  if (code >= 1 && code <= 6) {
    std::snprintf(out, 256, "%s", kSpeeds[code]);
  } else {
    std::snprintf(out, 256, "%.1fGT/s", code * 2.5);
  }
}

}  // namespace vexo::transport

using vexo::transport::kPathIscsi;
using vexo::transport::kPathNic;

namespace {

// Guards each index - 1 access below: index 0 would wrap around to the largest u32.
bool valid_table_index(u32 index) { return index >= 1 && index <= static_cast<u32>(kMaxFunctions); }

// The NIC driver's information of a NIC function into `info` (zeroed first).
u32 driver_info(u32 index, u8 (&info)[kDinfoBytes]) {
  // Bytes the driver leaves unwritten then read as 0 and not as old stack contents.
  std::memset(info, 0, sizeof info);
  return ioctl_get_mtu(index, info);
}

// A setting the host does not expose to the library: "N/A", and 0 whatever the store says.
u32 not_available(hm_node* group, const char* property) {
  set_prop_val(group, property, "%s", "N/A");
  return 0;
}

// Can yield null, which both callers turn into a return of 1 before storing anything.
hm_node* driver_group(hm_node* function_group) {
  return vexo::adapter::child_group_near_end(function_group, "Driver");
}

}  // namespace

extern "C" {

u32 VEXO_get_nic_ipv6gateway(u32, hm_node* group) { return not_available(group, "IPv6GateWay"); }

u32 VEXO_get_nic_gateway(u32, hm_node* group) { return not_available(group, "Gateway"); }

u32 VEXO_get_nic_subnetmask(u32, hm_node* group) { return not_available(group, "SubnetMask"); }

u32 VEXO_get_nic_iftype(u32, hm_node* group) { return not_available(group, "IPProtocolIfType"); }

u32 VEXO_get_address_origin(hm_node* group) { return not_available(group, "AddressOrigin"); }

u32 VEXO_get_nic_ipaddress(u32, char* buf) {
  if (buf) std::snprintf(buf, 256, "%s", "N/A");
  return 0;
}

u32 VEXO_set_nic_macaddress(void) {
  return vexo::fail(vexo::Status::NotSupportedInThisOs);
}

u32 VEXO_get_nic_mtusize(hm_node* group, u32 index) {
  u8 info[kDinfoBytes];
  if (driver_info(index, info) != 0) return 1;
  // Copied bytewise because the offset into the byte array need not be aligned for a u16.
  u16 mtu = 0;
  std::memcpy(&mtu, info + kDinfoMtu, sizeof mtu);
  return set_prop_val(group, "MTUSize", "%d", mtu) != 0 ? 1 : 0;
}

// Stores the link-down reason byte, not a temperature. Only a failed driver query gives 1; the
// result of the store is ignored.
u32 VEXO_get_over_temperature(hm_node* group, u32 index) {
  u8 info[kDinfoBytes];
  if (driver_info(index, info) != 0) return 1;
  set_prop_val(group, "PHYLinkDownReason", "%d", info[kDinfoLinkDownReason]);
  return 0;
}

u32 VEXO_update_nic_ifname(hm_node* group, u32 index) {
  // An index outside the table becomes a null name, so it shares the failure path below with a
  // name that is missing.
  const char* name = valid_table_index(index) ? vexo_glob.ifname[index - 1] : nullptr;
  if (!name || set_prop_val(group, "IfName", "%s", name) != 0) {
    pdebug(kBackend, 3, "%s:Failed to update NIC Ifname\n", "VEXO_update_nic_ifname");
    return 1;
  }
  return 0;
}

u32 VEXO_get_nic_macaddress(hm_node* group) {
  const vexo::transport::BackendHooks& h = vexo::transport::backend_hooks();
  u8 query[72] = {};
  query[0] = 1;
  query[1] = 1;
  // Starts as failure, so a null group or an unset hook ends in the same error as a failed query.
  u32 r = 1;
  if (group && h.function_index && h.domain && h.port_number) {
    r = ioctl_get_mac_query(static_cast<u32>(h.function_index(group)), query, static_cast<u8>(h.domain(group)),
                            static_cast<u8>(h.port_number(group)), kPathNic);
  }
  if (r != 0) {
    return vexo::fail(vexo::Status::CurrentMacAddressFailed);
  }
  // The address is read from bytes 2 to 7 of the buffer that carried the request, after the two
  // bytes set above.
  set_prop_val(group, "MACAddress", "%02x-%02x-%02x-%02x-%02x-%02x", query[2], query[3], query[4], query[5], query[6],
               query[7]);
  return 0;
}

u32 VEXO_get_driver_name(hm_node* function_group, u32, u32 protocol) {
  hm_node* driver = driver_group(function_group);
  if (!driver) return 1;
  const char* name = protocol == kPathNic ? "sw2net.o" : protocol == kPathIscsi ? "sw2iscsi.o" : nullptr;
  // A protocol that is neither NIC nor iSCSI counts as success and leaves DriverName untouched.
  if (!name) return 0;
  if (set_prop_val(driver, "DriverName", "%s", name) != 0) {
    pdebug(kBackend, 3, "%sFailed to get driver details\n", "VEXO_get_driver_name");
    return 1;
  }
  return 0;
}

u32 VEXO_get_driver_version(hm_node* function_group, u32, u32, const cntr_attribs* attribs, u32 attribs_status) {
  if (attribs_status != 0 || !attribs) return 1;
  hm_node* driver = driver_group(function_group);
  if (!driver) return 1;
  // One byte longer than the field and zeroed, so the text is terminated even when the version
  // fills the whole field.
  char version[sizeof attribs->driver_version + 1] = {};
  std::memcpy(version, attribs->driver_version, sizeof attribs->driver_version);
  pdebug(kBackend, 6, "Driver version = %s\n", version);
  if (set_prop_val(driver, "DriverVersion", "%s", version) != 0) {
    pdebug(kBackend, 3, "%sFailed to get driver details\n", "VEXO_get_driver_version");
    return 1;
  }
  return 0;
}

// Prefers the controller attributes and falls back to the PCI table for NIC functions only, where
// the serial becomes "0". attribs must be non-null even when attribs_status reports failure, or
// the fallback is never reached.
u32 VEXO_get_pci_bdf(u32 index, char* bus, char* device, char* function, char* serial, u32 protocol,
                     const cntr_attribs* attribs, u32 attribs_status) {
  if (!attribs || !bus || !device || !function || !serial) return 1;
  if (attribs_status == 0) {
    const std::string_view text = vexo::adapter::field_text(attribs->serial_number);
    pdebug(kBackend, 6, "%s:serial_number = %.*s\n", "VEXO_get_pci_bdf", static_cast<int>(text.size()), text.data());
    vexo::adapter::hex_text(attribs->bus, 0, bus);
    vexo::adapter::hex_text(attribs->device, 0, device);
    vexo::adapter::hex_text(attribs->function, 0, function);
    const size_t n = std::min<size_t>(text.size(), 32);  // as "%s" into 33
    std::memcpy(serial, text.data(), n);
    serial[n] = 0;
    return 0;
  }
  if (protocol == kPathNic && valid_table_index(index)) {
    const nic_bdf& b = vexo_glob.nic_pci_bdf[index - 1];
    vexo::adapter::hex_text(b.bus, 0, bus);
    vexo::adapter::hex_text(b.device, 0, device);
    vexo::adapter::hex_text(b.function, 0, function);
    std::snprintf(serial, 33, "%s", "0");
    return 0;
  }
  pdebug(kBackend, 3, "%s:Controller Attributes IOCTL failed.\n", "VEXO_get_pci_bdf");
  return 1;
}

// Both values come from one 32-bit word: speed from bits 16 to 18, width from bits 20 to 25. For
// 0x00830000 the speed code is 3, shown as "8.0GT/s", and the width is 8, shown as "x8". Any
// property name other than PCIExpressLinkSpeed yields the width.
u32 VEXO_get_pci_express_data(u32 index, u32 domain, u32 phba_port, u32 sw_type, hm_node* function_node,
                              const char* property_name, char* out) {
  auto fail = [] {
    return vexo::fail(vexo::Status::ConfigRegionOffset);
  };
  if (!out || !property_name) return 1;
  constexpr u32 kLinkRegister = 0xD0;
  u32 word = 0;
  if (sw_type == 4) {
    if (ioctl_velkor_read_pci_conf(index, domain, phba_port, &word) != 0) return fail();
  } else {
    pci_conf_read payload;
    std::memset(&payload, 0, sizeof payload);
    payload.offset = kLinkRegister;
    payload.length = 4;
    // The node's name selects the driver path; a null node or another name leaves protocol at 0,
    // which fails below without a read.
    const char* kind = function_node ? function_node->name : nullptr;
    u32 protocol = 0;
    if (kind && strcasecmp(kind, "NICPhysicalHBA") == 0) protocol = kPathNic;
    if (kind && strcasecmp(kind, "iSCSIPhysicalHBA") == 0) protocol = kPathIscsi;
    if (protocol == 0 ||
        ioctl_read_pci_conf(index, &payload, static_cast<u8>(domain), static_cast<u8>(phba_port), protocol) != 0) {
      return fail();
    }
    // The reply is indexed by the register's own offset, not from the start of config.
    std::memcpy(&word, payload.config + kLinkRegister, sizeof word);
  }
  if (strcasecmp(property_name, "PCIExpressLinkSpeed") == 0) {
    const u32 code = (word >> 16) & 7;
    pdebug(kBackend, 6, "%s:speed  = %d\n", "VEXO_get_pci_express_data", code);
    vexo::transport::link_speed_text(code, out);
  } else {
    const u32 width = (word >> 20) & 63;
    pdebug(kBackend, 6, "%s:width  = %d\n", "VEXO_get_pci_express_data", width);
    std::snprintf(out, 256, "x%d", width);
  }
  return 0;
}

// On failure *vf_count is left as it was, so callers should initialise it. With create 1, an
// instance that cannot be made is only logged, and the count still includes it.
u32 VEXO_Get_VF_Info(u32 index, i32* vf_count, u32 create, hm_node* nic_function_group) {
  if (!vf_count) return 1;
  u8 table[kDinfoBytes] = {};
  u32 count = 0;
  const u32 r = ioctl_get_virt_f_info(index, table, &count);
  if (r != 0) {
    pdebug(kBackend, 3, "%s:ioctl_get_virt_f_info failed with status = %d\n", "VEXO_Get_VF_Info", r);
    return 1;
  }
  // One instance per table entry: never more than the table holds.
  count = std::min(count, kVfTableEntries);
  *vf_count = static_cast<i32>(count);
  pdebug(kBackend, 6, "%s:*nic_lhba_count = %d\n", "VEXO_Get_VF_Info", *vf_count);
  if (create == 1) {
    for (u32 i = 0; i < count; ++i) {
      if (!initialize_NICLogicalHBA(nic_function_group, nullptr, nullptr, nullptr)) {
        pdebug(kBackend, 3, "Failed to initialize NICLogicalHBA.\n");
      }
    }
  }
  return 0;
}

}  // extern "C"
