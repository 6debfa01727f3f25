// The host's view of NIC and PCI functions: constant answers for NIC network
// settings the host does not expose, driver values of a NIC function, the
// current MAC address, driver identity, PCI address and serial number, PCI
// Express link speed and width, and the virtual functions of a NIC function.
#pragma once

#include "engine/hm.h"

struct cntr_attribs;

extern "C" {

// Each writes "N/A" and returns 0.
u32 VEXO_get_nic_ipv6gateway(u32 unused, hm_node* group);
u32 VEXO_get_nic_gateway(u32 unused, hm_node* group);
u32 VEXO_get_nic_subnetmask(u32 unused, hm_node* group);
u32 VEXO_get_nic_iftype(u32 unused, hm_node* group);
u32 VEXO_get_address_origin(hm_node* group);
u32 VEXO_get_nic_ipaddress(u32 unused, char* buf);
// Status 70 and 1.
u32 VEXO_set_nic_macaddress(void);

// MTUSize / PHYLinkDownReason from the NIC driver's information; IfName from
// the interface names. 0 or 1.
u32 VEXO_get_nic_mtusize(hm_node* group, u32 index);
u32 VEXO_get_over_temperature(hm_node* group, u32 index);
u32 VEXO_update_nic_ifname(hm_node* group, u32 index);
// MACAddress from the firmware's MAC query; 246 and 1 on failure.
u32 VEXO_get_nic_macaddress(hm_node* group);

// DriverName / DriverVersion of the function's Driver group.
u32 VEXO_get_driver_name(hm_node* function_group, u32 index, u32 protocol);
u32 VEXO_get_driver_version(hm_node* function_group, u32 index, u32 protocol, const cntr_attribs* attribs,
                            u32 attribs_status);
// Bus, device, function ("0x%x", 256 bytes each) and serial (33 bytes) of a function.
u32 VEXO_get_pci_bdf(u32 index, char* bus, char* device, char* function, char* serial, u32 protocol,
                     const cntr_attribs* attribs, u32 attribs_status);
// "PCIExpressLinkSpeed" ("%.1fGT/s") or the width ("x%d") into out (256 bytes);
// 121 and 1 when the configuration read fails.
u32 VEXO_get_pci_express_data(u32 index, u32 domain, u32 phba_port, u32 sw_type, hm_node* function_node,
                              const char* property_name, char* out);
// Number of virtual functions of a NIC function; with create 1 that many
// NICLogicalHBA instances under the group.
u32 VEXO_Get_VF_Info(u32 index, i32* vf_count, u32 create, hm_node* nic_function_group);

}  // extern "C"

namespace vexo::transport {
// Text of a PCI Express link speed code.
void link_speed_text(u32 code, char out[256]);
}  // namespace vexo::transport
