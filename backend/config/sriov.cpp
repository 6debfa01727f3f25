// Whether a NIC function offers SR-IOV virtual functions: read and changed on
// the NICPhysicalHBA group (in the firmware's saved configuration at once),
// read on the active profile, and kept as a pending edit on the configured
// profile until SaveProfile. Profile firmware goes through the profile
// records; older firmware (213) and Velkor through the legacy records. Every
// change that reaches the firmware takes effect after a reboot.
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/adapter/addressing.h"
#include "backend/adapter/command.h"
#include "backend/adapter/prop_util.h"
#include "backend/config/descriptor_walk.h"
#include "backend/config/function_settings_handlers.h"
#include "backend/config/pending_lines.h"
#include "backend/config/profile_access.h"
#include "backend/config/profile_image.h"
#include "transport/commands.h"
#include "transport/records/firmware_config_records.h"

using namespace vexo::profile;
using vexo::adapter::child_group;
using vexo::adapter::FirmwareBuffer;
using vexo::adapter::read_prop;
using vexo::adapter::same_text;

namespace {

// The firmware does not know the profile command. It is passed up without setting a status, so
// that the caller can try the legacy records.
constexpr u32 kNotKnownHere = vexo::status_code(vexo::Status::UnknownCommand);
// Returned before anything is sent, for controller types that are handled through the legacy
// records; the NICPhysicalHBA handler treats it like kNotKnownHere.
constexpr u32 kOlderForm = 288;
constexpr u32 kQmcRefused = vexo::status_code(vexo::Status::SriovWithQmcUnsupported);
// A reported count above 512 is not used at all and reads as N/A; one from 257 to 512 is cut to
// the 256 slots that are looked through.
constexpr u32 kMaxVelkorDescriptors = 512;
constexpr u32 kVelkorSlots = 256;
constexpr u8 kVelkorPcie = 0x40;
// The bit has the opposite sense of the property: when it is set, SR-IOV does not apply and the
// state reads as N/A.
constexpr u8 kNoSriovCap = 1u << 6;  // function_caps bit 6
constexpr u8 kAnyState = 0xFF;        // generation-3 write: pf_state unchanged

// Gives null for a byte other than 0 or 1, and each caller decides what that means: leave the
// property alone or show N/A.
const char* state_of(u8 value) { return value == 0 ? "Disabled" : value == 1 ? "Enabled" : nullptr; }

// The PCI group's FunctionNumber of a NICPhysicalHBA group, parsed as the
// engine reads integers (automatic base); logs under `who` and gives none.
std::optional<u16> pci_function_number(hm_node* group, const char* who, char text[256], const char* sep) {
  hm_node* pci = child_group(group, "PCI");
  if (!pci) {
    pdebug(kBackend, 3, "%s:%sFailed to get pci node\n", who, sep);
    return std::nullopt;
  }
  if (read_prop(pci, "FunctionNumber", text) != 0) {
    pdebug(kBackend, 3, "%s:%sFailed to get function number\n", who, sep);
    return std::nullopt;
  }
  // The caller's text keeps the number as it was read, because the legacy lookups compare text and
  // not the parsed value.
  const std::optional<u16> pf = parse_function_number(text);
  if (!pf) pdebug(kBackend, 3, "%s:%spf_number is invalid\n", who, sep);
  return pf;
}

// Whether the firmware configuration says SR-IOV does not apply to the
// function (its result is not looked at: a failed read says it applies).
bool sriov_not_applicable(const Address& a, bool& rebuilt) {
  fw_config_record r{};
  rebuilt = vexo::adapter::send(a, ioctl_get_fw_config, &r).rebuilt;
  return r.function_caps & kNoSriovCap;
}

// The path is fixed to NIC, so the SR-IOV commands go out through the NIC function whatever path
// the caller's own address had.
Address nic_address(u32 index, u8 domain, u8 port, hm_node* controller) {
  Address a;
  a.function_index = static_cast<i32>(index);
  a.domain = domain;
  a.port = port;
  a.controller = get_sw_instance(controller);
  a.path = VEXO_PROTO_NIC;
  return a;
}

// The version-1 legacy entry of a function: resource type 0, "0x%x" of its
// pf_number equal to the function number text, pf_type 0 and pf_state 0.
sw_conf_entry_v1* legacy_entry(sw_conf_v1& conf, const char* number) {
  // The count comes from the firmware, so it is capped at the size of the array before it is used
  // as a bound.
  const u32 n = conf.entry_count < kSwConfEntries ? conf.entry_count : kSwConfEntries;
  for (u32 i = 0; i < n; ++i) {
    sw_conf_entry_v1& e = conf.entries[i];
    char text[16];
    // The comparison is on text without leading zeros: pf_number 10 becomes "0xa", which "0x0a"
    // would not match. The pointer returned points into conf and lives no longer than it.
    std::snprintf(text, sizeof text, "0x%x", e.pf_number);
    if (e.resource_type == 0 && same_text(text, number) && e.pf_type == 0 && e.pf_state == 0) return &e;
  }
  return nullptr;
}

// Reads the version-1 legacy configuration: 0, or 1 with status 16 or 241.
u32 read_legacy_v1(const Address& a, FirmwareBuffer<sw_conf_v1>& conf) {
  if (!conf) return fail(Status::MemoryAllocationFailed);
  const CommandResult r = vexo::adapter::send(a, ioctl_get_sw_conf_V1, conf.get(), kSwConfV1Bytes);
  if (r.rebuilt) return 1;
  if (r.status != 0) return fail(Status::SriovGetFailed);
  return 0;
}

// The controller of a profile function (four groups up) and its type; false
// when either cannot be found.
bool profile_controller(hm_node* function, hm_node*& controller, u32& type) {
  controller = ancestor(function, 4);
  if (!controller) return false;
  type = get_sw_type(controller);
  return type != SW_TYPE_LOOKUP_FAILED;
}

}  // namespace

extern "C" {

// Finds the function's PCIe descriptor in the chosen configuration and stores its state as
// SRIOVState on target, which need not be the group the command is sent through. The answer is
// left in the property and not returned, so callers read it from there. If no descriptor has the
// number, the property stays as it was and the result is still 0.
u32 VEXO_get_SRIOVState(u32 type, hm_node* node, u32 index, u8 domain, u8 port, hm_node* controller,
                        const char* function_number, u8 config, hm_node* target) {
  if (type == SW_TYPE_VELKOR) return kOlderForm;
  const std::optional<u16> pf = parse_function_number(function_number);
  if (!pf) {
    pdebug(kBackend, 3, "%s:pf_number is invalid\n", "VEXO_get_SRIOVState");
    return 1;
  }
  // The node or the controller supplies the base address; index, domain, port and the NIC path are
  // then set the same way for both.
  Address a = node ? vexo::adapter::command_address(node) : nic_address(index, domain, port, controller);
  a.function_index = static_cast<i32>(index);
  a.domain = domain;
  a.port = port;
  a.path = VEXO_PROTO_NIC;
  FirmwareBuffer<u8> block(kProfileConfigBytes);
  if (!block) return fail(Status::MemoryAllocationFailed);
  // The low two bits of the second byte choose the configuration: the NICPhysicalHBA handler asks
  // for CONFIG_SAVED, the active profile's for CONFIG_ACTIVE.
  block.get()[1] = config & 3;
  const CommandResult r = vexo::adapter::send(a, ioctl_get_profile_config, block.get(), kProfileConfigBytes);
  if (r.rebuilt) return 1;
  if (r.status == kNotKnownHere) return kNotKnownHere;
  if (r.status != 0) return fail(Status::ProfileConfigFailed);
  walk_resources({block.get(), kProfileConfigBytes}, [&](const Descriptor& d) {
    sli4_resc_desc_pcie p{};
    if (d.type != DESC_PCIE || !d.as(p) || pf_number(d) != *pf) return true;
    // A function whose state cannot be changed shows N/A even if the record holds 0 or 1.
    // VEXO_set_SRIOVState relies on this when it refuses a change on N/A.
    if (!(p.change_flags & kSriovStateChg)) {
      set_prop_val(target, "SRIOVState", "%s", "N/A");
    } else if (const char* s = state_of(p.sriov_state)) {
      set_prop_val(target, "SRIOVState", "%s", s);
    }
    return true;
  });
  return 0;
}

// The fallback for reading. SW3 looks in the version-1 records and Velkor in the common profile
// descriptors; another type, or a function that is not found, ends as N/A with result 0. Only
// failed reads and an unusable function number give 1.
u32 VEXO_get_legacy_sriov_state(u32 type, hm_node* group, u32 index, u8 domain, u8 port, hm_node* controller) {
  char number[256] = {};
  if (!pci_function_number(group, "VEXO_get_legacy_sriov_state", number, "")) return 1;
  const char* value = nullptr;
  if (type == SW_TYPE_SW3) {
    FirmwareBuffer<sw_conf_v1> conf;
    if (read_legacy_v1(nic_address(index, domain, port, controller), conf) != 0) return 1;
    if (const sw_conf_entry_v1* e = legacy_entry(*conf, number)) {
      // 255 marks a function without the setting. With 0 the property becomes Disabled, with 1
      // Enabled, and with 7, for example, it keeps its old text.
      value = e->sriov_state == 255 ? "N/A" : state_of(e->sriov_state);
      if (!value) return 0;  // another byte changes nothing
    }
  } else if (type == SW_TYPE_VELKOR) {
    FirmwareBuffer<common_profile_config> conf;
    if (!conf) return fail(Status::MemoryAllocationFailed);
    conf->head.request.type_flags = CONFIG_ACTIVE;
    Address a = nic_address(index, domain, port, controller);
    const CommandResult r = vexo::adapter::send(a, ioctl_get_common_profile_config, conf.get(), kCommonConfigBytes);
    if (r.rebuilt) return 1;
    if (r.status != 0) return fail(Status::PersonalityReadFailed);
    if (conf->head.desc_count > kMaxVelkorDescriptors) {
      set_prop_val(group, "SRIOVState", "%s", "N/A");
      return 0;
    }
    const u32 n = conf->head.desc_count < kVelkorSlots ? conf->head.desc_count : kVelkorSlots;
    // Stops at the first descriptor that gives a value, so a later one for the same function has
    // no effect.
    for (u32 i = 0; i < n && !value; ++i) {
      const common_resc_desc& d = conf->descriptors[i];
      char text[16];
      // The function number is ten bits wide over two fields: low byte 0x05 and high bits 1 give
      // 0x105. The other bits of the high field are masked off so that they cannot spoil the
      // match.
      std::snprintf(text, sizeof text, "0x%x", d.pf_number_lo | ((d.pf_number_hi & 3) << 8));
      // Here a usable function has type 1 and state 1, whereas the version-1 entries matched by
      // legacy_entry have 0 in both.
      if (d.desc_type != kVelkorPcie || !same_text(text, number) || d.pf_type != 1 || d.pf_state != 1) continue;
      value = state_of(d.sriov_state);
      if (!value) value = "N/A";
    }
  }
  if (!value) {
    pdebug(kBackend, 3, "SRIOV State is not supported for given pf.\n");
    value = "N/A";
  }
  set_prop_val(group, "SRIOVState", "%s", value);
  return 0;
}

// Keeps the configured profile in step after the firmware has taken a change. It searches the
// ports for the function number and sets the first match; a number found in no port is not an
// error and gives 0.
u32 VEXO_conf_sriov_state(hm_node* controller, u16 number, const char* value) {
  hm_node* management = child_group(controller, "ProfileManagement");
  if (!management) {
    pdebug(kBackend, 3, "%s:Failed to get ProfileManagement Node.\n", "VEXO_conf_sriov_state");
    return 1;
  }
  hm_node* configured = child_group(management, "ConfiguredProfile");
  if (!configured) {
    pdebug(kBackend, 3, "%s:Failed to get active profile Node.\n", "VEXO_conf_sriov_state");
    return 1;
  }
  if (!get_first_instance(configured, "Port")) return 1;
  u32 result = 0;
  bool done = false;
  vexo::adapter::for_each_instance(configured, "Port", [&](hm_node* port) {
    if (!get_first_instance(port, "Function")) {
      result = 1;
      return false;
    }
    vexo::adapter::for_each_instance(port, "Function", [&](hm_node* function) {
      char text[256] = {};
      // A function whose number cannot be read or parsed is passed over, so it does not keep the
      // search from reaching the right one.
      if (read_prop(function, "FunctionNumber", text) != 0) return true;
      const std::optional<u16> pf = parse_function_number(text);
      if (!pf || *pf != number) return true;
      set_prop_val(function, "SRIOVState", "%s", value);
      done = true;
      return false;
    });
    // The inner walk ends itself on a match; this ends the outer one too, so no further port is
    // searched.
    return !done;
  });
  return result;
}

// This form has no write for a single function, so the saved image is read, the one function
// changed in it, and the whole profile sent back under the configured profile's id. The other
// functions go back as they were read.
u32 VEXO_set_sli_sriov_state(hm_node* controller, u16 number, const char* value, u32 index, u8 domain, u8 port,
                             u32) {
  hm_node* management = child_group(controller, "ProfileManagement");
  hm_node* configured = child_group(management, "ConfiguredProfile");
  if (!configured) return 1;
  char id[256] = {};
  if (read_prop(configured, "ProfileId", id) != 0) return 1;
  const Address a = nic_address(index, domain, port, controller);
  std::optional<SavedImage> image = read_saved_image(a);
  if (!image) return 1;
  for (SavedFunction& f : image->functions) {
    if (f.number != number) continue;
    if (same_text(value, "Enabled")) {
      f.pcie.sriov_state = 1;
      // State and virtual function count are set as a pair, 1 with 255 and 0 with 0, the same
      // pairing do_SaveProfile uses.
      f.pcie.number_vfs = 255;
    } else if (same_text(value, "Disabled")) {
      f.pcie.sriov_state = 0;
      f.pcie.number_vfs = 0;
    }
  }
  std::vector<u8> mc(image->ports, 1);  // every port without multichannel
  const CommandResult r = send_whole_profile(a, decimal_low_byte(id), image->functions, mc);
  if (r.rebuilt) return 1;
  if (r.status != 0) return fail(Status::SaveProfileInvalid);
  // Done only after the firmware accepted the write. Otherwise the configured profile would still
  // hold the old state, and the next SaveProfile would send that back.
  VEXO_conf_sriov_state(controller, number, value);
  return 0;
}

// Returns 0 when the state is set or already holds, 1 on failure, and kOlderForm or kNotKnownHere
// when the caller should turn to VEXO_set_legacy_sriov_state. In those two cases nothing has been
// changed yet.
u32 VEXO_set_SRIOVState(u32 type, hm_node* group, u32 index, u8 domain, u8 port, const char* value,
                        hm_node* controller) {
  if (type == SW_TYPE_SW2 || type == SW_TYPE_VELKOR) return kOlderForm;
  char current[256] = {};
  const CommandResult read = vexo::adapter::send_call([&] { return read_prop(group, "SRIOVState", current); });
  if (!read.ok()) return 1;
  // N/A is what the read stores for a function that has no changeable SR-IOV state, so the request
  // ends here before any write.
  if (same_text(current, "N/A")) return fail(Status::SriovChangeUnsupported);
  // The state it already has (a restore writes every value back): a whole-profile
  // write would reset every port's multichannel type for nothing.
  if (same_text(current, value)) return 0;
  char number[256] = {};
  const std::optional<u16> pf = pci_function_number(group, "VEXO_set_SRIOVState", number, " ");
  if (!pf) return 1;
  // SW3 takes a request with a single descriptor, so only this function is named in it and no
  // image of the profile has to be read first.
  if (type == SW_TYPE_SW3) {
    FirmwareBuffer<set_profile_config_buffer> request;
    if (!request) return fail(Status::MemoryAllocationFailed);
    request->h.desc_count = 1;
    sli4_resc_desc_pcie d{};
    d.h.desc_type = DESC_PCIE;
    d.h.desc_len = kDescriptorBytes;
    set_pf_number(reinterpret_cast<u8*>(&d), *pf);
    d.sriov_state = same_text(value, "Disabled") ? 0 : 1;
    // The request is about SR-IOV alone; with this value the function's own state is not switched
    // on or off along with it.
    d.pf_state = kAnyState;
    d.pf_type = 1;
    std::memcpy(request->descriptors, &d, sizeof d);
    const CommandResult r = vexo::adapter::send(nic_address(index, domain, port, controller),
                                                ioctl_set_profile_config, request.get(), kSetProfileConfigBytes);
    if (r.rebuilt) return 1;
    // Must be told apart from the other failures: as an ordinary error it would keep the handler
    // from trying the legacy record.
    if (r.status == kNotKnownHere) return kNotKnownHere;
    if (r.status != 0) return fail(Status::SetPortProtocolFailed);
  } else if (VEXO_set_sli_sriov_state(controller, *pf, value, index, domain, port, VEXO_PROTO_NIC) != 0) {
    return 1;
  }
  set_status(Status::SriovChanged);
  return 0;
}

// Reads the whole version-1 configuration, changes one byte in a copy and writes the whole back,
// so the other functions' entries return unchanged.
u32 VEXO_set_legacy_sriov_state(u32 type, hm_node* group, u32 index, u8 domain, u8 port, const char* value,
                                hm_node* controller) {
  char number[256] = {};
  if (!pci_function_number(group, "VEXO_set_legacy_sriov_state", number, " ")) return 1;
  // Nothing can be changed where the legacy record has no SR-IOV byte of
  // the function: say so rather than announce a change that was never sent.
  if (type != SW_TYPE_SW3) return fail(Status::SriovChangeUnsupported);
  const Address a = nic_address(index, domain, port, controller);
  FirmwareBuffer<sw_conf_v1> conf;
  if (read_legacy_v1(a, conf) != 0) return 1;
  sw_conf_v1 copy = *conf;
  // The lookup runs on the copy, because the pointer it returns is what gets edited and the copy
  // is what gets sent.
  sw_conf_entry_v1* e = legacy_entry(copy, number);
  if (!e) return fail(Status::SriovChangeUnsupported);
  if (same_text(value, "Disabled")) e->sriov_state = 0;
  else if (same_text(value, "Enabled")) e->sriov_state = 1;
  const CommandResult r = vexo::adapter::send(a, ioctl_set_sw_conf_V1, &copy, kSwConfV1Bytes);
  if (r.rebuilt) return 1;
  // This refusal has a status of its own, so the user learns that the conflict is with another
  // setting and not that the write simply failed.
  if (r.status == kQmcRefused) return fail(Status::SriovWithQmcUnsupported);
  if (r.status != 0) return fail(Status::SriovSetFailed);
  set_status(Status::SriovChanged);
  return 0;
}

// Reads and changes both try the profile records first and fall back to the legacy ones on
// kOlderForm or kNotKnownHere. A read does not carry the value back itself: the helpers store it
// on the group, and the answer is taken from there at the end.
u32 handle_NICPhysicalHBA_SRIOVState(hm_node* property, char* buffer, u32 op) {
  hm_node* group = property->parent;
  if (vm_flag) {
    std::snprintf(buffer, 256, "%s", "N/A");
    return fail(Status::VirtualFunctionUnsupported);
  }
  hm_node* controller = group->parent;
  const u32 type = controller ? get_sw_type(controller) : SW_TYPE_LOOKUP_FAILED;
  if (type == SW_TYPE_LOOKUP_FAILED) return 1;
  // Settled without asking the firmware: a read gives N/A and a change is refused.
  if (type == SW_TYPE_SW2) {
    if (op == PROP_OP_SET) return fail(Status::SriovChangeUnsupported);
    return answer_value(group, property->name, "N/A", buffer);
  }
  char number[256] = {};
  if (!pci_function_number(group, "handle_NICPhysicalHBA_SRIOVState", number, "")) return 1;
  const Address a = vexo::adapter::command_address(group);
  if (!a.valid()) return 1;
  if (op == PROP_OP_SET) {
    // Copied out of the buffer so that both attempts work from the same text, even if the buffer
    // is written to in between.
    const std::string value = buffer;
    const u32 r = VEXO_set_SRIOVState(type, group, a.index(), a.domain, a.port, value.c_str(), controller);
    // A Velkor change comes this way: VEXO_set_SRIOVState gives kOlderForm at once, and the legacy
    // function then refuses it as unsupported. SW3 gets here when its firmware does not know the
    // profile write.
    if (r == kOlderForm || r == kNotKnownHere)
      return VEXO_set_legacy_sriov_state(type, group, a.index(), a.domain, a.port, value.c_str(), controller);
    return r == 0 ? 0 : 1;
  }
  // Velkor skips the capability check and goes straight on to its legacy read. For the others, a
  // set bit gives N/A without reading the profile.
  if (type != SW_TYPE_VELKOR) {
    Address nic = a;
    nic.path = VEXO_PROTO_NIC;
    bool rebuilt = false;
    const bool not_applicable = sriov_not_applicable(nic, rebuilt);
    if (rebuilt) return 1;
    if (not_applicable) return answer_value(group, property->name, "N/A", buffer);
  }
  // The saved configuration is read, so a change shows up here at once although it takes effect
  // only after a reboot.
  const u32 r = VEXO_get_SRIOVState(type, group, a.index(), a.domain, a.port, controller, number, CONFIG_SAVED, group);
  if (r == kOlderForm || r == kNotKnownHere) {
    if (VEXO_get_legacy_sriov_state(type, group, a.index(), a.domain, a.port, controller) != 0) return 1;
  } else if (r != 0) {
    return 1;
  }
  vexo::adapter::answer_cached(property, buffer);
  return 0;
}

// A function in the active profile is only a description, so the commands are sent through the
// controller's first NICPhysicalHBA, while the function's own number picks the descriptor and the
// result is stored on the function.
u32 handle_AProf_SRIOVState(hm_node* property, char* buffer, u32) {
  hm_node* function = property->parent;
  if (vm_flag) std::snprintf(buffer, 256, "%s", "N/A");
  hm_node* controller = nullptr;
  u32 type = 0;
  if (!profile_controller(function, controller, type)) return 1;
  // Older generations are answered here, which is why the read below has no legacy fallback and
  // takes any nonzero result as a failure.
  if (legacy_generation(controller)) return answer_value(function, property->name, "N/A", buffer);
  hm_node* nic = get_first_instance(controller, "NICPhysicalHBA");
  if (!nic) return 1;
  Address a = vexo::adapter::command_address(nic);
  if (!a.valid()) return 1;
  a.path = VEXO_PROTO_NIC;
  bool rebuilt = false;
  // The capability bit is that of the NIC function the command is sent through, and it decides for
  // whichever profile function was asked about.
  const bool not_applicable = sriov_not_applicable(a, rebuilt);
  if (rebuilt) return 1;
  if (not_applicable) return answer_value(function, property->name, "N/A", buffer);
  char number[256] = {};
  if (read_prop(function, "FunctionNumber", number) != 0) return 1;
  if (VEXO_get_SRIOVState(type, nic, a.index(), a.domain, a.port, controller, number, CONFIG_ACTIVE, function) != 0)
    return 1;
  vexo::adapter::answer_cached(property, buffer);
  return 0;
}

// Nothing is sent to the firmware from here. A change is kept as a pending edit under the
// controller's key and the function number, and a read answers from the same place; do_SaveProfile
// later picks the state up through the SRIOVState property.
u32 handle_CProf_SRIOVState(hm_node* property, char* buffer, u32 op) {
  hm_node* function = property->parent;
  hm_node* controller = nullptr;
  u32 type = 0;
  if (!profile_controller(function, controller, type)) return 1;
  if (legacy_generation(controller)) return answer_value(function, property->name, "N/A", buffer);
  char number[256] = {};
  // The number is part of what identifies the edit, so without it neither a read nor a change can
  // go on.
  if (read_prop(function, "FunctionNumber", number) != 0) return 1;
  const std::optional<PendingKey> key = pending_key(controller);
  if (op == PROP_OP_SET) return write_pending(function, property->name, key, std::string_view(number), kSriovField, buffer);
  if (vm_flag) std::snprintf(buffer, 256, "%s", "N/A");
  return answer_pending(property, key, std::string_view(number), kSriovField, buffer);
}

}  // extern "C"
