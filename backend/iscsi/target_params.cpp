/*
 * Builds the record that makes a target persistent and reads sessions back from the firmware. The
 * fill takes names from the node tree, refuses an ISID qualifier already in use and parses the
 * address and port last. The persistent flag is found by fetching the list of active session
 * handles, then one session record per handle until a target name matches.
 */
#include "backend/iscsi/target_params.h"

#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "backend/adapter/addressing.h"
#include "backend/adapter/command.h"
#include "backend/adapter/prop_util.h"
#include "backend/iscsi/interface.h"
#include "backend/iscsi/ip_text.h"
#include "backend/iscsi/isid.h"
#include "engine/status_catalogue.h"
#include "transport/commands.h"

namespace {

using vexo::adapter::child_group;
using vexo::adapter::field_text;
using vexo::adapter::read_prop;
using vexo::adapter::same_text;


// Copies at most max bytes and zeroes the rest. When max is N or more the limit drops to N - 1, so
// the field ends in a zero byte either way.
template <size_t N>
void copy_bounded(char (&field)[N], const char* text, size_t max) {
  std::memset(field, 0, N);
  const size_t limit = max < N ? max : N - 1;
  std::memcpy(field, text, strnlen(text, limit));
}

}  // namespace

namespace vexo::iscsi {

// Writes address and ip_type before it looks at the port, so a return of 1 can leave the record
// partly filled.
u32 fill_target_address(target_params& record, const char* ip_address, const char* port) {
  if (!ip_address || !port) return 1;
  std::memset(record.address, 0, sizeof record.address);
  if (is_ipv6_text(ip_address)) {
    // The length is checked before strcpy, which has no bound of its own. The copy is needed
    // because validateIPv6Address works on a writable buffer.
    if (std::strlen(ip_address) > kIpv6TextMax) return 1;
    char full[40];
    std::strcpy(full, ip_address);
    if (validateIPv6Address(full) != 0) return 1;
    record.ip_type = 16;
    StrToU8IPv6(full, record.address);
  } else {
    if (!validateIPAddress(ip_address, record.address, kIpRuleAny)) return 1;
    record.ip_type = 1;
  }
  char* end = nullptr;
  errno = 0;
  // Base 10 only: "03260" gives 3260, while "0x0CBC" stops at the x and is refused. Overflow shows
  // only in errno, hence the reset above.
  const unsigned long p = std::strtoul(port, &end, 10);
  if (end == port || *end || errno || p > 65535) return 1;
  record.port = static_cast<u16>(p);
  return 0;
}

// The result points into list, so the buffer must outlive it. A list shorter than its head gives
// an empty span.
std::span<const u32> active_sessions(std::span<const u8> list) {
  if (list.size() < sizeof(active_session_list_head)) return {};
  u32 count = 0;
  std::memcpy(&count, list.data(), sizeof count);
  const size_t room = (list.size() - sizeof(active_session_list_head)) / sizeof(u32);
  // The count comes from the firmware and is held to what the buffer has room for: a count of 12
  // with room for 10 gives 10 handles.
  if (count > room) {
    pdebug(kBackend, 3, "%s:session count %u cut to %zu\n", "active_sessions", count, room);
    count = static_cast<u32>(room);
  }
  return {reinterpret_cast<const u32*>(list.data() + sizeof(active_session_list_head)), count};
}

}  // namespace vexo::iscsi

extern "C" {

// Fills the record step by step and returns at the first failure, so its contents count only when
// the result is 0.
u32 VEXO_update_target_params(target_params* record, hm_node* lhba, hm_node* target, u16 qualifier,
                              const char* ip_address, const char* port, const char* boot,
                              const char* initiator_name, u32 eto) {
  if (!record || !lhba || !target || !port || !ip_address || !initiator_name) return 1;
  copy_bounded(record->initiator_name, initiator_name, 223);
  hm_node* names = child_group(lhba, "InitiatoriSCSIName");
  if (!names) return 1;
  char value[256];
  if (read_prop(names, "InitiatorAlias", value) != 0) return 1;
  copy_bounded(record->initiator_alias, value, 31);
  if (read_prop(target, "TargetISCSIName", value) != 0) return 1;
  copy_bounded(record->target_name, value, 223);
  // value still holds the target name from the read just above; another read in between would
  // break this check.
  if (check_for_isid_existence(qualifier, value, initiator_name))
    return vexo::fail(vexo::Status::IsidQualifierInUse);
  record->isid_qualifier = qualifier;
  // Other flag bits already in the record are kept; only the login request is cleared. Boot is set
  // for "True" in any letter case and otherwise left as it was.
  u32 flags = (record->flags | kTargetNormal) & ~kTargetLoginRequest;
  if (boot && strcasecmp(boot, "True") == 0) flags |= kTargetBoot;
  record->flags = flags;
  // An eto of 0 means the caller gave none and is replaced by the marker for that.
  record->eto = eto ? eto : kTargetEtoNotGiven;
  record->always_ffff_1398 = 0xFFFF;
  record->always_ffff_1400 = 0xFFFF;
  record->always_24 = 24;
  return vexo::iscsi::fill_target_address(*record, ip_address, port);
}

session_params* VEXO_get_session_params(u32 session_handle, u32 function_index, u8 domain, u8 port) {
  // Handed to the caller, who frees it.
  auto* record = reinterpret_cast<session_params*>(vexo_dmalloc(sizeof(session_params)));
  if (!record) {
    vexo::set_status(vexo::Status::MemoryAllocationFailed);
    return nullptr;
  }
  std::memset(record, 0, sizeof *record);
  // The handle is the request; the firmware's answer comes back in the same record.
  record->session_handle = session_handle;
  const u32 status =
      send(vexo::iscsi::iscsi_address(function_index, domain, port), ioctl_get_a_session, record, sizeof *record).status;
  if (status != 0) {
    vexo_dfree(record);
    pdebug(kBackend, 3, "%s:ioctl_get_a_session failed with status = %d\n", "VEXO_get_session_params", status);
    vexo::set_status(vexo::Status::SessionReadFailed);
    return nullptr;
  }
  return record;
}

// Returns 0 with out untouched when no active session belongs to the target, so a caller that must
// tell this apart presets out.
u32 VEXO_get_tgt_persistent_val(hm_node* node, const char* target_name, char* out) {
  if (!node || !target_name || !out) return 1;
  const vexo::adapter::CommandAddress a = vexo::adapter::command_address(node);
  if (!a.valid()) return 1;
  vexo::adapter::FirmwareBuffer<u8> list(kActiveSessionListBytes);
  if (!list) return vexo::fail(vexo::Status::MemoryAllocationFailed);
  const u32 request = kActiveSessionRequest;
  // The request word goes at the start of the buffer that then receives the list.
  std::memcpy(list.get(), &request, sizeof request);
  if (!send(a, ioctl_get_activesessionid, list.get(), kActiveSessionListBytes).ok()) {
    pdebug(kBackend, 3, "%s:pGetASessionParams is NULL.\n", "VEXO_get_tgt_persistent_val");
    return 1;
  }
  u32 result = 0;
  for (u32 handle : vexo::iscsi::active_sessions({list.get(), kActiveSessionListBytes})) {
    session_params* s = VEXO_get_session_params(handle, a.index(), a.domain, a.port);
    if (!s) {
      // An unreadable session ends the search, since it might have been the one sought.
      result = 1;
      break;
    }
    const bool match = same_text(field_text(s->target_name), target_name);
    if (match) std::snprintf(out, 35, "%s", (s->flags & kSessionNotPersistent) ? "False" : "True");
    vexo_dfree(s);
    if (match) break;
  }
  return result;
}

}  // extern "C"
