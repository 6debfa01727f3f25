// The adapter drivers' device nodes: opening and closing them, the NIC
// functions and their interface names, and the driver requests that do not
// carry a mailbox command (vmhba name, driver information, VF table, PCI
// configuration). Descriptors and tables live in vexo_glob.
#pragma once

#include "engine/hm.h"
#include "transport/driver_records.h"

extern "C" {

// iSCSI nodes 0 to n - 1: opened read-write, close-on-exec, packed from slot 0;
// every other slot -1. Returns the number opened.
i32 os_get_port_instances(i32* table, i32 n);
// Closes every open slot and sets it to -1.
void os_put_port_instances(i32* table, i32 n);
// Opens the NIC node into slot 0 and counts the NIC functions (0 when the node
// does not open, no function is listed or esx.conf cannot be read).
i32 os_get_nic_port_instances(i32* table, i32 n);
void os_put_nic_port_instances(i32* table, i32 n);

// Request 6 on NIC slot `slot` (1 = nic_oshandle slot 0): the request's result,
// or 1 when it is negative.
u32 ioctl_get_chipinfo(u32 slot, chip_info* info);
// Lists the NIC functions into nic_pci_bdf from index first + 1 on; returns
// first plus the number listed.
u32 enumerate_sw_nics(u32 first);
// Clears ifname and fills entries first .. count - 1 from esx.conf; returns
// count, or 0 when esx.conf cannot be opened.
i32 VEXO_get_interface_names(i32 count, i32 first);

// NIC driver information (request 4) and VF table (request 7) of a NIC
// function; each runs the rebuild check first. 0 or 1.
u32 ioctl_get_mtu(u32 index, u8 output[kDinfoBytes]);
u32 ioctl_get_virt_f_info(u32 index, u8 output[kDinfoBytes], u32* count);
// The four PCI configuration bytes at 0xA4 (request 8). Domain and port unused.
u32 ioctl_velkor_read_pci_conf(u32 index, u32 domain, u32 port, u32* value);
// Hex dump ("%02x " per byte, 16 a line) of `length` configuration bytes from `offset`.
u32 VEXO_get_velkor_pci_data(u32 index, u32 offset, u32 length, char text[600]);

// vmhba name of an iSCSI function (request 1). 0 or 1.
u32 ioctl_get_vmhba_name(u32 index, char buffer[32]);

// Command path of a controller: 1 iSCSI, 2 NIC, 3 FCoE, 4 none (also for an
// instance outside 0..15).
u32 get_the_protocol(i32 controller);
// 0 when the host interface is a PCI function of a supported controller.
u32 VEXO_check_valid_interface(const char* name);

}  // extern "C"

namespace vexo::transport {
// NIC functions listed by the last count (what nic_pci_bdf and ifname describe).
u32 nic_functions_listed();
// A function index that addresses a listed NIC function / an open iSCSI node.
bool valid_nic_index(u32 index);
bool valid_iscsi_index(u32 index);
}  // namespace vexo::transport
