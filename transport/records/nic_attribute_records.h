// Firmware records of the NIC-function attributes kept outside the profile
// descriptors: a port's TX and RX flow control (subsystem 1, opcodes 37 and
// 205) and the switch settings of a NIC function, whose port forwarding mode
// says whether VEPA is on (opcodes 152 and 153). Little-endian, packed;
// shared by the library and the simulated adapter.
#pragma once

#include <cstddef>

#include "engine/hm.h"

#pragma pack(push, 1)

// Get flow control (opcode 37): the wrapper sends the record from byte 16 on,
// so the first 16 bytes are room for the request header.
struct common_flow_control {
  u8 header_room[16];
  u16 tx_flow_control;  // 1 = on
  u16 rx_flow_control;  // 1 = on
};

// Management flow control (opcode 205), read and write; the wrapper sends the
// record from byte 16 on (8 payload bytes).
struct mgmt_flow_control {
  u8 header_room[16];
  u8 pause;      // bits 0-3 TX (1 on, 0 off), bits 4-7 RX; a read answers here
  u8 operation;  // bits 0-4: kFlowControlRead, kFlowControlWrite or kFlowControlWriteNpar; bits 5-7 kept
  u8 reserved2;
  u8 link;  // bits 0-5 the physical port, bits 6-7 kept
  u8 reserved4[4];
};

inline constexpr u8 kFlowControlRead = 0;
inline constexpr u8 kFlowControlWrite = 8;
inline constexpr u8 kFlowControlWriteNpar = 11;
inline constexpr u8 kFlowControlOperationBits = 0x1F;
inline constexpr u8 kFlowControlLinkBits = 0x3F;

// Get switch configuration (opcode 152, 16 bytes): the request names the
// physical port in word 0, the answer carries the port forwarding mode there.
struct get_hsw_config {
  u16 port_or_mode;  // request: physical port; answer: bits 6-8 the forwarding mode
  u8 reserved2;
  u8 flags;  // kHswConfigFlag in a request
  u8 reserved4[12];
};

// Set switch configuration (opcode 153, 20 bytes).
struct set_hsw_config {
  u16 port;  // physical port
  u8 reserved2;
  u8 flags;  // kHswConfigFlag
  u16 mode;  // bits 6-8 the forwarding mode, other bits zero
  u8 reserved6[14];
};

inline constexpr u8 kHswConfigFlag = 0x80;
inline constexpr u16 kForwardingModeShift = 6;
inline constexpr u16 kForwardingModeMask = 0x7;
inline constexpr u16 kForwardingVepa = 3;
inline constexpr u16 kForwardingVeb = 2;

inline constexpr u16 forwarding_mode(u16 word) { return (word >> kForwardingModeShift) & kForwardingModeMask; }
inline constexpr u16 forwarding_word(u16 mode) {
  return static_cast<u16>((mode & kForwardingModeMask) << kForwardingModeShift);
}

#pragma pack(pop)

static_assert(sizeof(common_flow_control) == 20);
static_assert(offsetof(common_flow_control, tx_flow_control) == 16 && offsetof(common_flow_control, rx_flow_control) == 18);
static_assert(sizeof(mgmt_flow_control) == 24);
static_assert(offsetof(mgmt_flow_control, pause) == 16 && offsetof(mgmt_flow_control, operation) == 17 &&
              offsetof(mgmt_flow_control, link) == 19);
static_assert(sizeof(get_hsw_config) == 16 && offsetof(get_hsw_config, flags) == 3);
static_assert(sizeof(set_hsw_config) == 20 && offsetof(set_hsw_config, flags) == 3 && offsetof(set_hsw_config, mode) == 4);
