// Firmware answers of the log and dump commands, from MaintenanceLogs.
#include <algorithm>
#include <cstring>

#include "sim/adapter/firmware.h"
#include "sim/maintenance/command_rows.h"
#include "sim/maintenance/logs_state.h"
#include "transport/controller_records.h"

namespace vexo::sim {
namespace {

// A word that lies past the payload's end reads as 0. The copy through memcpy also works at
// unaligned positions.
u32 word_at(const Command& c, size_t at) {
  u32 v = 0;
  if (c.payload.size() >= at + 4) std::memcpy(&v, c.payload.data() + at, 4);
  return v;
}
// A write that would pass the payload's end is dropped without setting a status.
void put_word(Command& c, size_t at, u32 v) {
  if (c.payload.size() >= at + 4) std::memcpy(c.payload.data() + at, &v, 4);
}

// An ASIC not listed here leaves both outputs as they were, so the caller has to initialise them.
void generation_ids(const Controller& ctl, u32& intf, u32& asic) {
  switch (ctl.asic) {
    case Asic::Sw2: intf = 0xC0001040; asic = 0; break;
    case Asic::Sw3: intf = 0xC0001140; asic = 0; break;
    case Asic::Velkor: intf = 0xC0010A40; asic = 0; break;
    case Asic::Tarquel: intf = 0xC0001F40; asic = 0x410; break;
    case Asic::Qop: intf = 0xC0001F40; asic = 0x500; break;
  }
}

// Core-dump properties: the chip state of the adapter's firmware (what the
// discovery reads) and the dump's versions, ids and component count.
void dump_properties(Command& c) {
  const AdapterFirmware& fw = firmware(c.controller);
  // Refused before the payload is touched, so a virtual function's request on this path keeps its
  // bytes and only gets the statuses and a zero length.
  if (fw.virtual_function && c.nic_path) {
    c.status = 5;
    c.additional_status = 96;
    c.actual_length = 0;
    return;
  }
  MaintenanceLogs& m = maintenance_logs(c.controller);
  auto* r = record_of<coredump_props>(c);
  if (!r) return;
  *r = coredump_props{};
  r->chip_state = fw.chip_state;
  r->low_version = m.dump_low_version;
  r->high_version = m.dump_high_version;
  u32 intf = 0, asic = 0;
  generation_ids(c.controller, intf, asic);
  // Zero selects the generation's own id, so only nonzero overrides take effect.
  r->intf_type = m.intf_type ? m.intf_type : intf;
  r->asic_id = m.asic_id ? m.asic_id : asic;
  r->components = m.components;
}

// value0 carries the component number in and the segment count out, which is why it is copied
// before being overwritten. With the default state, component 2 answers 1 segment and value1 0,
// while component 5 answers 0 and value1 1.
void component_properties(Command& c) {
  MaintenanceLogs& m = maintenance_logs(c.controller);
  auto* r = record_of<coredump_component_props>(c);
  if (!r) return;
  const u32 component = r->value0;  // a packed field: a copy, no reference
  const auto it = m.component_segments.find(component);
  r->value0 = it == m.component_segments.end() ? 0 : static_cast<u32>(it->second.size());
  r->value1 = it == m.component_segments.end() ? 1 : 0;
}

void segment_properties(Command& c) {
  MaintenanceLogs& m = maintenance_logs(c.controller);
  if (!record_of<coredump_segment_props>(c)) return;
  // Request and answer share the payload, so both words must be read before the record is cleared.
  const u32 component = word_at(c, 0), segment = word_at(c, 4);
  auto* r = reinterpret_cast<coredump_segment_props*>(c.payload.data());
  *r = coredump_segment_props{};
  const auto it = m.component_segments.find(component);
  // An unknown component and a segment index past the end get the same answer. By default
  // component 2 has only segment 0, so segment 1 lands here.
  if (it == m.component_segments.end() || segment >= it->second.size()) {
    r->segment_status = 1;
    r->highest_instance = -1;
    return;
  }
  const DumpSegment& s = it->second[segment];
  r->low_version = s.low_version;
  r->high_version = s.high_version;
  r->segment_status = s.status;
  r->highest_instance = s.highest_instance;
  r->segment_length = s.length;
}

void segment(Command& c) {
  MaintenanceLogs& m = maintenance_logs(c.controller);
  // 24 bytes are the six request words. The check also keeps the subtractions of 24 and 8 below
  // from wrapping.
  if (c.payload.size() < 24) {
    c.status = kMalformed;
    return;
  }
  const SegmentRequest q{word_at(c, 0), word_at(c, 4), word_at(c, 8), word_at(c, 12), word_at(c, 16), word_at(c, 20)};
  // Returns before the request is recorded, so CLI calls do not count towards
  // segments_before_failure. The command text follows the six words, and code_words serves here as
  // its length in bytes.
  if (q.component == 3 && q.segment == kAllInstances) {  // the firmware CLI
    const size_t n = std::min<size_t>(q.code_words, c.payload.size() - 24);
    // The text has to be saved before the fill wipes it, since the answer reuses the payload.
    m.cli_received.assign(reinterpret_cast<const char*>(c.payload.data()) + 24, n);
    const u32 length = static_cast<u32>(std::min<size_t>(m.cli_answer.size(), c.payload.size() - 8));
    std::fill(c.payload.begin(), c.payload.end(), 0);
    put_word(c, 0, m.cli_status);
    put_word(c, 4, m.cli_status == 0 ? length : 0);
    if (m.cli_status == 0) std::memcpy(c.payload.data() + 8, m.cli_answer.data(), length);
    return;
  }
  // Recorded before the limit is tested, so refused requests show up in the list too. With a limit
  // of 2, the first two are answered and the third makes the size 3 and fails.
  m.segment_requests.push_back(q);
  if (m.segment_requests.size() > m.segments_before_failure) {
    c.status = kMalformed;
    return;
  }
  // The answer's first two words are the status and the length; data gets what is left. A payload
  // of 0x808 bytes therefore returns at most 0x800 per request.
  const u32 room = static_cast<u32>(c.payload.size() - 8);
  const u32 length = std::min(q.length, room);
  std::fill(c.payload.begin(), c.payload.end(), 0);
  // The byte depends on the absolute position, so a segment read in several pieces matches the
  // same segment read at once.
  for (u32 i = 0; i < length; ++i) c.payload[8 + i] = segment_byte(q.component, q.segment, q.instance, q.offset + i);
  put_word(c, 0, 0);
  // A nonzero answer_excess makes the claimed length larger than the number of bytes filled in.
  put_word(c, 4, length + m.answer_excess);
}

// ---- extended trace ----

void trace_capabilities_read(Command& c) {
  MaintenanceLogs& m = maintenance_logs(c.controller);
  // Word 0 chooses the record: 0 gives the defaults, and any other value the current settings.
  const std::vector<u8>& record = word_at(c, 0) == 0 ? m.trace_default : m.trace_current;
  c.answer_with(record.data(), record.size());
}

void trace_capabilities_write(Command& c) {
  MaintenanceLogs& m = maintenance_logs(c.controller);
  // The payload is kept as it came, with no look at its size or contents. If it is empty, the next
  // maintenance_logs call fills trace_current from the defaults again.
  m.trace_current.assign(c.payload.begin(), c.payload.end());
  ++m.trace_writes;
}

void configure_snapshot(Command& c) {
  // Reports the same count that snapshot uses as the total for a source other than 1.
  if (record_of<u32>(c)) put_word(c, 0, maintenance_logs(c.controller).ram_entries);
}

void snapshot(Command& c) {
  MaintenanceLogs& m = maintenance_logs(c.controller);
  if (!record_of<extfat_snapshot_request>(c)) return;
  const u32 source = word_at(c, 0), first = word_at(c, 4), wanted = word_at(c, 8);
  const u32 total = source == 1 ? m.flash_entries : m.ram_entries;
  const u32 room = static_cast<u32>((c.payload.size() - 4) / kTraceEntryBytes);
  // Testing first against total before subtracting keeps the difference from wrapping. With 1200
  // flash entries, first = 1190 and wanted = 100 give 10 entries if the payload has room.
  const u32 n = first >= total ? 0 : std::min({total - first, wanted, room});
  std::fill(c.payload.begin(), c.payload.end(), 0);
  put_word(c, 0, n);
  for (u32 i = 0; i < n; ++i) {
    u8* e = c.payload.data() + 4 + size_t{i} * kTraceEntryBytes;
    // Each entry begins with its own index, so entries fetched over several calls can be checked
    // for gaps and order.
    const u32 number = first + i;
    std::memcpy(e, &number, 4);
    e[4] = static_cast<u8>(source);
  }
}

void string_table(Command& c) {
  MaintenanceLogs& m = maintenance_logs(c.controller);
  if (!record_of<extfat_string_table_request>(c)) return;
  const u32 offset = word_at(c, 0), wanted = word_at(c, 4);
  const size_t size = m.string_table.size();
  // An offset at or past the end yields no bytes, and is tested first so that size - offset cannot
  // wrap. With the 70000-byte table, offset 65536 and 8192 wanted give at most 4464.
  const u32 n = offset >= size ? 0
                               : static_cast<u32>(std::min<size_t>({size - offset, wanted, c.payload.size() - 8}));
  std::fill(c.payload.begin(), c.payload.end(), 0);
  put_word(c, 0, n);
  // Word 1 tells how many bytes remain after this piece, and 0 means the table is finished.
  put_word(c, 4, static_cast<u32>(offset + n >= size ? 0 : size - offset - n));
  if (n) std::memcpy(c.payload.data() + 8, m.string_table.data() + offset, n);
}

// ---- FAT, event log, FRU VPD, erase, factory profile ----

void fat(Command& c) {
  MaintenanceLogs& m = maintenance_logs(c.controller);
  if (!record_of<fat_request>(c)) return;
  // Counts unknown operations as well, because the operation is looked at only afterwards.
  ++m.fat_requests;
  const u32 op = word_at(c, 0), offset = word_at(c, 4), length = word_at(c, 8);
  if (op == 1) {
    put_word(c, 0, static_cast<u32>(m.fat.size()));
  } else if (op == 2) {
    m.fat.clear();
  } else if (op == 0) {
    // A read leaves the head words as the request had them and puts 0 for positions past the end
    // of the data.
    const size_t room = c.payload.size() - kFatHeadBytes;
    for (size_t i = 0; i < std::min<size_t>(length, room); ++i)
      c.payload[kFatHeadBytes + i] = offset + i < m.fat.size() ? m.fat[offset + i] : 0;
  } else {
    c.status = kMalformed;
  }
}

void event_log(Command& c) {
  MaintenanceLogs& m = maintenance_logs(c.controller);
  if (c.payload.size() < 8) {
    c.status = kMalformed;
    return;
  }
  const size_t room = (c.payload.size() - 8) / sizeof(event_log_entry);
  const size_t n = std::min(room, m.events.size());
  // The head and the entries held; the room after them is the library's.
  std::memset(c.payload.data(), 0, 8);
  // This is the number of events held, not the number copied. With two events and room for one,
  // the answer says 2, carries one entry and has status 4.
  put_word(c, 4, static_cast<u32>(m.events.size()));
  std::memcpy(c.payload.data() + 8, m.events.data(), n * sizeof(event_log_entry));
  if (m.events.size() > room) c.status = 4;  // more than fits: the entries that did are there
}

void clear_event_log(Command& c) {
  MaintenanceLogs& m = maintenance_logs(c.controller);
  // A refused clear leaves the events in place.
  if (m.clear_fails) {
    c.status = kMalformed;
    return;
  }
  m.events.clear();
}

void fru_vpd(Command& c) {
  MaintenanceLogs& m = maintenance_logs(c.controller);
  if (!record_of<fru_vpd_request>(c)) return;
  // The data starts at byte 0 of the payload, over the request itself, so both words are read
  // first.
  const u32 wanted = word_at(c, 0), offset = word_at(c, 4);
  std::fill(c.payload.begin(), c.payload.end(), 0);
  for (u32 i = 0; i < std::min<u32>(wanted, static_cast<u32>(c.payload.size())); ++i)
    c.payload[i] = offset + i < m.fru.size() ? m.fru[offset + i] : 0;
}

constexpr MaintenanceCommandRow kCommands[] = {
    {11, 21, dump_properties},
    {11, 22, component_properties},
    {11, 23, segment_properties},
    {11, 24, segment},
    {1, 125, trace_capabilities_read},
    {1, 126, trace_capabilities_write},
    {1, 127, configure_snapshot},
    {1, 128, snapshot},
    {1, 130, string_table},
    {1, 68, fat},
    {2, 63, event_log},
    {2, 62, clear_event_log},
    {19, 3, fru_vpd},
};

}  // namespace

// The value changes every 64 positions and is cut to 8 bits. Component 2, segment 0, instance 0 at
// position 130 gives 62 + 2 = 64.
u8 segment_byte(u32 component, u32 segment, u32 instance, u32 position) {
  // Runs of one value, so compressed segments shrink.
  return static_cast<u8>(component * 31 + segment * 7 + instance * 13 + position / 64);
}

std::vector<u8> trace_capabilities(u32 modules, u8 max_functions, u8 max_ports, u32 supported_modes) {
  static constexpr const char* kNames[] = {"iSNS", "FIP", "Flash", "Mailbox", "Link", "DCBX", "iSCSI", "NCSI"};
  std::vector<u8> r(kExtFatRecordBytes, 0);
  extfat_capabilities_head h{};
  h.max_entries = 4096;
  h.entry_size = kTraceEntryBytes;
  h.logging_type = 0;
  h.max_functions = max_functions;
  h.max_ports = max_ports;
  h.supported_modes = supported_modes;
  h.modules = static_cast<i32>(modules);
  std::memcpy(r.data(), &h, sizeof h);
  size_t at = sizeof h;
  // The 72 must not be smaller than the step at the loop's end, or the last module could run past
  // the record.
  for (u32 k = 0; k < modules && at + 72 <= r.size(); ++k) {
    extfat_module_head m{};
    // Names repeat after eight modules, so module 8 is "iSNS" again, but with id 108 instead of
    // 100. Copying one byte less than the field keeps the NUL from the zeroed struct.
    std::strncpy(m.name, kNames[k % std::size(kNames)], sizeof m.name - 1);
    m.module_id = 100 + k;
    m.mode_count = 2;
    std::memcpy(r.data() + at, &m, sizeof m);
    for (u8 j = 0; j < 2; ++j) {
      extfat_mode_entry e{};
      e.mode = j;  // UART, RAM
      e.port_mask = 0x3;
      e.trace_level = 32;
      e.function_mask = 0xFF;
      std::memcpy(r.data() + at + sizeof m + j * sizeof e, &e, sizeof e);
    }
    at += sizeof m + 2 * sizeof(extfat_mode_entry);
  }
  return r;
}

std::vector<event_log_entry> default_events() {
  event_log_entry load{}, link{};
  load.sequence = 1;
  load.time_stamp = 3;
  link.code = 41;  // "Ethernet link is up on Port :%d"
  link.sequence = 2;
  link.time_stamp = 9;
  return {load, link};
}

MaintenanceLogs& maintenance_logs(Controller& controller) {
  MaintenanceLogs& m = controller.state<MaintenanceLogs>();
  // The defaults have to be made first, because the current record starts as a copy of them. Being
  // a copy, it can be rewritten without changing the defaults.
  if (m.trace_default.empty()) m.trace_default = trace_capabilities(3, 8, 2, 3);
  if (m.trace_current.empty()) m.trace_current = m.trace_default;
  return m;
}

std::span<const MaintenanceCommandRow> log_command_rows() { return kCommands; }

}  // namespace vexo::sim
