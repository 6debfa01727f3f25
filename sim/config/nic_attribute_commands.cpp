// Firmware answers to the flow-control and switch-configuration commands
// (transport/records/nic_attribute_records.h).
#include <cstring>

#include "sim/config/nic_attribute_firmware.h"

namespace vexo::sim {
namespace {

// Answers flow control per port and switch settings per function, each from its own stored state.
// A handler checks the payload size, then support or port, and only then reads or writes that
// state. A failed check sets the status and ends the command. Writes through opcode 205 are
// visible through opcode 37, since both use the same port entry.
constexpr u8 kMalformed = 3;
constexpr u8 kNotSupported = 66;
constexpr size_t kHeaderRoom = 16;  // the AT16 records carry room for the header

// The payload read as the record's bytes after its header room, or none (malformed).
template <typename Record>
bool payload_of(Command& c, Record& r, size_t skip) {
  // The size must match exactly. A record of 24 bytes with 16 of header room, for example, needs a
  // payload of 8, which lands at offset 16 behind zeros.
  if (c.payload.size() != sizeof r - skip) {
    c.status = kMalformed;
    return false;
  }
  std::memset(&r, 0, sizeof r);
  std::memcpy(reinterpret_cast<u8*>(&r) + skip, c.payload.data(), c.payload.size());
  return true;
}
// Reverse of payload_of, with the same skip. It checks no size itself, so call it only after
// payload_of has accepted the payload.
template <typename Record>
void answer(Command& c, const Record& r, size_t skip) {
  std::memcpy(c.payload.data(), reinterpret_cast<const u8*>(&r) + skip, sizeof r - skip);
}

// Sets the status itself on failure, so callers only need to return.
bool known_port(Command& c, u32 port) {
  if (port < static_cast<u32>(c.controller.ports)) return true;
  c.status = kMalformed;
  return false;
}

void get_flow_control(Command& c) {
  common_flow_control r;
  if (!payload_of(c, r, kHeaderRoom) || !known_port(c, c.port_number)) return;
  const FlowControlFirmware& f = flow_control(c.controller, c.port_number);
  r.tx_flow_control = f.tx;
  r.rx_flow_control = f.rx;
  answer(c, r, kHeaderRoom);
}

void manage_flow_control(Command& c) {
  mgmt_flow_control r;
  if (!payload_of(c, r, kHeaderRoom)) return;
  const u8 port = r.link & kFlowControlLinkBits;
  if (!known_port(c, port)) return;
  FlowControlFirmware& f = flow_control(c.controller, port);
  const u8 operation = r.operation & kFlowControlOperationBits;
  if (operation == kFlowControlRead) {
    // Transmit sits in the low four bits and receive in the high four: tx 1 and rx 0 give 0x01, tx
    // 0 and rx 1 give 0x10. The write branch splits it the same way.
    r.pause = static_cast<u8>((f.tx & 0xF) | ((f.rx & 0xF) << 4));
    answer(c, r, kHeaderRoom);
  } else if (operation == kFlowControlWrite || operation == kFlowControlWriteNpar) {
    f.writes.push_back(r);
    f.tx = r.pause & 0xF;
    f.rx = r.pause >> 4;
  } else {
    c.status = kMalformed;
  }
}

void get_switch(Command& c) {
  get_hsw_config r;
  if (!payload_of(c, r, 0)) return;
  SwitchFirmware& s = switch_settings(c.function);
  if (!s.supported) {
    c.status = kNotSupported;
    return;
  }
  if (r.flags != kHswConfigFlag || !known_port(c, r.port_or_mode)) {
    c.status = kMalformed;
    return;
  }
  // The request carries the port in the field that returns the mode, so the record is cleared
  // before it is reused.
  r = {};
  r.port_or_mode = forwarding_word(s.mode);
  answer(c, r, 0);
}

void set_switch(Command& c) {
  set_hsw_config r;
  if (!payload_of(c, r, 0)) return;
  SwitchFirmware& s = switch_settings(c.function);
  if (!s.supported) {
    c.status = kNotSupported;
    return;
  }
  // The port is only checked for range; the mode is stored for the addressed function, not for
  // that port.
  if (r.flags != kHswConfigFlag || !known_port(c, r.port)) {
    c.status = kMalformed;
    return;
  }
  s.writes.push_back(r);
  s.mode = forwarding_mode(r.mode);
}

// Checks the length and counts the call per controller; the payload's contents are not read.
void set_switch_type(Command& c) {
  if (c.payload.size() != 8) {
    c.status = kMalformed;
    return;
  }
  ++switch_type(c.controller).sets;
}

}  // namespace

void register_nic_attribute_commands(Simulator& sim) {
  sim.on(1, 37, get_flow_control);
  sim.on(1, 205, manage_flow_control);
  sim.on(1, 152, get_switch);
  sim.on(1, 153, set_switch);
  sim.on(1, 124, set_switch_type);
}

}  // namespace vexo::sim
