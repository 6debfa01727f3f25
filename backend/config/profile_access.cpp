/*
 * Gathers what a profile operation needs before it can act: a command address, a profile answer
 * and a pending-file key. A read turns the controller into an address, sends one buffer that
 * carries the request out and the answer back, and hands that buffer to the caller. Failures come
 * back as nullopt, and the rebuilt flag sets a rebuilt tree apart from them.
 */
#include "backend/config/profile_access.h"

#include "backend/adapter/addressing.h"
#include "backend/adapter/command.h"
#include "backend/adapter/prop_util.h"
#include "transport/commands.h"
#include "transport/device_nodes.h"

namespace vexo::profile {

// A failed type lookup also gives false, so a caller that must stop on it tests
// SW_TYPE_LOOKUP_FAILED itself.
bool legacy_generation(hm_node* controller) {
  const u32 type = get_sw_type(controller);
  return type == SW_TYPE_SW2 || type == SW_TYPE_SW3 || type == SW_TYPE_VELKOR;
}

std::optional<Address> controller_address(hm_node* controller) {
  hm_node* function = vexo::adapter::first_function(controller);
  if (!function) return std::nullopt;
  const Address a = vexo::adapter::command_address(function);
  if (!a.valid()) return std::nullopt;
  return a;
}

std::optional<ProfileAnswer> read_profile(hm_node* controller, u8 type, u8 profile_id, bool query, bool* rebuilt) {
  // Cleared before the first return, so a caller may test it after an empty result whatever the
  // cause.
  if (rebuilt) *rebuilt = false;
  const std::optional<Address> a = controller ? controller_address(controller) : std::nullopt;
  if (!a) return std::nullopt;
  return read_profile_at(*a, type, profile_id, query, rebuilt);
}

std::optional<ProfileAnswer> read_profile_at(const Address& address, u8 type, u8 profile_id, bool query,
                                             bool* rebuilt) {
  if (rebuilt) *rebuilt = false;
  ProfileAnswer answer{vexo::adapter::FirmwareBuffer<u8>(kProfileConfigBytes)};
  if (!answer.bytes) {
    fail(Status::MemoryAllocationFailed);
    return std::nullopt;
  }
  answer.bytes[0] = profile_id;
  // Just the two low bits of type are sent: a type of 5 would go out as 1.
  answer.bytes[1] = static_cast<u8>((type & 3) | (query ? kQueryFlag : 0));
  const CommandResult r = send(address, ioctl_get_profile_config, answer.bytes.get(), kProfileConfigBytes);
  // Tested before the status, so a rebuild ends the read without setting a status here.
  if (r.rebuilt) {
    if (rebuilt) *rebuilt = true;
    return std::nullopt;
  }
  if (r.status != 0) {
    pdebug(kBackend, 3, "%s:ioctl_get_profile_config failed with status = %u\n", "VEXO_get_profile", r.status);
    fail(Status::ProfileConfigFailed);
    return std::nullopt;
  }
  return answer;
}

std::optional<PendingKey> pending_key(hm_node* controller) {
  char serial[256] = {}, bus[256] = {};
  hm_node* function = vexo::adapter::first_function(controller);
  hm_node* pci = vexo::adapter::child_group(function, "PCI");
  if (!pci || vexo::adapter::read_prop(controller, "SerialNumber", serial) != 0 ||
      vexo::adapter::read_prop(pci, "BusNumber", bus) != 0)
    return std::nullopt;
  return PendingKey{serial, bus};
}

hm_node* ancestor(hm_node* node, int levels) {
  // Climbing past the root gives null, and levels 0 tests the node itself.
  for (int i = 0; node && i < levels; ++i) node = node->parent;
  return node && node->kind == NODE_GROUP ? node : nullptr;
}

u32 answer_value(hm_node* group, const char* name, std::string_view text, char* buffer) {
  // The view need not end in a zero byte, so a terminated copy is passed; the temporary lives
  // until the call returns.
  return vexo::adapter::store_and_answer(group, name, std::string(text).c_str(), buffer);
}

}  // namespace vexo::profile
