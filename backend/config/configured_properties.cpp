// The configured profile's editable values: its profile id, each port's
// multichannel type and each function's protocol. A get answers the pending
// file's value (the cached one when the file has no line for it); a set edits
// the pending file, which SaveProfile sends to the firmware. Also the
// protocols a configured function may take.
#include <cstdlib>
#include <string>

#include "backend/adapter/addressing.h"
#include "backend/adapter/command.h"
#include "backend/adapter/prop_util.h"
#include "backend/config/config_handlers.h"
#include "backend/config/descriptor_walk.h"
#include "backend/config/pending_file.h"
#include "backend/config/profile_access.h"
#include "backend/config/profile_codes.h"
#include "engine/validate.h"

using namespace vexo::profile;
using vexo::adapter::answer_cached;
using vexo::adapter::read_prop;
using vexo::adapter::same_text;

namespace {

u32 store(hm_node* property, const char* value, char* buffer) {
  return answer_value(property->parent, property->name, value, buffer);
}

// The PCI descriptor of function pf in an answer, if any.
std::optional<sli4_resc_desc_pcie> pcie_of(const ProfileAnswer& answer, u16 pf) {
  std::optional<sli4_resc_desc_pcie> found;
  walk_resources(answer.view(), [&](const Descriptor& d) {
    sli4_resc_desc_pcie p{};
    if (d.type != DESC_PCIE || !d.as(p) || pf_number(d) != pf) return true;
    found = p;
    return false;
  });
  return found;
}

}  // namespace

namespace vexo::profile {

// Answers the pending file's field for the key (and function), else the
// cached value; 1 when the file cannot be read (its status set).
u32 answer_pending(hm_node* property, const std::optional<PendingKey>& key, std::optional<std::string_view> function,
                   size_t field, char* buffer) {
  bool failed = false;
  if (key) {
    if (std::optional<PendingRecord> r = read_pending(*key, function, &failed))
      set_prop_val(property->parent, property->name, "%s", (*r)[field].c_str());
  }
  answer_cached(property, buffer);
  return failed ? 1 : 0;
}

// Writes the field into the pending file, then the cached value: with no
// file or no line of the key the cached value alone changes; a file that
// cannot be read or rewritten fails the write (its status set).
u32 write_pending(hm_node* group, const char* name, const std::optional<PendingKey>& key,
                  std::optional<std::string_view> function, size_t field, std::string_view value) {
  if (key && set_pending_field(*key, function, field, value) == PendingEdit::kFailed) return 1;
  const std::string text(value);
  return set_prop_val(group, name, "%s", text.c_str());
}

}  // namespace vexo::profile

extern "C" {

u32 handle_ConfiguredProfile_ProfileId(hm_node* property, char* buffer, u32 op) {
  hm_node* controller = ancestor(property, 3);
  if (!controller) return 1;
  if (legacy_generation(controller)) return store(property, "N/A", buffer);
  const std::optional<PendingKey> key = pending_key(controller);
  if (op == PROP_OP_SET) return write_pending(property->parent, property->name, key, std::nullopt, kProfileIdField, buffer);
  if (vm_flag) {
    store(property, "N/A", buffer);
    return fail(Status::VirtualFunctionUnsupported);
  }
  return answer_pending(property, key, std::nullopt, kProfileIdField, buffer);
}

u32 handle_ConfiguredProfile_Port_MCType(hm_node* property, char* buffer, u32 op) {
  hm_node* port = property->parent;
  hm_node* controller = ancestor(property, 4);
  if (!controller) return 1;
  if (legacy_generation(controller)) return store(property, "None", buffer);
  const std::optional<PendingKey> key = pending_key(controller);
  if (op == PROP_OP_SET) {
    const std::string value = buffer;
    if (same_text(value, "KDFlex") || same_text(value, "KDFlexQBG")) return fail(Status::ChannelTypeNotSupported);
    if (!same_text(value, "None")) {
      char supported[256] = {};
      hm_node* channels = vexo::adapter::child_group(controller, "ChannelManagement");
      if (!channels) return 1;
      // Its handler asks the firmware.
      const CommandResult r = send_call([&] { return read_prop(channels, "SupportedMCTypes", supported); });
      if (!r.ok()) return 1;
      // Whole names of the list, case ignored: "QMC" is not "KDQMC".
      if (vexo_validate_list(value.c_str(), supported) != 0) return fail(Status::ChannelTypeNotSupported);
    }
    u32 result = 0;
    vexo::adapter::for_each_instance(port, "Function", [&](hm_node* f) {
      char number[256] = {};
      if (read_prop(f, "FunctionNumber", number) != 0 ||
          (key && set_pending_field(*key, std::string_view(number), kMcTypeField, value) == PendingEdit::kFailed)) {
        result = 1;
        return false;
      }
      return true;
    });
    if (result) return 1;
    return set_prop_val(port, property->name, "%s", value.c_str());
  }
  if (vm_flag) std::snprintf(buffer, 256, "%s", "N/A");
  hm_node* first = get_first_instance(port, "Function");
  char number[256] = {};
  if (!first || read_prop(first, "FunctionNumber", number) != 0) return 1;
  return answer_pending(property, key, std::string_view(number), kMcTypeField, buffer);
}

u32 handle_ConfiguredProfile_Port_Function_Protocol(hm_node* property, char* buffer, u32 op) {
  hm_node* function = property->parent;
  hm_node* controller = ancestor(property, 5);
  if (!controller) return 1;
  if (legacy_generation(controller)) return store(property, "N/A", buffer);
  char number[256] = {};
  if (read_prop(function, "FunctionNumber", number) != 0) return 1;
  const std::optional<PendingKey> key = pending_key(controller);
  if (op == PROP_OP_SET) {
    // Only the protocol names: the value goes into a comma-separated line.
    const char* name = protocol_name(buffer);
    if (!name) return fail(Status::InvalidValue);
    // Function 0 is never hidden.
    if (same_text(number, "0x0") && same_text(name, "None")) name = "NIC";
    return write_pending(function, property->name, key, std::string_view(number), kProtocolField, name);
  }
  if (vm_flag) std::snprintf(buffer, 256, "%s", "N/A");
  return answer_pending(property, key, std::string_view(number), kProtocolField, buffer);
}

u32 handle_AvailableProtocols(hm_node* property, char* buffer, u32) {
  hm_node* function = property->parent;
  hm_node* controller = ancestor(property, 5);
  if (!controller) return 1;
  char number[256] = {};
  if (read_prop(function, "FunctionNumber", number) != 0) return 1;
  char* end = nullptr;
  const long pf = std::strtol(number, &end, 0);
  if (end == number || *end != 0 || pf < 0 || pf > 0x3FF) {
    pdebug(kBackend, 3, "%s:pf_num is invalid\n", "handle_AvailableProtocols");
    return 1;
  }
  std::optional<ProfileAnswer> limits = read_profile(controller, CONFIG_SAVED, 0, true);
  if (!limits) return 1;
  const std::optional<sli4_resc_desc_pcie> allowed = pcie_of(*limits, static_cast<u16>(pf));
  std::string list = allowed ? available_protocols(allowed->mission_roles) : "";
  std::optional<ProfileAnswer> saved = read_profile(controller, CONFIG_SAVED, 0, false);
  if (!saved) return 1;
  const std::optional<sli4_resc_desc_pcie> current = pcie_of(*saved, static_cast<u16>(pf));
  if (current && (current->change_flags & kPresentationChg)) list += ",None";
  return store(property, list.c_str(), buffer);
}

}  // extern "C"
