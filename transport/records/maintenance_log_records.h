// Firmware records of the adapter's logs and dumps: core-dump segments and the
// dump file's own records, the extended trace, failure-analysis data, the
// event log and FRU VPD. (The flash commands, the configuration erase among
// them, are in maintenance_records.h; the factory profile in profile_records.h.)
// Little-endian, packed; shared by the library and the simulator.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/hm.h"

#pragma pack(push, 1)

// ---- core dump (subsystem 11, opcodes 22-24) and the dump file ----

inline constexpr u32 kSegmentMagic = 0x4D674573;  // "sEgM"
inline constexpr u32 kCoreMagic = 0x45724F63;     // "cOrE"
inline constexpr u32 kSegmentChunk = 64000;        // data bytes of one segment request
inline constexpr u32 kAllInstances = 0xFFFFFFFF;

// Written before the data of every segment instance.
struct core_dump_header {
  u32 magic;
  u32 component;
  u32 segment;
  u32 compressed;  // 1: zlib stream + u32 uncompressed length follow
  u8 low_version;
  u8 high_version;
  u16 pf_number;
  u32 offset;
  u32 length;  // bytes that follow
  u32 segment_status;
  u32 elapsed_ms;
  u32 header_size;  // 64
  u32 instance;
  u8 reserved44[20];
};
static_assert(sizeof(core_dump_header) == 64);
static_assert(offsetof(core_dump_header, component) == 4 && offsetof(core_dump_header, segment) == 8);
static_assert(offsetof(core_dump_header, compressed) == 12 && offsetof(core_dump_header, low_version) == 16);
static_assert(offsetof(core_dump_header, high_version) == 17 && offsetof(core_dump_header, pf_number) == 18);
static_assert(offsetof(core_dump_header, offset) == 20 && offsetof(core_dump_header, length) == 24);
static_assert(offsetof(core_dump_header, segment_status) == 28 && offsetof(core_dump_header, elapsed_ms) == 32);
static_assert(offsetof(core_dump_header, header_size) == 36 && offsetof(core_dump_header, instance) == 40);

// Date and time of the closing record; utc_offset is local minus UTC, minutes.
struct dump_time {
  u16 year, month, day, hour, minute, second;
  int16_t utc_offset;
};
static_assert(sizeof(dump_time) == 14);

// The closing record of a dump file.
struct record_core_dump {
  u32 magic;
  u8 reserved4[5];
  u8 one;  // 1
  u8 chip_state;
  u8 reserved11[5];
  char host_name[32];
  dump_time start;
  u8 reserved62[2];
  char dump_type[256];
  u32 segments_written;
  u32 os_major;
  u32 os_minor;
  u8 reserved332[4];
  char os_name[32];
  dump_time end;
  u8 reserved382[2];
  u32 intf_type;
  u32 asic_id;
  u32 result;  // 0, or 0xFFFFFFFF when any part failed
  u8 low_version;
  u8 high_version;
  u8 reserved398[626];
};
static_assert(sizeof(record_core_dump) == 1024);
static_assert(offsetof(record_core_dump, one) == 9 && offsetof(record_core_dump, chip_state) == 10);
static_assert(offsetof(record_core_dump, host_name) == 16 && offsetof(record_core_dump, start) == 48);
static_assert(offsetof(record_core_dump, dump_type) == 64 && offsetof(record_core_dump, segments_written) == 320);
static_assert(offsetof(record_core_dump, os_major) == 324 && offsetof(record_core_dump, os_minor) == 328);
static_assert(offsetof(record_core_dump, os_name) == 336 && offsetof(record_core_dump, end) == 368);
static_assert(offsetof(record_core_dump, intf_type) == 384 && offsetof(record_core_dump, asic_id) == 388);
static_assert(offsetof(record_core_dump, result) == 392 && offsetof(record_core_dump, low_version) == 396);
static_assert(offsetof(record_core_dump, high_version) == 397);

// get-core-dump-segment (11/24): request, and the answer in the same buffer.
struct coredump_segment_request {
  u32 component;
  u32 segment;
  u32 instance;
  u32 offset;
  u32 length;      // at most kSegmentChunk
  u32 code_words;  // byte-code length in words (the CLI: text length in bytes)
  u8 code[kSegmentChunk - 16];
};
static_assert(sizeof(coredump_segment_request) == 64008);
static_assert(offsetof(coredump_segment_request, length) == 16 && offsetof(coredump_segment_request, code) == 24);
struct coredump_segment_answer {
  u32 segment_status;
  u32 length;
  u8 data[kSegmentChunk];
};
static_assert(sizeof(coredump_segment_answer) == 64008);
static_assert(offsetof(coredump_segment_answer, data) == 8);
inline constexpr u32 kCliRequestBytes = 65000;
inline constexpr u32 kCliNotSupported = 0x30004;

// get-core-dump-component-properties (11/22).
struct coredump_component_props {
  u32 value0;  // request: component id; answer: number of segments
  u32 value1;  // request: 0; answer: component status (0 usable)
};
static_assert(sizeof(coredump_component_props) == 8);

// get-core-dump-segment-properties (11/23); the request's first two words are
// the component and segment ids.
struct coredump_segment_props {
  u8 low_version;
  u8 high_version;
  u8 reserved2[2];
  u32 segment_status;
  i32 highest_instance;
  u32 segment_length;
};
static_assert(sizeof(coredump_segment_props) == 16);
static_assert(offsetof(coredump_segment_props, segment_status) == 4);
static_assert(offsetof(coredump_segment_props, highest_instance) == 8);
static_assert(offsetof(coredump_segment_props, segment_length) == 12);

// ---- extended firmware trace (subsystem 1, opcodes 125-130) ----

inline constexpr u32 kExtFatRecordBytes = 64000;
inline constexpr u32 kExtFatMaxModules = 64;

struct extfat_mode_entry {
  u8 mode;  // 0 UART, 1 RAM, 2 NVRAM, 3 TFTP
  u8 reserved1;
  u16 port_mask;
  u32 trace_level;
  uint64_t function_mask;
};
static_assert(sizeof(extfat_mode_entry) == 16);
static_assert(offsetof(extfat_mode_entry, port_mask) == 2 && offsetof(extfat_mode_entry, trace_level) == 4);
static_assert(offsetof(extfat_mode_entry, function_mask) == 8);

struct extfat_module_head {
  char name[32];
  u32 module_id;
  u32 mode_count;
};
static_assert(sizeof(extfat_module_head) == 40);
static_assert(offsetof(extfat_module_head, module_id) == 32 && offsetof(extfat_module_head, mode_count) == 36);
inline constexpr u32 kEmptyModuleBytes = 56;  // a module of no modes, when walked past

struct extfat_capabilities_head {
  u32 max_entries;
  u32 entry_size;
  u8 logging_type;  // 0 synchronous, 1 asynchronous
  u8 max_functions;
  u8 max_ports;
  u8 reserved11;
  u32 supported_modes;  // bit 0 UART, bit 1 RAM
  i32 modules;
};
static_assert(sizeof(extfat_capabilities_head) == 20);
static_assert(offsetof(extfat_capabilities_head, logging_type) == 8);
static_assert(offsetof(extfat_capabilities_head, max_functions) == 9);
static_assert(offsetof(extfat_capabilities_head, max_ports) == 10);
static_assert(offsetof(extfat_capabilities_head, supported_modes) == 12);
static_assert(offsetof(extfat_capabilities_head, modules) == 16);

inline constexpr u32 kTraceEntryBytes = 64;
inline constexpr u32 kSnapshotEntries = 998;
struct extfat_snapshot_request {
  u32 source;  // 1 flash, 0 memory snapshot
  u32 first;
  u32 count;  // kSnapshotEntries
};
static_assert(sizeof(extfat_snapshot_request) == 12);
inline constexpr u32 kStringTableChunk = 62992;
struct extfat_string_table_request {
  u32 offset;
  u32 wanted;  // kStringTableChunk
};
struct extfat_string_table_answer {
  u32 returned;
  u32 remaining;
};
static_assert(sizeof(extfat_string_table_answer) == 8);

// ---- failure-analysis data (subsystem 1, opcode 68) ----

struct fat_request {
  u32 operation;  // 1 size, 0 read, 2 clear
  u32 offset;
  u32 length;
  u32 length_again;
  u8 data[4];  // the data of a read follow from byte 16
};
static_assert(sizeof(fat_request) == 20);
static_assert(offsetof(fat_request, length) == 8 && offsetof(fat_request, data) == 16);
inline constexpr u32 kFatHeadBytes = 16;
inline constexpr u32 kFatChunk = 64000;

// ---- event log (subsystem 2, opcodes 62 and 63) ----

inline constexpr u32 kEventLogBufferBytes = 65480;
inline constexpr u32 kEventLogCapacity = 1023;  // entries the buffer holds
struct event_log_entry {
  u16 code;
  u8 reserved2[2];
  u32 time_stamp;
  u32 sequence;
  u16 severity;  // 0 Informational, 1 Warning, 2 Error, 3 Fatal
  u8 reserved14[2];
  union {
    u32 args[5];   // codes 0 to 94
    char text[48];  // codes 95 and above
  };
};
static_assert(sizeof(event_log_entry) == 64);
static_assert(offsetof(event_log_entry, time_stamp) == 4 && offsetof(event_log_entry, sequence) == 8);
static_assert(offsetof(event_log_entry, severity) == 12 && offsetof(event_log_entry, args) == 16);
struct event_log_buffer {
  u32 reserved0;
  u32 count;
  event_log_entry entries[kEventLogCapacity];
};
static_assert(sizeof(event_log_buffer) == kEventLogBufferBytes);
static_assert(offsetof(event_log_buffer, count) == 4 && offsetof(event_log_buffer, entries) == 8);

// ---- FRU VPD (subsystem 19, opcode 3) ----

struct fru_vpd_request {
  u32 wanted;
  u32 offset;
  u8 rest[1016];  // the answer's bytes start at 0
};
static_assert(sizeof(fru_vpd_request) == 1024);
static_assert(offsetof(fru_vpd_request, offset) == 4);

#pragma pack(pop)
