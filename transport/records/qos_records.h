// Firmware records of the QoS limits: get QoS (subsystem 1, opcode 27) and
// set QoS (opcode 28). The NIC limit of generation 2 and the iSCSI limits of
// one initiator (the header's domain) share them. Little-endian, packed;
// shared by the library and the simulated adapter.
#pragma once

#include <cstddef>

#include "engine/hm.h"

#pragma pack(push, 1)

// Get QoS (32 bytes): answer only.
struct qos_get_record {
  u32 nic_limit;  // generation 2: the NIC function's limit (MaxBitsPerSecond)
  u32 reserved4;
  u32 ios_per_second;
  u32 bytes_per_second;
  u8 reserved16[16];
};

// Set QoS (36 bytes): the valid flags name the fields the firmware takes.
struct qos_set_record {
  u32 valid;
  u8 reserved4[8];
  u32 ios_per_second;
  u32 bytes_per_second;
  u8 reserved20[16];
};

#pragma pack(pop)

inline constexpr u32 kQosValidIos = 1u << 2;
inline constexpr u32 kQosValidBytes = 1u << 6;

static_assert(sizeof(qos_get_record) == 32);
static_assert(offsetof(qos_get_record, nic_limit) == 0 && offsetof(qos_get_record, ios_per_second) == 8 &&
              offsetof(qos_get_record, bytes_per_second) == 12);
static_assert(sizeof(qos_set_record) == 36);
static_assert(offsetof(qos_set_record, valid) == 0 && offsetof(qos_set_record, ios_per_second) == 12 &&
              offsetof(qos_set_record, bytes_per_second) == 16);
