// The FCoE values of a port: its world-wide port name from the additional
// controller attributes, and its link speed scaled by the maximum bandwidth
// the profile configuration gives the port's FCoE function.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "backend/adapter/prop_util.h"
#include "backend/config/descriptor_walk.h"
#include "backend/config/function_settings_handlers.h"
#include "backend/config/profile_access.h"
#include "backend/port/link_speed_text.h"
#include "backend/port/port_common.h"
#include "backend/port/port_speed.h"
#include "transport/commands.h"
#include "transport/controller_records.h"
#include "transport/records/port_records.h"

namespace vexo::port {
namespace {

using vexo::adapter::child_group;
using vexo::adapter::read_prop;
using vexo::adapter::same_text;

// Works out two cached port properties and hands them to the caller. The link speed depends on the
// name: it reads FCoEWWPN first, and a port whose name equals kNoWwpn gets "N/A" without a link
// query. Otherwise the physical speed comes from the firmware and, on controllers with profiles,
// is scaled by the bw_max of the port's FCoE descriptor. Each step can find the node tree rebuilt,
// after which the port and controller pointers must not be used, so the work stops there with 1.
constexpr const char* kNoWwpn = "00:00:00:00:00:00:00:00";

// The text of the FCoE share (bw_max percent) of a port of `mbps`.
std::string fcoe_share_text(u32 mbps, u32 bw_max) {
  // Zero has two meanings here: no speed is a link that is down, while no bw_max means no share is
  // known and the full speed is shown.
  if (mbps == 0) return kLinkDown;
  if (bw_max == 0) return speed_text(mbps);
  // In hundredths of a Mb/s, so that a share is whole or not without rounding.
  const unsigned long long f100 = static_cast<unsigned long long>(mbps) * bw_max;
  // Whole Mb/s, the fraction dropped. A port of 10000 with a bw_max of 25 has f100 = 250000 and f
  // = 2500.
  const unsigned long long f = f100 / 100;
  char text[48];
  // 100000 hundredths are 1 Gb/s. On a 10000 port, 10 percent gives 100000 and "1Gb", 25 percent
  // gives 250000 and "2.5Gb", and 5 percent gives 50000, which is below 1 Gb/s and shows as
  // "500Mb".
  if (mbps >= 10000) {
    if (f100 % 100000 == 0) std::snprintf(text, sizeof text, "%lluGb", f / 1000);
    else if (f100 > 100000) std::snprintf(text, sizeof text, "%.1fGb", static_cast<double>(f100) / 100000.0);
    else std::snprintf(text, sizeof text, "%lluMb", f);
  } else if (mbps == 1000) {
    // A share of 1000 Mb/s is a whole number of Mb/s for every percentage, so no decimal form is
    // needed: 100 percent gives "1Gb", 50 percent "500Mb".
    if (f100 % 100000 == 0) std::snprintf(text, sizeof text, "%lluGb", f / 1000);
    else std::snprintf(text, sizeof text, "%lluMb", f);
  } else {
    // The remaining speeds stay in Mb/s and get a decimal only for a fraction: 10 Mb/s at 25
    // percent has f100 = 250 and shows "2.5Mb".
    if (f100 % 100 == 0) std::snprintf(text, sizeof text, "%lluMb", f);
    else std::snprintf(text, sizeof text, "%.1fMb", static_cast<double>(f100) / 100.0);
  }
  return text;
}

// The multichannel type that decides which configuration holds the share:
// 0 and the type, or 1 when a group is missing or a read fails.
u32 current_mc_type(hm_node* controller, hm_node* port, u32 type, std::string& current) {
  // A type that matches neither branch leaves `current` empty and still returns 0; the caller then
  // reads the saved configuration.
  if (type == SW_TYPE_SW3) {
    hm_node* management = child_group(controller, "ChannelManagement");
    char text[256] = {};
    if (!management || read_prop(management, "CurrentManagementType", text) != 0) return 1;
    current = text;
  } else if (type == SW_TYPE_TARQUEL) {
    // The call fills three texts, but only the current type is used; the other two go to the
    // trace.
    char now[256] = {}, configured[256] = {}, reboot[256] = {};
    if (VEXO_get_tqr_mc_type(controller, port, now, configured, reboot) != 0) return 1;
    pdebug(kBackend, 5, "%s:current = %s configured = %s reboot = %s\n", "handle_FCoELinkSpeed", now, configured,
           reboot);
    current = now;
  }
  return 0;
}

// The bw_max of the first FCoE descriptor on link `port_number`; 0 without one.
u32 fcoe_bw_max(const vexo::profile::ProfileAnswer& answer, u32 port_number) {
  u32 bw_max = 0;
  // The callback returns true to go on to the next descriptor and false to stop, so the first
  // match decides.
  vexo::profile::walk_resources(answer.view(), [&](const vexo::profile::Descriptor& d) {
    pdebug(kBackend, 5, "%s:desc_len = %d desc_type = 0x%x\n", "handle_FCoELinkSpeed", d.bytes.size() > 1 ? d.bytes[1] : 0,
           d.type);
    sli4_resc_desc_fcoe fcoe{};
    // A descriptor that cannot be read as an FCoE one is passed over like one of another type.
    if (d.type != vexo::profile::DESC_FCOE || !d.as(fcoe)) return true;
    // The low six bits of the field are the link that is compared: 0x41 counts as link 1.
    const u32 link = fcoe.link_number & 0x3F;
    if (link != port_number) return true;
    bw_max = fcoe.bw_max;
    pdebug(kBackend, 5, "%s:port = %d link = %d bw_max = %d\n", "handle_FCoELinkSpeed", port_number, link, bw_max);
    return false;
  });
  return bw_max;
}

// What working out FCoELinkSpeed came to: the result, and whether the
// cached value answers.
struct Outcome {
  // Returned by the handler as it is, whether or not the buffer is filled.
  u32 result;
  // Independent of the result: a profile that cannot be read gives result 1 and still answers with
  // the value cached earlier.
  bool answers;
};
Outcome answered(u32 result) { return {result, true}; }
Outcome failed(u32 result) { return {result, false}; }

// Works out FCoELinkSpeed into the port's cached value.
Outcome fcoe_link_speed(hm_node* port, hm_node* controller) {
  char wwpn[256] = {};
  // Reading a property may itself send a command, so the read goes through send_call, which tells
  // a rebuilt tree apart from a failed read.
  const Sent named_port = vexo::adapter::send_call([&] { return read_prop(port, "FCoEWWPN", wwpn); });
  if (named_port.rebuilt) return failed(1);
  if (named_port.status != 0) return failed(named_port.status);
  if (same_text(wwpn, kNoWwpn)) return answered(set_prop_val(port, "FCoELinkSpeed", "%s", "N/A"));
  link_status_v1 link{};
  const Sent sent = send(ioctl_get_link_status_v1, address_of(port), link);
  if (sent.rebuilt) return failed(1);
  pdebug(kBackend, 5, "%s:status = %d\n", "handle_FCoELinkSpeed", sent.status);
  if (sent.status != 0) {
    pdebug(kBackend, 3, "%s: Failed to get the physical port speed\n", "handle_FCoELinkSpeed");
    set_status(Status::NicConfigParamsFailed);
    return failed(sent.status);
  }
  // This is the firmware's speed code, not Mb/s. Testing it here spares a port that is down the
  // type lookup and the profile read.
  if (link.physical_port_speed == 0) return answered(set_prop_val(port, "FCoELinkSpeed", "%s", kLinkDown));
  // These two types show the plain physical speed; no profile is read for them.
  const u32 type = get_sw_type(controller);
  if (type == SW_TYPE_SW2 || type == SW_TYPE_VELKOR)
    return answered(set_prop_val(port, "FCoELinkSpeed", "%s", physical_speed_name(link.physical_port_speed).c_str()));
  std::string current;
  if (current_mc_type(controller, port, type, current) != 0) return failed(1);
  char number[256] = {};
  if (read_prop(port, "PortNumber", number) != 0) return failed(1);
  // Text that does not start with a number gives 0, which is then matched as link 0.
  const u32 port_number = static_cast<u32>(std::strtoul(number, nullptr, 10));
  pdebug(kBackend, 5, "%s:port number = %d\n", "handle_FCoELinkSpeed", port_number);
  // For vNIC1 and UFP the share comes from the active configuration, for other types from the
  // saved one.
  const u8 config = same_text(current, "vNIC1") || same_text(current, "UFP") ? vexo::profile::CONFIG_ACTIVE : vexo::profile::CONFIG_SAVED;
  // Separates the two ways to get no profile: a rebuilt tree must end without touching the port,
  // while a failed read may still answer.
  bool rebuilt = false;
  const std::optional<vexo::profile::ProfileAnswer> answer =
      vexo::profile::read_profile(controller, config, 0, false, &rebuilt);
  if (rebuilt) return failed(1);
  if (!answer) return answered(1);
  const u32 bw_max = fcoe_bw_max(*answer, port_number);
  // When no descriptor matched, bw_max is 0 and the full physical speed is written.
  return answered(set_prop_val(port, "FCoELinkSpeed", "%s",
                               fcoe_share_text(physical_speed_mbps(link.physical_port_speed), bw_max).c_str()));
}

}  // namespace
}  // namespace vexo::port

using namespace vexo::port;

extern "C" {

u32 handle_FCoEWWPN(hm_node* property, char* buffer, u32) {
  if (!property || !buffer) return 1;
  hm_node* port = property->parent;
  const PortAddress a = address_of(port);
  if (!a.valid()) return 1;
  vexo::adapter::FirmwareBuffer<cntr_additional_attribs> attribs;
  if (!attribs) return fail(Status::MemoryAllocationFailed);
  // The command is sent on these two paths only; on another path the name is formatted without an
  // answer from the firmware.
  if (a.path == VEXO_PROTO_ISCSI || a.path == VEXO_PROTO_NIC) {
    const Sent sent = send(ioctl_get_cnt_additional_attribs, a, *attribs);
    if (sent.rebuilt) return 1;
    if (sent.status != 0) {
      set_status(Status::AdditionalAttributesFailed);
      return sent.status;
    }
  }
  // Points into the attribs buffer, so it is valid only as long as attribs is.
  const u8* w = attribs->fcoe_wwpn;
  pdebug(kBackend, 5, "%s:%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x\n", "handle_FCoEWWPN", w[0], w[1], w[2], w[3], w[4],
         w[5], w[6], w[7]);
  if (set_prop_val(port, "FCoEWWPN", "%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x", w[0], w[1], w[2], w[3], w[4], w[5],
                   w[6], w[7]) != 0)
    return 1;
  answer(property, buffer);
  return 0;
}

u32 handle_FCoELinkSpeed(hm_node* property, char* buffer, u32) {
  if (!property || !buffer) return 1;
  hm_node* port = property->parent;
  hm_node* controller = port ? port->parent : nullptr;
  if (!port || !controller) return 1;
  // Taken before the first read, so it also covers reads in the helpers whose result does not
  // report a rebuild.
  const u32 generation = vexo::tree_generation;
  const Outcome o = fcoe_link_speed(port, controller);
  // Has to come before answer(), because the property node may belong to the old tree.
  if (vexo::tree_generation != generation) return 1;
  if (o.answers) answer(property, buffer);
  return o.result;
}

}  // extern "C"
