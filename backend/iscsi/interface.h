// The network interface of an iSCSI function as its commands address it: the
// TCPIPConfiguration group with its node_handle {function index, interface
// id}, the function group, and the refresh and read of the interface.
#pragma once

#include "backend/adapter/command.h"
#include "engine/hm.h"
#include "transport/records/iscsi_interface_records.h"

namespace vexo::iscsi {

// The address of a command to an iSCSI function's node.
inline vexo::adapter::CommandAddress iscsi_address(u32 function_index, u8 domain, u8 port) {
  vexo::adapter::CommandAddress a;
  a.function_index = static_cast<i32>(function_index);
  a.domain = domain;
  a.port = port;
  return a;
}

struct Interface {
  hm_node* tcpip = nullptr;     // TCPIPConfiguration
  hm_node* function = nullptr;  // iSCSIPhysicalHBA
  u32 index = 0;                // function index
  u32 id = 0;                   // firmware interface id
  u8 port = 0;
  bool has_handle = false;      // the refresh has hung the node_handle

  // Commands of the interface: its function, domain 0, its port.
  vexo::adapter::CommandAddress address() const { return iscsi_address(index, 0, port); }
};

// From TCPIPConfiguration or a group below it (IPv6Configuration).
Interface interface_of(hm_node* group);

using InterfaceInfo = vexo::adapter::FirmwareBuffer<if_info_params>;
// Interface `id` read with the wanted IPType into info (its address count
// clamped to what the record holds); 1 after status 16 or 99.
u32 read_interface_info(const vexo::adapter::CommandAddress& a, u32 id, u32 ip_type, InterfaceInfo& info);

}  // namespace vexo::iscsi

extern "C" {

// The interface refresh: ids, the node_handle, then the interface read.
u32 get_all_interfaces(u32 function_index, u8 port, u8 domain, hm_node* tcpip);
u32 get_if_info_params(u32 function_index, u32 interface_id, hm_node* tcpip, u8 domain, u8 port);
u32 VEXO_delete_ip_from_firmware(u32 function_index, u32 interface_id, hm_node* tcpip, u8 domain, u8 port,
                                 const u8 address[16], const u8 mask[16]);
// 0 when no Session of the function reads iSCSIBoot "True"; else 1 with status 44.
u32 check_for_boot_session(hm_node* function);

u32 handle_tcpip_properties(hm_node* property, char* buffer, u32 op);
u32 handle_DefaultGateway(hm_node* property, char* buffer, u32 op);
u32 do_ConfigureIPAddress(hm_node* group, hm_node* action, char params[6][256]);
u32 do_DHCPEnable(hm_node* group, hm_node* action, char params[6][256]);
u32 do_DHCPDisable(hm_node* group, hm_node* action, char params[6][256]);
u32 do_DeleteDefaultGateway(hm_node* group, hm_node* action, char params[6][256]);
u32 do_ConfigureVLAN(hm_node* group, hm_node* action, char params[6][256]);
u32 do_VLANDisable(hm_node* group, hm_node* action, char params[6][256]);

}  // extern "C"
