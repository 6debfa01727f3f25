// The core dump of a controller (RetrieveMarrowlinkCoreDump): a "sEgM" header
// and the data of every segment instance the firmware offers, then one
// 1,024-byte "cOrE" record that describes the dump, all through one
// descriptor of the client's output file.
#pragma once

#include <cstdint>

#include "backend/adapter/command.h"
#include "backend/maintenance/core_dump_template.h"
#include "backend/maintenance/output_file.h"
#include "engine/hm.h"
#include "transport/records/maintenance_log_records.h"

namespace vexo::maintenance {

// Bounds on what the firmware describes of the components other than 1 (the
// first component's rows are the template's): at most as many instances of a
// segment and as long a segment as the largest template row, at most
// kMaxSegments segments a component, and kMaxFirmwareDumpBytes of headers and
// data in all. A description beyond them ends the dump: status 266 (segments)
// or 267 (instances, length, the whole), and the closing record says it failed.
inline constexpr u32 kMaxSegments = 1024;
inline constexpr u32 kMaxSegmentInstances = 4096;
inline constexpr u32 kMaxSegmentLength = 0x10000000;
inline constexpr uint64_t kMaxFirmwareDumpBytes = uint64_t{1} << 30;

// What one dump carries from segment to segment.
struct DumpSession {
  OutputFile& out;
  hm_node* controller = nullptr;
  vexo::adapter::CommandAddress properties;  // dump, component and segment properties
  vexo::adapter::CommandAddress segments;    // the NIC function of PCI function number 0
  hm_node* function0 = nullptr;
  u16 pf_number = 0;
  u32 written = 0;      // segment instances written
  bool failed = false;  // any part of the dump failed
  bool rebuilt = false;  // the tree was built again under a command
  bool ended = false;    // a firmware description beyond the bounds ended the walk
  uint64_t firmware_bytes = 0;  // headers and data of the other components taken so far
};

// Segment properties as the firmware answers them.
struct SegmentProperties {
  i32 highest_instance = -1;
  u32 status = 0;
  u32 length = 0;
  u8 low_version = 0;
  u8 high_version = 0;
};

// Collects one segment instance and appends its header and data; 0 or 1.
u32 write_each_segment_data(DumpSession& dump, u32 component, u32 segment, u32 instance, u32 offset, u32 length,
                            u32 code_words, const u32* code, bool compress, u8 low_version, u8 high_version);
// Walks the first component's template; 1 when none applies.
u32 get_byte_code_info(DumpSession& dump, u32 sw_type, const char* dump_type, bool dead_dump, u8 chip_state);
// The templates' table of an ASIC type and dump type text, or an empty one.
std::span<const TemplateRow> template_for(u32 sw_type, const char* dump_type);

}  // namespace vexo::maintenance

extern "C" {
u32 do_RetrieveMarrowlinkCoreDump(hm_node* controller, hm_node* action, char params[6][256]);
u32 VEXO_get_coredump_comp_props(u32 component, i32 function_index, u8 domain, u8 port, hm_node* controller,
                                 u32* segments, u32* component_status);
u32 VEXO_get_coredump_seg_props(u32 component, u32 segment, i32 function_index, u8 domain, u8 port,
                                hm_node* controller, i32* highest_instance, u32* segment_status, u32* segment_length,
                                u8* low_version, u8* high_version);
}
