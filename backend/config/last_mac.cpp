// The last-configured MAC address of a NIC or iSCSI function, kept in the
// firmware's saved configuration (the legacy configuration on generation 2),
// and the reset of a function to its factory address through it. No node
// binds these; they are exported for callers of their own.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "backend/adapter/addressing.h"
#include "backend/adapter/command.h"
#include "backend/adapter/prop_util.h"
#include "backend/config/channel_layout.h"
#include "backend/config/descriptor_walk.h"
#include "backend/config/descriptor_write.h"
#include "backend/config/factory_mac.h"
#include "backend/config/function_number.h"
#include "backend/config/mac_text.h"
#include "backend/config/nic_function_handlers.h"
#include "transport/commands.h"
#include "transport/records/mac_records.h"
#include "transport/records/profile_records.h"

using vexo::Status;
using vexo::adapter::child_group;
using vexo::adapter::CommandAddress;
using vexo::adapter::CommandResult;
using vexo::adapter::FirmwareBuffer;
using vexo::adapter::same_text;
using vexo::nicfn::mac_dash;
using namespace vexo::profile;

namespace {

// A pf_number is a byte of the legacy entries and of the commands that name a
// function; larger function numbers name no function there.
constexpr u32 kLargestPfNumber = 126;

// The function's command address: domain 0, the protocol's path.
CommandAddress function_address(hm_node* function, u32 protocol) {
  CommandAddress a = vexo::adapter::command_address(function);
  // Domain 0 replaces whatever command_address found, and the path is the protocol value itself,
  // so NIC and iSCSI commands for one group differ only in their path.
  a.domain = 0;
  a.path = protocol;
  return a;
}

// Everything but NIC maps to iSCSI; VEXO_set_last_configured_mac turns other protocols away before
// it gets here.
u8 descriptor_type(u32 protocol) { return protocol == VEXO_PROTO_NIC ? DESC_NIC : DESC_ISCSI; }

// The FunctionNumber read in base 16 ("0x3" and "3" are 3); none (logged)
// when it is no whole number or no pf_number.
std::optional<u32> hex_function_number(hm_node* function, const char* who) {
  const std::optional<std::string> text = vexo::nicfn::function_number_text(function, who);
  if (!text) return std::nullopt;
  char* end = nullptr;
  // The base matters for text without a prefix: "10" is function 16 here, but 10 in
  // parse_function_number.
  const long n = std::strtol(text->c_str(), &end, 16);
  if (text->empty() || *end != '\0' || n < 0 || n > static_cast<long>(kLargestPfNumber)) {
    pdebug(kBackend, 3, "%s: pf num is invalid\n", who);
    return std::nullopt;
  }
  return static_cast<u32>(n);
}

// The legacy configuration of the function's controller (generation 2).
bool read_legacy(const CommandAddress& a, sw_conf& conf, bool& rebuilt) {
  const CommandResult r = vexo::adapter::send(a, ioctl_get_sw_conf, &conf, sizeof conf);
  // A rebuilt tree is reported apart from a failed command: both return false, but only the failed
  // command sets LegacyMacGetFailed.
  rebuilt = r.rebuilt;
  if (r.rebuilt) return false;
  if (r.status != 0) {
    vexo::set_status(Status::LegacyMacGetFailed);
    return false;
  }
  return true;
}

// The function's legacy entry: resource type 0, pf_number "0x%x" equal to the
// FunctionNumber text, byte 5 zero, byte 6 the protocol (1 iSCSI, 0 NIC).
sw_conf_entry* legacy_entry(sw_conf& conf, const std::string& number, bool iscsi) {
  // The count comes from the firmware's answer, so it is capped at the array's size before it
  // bounds the loop.
  const u32 count = conf.entry_count < kSwConfEntries ? conf.entry_count : kSwConfEntries;
  for (u32 i = 0; i < count; ++i) {
    sw_conf_entry& e = conf.entries[i];
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", e.pf_number);
    // The match is on text, so the stored number has to be spelled with its prefix: entry 3 is
    // found by "0x3", not by "3". The first match wins, and the pointer returned leads into conf,
    // which lets the setter edit the entry in place.
    if (e.resource_type == 0 && same_text(text, number) && e.pf_state == 0 && e.pf_type == (iscsi ? 1 : 0))
      return &e;
  }
  return nullptr;
}

bool is_sw2(hm_node* function) { return get_sw_type(function ? function->parent : nullptr) == SW_TYPE_SW2; }

// Resets the function to its factory address; the action's group keeps it.
u32 reset_to_factory(hm_node* function, hm_node* group, u32 protocol, const char* who, const char* invalid) {
  // The action's own wording for a bad number serves both the parser and the range check below.
  const vexo::nicfn::FunctionNumberLogs logs{"%s:Failed to get pci node\n", "%s:Failed to get function number\n",
                                             invalid};
  const std::optional<u32> number = vexo::nicfn::function_number(function, who, logs);
  if (!number) return 1;
  // The query answers PCI functions 0 to 7 only.
  if (*number >= kFactoryMacFunctions) {
    pdebug(kBackend, 3, invalid, who);
    return vexo::fail(Status::FactoryMacForResetFailed);
  }
  u8 mac[6] = {};
  const CommandResult r = vexo::nicfn::query_factory_mac(function_address(function, protocol), *number, mac);
  if (r.rebuilt) return 1;
  if (r.status != 0) return vexo::fail(Status::FactoryMacForResetFailed);
  // The setter takes text and validates it again, so the raw bytes are formatted first; the same
  // text is cached at the end.
  const std::string text = mac_dash(mac);
  // Run through send_call so that a tree rebuilt during the write shows up here, and the function
  // returns before it touches group again.
  const CommandResult set = vexo::adapter::send_call(
      [&] { return VEXO_set_last_configured_mac(function, group, text.c_str(), protocol); });
  if (set.rebuilt) return 1;
  if (set.status != 0) {
    if (protocol == VEXO_PROTO_NIC) pdebug(kBackend, 3, "%s:VEXO_set_last_configured_mac failed\n", who);
    // No status is set here, so the one the setter left stands.
    return 1;
  }
  // The cached address changes only after the firmware has accepted the write, so a failed reset
  // leaves the old value showing.
  set_prop_val(group, "PermanentMACAddress", "%s", text.c_str());
  vexo::set_status(Status::ConfigurationSaved);
  return 0;
}

}  // namespace

extern "C" {

// Read, edit, write: the whole legacy configuration is fetched, one entry's address is replaced
// and everything is sent back, so the other entries return as they were read. The address and the
// function number are checked before the first command goes out.
u32 VEXO_set_legacy_last_configured_mac(hm_node* function, hm_node*, const char* mac_text, u32 protocol) {
  u8 mac[6];
  if (validateMACAddress(mac_text, mac) != 1) return vexo::fail(Status::IpInvalidValue);
  const std::optional<std::string> number = vexo::nicfn::function_number_text(function, __func__);
  // The parsed number is only a check here; the lookup below compares the text.
  if (!number || !hex_function_number(function, __func__)) return 1;
  const CommandAddress a = function_address(function, protocol);
  sw_conf conf{};
  bool rebuilt = false;
  if (!read_legacy(a, conf, rebuilt)) return 1;
  sw_conf_entry* e = legacy_entry(conf, *number, protocol == VEXO_PROTO_ISCSI);
  if (!e) {
    pdebug(kBackend, 3, "%s: Cannot get a resource with required pf_num\n", __func__);
    return 1;
  }
  std::memcpy(e->mac, mac, sizeof mac);
  const CommandResult r = vexo::adapter::send(a, ioctl_set_sw_conf, &conf, sizeof conf);
  if (r.rebuilt) return 1;
  return r.status == 0 ? 0 : vexo::fail(Status::LastMacSetFailed);
}

// Caches the matching entry's address in group. A missing entry is a failure here, unlike in
// VEXO_get_last_configured_mac, which then returns 0.
u32 VEXO_get_legacy_last_configured_mac(hm_node* function, hm_node* group, const char*, u32 protocol) {
  const std::optional<std::string> number = vexo::nicfn::function_number_text(function, __func__);
  if (!number) return 1;
  sw_conf conf{};
  bool rebuilt = false;
  if (!read_legacy(function_address(function, protocol), conf, rebuilt)) return 1;
  const sw_conf_entry* e = legacy_entry(conf, *number, protocol == VEXO_PROTO_ISCSI);
  if (!e) {
    pdebug(kBackend, 3, "%s: Cannot get a resource with required pf_num\n", __func__);
    return 1;
  }
  return set_prop_val(group, "PermanentMACAddress", "%s", mac_dash(e->mac).c_str());
}

// Sends one changed descriptor instead of the whole configuration. The function's existing
// descriptor is copied as a template, its address replaced, and the fields that must not change
// are marked as kept.
u32 VEXO_set_last_configured_mac(hm_node* function, hm_node* group, const char* mac_text, u32 protocol) {
  hm_node* controller = function ? function->parent : nullptr;
  if (!controller) return 1;
  if (is_sw2(function)) return VEXO_set_legacy_last_configured_mac(function, group, mac_text, protocol);
  if (protocol != VEXO_PROTO_NIC && protocol != VEXO_PROTO_ISCSI) return 1;
  u8 mac[6];
  if (validateMACAddress(mac_text, mac) != 1) return vexo::fail(Status::IpInvalidValue);
  const std::optional<u32> number = hex_function_number(function, __func__);
  if (!number) return 1;
  bool rebuilt = false;
  // The template comes from the active configuration, while VEXO_get_last_configured_mac reads the
  // saved one.
  const std::optional<ProfileAnswer> answer = read_profile(controller, CONFIG_ACTIVE, 0, false, &rebuilt);
  if (!answer || rebuilt) return 1;
  const u8 type = descriptor_type(protocol);
  const ChannelLayout* layout = layout_of_descriptor(type);
  char text[16];
  // Formatted anew from the parsed number, so a stored "3" and "0x3" both look up as "0x3".
  std::snprintf(text, sizeof text, "0x%x", *number);
  const auto found = layout ? channel_descriptor(*answer, *layout, text) : std::nullopt;
  if (!found) {
    // Nothing to write over: send no zeroed descriptor.
    pdebug(kBackend, 3, "%s:no descriptor of function %s\n", __func__, text);
    return 1;
  }
  u8 d[kDescriptorBytes];
  // The edits go into a local copy, since the answer is const.
  std::memcpy(d, found->data(), sizeof d);
  d[0] = type;
  d[1] = kDescriptorBytes;
  set_pf_number(d, static_cast<u16>(*number));
  // Clears bits 6 and 7 of the flags byte, sets bit 1 and keeps the rest: 0xC1 becomes 0x03.
  d[3] = static_cast<u8>((d[3] & 0x3F) | 0x02);
  std::memcpy(d + layout->mac_at, mac, sizeof mac);
  // Without these marks the bandwidth limits copied from the active configuration would be written
  // along with the address.
  std::memcpy(d + layout->bw_min_at, &kKeepU32, sizeof kKeepU32);
  std::memcpy(d + layout->bw_max_at, &kKeepU32, sizeof kKeepU32);
  // Has to follow the copy, because it overwrites copied fields. The offsets are those of the NIC
  // record, so an iSCSI descriptor must not pass through it.
  if (type == DESC_NIC) keep_nic_fields(d, static_cast<u8>(get_phba_port_number(function)));
  FirmwareBuffer<u8> request(kOneDescriptorWriteBytes);
  if (!request) return vexo::fail(Status::MemoryAllocationFailed);
  fill_one_descriptor_write(request.get(), d);
  const CommandResult r = vexo::adapter::send(function_address(function, protocol), ioctl_set_profile_config,
                                              request.get(), kOneDescriptorWriteBytes);
  if (r.rebuilt) return 1;
  return r.status == 0 ? 0 : vexo::fail(Status::LastMacSetFailed);
}

u32 VEXO_get_last_configured_mac(hm_node* function, hm_node* group, const char* ignored, u32 protocol) {
  hm_node* controller = function ? function->parent : nullptr;
  if (!controller) return 1;
  if (is_sw2(function)) return VEXO_get_legacy_last_configured_mac(function, group, ignored, protocol);
  const std::optional<std::string> number = vexo::nicfn::function_number_text(function, __func__);
  if (!number) return 1;
  bool rebuilt = false;
  const std::optional<ProfileAnswer> answer = read_profile(controller, CONFIG_SAVED, 0, false, &rebuilt);
  if (!answer || rebuilt) return 1;
  const u8 type = descriptor_type(protocol);
  const ChannelLayout* layout = layout_of_descriptor(type);
  std::optional<std::string> mac;
  walk_resources(answer->view(), [&](const Descriptor& d) {
    // Returning true moves on to the next descriptor. The size test comes before the address is
    // read, so a descriptor cut off by the buffer's end is passed over, as are VF templates.
    if (d.type != type || d.bytes.size() < kDescriptorBytes || d.vf_template()) return true;
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", pf_number(d));
    // Compared as text, as in legacy_entry, so the stored number needs its "0x" prefix to match.
    if (!same_text(text, *number)) return true;
    mac = mac_dash(d.bytes.data() + layout->mac_at);
    return false;
  });
  // No matching descriptor is not an error: the cached address stays as it was.
  if (!mac) return 0;
  return set_prop_val(group, "PermanentMACAddress", "%s", mac->c_str());
}

u32 do_NICPhysicalHBA_ResetMACAddress(hm_node* group, hm_node*, char[6][256]) {
  // This action sits on the function group itself, so one node is both the function to reset and
  // the group that keeps the address.
  return reset_to_factory(group, group, VEXO_PROTO_NIC, __func__, "%s:pf num is invalid\n");
}

u32 do_iSCSIPhysicalHBA_Network_NICConfiguration_ResetMACAddress(hm_node* group, hm_node*, char[6][256]) {
  // This action's group lies two levels below the function, so the function is found by climbing,
  // while the address is cached on the action's own group.
  hm_node* network = group ? group->parent : nullptr;
  hm_node* function = network ? network->parent : nullptr;
  if (!function) return 1;
  return reset_to_factory(function, group, VEXO_PROTO_ISCSI, __func__, "%s: pf_num is invalid\n");
}

}  // extern "C"
