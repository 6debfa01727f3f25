// Firmware records of the NC-SI attributes: get (subsystem 1, opcode 86,
// 72 bytes) and set (opcode 87, 32 bytes). The dynamic set is laid out the
// same in both: the answer carries it from byte 40, the set request is a copy
// of it with one field changed. Little-endian, packed; shared by the library
// and the simulated adapter.
#pragma once

#include <cstddef>

#include "engine/hm.h"

#pragma pack(push, 1)

// The NC-SI port settings the library may change (set NC-SI attributes).
struct ncsi_dynamic_config {
  u8 reserved0[5];
  u8 port0_mac[6];
  u8 port0_wol;  // bit 0: wake-on-LAN
  u8 port1_mac[6];
  u8 port1_wol;
  u8 reserved19;
  u16 mgmt_vlan_id;
  u8 reserved22[10];
};

struct ncsi_attributes {
  u8 ncsi_state;             // 1 supported
  u8 ncsi_handshake_status;  // 0 success, 1 error
  u8 reserved2[10];
  u8 port_swap;  // static set: 1 yes, 0 no
  u8 port0_mac[6];
  u8 enable_port0_wol;
  u8 port1_mac[6];
  u8 enable_port1_wol;
  u8 reserved27;
  u16 mgmt_vlan_id;
  u8 reserved30[10];
  ncsi_dynamic_config dynamic;
};

#pragma pack(pop)

static_assert(sizeof(ncsi_dynamic_config) == 32);
static_assert(offsetof(ncsi_dynamic_config, port0_mac) == 5 && offsetof(ncsi_dynamic_config, port0_wol) == 11);
static_assert(offsetof(ncsi_dynamic_config, port1_mac) == 12 && offsetof(ncsi_dynamic_config, port1_wol) == 18);
static_assert(offsetof(ncsi_dynamic_config, mgmt_vlan_id) == 20);
static_assert(sizeof(ncsi_attributes) == 72);
static_assert(offsetof(ncsi_attributes, ncsi_handshake_status) == 1 && offsetof(ncsi_attributes, port_swap) == 12);
static_assert(offsetof(ncsi_attributes, port0_mac) == 13 && offsetof(ncsi_attributes, enable_port0_wol) == 19);
static_assert(offsetof(ncsi_attributes, port1_mac) == 20 && offsetof(ncsi_attributes, enable_port1_wol) == 26);
static_assert(offsetof(ncsi_attributes, mgmt_vlan_id) == 28 && offsetof(ncsi_attributes, dynamic) == 40);
static_assert(offsetof(ncsi_attributes, dynamic) + offsetof(ncsi_dynamic_config, port0_mac) == 45 &&
              offsetof(ncsi_attributes, dynamic) + offsetof(ncsi_dynamic_config, port0_wol) == 51 &&
              offsetof(ncsi_attributes, dynamic) + offsetof(ncsi_dynamic_config, port1_mac) == 52 &&
              offsetof(ncsi_attributes, dynamic) + offsetof(ncsi_dynamic_config, port1_wol) == 58 &&
              offsetof(ncsi_attributes, dynamic) + offsetof(ncsi_dynamic_config, mgmt_vlan_id) == 60);
