// Records of SendTargets discovery (firmware subsystem 6, opcodes 33 and 34)
// and the firmware configuration's target counts (subsystem 1, opcode 58).
// Request and answer share one 64,000-byte buffer; the answer is a u32 target
// count followed by variable target records. Little-endian.
#pragma once

#include <cstddef>

#include "engine/hm.h"
#include "transport/records/firmware_config_records.h"

#pragma pack(push, 1)

inline constexpr size_t kSendTargetsBufferSize = 64000;
inline constexpr u32 kSendTargetsFirst = 1;
inline constexpr u32 kSendTargetsContinue = 2;

// SendTargets (opcode 33): the discovery session's handle and the text key.
struct sendtargets_request {
  u32 session_handle;
  u32 kind;  // kSendTargetsFirst
  char text[256];
};
static_assert(sizeof(sendtargets_request) == 264);
static_assert(offsetof(sendtargets_request, kind) == 4);
static_assert(offsetof(sendtargets_request, text) == 8);

// Continuation (opcode 34): how many targets came and how many are wanted.
struct sendtargets_continuation {
  u16 received;
  u16 wanted;
  u32 kind;  // kSendTargetsContinue
  char zero[256];
};
static_assert(sizeof(sendtargets_continuation) == 264);
static_assert(offsetof(sendtargets_continuation, wanted) == 2);
static_assert(offsetof(sendtargets_continuation, kind) == 4);

// One address of a target record.
struct sendtargets_address {
  u8 reserved0[3];
  u8 ip_type;  // 0: none; bits 0-2: IPv4; otherwise IPv6
  u8 address[16];
  u8 reserved20[4];
  u16 port;
  u8 reserved26[2];
  u32 group_tag;
};
static_assert(sizeof(sendtargets_address) == 32);
static_assert(offsetof(sendtargets_address, ip_type) == 3);
static_assert(offsetof(sendtargets_address, address) == 4);
static_assert(offsetof(sendtargets_address, port) == 24);
static_assert(offsetof(sendtargets_address, group_tag) == 28);

// The head of a target record; max(address_count, 1) addresses follow.
struct sendtargets_target {
  u32 address_count;
  char name[224];
};
static_assert(sizeof(sendtargets_target) == 228);
static_assert(offsetof(sendtargets_target, name) == 4);

inline constexpr size_t kSendTargetsAnswerHead = sizeof(u32);  // the target count

#pragma pack(pop)
