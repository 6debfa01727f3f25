/*
 * Reads and changes the firmware's trace settings and saves its trace entries to a file. The
 * settings travel as one capabilities record: Capabilities loads it, TraceRecord finds the modules
 * and modes inside it, and a change edits the loaded bytes in place and stores the whole record
 * again. Selector 0 loads the defaults and selector 1 the current values. Module and mode
 * instances in the tree are matched to the record by position, so both must keep the same order.
 * The log retrieval writes the string table first and the raw trace entries after it.
 */
#include "backend/maintenance/ext_trace.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "backend/adapter/addressing.h"
#include "backend/adapter/command.h"
#include "backend/adapter/prop_util.h"
#include "backend/maintenance/function_address.h"
#include "backend/maintenance/output_file.h"
#include "hierarchy/builders.h"
#include "transport/commands.h"

using vexo::Status;
using vexo::adapter::child_group;
using vexo::adapter::CommandAddress;
using vexo::adapter::FirmwareBuffer;
using vexo::adapter::instance_of;

namespace vexo::maintenance {

// Null when the bytes cannot hold a whole head, which modules() then reports as no modules.
const extfat_capabilities_head* TraceRecord::head() const {
  return bytes_.size() < sizeof(extfat_capabilities_head)
             ? nullptr
             : reinterpret_cast<const extfat_capabilities_head*>(bytes_.data());
}

// The firmware's count is not used as it comes: below 1 it becomes 0, and above kExtFatMaxModules
// it is cut to that number.
u32 TraceRecord::modules() const {
  const auto* h = head();
  if (!h || h->modules < 1) return 0;
  return std::min<u32>(static_cast<u32>(h->modules), kExtFatMaxModules);
}

// Modules vary in length, so the k-th is found by stepping over those before it. A module takes
// its head plus 16 bytes per mode, or kEmptyModuleBytes when it has none: with two modes in module
// 0, module 1 starts at the record head's size plus one module head plus 32. Returns none when the
// walk leaves the record.
std::optional<size_t> TraceRecord::module_at(u32 k) const {
  size_t at = sizeof(extfat_capabilities_head);
  for (u32 j = 0;; ++j) {
    // Tested before the match with k, so a returned offset has a complete module head behind it.
    if (at + sizeof(extfat_module_head) > bytes_.size()) return std::nullopt;
    if (j == k) return at;
    const auto* m = reinterpret_cast<const extfat_module_head*>(bytes_.data() + at);
    const size_t step = m->mode_count == 0 ? kEmptyModuleBytes
                                           : sizeof(extfat_module_head) + size_t{m->mode_count} * 16;
    // A mode count that could not fit in the record ends the walk instead of giving a wild offset;
    // in a 1,600-byte record that is a count above 100.
    if (m->mode_count > bytes_.size() / 16) return std::nullopt;
    at += step;
  }
}

const extfat_module_head* TraceRecord::module(u32 k) const {
  const auto at = module_at(k);
  return at ? reinterpret_cast<const extfat_module_head*>(bytes_.data() + *at) : nullptr;
}

// Returns a writable pointer into the record's bytes, so assigning through it changes what a later
// store sends. It checks the index against 4 and the entry against the record's end, but not
// against the module's mode_count; the callers that write compare that themselves.
extfat_mode_entry* TraceRecord::mode(u32 k, u32 j) const {
  const auto at = module_at(k);
  if (!at || j > 4) return nullptr;
  const size_t entry = *at + sizeof(extfat_module_head) + size_t{j} * sizeof(extfat_mode_entry);
  if (entry + sizeof(extfat_mode_entry) > bytes_.size()) return nullptr;
  return reinterpret_cast<extfat_mode_entry*>(bytes_.data() + entry);
}

// Parses a "0x" mask and checks it against the number of functions or ports. With bits = 8 the
// limit is 0xFF, so "0xFF" passes and "0x1FF" gives the status for a mask that is too large. The
// value is assigned before the limit test, so callers must use it only when 0 is returned.
u32 parse_trace_mask(const char* text, u32 bits, bool function_mask, uint64_t& value) {
  if (text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) {
    vexo::set_status(Status::HexPrefixMissing);
    return vexo::status_code(Status::HexPrefixMissing);
  }
  const char* digits = text + 2;
  const size_t n = std::strlen(digits);
  // Starting from n > 0 rejects a bare "0x". strtoull would take signs, blanks and a second
  // prefix, so each character is tested here first.
  bool hex = n > 0;
  for (size_t i = 0; i < n; ++i) hex = hex && std::isxdigit(static_cast<unsigned char>(digits[i]));
  // More than 16 significant digits do not fit the 64-bit mask.
  size_t significant = n;
  // Leading zeros do not count towards the 16 digits: sixteen zeros followed by a 1 have one
  // significant digit and are accepted. At least one digit is kept, so "0x0" is a valid zero.
  for (const char* d = digits; *d == '0' && significant > 1; ++d) --significant;
  if (!hex || significant > 16) {
    vexo::set_status(Status::HexDigitsInvalid);
    return vexo::status_code(Status::HexDigitsInvalid);
  }
  value = std::strtoull(digits, nullptr, 16);
  // Shifting a 64-bit value by 64 is undefined, so that width gets its limit separately. With 4
  // bits the limit is 15, and with 0 bits only a zero mask fits.
  const uint64_t limit = bits >= 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1;
  // All functions (the default) is always accepted.
  if (function_mask && value == ~uint64_t{0}) return 0;
  if (value > limit) {
    const Status s = function_mask ? Status::FunctionMaskTooLarge : Status::PortMaskTooLarge;
    vexo::set_status(s);
    return vexo::status_code(s);
  }
  return 0;
}

}  // namespace vexo::maintenance

namespace {

using vexo::maintenance::TraceRecord;

// Indexed by the mode number of a record entry; fill_mode checks the range before using it.
constexpr const char* kModes[] = {"UART", "RAM", "NVRAM", "TFTP"};

bool same(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

// Starts with the node itself and climbs through its parents, so it works from the group or from a
// mode below it. Null when no such group is found.
hm_node* ext_fat_data_of(hm_node* node) {
  for (hm_node* n = node; n; n = n->parent)
    if (n->kind == NODE_GROUP && n->name && same(n->name, "ExtFATData")) return n;
  return nullptr;
}

// Address of the trace commands: the controller's first function, at that
// function's place (or the given group's).
bool trace_address(hm_node* controller, hm_node* position, CommandAddress& address) {
  hm_node* function = vexo::adapter::first_function(controller);
  return vexo::maintenance::first_function_address(controller, position ? position : function, address);
}

// Reads the capabilities record (selector 0 default, 1 current) into buffer.
u32 read_capabilities(const CommandAddress& a, FirmwareBuffer<u8>& buffer, u32 selector) {
  // A failed allocation is reported here, so load() can pass its buffer on without a check.
  if (!buffer) return vexo::fail(Status::InsufficientBuffer);
  // Request and answer share the buffer: the selector goes in the first four bytes, the rest must
  // be zero, and the firmware's record replaces it.
  std::memset(buffer.get(), 0, kExtFatRecordBytes);
  std::memcpy(buffer.get(), &selector, 4);
  const auto r = vexo::adapter::send(a, ioctl_get_extfat_capabilites, buffer.get(),
                                     static_cast<u16>(kExtFatRecordBytes));
  if (r.rebuilt) return 1;
  if (r.status != 0) return vexo::fail(Status::ExtFatCapabilitiesUnread);
  return 0;
}

// Sends the full record and not just a changed entry, so the buffer must hold one that was loaded
// before.
u32 write_capabilities(const CommandAddress& a, FirmwareBuffer<u8>& buffer) {
  const auto r = vexo::adapter::send(a, ioctl_set_extfat_capabilites, buffer.get(),
                                     static_cast<u16>(kExtFatRecordBytes));
  if (r.rebuilt) return 1;
  if (r.status != 0) return vexo::fail(Status::ExtFatCapabilitiesUnset);
  return 0;
}

// One capabilities record of a controller's trace, read and written back whole.
struct Capabilities {
  // Filled by load() and used again by store(), so the record goes back to the function it was
  // read from.
  CommandAddress address;
  // Zeroed by the read, the one way a record is filled.
  FirmwareBuffer<u8> buffer{kExtFatRecordBytes, vexo::kUnzeroed};

  // Reads the record of node's controller; 0 or the failure.
  u32 load(hm_node* node, u32 selector) {
    if (!trace_address(vexo::maintenance::controller_above(node), nullptr, address)) return 1;
    return read_capabilities(address, buffer, selector);
  }
  // Needs a successful load() first: until then the address is not set and the buffer's bytes are
  // undefined.
  u32 store() { return write_capabilities(address, buffer); }
  // The result only views this object's buffer, so it must not outlive it; edits made through it
  // are what store() sends.
  TraceRecord record() const { return TraceRecord({buffer.get(), kExtFatRecordBytes}); }
};

void fill_data(hm_node* data, const extfat_capabilities_head& h) {
  vexo::adapter::GroupWriter w(data);
  w.decimal("MaxLogEntries", h.max_entries);
  w.decimal("LogEntrySize", h.entry_size);
  w.text("LoggingType", h.logging_type == 0 ? "synchronous" : h.logging_type == 1 ? "asynchronous" : "Unknown");
  w.decimal("MaxLoggingFunctions", h.max_functions);
  w.decimal("MaxLoggingPorts", h.max_ports);
  // Only the two lowest bits are looked at: 1 is UART, 2 is RAM, 3 is both. A value of 7 therefore
  // reads as "UART,RAM", and 4 as "Unknown".
  const u32 m = h.supported_modes & 3;
  w.text("SupportedModes", m == 3 ? "UART,RAM" : m == 1 ? "UART" : m == 2 ? "RAM" : "Unknown");
  w.decimal("NumberOfModules", h.modules);
}

void fill_module(hm_node* module, const extfat_module_head& m) {
  vexo::adapter::GroupWriter w(module);
  // The name may fill its array without a final zero, so its length is bounded by the array.
  w.text("ModuleString", {m.name, strnlen(m.name, sizeof m.name)});
  w.decimal("ModuleId", m.module_id);
}

void fill_mode(hm_node* mode, const extfat_mode_entry& e) {
  vexo::adapter::GroupWriter w(mode);
  // A mode number outside kModes leaves the Mode property as it was, while the level and masks are
  // still written.
  if (e.mode < std::size(kModes)) w.text("Mode", kModes[e.mode]);
  w.decimal("TraceLevel", e.trace_level);
  w.hex("PortMask", e.port_mask);
  w.hex("PCIFunctionMask", e.function_mask);
}

// Calls f(module instance, its record number) for the existing modules, with
// f(mode instance, module number, mode number) inside.
template <typename F>
void for_each_mode(hm_node* data, const TraceRecord& record, F&& f) {
  u32 k = 0;
  vexo::adapter::for_each_instance(data, "ExtFATModule", [&](hm_node* module) {
    // Module instances beyond the record's count, or whose head does not fit in it, get no call of
    // f. k moves on only after a module has been handled, so it stays the record number.
    if (k >= record.modules()) return false;
    const extfat_module_head* head = record.module(k);
    if (!head) return false;
    // Mode numbers restart at 0 in each module. They count instances in the tree and may pass the
    // module's mode_count, which is why the head is handed to f as well.
    u32 j = 0;
    vexo::adapter::for_each_instance(module, "ExtFATMode", [&](hm_node* mode) {
      f(module, *head, mode, k, j++);
      return true;
    });
    ++k;
    return true;
  });
}

// The trace level into the mode entries whose Mode matches choice ("ALL":
// every one); only entries the module reports are written.
u32 update_trace_level_for_mode(hm_node* data, const char* choice, const TraceRecord& record, u32 level) {
  // An unknown choice is refused before any entry is touched.
  if (!same(choice, "ALL") && !same(choice, "UART") && !same(choice, "RAM")) return 1;
  u32 result = 0;
  for_each_mode(data, record, [&](hm_node*, const extfat_module_head& head, hm_node* mode, u32 k, u32 j) {
    char text[256] = {};
    // One unreadable Mode makes the whole update return 1, though the walk goes on.
    // set_extfat_modes then skips the store, so the levels already changed in memory never reach
    // the firmware.
    if (internal_get_property(mode, "Mode", text) != 0) {
      result = 1;
      return;
    }
    // The choice is compared with the Mode text in the tree, not with the mode number in the
    // record; the position j alone links the two.
    extfat_mode_entry* e = j < head.mode_count ? record.mode(k, j) : nullptr;
    if (e && (same(choice, "ALL") || same(text, choice))) e->trace_level = level;
  });
  return result;
}

// Enable and disable: 0 or a failure status.
u32 set_extfat_modes(hm_node* data, const char* uart, const char* ram, u32 level) {
  // An explicit "No" for both modes leaves nothing to change, so no command is sent.
  if (uart[0] && ram[0] && same(uart, "No") && same(ram, "No")) return 0;
  Capabilities caps;
  if (const u32 r = caps.load(data, 1); r != 0) return r;
  const TraceRecord record = caps.record();
  const bool uart_yes = same(uart, "Yes"), ram_yes = same(ram, "Yes");
  // Two empty answers, or two of "Yes", mean all modes; a single "Yes" picks that mode, so "Yes"
  // and "No" give UART. What is left, such as "No" with an empty answer, gives null, and the
  // record is stored with its levels unchanged.
  const char* choice = (!uart[0] && !ram[0]) || (uart_yes && ram_yes) ? "ALL"
                       : uart_yes && !ram_yes                          ? "UART"
                       : ram_yes && !uart_yes                          ? "RAM"
                                                                       : nullptr;
  if (choice && update_trace_level_for_mode(data, choice, record, level) != 0) return 1;
  return caps.store();
}

// get_extfat_data: the current values of one mode group.
u32 get_extfat_data(hm_node* mode) {
  hm_node* module = mode->parent;
  Capabilities caps;
  if (const u32 r = caps.load(mode, 1); r != 0) return r;
  const TraceRecord record = caps.record();
  // The instance numbers of module and mode serve as record indexes. If the record has no such
  // module or entry, the cached values stay and the result is still 0.
  const u32 k = static_cast<u32>(instance_of(module));
  if (k >= record.modules()) return 0;
  if (const extfat_mode_entry* e = record.mode(k, static_cast<u32>(instance_of(mode)))) fill_mode(mode, *e);
  return 0;
}

// Writes one property of a mode. The value is checked in full before the record is loaded, so a
// bad value causes no firmware traffic. The mask limits come from MaxLoggingFunctions and
// MaxLoggingPorts in the ExtFATData group, which must already be filled or the parse fails.
u32 set_extfat_data(hm_node* property, const char* value) {
  hm_node* mode = property->parent;
  hm_node* module = mode->parent;
  hm_node* data = ext_fat_data_of(mode);
  char functions[256] = {}, ports[256] = {};
  if (!data || internal_get_property(data, "MaxLoggingFunctions", functions) != 0 ||
      internal_get_property(data, "MaxLoggingPorts", ports) != 0)
    return 1;
  const char* name = property->name;
  uint64_t number = 0;
  if (same(name, "PortMask") || same(name, "PCIFunctionMask")) {
    const bool function_mask = same(name, "PCIFunctionMask");
    unsigned long bits = 0;
    if (!vexo::maintenance::parse_decimal(function_mask ? functions : ports, bits)) return 1;
    // Widths above 64 are cut to 64, the size of the mask type: 128 functions are checked as 64
    // bits.
    if (const u32 r = vexo::maintenance::parse_trace_mask(value, static_cast<u32>(std::min(bits, 64ul)),
                                                          function_mask, number);
        r != 0)
      return r;
  } else {
    unsigned long level = 0;
    // The level field has 32 bits, so a larger number is refused instead of being cut by the later
    // cast.
    if (!vexo::maintenance::parse_decimal(value, level) || level > 0xFFFFFFFFul)
      return vexo::fail(Status::InvalidValue);
    number = level;
  }
  // The current record is read anew for each change, so the other modules and modes go back with
  // the values the firmware holds now.
  Capabilities caps;
  if (const u32 r = caps.load(mode, 1); r != 0) return r;
  const TraceRecord record = caps.record();
  const u32 k = static_cast<u32>(instance_of(module)), j = static_cast<u32>(instance_of(mode));
  const extfat_module_head* head = k < record.modules() ? record.module(k) : nullptr;
  // Requires the module to be in the record and the mode to be below its mode_count. Otherwise e
  // is null, nothing is edited, and the record is stored as it was read.
  extfat_mode_entry* e = head && j < head->mode_count ? record.mode(k, j) : nullptr;
  if (e) {
    if (same(name, "PortMask")) e->port_mask = static_cast<u16>(number);
    else if (same(name, "PCIFunctionMask")) e->function_mask = number;
    else e->trace_level = static_cast<u32>(number);
  }
  return caps.store();
}

// The string table, in memory: 62,992 bytes a request while bytes remain.
bool read_extfat_string_table(const CommandAddress& a, std::string& table) {
  // Ends the loop at 64 MiB (67,108,864 bytes) should the firmware keep reporting bytes left. The
  // test comes after the append, so the table can pass this by less than one buffer.
  constexpr size_t kMaxTable = 64u << 20;
  table.clear();
  FirmwareBuffer<u8> buffer(kExtFatRecordBytes);
  if (!buffer) return vexo::fail(Status::InsufficientBuffer) == 0;
  for (u32 offset = 0;;) {
    // The previous answer is still in the buffer, so it is cleared before the next request is laid
    // over its start.
    std::memset(buffer.get(), 0, kExtFatRecordBytes);
    const extfat_string_table_request request{offset, kStringTableChunk};
    std::memcpy(buffer.get(), &request, sizeof request);
    const auto r = vexo::adapter::send(a, ioctl_read_extfat_string_table, buffer.get(),
                                       static_cast<u16>(kExtFatRecordBytes));
    // A failed request drops the pieces already gathered, so the caller gets either a complete
    // table or an empty one.
    if (!r.ok()) {
      table.clear();
      vexo::set_status(Status::StringTableFailed);
      return false;
    }
    extfat_string_table_answer answer;
    std::memcpy(&answer, buffer.get(), sizeof answer);
    // The reported length is cut to the room behind the answer's head, so the append cannot read
    // past the buffer.
    const u32 returned = std::min<u32>(answer.returned, kExtFatRecordBytes - sizeof answer);
    table.append(reinterpret_cast<const char*>(buffer.get()) + sizeof answer, returned);
    // An answer of no bytes also ends the loop; otherwise the offset would stand still and the
    // same request would repeat. A table of 150,000 bytes arrives as 62,992, 62,992 and 24,016.
    if (returned == 0 || answer.remaining == 0 || table.size() >= kMaxTable) return true;
    offset += returned;
  }
}

// One request of trace entries; the number returned (within the request's
// room) or none.
std::optional<u32> read_entries(const CommandAddress& a, FirmwareBuffer<u8>& buffer, u32 source, u32 first) {
  // The answer is a four-byte count followed by the entries, laid over the request. RetrieveARMLog
  // uses source 1 for flash and source 0 for the snapshot.
  std::memset(buffer.get(), 0, kExtFatRecordBytes);
  const extfat_snapshot_request request{source, first, kSnapshotEntries};
  std::memcpy(buffer.get(), &request, sizeof request);
  const auto r = vexo::adapter::send(a, ioctl_retrieve_extfat_snapshot, buffer.get(),
                                     static_cast<u16>(kExtFatRecordBytes));
  if (!r.ok()) return std::nullopt;
  u32 count = 0;
  std::memcpy(&count, buffer.get(), 4);
  // Limited to the entries that fit after the count, so callers can multiply the result by the
  // entry size and stay within the buffer.
  return std::min<u32>(count, (kExtFatRecordBytes - 4) / kTraceEntryBytes);
}

}  // namespace

extern "C" {

// Builds the module and mode instances from the default record. It creates and does not look for
// existing ones, so a second call would add a second set.
u32 VEXO_extfat_modules(hm_node* controller) {
  const u32 type = get_sw_type(controller);
  if (type == SW_TYPE_LOOKUP_FAILED) return 1;
  if (type == SW_TYPE_VELKOR) return vexo::fail(Status::NotSupportedOnController);
  hm_node* data = child_group(controller, "ExtFATData");
  if (!data) return 1;
  Capabilities caps;
  if (const u32 r = caps.load(controller, 0); r != 0) return r;
  const TraceRecord record = caps.record();
  fill_data(data, *record.head());
  for (u32 k = 0; k < record.modules(); ++k) {
    const extfat_module_head* head = record.module(k);
    if (!head) break;
    hm_node* module = initialize_ExtFATModule(data, nullptr, nullptr, nullptr);
    if (!module) return 1;
    fill_module(module, *head);
    // With more than four modes reported, the module stays without mode instances and the modules
    // after it are not created.
    if (head->mode_count > 4) break;
    // A module that gets this far receives two mode instances. Later reads and writes pair them
    // with the record's entries by position, so they must be created in this order.
    for (u32 j = 0; j < 2; ++j) {
      hm_node* mode = initialize_ExtFATMode(module, nullptr, nullptr, nullptr);
      if (!mode) return 1;
      if (const extfat_mode_entry* e = record.mode(k, j)) fill_mode(mode, *e);
    }
    if (head->mode_count == 0) break;
  }
  return 0;
}

u32 handle_current_mode_properties(hm_node* property, char* buffer, u32 op) {
  if (op == 0) {
    // One read refreshes all properties of the mode group, and the requested one is then answered
    // from the cached value.
    if (const u32 r = get_extfat_data(property->parent); r != 0) return r;
    vexo::adapter::answer_cached(property, buffer);
    return 0;
  }
  if (op == 1) return set_extfat_data(property, buffer);
  return 0;
}

// The level is parsed first, and a bad one stops the action before any command. A failure at any
// step is returned as EnableLoggingFailed, not as the inner status.
u32 do_EnableLoggingOnAllModules(hm_node* group, hm_node*, char params[6][256]) {
  unsigned long level = 0;
  if (!vexo::maintenance::parse_decimal(params[0], level) || set_extfat_modes(group, params[1], params[2],
                                                                               static_cast<u32>(level)) != 0)
    return vexo::fail(Status::EnableLoggingFailed);
  return 0;
}

u32 do_DisableLoggingOnAllModules(hm_node* group, hm_node*, char params[6][256]) {
  // The same path as enabling, with the level fixed at 255. There is no level parameter here, so
  // the UART and RAM answers are the first two parameters.
  if (set_extfat_modes(group, params[0], params[1], 255) != 0) return vexo::fail(Status::DisableLoggingFailed);
  return 0;
}

// Loads the defaults and stores that same record, unedited, as the setting. The tree is refreshed
// only after the store succeeded, so a failure leaves the old values visible.
u32 do_SetDefaultLoggingConfiguration(hm_node* group, hm_node*, char[6][256]) {
  Capabilities caps;
  if (const u32 r = caps.load(group, 0); r != 0) return r;
  if (const u32 r = caps.store(); r != 0) return r;
  const TraceRecord record = caps.record();
  fill_data(group, *record.head());
  hm_node* last_module = nullptr;
  // The callback runs once per mode, so last_module keeps a module's own properties from being
  // written again for its second mode.
  for_each_mode(group, record, [&](hm_node* module, const extfat_module_head& head, hm_node* mode, u32 k, u32 j) {
    if (module != last_module) fill_module(module, head);
    last_module = module;
    if (const extfat_mode_entry* e = record.mode(k, j)) fill_mode(mode, *e);
  });
  return 0;
}

// Saves the string table followed by the trace entries, from flash when the second parameter is
// "FLASH" in any case, and from a snapshot otherwise. The table is read before the source is
// chosen, and its failure is acted on only once the file is open.
u32 do_RetrieveARMLog(hm_node* group, hm_node*, char params[6][256]) {
  using vexo::maintenance::OutputFile;
  hm_node* controller = vexo::maintenance::controller_above(group);
  CommandAddress a;
  if (!trace_address(controller, group, a)) return 1;
  std::string table;
  const bool have_table = read_extfat_string_table(a, table);
  char path[256] = {};
  std::snprintf(path, sizeof path, "%s", params[0]);
  FirmwareBuffer<u8> buffer(kExtFatRecordBytes);
  if (!buffer) return vexo::fail(Status::InsufficientBuffer);

  if (same(params[1], "FLASH")) {
    OutputFile out(path, OutputFile::Mode::Truncate);
    if (!out.is_open()) return 1;
    if (!have_table) return vexo::fail(Status::OutputPathInvalid);
    if (!out.write(table.data(), table.size())) return vexo::fail(Status::OutputPathInvalid);
    for (u32 first = 0, requests = 0;; ++requests) {
      const auto n = read_entries(a, buffer, 1, first);
      if (!n) return vexo::fail(Status::ExtFatRetrieveFailed);
      // Only the first answer is held to two entries or more; a later short answer is normal at
      // the end. The file already holds the string table when this failure is returned.
      if (requests == 0 && *n < 2) return vexo::fail(Status::NoExtFatData);
      // Flash gives no total in advance, so an empty answer marks the end, and the request count
      // bounds the loop if none comes.
      if (*n == 0 || requests >= 0xFFFF) break;
      // Skips the four-byte count, so the file holds bare entries one after another across
      // requests.
      if (!out.write(buffer.get() + 4, size_t{*n} * kTraceEntryBytes)) return vexo::fail(Status::OutputPathInvalid);
      first += *n;
    }
    // Buffered data may fail to reach the disk only at the close, so its result decides between
    // success and failure.
    return out.close() ? 0 : vexo::fail(Status::OutputPathInvalid);
  }

  u32 total = 0;
  {
    u32 record = 0;
    // The zeroed 32-bit record is replaced by the answer, which is used as the number of entries
    // in the snapshot.
    const auto r = vexo::adapter::send(a, ioctl_configure_extfat_snapshot, &record);
    if (!r.ok()) return vexo::fail(Status::SnapshotConfigureFailed);
    total = record;
  }
  // Tested before the file is opened for truncation, so an empty snapshot leaves an existing file
  // untouched.
  if (total == 0) return vexo::fail(Status::NoExtFatData);
  OutputFile out(path, OutputFile::Mode::Truncate);
  if (!out.is_open()) return vexo::fail(Status::OutputPathInvalid);
  if (!have_table || !out.write(table.data(), table.size())) return 1;
  // Counts down from the total: with 100 entries and answers of 40, remaining goes 100, 60, 20,
  // and the third answer ends the loop. An empty answer ends it early and still counts as success.
  for (u32 first = 0, remaining = total;;) {
    const auto n = read_entries(a, buffer, 0, first);
    if (!n) return vexo::fail(Status::ExtFatRetrieveFailed);
    if (*n == 0) break;
    if (!out.write(buffer.get() + 4, size_t{*n} * kTraceEntryBytes)) return vexo::fail(Status::OutputPathInvalid);
    if (*n >= remaining) break;
    remaining -= *n;
    first += *n;
  }
  return out.close() ? 0 : vexo::fail(Status::OutputPathInvalid);
}

}  // extern "C"
