// The rows of the maintenance commands, by concern: the flash and object
// commands of the firmware update (flash_commands.cpp) and the logs and dumps
// (log_commands.cpp), and what their handlers share. register_maintenance_commands
// installs both.
#pragma once

#include <span>

#include "sim/simulator.h"

namespace vexo::sim {

struct MaintenanceCommandRow {
  u8 subsystem;
  u8 opcode;
  void (*answer)(Command&);
};

// Firmware status of a request too short for its record.
inline constexpr u8 kMalformed = 3;

// The request's record, or none (status kMalformed) when it is too short.
template <typename Record>
Record* record_of(Command& c) {
  if (c.payload.size() < sizeof(Record)) {
    c.status = kMalformed;
    return nullptr;
  }
  return reinterpret_cast<Record*>(c.payload.data());
}

std::span<const MaintenanceCommandRow> flash_command_rows();
std::span<const MaintenanceCommandRow> log_command_rows();

}  // namespace vexo::sim
