// The statistics records of an iSCSI function, little-endian: the initiator
// instance statistics (firmware subsystem 6, opcode 46, 264 bytes), the
// initiator login statistics (6/47, 520 bytes), the session attributes in
// batches (6/48, a 64,000-byte buffer) and the node attributes (firmware
// subsystem 2, opcode 30, 760 bytes). Bytes not named are not interpreted.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/hm.h"

#pragma pack(push, 1)

struct initiator_instance_stats {
  u8 reserved0[8];
  u32 session_count;
  u32 session_failure_count;
  u32 last_session_failure_type;  // 0 other, 1 digest, 2 connection time-out, 3 format
  char last_session_remote_node_name[224];
  u32 session_digest_errors;
  u32 session_connection_timeouts;
  u32 session_format_errors;
  u8 reserved256[8];
};
static_assert(sizeof(initiator_instance_stats) == 264);
static_assert(offsetof(initiator_instance_stats, session_count) == 8);
static_assert(offsetof(initiator_instance_stats, session_failure_count) == 12);
static_assert(offsetof(initiator_instance_stats, last_session_failure_type) == 16);
static_assert(offsetof(initiator_instance_stats, last_session_remote_node_name) == 20);
static_assert(offsetof(initiator_instance_stats, session_digest_errors) == 244);
static_assert(offsetof(initiator_instance_stats, session_connection_timeouts) == 248);
static_assert(offsetof(initiator_instance_stats, session_format_errors) == 252);

struct initiator_login_stats {
  u8 reserved0[224];
  u32 login_failures;
  u32 last_failure_time;
  u32 last_failure_type;  // 0 to 6, see the login statistics handler
  char last_target_failure_name[224];
  u8 reserved460[7];
  u8 last_target_failure_ip_type;  // 0 none, bits 0-2 IPv4, otherwise IPv6
  u8 last_target_failure_address[16];
  u8 reserved484[4];
  u32 login_accept_responses;
  u32 login_other_fail_responses;
  u32 login_redirect_responses;
  u32 login_auth_fail_responses;
  u32 login_auth_fails;
  u32 login_negotiation_fails;
  u32 logout_normals;
  u32 logout_others;
};
static_assert(sizeof(initiator_login_stats) == 520);
static_assert(offsetof(initiator_login_stats, login_failures) == 224);
static_assert(offsetof(initiator_login_stats, last_failure_time) == 228);
static_assert(offsetof(initiator_login_stats, last_failure_type) == 232);
static_assert(offsetof(initiator_login_stats, last_target_failure_name) == 236);
static_assert(offsetof(initiator_login_stats, last_target_failure_ip_type) == 467);
static_assert(offsetof(initiator_login_stats, last_target_failure_address) == 468);
static_assert(offsetof(initiator_login_stats, login_accept_responses) == 488);
static_assert(offsetof(initiator_login_stats, login_other_fail_responses) == 492);
static_assert(offsetof(initiator_login_stats, login_redirect_responses) == 496);
static_assert(offsetof(initiator_login_stats, login_auth_fail_responses) == 500);
static_assert(offsetof(initiator_login_stats, login_auth_fails) == 504);
static_assert(offsetof(initiator_login_stats, login_negotiation_fails) == 508);
static_assert(offsetof(initiator_login_stats, logout_normals) == 512);
static_assert(offsetof(initiator_login_stats, logout_others) == 516);

// Session attributes: the request names the sessions (handles as u32 from
// byte 8), the answer overwrites it with one entry per session from byte 8.
inline constexpr u32 kSessionAttribsMagic = 0xA1B2C3D4u;
inline constexpr u32 kSessionAttribsBufferBytes = 64000;
// Handles of one request: the next would pass the buffer at 1,284 bytes each.
inline constexpr u32 kSessionAttribsBatch = 50;

struct session_attribs_head {
  u32 magic;  // kSessionAttribsMagic in the request
  u32 count;  // handles in the request, entries in the answer
};
static_assert(sizeof(session_attribs_head) == 8);
static_assert(offsetof(session_attribs_head, magic) == 0);
static_assert(offsetof(session_attribs_head, count) == 4);

struct session_attribs_entry {
  u32 session_handle;
  u32 direction;
  u8 reserved8[32];
  char target_alias[32];
  u32 command_pdus;
  u32 response_pdus;
  uint64_t tx_data_octets;  // shown: its low 32 bits
  uint64_t rx_data_octets;
  u32 digest_errors;
  u32 connection_timeout_errors;
  u8 reserved104[1172];
};
static_assert(sizeof(session_attribs_entry) == 1276);
static_assert(offsetof(session_attribs_entry, session_handle) == 0);
static_assert(offsetof(session_attribs_entry, direction) == 4);
static_assert(offsetof(session_attribs_entry, target_alias) == 40);
static_assert(offsetof(session_attribs_entry, command_pdus) == 72);
static_assert(offsetof(session_attribs_entry, response_pdus) == 76);
static_assert(offsetof(session_attribs_entry, tx_data_octets) == 80);
static_assert(offsetof(session_attribs_entry, rx_data_octets) == 88);
static_assert(offsetof(session_attribs_entry, digest_errors) == 96);
static_assert(offsetof(session_attribs_entry, connection_timeout_errors) == 100);
// Entries one answer can hold: the count the firmware gives is held to it.
inline constexpr u32 kSessionAttribsRoom =
    (kSessionAttribsBufferBytes - sizeof(session_attribs_head)) / sizeof(session_attribs_entry);
static_assert(kSessionAttribsRoom == kSessionAttribsBatch);
static_assert(sizeof(session_attribs_head) + kSessionAttribsBatch * sizeof(u32) <= kSessionAttribsBufferBytes);

struct node_attribs {
  u32 node_count;
  u8 reserved4[8];
  int16_t node_roles;
  int16_t portal_count;
  u8 reserved16[708];
  u32 port_row_status;
  u8 portal_role;
  u8 portal_protocol;
  u8 reserved730[2];
  u16 portal_tag;
  u8 reserved734[26];
};
static_assert(sizeof(node_attribs) == 760);
static_assert(offsetof(node_attribs, node_count) == 0);
static_assert(offsetof(node_attribs, node_roles) == 12);
static_assert(offsetof(node_attribs, portal_count) == 14);
static_assert(offsetof(node_attribs, port_row_status) == 724);
static_assert(offsetof(node_attribs, portal_role) == 728);
static_assert(offsetof(node_attribs, portal_protocol) == 729);
static_assert(offsetof(node_attribs, portal_tag) == 732);

#pragma pack(pop)
