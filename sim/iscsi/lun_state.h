// The logical units a simulated iSCSI function finds behind its sessions and
// how their SCSI answers go, for the pass-through 6/59: standard INQUIRY, the
// unit serial number page, READ CAPACITY (10) and (16), REPORT LUNS and
// WRITE (10). Every session of the function sees the same units.
//
//   vexo::sim::LunState& l = vexo::sim::lun_state(controller, 0);
//   l.luns[1].blocks = std::uint64_t{1} << 33;  // 4 TB: READ CAPACITY (10) overflows
//   l.reported_list_length = 65536;      // REPORT LUNS claims more than it sends
#pragma once

#include <cstdint>
#include <type_traits>

#include "sim/simulator.h"

namespace vexo::sim {

struct SimLun {
  u8 entry[8] = {};  // its REPORT LUNS entry
  std::uint64_t blocks = 0;
  u32 block_length = 512;
  u8 device_type = 0;
  char vendor[8] = {};
  char model[16] = {};
  char serial[64] = {};
};

inline constexpr size_t kSimLuns = 4;

struct LunState {
  SimLun luns[kSimLuns] = {};
  u32 lun_count = 0;
  // Entries 00 00 <n> 00 ... listed after the units above (no unit behind them).
  u32 extra_entries = 0;
  // The list length REPORT LUNS reports; 0xFFFFFFFF: the real one.
  u32 reported_list_length = 0xFFFFFFFFu;
  // The serial page's length byte; 0xFFFF: the serial's own length.
  u16 serial_length_byte = 0xFFFF;
  // The next n commands answer CHECK CONDITION.
  u32 check_conditions = 0;
  // The next n WRITE (10) commands answer CHECK CONDITION (other commands go).
  u32 write_check_conditions = 0;
  u32 blocks_written = 0;  // by WRITE (10), zeros or not
};
static_assert(std::is_trivially_copyable_v<LunState>);

// The units of iSCSI function `position`; two by default: LUN 0 of 2^22
// blocks of 512 bytes and LUN 256 (entry 00 01 ...) of 2^20 blocks of 4096.
LunState& lun_state(Controller& controller, size_t position);
LunState& lun_state(Command& command);

void register_lun_commands(Simulator& sim);

}  // namespace vexo::sim
