// The global adapter state: what the backend and the transport remember about
// the adapters outside the tree. One record, vexo_glob, zero at load except the
// descriptor tables, whose slots start closed (-1).
//
// "Function index": the 1-based position of a PCI function in the device tables
// (1 to 128, separately for iSCSI and NIC functions). "Controller instance":
// the instance number of a Stoneweaver group (0 to 15).
#pragma once

#include <cstddef>

#include "engine/hm.h"

using i8 = int8_t;

inline constexpr int kMaxControllers = 16;
inline constexpr int kMaxPorts = 4;
inline constexpr int kMaxFunctions = 128;
inline constexpr int kIfNameLen = 256;

struct nic_bdf {
  u8 bus;
  u8 device;
  u8 function;
  u8 spare[5];
};
static_assert(sizeof(nic_bdf) == 8);

struct vexo_glob_state {
  // By controller instance and port number 0-3: bit 0 the port is served by an
  // iSCSI function, bit 1 by a NIC function and no iSCSI function.
  u8 port_bitmap[kMaxControllers][kMaxPorts];
  // By controller instance: bit 0 found through an iSCSI function, bit 1
  // through a NIC function, bit 2 FCoE.
  u8 protocol_mask[kMaxControllers];
  // One-shot header settings of the next mailbox command (see
  // transport/mailbox.h, HeaderOneShot): PF number + 1 (0 none) and version.
  i8 pf_number;
  u8 version;
  // NIC functions counted when the tree was built.
  i32 nic_valid_hba;
  // Descriptor of the NIC driver's node (slot 0 only); -1 closed.
  i32 nic_oshandle[kMaxFunctions];
  // Entry index - 1: host interface name of each NIC function (at most 9 characters).
  char ifname[kMaxFunctions][kIfNameLen];
  // Entry index - 1: PCI location of each NIC function.
  nic_bdf nic_pci_bdf[kMaxFunctions];
  // Entry index - 1: NIC logical HBAs (virtual functions) found at enumeration.
  u32 nic_lhba_count[kMaxFunctions];
  // iSCSI function device nodes opened when the tree was built.
  i32 iscsi_valid_hba;
  // Slot index - 1: descriptors of the iSCSI function nodes, packed; -1 closed.
  i32 iscsi_oshandle[kMaxFunctions];
  // Entry index - 1: cached vmhba name of an iSCSI function.
  char vmhba_name[kMaxFunctions][kIfNameLen];
  // Entry index - 1: PCI address text of an iSCSI function (PCI scan of a Linux host).
  char iscsi_pci_address[kMaxFunctions][16];
  // Entry index - 1: bit 1 vmhba name cached, ETO/LDTO not configurable.
  u8 iscsi_flags[kMaxFunctions];
};
static_assert(std::is_standard_layout_v<vexo_glob_state>);

extern "C" {
extern vexo_glob_state vexo_glob;
}
