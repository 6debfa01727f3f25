// The initiator name record of an iSCSI function (firmware subsystem 6, read
// with opcode 6, written with opcode 7), 260 bytes, little-endian.
#pragma once

#include <cstddef>

#include "engine/hm.h"

#pragma pack(push, 1)

struct initiator_name_params {
  u16 flags;  // bit 0 cleared in every request
  u8 reserved2[2];
  char name[224];
  char alias[32];
};
static_assert(sizeof(initiator_name_params) == 260);
static_assert(offsetof(initiator_name_params, name) == 4);
static_assert(offsetof(initiator_name_params, alias) == 228);

#pragma pack(pop)
