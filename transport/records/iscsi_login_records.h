// Records of the iSCSI logins, persistent targets and sessions that the
// library and the firmware exchange (firmware subsystem 6): the offered login
// values, the login and add-persistent-target request with its answer, one
// session and the list of active sessions. Little-endian; every byte not named
// stays 0 in a request.
#pragma once

#include <cstddef>

#include "engine/hm.h"

#pragma pack(push, 1)

// The connection part of the login values (bytes 20 to 599 of login_options);
// the login answer and the session record embed it on its own.
struct login_connection_options {
  u8 first;          // never set
  u8 header_digest;  // 1 CRC32C, 0 none
  u8 data_digest;    // 1 CRC32C, 0 none
  u8 reserved3;
  u32 max_recv_data_segment_length;
  u32 second_segment_length;  // not read by the library
  u32 tcp_mss;
  u32 tcp_window_size;
  u8 chap;  // 1 CHAP on
  u8 reserved21[3];
  u32 mutual_chap;  // 1 mutual CHAP
  char initiator_chap_name[256];
  u8 initiator_chap_secret[16];  // text or raw bytes, not terminated when full
  char target_chap_name[256];
  u8 target_chap_secret[16];
  u16 initiator_chap_name_length;
  u16 initiator_chap_secret_length;
  u16 target_chap_name_length;
  u16 target_chap_secret_length;
};
static_assert(sizeof(login_connection_options) == 580);

// The session part (bytes 0 to 19 of login_options).
struct login_session_options {
  u8 flags;  // bit 0 InitialR2T, 1 ImmediateData, 2 DataPDUInOrder, 3 DataSequenceInOrder
  u8 error_recovery_level;
  u8 reserved2[2];
  u32 first_burst_length;
  u32 max_burst_length;
  u16 max_connections;
  u16 max_outstanding_r2t;
  u16 default_time2wait;
  u16 default_time2retain;
};
static_assert(sizeof(login_session_options) == 20);

struct login_options {
  login_session_options session;
  login_connection_options connection;
};
static_assert(sizeof(login_options) == 600);
static_assert(offsetof(login_options, session.flags) == 0);
static_assert(offsetof(login_options, session.error_recovery_level) == 1);
static_assert(offsetof(login_options, session.first_burst_length) == 4);
static_assert(offsetof(login_options, session.max_burst_length) == 8);
static_assert(offsetof(login_options, session.max_connections) == 12);
static_assert(offsetof(login_options, session.max_outstanding_r2t) == 14);
static_assert(offsetof(login_options, session.default_time2wait) == 16);
static_assert(offsetof(login_options, session.default_time2retain) == 18);
static_assert(offsetof(login_options, connection.first) == 20);
static_assert(offsetof(login_options, connection.header_digest) == 21);
static_assert(offsetof(login_options, connection.data_digest) == 22);
static_assert(offsetof(login_options, connection.max_recv_data_segment_length) == 24);
static_assert(offsetof(login_options, connection.second_segment_length) == 28);
static_assert(offsetof(login_options, connection.tcp_mss) == 32);
static_assert(offsetof(login_options, connection.tcp_window_size) == 36);
static_assert(offsetof(login_options, connection.chap) == 40);
static_assert(offsetof(login_options, connection.mutual_chap) == 44);
static_assert(offsetof(login_options, connection.initiator_chap_name) == 48);
static_assert(offsetof(login_options, connection.initiator_chap_secret) == 304);
static_assert(offsetof(login_options, connection.target_chap_name) == 320);
static_assert(offsetof(login_options, connection.target_chap_secret) == 576);
static_assert(offsetof(login_options, connection.initiator_chap_name_length) == 592);
static_assert(offsetof(login_options, connection.initiator_chap_secret_length) == 594);
static_assert(offsetof(login_options, connection.target_chap_name_length) == 596);
static_assert(offsetof(login_options, connection.target_chap_secret_length) == 598);

inline constexpr u8 kLoginInitialR2T = 0x01;
inline constexpr u8 kLoginImmediateData = 0x02;
inline constexpr u8 kLoginDataPduInOrder = 0x04;
inline constexpr u8 kLoginDataSequenceInOrder = 0x08;

// Login (opcode 23) and add-persistent-target (opcode 27) request, 1,420 bytes.
struct target_params {
  char target_name[224];
  u16 always_24;
  u8 reserved226;
  u8 ip_type;  // 1 IPv4, 16 IPv6
  u8 address[16];
  u8 reserved244[4];
  u16 port;
  u8 reserved250[258];
  u32 flags;
  u8 reserved512[8];
  u32 eto;  // seconds; 0xFFFFFFFF not given
  u16 isid_qualifier;
  u8 reserved526[2];
  login_options options;
  char initiator_name[224];
  char initiator_alias[32];
  u8 reserved1384[14];
  u16 always_ffff_1398;
  u16 always_ffff_1400;
  u8 reserved1402[18];
};
static_assert(sizeof(target_params) == 1420);
static_assert(offsetof(target_params, target_name) == 0);
static_assert(offsetof(target_params, always_24) == 224);
static_assert(offsetof(target_params, ip_type) == 227);
static_assert(offsetof(target_params, address) == 228);
static_assert(offsetof(target_params, port) == 248);
static_assert(offsetof(target_params, flags) == 508);
static_assert(offsetof(target_params, eto) == 520);
static_assert(offsetof(target_params, isid_qualifier) == 524);
static_assert(offsetof(target_params, options) == 528);
static_assert(offsetof(target_params, initiator_name) == 1128);
static_assert(offsetof(target_params, initiator_alias) == 1352);
static_assert(offsetof(target_params, always_ffff_1398) == 1398);
static_assert(offsetof(target_params, always_ffff_1400) == 1400);

inline constexpr u32 kTargetLoginRequest = 0x01;   // set in every login request
inline constexpr u32 kTargetDiscovery = 0x10;      // SendTargets session
inline constexpr u32 kTargetNormal = 0x40;         // normal session
inline constexpr u32 kTargetBoot = 0x100;          // boot target
inline constexpr u32 kTargetEtoNotGiven = 0xFFFFFFFFu;

// The login answer, read from the request's bytes.
struct login_answer {
  u32 session_handle;
  u8 discovery_open;  // bit 0: a discovery session is open for SendTargets
  u8 open_failed;  // bit 0: the firmware could not open the session
  u8 reserved6[2];
  u32 connection_id;
  u8 reserved12[4];
  login_session_options session;
  login_connection_options connection;
};
static_assert(offsetof(login_answer, session_handle) == 0);
static_assert(offsetof(login_answer, discovery_open) == 4);
static_assert(offsetof(login_answer, open_failed) == 5);
static_assert(offsetof(login_answer, connection_id) == 8);
static_assert(offsetof(login_answer, session) == 16);
static_assert(offsetof(login_answer, connection) == 36);
static_assert(offsetof(login_answer, connection.header_digest) == 37);
static_assert(offsetof(login_answer, connection.data_digest) == 38);
static_assert(offsetof(login_answer, connection.max_recv_data_segment_length) == 40);
static_assert(offsetof(login_answer, connection.tcp_mss) == 48);
static_assert(offsetof(login_answer, connection.tcp_window_size) == 52);
static_assert(offsetof(login_answer, connection.chap) == 56);
static_assert(offsetof(login_answer, connection.mutual_chap) == 60);
static_assert(sizeof(login_answer) <= sizeof(target_params));

// One session (get-a-session, opcode 14), 1,164 bytes.
struct session_params {
  u32 session_handle;
  u32 state;  // SessionStatus bits
  u8 isid[6];  // bytes 4 and 5 (record bytes 12, 13): the qualifier, high byte first
  u16 tsih;
  u32 flags;  // bit 0 not persistent, bit 8 boot session
  u16 connection_count;
  u8 reserved22[2];
  char target_name[224];
  char initiator_name[224];
  login_session_options session;
  u32 connection_id;
  u32 connection_flags;  // bit 0 logged in, bit 2 redirected
  u16 source_port;
  u16 destination_port;
  u16 redirected_port;
  u16 cid;
  u8 reserved508[7];
  u8 source_ip_type;
  u8 source_address[16];
  u8 reserved532[7];
  u8 destination_ip_type;
  u8 destination_address[16];
  u8 reserved556[7];
  u8 redirected_ip_type;
  u8 redirected_address[16];
  u8 reserved580[4];
  login_connection_options connection;
};
static_assert(sizeof(session_params) == 1164);
static_assert(offsetof(session_params, state) == 4);
static_assert(offsetof(session_params, isid) == 8);
static_assert(offsetof(session_params, tsih) == 14);
static_assert(offsetof(session_params, flags) == 16);
static_assert(offsetof(session_params, connection_count) == 20);
static_assert(offsetof(session_params, target_name) == 24);
static_assert(offsetof(session_params, initiator_name) == 248);
static_assert(offsetof(session_params, session) == 472);
static_assert(offsetof(session_params, connection_id) == 492);
static_assert(offsetof(session_params, connection_flags) == 496);
static_assert(offsetof(session_params, source_port) == 500);
static_assert(offsetof(session_params, destination_port) == 502);
static_assert(offsetof(session_params, redirected_port) == 504);
static_assert(offsetof(session_params, cid) == 506);
static_assert(offsetof(session_params, source_ip_type) == 515);
static_assert(offsetof(session_params, source_address) == 516);
static_assert(offsetof(session_params, destination_ip_type) == 539);
static_assert(offsetof(session_params, destination_address) == 540);
static_assert(offsetof(session_params, redirected_ip_type) == 563);
static_assert(offsetof(session_params, redirected_address) == 564);
static_assert(offsetof(session_params, connection) == 584);
static_assert(offsetof(session_params, connection.header_digest) == 585);
static_assert(offsetof(session_params, connection.data_digest) == 586);
static_assert(offsetof(session_params, connection.chap) == 604);
static_assert(offsetof(session_params, connection.mutual_chap) == 608);
static_assert(offsetof(session_params, connection.initiator_chap_name) == 612);
static_assert(offsetof(session_params, connection.initiator_chap_secret) == 868);
static_assert(offsetof(session_params, connection.target_chap_name) == 884);
static_assert(offsetof(session_params, connection.target_chap_secret) == 1140);
static_assert(offsetof(session_params, connection.initiator_chap_name_length) == 1156);
static_assert(offsetof(session_params, connection.target_chap_secret_length) == 1162);

inline constexpr u32 kSessionNotPersistent = 0x01;
inline constexpr u32 kSessionBoot = 0x100;

// The active session list (opcode 29): u32 count at 0, handle i at 8 + 4 i.
struct active_session_list_head {
  u32 count;  // request: 0xC0
  u8 reserved4[4];
};
static_assert(sizeof(active_session_list_head) == 8);
inline constexpr u32 kActiveSessionRequest = 0xC0;
inline constexpr u32 kActiveSessionListBytes = 64000;

// The configuration signature (subsystem 1, opcodes 78 and 79), 132 bytes.
struct config_signature {
  u32 signature;  // 3: the saved initiator configuration is the library's own
  u8 reserved4[128];
};
static_assert(sizeof(config_signature) == 132);
inline constexpr u32 kOwnConfigSignature = 3;

#pragma pack(pop)
