// Firmware configuration (subsystem 1, opcode 58, 156 bytes): read by the
// firmware update (the ASIC revision), the iSCSI discovery (the target
// counts), the profiles and the ports (the
// function capabilities; bit 6: the adapter is managed elsewhere and the DCBX
// state is not shown).
#pragma once

#include <cstddef>

#include "engine/hm.h"

#pragma pack(push, 1)
// Firmware configuration (opcode 58 of subsystem 1).
struct fw_config_record {
  u8 reserved0[4];
  u8 asic_revision;
  u8 reserved5[7];
  u32 function_mode;
  u8 reserved16[16];
  u32 target_count_a;  // the two target counts whose sum is the most targets
  u8 reserved36[48];   // the firmware reports
  u32 target_count_b;
  u8 reserved88[32];
  u32 function_caps;
  u8 reserved124[32];
};
static_assert(sizeof(fw_config_record) == 156);
static_assert(offsetof(fw_config_record, asic_revision) == 4 && offsetof(fw_config_record, function_mode) == 12 &&
              offsetof(fw_config_record, target_count_a) == 32 && offsetof(fw_config_record, target_count_b) == 84 &&
              offsetof(fw_config_record, function_caps) == 120);
#pragma pack(pop)
