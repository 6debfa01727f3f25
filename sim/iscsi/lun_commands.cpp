// The SCSI pass-through of an iSCSI function (6/59): the simulated units
// answer INQUIRY, the serial page, READ CAPACITY, REPORT LUNS and WRITE (10).
#include <algorithm>
#include <cstring>

#include "sim/iscsi/iscsi_state.h"
#include "sim/iscsi/lun_state.h"
#include "transport/records/iscsi_scsi_records.h"

namespace vexo::sim {
namespace {

// Answers SCSI commands from a small table of simulated units. pass_through checks the sizes and
// the session, spends a pending check condition, serves REPORT LUNS without a unit, and otherwise
// looks the unit up and writes its data into the payload behind the scsi_params header. LunState
// holds the units together with the overrides and countdowns that bend the answers, and is filled
// with two units on first use.
constexpr u8 kMalformed = 3;
constexpr u8 kNoSuchSession = 11;
constexpr u8 kNoSuchUnit = 12;
constexpr u8 kUnknownCommand = 13;

void put_be32(u8* p, u32 v) {
  p[0] = static_cast<u8>(v >> 24), p[1] = static_cast<u8>(v >> 16), p[2] = static_cast<u8>(v >> 8),
  p[3] = static_cast<u8>(v);
}
void put_be64(u8* p, std::uint64_t v) {
  put_be32(p, static_cast<u32>(v >> 32));
  put_be32(p + 4, static_cast<u32>(v));
}

// Compares only the low 16 bits of the held handle: a session held as 0x12345 is found as 0x2345.
bool session_open(Command& c, u32 handle) {
  const IscsiFunctionState& s = iscsi_state(c);
  for (u32 i = 0; i < s.session_count && i < kSimSessions; ++i)
    if ((s.sessions[i].session_handle & 0xFFFF) == handle) return true;
  return false;
}

const SimLun* unit_of(const LunState& l, const u8* lun) {
  for (u32 i = 0; i < l.lun_count && i < kSimLuns; ++i)
    if (std::memcmp(l.luns[i].entry, lun, 8) == 0) return &l.luns[i];
  return nullptr;
}

void report_luns(const LunState& l, std::span<u8> data) {
  const u32 units = std::min<u32>(l.lun_count, kSimLuns);
  const u32 total = units + l.extra_entries;
  u8 head[4];
  // The length is in bytes, 8 per entry, and covers the full list even if the buffer is shorter:
  // two units and one extra entry give 24.
  put_be32(head, l.reported_list_length == 0xFFFFFFFFu ? total * 8 : l.reported_list_length);
  std::memcpy(data.data(), head, std::min<size_t>(4, data.size()));
  // Writes whole entries only, after the 8-byte header; a 24-byte buffer takes two.
  for (u32 i = 0; i < total && 8 + 8 * (i + 1) <= data.size(); ++i) {
    u8* e = data.data() + 8 + 8 * i;
    if (i < units) {
      std::memcpy(e, l.luns[i].entry, 8);
    } else {
      // i counts on from the units, so with two units the first extra entry is 00 00 42. Byte 1
      // becomes nonzero from i = 0xC0.
      e[1] = static_cast<u8>((0x40 + i) >> 8), e[2] = static_cast<u8>(0x40 + i);
    }
  }
}

void inquiry(const LunState& l, const SimLun& u, const scsi_params& h, std::span<u8> data) {
  if (h.cdb[1] & 1) {  // the unit serial number page
    if (data.size() < 4) return;
    const size_t own = strnlen(u.serial, sizeof u.serial);
    data[1] = kScsiSerialNumberPage;
    // An override changes only this byte; the serial copied below keeps its real length, cut to
    // the buffer.
    data[3] = static_cast<u8>(l.serial_length_byte == 0xFFFF ? own : l.serial_length_byte);
    std::memcpy(data.data() + 4, u.serial, std::min(own, data.size() - 4));
    return;
  }
  if (data.size() < 36) return;
  data[0] = u.device_type;
  // The additional length counts the bytes after byte 4: 36 - 5 = 31.
  data[4] = 31;
  std::memcpy(data.data() + 8, u.vendor, 8);
  std::memcpy(data.data() + 16, u.model, 16);
}

void capacity(const SimLun& u, bool sixteen, std::span<u8> data) {
  // READ CAPACITY returns the last block address, not the count: 2^22 blocks give 0x3FFFFF. The
  // test for 0 keeps the subtraction from wrapping.
  const std::uint64_t last = u.blocks ? u.blocks - 1 : 0;
  if (sixteen) {
    if (data.size() < 12) return;
    put_be64(data.data(), last);
    put_be32(data.data() + 8, u.block_length);
    return;
  }
  if (data.size() < 8) return;
  // All ones tells the initiator to use READ CAPACITY (16); 2^33 blocks take this path.
  put_be32(data.data(), last > 0xFFFFFFFEu ? 0xFFFFFFFFu : static_cast<u32>(last));
  put_be32(data.data() + 4, u.block_length);
}

void pass_through(Command& c) {
  scsi_params h;
  if (c.payload.size() < sizeof h) {
    c.status = kMalformed;
    return;
  }
  std::memcpy(&h, c.payload.data(), sizeof h);
  // Must come before subspan, which requires the range to lie inside the payload.
  if (sizeof h + h.data_length > c.payload.size()) {
    c.status = kMalformed;
    return;
  }
  if (!session_open(c, h.session_handle)) {
    c.status = kNoSuchSession;
    return;
  }
  LunState& l = lun_state(c);
  const std::span<u8> data = c.payload.subspan(sizeof h, h.data_length);
  // Spent before the opcode and unit are examined, so even a command for an unknown unit uses one
  // up. The command status stays untouched; only the header byte reports it.
  if (l.check_conditions > 0) {
    --l.check_conditions;
    c.payload[offsetof(scsi_params, check_condition)] = 1;
    return;
  }
  if (h.cdb[0] == kScsiReportLuns) {
    std::fill(data.begin(), data.end(), u8{0});
    report_luns(l, data);
    return;
  }
  const SimLun* u = unit_of(l, h.lun);
  if (!u) {
    c.status = kNoSuchUnit;
    return;
  }
  switch (h.cdb[0]) {
    case kScsiInquiry:
      std::fill(data.begin(), data.end(), u8{0});
      inquiry(l, *u, h, data);
      return;
    case kScsiReadCapacity10:
    case kScsiServiceActionIn16:
      std::fill(data.begin(), data.end(), u8{0});
      capacity(*u, h.cdb[0] == kScsiServiceActionIn16, data);
      return;
    case kScsiWrite10:
      // Counts down only for writes that reach a known unit, and such a write adds nothing to
      // blocks_written.
      if (l.write_check_conditions > 0) {
        --l.write_check_conditions;
        c.payload[offsetof(scsi_params, check_condition)] = 1;
        return;
      }
      // The transfer length is big-endian in bytes 7 and 8: 01 00 means 256 blocks.
      l.blocks_written += (u32{h.cdb[7]} << 8) | h.cdb[8];
      return;
    default:
      c.status = kUnknownCommand;
  }
}

void set_unit(SimLun& u, u8 entry1, std::uint64_t blocks, u32 block_length, const char* model, const char* serial) {
  u.entry[1] = entry1;
  u.blocks = blocks;
  u.block_length = block_length;
  std::memcpy(u.vendor, "SIMDISK ", 8);
  std::memcpy(u.model, model, std::min(sizeof u.model, std::strlen(model)));
  // Copies at most 63 characters; the zero-initialised last byte keeps the serial terminated.
  std::strncpy(u.serial, serial, sizeof u.serial - 1);
}

}  // namespace

LunState& lun_state(Controller& controller, size_t position) {
  Function& f = controller.functions.at(position);
  // Returning the held state first means the defaults are set once and later changes to the units
  // survive.
  if (LunState* held = f.states.find<LunState>()) return *held;
  LunState& l = f.state<LunState>();
  set_unit(l.luns[0], 0, std::uint64_t{1} << 22, 512, "Virtual Disk 0  ", "SIM0000A");
  set_unit(l.luns[1], 1, std::uint64_t{1} << 20, 4096, "Virtual Disk 1  ", "SIM0001B");
  l.lun_count = 2;
  return l;
}

LunState& lun_state(Command& c) { return lun_state(c.controller, function_position(c)); }

void register_lun_commands(Simulator& sim) { sim.on(6, 59, pass_through); }

}  // namespace vexo::sim
