// Records of the network interface of an iSCSI function (firmware subsystem
// 2): address entries, interface ids and information, default gateway, DHCP
// and VLAN. Little-endian; addresses are bytes in network order.
#pragma once

#include <cstddef>

#include "engine/hm.h"

// Address kinds (IPType).
inline constexpr u8 kIpTypeV4 = 1;
inline constexpr u8 kIpTypeV4Dhcp = 5;
inline constexpr u8 kIpTypeV6 = 16;
inline constexpr u8 kIpTypeV6Routable = 48;
inline constexpr u8 kIpTypeV6LinkLocal = 80;
inline constexpr u8 kIpTypeV6Auto = 144;

#pragma pack(push, 1)

struct ip_address {
  u16 size;  // 40
  u8 ip_type;
  u8 zero;
  u8 address[16];
  u8 mask[16];
  u32 reserved;
};
static_assert(sizeof(ip_address) == 40);
static_assert(offsetof(ip_address, ip_type) == 2);
static_assert(offsetof(ip_address, address) == 4);
static_assert(offsetof(ip_address, mask) == 20);
static_assert(offsetof(ip_address, reserved) == 36);

// Modify IP entry (opcode 21), 56 bytes; the answer comes back in place.
struct ip_record_params {
  u32 count;   // 1
  u32 action;  // 1 add, 2 delete
  u32 interface_id;
  ip_address entry;
  u32 entry_status;  // 0 accepted, 47 duplicate address
};
static_assert(sizeof(ip_record_params) == 56);
static_assert(offsetof(ip_record_params, action) == 4);
static_assert(offsetof(ip_record_params, interface_id) == 8);
static_assert(offsetof(ip_record_params, entry) == 12);
static_assert(offsetof(ip_record_params, entry_status) == 52);
inline constexpr u32 kIpActionAdd = 1;
inline constexpr u32 kIpActionDelete = 2;
inline constexpr u32 kEntryDuplicate = 47;

// Get all interface ids (opcode 24), 132 bytes.
inline constexpr size_t kMaxInterfaceIds = 32;
struct all_if_id {
  u32 count;
  u32 ids[kMaxInterfaceIds];
};
static_assert(sizeof(all_if_id) == 132);

// Get interface info (opcode 25): a 1,296-byte payload.
inline constexpr size_t kMaxInterfaceAddresses = 32;
struct if_info_params {
  u32 interface_id;
  u32 type_or_vlan;  // request: IPType wanted; answer: vlan_priority
  u32 address_count;
  u32 dhcp_state;  // non-zero: DHCP on
  ip_address addresses[kMaxInterfaceAddresses];
};
static_assert(sizeof(if_info_params) == 1296);
static_assert(offsetof(if_info_params, type_or_vlan) == 4);
static_assert(offsetof(if_info_params, address_count) == 8);
static_assert(offsetof(if_info_params, dhcp_state) == 12);
static_assert(offsetof(if_info_params, addresses) == 16);
inline constexpr u32 kNoVlan = 0xFFFF;

// Get default gateway (opcode 22), 24 bytes: request u32 IPType at 0.
struct gateway_get_params {
  u16 size;
  u8 reserved2;
  u8 ip_type;
  u8 address[16];
  u32 reserved20;
};
static_assert(sizeof(gateway_get_params) == 24);
static_assert(offsetof(gateway_get_params, ip_type) == 3);
static_assert(offsetof(gateway_get_params, address) == 4);

// Set default gateway (opcode 23), 28 bytes.
struct gateway_set_params {
  u32 action;  // 1 add, 2 delete
  u16 size;    // 24; 0 for an IPv4 delete
  u8 reserved6;
  u8 ip_type;
  u8 address[16];
  u32 reserved24;
};
static_assert(sizeof(gateway_set_params) == 28);
static_assert(offsetof(gateway_set_params, size) == 4);
static_assert(offsetof(gateway_set_params, ip_type) == 7);
static_assert(offsetof(gateway_set_params, address) == 8);
static_assert(offsetof(gateway_set_params, reserved24) == 24);

// Configure DHCP (opcode 17), 16 bytes.
struct dhcp_config_params {
  u32 interface_id;
  u32 ip_type;  // 5 or 144
  u32 one_a;
  u32 one_b;
};
static_assert(sizeof(dhcp_config_params) == 16);

// Release DHCP (opcode 18), 8 bytes.
struct dhcp_release_params {
  u32 interface_id;
  u32 ip_type;
};
static_assert(sizeof(dhcp_release_params) == 8);

// Set VLAN (opcode 14), 8 bytes.
struct vlan_params {
  u32 interface_id;
  u32 vlan_priority;  // 0xFFFF off; else priority * 8192 + id
};
static_assert(sizeof(vlan_params) == 8);

#pragma pack(pop)
