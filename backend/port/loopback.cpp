// Loopback modes of the physical ports and the network loopback test, the
// actions of a controller's Diagnostics group, and the start-up flag
// IsLoopbackSupported.
#include <algorithm>
#include <cstring>
#include <optional>

#include "backend/adapter/prop_util.h"
#include "backend/port/diag_handlers.h"
#include "backend/port/diag_results.h"
#include "backend/port/number_text.h"
#include "backend/port/port_common.h"
#include "transport/cntr_attribs.h"
#include "transport/commands.h"
#include "transport/records/diag_records.h"

using vexo::adapter::same_text;
using namespace vexo::port;

namespace {

// Firmware status for which the callers here set no text of their own; the one from the status map
// stays.
constexpr u32 kTypeUnsupported = 153;
constexpr u32 kAlreadyActive = 154;
constexpr u32 kModeNotSet = 155;
constexpr u32 kModuleMissing = 198;
constexpr u32 kMacMaxBytes = 4056;

struct LoopbackType {
  const char* name;
  u8 code;
};
constexpr LoopbackType kTypes[] = {
    {"MacLoopBack", LOOPBACK_MAC},
    {"PhyLoopBack", LOOPBACK_PHY},
    {"OnePortLoopBack", LOOPBACK_ONE_PORT},
    {"TwoPortLoopBack", LOOPBACK_TWO_PORT},
};

std::optional<u8> type_code(const char* text) {
  for (const LoopbackType& t : kTypes)
    if (same_text(text, t.name)) return t.code;
  return std::nullopt;
}

// Where each action finds its two port numbers, and which text of status 231
// it gives for the destination.
struct PortSlots {
  int source;
  int destination;
  Status no_destination;
};
// Enter and exit take the ports from params 0 and 1. The test has the pattern, byte count and loop
// count in front, so its ports are params 3 and 4, and its type is param 5.
constexpr PortSlots kEnterSlots{0, 1, Status::NoPhbaForDestinationPort};
constexpr PortSlots kExitSlots{0, 1, Status::NoPhbaForDestinationPortThie};
constexpr PortSlots kTestSlots{3, 4, Status::NoPhbaForDestinationPortThie};

// What the common checks found: the controller, its ASIC, the two ports and
// the address of the source port's commands.
struct Loop {
  hm_node* controller = nullptr;
  u32 sw = 0;
  u32 source = 0;
  u32 destination = 0;
  PortAddress address;
};

// The port group whose PortNumber is `number`, or none.
hm_node* port_group(hm_node* controller, u32 number) {
  // Returning false ends the walk, so the first port with this number wins. A PortNumber text that
  // is no number is passed over.
  hm_node* found = nullptr;
  vexo::adapter::for_each_instance(controller, "PortDiscoveryAndConfiguration", [&](hm_node* port) {
    char value[256] = {};
    if (internal_get_property(port, "PortNumber", value) == 0) {
      const auto n = parse_c_number(value);
      if (n && *n == number) found = port;
    }
    return found == nullptr;
  });
  return found;
}

// The checks every loopback action makes first; none after setting the status.
std::optional<Loop> common_checks(hm_node* diagnostics, char params[6][256], const PortSlots& slots) {
  if (!diagnostics || !params) return std::nullopt;
  if (vm_flag) {
    set_status(Status::VirtualFunctionUnsupported);
    return std::nullopt;
  }
  char supported[256] = {};
  // Only a readable flag containing "False" refuses the action; a flag that cannot be read lets it
  // go on.
  if (internal_get_property(diagnostics, "IsLoopbackSupported", supported) == 0 && std::strstr(supported, "False")) {
    set_status(Status::LoopbackUnsupported);
    return std::nullopt;
  }
  Loop loop;
  loop.controller = diagnostics->parent;
  loop.sw = get_sw_type(loop.controller);
  if (loop.sw == SW_TYPE_LOOKUP_FAILED) return std::nullopt;
  const auto source = parse_c_number(params[slots.source]);
  if (!source) {
    set_status_fmt(Status::ParamValueInvalid, "SourcePortNumber");
    return std::nullopt;
  }
  const auto destination = parse_c_number(params[slots.destination]);
  if (!destination) {
    set_status_fmt(Status::ParamValueInvalid, "DestinationPortNumber");
    return std::nullopt;
  }
  const u32 instance = static_cast<u32>(get_sw_instance(diagnostics));
  const u32 path = get_port_bitmap(instance, *source);
  if (path == VEXO_PROTO_NONE) {
    set_status(Status::NoPhbaForSourcePort);
    return std::nullopt;
  }
  if (get_port_bitmap(instance, *destination) == VEXO_PROTO_NONE) {
    set_status(slots.no_destination);
    return std::nullopt;
  }
  hm_node* port = port_group(loop.controller, *source);
  if (!port) {
    set_status(Status::SourcePortGroupMissing);
    return std::nullopt;
  }
  loop.source = *source;
  loop.destination = *destination;
  // Commands go to the source port. Its group supplies the address, but the path is taken from the
  // bitmap checked above.
  loop.address = address_of(port);
  loop.address.path = path;
  return loop;
}

// Same ports for the one-port types, different ones for the two-port type.
u32 check_ports(u8 code, const Loop& loop) {
  // Two-port loopback with source 1 and destination 1 is refused, as is any other type with ports
  // 1 and 2. The status is set by fail, and the callers only test for a result other than 0.
  if (code == LOOPBACK_TWO_PORT) return loop.source == loop.destination ? fail(Status::LoopbackPortsMustDiffer) : 0;
  return loop.source != loop.destination ? fail(Status::LoopbackPortsMustMatch) : 0;
}

// The source port's current mode; none after setting the status or after a
// rebuilt tree.
std::optional<u8> current_mode(const Loop& loop) {
  loopback_mode_get r{};
  // One field serves both ways: it carries the port number in and the current mode out.
  r.port_or_mode = static_cast<u8>(loop.source);
  const Sent sent = send(ioctl_get_loopbackmode, loop.address, r);
  if (sent.rebuilt) return std::nullopt;
  if (sent.status == 0) return r.port_or_mode;
  pdebug(kBackend, 3, "%s: ioctl_get_loopbackmode failed with status = %d\n", "current_mode", sent.status);
  if (sent.status != kTypeUnsupported) set_status(Status::LoopbackModeGetFailed);
  return std::nullopt;
}

// PHY loopback needs the controller's word for it, except on Velkor: 0 when
// the controller supports it, otherwise the failure to return.
u32 check_phy_loopback(u8 code, const Loop& loop) {
  // Only the PHY type costs an extra command; the other types, and every type on Velkor, pass at
  // once.
  if (code != LOOPBACK_PHY || loop.sw == SW_TYPE_VELKOR) return 0;
  cntr_attribs attributes{};
  const Sent sent = send(ioctl_fetch_controller_attribs, loop.address, attributes);
  if (sent.rebuilt) return 1;
  if (sent.status != 0) {
    set_status(Status::ControllerAttributesFailed);
    return sent.status;
  }
  return (attributes.phy_loopback & 1) ? 0 : fail(Status::PhyLoopbackNotSupported);
}

// State is 1 to enter and 0 to exit. A failure returns 1, not the firmware's status; the last
// parameter is the status to set when the refusal has no text of its own.
u32 set_mode(const Loop& loop, u8 code, u8 state, Status otherwise) {
  loopback_mode_set r{};
  r.source_port = static_cast<u8>(loop.source);
  r.destination_port = static_cast<u8>(loop.destination);
  r.mode = code;
  r.state = state;
  const Sent sent = send(ioctl_set_loopbackmode, loop.address, r);
  if (sent.rebuilt) return 1;
  if (sent.status == 0) return 0;
  pdebug(kBackend, 3, "%s: ioctl_set_loopbackmode failed with status = %d\n", "set_mode", sent.status);
  // The status map has set the texts of the refusals it knows.
  const bool kept = sent.status == kTypeUnsupported || (state == 1 && sent.status == kAlreadyActive);
  if (!kept) set_status(otherwise);
  return 1;
}

}  // namespace

extern "C" {

// Turns the test's own verdict, which the firmware returns in the record, into a status and a
// return code. A value not listed here counts as a general test failure.
u32 VEXO_check_loop_back_status(u32 answer) {
  switch (answer) {
    case LOOPBACK_TEST_OK:
      return 0;
    case LOOPBACK_TEST_TRANSMIT:
      return fail(Status::LoopbackTransmitError);
    case LOOPBACK_TEST_RECEIVE:
      return fail(Status::LoopbackReceiveError);
    case LOOPBACK_TEST_MISMATCH:
      return fail(Status::LoopbackDataMismatch);
    case LOOPBACK_TEST_TIMEOUT:
      return fail(Status::LoopbackTimedOut);
    case LOOPBACK_TEST_LINK_DOWN:
      return fail(Status::LinkDown);
    default:
      return fail(Status::LoopbackTestFailed);
  }
}

// Params are source port, destination port and type name. The type and ports are checked before
// the current mode is read, and asking for the mode that is already active is refused before the
// PHY check and the set command.
u32 do_EnterLoopBackMode(hm_node* diagnostics, hm_node*, char params[6][256]) {
  const auto loop = common_checks(diagnostics, params, kEnterSlots);
  if (!loop) return 1;
  const auto code = type_code(params[2]);
  if (!code) return fail(Status::InvalidValueTitleCase);
  if (check_ports(*code, *loop) != 0) return 1;
  const auto now = current_mode(*loop);
  if (!now) return 1;
  if (*now == *code) return fail(Status::LoopbackModeAlreadySet);
  if (const u32 r = check_phy_loopback(*code, *loop); r != 0) return r;
  return set_mode(*loop, *code, 1, Status::EnterLoopbackFailed);
}

// There is no type parameter: the mode to leave is read from the firmware, and the ports given
// must fit that mode. Leaving a two-port loopback with source and destination both 1 is refused
// before anything is set.
u32 do_ExitLoopBackMode(hm_node* diagnostics, hm_node*, char params[6][256]) {
  const auto loop = common_checks(diagnostics, params, kExitSlots);
  if (!loop) return 1;
  const auto now = current_mode(*loop);
  if (!now) return 1;
  if (*now == LOOPBACK_NONE) return fail(Status::NoLoopbackMode);
  // Values above LOOPBACK_TWO_PORT have no port rule here and go straight to the exit command.
  if (*now <= LOOPBACK_TWO_PORT && check_ports(*now, *loop) != 0) return 1;
  return set_mode(*loop, LOOPBACK_NONE, 0, Status::ExitLoopbackFailed);
}

// Runs the test and turns its counts into the Diagnostics results. It does not read the current
// mode itself; when the firmware answers that the mode is not set, that refusal gets its own
// status below.
u32 do_NetworkLoopBackTest(hm_node* diagnostics, hm_node*, char params[6][256]) {
  const auto loop = common_checks(diagnostics, params, kTestSlots);
  if (!loop) return 1;
  const auto code = type_code(params[5]);
  if (!code) return fail(Status::InvalidValueTitleCase);
  if (const u32 r = check_phy_loopback(*code, *loop); r != 0) return r;
  const auto pattern = parse_pattern(params[0]);
  if (!pattern) return 1;
  if (check_ports(*code, *loop) != 0) return 1;
  const auto bytes = parse_c_number(params[1]);
  const auto loops = parse_c_number(params[2]);
  if (!bytes || !loops || *loops == 0) return fail(Status::InvalidValueTitleCase);
  if (*code == LOOPBACK_MAC && *bytes > kMacMaxBytes) return fail(Status::MacLoopbackByteCount);

  // The same record is sent and received, and several fields change meaning: type becomes status,
  // loop count becomes frames sent, pattern becomes frames received and source port becomes
  // cycles.
  loopback_test r{};
  r.type_or_status = *code;
  r.loop_count_or_sent = *loops;
  r.pattern_or_received = *pattern;
  r.source_port_or_cycles = loop->source;
  r.destination_port = loop->destination;
  r.byte_count = *bytes;
  const Sent sent = send(ioctl_loop_back_test, loop->address, r);
  // The failure branch below writes to diagnostics, which may be stale after a rebuild, so this
  // check comes first.
  if (sent.rebuilt) return 1;
  if (sent.status != 0) {
    pdebug(kBackend, 3, "%s: ioctl_loop_back_test failed with status = %d\n", "do_NetworkLoopBackTest", sent.status);
    if (sent.status == kTypeUnsupported) return 1;
    if (sent.status == kModeNotSet) {
      set_status(Status::LoopbackModeNotSet);
    } else if (sent.status == kModuleMissing) {
      set_status(Status::LoopbackModuleMissing);
    } else {
      set_status(Status::LoopbackTestFailed);
    }
    zero_results(diagnostics);
    return 1;
  }
  // The command can succeed while the test itself fails; the verdict is in the record.
  if (r.type_or_status != LOOPBACK_TEST_OK) return VEXO_check_loop_back_status(r.type_or_status);
  // The firmware's frame counts are counts of the loops asked: never more.
  const u32 frames_sent = r.loop_count_or_sent;  // packed fields: copies, no references
  const u32 frames_received = static_cast<u32>(r.pattern_or_received & 0xFFFFFFFFu);
  // Capping at the loops asked keeps the subtractions below from wrapping. With 100 loops, 98
  // frames sent and 97 received give 2 send errors and 3 receive errors; a report of 120 sent is
  // taken as 100 and gives 0.
  const u32 sent_ok = std::min(frames_sent, *loops);
  const u32 received_ok = std::min(frames_received, *loops);
  TestCounts counts;
  counts.loops = *loops;
  counts.send_errors = *loops - sent_ok;
  counts.receive_errors = *loops - received_ok;
  counts.cycles = r.source_port_or_cycles ? r.source_port_or_cycles : 1;
  return write_results(diagnostics, results_of(counts));
}

// Asks the first port for its loopback mode and records for the whole controller whether the
// answer is LOOPBACK_NOT_SUPPORTED. common_checks searches the text written here, so "False" has
// to keep its spelling. If the command fails, the property is left as it was.
u32 VEXO_update_diagnostics_prop(hm_node* controller) {
  hm_node* diagnostics = vexo::adapter::child_group(controller, "Diagnostics");
  hm_node* port = controller ? get_first_instance(controller, "PortDiscoveryAndConfiguration") : nullptr;
  if (!diagnostics || !port) return 1;
  const PortAddress a = address_of(port);
  loopback_mode_get r{};
  r.port_or_mode = a.port;
  const Sent sent = send(ioctl_get_loopbackmode, a, r);
  if (sent.rebuilt) return 1;
  if (sent.status != 0) {
    pdebug(kBackend, 3, "%s: ioctl_get_loopbackmode failed with status = %d\n", "VEXO_update_diagnostics_prop",
           sent.status);
    return 1;
  }
  return set_prop_val(diagnostics, "IsLoopbackSupported", "%s",
                      r.port_or_mode == LOOPBACK_NOT_SUPPORTED ? "False" : "True");
}

}  // extern "C"
