/*
 * Builds Target and TargetPortal nodes from the target list the firmware holds, and keeps a
 * target's sessions, LUNs and login options in step with it. get_all_targets first writes the
 * discovery parameters, then asks for the target ids, reads one record per id and turns its name
 * and portals into nodes and saved lines. group_Target refreshes a single target, dropping
 * sessions that can no longer be read. handle_target_loginoptions serves the login properties from
 * the saved line and lets digest_guard refuse contradicting values before anything is stored.
 */
#include "backend/iscsi/firmware_targets.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "backend/adapter/command.h"
#include "backend/adapter/node_handle.h"
#include "backend/adapter/prop_util.h"
#include "backend/iscsi/chap.h"
#include "backend/iscsi/interface.h"
#include "backend/iscsi/ip_text.h"
#include "backend/iscsi/login_option_files.h"
#include "backend/iscsi/pending_calls.h"
#include "backend/iscsi/saved_files.h"
#include "backend/iscsi/sessions.h"
#include "backend/iscsi/target_nodes.h"
#include "backend/iscsi/target_params.h"
#include "backend/iscsi/targets.h"
#include "engine/status_catalogue.h"
#include "transport/commands.h"
#include "transport/os_variant.h"
#include "transport/records/iscsi_target_records.h"

namespace {

using vexo::adapter::child_group;
using vexo::adapter::for_each_instance;
using vexo::adapter::same_text;
using vexo::iscsi::handle_of;
using vexo::iscsi::text_of;
namespace tr = target_record;

// Takes text from a fixed-width field that may lack a terminator or run past the record. The
// length ends at the first NUL, the field width or the record's end, whichever comes first: in a
// 100-byte record, a field of 32 at offset 90 yields at most 10 characters. An offset beyond the
// record gives an empty string.
std::string record_text(std::span<const u8> record, size_t at, size_t width) {
  if (at >= record.size()) return {};
  const size_t room = record.size() - at < width ? record.size() - at : width;
  const char* p = reinterpret_cast<const char*>(record.data() + at);
  return std::string(p, strnlen(p, room));
}

void clear_slots(char s[6][256]) {
  for (int k = 0; k < 6; ++k) std::memset(s[k], 0, 256);
}

// One target record read by id into `record`; its status.
u32 read_target(const vexo::adapter::CommandAddress& a, u32 id, std::vector<u8>& record) {
  // The size query carries the target id in its first bytes and zeros after it.
  u8 query[tr::kSizeQueryBytes] = {};
  std::memcpy(query, &id, sizeof id);
  u16 size = 0;
  const vexo::adapter::CommandResult q =
      vexo::adapter::send_call([&] { return ioctl_get_a_target_size(a.index(), query, &size, a.domain, a.port); });
  if (q.rebuilt) return 1;
  // A size of 0 counts as a failure even with status 0, because there would be no record to ask
  // for.
  if (q.status != 0 || size == 0) {
    vexo::set_status(vexo::Status::InsufficientBuffer);
    pdebug(kBackend, 3, "%s failure\n", "get_all_targets");
    return 1;
  }
  // A length shorter than the record's fixed part still gets room for it.
  const u16 room = size < tr::kSizeQueryBytes ? static_cast<u16>(tr::kSizeQueryBytes) : size;
  vexo::adapter::FirmwareBuffer<u8> buffer(room);
  if (!buffer) return vexo::fail(vexo::Status::MemoryAllocationFailed);
  std::memcpy(buffer.get(), &id, sizeof id);
  const vexo::adapter::CommandResult r = send(a, ioctl_get_a_target, buffer.get(), room);
  if (r.rebuilt) return 1;
  if (r.status != 0) return vexo::fail(vexo::Status::TargetReadFailed);
  // Copies `room` bytes, not `size`, so the record handed out has at least the fixed part's length
  // even when the firmware named a shorter one.
  record.assign(buffer.get(), buffer.get() + room);
  return 0;
}

// Portal groups and portals of a record, each clamped to what the record holds.
struct PortalEntry {
  // All three are text because that is the form in which the portal lookup, the portal setup and
  // the saved file take them.
  std::string address, port, tag;
};
// Flattens the groups into one list in record order, repeating the group's tag on each of its
// portals. The first entry matters: get_all_targets passes it to setup_target.
std::vector<PortalEntry> portals_of(std::span<const u8> record) {
  std::vector<PortalEntry> out;
  const u32 groups = tr::word(record, tr::kGroupCount, 4).value_or(0);
  for (size_t g = 0; g < groups; ++g) {
    const std::optional<u32> tag = tr::word(record, tr::kGroupTag + tr::kGroupStride * g, 2);
    const std::optional<u32> count = tr::word(record, tr::kGroupPortals + tr::kGroupStride * g, 2);
    // The counts come from the record and are not relied on alone. If it claims 5 groups but the
    // third one's words cannot be read, the loop ends with the portals of the first two.
    if (!tag || !count) break;
    pdebug(kBackend, 5, "portal count is %d and pg count  is %d\n", *count, groups);
    for (size_t p = 0; p < *count; ++p) {
      const std::optional<tr::Portal> portal = tr::portal(record, g, p);
      // Leaves this group only; the outer loop still tries the next one.
      if (!portal) break;
      // A full IPv6 address takes 39 characters (8 groups of 4 digits and 7 colons), which with
      // the terminator fills the 40 bytes.
      char address[40];
      ipaddr_to_string(portal->address, address, portal->ip_type);
      out.push_back({address, std::to_string(portal->port), std::to_string(*tag)});
    }
  }
  return out;
}

}  // namespace

namespace vexo::iscsi {

// Keeps a digest level of "Preferred" from being paired with a digest of "None", from whichever
// side the change comes. The group's current values are compared, so order matters to a caller:
// choose a digest before setting the level to "Preferred", and move the level away from it before
// setting the digest to "None".
u32 digest_guard(hm_node* group, const char* property, const char* value) {
  if (!group || !property || !value) return 1;
  struct Rule {
    const char* set;
    const char* when;
    const char* other;
    const char* other_value;
    Status status;
  };
  static constexpr Rule kRules[] = {
      {"HeaderParam", "Preferred", "HeaderDigest", "None", Status::DigestLevelNeedsDigest},
      {"DataParam", "Preferred", "DataDigest", "None", Status::DigestLevelNeedsDigest},
      {"HeaderDigest", "None", "HeaderParam", "Preferred", Status::DigestNeededByLevel},
      {"DataDigest", "None", "DataParam", "Preferred", Status::DigestNeededByLevel},
  };
  for (const Rule& rule : kRules) {
    // A row applies only if both the property and the new value match. Setting HeaderParam to
    // "Preferred" matches the first row and is refused while HeaderDigest is "None"; a property or
    // value found in no row passes with 0.
    if (!same_text(property, rule.set) || !same_text(value, rule.when)) continue;
    std::string other;
    if (!text_of(group, rule.other, other)) return 1;
    if (same_text(other, rule.other_value)) {
      set_status(rule.status);
      return status_code(rule.status);
    }
  }
  return 0;
}

}  // namespace vexo::iscsi

extern "C" {

// Runs in stages that depend on each other: discovery parameters, id list, then record by record.
// Failures in the first two stages end the call before any node is touched. An unreadable record
// ends it midway, and the targets already set up remain.
u32 get_all_targets(hm_node* lhba, u32 index, u8 domain, u8 port, u32 kind, void*, void*, char scratch[6][256]) {
  if (!lhba || !lhba->parent || !scratch) return 1;
  const vexo::adapter::CommandAddress a = vexo::iscsi::iscsi_address(index, domain, port);
  discovery_params current{};
  const vexo::adapter::CommandResult got = send(a, ioctl_get_discoveryparams, &current);
  if (got.rebuilt) return 1;
  if (got.status != 0) {
    vexo::set_status(vexo::Status::DiscoveryParamsGetFailed);
    return got.status;
  }
  // The iSNS server the record names (configured or from DHCP) stays: a
  // record without it would lose the server at every start-up and refresh.
  discovery_params wanted{};
  // Only these three flags are carried over; other bits of the current record are cleared by the
  // write that follows.
  wanted.flags = current.flags & (kDiscoveryIsnsEnabled | kDiscoveryServerConfigured | kDiscoveryServerFromDhcp);
  wanted.server_count = current.server_count;
  std::memcpy(wanted.servers, current.servers, sizeof wanted.servers);
  std::string initiator;
  if (!text_of(child_group(lhba, "InitiatoriSCSIName"), "InitiatoriSCSIName", initiator)) return 1;
  // "%.223s" of the name, terminated within the record's field.
  const size_t name_length = std::min<size_t>(strnlen(initiator.c_str(), 223), sizeof wanted.initiator_name - 1);
  std::memcpy(wanted.initiator_name, initiator.c_str(), name_length);
  wanted.initiator_name[name_length] = 0;
  pdebug(kBackend, 5, "new_discovery_params.isns_param.entity.initiator_iscsiname = %s domain = %d\n",
         wanted.initiator_name, domain);
  const vexo::adapter::CommandResult set = send(a, ioctl_set_discoveryparams, &wanted);
  if (set.rebuilt) return 1;
  const u32 unreachable = vexo::status_code(vexo::Status::HostUnreachable);
  // An unreachable host is not fatal here, since the firmware can still be asked for its list; the
  // request then uses kind 0 instead of the caller's kind.
  if (set.status != 0 && set.status != unreachable) {
    vexo::set_status(vexo::Status::DiscoveryParamsSetFailed);
    return set.status;
  }
  vexo::adapter::FirmwareBuffer<u8> list(kTargetIdListBytes);
  if (!list) return vexo::fail(vexo::Status::MemoryAllocationFailed);
  const u32 request_kind = set.status == unreachable ? 0 : kind;
  const u32 flags = kTargetIdListFlags;
  // The request starts with the kind and then the flags. The answer comes back in the same buffer,
  // where the first word is read as the target count.
  std::memcpy(list.get(), &request_kind, 4);
  std::memcpy(list.get() + 4, &flags, 4);
  const vexo::adapter::CommandResult ids = send(a, ioctl_get_all_tgt_id, list.get(), kTargetIdListBytes);
  if (ids.rebuilt) return 1;
  if (ids.status != 0) {
    pdebug(kBackend, 3, "%s failure\n", "get_all_targets");
    return vexo::fail(vexo::Status::TargetIdsFailed);
  }
  u32 count = 0;
  std::memcpy(&count, list.get(), 4);
  const u32 room = static_cast<u32>((kTargetIdListBytes - kTargetIdFirst) / kTargetIdStride);
  // Cuts the firmware's count to the number of ids the buffer can hold, so the reads in the loop
  // below stay within the list.
  if (count > room) {
    pdebug(kBackend, 3, "%s:target count %u cut to %u\n", "get_all_targets", count, room);
    count = room;
  }
  pdebug(kBackend, 5, "targetcount = %d\n", count);
  hm_node* add_target = internal_get_node(lhba, "AddTarget", NODE_ACTION);
  if (!add_target) {
    pdebug(kBackend, 3, "%s failure\n", "get_all_targets");
    return 1;
  }
  for (u32 i = 0; i < count; ++i) {
    u32 id = 0;
    std::memcpy(&id, list.get() + kTargetIdFirst + kTargetIdStride * i, 4);
    std::vector<u8> record;
    if (const u32 r = read_target(a, id, record)) return r;
    const std::string name = record_text(record, tr::kName, tr::kNameBytes);
    const std::vector<PortalEntry> portals = portals_of(record);
    // The slots are shared by all passes of the loop. Clearing them keeps text of the previous
    // target out of setup_target, which gets the first three filled and the others empty.
    clear_slots(scratch);
    // A target needs a name and at least one portal; portals.front() below relies on this test.
    if (name.empty() || portals.empty()) continue;
    // A name the peer chose reaches a saved line only when no line breaks on it.
    if (!vexo::iscsi::storable_target_name(name)) {
      pdebug(kBackend, 3, "%s:target name from the firmware refused\n", "get_all_targets");
      continue;
    }
    std::snprintf(scratch[0], 256, "%s", name.c_str());
    std::snprintf(scratch[1], 256, "%s", portals.front().address.c_str());
    std::snprintf(scratch[2], 256, "%s", portals.front().port.c_str());
    pdebug(kBackend, 5, "target name is %s\n", scratch[0]);
    pdebug(kBackend, 5, "ipaddress is %s\n", scratch[1]);
    pdebug(kBackend, 5, "portnumber is %s and target_type is %d\n", scratch[2], kind);
    hm_node* target = setup_target(lhba, name.c_str(), lhba, add_target, scratch, kind);
    // A null from setup_target does not end the matter: the target may exist already and is then
    // looked up by name. `created` remembers which case it was, because the clean-up after a
    // failed portal depends on it.
    const bool created = target != nullptr;
    if (!target) target = find_target(lhba, name.c_str());
    if (!target) {
      pdebug(kBackend, 5, "find target passed\n");
      continue;
    }
    pdebug(kBackend, 5, "%s:target alias retrieved from f/w is %s\n", "get_all_targets",
           record_text(record, tr::kAlias, tr::kAliasBytes).c_str());
    for (const PortalEntry& p : portals) {
      // Portals the target already has are passed over, and no line is saved for them again.
      if (find_target_portal(target, p.address.c_str(), p.port.c_str())) continue;
      if (!setup_portal(target, p.address.c_str(), p.port.c_str(), p.tag.c_str(), nullptr, nullptr, nullptr)) {
        // Only a target this refresh made goes with its portal; one the user
        // added (with its sessions) stays.
        if (created) vexo::iscsi::delete_target(target);
        break;
      }
      // The persistent text of this target alone: never the one of the target before.
      char persistent[35] = {};
      VEXO_get_tgt_persistent_val(target, name.c_str(), persistent);
      VEXO_add_target_into_file(lhba, target, name.c_str(), p.address.c_str(), p.port.c_str(), "", persistent);
    }
  }
  pdebug(kBackend, 5, "%s success\n", "get_all_targets");
  return 0;
}

// Refreshes the sessions first, then removes the dead ones, then reads the LUNs. Failures along
// the way are not passed on; the result is 0 on every path.
u32 group_Target(hm_node* target) {
  hm_node* lhba = target ? target->parent : nullptr;
  if (!lhba) return 0;
  const vexo::adapter::CommandAddress a = vexo::adapter::command_address(lhba);
  const u8 domain = vexo::adapter::domain_of(target), port = vexo::adapter::port_of(target);
  if (!a.valid()) return 0;
  char scratch[6][256];
  clear_slots(scratch);
  get_all_sessions(lhba, a.index(), domain, port, target, nullptr, scratch);
  std::vector<hm_node*> gone;
  for_each_instance(target, "Session", [&](hm_node* s) {
    // A session whose attributes cannot be read is taken as gone, while one without a handle is
    // left alone. They are collected first and deleted after the walk, so the instance list does
    // not change while it is being walked.
    if (handle_of(s) && get_session_attribs(handle_of(s)->function_index, domain, port, s) != 0) gone.push_back(s);
    return true;
  });
  for (hm_node* s : gone) vexo::iscsi::delete_session(s);
  clear_slots(scratch);
  char rescan[256] = {};
  const u32 luns = get_all_luns(target, domain, port, internal_get_node(target, "ReScanLUNS", NODE_ACTION), scratch,
                                rescan);
  // `rescan` starts empty, so the operating system is asked to scan only if get_all_luns wrote "1"
  // there. Incomplete LUN information does not prevent the scan, but other errors do.
  if ((luns == 0 || luns == vexo::status_code(vexo::Status::LoginLunInfoIncomplete)) && std::strcmp(rescan, "1") == 0)
    scan_from_os();
  pdebug(kBackend, 5, "Leaving %s\n", "group_Target");
  return 0;
}

// The property sits in a group whose parent is the target, and the group must also have an
// "Authentication" child, since both are read and saved together.
u32 handle_target_loginoptions(hm_node* property, char* buffer, u32 op) {
  if (!property || !buffer) return 1;
  hm_node* group = property->parent;
  hm_node* target = group ? group->parent : nullptr;
  hm_node* auth = child_group(group, "Authentication");
  if (!target || !auth) return 1;
  if (op == PROP_OP_GET) {
    // The saved line is the source: another process may have rewritten it.
    if (VEXO_get_target_loginoptions(target, group, auth) != 0) return 1;
    vexo::adapter::answer_cached(property, buffer);
    return 0;
  }
  if (op != PROP_OP_SET) return 0;
  // The guard comes before the save, so a refused value reaches neither the file nor the sessions
  // nor the cache. The caller sees a plain 1; the precise reason is in the status digest_guard has
  // set.
  if (vexo::iscsi::digest_guard(group, property->name, buffer) != 0) return 1;
  if (VEXO_set_target_loginoptions(target, group, auth, property->name, buffer) != 0) return 1;
  VEXO_update_session_authentication(target);  // closed sessions remade with the new value; its result is not used
  SET_CACHE_PROP_VAL(property, "%.255s", buffer);
  return 0;
}

}  // extern "C"
