// The personality of an adapter: the protocol its storage functions run.
// Controllers with profile support read and change it through the profile
// records; older firmware (status 213) and Velkor through the legacy records.
// A change takes effect after the next reboot.
#include <cstring>
#include <string>
#include <string_view>

#include "backend/adapter/addressing.h"
#include "backend/adapter/command.h"
#include "backend/adapter/prop_util.h"
#include "backend/config/function_settings_handlers.h"
#include "backend/config/profile_access.h"
#include "backend/config/profile_readers.h"
#include "transport/commands.h"
#include "transport/device_nodes.h"
#include "transport/mailbox.h"

using namespace vexo::profile;
using vexo::adapter::child_group;
using vexo::adapter::FirmwareBuffer;
using vexo::adapter::same_text;

namespace {

// VEXO_set_adapter_personality hands this status back as it is, so that do_SetPersonality can turn
// to the legacy records.
constexpr u32 kNotKnownHere = vexo::status_code(vexo::Status::UnknownCommand);
// The second status, beside kNotKnownHere, on which VEXO_update_current_personality reads the
// legacy records.
constexpr u32 kOlderForm = 288;
constexpr u32 kPersonalityRefused = vexo::status_code(vexo::Status::PersonalityChangeUnsupported);
constexpr u32 kMaxStorageFunctions = 8;
constexpr u32 kMaxVelkorDescriptors = 512;
constexpr u32 kVelkorSlots = 256;
constexpr u8 kVelkorPcie = 0x40;
constexpr u8 kWholeMarker = 0x80;  // descriptor flag bit 7
constexpr u32 kConfiguredPersonalityBytes = 8;
constexpr u32 kMailboxHeader = 16;

// pf_type of a personality in a profile descriptor.
u8 profile_code(std::string_view personality) {
  // These codes differ from those of the switch records, where NIC, iSCSI and FCoE are 0, 1 and 2.
  // Text that is neither iSCSI nor FCoE yields 1, the NIC code.
  if (same_text(personality, "iSCSI")) return 2;
  if (same_text(personality, "FCoE")) return 4;
  return 1;
}

// Turns the codes of profile_code back into text; a code outside them, such as 0 or 3, gives
// "Illegal".
const char* profile_name(u8 code) {
  switch (code) {
    case 1: return "NIC";
    case 2: return "iSCSI";
    case 4: return "FCoE";
    default: return "Illegal";
  }
}

// The first physical function's address with the domain and port the caller gives.
std::optional<Address> personality_address(hm_node* controller, u8 domain, u8 port) {
  std::optional<Address> a = controller_address(controller);
  if (!a) return std::nullopt;
  a->domain = domain;
  a->port = port;
  return a;
}

// Caps the count the firmware reports before a loop indexes the entries by it.
u32 entry_count(u32 count) { return count < kSwConfEntries ? count : kSwConfEntries; }

}  // namespace

extern "C" {

// Asks for the storage functions first, then sends one PCIe descriptor with the new protocol for
// each of them in a single request. The unknown-command status is returned without going through
// fail, since the caller then tries the legacy way. An adapter without storage functions counts as
// an unsupported change.
u32 VEXO_set_adapter_personality(u32 index, u8 domain, u8 port, hm_node* controller, const char* personality) {
  u32 count = 0;
  u16 functions[kMaxStorageFunctions] = {};
  u8 protocols[kMaxStorageFunctions] = {};
  const u32 found = VEXO_get_storage_functions(index, domain, port, controller, &count, functions, protocols, 1);
  if (found == kNotKnownHere) return kNotKnownHere;
  if (found != 0) return fail(Status::ProfileConfigFailed);
  if (count == 0) return fail(Status::PersonalityChangeUnsupported);
  FirmwareBuffer<set_profile_config_buffer> request;
  if (!request) return fail(Status::MemoryAllocationFailed);
  request->h.desc_count = count;
  // count must not exceed kMaxStorageFunctions, the size of both arrays.
  for (u32 i = 0; i < count; ++i) {
    sli4_resc_desc_pcie d{};
    d.h.desc_type = DESC_PCIE;
    d.h.desc_len = kDescriptorBytes;
    d.h.flags = kWholeMarker;
    d.pf_state = 1;
    d.pf_type = profile_code(personality);
    // The function number is split over two fields, eight low bits and two high ones: 0x102 goes
    // out as 0x02 and 1.
    d.pf_number_lo = static_cast<u8>(functions[i] & 0xFF);
    d.pf_number_hi = static_cast<u8>((functions[i] >> 8) & 3);
    std::memcpy(request->descriptors + i * kDescriptorBytes, &d, sizeof d);
  }
  const u32 r = ioctl_set_profile_config(index, request.get(), kSetProfileConfigBytes, domain, port,
                                         get_the_protocol(get_sw_instance(controller)));
  if (r == 0) return 0;
  // A refusal keeps its own status, apart from the general failure below.
  if (r == kPersonalityRefused) return fail(Status::PersonalityChangeUnsupported);
  return fail(Status::SetPortProtocolFailed);
}

// Reads the whole record, edits the entries of functions 2 and 3 in a copy and writes the whole
// copy back, so the other entries return as they were read. A name that is none of the three
// changes no entry, but the record is still written.
u32 VEXO_set_legacy_adapter_personality(u32 index, u8 domain, u8 port, hm_node* controller,
                                        const char* personality) {
  FirmwareBuffer<sw_conf> conf;
  if (!conf) return fail(Status::MemoryAllocationFailed);
  const i32 instance = get_sw_instance(controller);
  if (ioctl_get_sw_conf(index, conf.get(), kSwConfBytes, domain, port, instance) != 0)
    return fail(Status::PersonalityChangeFailed);
  sw_conf copy = *conf;
  for (u32 i = 0; i < entry_count(copy.entry_count); ++i) {
    sw_conf_entry& e = copy.entries[i];
    if (e.resource_type != 0 || (e.pf_number != 2 && e.pf_number != 3)) continue;
    if (same_text(personality, "NIC")) {
      // The state can stay as read: when both functions agree, the legacy read shows type 0 as NIC
      // whatever the state is.
      e.pf_type = 0;
    } else if (same_text(personality, "iSCSI")) {
      e.pf_type = 1;
      // The state is cleared with the type, because the legacy read shows iSCSI only for type 1
      // with state 0; FCoE below follows the same rule with type 2.
      e.pf_state = 0;
    } else if (same_text(personality, "FCoE")) {
      e.pf_type = 2;
      e.pf_state = 0;
    }
  }
  const u32 r = ioctl_set_sw_conf(index, &copy, kSwConfBytes, domain, port, instance);
  if (r == 0) return 0;
  if (r == kPersonalityRefused) return fail(Status::PersonalityChangeUnsupported);
  return fail(Status::PersonalityChangeFailed);
}

u32 VEXO_get_adapter_current_personality(u32 index, u8 domain, u8 port, hm_node* controller, hm_node* group) {
  u32 count = 0;
  u16 functions[kMaxStorageFunctions] = {};
  u8 protocols[kMaxStorageFunctions] = {};
  const u32 found = VEXO_get_storage_functions(index, domain, port, controller, &count, functions, protocols, 0);
  // Passed on unchanged, since VEXO_update_current_personality chooses the legacy read by this
  // status.
  if (found != 0) return found;
  const char* value = "NIC";
  // Each pass overwrites the value, so the last function decides: protocols 2 and then 4 show
  // FCoE. Without storage functions NIC stays.
  for (u32 i = 0; i < count; ++i) value = profile_name(protocols[i]);
  set_prop_val(group, "CurrentPersonality", "%s", value);
  return 0;
}

// Chooses the record by switch type: the version 1 switch configuration for SW2 and SW3, the
// common profile for Velkor. Both branches compare functions 2 and 3 and show "Unknown" when their
// type or state differs. Other known switch types leave the property as it is and return 0.
u32 VEXO_get_legacy_adapter_current_personality(u32 index, u8 domain, u8 port, hm_node* controller, hm_node* group) {
  const u32 type = get_sw_type(controller);
  if (type == SW_TYPE_UNKNOWN) return 1;
  const i32 instance = get_sw_instance(controller);
  if (type == SW_TYPE_SW2 || type == SW_TYPE_SW3) {
    FirmwareBuffer<sw_conf_v1> conf;
    if (!conf) return fail(Status::MemoryAllocationFailed);
    if (ioctl_get_sw_conf_V1(index, conf.get(), kSwConfV1Bytes, domain, port, get_the_protocol(instance)) != 0)
      return fail(Status::PersonalityReadFailed);
    // Both pointers start at entry 0, so a record with neither function 2 nor 3 compares that
    // entry with itself and takes its personality.
    const sw_conf_entry_v1* two = &conf->entries[0];
    const sw_conf_entry_v1* three = &conf->entries[0];
    for (u32 i = 0; i < entry_count(conf->entry_count); ++i) {
      const sw_conf_entry_v1& e = conf->entries[i];
      if (e.resource_type != 0) continue;
      if (e.pf_number == 2) two = &e;
      if (e.pf_number == 3) three = &e;
    }
    const char* value = nullptr;
    // Once the two agree, type and state are judged together: (0, any) is NIC, (1, 0) iSCSI and
    // (2, 0) FCoE. Of the rest, state 1 means NIC, so (1, 1) shows NIC and (3, 0) "Illegal".
    if (two->pf_type != three->pf_type || two->pf_state != three->pf_state) value = "Unknown";
    else if (two->pf_type == 0) value = "NIC";
    else if (two->pf_type == 1 && two->pf_state == 0) value = "iSCSI";
    else if (two->pf_type == 2 && two->pf_state == 0) value = "FCoE";
    else value = two->pf_state == 1 ? "NIC" : "Illegal";
    set_prop_val(group, "CurrentPersonality", "%s", value);
    return 0;
  }
  if (type == SW_TYPE_VELKOR) {
    FirmwareBuffer<common_profile_config> conf;
    if (!conf) return fail(Status::MemoryAllocationFailed);
    // The request and the answer share this buffer, so the type has to be set before the call.
    conf->head.request.type_flags = CONFIG_ACTIVE;
    if (ioctl_get_common_profile_config(index, conf.get(), kCommonConfigBytes, domain, port, instance) != 0)
      return fail(Status::PersonalityReadFailed);
    // Too many descriptors are answered with "N/A" and success, without looking at one of them.
    if (conf->head.desc_count > kMaxVelkorDescriptors) {
      set_prop_val(group, "CurrentPersonality", "%s", "N/A");
      return 0;
    }
    const common_resc_desc* two = &conf->descriptors[0];
    const common_resc_desc* three = &conf->descriptors[0];
    // A count of 300 passes the check above, but the loop still ends after 256 slots.
    const u32 n = conf->head.desc_count < kVelkorSlots ? conf->head.desc_count : kVelkorSlots;
    for (u32 i = 0; i < n; ++i) {
      const common_resc_desc& d = conf->descriptors[i];
      if (d.desc_type != kVelkorPcie) continue;
      // Joins the two parts of the number: low 2 and high 1 give 258. The mask keeps other bits of
      // the high field out.
      const u16 pf = static_cast<u16>(d.pf_number_lo | ((d.pf_number_hi & 3) << 8));
      if (pf == 2) two = &d;
      if (pf == 3) three = &d;
    }
    // The state works the other way round than in the switch record: FCoE needs type 4 with state
    // 1, while state 0 shows NIC for every type.
    const char* value = nullptr;
    if (two->pf_type != three->pf_type || two->pf_state != three->pf_state) {
      pdebug(kBackend, 3, "%s: The function type for physical function number 2 and 3 are not same.\n",
             "VEXO_get_legacy_adapter_current_personality");
      value = "Unknown";
    } else if (two->pf_type == 4 && two->pf_state == 1) {
      value = "FCoE";
    } else if (two->pf_type == 1 || two->pf_state == 0) {
      value = "NIC";
    } else {
      value = "Illegal";
    }
    set_prop_val(group, "CurrentPersonality", "%s", value);
    return 0;
  }
  return 0;
}

// Tries the profile records first and the legacy ones on either of the two statuses for older
// firmware. Of the profile read's other results, only 1 is reported as a failure.
u32 VEXO_update_current_personality(hm_node* controller) {
  hm_node* group = child_group(controller, "Personality");
  if (!group) return 1;
  if (vm_flag) {
    set_prop_val(group, "CurrentPersonality", "%s", "N/A");
    return fail(Status::VirtualFunctionUnsupported);
  }
  const std::optional<Address> a = personality_address(controller, 0, 0);
  if (!a) return 1;
  const u32 r = VEXO_get_adapter_current_personality(a->index(), 0, 0, controller, group);
  if (r == kOlderForm || r == kNotKnownHere)
    return VEXO_get_legacy_adapter_current_personality(a->index(), 0, 0, controller, group) != 0 ? 1 : 0;
  return r == 1 ? 1 : 0;
}

// Applies params[0] to the controller above the group. Success has two statuses: Ok when the
// wanted personality equals the CurrentPersonality property, PersonalityChanged when it differs,
// as the property is not updated here and the change waits for a reboot.
u32 do_SetPersonality(hm_node* group, hm_node* action, char params[6][256]) {
  if (vm_flag) return fail(Status::VirtualFunctionUnsupported);
  hm_node* controller = group ? group->parent : nullptr;
  if (!controller) return 1;
  const u8 domain = vexo::adapter::domain_of(action);
  const u8 port = vexo::adapter::port_of(action);
  const std::optional<Address> a = personality_address(controller, domain, port);
  if (!a) return 1;
  const char* wanted = params[0];
  // A change of the NIC functions under the command rebuilds the tree: then
  // neither the group nor the controller stands any more.
  const CommandResult r = send_call([&] {
    // Both attempts run inside one send_call, so an unknown-command answer from the first does not
    // end up as the result.
    const u32 profile = VEXO_set_adapter_personality(a->index(), domain, port, controller, wanted);
    if (profile != kNotKnownHere) return profile;
    return VEXO_set_legacy_adapter_personality(a->index(), domain, port, controller, wanted);
  });
  // Has to stay ahead of the read below, which uses the group again.
  if (!r.ok()) return 1;
  char current[256] = {};
  if (vexo::adapter::read_prop(group, "CurrentPersonality", current) != 0) return 1;
  if (same_text(current, wanted)) {
    set_status(Status::Ok);
    return 0;
  }
  set_status(Status::PersonalityChanged);
  return 0;
}

// Asks the firmware for the text through a mailbox command and answers the property with it.
// Velkor is answered "N/A" without a command.
u32 handle_ConfiguredPersonality(hm_node* property, char* buffer, u32) {
  if (vm_flag) {
    std::snprintf(buffer, 256, "%s", "N/A");
    return fail(Status::VirtualFunctionUnsupported);
  }
  hm_node* group = property->parent;
  hm_node* controller = group ? group->parent : nullptr;
  const u32 type = controller ? get_sw_type(controller) : SW_TYPE_LOOKUP_FAILED;
  if (type == SW_TYPE_LOOKUP_FAILED) {
    pdebug(kBackend, 3, "%s:Failed to get sw_type\n", "handle_ConfiguredPersonality");
    return 1;
  }
  if (type == SW_TYPE_VELKOR) return answer_value(group, property->name, "N/A", buffer);
  std::optional<Address> a = controller_address(controller);
  if (!a) return 1;
  a->domain = vexo::adapter::domain_of(property);
  // Room for the 16-byte header and the eight text bytes behind it, 24 bytes in all.
  FirmwareBuffer<u8> mailbox(kMailboxHeader + kConfiguredPersonalityBytes);
  if (!mailbox) return fail(Status::MemoryAllocationFailed);
  const u32 protocol = get_port_bitmap(static_cast<u32>(get_sw_instance(controller)), a->port);
  const CommandResult r = send_call([&] {
    return ioctl_get_configured_personality(a->index(), mailbox.get(), kConfiguredPersonalityBytes, a->domain,
                                            a->port, protocol);
  });
  // After a rebuild the group and the property may be gone, so this leaves before answer_value
  // uses them.
  if (r.rebuilt) return 1;
  if (r.status != 0) return fail(Status::ConfiguredPersonalityFailed);
  u32 length = 0;
  std::memcpy(&length, mailbox.get() + 8, sizeof length);
  // The length comes from byte 8 of the header and is held to the text bytes the buffer has: a
  // reported 12 becomes 8.
  if (length > kConfiguredPersonalityBytes) length = kConfiguredPersonalityBytes;
  const std::string_view text =
      vexo::adapter::field_text(reinterpret_cast<const char*>(mailbox.get() + kMailboxHeader), length);
  return answer_value(group, property->name, text, buffer);
}

}  // extern "C"
