// The firmware's logs and dumps, per controller: core-dump properties and
// segments (11/21 to 11/24, the CLI text through 11/24 component 3), the
// extended trace (1/125 to 1/130), FAT data (1/68), the event log (2/62,
// 2/63) and FRU VPD (19/3). The flash store, with the configuration erase of
// the flash command 1/7, is MaintenanceFirmware (maintenance_firmware.h); the
// factory profile 1/169 is the profiles' (sim/config/profile_firmware.h).
//
//   vexo::sim::maintenance_logs(sim.controllers()[0]).events.push_back(entry);
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "sim/simulator.h"
#include "transport/records/maintenance_log_records.h"

namespace vexo::sim {

// One segment of a dump component other than 1, as its properties answer it.
struct DumpSegment {
  u8 low_version = 0;
  u8 high_version = 1;
  u32 status = 0;
  i32 highest_instance = 0;
  u32 length = 0x100;
};

// One get-core-dump-segment request as the firmware saw it.
struct SegmentRequest {
  u32 component, segment, instance, offset, length, code_words;
};

// What a freshly started firmware logs: its load and a link coming up.
std::vector<event_log_entry> default_events();

struct MaintenanceLogs {
  // ---- core dump ----
  u8 dump_low_version = 0;
  u8 dump_high_version = 1;
  u32 intf_type = 0;  // 0: the generation's own
  u32 asic_id = 0;    // 0: the generation's own
  u32 components = 3;
  std::map<u32, std::vector<DumpSegment>> component_segments = {{2, {DumpSegment{}}}};
  u32 segments_before_failure = 0xFFFFFFFF;  // segment requests answered before one is refused
  u32 answer_excess = 0;                     // bytes a segment answer claims beyond what was asked
  std::vector<SegmentRequest> segment_requests;
  // ---- firmware CLI ----
  std::string cli_answer = "Marrowlink firmware CLI\n";
  u32 cli_status = 0;  // segment status of the answer
  std::string cli_received;
  // ---- extended trace ----
  std::vector<u8> trace_current;  // 64,000-byte capabilities record (filled on first use)
  std::vector<u8> trace_default;
  std::string string_table = std::string(70000, 'S');
  u32 flash_entries = 1200;  // 64-byte trace entries kept in flash
  u32 ram_entries = 1500;    // and in the memory snapshot
  u32 trace_writes = 0;
  // ---- failure-analysis data ----
  std::vector<u8> fat;
  u32 fat_requests = 0;
  // ---- event log ----
  std::vector<event_log_entry> events = default_events();
  bool clear_fails = false;
  // ---- FRU VPD ----
  std::array<u8, 1280> fru{};
};

// Shorthand for controller.state<MaintenanceLogs>(), with the trace records
// made on first use.
MaintenanceLogs& maintenance_logs(Controller& controller);

// A capabilities record of `modules` modules, two modes (UART, RAM) each.
std::vector<u8> trace_capabilities(u32 modules, u8 max_functions, u8 max_ports, u32 supported_modes);

// The byte a dump segment holds at a position (what 11/24 serves).
u8 segment_byte(u32 component, u32 segment, u32 instance, u32 position);

}  // namespace vexo::sim
