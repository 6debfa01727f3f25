// The configured speed of a physical port: SetPortSpeed (a forced speed, an
// auto-negotiated set or the default) and the mode, speed and DAC cable
// length the firmware keeps, read back through the link speed query.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "backend/adapter/prop_util.h"
#include "backend/port/port_common.h"
#include "backend/port/port_speed.h"
#include "hierarchy/registry.h"
#include "transport/commands.h"
#include "transport/records/port_records.h"

namespace vexo::port {
namespace {

using vexo::adapter::read_prop;
using vexo::adapter::same_text;

// Command status that do_SetPortSpeed reports as an unsupported speed instead of a general
// failure.
constexpr u32 kRefusedSpeed = 229;
// Command status that makes the link speed query show "N/A" in its three properties instead of
// failing.
constexpr u32 kNotKnownHere = 213;
constexpr u32 kLargestPort = 3;

// A row's position is the number exchanged with the firmware in both directions, so rows must not
// be reordered or inserted between others.
struct SpeedCode {
  const char* mode;
  const char* speed;
};
// Index = the speed code.
constexpr SpeedCode kSpeedCodes[] = {
    {"Default", "0"},
    {"Force", "10Gb"},
    {"Force", "1Gb"},
    {"Auto-Negotiate", "10Gb"},
    {"Auto-Negotiate", "1Gb"},
    {"Auto-Negotiate", "100Mb"},
    {"Auto-Negotiate", "10Gb/1Gb"},
    {"Auto-Negotiate", "10Gb/1Gb/100Mb"},
    {"Auto-Negotiate", "1Gb/100Mb"},
    {"Auto-Negotiate", "10Mb"},
    {"Auto-Negotiate", "1Gb/100Mb/10Mb"},
    {"Auto-Negotiate", "100Mb/10Mb"},
    {"Force", "100Mb"},
    {"Force", "10Mb"},
    {"Force", "40Gb"},
    {"Auto-Negotiate", "40Gb"},
    {"Auto-Negotiate", "40Gb/10Gb"},
    {"Auto-Negotiate", "40Gb/1Gb"},
    {"Auto-Negotiate", "40Gb/10Gb/1Gb"},
    {"Force", "20Gb"},
    {"Auto-Negotiate", "20Gb"},
    {"Auto-Negotiate", "20Gb/10Gb"},
    {"Auto-Negotiate", "20Gb/1Gb"},
    {"Auto-Negotiate", "20Gb/10Gb/1Gb"},
};
constexpr size_t kCodes = sizeof kSpeedCodes / sizeof kSpeedCodes[0];
constexpr const char* kForceSpeeds[] = {"10Gb", "1Gb", "100Mb", "10Mb", "40Gb", "20Gb"};

// The first two comma-separated entries of a speed list.
struct FirstTwo {
  std::string_view first, second;
  bool has_second = false;
};
// "10Gb,1Gb,100Mb" gives "10Gb" and "1Gb" and drops the rest; a list without a comma is returned
// whole as the first entry. The results are views into the argument, so the list's string has to
// outlive them.
FirstTwo first_two(std::string_view list) {
  FirstTwo t;
  const size_t comma = list.find(',');
  t.first = list.substr(0, comma);
  if (comma != std::string_view::npos) {
    std::string_view rest = list.substr(comma + 1);
    t.second = rest.substr(0, rest.find(','));
    t.has_second = true;
  }
  return t;
}

// Mode and speed must match in the same row: "Force" with "1Gb" gives 2 and "Auto-Negotiate" with
// "10Gb/1Gb" gives 6, but "Force" with "10Gb/1Gb" gives nothing.
std::optional<u16> code_of(std::string_view mode, std::string_view speed) {
  for (size_t c = 0; c < kCodes; ++c)
    if (same_text(kSpeedCodes[c].mode, mode) && same_text(kSpeedCodes[c].speed, speed)) return static_cast<u16>(c);
  return std::nullopt;
}

bool auto_negotiated_text(std::string_view speed) {
  for (const SpeedCode& c : kSpeedCodes)
    if (same_text(c.mode, "Auto-Negotiate") && same_text(c.speed, speed)) return true;
  return false;
}

// Takes the stored text directly instead of going through a property read. The flag is only ever
// cleared, so the caller must start it as true; an empty string alone does not mean that the
// property is missing.
std::string cached_of(hm_node* group, const char* name, bool* found) {
  hm_node* p = vexo::final_target(internal_get_node(group, name, NODE_PROPERTY));
  if (!p) {
    *found = false;
    return "";
  }
  return p->u.prop->val;
}

// The vNICEnabled of the port's NIC function: "False" on Velkor, "" without one.
bool vnic_state(hm_node* controller, const std::string& port_number, std::string& state) {
  // A controller with no NIC function at all is a failure, whereas one where no function matches
  // the port still succeeds.
  if (!get_first_instance(controller, "NICPhysicalHBA")) return false;
  hm_node* found = nullptr;
  bool ok = true;
  vexo::adapter::for_each_instance(controller, "NICPhysicalHBA", [&](hm_node* f) {
    char number[256] = {};
    // Clears the flag and returns false in one step, so that a failed read can be told apart from
    // the false returned after a match.
    if (read_prop(f, "PortNumber", number) != 0) return ok = false;
    if (!same_text(number, port_number)) return true;
    found = f;
    return false;
  });
  if (!ok) return false;
  pdebug(kBackend, 3, "%s:port_number = %s\n", "do_SetPortSpeed", port_number.c_str());
  if (get_sw_type(controller) == SW_TYPE_VELKOR) {
    state = "False";
    return true;
  }
  hm_node* vnic = found ? vexo::adapter::child_group(found, "vNIC") : nullptr;
  // Success with the state left empty, which the caller treats as neither "True" nor "False".
  if (!vnic) return true;
  char value[256] = {};
  if (read_prop(vnic, "vNICEnabled", value) != 0) return false;
  state = value;
  return true;
}

}  // namespace
}  // namespace vexo::port

using namespace vexo::port;

extern "C" {

// The parameters are speed, mode and cable length, in that order. The request is first compared
// with the current settings, then checked against the port's supported speeds, and finally
// translated to a speed code; the set command is sent last, so a refused request never reaches the
// firmware.
u32 do_SetPortSpeed(hm_node* port, hm_node*, char params[6][256]) {
  hm_node* controller = port ? port->parent : nullptr;
  if (!controller) return 1;
  const PortAddress a = address_of(port);
  if (a.port > kLargestPort) return 1;
  if (get_sw_type(controller) == SW_TYPE_SW2) return vexo::fail(Status::PortSpeedNotOnSw2);
  std::string speed = params[0];
  const std::string mode = params[1];
  const std::string cable = params[2];
  // The speed given with "Default" is ignored: "0" is the speed text of row 0, which code_of needs
  // to find code 0.
  if (same_text(mode, "Default")) speed.assign(1, '0');
  char configured[256] = {}, current_mode[256] = {}, current_cable[256] = {}, interface[256] = {}, number[256] = {};
  if (read_prop(port, "ConfiguredSpeed", configured) != 0 || read_prop(port, "Mode", current_mode) != 0 ||
      read_prop(port, "DACCableLength", current_cable) != 0 || read_prop(port, "InterfaceType", interface) != 0 ||
      read_prop(port, "PortNumber", number) != 0)
    return 1;
  bool found = true;
  const std::string force_list = cached_of(port, "ForceSpeedsSupported", &found);
  if (!found) {
    pdebug(kBackend, 3, "%s: Failed to get ForceSpeedsSupported node\n", "do_SetPortSpeed");
    return 1;
  }
  const std::string an_list = cached_of(port, "ANSpeedsSupported", &found);
  if (!found) {
    pdebug(kBackend, 3, "%s: Failed to get ANSpeedsSupported node\n", "do_SetPortSpeed");
    return 1;
  }
  // All three values must match to skip the command. The call then returns 0, but with a status
  // telling the client that nothing was changed.
  if (same_text(speed, configured) && same_text(mode, current_mode) && same_text(cable, current_cable)) {
    vexo::set_status(Status::PortSpeedAlreadySet);
    return 0;
  }
  const bool sfp = same_text(interface, "SFP_PLUS_10GB_TYPE");
  // An empty cable length is refused only for a forced speed on this interface type; elsewhere it
  // passes.
  if (sfp && same_text(mode, "Force") && cable.empty()) return vexo::fail(Status::DacLengthRequired);
  std::string vnic;
  if (!vnic_state(controller, number, vnic)) return 1;
  if (same_text(mode, "Force")) {
    // The supported list is consulted only when vNIC is "False". With "True", 1Gb is refused, and
    // other speeds, like all speeds under an empty state, are left to code_of.
    if (same_text(vnic, "False")) {
      if (force_list.empty()) return 1;
      const FirstTwo t = first_two(force_list);
      if (!same_text(speed, t.first) && !(t.has_second && same_text(speed, t.second)))
        return vexo::fail(Status::PortSpeedUnsupported);
      bool valid = false;
      // The list is property text and can hold "N/A". A requested speed of "N/A" would match that
      // entry above, and this second test refuses it.
      for (const char* s : kForceSpeeds) valid = valid || same_text(speed, s);
      if (!valid) return vexo::fail(Status::ForceSpeedInvalid);
    } else if (same_text(vnic, "True") && same_text(speed, "1Gb")) {
      return vexo::fail(Status::VnicOneGigUnsupported);
    }
  } else if (same_text(mode, "Auto-Negotiate")) {
    if (speed.empty()) return vexo::fail(Status::SpeedRequired);
    if (an_list.empty()) return 1;
    const FirstTwo t = first_two(an_list);
    // A single speed can match one of the first two entries. A combination such as "10Gb/1Gb"
    // never equals an entry of "1Gb,10Gb", so with two or more entries an Auto-Negotiate text from
    // the table passes as well. With a list of just "10Gb", nothing but "10Gb" passes.
    const bool passes = same_text(speed, t.first) || (t.has_second && same_text(speed, t.second)) ||
                        (t.has_second && !same_text(t.second, speed) && auto_negotiated_text(speed));
    if (!passes) return vexo::fail(Status::PortSpeedUnsupported);
  }
  // (The cable length reads as the engine validated it: automatic base.)
  // A mode and speed with no code of their own would go out as code 0, the
  // default: refuse them rather than report a change that was not asked for.
  const std::optional<u16> code = code_of(mode, speed);
  if (!code) return vexo::fail(Status::ForceSpeedInvalid);
  set_port_speed_record r{};
  r.phy_port = r.virtual_port = a.port;
  r.mac_speed = *code;
  // Other interface types send the zero from the record's initialisation. An empty text converts
  // to 0 too, and base 0 follows the prefix: "0x10" is 16 and "010" is 8.
  if (sfp || same_text(interface, "QSFP_TYPE")) r.dac_cable_length = static_cast<u16>(std::strtoul(cable.c_str(), nullptr, 0));
  pdebug(kBackend, 5, "%s:phy_port = %d virtual_port = %d mac_speed = %d dac_cable_length = %d\n", "do_SetPortSpeed",
         r.phy_port, r.virtual_port, r.mac_speed, r.dac_cable_length);
  const Sent sent = send(ioctl_set_port_speed, a, r);
  if (sent.rebuilt) return 1;
  if (sent.status == 0) return 0;
  if (sent.status == kRefusedSpeed) return vexo::fail(Status::PortSpeedUnsupported);
  return vexo::fail(Status::SetPortSpeedFailed);
}

// One query refreshes ConfiguredSpeed, Mode and DACCableLength together, whichever of them was
// asked for; the requested one is then copied from the cache. The operation code is not looked at.
u32 handle_get_link_speed_properties(hm_node* property, char* buffer, u32) {
  if (vm_flag) return refuse_on_vf(buffer);
  hm_node* port = property->parent;
  hm_node* controller = port ? port->parent : nullptr;
  if (!controller) return 1;
  const u32 type = get_sw_type(controller);
  if (type == SW_TYPE_LOOKUP_FAILED) return 1;
  auto not_available = [&] {
    // Joined by bitwise or so that a failed write does not keep the remaining properties from
    // being set.
    return set_prop_val(port, "ConfiguredSpeed", "N/A") | set_prop_val(port, "Mode", "N/A") |
           set_prop_val(port, "DACCableLength", "N/A");
  };
  u32 result = 0;
  if (type == SW_TYPE_SW2) {
    result = not_available();
  } else {
    const PortAddress a = address_of(port);
    link_speed_record r{};
    r.head.link = a.port & 63;
    const Sent sent = send(ioctl_get_link_speed, a, r);
    if (sent.rebuilt) return 1;
    if (sent.status == kNotKnownHere) {
      result = not_available();
    } else if (sent.status != 0) {
      return vexo::fail(Status::LinkSpeedFailed);
    } else {
      result = set_prop_val(port, "DACCableLength", "%d", r.dac_cable_length);
      const u16 code = r.head.speed_code;
      // Guards the table lookup. A code of 24 or more has no row: Mode is then shown as
      // "Auto-Negotiate" and ConfiguredSpeed keeps its earlier text.
      if (code < kCodes) {
        // Code 6 shows "10Gb/1Gb" with mode "Auto-Negotiate"; code 0 gets a readable text in place
        // of the table's "0".
        result |= set_prop_val(port, "ConfiguredSpeed", "%s", code == 0 ? "All Supported Speeds" : kSpeedCodes[code].speed);
        result |= set_prop_val(port, "Mode", "%s", kSpeedCodes[code].mode);
      } else {
        result |= set_prop_val(port, "Mode", "%s", "Auto-Negotiate");
      }
    }
  }
  // The client gets the cached text even when a write failed; that failure travels in the return
  // value.
  answer(property, buffer);
  return result;
}

}  // extern "C"

namespace vexo::port {

namespace {
// Handlers are bound by these strings, not by the C++ symbols, so a renamed function has to keep
// its string.
const vexo::handlers::Handler kPortSpeedHandlers[] = {
    {"do_SetPortSpeed", do_SetPortSpeed},
    {"handle_get_link_speed_properties", handle_get_link_speed_properties},
    {"handle_portspeed", handle_portspeed},
    {"handle_activeport", handle_activeport},
    {"handle_FCoEWWPN", handle_FCoEWWPN},
    {"handle_FCoELinkSpeed", handle_FCoELinkSpeed},
};
}  // namespace

void register_port_speed_handlers() { vexo::handlers::register_handlers(kPortSpeedHandlers); }

}  // namespace vexo::port
