// Firmware records of the physical ports: PHY details, port name, port state,
// TX throttle, beacon, link status, NVP value and the 10GBASE-T statistics.
// Little-endian, packed; shared by the library and the simulated adapter.
// Every record is zero-filled before a command and takes the answer in place.
#pragma once

#include <cstddef>

#include "engine/hm.h"
#include "transport/records/firmware_config_records.h"

#pragma pack(push, 1)

// PHY details (subsystem 1, opcode 102, 24 bytes).
struct phy_details {
  u16 phy_type;
  u16 interface_type;  // index into the interface-type names
  u8 reserved4[4];
  u16 marker;  // the speed masks are valid only when it is kPhySpeedMarker
  u8 reserved10[2];
  u16 auto_speeds_supported;   // bit 0 10Mb ... bit 5 40Gb
  u16 fixed_speeds_supported;  // the same bits
  u8 reserved16[8];
};
inline constexpr u16 kPhySpeedMarker = 0xFEEC;

// Port names (subsystem 1, opcode 77, 4 bytes): byte k names port k. The
// version-0 form answers ports 0 and 1, the version-1 form ports 0 to 3.
struct port_name_record {
  char name[4];
};

// Port state on Velkor (subsystem 1, opcodes 71 get / 62 set, header version 1).
struct velkor_port_state {
  u8 state;  // bit 0: enabled
  u8 reserved1;
  u8 link;  // bits 0-5 link number (port & 63), bits 6-7 link type
  u8 reserved3;
};
// Port state on every other ASIC (the same opcodes, header version 0).
struct port_state_record {
  u32 state;  // 1 enabled, anything else disabled
};

// TX throttle (subsystem 1, opcodes 133 get / 132 set).
struct tx_throttle_record {
  u32 value;  // 1 or 2
};

// Link status (subsystem 1, opcode 5, header version 1, 12 bytes).
struct link_status_v1 {
  u8 reserved0;
  u8 link_state;           // non-zero: the link is up
  u8 physical_port_speed;  // the physical state: 0 link down, 1 10Mb ... 8 100Gb
  u8 reserved3[3];
  u16 qos_link_speed;  // units of 10 Mb/s, 0 without a QoS limit
  u8 logical_link_state;  // 1 up, 0 down
  u8 reserved9[3];
};
// NIC link parameters (the same opcode, header version 0, 12 bytes).
// The answer also carries the link's speed code (mac_speed: 3 1Gb, 4 10Gb, 5
// 20Gb, 6 25Gb, 7 40Gb, 8 100Gb; any other no usable speed) and its QoS speed.
struct nic_link_params {
  u8 active_port;
  u8 reserved1;
  u8 mac_speed;
  u8 reserved3[3];
  u16 qos_link_speed;
  u8 reserved8[4];
};

// Beacon set (subsystem 1, opcode 69) and get (opcode 70).
struct beacon_set_record {
  u8 port;
  u8 enable;  // 1 on, 0 off
  u8 beacon_duration;
  u8 status_duration;
};
struct beacon_get_record {
  u8 port_or_state;  // request: the port; answer: 1 while beaconing
  u8 reserved1[3];
};

// NVP value get (subsystem 18, opcode 12) and set (opcode 10).
struct nvp_get_record {
  u32 port_or_value;  // request: the port; answer: the value
};
struct nvp_set_record {
  u32 port;
  u32 value;
};

// 10GBASE-T statistics (subsystem 18, opcode 8): version 0 of 21 words,
// version 1 (header version 1) of 28. Word 0 of the request is the port.
inline constexpr size_t kBaseTWordsV0 = 21;
inline constexpr size_t kBaseTWordsV1 = 28;
struct baset_stats {
  u32 word[kBaseTWordsV0];
};
struct baset_stats_v1 {
  u32 word[kBaseTWordsV1];
};

inline constexpr u32 kFunctionCapsHideDcbxState = 1u << 6;

#pragma pack(pop)

static_assert(sizeof(phy_details) == 24);
static_assert(offsetof(phy_details, phy_type) == 0 && offsetof(phy_details, interface_type) == 2 &&
              offsetof(phy_details, marker) == 8 && offsetof(phy_details, auto_speeds_supported) == 12 &&
              offsetof(phy_details, fixed_speeds_supported) == 14);
static_assert(sizeof(port_name_record) == 4);
static_assert(sizeof(velkor_port_state) == 4 && offsetof(velkor_port_state, link) == 2);
static_assert(sizeof(port_state_record) == 4);
static_assert(sizeof(tx_throttle_record) == 4);
static_assert(sizeof(link_status_v1) == 12 && offsetof(link_status_v1, physical_port_speed) == 2 &&
              offsetof(link_status_v1, qos_link_speed) == 6);
static_assert(offsetof(link_status_v1, link_state) == 1 && offsetof(link_status_v1, logical_link_state) == 8);
static_assert(sizeof(nic_link_params) == 12 && offsetof(nic_link_params, active_port) == 0);
static_assert(offsetof(nic_link_params, mac_speed) == 2 && offsetof(nic_link_params, qos_link_speed) == 6);
static_assert(sizeof(beacon_set_record) == 4 && offsetof(beacon_set_record, enable) == 1 &&
              offsetof(beacon_set_record, beacon_duration) == 2 && offsetof(beacon_set_record, status_duration) == 3);
static_assert(sizeof(beacon_get_record) == 4);
static_assert(sizeof(nvp_get_record) == 4);
static_assert(sizeof(nvp_set_record) == 8 && offsetof(nvp_set_record, value) == 4);
static_assert(sizeof(baset_stats) == 84 && sizeof(baset_stats_v1) == 112);
static_assert(sizeof(fw_config_record) == 156 && offsetof(fw_config_record, function_caps) == 120);

#pragma pack(push, 1)
// Set port speed (subsystem 1, opcode 57, header version 1).
struct set_port_speed_record {
  u8 phy_port;
  u8 virtual_port;
  u16 mac_speed;         // the speed code
  u16 dac_cable_length;  // metres, else 0
  u8 reserved6[2];
};
static_assert(sizeof(set_port_speed_record) == 8);
static_assert(offsetof(set_port_speed_record, mac_speed) == 2 && offsetof(set_port_speed_record, dac_cable_length) == 4);

// Get link speed (opcode 134): request byte 0 the link byte; answer the speed
// code and the DAC cable length.
struct link_speed_record {
  union {
    u8 link;
    u16 speed_code;
  } head;
  u16 dac_cable_length;
};
static_assert(sizeof(link_speed_record) == 4 && offsetof(link_speed_record, dac_cable_length) == 2);
#pragma pack(pop)
