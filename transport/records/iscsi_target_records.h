// Records of the iSCSI targets and sessions beyond the login itself (firmware
// subsystems 2 and 6): the removal of a persistent target, the boot mark and
// logout of a session, the session configuration with its extended time-out,
// the firmware's target table and one target with its portal groups, and the
// discovery parameters. Little-endian; every byte not named stays 0 in a
// request.
#pragma once

#include <cstddef>
#include <cstring>
#include <optional>
#include <span>

#include "engine/hm.h"

#pragma pack(push, 1)

// Delete-persistent-target (opcode 28), 480 bytes.
struct del_persistent_target {
  char target_name[224];
  u16 always_24;
  u8 reserved226;
  u8 ip_type;  // 1 IPv4, 16 IPv6
  u8 address[16];
  u8 reserved244[4];
  u16 port;
  u8 reserved250[2];
  u32 isid_qualifier;  // the qualifier | kQualifierGiven
  char initiator_name[224];
};
static_assert(sizeof(del_persistent_target) == 480);
static_assert(offsetof(del_persistent_target, always_24) == 224);
static_assert(offsetof(del_persistent_target, ip_type) == 227);
static_assert(offsetof(del_persistent_target, address) == 228);
static_assert(offsetof(del_persistent_target, port) == 248);
static_assert(offsetof(del_persistent_target, isid_qualifier) == 252);
static_assert(offsetof(del_persistent_target, initiator_name) == 256);
inline constexpr u32 kQualifierGiven = 0x80000000u;

// Boot mark of a session (opcode 53), 528 bytes.
struct boot_target_params {
  u32 session_handle;
  u32 flags;  // the session's flags word, bit 8 the boot mark
  u8 reserved8[520];
};
static_assert(sizeof(boot_target_params) == 528);
static_assert(offsetof(boot_target_params, flags) == 4);

// Logout (opcode 24), 4 bytes.
struct logout_params {
  u32 session_handle;
};
static_assert(sizeof(logout_params) == 4);

// Session configuration as read (opcode 16), 276 bytes.
struct session_conf {
  u32 session_handle;
  u32 eto;  // seconds
  u8 carried8;
  u8 reserved9[3];
  u32 carried12;
  u8 reserved16[224];
  u32 carried240[9];
};
static_assert(sizeof(session_conf) == 276);
static_assert(offsetof(session_conf, eto) == 4);
static_assert(offsetof(session_conf, carried8) == 8);
static_assert(offsetof(session_conf, carried12) == 12);
static_assert(offsetof(session_conf, carried240) == 240);

// Session configuration as set (opcode 17), 280 bytes.
struct session_conf_set {
  u32 session_handle;
  u32 always_1;
  u32 eto;
  u8 carried8;
  u8 reserved13[3];
  u32 carried12;
  u8 reserved20[224];
  u32 carried240[9];
};
static_assert(sizeof(session_conf_set) == 280);
static_assert(offsetof(session_conf_set, always_1) == 4);
static_assert(offsetof(session_conf_set, eto) == 8);
static_assert(offsetof(session_conf_set, carried8) == 12);
static_assert(offsetof(session_conf_set, carried12) == 16);
static_assert(offsetof(session_conf_set, carried240) == 244);

// Discovery parameters (subsystem 2, opcodes 28 and 29), 888 bytes.
// One iSNS server entry of the discovery parameters, 28 bytes.
struct isns_server_entry {
  u8 reserved0[3];
  u8 ip_type;  // 1 IPv4, 16 IPv6 as written; read as a SendTargets address type
  u8 address[16];
  u8 reserved20[4];
  u16 port;
  u8 reserved26[2];
};
static_assert(sizeof(isns_server_entry) == 28);
static_assert(offsetof(isns_server_entry, ip_type) == 3);
static_assert(offsetof(isns_server_entry, address) == 4);
static_assert(offsetof(isns_server_entry, port) == 24);

inline constexpr size_t kIsnsServerEntries = 4;
struct discovery_params {
  u8 reserved0[544];
  u32 flags;  // bit 0 iSNS enabled (the low 16 bits are the flags)
  char initiator_name[224];
  u32 server_count;
  isns_server_entry servers[kIsnsServerEntries];
};
static_assert(sizeof(discovery_params) == 888);
static_assert(offsetof(discovery_params, flags) == 544);
static_assert(offsetof(discovery_params, initiator_name) == 548);
static_assert(offsetof(discovery_params, server_count) == 772);
static_assert(offsetof(discovery_params, servers) == 776);
inline constexpr u32 kDiscoveryIsnsEnabled = 0x01;
inline constexpr u32 kDiscoveryServerConfigured = 0x10;
inline constexpr u32 kDiscoveryServerFromDhcp = 0x40;

#pragma pack(pop)

// The target-id list (opcode 30): request u32 kind at 0 (0 static and
// persistent, 1 discovered) and u32 flags at 4; answer u32 count at 0 and the
// id of target i as the u32 at 4 + 8 i.
inline constexpr size_t kTargetIdListBytes = 64000;
inline constexpr u32 kTargetIdListFlags = 0x0E;
inline constexpr size_t kTargetIdFirst = 4;
inline constexpr size_t kTargetIdStride = 8;

// One target (opcode 32): its size is asked first with a zeroed 816-byte
// request holding the id. Portal groups and their portals lie at strides that
// overlap (a group every 552 bytes, a portal every 548 bytes inside it), so the
// record is read field by field with explicit bounds, never as an array.
namespace target_record {
inline constexpr size_t kSizeQueryBytes = 816;
inline constexpr size_t kName = 4, kNameBytes = 224;
inline constexpr size_t kAlias = 228, kAliasBytes = 32;
inline constexpr size_t kGroupCount = 260;
inline constexpr size_t kGroupStride = 552, kPortalStride = 548;
inline constexpr size_t kGroupTag = 264, kGroupPortals = 266;  // + 552 g
inline constexpr size_t kPortalIpType = 271, kPortalAddress = 272, kPortalPort = 292;  // + 552 g + 548 p
inline constexpr size_t kPortalEnd = kPortalPort + 2;

// The u16 / u32 at `at` when the record holds it.
inline std::optional<u32> word(std::span<const u8> record, size_t at, size_t width) {
  if (at > record.size() || record.size() - at < width) return std::nullopt;
  u32 v = 0;
  std::memcpy(&v, record.data() + at, width);
  return v;
}
struct Portal {
  u8 ip_type;
  u8 address[16];
  u16 port;
};
// Portal p of group g, when the record holds all of it.
inline std::optional<Portal> portal(std::span<const u8> record, size_t g, size_t p) {
  const size_t base = kGroupStride * g + kPortalStride * p;
  if (base + kPortalEnd > record.size()) return std::nullopt;
  Portal out{};
  out.ip_type = record[base + kPortalIpType];
  std::memcpy(out.address, record.data() + base + kPortalAddress, sizeof out.address);
  std::memcpy(&out.port, record.data() + base + kPortalPort, sizeof out.port);
  return out;
}
}  // namespace target_record
