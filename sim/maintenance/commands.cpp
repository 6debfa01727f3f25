// One registration of every maintenance command: the flash and object rows
// and the log and dump rows, each (subsystem, opcode) once.
#include "sim/maintenance/command_rows.h"
#include "sim/maintenance/maintenance_firmware.h"

namespace vexo::sim {
namespace {

template <typename Visit>
void each_row(Visit visit) {
  for (const MaintenanceCommandRow& row : flash_command_rows()) visit(row);
  for (const MaintenanceCommandRow& row : log_command_rows()) visit(row);
}

}  // namespace

void register_maintenance_commands(Simulator& sim) {
  each_row([&](const MaintenanceCommandRow& row) { sim.on(row.subsystem, row.opcode, row.answer); });
}

Handler maintenance_command(u8 subsystem, u8 opcode) {
  Handler found = nullptr;
  each_row([&](const MaintenanceCommandRow& row) {
    if (!found && row.subsystem == subsystem && row.opcode == opcode) found = row.answer;
  });
  return found;
}

}  // namespace vexo::sim
