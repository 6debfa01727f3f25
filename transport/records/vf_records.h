// The NIC driver's virtual-function table (request 7 on the NIC device node):
// the dinfo part of char_info carries the VF count at kDinfoNumberVfs and,
// from byte 16, one 16-byte entry per VF. Little-endian, packed; shared by the
// library and the simulated adapter.
#pragma once

#include <cstddef>

#include "engine/hm.h"
#include "transport/driver_records.h"

#pragma pack(push, 1)

struct vf_entry {
  u8 mac[6];
  u16 vlan_id;
  u16 qos;  // transmit rate in units of 10 Mb/s
  u8 link;  // 0 down
  u8 reserved11[5];
};

struct vf_table {
  u8 reserved0[kDinfoNumberVfs];
  u8 number_vfs;
  u8 reserved13[3];
  vf_entry vinfo[60];
};

#pragma pack(pop)

static_assert(sizeof(vf_entry) == 16);
static_assert(offsetof(vf_entry, vlan_id) == 6 && offsetof(vf_entry, qos) == 8 && offsetof(vf_entry, link) == 10);
static_assert(sizeof(vf_table) == kDinfoBytes);
static_assert(offsetof(vf_table, number_vfs) == 12 && offsetof(vf_table, vinfo) == 16);

// Entries the table has room for, and instance slots of NICLogicalHBA.
inline constexpr u32 kVfTableEntries = sizeof(vf_table::vinfo) / sizeof(vf_entry);
inline constexpr u32 kVfInstanceSlots = 64;
