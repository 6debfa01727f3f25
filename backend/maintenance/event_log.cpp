/*
 * Reads the firmware's event log into EventLogEntry instances under a controller's EventLog group.
 * The start-up load, the refresh and the clear all end in get_eventlog_entries, which empties the
 * group, fetches the whole log in one command and passes the buffer to Fill_EventLog_Entries. That
 * function creates one instance per entry and gets its text from describe_event. The address is
 * that of a function found by first_function_address, and Velkor controllers are turned away
 * before any command is sent.
 */
#include "backend/maintenance/event_log.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "backend/adapter/addressing.h"
#include "backend/adapter/command.h"
#include "backend/adapter/prop_util.h"
#include "backend/maintenance/event_descriptions.h"
#include "backend/maintenance/function_address.h"
#include "hierarchy/builders.h"
#include "transport/commands.h"

using vexo::Status;
using vexo::adapter::CommandAddress;
using vexo::adapter::child_group;

namespace vexo::maintenance {

namespace {
// Taken from the table's size, so a format added at its end is picked up without a change here.
constexpr u16 kOwnTextCodes = static_cast<u16>(kEventDescriptions.size());
}  // namespace

// Codes 0 to 94 are formatted from the table with the entry's arguments; code 95 and above copy
// the text carried in the entry. snprintf cuts and terminates its output at 256 bytes.
void describe_event(const event_log_entry& entry, char (&out)[256]) {
  if (entry.code < kOwnTextCodes) {
    const u32* a = entry.args;
    // The formats are this table's own; the firmware only supplies numbers.
    std::snprintf(out, sizeof out, kEventDescriptions[entry.code], a[0], a[1], a[2], a[3], a[4]);
    return;
  }
  // The entry's own text: never a format, never read past its 48 bytes.
  const size_t n = strnlen(entry.text, sizeof entry.text);
  // The text may fill its field with no final zero, so the measured length is copied and the
  // terminator added. At most 48 characters leave room for it in out.
  std::memcpy(out, entry.text, n);
  out[n] = 0;
}

}  // namespace vexo::maintenance

namespace {

// Indexed by an entry's severity, so the order is the firmware's numbering and its four names
// match the check for severity below 4 in Fill_EventLog_Entries.
constexpr const char* kSeverity[] = {"Informational", "Warning", "Error", "Fatal"};

// The actions' checks and address: 0, or 1 (no ASIC type, no function) or
// 1 with status 259 on Velkor, which keeps no event log.
u32 action_address(hm_node* controller, hm_node* group, CommandAddress& address) {
  const u32 type = get_sw_type(controller);
  if (type == SW_TYPE_LOOKUP_FAILED) return 1;
  if (type == SW_TYPE_VELKOR) return vexo::fail(Status::NotSupportedOnController);
  return vexo::maintenance::first_function_address(controller, group, address) ? 0 : 1;
}

}  // namespace

extern "C" {

// Only appends, so the caller must have purged the old entries first or they would show twice. If
// an instance cannot be created it returns 1 and leaves those already added in place.
u32 Fill_EventLog_Entries(const event_log_buffer* buffer, hm_node* event_log) {
  // The buffer holds 1,023 entries whatever count the firmware reports.
  const u32 reported = buffer->count;
  // Without this limit the reported count would drive the loop past the array: a count of 5,000 is
  // read as 1,023.
  const u32 count = std::min(reported, kEventLogCapacity);
  for (u32 i = 0; i < count; ++i) {
    const event_log_entry& e = buffer->entries[i];
    hm_node* entry = initialize_EventLogEntry(event_log, nullptr, nullptr, nullptr);
    if (!entry) return 1;
    set_prop_val(entry, "ErrorCode", "%u", e.code);
    set_prop_val(entry, "SequenceNumber", "%u", e.sequence);
    set_prop_val(entry, "TimeStamp", "%u", e.time_stamp);
    // A severity of 4 or more would index past kSeverity. Such an entry is still listed with its
    // code, sequence number and time stamp, but with fixed texts in place of severity and
    // description.
    if (e.severity < 4) {
      char text[256];
      vexo::maintenance::describe_event(e, text);
      set_prop_val(entry, "Severity", "%s", kSeverity[e.severity]);
      set_prop_val(entry, "Description", "%s", text);
    } else {
      set_prop_val(entry, "Severity", "%s", "INVALID SEVERITY LEVEL!");
      set_prop_val(entry, "Description", "%s", "INVALID Description!!");
    }
  }
  return 0;
}

u32 get_eventlog_entries(i32 function_index, u8 domain, u8 port_number, hm_node* controller) {
  hm_node* event_log = child_group(controller, "EventLog");
  if (!event_log) return 1;
  // The old entries go before the read, so if the command then fails the group stays empty instead
  // of showing an outdated log.
  const u32 purged = purge_nodes_within(event_log, "EventLogEntry");
  if (purged != 0) return purged;
  vexo::adapter::FirmwareBuffer<event_log_buffer> buffer;
  if (!buffer) return vexo::fail(Status::MemoryAllocationFailed);
  // Starts from the controller's own address and replaces function, domain and port with those of
  // the function the caller found; the other fields stay.
  CommandAddress address = vexo::adapter::command_address(controller);
  address.function_index = function_index;
  address.domain = domain;
  address.port = port_number;
  // The length is passed in 16 bits, so event_log_buffer must stay under 65,536 bytes or the cast
  // would cut it.
  const auto r = vexo::adapter::send(address, ioctl_get_eventlog_entries, buffer.get(),
                                     static_cast<u16>(sizeof(event_log_buffer)));
  if (r.rebuilt) return 1;
  // 31: more entries than the buffer holds; the ones that arrived are shown.
  if (r.status != 0 && r.status != vexo::status_code(Status::InsufficientBuffer)) {
    pdebug(kBackend, 3, "%s: ioctl_get_eventlog_entries failed with %u", "get_eventlog_entries", r.status);
    return vexo::fail(Status::EventLogRetrieveFailed);
  }
  return Fill_EventLog_Entries(buffer.get(), event_log);
}

// Start-up load. Velkor counts as success with nothing loaded, and a failed read is only logged,
// so a controller without a readable log still returns 0.
u32 VEXO_get_all_eventlog(hm_node* controller) {
  const u32 type = get_sw_type(controller);
  if (type == SW_TYPE_LOOKUP_FAILED) return 1;
  if (type == SW_TYPE_VELKOR) return 0;
  CommandAddress address;
  if (!vexo::maintenance::first_function_address(controller, controller, address)) return 1;
  if (get_eventlog_entries(address.function_index, address.domain, address.port, controller) != 0)
    pdebug(kBackend, 3, "%s: Eventlog failure", "VEXO_get_all_eventlog");
  return 0;
}

u32 do_RefreshEventLog(hm_node* group, hm_node*, char[6][256]) {
  if (vm_flag) return vexo::fail(Status::VirtualFunctionUnsupported);
  hm_node* controller = vexo::maintenance::controller_above(group);
  CommandAddress address;
  if (const u32 r = action_address(controller, group, address); r != 0) return r;
  return get_eventlog_entries(address.function_index, address.domain, address.port, controller);
}

// After the clear the log is read again, so the group shows what the firmware now holds and not an
// assumed empty list. If the clear fails, the old entries stay as they were.
u32 do_ClearEventLog(hm_node* group, hm_node*, char[6][256]) {
  hm_node* controller = vexo::maintenance::controller_above(group);
  CommandAddress address;
  if (const u32 r = action_address(controller, group, address); r != 0) return r;
  // This command takes no record, only the address parts, so it goes through send_call with a
  // lambda instead of send.
  const auto r = vexo::adapter::send_call(
      [&] { return ioctl_clear_event_log(address.index(), address.domain, address.port, address.controller); });
  if (r.rebuilt) return 1;
  if (r.status != 0) {
    vexo::set_status(Status::EventLogClearFailed);
    return r.status;
  }
  return get_eventlog_entries(address.function_index, address.domain, address.port, controller);
}

}  // extern "C"
