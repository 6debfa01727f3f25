// Firmware records of the MAC addresses: the MAC query (subsystem 1, opcode
// 1), the MAC list (subsystem 1, opcode 147) and the OEM configuration
// (subsystem 21, opcode 4) that the volatile MAC and the boot VLAN share.
// Little-endian, packed; shared by the library and the simulated adapter.
#pragma once

#include <cstddef>

#include "engine/hm.h"

#pragma pack(push, 1)

// MAC query (72 bytes). Kind 1 asks for a NIC function's current address,
// kind 0 for an iSCSI function's (both with `current` 1), kind 9 for the
// factory addresses of PCI functions 0 to 7: function n at 10 + 8 n.
struct mac_query {
  u8 kind;
  u8 current;
  u8 mac[6];  // current-address answers
  u8 reserved8[2];
  u8 factory[62];
};

// MAC list (532 bytes): request bytes 9, 1; the address answered at 2.
struct mac_list {
  u8 kind;
  u8 current;
  u8 mac[6];
  u8 reserved8[524];
};

// OEM configuration (48 bytes). A set names its fields in `valid` and sets
// bit 7 of `set_marker`; a VLAN set also sets bit 7 of `vlan_marker`.
struct oem_exec_cfg {
  u8 valid;  // bit 0 the MAC address, bit 1 the VLAN
  u8 reserved1[2];
  u8 set_marker;
  u8 volatile_mac[6];
  u8 reserved10[2];
  u16 vlan_id;
  u8 vlan_priority;
  u8 vlan_marker;
  u8 reserved16[32];
};

#pragma pack(pop)

static_assert(sizeof(mac_query) == 72);
static_assert(offsetof(mac_query, mac) == 2 && offsetof(mac_query, factory) == 10);
static_assert(sizeof(mac_list) == 532 && offsetof(mac_list, mac) == 2);
static_assert(sizeof(oem_exec_cfg) == 48);
static_assert(offsetof(oem_exec_cfg, set_marker) == 3 && offsetof(oem_exec_cfg, volatile_mac) == 4 &&
              offsetof(oem_exec_cfg, vlan_id) == 12 && offsetof(oem_exec_cfg, vlan_priority) == 14 &&
              offsetof(oem_exec_cfg, vlan_marker) == 15);

inline constexpr u8 kMacKindIscsi = 0;
inline constexpr u8 kMacKindNic = 1;
inline constexpr u8 kMacKindFactory = 9;
inline constexpr u32 kFactoryMacFunctions = 8;
// Offset within mac_query::factory of PCI function n's address.
constexpr size_t factory_mac_offset(u32 n) { return 8 * n; }
inline constexpr u8 kOemValidMac = 0x01;
inline constexpr u8 kOemValidVlan = 0x02;
inline constexpr u8 kOemSetMarker = 0x80;
