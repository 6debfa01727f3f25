/*
 * Collects a controller's dump into one output file: segment records as they are read, then a
 * closing record. do_RetrieveMarrowlinkCoreDump settles the dump type and walks the component
 * numbers: component 1 goes by template rows, the others by segment properties the firmware
 * reports. Both routes end in write_each_segment_data, which gathers one instance in chunks and
 * appends it. A DumpSession is shared throughout: failed lets the walk go on and shows in the
 * closing record, while rebuilt stops it and leaves that record out. The closing record comes last
 * because it holds the segment count, end time and result.
 */
#include "backend/maintenance/core_dump.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "backend/adapter/addressing.h"
#include "backend/adapter/prop_util.h"
#include "backend/maintenance/function_address.h"
#include "host/compression.h"
#include "host/host_facts.h"
#include "host/stopwatch.h"
#include "transport/commands.h"
#include "transport/controller_records.h"

using vexo::Status;
using vexo::adapter::CommandAddress;
using vexo::adapter::FirmwareBuffer;

namespace vexo::maintenance {
namespace {

// Stands in the closing record of a SW_TYPE_VELKOR controller, whose path returns before the dump
// properties are asked for.
constexpr u32 kVelkorIntfType = 0xC0010A40;
// The dump knows components 1 to 7; a firmware that claims more than this
// gets the first ones read and a record that says the dump failed.
constexpr u32 kMaxComponents = 16;
// Room for a program in one request; write_each_segment_data checks it before get_segment copies.
constexpr u32 kCodeBytes = sizeof(coredump_segment_request::code);

// Case does not matter, so a client may send "DEAD" or "dead". Neither pointer may be null.
bool same(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

// Cuts the text to width - 1 characters and ends it: width 5 turns "Test live" into "Test". width
// must be at least 1, or the subtraction wraps.
void copy_text(char* to, size_t width, const char* from) {
  const size_t n = strnlen(from, width - 1);
  std::memcpy(to, from, n);
  to[n] = 0;
}

dump_time now() {
  // The pointers below follow the callee's own order (month, year, hour, day, second, minute), not
  // the calendar's.
  dump_time t{};
  VEXO_get_system_time(&t.month, &t.year, &t.hour, &t.day, &t.second, &t.minute, nullptr, &t.utc_offset);
  return t;
}

// The NIC function whose PCI function number is 0, from the first on.
hm_node* nic_function0(hm_node* controller) {
  // Stays null when no function matches; the caller then writes a closing record marked failed.
  hm_node* found = nullptr;
  vexo::adapter::for_each_instance(controller, "NICPhysicalHBA", [&](hm_node* function) {
    char text[256] = {};
    hm_node* pci = vexo::adapter::child_group(function, "PCI");
    if (pci && internal_get_property(pci, "FunctionNumber", text) == 0 && (same(text, "0x0") || same(text, "0"))) {
      found = function;
      return false;
    }
    return true;
  });
  return found;
}

// One request of a segment's data into request; false when the firmware
// refused it (status 269) or the tree was rebuilt.
bool get_segment(DumpSession& dump, coredump_segment_request* request, u32 component, u32 segment, u32 instance,
                 u32 offset, u32 length, u32 code_words, const u32* code) {
  // The firmware's answer lands in this same buffer, so the request is built afresh for each
  // chunk.
  std::memset(static_cast<void*>(request), 0, sizeof *request);
  request->component = component;
  request->segment = segment;
  request->instance = instance;
  request->offset = offset;
  request->length = length;
  // The program goes along with every chunk of component 1. Its size was checked against
  // kCodeBytes by write_each_segment_data.
  if (component == 1 && code) {
    request->code_words = code_words;
    std::memcpy(request->code, code, size_t{code_words} * 4);
  }
  const auto r = vexo::adapter::send(dump.segments, ioctl_get_coredump_seg, request,
                                     static_cast<u16>(sizeof(coredump_segment_request)));
  // Noted apart from success, because a rebuild ends the whole dump while a refused request ends
  // one instance.
  if (r.rebuilt) dump.rebuilt = true;
  if (r.ok()) return true;
  vexo::set_status(Status::CoreDumpSegmentFailed);
  return false;
}

// The closing record; 0, or 1 with status 319 or 257.
u32 write_closing_record(DumpSession& dump, u8 chip_state, u32 asic_id, u32 intf_type, u8 low, u8 high,
                     const dump_time& start, const char* dump_type) {
  // Zeroed first, so a host or OS name that cannot be had stays empty and short texts leave no
  // stray bytes.
  record_core_dump record{};
  record.magic = kCoreMagic;
  record.one = 1;
  record.chip_state = chip_state;
  char name[256] = {};
  VEXO_get_system_name(name);
  copy_text(record.host_name, sizeof record.host_name, name);
  record.start = start;
  copy_text(record.dump_type, sizeof record.dump_type, dump_type);
  record.segments_written = dump.written;
  char os_name[256] = {};
  u32 major = 0, minor = 0;
  if (VEXO_get_os_info(&major, &minor, os_name) == 0) {
    record.os_major = major;
    record.os_minor = minor;
    copy_text(record.os_name, sizeof record.os_name, os_name);
  }
  record.end = now();
  record.intf_type = intf_type;
  record.asic_id = asic_id;
  // A failed dump still gets its record, and this function still returns 0 when the write
  // succeeds; the failure shows in this field.
  record.result = dump.failed ? 0xFFFFFFFFu : 0;
  record.low_version = low;
  record.high_version = high;
  if (dump.out.write(&record, sizeof record)) return 0;
  // The error kept from opening the file picks the status: a permission or read-only error gives
  // OutputWriteUnsupported, the rest OutputPathInvalid.
  const int e = dump.out.open_error();
  return vexo::fail(e == EACCES || e == EPERM || e == EROFS ? Status::OutputWriteUnsupported
                                                            : Status::OutputPathInvalid);
}

// Ends the dump on a firmware description beyond the bounds.
void end_dump(DumpSession& dump, Status status) {
  pdebug(kBackend, 3, "%s: the firmware describes more than a dump takes", "do_RetrieveMarrowlinkCoreDump");
  vexo::set_status(status);
  dump.failed = true;
  // Stops the component walk, but the closing record is still written.
  dump.ended = true;
}

// Whether all instances of a segment fit the bounds; they are counted in.
bool take_segment(DumpSession& dump, const SegmentProperties& p) {
  // The caller has ruled out negative values. Widening before the + 1 keeps the count from
  // wrapping: highest instance 4095 gives 4096, the most allowed.
  const uint64_t instances = uint64_t{static_cast<u32>(p.highest_instance)} + 1;
  if (instances > kMaxSegmentInstances || p.length > kMaxSegmentLength) return false;
  const uint64_t bytes = instances * (sizeof(core_dump_header) + p.length);
  // Subtracting cannot wrap, as firmware_bytes never passes the maximum. Four instances of
  // 0x10000000 bytes fill the 1 GiB with data alone, so their headers push them over; three fit.
  if (bytes > kMaxFirmwareDumpBytes - dump.firmware_bytes) return false;
  dump.firmware_bytes += bytes;
  return true;
}

// Components other than 1: every usable segment, every instance.
void dump_component(DumpSession& dump, u32 component) {
  const CommandAddress& a = dump.properties;
  u32 segments = 0, status = 0;
  // A component that cannot be described, or reports a non-zero status, is passed over without
  // marking the dump failed.
  if (VEXO_get_coredump_comp_props(component, a.function_index, a.domain, a.port, dump.controller, &segments,
                                   &status) != 0 ||
      status != 0)
    return;
  if (segments > kMaxSegments) return end_dump(dump, Status::CoreDumpComponentFailed);
  for (u32 s = 0; s < segments && !dump.rebuilt; ++s) {
    SegmentProperties p;
    if (VEXO_get_coredump_seg_props(component, s, a.function_index, a.domain, a.port, dump.controller,
                                    &p.highest_instance, &p.status, &p.length, &p.low_version,
                                    &p.high_version) != 0 ||
        p.status != 0 || p.highest_instance < 0)
      continue;
    // Checked before any instance is read, which also caps the signed loop below at 4096 rounds.
    if (!take_segment(dump, p)) return end_dump(dump, Status::CoreDumpSegmentPropsFailed);
    for (i32 i = 0; i <= p.highest_instance && !dump.rebuilt; ++i) {
      VEXO_start_clock(dump.controller);
      // The result is not needed here: a failed read or write is kept in dump.failed, and the next
      // instance is still tried.
      write_each_segment_data(dump, component, s, static_cast<u32>(i), 0, p.length, 0, nullptr, false,
                              p.low_version, p.high_version);
    }
  }
}

}  // namespace

std::span<const TemplateRow> template_for(u32 sw_type, const char* dump_type) {
  const DumpTemplates& t = core_dump_templates();
  // Test types come first and win over the ASIC type, so they use the test table on any
  // controller.
  if (same(dump_type, "Test live") || same(dump_type, "Test Dead") || same(dump_type, "Test")) return t.test;
  switch (sw_type) {
    case SW_TYPE_SW2: return t.sw2;
    case SW_TYPE_SW3: return t.sw3;
    case SW_TYPE_TARQUEL: return t.tqr;
    case SW_TYPE_QOP: return t.qop;
    default: return {};
  }
}

u32 write_each_segment_data(DumpSession& dump, u32 component, u32 segment, u32 instance, u32 offset, u32 length,
                            u32 code_words, const u32* code, bool compress, u8 low_version, u8 high_version) {
  char text[256] = {};
  unsigned long pf = 0;
  hm_node* pci = vexo::adapter::child_group(dump.function0, "PCI");
  if (!pci || internal_get_property(pci, "FunctionNumber", text) != 0 ||
      !vexo::maintenance::parse_unsigned(text, pf)) {
    pdebug(kBackend, 3, "%s: pf_num is invalid", "VEXO_write_each_segment_data");
    return 1;
  }
  // A template's program must fit the request.
  if (component == 1 && code && size_t{code_words} * 4 > kCodeBytes) return 1;
  // At least one byte, so a segment of length 0 still gets a buffer; the loop is then skipped and
  // a header with length 0 goes out.
  FirmwareBuffer<u8> data(std::max<u32>(length, 1));
  FirmwareBuffer<coredump_segment_request> request;
  if (!data || !request) {
    dump.failed = true;
    return vexo::fail(Status::MemoryAllocationFailed);
  }
  u32 collected = 0, segment_status = 0;
  // Walks the segment in steps of kSegmentChunk with a shorter last one: two and a half chunks
  // make three requests. place moves on by what was asked, even after a short answer, so later
  // chunks keep their position.
  for (u32 place = 0; place < length;) {
    const u32 ask = std::min(length - place, kSegmentChunk);
    if (!get_segment(dump, request.get(), component, segment, instance, offset + place, ask, code_words, code)) {
      // What was collected before the refusal is still written, with the dump marked failed.
      dump.failed = true;
      break;
    }
    const auto* answer = reinterpret_cast<const coredump_segment_answer*>(request.get());
    segment_status = answer->segment_status;
    // However long the firmware says its answer is, only what was asked for is taken.
    const u32 answered = answer->length;  // packed fields: copies, no references
    const u32 copied = std::min(answered, ask);
    std::memcpy(data.get() + place, answer->data, copied);
    // The end of the furthest byte received, which becomes the length of the uncompressed body.
    collected = std::max(collected, place + copied);
    place += ask;
  }
  // After a rebuild the instance is dropped, before dump.controller is used again for the clock.
  if (dump.rebuilt) return 1;

  // Compressed: the zlib stream, then the collected length as a u32. Without
  // room or when zlib fails the bytes go out as collected, flagged so.
  std::span<const u8> body{data.get(), collected};
  bool compressed = false;
  // One byte above zlib's bound, so a bound of 0 gives 1 and fails the test below. The 4 extra
  // bytes hold the trailing length, and the sum must fit a u32.
  const uint64_t bound = compress && collected > 0 ? uint64_t{GetMaxCompressedLen(collected)} + 1 : 0;
  const bool try_compress = bound > 1 && bound + 4 <= 0xFFFFFFFFu;
  FirmwareBuffer<u8> packed(try_compress ? static_cast<u32>(bound + 4) : 1);
  if (try_compress && packed) {
    const u32 n = CompressData(data.get(), collected, packed.get(), static_cast<u32>(bound));
    if (n != kCompressFailed) {
      // A stream of 1000 bytes puts the collected length in bytes 1000 to 1003 and makes the body
      // 1004 long. memcpy, because n need not be aligned.
      std::memcpy(packed.get() + n, &collected, 4);
      body = {packed.get(), size_t{n} + 4};
      compressed = true;
    }
  }
  u32 elapsed = 0;
  // The caller must have started the clock for this instance; the time covers collecting and
  // compressing, not the file write.
  VEXO_stop_clock(dump.controller, &elapsed);
  core_dump_header header{};
  header.magic = kSegmentMagic;
  header.component = component;
  header.segment = segment;
  // The flag says what follows: data that could not be compressed go out plain.
  header.compressed = compressed ? 1 : 0;
  header.low_version = low_version;
  header.high_version = high_version;
  header.pf_number = static_cast<u16>(pf);
  header.offset = offset;
  // The bytes that follow in the file, so a reader can step to the next header; not the length
  // that was asked for.
  header.length = static_cast<u32>(body.size());
  header.segment_status = segment_status;
  header.elapsed_ms = elapsed;
  header.header_size = sizeof header;
  header.instance = instance;
  if (!dump.out.write(&header, sizeof header) || !dump.out.write(body)) {
    dump.failed = true;
    return vexo::fail(Status::CoreDumpFileFailed);
  }
  // Counted once header and body are both out; the closing record reports this number.
  ++dump.written;
  return 0;
}

u32 get_byte_code_info(DumpSession& dump, u32 sw_type, const char* dump_type, bool dead_dump, u8 chip_state) {
  if (sw_type == SW_TYPE_VELKOR) return 0;
  const std::span<const TemplateRow> rows = template_for(sw_type, dump_type);
  if (rows.empty()) return 1;
  hm_node* pci = vexo::adapter::child_group(dump.function0, "PCI");
  char bus[256] = {}, device[256] = {};
  if (!pci || internal_get_property(pci, "BusNumber", bus) != 0 ||
      internal_get_property(pci, "DeviceNumber", device) != 0)
    return 1;
  pdebug(kBackend, 6, "%s: PCI address %s:%s.%u", "VEXO_get_byte_code_info", bus, device, dump.pf_number);
  // Either a chip state of 1 or a dead dump type selects the rows flagged dead; otherwise those
  // flagged live run.
  const bool dead = chip_state == 1 || dead_dump;
  for (const TemplateRow& row : rows) {
    if (!row.code || !(dead ? row.dead : row.live)) continue;
    for (u32 i = 0; i <= row.highest_instance && !dump.rebuilt; ++i) {
      VEXO_start_clock(dump.controller);
      write_each_segment_data(dump, 1, row.segment, i, row.offset, row.length, row.code_words, row.code,
                              row.compress != 0, row.low_version, row.high_version);
      // highest_instance is inclusive, so with 0xFFFFFFFF the increment would wrap to 0 and the
      // loop would never end.
      if (i == 0xFFFFFFFFu) break;
    }
    if (dump.rebuilt) return 1;
  }
  return 0;
}

}  // namespace vexo::maintenance

using vexo::maintenance::DumpSession;

namespace {
// The dump's commands all take the NIC path.
CommandAddress nic_address(hm_node* controller, i32 function_index, u8 domain, u8 port) {
  // Starts from the controller's own address and replaces the parts the caller chose.
  CommandAddress a = vexo::adapter::command_address(controller);
  a.function_index = function_index;
  a.domain = domain;
  a.port = port;
  a.path = VEXO_PROTO_NIC;
  return a;
}
}  // namespace

extern "C" {

u32 VEXO_get_coredump_comp_props(u32 component, i32 function_index, u8 domain, u8 port, hm_node* controller,
                                 u32* segments, u32* component_status) {
  const CommandAddress a = nic_address(controller, function_index, domain, port);
  coredump_component_props p{component, 0};
  const auto r = vexo::adapter::send(a, ioctl_get_coredump_comp_props, &p);
  // The outputs are left untouched on failure, and a rebuild returns 1 without setting a status
  // here.
  if (!r.ok()) return r.rebuilt ? 1 : vexo::fail(Status::CoreDumpComponentFailed);
  *segments = p.value0;
  *component_status = p.value1;
  return 0;
}

u32 VEXO_get_coredump_seg_props(u32 component, u32 segment, i32 function_index, u8 domain, u8 port,
                                hm_node* controller, i32* highest_instance, u32* segment_status, u32* segment_length,
                                u8* low_version, u8* high_version) {
  const CommandAddress a = nic_address(controller, function_index, domain, port);
  coredump_segment_props p{};
  // The question goes in the first 8 bytes, component then segment; the answer is read from the
  // named fields of the same struct.
  std::memcpy(reinterpret_cast<u8*>(&p), &component, 4);
  std::memcpy(reinterpret_cast<u8*>(&p) + 4, &segment, 4);
  const auto r = vexo::adapter::send(a, ioctl_get_coredump_seg_props, &p);
  if (!r.ok()) return r.rebuilt ? 1 : vexo::fail(Status::CoreDumpSegmentPropsFailed);
  *highest_instance = p.highest_instance;
  *segment_status = p.segment_status;
  *segment_length = p.segment_length;
  *low_version = p.low_version;
  *high_version = p.high_version;
  return 0;
}

u32 do_RetrieveMarrowlinkCoreDump(hm_node* controller, hm_node*, char params[6][256]) {
  using namespace vexo::maintenance;
  if (!controller || !params) return 1;
  // One descriptor for the whole dump; the file starts empty.
  OutputFile out(params[0], OutputFile::Mode::Truncate);
  if (!out.is_open()) return vexo::fail(Status::OutputPathInvalid);
  const dump_time start = now();
  DumpSession dump{out, {}, {}, {}, nullptr, 0, 0, false, false};
  dump.controller = controller;
  char dump_type[256] = {};
  // A copy of its own, because an empty type or "Test" is replaced further down.
  copy_text(dump_type, sizeof dump_type, params[1]);

  if (get_sw_type(controller) == SW_TYPE_VELKOR)
    return write_closing_record(dump, 0, 0, kVelkorIntfType, 1, 0, start, dump_type);

  hm_node* first_nic = get_first_instance(controller, "NICPhysicalHBA");
  if (!first_nic) return 1;
  dump.properties = vexo::adapter::command_address(first_nic);
  dump.properties.domain = vexo::adapter::domain_of(controller);
  dump.properties.port = vexo::adapter::port_of(controller);
  dump.properties.path = VEXO_PROTO_NIC;
  dump.function0 = nic_function0(controller);

  coredump_props props{};
  const auto r = vexo::adapter::send(dump.properties, ioctl_get_coredump_props, &props);
  if (r.rebuilt) return 1;
  u8 chip_state, dead, low, high;
  u32 components, intf_type, asic_id;
  // Fixed values let the dump go on without an answer. With an empty dump type they lead to a
  // "Dead" dump of components 1 and 4.
  if (r.status == 1) {  // the chip does not answer
    chip_state = dead = low = 1;
    high = 0;
    components = 7;
    intf_type = asic_id = 0;
  } else {
    chip_state = dead = props.chip_state;
    low = props.low_version;
    high = props.high_version;
    components = props.components;
    intf_type = props.intf_type;
    asic_id = props.asic_id;
  }
  // template_for has no case for this value, so component 1 yields rows just for the test types.
  u32 sw_type = SW_TYPE_UNKNOWN;
  // Segment requests go through function 0, so without it there is nothing to collect but the
  // closing record.
  if (!dump.function0) {
    dump.failed = true;
    return write_closing_record(dump, dead, asic_id, intf_type, low, high, start, dump_type);
  }
  dump.segments = vexo::adapter::command_address(dump.function0);
  dump.segments.path = VEXO_PROTO_NIC;
  {
    char text[256] = {};
    unsigned long pf = 0;
    hm_node* pci = vexo::adapter::child_group(dump.function0, "PCI");
    if (pci && internal_get_property(pci, "FunctionNumber", text) == 0 && parse_unsigned(text, pf))
      dump.pf_number = static_cast<u16>(pf);
  }
  VEXO_get_asic_type(intf_type, &sw_type, asic_id);
  // Without components only the closing record is written; the reboot notice
  // still follows the chip state.
  if (components != 0) {
    if (dump_type[0] == 0) {
      copy_text(dump_type, sizeof dump_type, dead ? "Dead" : "live");
    } else if (same(dump_type, "Test")) {
      copy_text(dump_type, sizeof dump_type, dead ? "Test Dead" : "Test live");
    }
    // Any text other than the two live types counts as dead, unknown words included.
    const bool dead_dump = !(same(dump_type, "live") || same(dump_type, "Test live"));
    // Asking for "Dead" records chip state 1 whatever the firmware said, and so also leads to the
    // reboot notice below. "Test Dead" does not.
    if (same(dump_type, "Dead")) chip_state = dead = 1;
    const bool skip_23 = same(dump_type, "Dead") || same(dump_type, "Test Dead");

    if (components > kMaxComponents) dump.failed = true;
    // The count is an exclusive end: 7 walks 1 to 6, and a claim of 40 walks 1 to 15 with the dump
    // marked failed.
    for (u32 c = 1; c < std::min(components, kMaxComponents) && !dump.rebuilt && !dump.ended; ++c) {
      if (c == 1) {
        get_byte_code_info(dump, sw_type, dump_type, dead_dump, chip_state);
      } else if (c == 5 || c == 6 || ((c == 2 || c == 3) && skip_23)) {
        continue;
      } else {
        dump_component(dump, c);
      }
    }
  }
  if (dump.rebuilt) return 1;
  const u32 result = write_closing_record(dump, chip_state, asic_id, intf_type, low, high, start, dump_type);
  if (result != 0) return result;
  // Set after the closing record, so nothing there replaces it; the call still returns 0 and the
  // notice travels as the status.
  if (dead == 1 && (sw_type == SW_TYPE_SW2 || sw_type == SW_TYPE_SW3 || sw_type == SW_TYPE_TARQUEL))
    vexo::set_status(Status::RebootImmediately);
  return 0;
}

}  // extern "C"
