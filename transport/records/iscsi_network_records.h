// Records of the network tables and queries of an iSCSI function (firmware
// subsystem 2): the static route table, the ARP table, ping and the NIC
// parameters. Little-endian; addresses are bytes in network order (IPv4 in
// the first four bytes of a 16-byte field).
#pragma once

#include <cstddef>

#include "engine/hm.h"

#pragma pack(push, 1)

// One static route (64 bytes).
struct route_entry {
  u8 reserved0[8];
  u8 destination[16];
  u8 mask[16];
  u8 reserved40[8];
  u8 gateway[16];
};
static_assert(sizeof(route_entry) == 64);
static_assert(offsetof(route_entry, destination) == 8);
static_assert(offsetof(route_entry, mask) == 24);
static_assert(offsetof(route_entry, reserved40) == 40);
static_assert(offsetof(route_entry, gateway) == 48);

// Fetch route table (opcode 10): a 64,000-byte payload; the answer holds the
// route count and the routes from byte 4. At most 999 routes fit.
inline constexpr size_t kMaxFetchedRoutes = 999;
struct route_table {
  i32 count;
  route_entry routes[kMaxFetchedRoutes];
  u8 reserved63940[60];
};
static_assert(sizeof(route_table) == 64000);
static_assert(offsetof(route_table, routes) == 4);

// Save route table (opcode 11), 72 bytes.
struct route_save_params {
  u32 action;  // 1 add, 2 delete
  route_entry route;
  u8 reserved68[4];
};
static_assert(sizeof(route_save_params) == 72);
static_assert(offsetof(route_save_params, route) == 4);
static_assert(offsetof(route_save_params, route) + offsetof(route_entry, destination) == 12);
static_assert(offsetof(route_save_params, route) + offsetof(route_entry, mask) == 28);
static_assert(offsetof(route_save_params, route) + offsetof(route_entry, gateway) == 52);

// One ARP entry (40 bytes).
struct arp_entry {
  u8 reserved0[4];
  u8 address[16];
  u8 reserved20[6];
  u8 mac[6];
  u8 reserved32[8];
};
static_assert(sizeof(arp_entry) == 40);
static_assert(offsetof(arp_entry, address) == 4);
static_assert(offsetof(arp_entry, mac) == 26);
static_assert(offsetof(arp_entry, reserved32) == 32);

// Fetch ARP table (opcode 8): a 2,568-byte payload; the answer holds the entry
// count and the entries from byte 8. At most 64 entries fit.
inline constexpr size_t kMaxArpEntries = 64;
struct arp_table {
  i32 count;
  u8 reserved4[4];
  arp_entry entries[kMaxArpEntries];
};
static_assert(sizeof(arp_table) == 2568);
static_assert(offsetof(arp_table, entries) == 8);
static_assert(offsetof(arp_table, entries) + offsetof(arp_entry, address) == 12);
static_assert(offsetof(arp_table, entries) + offsetof(arp_entry, mac) == 34);

// Save ARP table (opcode 9), 48 bytes.
struct arp_save_params {
  u32 action;  // 1 add, 2 delete
  u8 reserved4[4];
  arp_entry entry;
};
static_assert(sizeof(arp_save_params) == 48);
static_assert(offsetof(arp_save_params, entry) == 8);
static_assert(offsetof(arp_save_params, entry) + offsetof(arp_entry, address) == 12);
static_assert(offsetof(arp_save_params, entry) + offsetof(arp_entry, mac) == 34);

// Actions of the two save commands.
inline constexpr u32 kTableActionAdd = 1;
inline constexpr u32 kTableActionDelete = 2;

// Ping (opcode 6), 24 bytes; the answer is not interpreted.
struct ping_params {
  u8 reserved0[3];
  u8 ip_type;  // 1 IPv4, 16 IPv6
  u8 address[16];
  u32 reserved20;
};
static_assert(sizeof(ping_params) == 24);
static_assert(offsetof(ping_params, ip_type) == 3);
static_assert(offsetof(ping_params, address) == 4);
static_assert(offsetof(ping_params, reserved20) == 20);

// Get NIC parameters (opcode 7), 52 bytes.
struct nic_params {
  u8 reserved0[8];
  u32 speed_code;  // 0 unknown ... 6 40Gb
  u8 reserved12[4];
  u32 max_mtu;
  u8 reserved20[32];
};
static_assert(sizeof(nic_params) == 52);
static_assert(offsetof(nic_params, speed_code) == 8);
static_assert(offsetof(nic_params, max_mtu) == 16);

#pragma pack(pop)
