// Firmware records of data-center bridging: the DCBX configuration record in
// its read, answer and write forms (version 0 of 312 bytes, version 1 of 368
// with the QCN tail), the operating parameters, the DCBX MIB, the DCBX mode
// and the LLDP records. Little-endian, packed; shared by the library and the
// simulated adapter.
#pragma once

#include <cstddef>

#include "engine/hm.h"

inline constexpr size_t kDcbxPriorities = 8;
inline constexpr size_t kDcbxAppTlvs = 15;
// The group number of the strict-priority group "PG15".
inline constexpr u8 kDcbxStrictGroup = 15;

// Views of a DCBX read (byte 0 of the read request).
enum dcbx_view : u8 { DCBX_VIEW_ADMIN = 0, DCBX_VIEW_OPERATIONAL = 1, DCBX_VIEW_PEER = 2 };

// Bits of a feature flags word (PG, PFC, QCN and application alike).
inline constexpr u32 kFeatureEnabled = 1u << 0;  // operational mode in the operational view
inline constexpr u32 kFeatureAdvertise = 1u << 1;
inline constexpr u32 kFeatureWilling = 1u << 2;
inline constexpr u32 kFeatureSynced = 1u << 3;
inline constexpr u32 kFeatureNoOperationalMode = 1u << 30;
inline constexpr u32 kFeatureError = 1u << 31;

#pragma pack(push, 1)

// One application TLV entry.
struct dcbx_app_tlv {
  u16 protocol_id;
  u8 selector;  // 0 Ethernet type, 1 TCP port
  u8 in_use;    // 1 in use
  u32 oui;
  u8 priority[kDcbxPriorities];  // 1 when priority k carries the application
};

// The group of one priority; the three bytes after it are carried unchanged.
struct dcbx_priority_slot {
  u8 group;
  u8 carried[3];
};

// Bytes 4 to 311: the same in the answer and in the write request.
struct dcbx_cfg_body {
  u32 pg_flags;
  u32 pfc_flags;
  u32 qcn_state;  // version 1 only; 0 in a version-0 write
  u32 app_flags;
  u8 reserved20[4];
  u8 pg_bandwidth[kDcbxPriorities];  // percent, per priority group 0 to 7
  dcbx_priority_slot priority_group[kDcbxPriorities];
  u8 pfc_enabled[kDcbxPriorities];  // 1 when priority k uses PFC
  dcbx_app_tlv app[kDcbxAppTlvs];
};

// The QCN tail of version 1 (bytes 312 to 367).
struct dcbx_qcn_tail {
  u8 cnpv_bv;  // qcn_cnpv_bv
  u8 reserved313[3];
  u8 ready_bv;  // answer only
  u8 reserved317[51];
};

// Read request: zero but for the view.
struct dcbx_cfg_read {
  u8 view;
  u8 zero[311];
};
struct dcbx_cfg_read_v1 {
  u8 view;
  u8 zero[367];
};

// Read answer.
struct dcbx_cfg_params {
  u8 state;  // 1 = enabled
  u8 reserved1;
  u8 tlv_count;  // application TLVs in use
  u8 num_pg_supported;
  dcbx_cfg_body body;
};
struct dcbx_cfg_params_v1 {
  dcbx_cfg_params v0;
  dcbx_qcn_tail qcn;
};

// Write request.
struct dcbx_cfg_write {
  u8 state;  // bit 0 = enabled
  u8 tlv_count;
  u8 zero2;
  u8 zero3;
  dcbx_cfg_body body;
};
struct dcbx_cfg_write_v1 {
  dcbx_cfg_write v0;
  dcbx_qcn_tail qcn;  // only cnpv_bv is sent; the rest stays 0
};

// Operating parameters (subsystem 1, opcode 108, 2080 bytes).
inline constexpr size_t kOpgParamsBytes = 2080;
inline constexpr size_t kOpgDescriptorsAt = 16;
struct opg_params_request {
  u8 one;  // 1
  u8 reserved1[3];
  u8 link;  // port number & 63
  u8 reserved5[kOpgParamsBytes - 5];
};
struct opg_params_answer {
  u16 op_desc_cnt;
  u8 reserved2[kOpgDescriptorsAt - 2];
  u8 descriptors[kOpgParamsBytes - kOpgDescriptorsAt];
};
// Head of one descriptor; the next one starts `length` bytes further on.
struct opg_descriptor {
  u8 type;
  u8 reserved1;
  u16 length;
  u8 link;  // bits 0-5 link number, bits 6-7 link type
  u8 mode;  // bits 0-2
};

// DCBX MIB (subsystem 16, opcode 3): 60 bytes on Velkor, 108 elsewhere.
struct velkor_dcbx_mib {
  u8 reserved0[2];
  u8 operating_version;
  u8 max_version;
  u32 sequence_number;
  u32 ack_number;
  u32 peer_sequence_number;
  u32 peer_ack_number;
  u32 app_feature_sequence_number;
  u32 pg_feature_sequence_number;
  u32 pfc_feature_sequence_number;
  u32 tx_packet_count;
  u32 rx_packet_count;
  u8 reserved40[4];
  u32 num_packets_dropped;
  u8 reserved48[12];
};
struct dcbx_mib {
  u8 reserved0[2];
  u8 operating_version;
  u8 max_version;
  u32 sequence_number;
  u32 ack_number;
  u32 peer_sequence_number;
  u32 peer_ack_number;
  u8 reserved20[16];
  u32 app_feature_sequence_number;
  u32 pg_feature_sequence_number;
  u32 pfc_feature_sequence_number;
  u8 reserved48[16];
  u32 tx_packet_count;
  u32 rx_packet_count;
  u8 reserved72[4];
  u32 num_packets_dropped;
  u8 reserved80[28];
};

// DCBX mode (subsystem 16, opcodes 4 get / 5 set): the answer's byte 0 and the
// set request's byte 1 hold the mode code.
struct dcbx_mode_record {
  u8 answer_mode;
  u8 set_mode;
  u8 reserved2[2];
};
enum dcbx_mode_code : u8 { DCBX_MODE_CEE = 0, DCBX_MODE_CIN = 1, DCBX_MODE_AUTO_CEE = 2, DCBX_MODE_AUTO_IEEE = 3 };

// LLDP parameters (subsystem 15, opcode 1, 1576 bytes). The request's u32 at
// 0 names the view: 0 local, 1 peer.
inline constexpr size_t kLldpSwitches = 5;
struct lldp_params_request {
  u32 view;
  u8 zero[1572];
};
struct lldp_params {
  u8 tx_rx;          // bit 0 transmit, bit 1 receive
  u8 port_desc_tlv;  // bit 0
  u8 sys_name_tlv;   // bit 0
  u8 sys_desc_tlv;   // bit 0
  u8 sys_caps_tlv;   // bit 0
  u8 reserved5[3];
  char chassis_id[256];
  u32 chassis_id_subtype;
  char port_id[256];
  u32 port_id_subtype;
  u32 ttl;
  char system_name[256];
  char system_description[512];
  char port_description[256];
  u32 system_capabilities;
  u8 reserved1560[16];
};
// LLDP set (subsystem 15, opcode 2): bytes 0 to 4 as in the answer.
struct lldp_set_record {
  u8 switches[kLldpSwitches];
  u8 zero[3];
};
// LLDP statistics (subsystem 15, opcode 3, 12 words).
struct lldp_stats {
  u32 tx_packet_count;
  u32 rx_packet_count;
  u32 reserved2;
  u32 num_packets_dropped;
  u32 unrecognized_tlvs;
  u32 reserved5;
  u32 organizational_tlv_count;
  u32 reserved7[5];
};

#pragma pack(pop)

static_assert(sizeof(dcbx_app_tlv) == 16 && offsetof(dcbx_app_tlv, selector) == 2 &&
              offsetof(dcbx_app_tlv, in_use) == 3 && offsetof(dcbx_app_tlv, oui) == 4 &&
              offsetof(dcbx_app_tlv, priority) == 8);
static_assert(sizeof(dcbx_priority_slot) == 4);
static_assert(sizeof(dcbx_qcn_tail) == 56 && offsetof(dcbx_qcn_tail, ready_bv) == 4);
static_assert(sizeof(dcbx_cfg_read) == 312 && sizeof(dcbx_cfg_read_v1) == 368);
static_assert(sizeof(dcbx_cfg_params) == 312 && sizeof(dcbx_cfg_write) == 312);
static_assert(sizeof(dcbx_cfg_params_v1) == 368 && sizeof(dcbx_cfg_write_v1) == 368);
static_assert(offsetof(dcbx_cfg_params, state) == 0 && offsetof(dcbx_cfg_params, tlv_count) == 2 &&
              offsetof(dcbx_cfg_params, num_pg_supported) == 3);
static_assert(offsetof(dcbx_cfg_write, state) == 0 && offsetof(dcbx_cfg_write, tlv_count) == 1);
static_assert(offsetof(dcbx_cfg_params, body) + offsetof(dcbx_cfg_body, pg_flags) == 4 &&
              offsetof(dcbx_cfg_params, body) + offsetof(dcbx_cfg_body, pfc_flags) == 8 &&
              offsetof(dcbx_cfg_params, body) + offsetof(dcbx_cfg_body, qcn_state) == 12 &&
              offsetof(dcbx_cfg_params, body) + offsetof(dcbx_cfg_body, app_flags) == 16 &&
              offsetof(dcbx_cfg_params, body) + offsetof(dcbx_cfg_body, reserved20) == 20 &&
              offsetof(dcbx_cfg_params, body) + offsetof(dcbx_cfg_body, pg_bandwidth) == 24 &&
              offsetof(dcbx_cfg_params, body) + offsetof(dcbx_cfg_body, priority_group) == 32 &&
              offsetof(dcbx_cfg_params, body) + offsetof(dcbx_cfg_body, pfc_enabled) == 64 &&
              offsetof(dcbx_cfg_params, body) + offsetof(dcbx_cfg_body, app) == 72);
static_assert(offsetof(dcbx_cfg_write, body) == offsetof(dcbx_cfg_params, body));
static_assert(offsetof(dcbx_cfg_params_v1, qcn) == 312 && offsetof(dcbx_cfg_params_v1, qcn) + 4 == 316);
static_assert(offsetof(dcbx_cfg_write_v1, qcn) == 312);
static_assert(sizeof(opg_params_request) == kOpgParamsBytes && offsetof(opg_params_request, link) == 4);
static_assert(sizeof(opg_params_answer) == kOpgParamsBytes && offsetof(opg_params_answer, descriptors) == 16);
static_assert(sizeof(opg_descriptor) == 6 && offsetof(opg_descriptor, length) == 2 &&
              offsetof(opg_descriptor, link) == 4 && offsetof(opg_descriptor, mode) == 5);
static_assert(sizeof(velkor_dcbx_mib) == 60 && offsetof(velkor_dcbx_mib, operating_version) == 2 &&
              offsetof(velkor_dcbx_mib, max_version) == 3 && offsetof(velkor_dcbx_mib, sequence_number) == 4 &&
              offsetof(velkor_dcbx_mib, ack_number) == 8 && offsetof(velkor_dcbx_mib, peer_sequence_number) == 12 &&
              offsetof(velkor_dcbx_mib, peer_ack_number) == 16 &&
              offsetof(velkor_dcbx_mib, app_feature_sequence_number) == 20 &&
              offsetof(velkor_dcbx_mib, pg_feature_sequence_number) == 24 &&
              offsetof(velkor_dcbx_mib, pfc_feature_sequence_number) == 28 &&
              offsetof(velkor_dcbx_mib, tx_packet_count) == 32 && offsetof(velkor_dcbx_mib, rx_packet_count) == 36 &&
              offsetof(velkor_dcbx_mib, num_packets_dropped) == 44);
static_assert(sizeof(dcbx_mib) == 108 && offsetof(dcbx_mib, operating_version) == 2 &&
              offsetof(dcbx_mib, max_version) == 3 && offsetof(dcbx_mib, sequence_number) == 4 &&
              offsetof(dcbx_mib, ack_number) == 8 && offsetof(dcbx_mib, peer_sequence_number) == 12 &&
              offsetof(dcbx_mib, peer_ack_number) == 16 && offsetof(dcbx_mib, app_feature_sequence_number) == 36 &&
              offsetof(dcbx_mib, pg_feature_sequence_number) == 40 &&
              offsetof(dcbx_mib, pfc_feature_sequence_number) == 44 && offsetof(dcbx_mib, tx_packet_count) == 64 &&
              offsetof(dcbx_mib, rx_packet_count) == 68 && offsetof(dcbx_mib, num_packets_dropped) == 76);
static_assert(sizeof(dcbx_mode_record) == 4 && offsetof(dcbx_mode_record, set_mode) == 1);
static_assert(sizeof(lldp_params_request) == 1576);
static_assert(sizeof(lldp_params) == 1576 && offsetof(lldp_params, port_desc_tlv) == 1 &&
              offsetof(lldp_params, sys_name_tlv) == 2 && offsetof(lldp_params, sys_desc_tlv) == 3 &&
              offsetof(lldp_params, sys_caps_tlv) == 4 && offsetof(lldp_params, chassis_id) == 8 &&
              offsetof(lldp_params, chassis_id_subtype) == 264 && offsetof(lldp_params, port_id) == 268 &&
              offsetof(lldp_params, port_id_subtype) == 524 && offsetof(lldp_params, ttl) == 528 &&
              offsetof(lldp_params, system_name) == 532 && offsetof(lldp_params, system_description) == 788 &&
              offsetof(lldp_params, port_description) == 1300 && offsetof(lldp_params, system_capabilities) == 1556);
static_assert(sizeof(lldp_set_record) == 8);
static_assert(sizeof(lldp_stats) == 48 && offsetof(lldp_stats, rx_packet_count) == 4 &&
              offsetof(lldp_stats, num_packets_dropped) == 12 && offsetof(lldp_stats, unrecognized_tlvs) == 16 &&
              offsetof(lldp_stats, organizational_tlv_count) == 24);
