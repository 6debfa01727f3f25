// The interface refresh and read, the address-entry delete and the boot
// session guard that the TCP/IP and IPv6 settings share.
#include "backend/iscsi/interface.h"

#include <cstring>

#include "backend/adapter/addressing.h"
#include "backend/adapter/node_handle.h"
#include "backend/adapter/prop_util.h"
#include "backend/iscsi/ip_text.h"
#include "engine/status_catalogue.h"
#include "transport/commands.h"
#include "transport/records/iscsi_interface_records.h"

namespace vexo::iscsi {
namespace {

using vexo::adapter::for_each_instance;
using vexo::adapter::read_prop;
using vexo::adapter::same_text;


}  // namespace

// The caller allocates info, and an empty one is reported here as out of memory. type_or_vlan
// serves both ways: it carries the IP type into the command and afterwards holds the VLAN value,
// so the type must be set again before the record is reused.
u32 read_interface_info(const vexo::adapter::CommandAddress& a, u32 id, u32 ip_type, InterfaceInfo& info) {
  if (!info) return vexo::fail(vexo::Status::MemoryAllocationFailed);
  info->interface_id = id;
  info->type_or_vlan = ip_type;
  if (!send(a, ioctl_get_if_info_params, info.get(), sizeof *info).ok())
    return vexo::fail(vexo::Status::InterfaceInfoFailed);
  // Caps the firmware's count at the array's size, so callers may loop up to address_count without
  // leaving addresses.
  if (info->address_count > kMaxInterfaceAddresses) info->address_count = kMaxInterfaceAddresses;
  return 0;
}

// Climbs from group towards the root, keeping the nearest TCPIPConfiguration and stopping at the
// first iSCSIPhysicalHBA that has dyninfo. If either is missing, the result comes back without
// index, port or id filled in, so callers need to test both pointers first.
Interface interface_of(hm_node* group) {
  Interface i;
  for (hm_node* n = group; n && n != &ROOT; n = n->parent) {
    if (!i.tcpip && n->kind == NODE_GROUP && n->name && same_text(n->name, "TCPIPConfiguration")) i.tcpip = n;
    if (n->kind == NODE_GROUP && n->u.group->dyninfo && n->name && same_text(n->name, "iSCSIPhysicalHBA")) {
      i.function = n;
      break;
    }
  }
  if (!i.tcpip || !i.function) return i;
  const i32 index = get_port_number(i.tcpip);
  // A negative port number becomes index 0 rather than wrapping to a huge unsigned value.
  i.index = index > 0 ? static_cast<u32>(index) : 0;
  i.port = static_cast<u8>(get_phba_port_number(i.tcpip));
  // The handle exists once get_all_interfaces has made it. has_handle tells a missing id from an
  // id that is 0.
  if (const node_handle* h = i.tcpip->u.group->handle) {
    i.has_handle = true;
    i.id = h->handle;
  }
  return i;
}

}  // namespace vexo::iscsi

using namespace vexo::iscsi;

extern "C" {

// Port comes before domain here, the reverse of iscsi_address and get_if_info_params. Both are u8,
// so swapped arguments compile without complaint.
u32 get_all_interfaces(u32 function_index, u8 port, u8 domain, hm_node* tcpip) {
  if (!tcpip) return 1;
  all_if_id ids;
  std::memset(&ids, 0, sizeof ids);
  if (!send(iscsi_address(function_index, domain, port), ioctl_get_all_if_id, &ids, sizeof ids).ok())
    return vexo::fail(vexo::Status::InterfaceIdsFailed);
  pdebug(kBackend, 6, "%s:InterfaceCount = %u\n", "get_all_interfaces", ids.count);
  // A reference to the group's own pointer, so a new handle is attached to the node at once and
  // later calls reuse it.
  node_handle*& handle = tcpip->u.group->handle;
  if (!handle) {
    handle = vexo::adapter::new_node_handle(function_index);
    if (!handle) return vexo::fail(vexo::Status::MemoryAllocationFailed);
  }
  handle->function_index = function_index;
  // The first id is recorded before the settings are read, so it stays available even if that read
  // fails.
  handle->handle = ids.ids[0];
  return get_if_info_params(function_index, ids.ids[0], tcpip, domain, port);
}

u32 get_if_info_params(u32 function_index, u32 interface_id, hm_node* tcpip, u8 domain, u8 port) {
  InterfaceInfo info;
  if (read_interface_info(iscsi_address(function_index, domain, port), interface_id, kIpTypeV4, info) != 0) return 1;
  char address[16] = "0.0.0.0", mask[16] = "0.0.0.0";
  if (info->address_count > 0) {
    format_ipv4(info->addresses[0].address, address);
    format_ipv4(info->addresses[0].mask, mask);
  }
  vexo::adapter::GroupWriter w(tcpip);
  if (w.text("InitiatorIPAddress", address) || w.text("InitiatorSubnetMask", mask)) return 1;
  if (w.text("DHCPEnabled", info->dhcp_state ? "True" : "False")) return 1;
  const u32 vlan = info->type_or_vlan;
  // Without a VLAN, id and priority are emptied so that old values do not linger. Otherwise the
  // low 12 bits are the id and the top three of 16 the priority: 0x6064 gives VLAN 100 with
  // priority 3.
  if (vlan == kNoVlan) {
    if (w.text("VLANEnabled", "False") || w.text("VLANId", "") || w.text("Priority", "")) return 1;
  } else if (w.text("VLANEnabled", "True") || w.decimal("VLANId", vlan & 0xFFF) || w.decimal("Priority", (vlan >> 13) & 7)) {
    return 1;
  }
  return 0;
}

u32 VEXO_delete_ip_from_firmware(u32 function_index, u32 interface_id, hm_node*, u8 domain, u8 port,
                                 const u8 address[16], const u8 mask[16]) {
  ip_record_params r;
  std::memset(&r, 0, sizeof r);
  r.count = 1;
  r.action = kIpActionDelete;
  r.interface_id = interface_id;
  r.entry.size = sizeof(ip_address);
  r.entry.ip_type = kIpTypeV4;
  // Copies 16 bytes each although the entry is IPv4, so callers must pass full 16-byte arrays, not
  // four-byte addresses.
  std::memcpy(r.entry.address, address, 16);
  std::memcpy(r.entry.mask, mask, 16);
  if (!send(iscsi_address(function_index, domain, port), ioctl_modify_ip_entry, &r, sizeof r).ok()) {
    pdebug(kBackend, 3, "Could not DEL the old address!!\n");
    return vexo::fail(vexo::Status::IpRecordFailed);
  }
  return 0;
}

// Returning !boot at all three levels ends the whole search at the first boot session. A session
// whose property cannot be read counts as not booted, and a function without sessions gives 0.
u32 check_for_boot_session(hm_node* function) {
  bool boot = false;
  for_each_instance(function, "LogicalHBA", [&](hm_node* lhba) {
    for_each_instance(lhba, "Target", [&](hm_node* target) {
      for_each_instance(target, "Session", [&](hm_node* session) {
        // An empty buffer: the handler answers a buffer that holds the cached
        // mark without asking the firmware, and a login leaves that mark as
        // the session was made.
        char value[256] = {};
        boot = read_prop(session, "iSCSIBoot", value) == 0 && same_text(value, "True");
        return !boot;
      });
      return !boot;
    });
    return !boot;
  });
  return boot ? vexo::fail(vexo::Status::IpBootSessionActive) : 0;
}

}  // extern "C"
