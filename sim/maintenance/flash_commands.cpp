// Firmware answers to the flash and object commands of the firmware update,
// and the erase of configuration regions, written from the library's own
// record layouts.
#include <algorithm>
#include <cstring>

#include "sim/adapter/firmware.h"
#include "sim/config/profile_firmware.h"
#include "sim/iscsi/discovery_state.h"
#include "sim/maintenance/command_rows.h"
#include "sim/maintenance/maintenance_firmware.h"
#include "sim/port/port_firmware.h"
#include "transport/driver_records.h"
#include "transport/records/maintenance_records.h"

namespace vexo::sim {
namespace {

// The firmware version on flash follows a committed image that carries one.
void take_version(Controller& controller, const std::vector<u8>& data) {
  constexpr size_t mark = sizeof kVersionMark - 1;
  if (data.size() < mark || std::memcmp(data.data(), kVersionMark, mark) != 0) return;
  AdapterFirmware& fw = firmware(controller);
  const size_t room = sizeof fw.firmware_version_on_flash - 1;
  const size_t n = std::min(room, data.size() - mark);
  std::memset(fw.firmware_version_on_flash, 0, sizeof fw.firmware_version_on_flash);
  std::memcpy(fw.firmware_version_on_flash, data.data() + mark, strnlen(reinterpret_cast<const char*>(data.data() + mark), n));
}

void put_flash(std::vector<u8>& flash, uint64_t offset, const std::vector<u8>& data) {
  if (flash.size() < offset + data.size()) flash.resize(offset + data.size(), 0xFF);
  std::copy(data.begin(), data.end(), flash.begin() + static_cast<std::ptrdiff_t>(offset));
}

// Four bytes at offset of a byte store; erased flash reads 0xFF.
u32 word_at(const std::vector<u8>& bytes, uint64_t offset) {
  u8 w[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  for (uint64_t i = 0; i < 4; ++i)
    if (offset + i < bytes.size()) w[i] = bytes[offset + i];
  u32 v;
  std::memcpy(&v, w, 4);
  return v;
}

void component_query(Command& c) {
  auto* q = record_of<flash_component_query>(c);
  if (!q) return;
  MaintenanceFirmware& m = maintenance(c.controller);
  const u32 optype = q->optype, offset = q->offset;
  if (q->operation != kFlashQueryOperation || q->length != 4) {
    c.status = kMalformed;
    return;
  }
  if (optype == kOffsetOptype) {
    q->value = word_at(m.flash, offset);
    return;
  }
  auto it = m.components.find(optype);
  q->value = it == m.components.end() ? 0xFFFFFFFFu : word_at(it->second, offset);
}

void commit_component(Controller& controller, MaintenanceFirmware& m, u32 optype) {
  std::vector<MaintenanceFirmware::PendingChunk> chunks = std::move(m.pending_components[optype]);
  m.pending_components.erase(optype);
  FlashWrite w{optype, chunks.empty() ? 0 : chunks.front().offset, 0, optype == kOffsetOptype};
  std::vector<u8> whole;
  for (const auto& chunk : chunks) {
    w.size += static_cast<u32>(chunk.data.size());
    if (w.offset_method) put_flash(m.flash, chunk.offset, chunk.data);
    whole.insert(whole.end(), chunk.data.begin(), chunk.data.end());
  }
  if (!w.offset_method) m.components[optype] = whole;
  take_version(controller, whole);
  m.writes.push_back(w);
}

// Erase of one configuration region (operation 3).
void erase_region(Command& c) {
  auto* r = record_of<erase_rom_request>(c);
  if (!r) return;
  MaintenanceFirmware& m = maintenance(c.controller);
  const u32 region = r->region;  // a packed field: a copy, no reference
  m.erased_regions.push_back(region);
  c.status = m.erase_status;
}

// The flash command: its operation word tells the chunks of a write (1 the
// last, 2 every other) from an erase (3).
void flash_command(Command& c) {
  u32 operation = 0;
  if (c.payload.size() < sizeof operation) {
    c.status = kMalformed;
    return;
  }
  std::memcpy(&operation, c.payload.data(), sizeof operation);
  if (operation == kFlashOpErase) return erase_region(c);
  auto* h = record_of<flash_write_header>(c);
  if (!h) return;
  MaintenanceFirmware& m = maintenance(c.controller);
  const u32 optype = h->component_type, length = h->length, offset = h->offset;
  if ((operation != kFlashOpWriteLast && operation != kFlashOpWriteMore) || length > kFlashChunk ||
      c.payload.size() < sizeof *h + length) {
    c.status = kMalformed;
    return;
  }
  if (auto refusal = m.refuse_optype.find(optype); refusal != m.refuse_optype.end()) {
    m.pending_components.erase(optype);
    c.status = refusal->second.first;
    c.additional_status = refusal->second.second;
    return;
  }
  const u8* data = c.payload.data() + sizeof *h;
  m.pending_components[optype].push_back({offset, std::vector<u8>(data, data + length)});
  if (operation == kFlashOpWriteLast) commit_component(c.controller, m, optype);
}

// One answer for every area that reads it: the ASIC revision of the firmware
// update, the function capabilities the profiles and the addressed port set,
// and the target counts of the addressed function's discovery.
void firmware_configuration(Command& c) {
  if (auto* r = record_of<fw_config_record>(c)) {
    *r = fw_config_record{};
    r->asic_revision = maintenance(c.controller).asic_revision;
    r->function_caps = profiles(c.controller).function_caps;
    r->function_mode = profiles(c.controller).function_mode;
    if (c.port_number < c.controller.ports) r->function_caps |= port_firmware(c.controller, c.port_number).function_caps;
    const DiscoveryState& d = discovery_state(c);
    r->target_count_a = d.fw_target_counts[0];
    r->target_count_b = d.fw_target_counts[1];
  }
}

std::string object_name(const char* name) { return std::string(name, strnlen(name, kObjectNameBytes)); }

bool is_iscsi_region(const std::string& name) { return name.rfind(kIscsiRegionFolder, 0) == 0; }

void read_object(Command& c) {
  auto* q = record_of<read_object_request>(c);
  if (!q) return;
  MaintenanceFirmware& m = maintenance(c.controller);
  const std::string name = object_name(q->name);
  const u32 wanted = q->length & kObjectLengthMask, offset = q->offset;
  auto* a = reinterpret_cast<read_object_answer*>(c.payload.data());
  auto it = m.objects.find(name);
  const std::vector<u8> empty;
  const std::vector<u8>& object = it == m.objects.end() ? empty : it->second;
  std::memset(a, 0, sizeof *a);
  // The iSCSI regions are read in one request without a length: the answer
  // holds as much of the region as fits. Other objects are sized first.
  const bool whole = wanted == 0 && is_iscsi_region(name);
  if (wanted == 0 && !whole) {
    a->count = static_cast<u32>(object.size()) + m.read_extra;
    return;
  }
  const u32 from = std::min<u32>(offset, static_cast<u32>(object.size()));
  const u32 n = std::min({whole ? kReadObjectData : wanted, static_cast<u32>(object.size()) - from, kReadObjectData});
  std::memcpy(a->data, object.data() + from, n);
  a->count = n + m.read_extra;
  if (from + n >= object.size()) a->flags |= kReadObjectEnd;
}

// A write carries the 112 bytes before the data and the chunk's own length
// of data (a short object sends no more than that).
void write_object(Command& c) {
  constexpr size_t head = offsetof(write_object_request, data);
  if (c.payload.size() < head) {
    c.status = kMalformed;
    return;
  }
  auto* q = reinterpret_cast<write_object_request*>(c.payload.data());
  MaintenanceFirmware& m = maintenance(c.controller);
  const std::string name = object_name(q->name);
  const u32 length = q->length & kObjectLengthMask, offset = q->offset;
  const bool end = (q->length & kObjectEndBit) != 0;
  std::vector<u8>& pending = m.pending_objects[name];
  if (length > kObjectChunk || c.payload.size() < head + length || offset != pending.size()) {
    c.status = kMalformed;
    return;
  }
  const u32 taken = m.take_at_most ? std::min(length, m.take_at_most) : length;
  pending.insert(pending.end(), q->data, q->data + taken);
  auto* a = reinterpret_cast<write_object_answer*>(c.payload.data());
  std::memset(c.payload.data(), 0, 8);
  a->taken = taken + m.take_extra;
  if (!end || taken != length) return;
  std::vector<u8> object = std::move(pending);
  m.pending_objects.erase(name);
  if (name == kFirmwareObject) {
    a->change_status = m.change_status;
    if (object.size() >= sizeof(object_file_header)) {
      object_file_header h;
      std::memcpy(&h, object.data(), sizeof h);
      std::vector<u8> version(kVersionMark, kVersionMark + sizeof kVersionMark - 1);
      version.insert(version.end(), h.revision, h.revision + strnlen(h.revision, sizeof h.revision));
      take_version(c.controller, version);
    }
  }
  m.objects[name] = std::move(object);
}

constexpr MaintenanceCommandRow kCommands[] = {
    {1, 6, component_query}, {1, 7, flash_command},   {1, 58, firmware_configuration},
    {1, 171, read_object},   {1, 172, write_object},
};

}  // namespace

MaintenanceFirmware& maintenance(Controller& controller) { return controller.state<MaintenanceFirmware>(); }

std::span<const MaintenanceCommandRow> flash_command_rows() { return kCommands; }

}  // namespace vexo::sim
