// What the port area's command handlers share: the record of a command and
// the check of the port it names. Both answer a malformed command with
// firmware status 3.
#pragma once

#include "sim/port/port_firmware.h"
#include "sim/simulator.h"

// Only the port area's handlers include this; other areas keep their own.
namespace vexo::sim::port_area {

inline constexpr u8 kPortMalformed = 3;

// The record of a command, or none (malformed) when the payload is not its size.
template <typename Record>
Record* record_of(Command& c) {
  if (c.payload.size() != sizeof(Record)) {
    c.status = kPortMalformed;
    return nullptr;
  }
  return reinterpret_cast<Record*>(c.payload.data());
}

// Whether the controller has the port a command names (if not: malformed).
inline bool has_port(Command& c, u32 port) {
  if (port < kSimPorts && port < static_cast<u32>(c.controller.ports)) return true;
  c.status = kPortMalformed;
  return false;
}

}  // namespace vexo::sim::port_area
