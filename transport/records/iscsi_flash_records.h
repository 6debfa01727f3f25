// The iSCSI regions of the adapter's flash, shared by the library and the
// simulated firmware: the region header with its area of type-length-value
// entries (TLVs), the TLV types, and the boot-target record that the boot code
// reads. Regions are firmware objects read and written with the common object
// commands (maintenance_records.h). Little-endian, packed.
#pragma once

#include <cstddef>

#include "engine/hm.h"

#pragma pack(push, 1)

// Region object names: the function's port number in hexadecimal, the region.
inline constexpr char kIscsiRegionName[] = "/iscsidata/Port%x/Instance0/Region%d";
inline constexpr u32 kInitiatorChapRegion = 2;  // initiator CHAP name and secret (mutual CHAP)
inline constexpr u32 kBootTargetRegion = 3;     // the boot target

// The head of a region; `length` bytes of TLVs follow it. Words 0, 2 and 3
// belong to the boot code and are written back as they were read.
struct iscsi_region {
  u32 word0;
  i32 length;  // bytes of the TLV area
  u32 word2;
  u32 word3;
};
static_assert(sizeof(iscsi_region) == 16);
static_assert(offsetof(iscsi_region, length) == 4 && offsetof(iscsi_region, word2) == 8 &&
              offsetof(iscsi_region, word3) == 12);

// One entry of the area: type, length, then `length` value bytes; the next
// entry follows at once.
struct iscsi_tlv {
  u8 type;
  u16 length;
};
static_assert(sizeof(iscsi_tlv) == 3);
static_assert(offsetof(iscsi_tlv, length) == 1);

inline constexpr u8 kTlvInitiatorChapName = 2;    // region 2
inline constexpr u8 kTlvInitiatorChapSecret = 3;  // region 2
inline constexpr u8 kTlvBootTarget = 3;           // region 3
inline constexpr u8 kTlvBootTargetOther = 4;      // region 3; never written, removed with the others
inline constexpr u8 kTlvPad = 255;                // last; makes the area a multiple of 4
// The byte before the name or secret in a CHAP TLV's value.
inline constexpr u8 kChapValueMark = 3;

// The fixed part of a boot-target record. The address, the target name, the
// target's CHAP name and secret, the initiator's two lengths, name and secret
// follow it; `size` counts the whole record with these first three bytes. In
// a region the record is followed by three zero bytes (3 + size in all).
struct boot_target_tlv {
  u8 type;   // kTlvBootTarget
  u16 size;  // the whole record
  u8 constant3;  // 3, 1, 1, 0, 1: the boot code's own
  u8 constant4;
  u8 constant5;
  u8 constant6;
  u8 constant7;
  u8 reserved8[8];
  u8 authentication;   // 0 CHAP off, 1 one-way, 2 mutual
  u16 isid_qualifier;  // the ISID's bytes 4 and 5 as one number
  u8 header_digest;
  u8 data_digest;
  u16 target_port;
  u8 address_type;  // 0 IPv4, 1 IPv6
  u8 name_length;
  u8 target_chap_name_length;
  u8 target_chap_secret_length;
};
static_assert(sizeof(boot_target_tlv) == 27);
static_assert(offsetof(boot_target_tlv, size) == 1 && offsetof(boot_target_tlv, constant3) == 3 &&
              offsetof(boot_target_tlv, constant7) == 7 && offsetof(boot_target_tlv, reserved8) == 8 &&
              offsetof(boot_target_tlv, authentication) == 16 && offsetof(boot_target_tlv, isid_qualifier) == 17 &&
              offsetof(boot_target_tlv, header_digest) == 19 && offsetof(boot_target_tlv, data_digest) == 20 &&
              offsetof(boot_target_tlv, target_port) == 21 && offsetof(boot_target_tlv, address_type) == 23 &&
              offsetof(boot_target_tlv, name_length) == 24 && offsetof(boot_target_tlv, target_chap_name_length) == 25 &&
              offsetof(boot_target_tlv, target_chap_secret_length) == 26);
// Bytes of a boot-target record beyond its variable parts: the fixed part and
// the initiator's two length bytes.
inline constexpr u32 kBootTargetFixedBytes = sizeof(boot_target_tlv) + 2;
static_assert(kBootTargetFixedBytes == 29);
inline constexpr u8 kBootAuthNone = 0;
inline constexpr u8 kBootAuthOneWay = 1;
inline constexpr u8 kBootAuthMutual = 2;
inline constexpr u8 kBootAddressIpv4 = 0;
inline constexpr u8 kBootAddressIpv6 = 1;
// Bit of a session's flags that makes its type-4 boot TLV (beside bit 8,
// kSessionBoot, for type 3).
inline constexpr u32 kSessionBootOther = 0x400;
// Zero bytes after a boot-target record in a region.
inline constexpr u32 kBootTargetTail = 3;

#pragma pack(pop)
