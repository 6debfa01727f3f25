// Firmware records of the switch-named vNIC functions: the name (subsystem 1,
// opcode 120) and the status (subsystem 1, opcode 64). Little-endian, packed;
// shared by the library and the simulated adapter.
#pragma once

#include <cstddef>

#include "engine/hm.h"

#pragma pack(push, 1)

struct vnic_function_name {
  u32 named;  // 1 when the function is a vNIC with a name
  char name[88];
};

struct vnic_function_stats {
  u32 reserved0;
  u32 outer_vlan;
  u32 reserved8;
  u32 min_bandwidth;  // units of 10 Mb/s
  u32 max_bandwidth;
  u32 reserved20;
};

#pragma pack(pop)

static_assert(sizeof(vnic_function_name) == 92 && offsetof(vnic_function_name, name) == 4);
static_assert(sizeof(vnic_function_stats) == 24);
static_assert(offsetof(vnic_function_stats, outer_vlan) == 4 && offsetof(vnic_function_stats, min_bandwidth) == 12 &&
              offsetof(vnic_function_stats, max_bandwidth) == 16);
