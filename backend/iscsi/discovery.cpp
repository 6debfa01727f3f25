/*
 * Finds iSCSI targets and turns them into Target and TargetPortal nodes. discover_targets logs in
 * to one portal, sends a SendTargets question, passes each answer buffer to build_targets and logs
 * out again. build_targets adds what the tree lacks and saves a line for each new portal, and
 * add_target_from_file later rebuilds nodes from such lines. refresh_targets runs the whole chain
 * for one LogicalHBA, with sessions and LUNs last because they are read for the targets found
 * before.
 */
#include "backend/iscsi/discovery.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "backend/adapter/addressing.h"
#include "backend/adapter/command.h"
#include "backend/adapter/prop_util.h"
#include "backend/iscsi/enabled_check.h"
#include "backend/iscsi/firmware_targets.h"
#include "backend/iscsi/initiator_name.h"
#include "backend/iscsi/login.h"
#include "backend/iscsi/pending_calls.h"
#include "backend/iscsi/saved_files.h"
#include "backend/iscsi/sendtargets_answer.h"
#include "backend/iscsi/sessions.h"
#include "backend/iscsi/target_nodes.h"
#include "backend/iscsi/target_params.h"
#include "backend/iscsi/targets.h"
#include "engine/status_catalogue.h"
#include "transport/records/iscsi_sendtargets_records.h"
#include "transport/commands.h"
#include "transport/records/iscsi_target_records.h"

namespace {

using vexo::adapter::child_group;
using vexo::adapter::CommandAddress;
using vexo::adapter::CommandResult;
using vexo::adapter::FirmwareBuffer;
using vexo::adapter::for_each_instance;
using vexo::adapter::same_text;
using vexo::iscsi::SavedKind;
using vexo::iscsi::text_of;

constexpr u32 kOlderAsicTargets = 128;
constexpr u32 kAnyCount = 0xFFFFFFFFu;

// InsufficientBuffer means that the answer was cut to the buffer, not that it is useless: the
// targets that did arrive are still built.
bool partial(u32 status) { return status == vexo::status_code(vexo::Status::InsufficientBuffer); }

// The parameter is really a pointer to the first slot, so sizeof params would give the size of a
// pointer; the slots are cleared one by one instead.
void clear_slots(char params[6][256]) {
  for (int k = 0; k < 6; ++k) std::memset(params[k], 0, 256);
}

// Climbs from the LogicalHBA over its function to the controller. A missing parent gives the same
// value as a failed type lookup, so callers test for one result only.
u32 asic_above(hm_node* lhba) {
  hm_node* controller = lhba && lhba->parent ? lhba->parent->parent : nullptr;
  return controller ? get_sw_type(controller) : SW_TYPE_LOOKUP_FAILED;
}

// The discovery session's request: target "iSCSI", the portal's address and
// port, no time-out, the initiator's name and alias.
u32 fill_discovery_request(target_params& r, hm_node* lhba, const std::string& address, const std::string& port) {
  hm_node* names = child_group(lhba, "InitiatoriSCSIName");
  std::string name, alias;
  if (!names || !text_of(names, "InitiatoriSCSIName", name) || !text_of(names, "InitiatorAlias", alias)) return 1;
  // Clearing comes first so that each field not set below goes out as zero. The name and alias are
  // read before it, so a missing one fails with the record untouched.
  std::memset(&r, 0, sizeof r);
  std::snprintf(r.target_name, sizeof r.target_name, "iSCSI");
  r.always_24 = 24;
  if (vexo::iscsi::fill_target_address(r, address.c_str(), port.c_str()) != 0) return 1;
  r.eto = kTargetEtoNotGiven;
  std::snprintf(r.initiator_name, sizeof r.initiator_name, "%.223s", name.c_str());
  std::snprintf(r.initiator_alias, sizeof r.initiator_alias, "%.31s", alias.c_str());
  return 0;
}

// The first failure of a discovery: its code stays, later ones are only logged.
struct FirstFailure {
  u32 code = 0;
  void note(u32 status) {
    if (code == 0) code = status;
  }
};

}  // namespace

namespace vexo::iscsi {

// Returns 1 when the adapter type cannot be read or a portal cannot be set up; nodes and lines
// made up to then stay. A target that cannot be set up is only skipped.
u32 build_targets(std::span<const u8> answer, hm_node* lhba, hm_node* portal, hm_node* action,
                  const char* target_name) {
  const u32 type = asic_above(lhba);
  if (type == SW_TYPE_LOOKUP_FAILED) return 1;
  // The two older types have the parse limited to 128 targets; for the others the limit is the
  // largest u32, which in practice bounds nothing.
  const bool older = type == SW_TYPE_SW2 || type == SW_TYPE_SW3;
  const SendTargetsAnswer parsed = parse_sendtargets_answer(answer, older ? kOlderAsicTargets : kAnyCount);
  u32 added = 0;
  for (const DiscoveredTarget& t : parsed.targets) {
    // A peer's name reaches the saved lines: it must not break one.
    if (!storable_target_name(t.name)) {
      pdebug(kBackend, 3, "%s:a target name that no saved line can hold is left out.\n", "BuildTargetInfoList");
      continue;
    }
    hm_node* target = find_target(lhba, t.name.c_str());
    // Decided once, before the portals are walked. A known target skips the portals it already
    // has, while a new one gets each portal of the answer without a lookup.
    const bool known = target != nullptr;
    if (!known) {
      char params[6][256];
      clear_slots(params);
      // Slot 0 carries the name the caller asked for, not the discovered one; it is empty when all
      // targets were asked for.
      std::snprintf(params[0], 256, "%s", target_name ? target_name : "");
      target = setup_target(lhba, t.name.c_str(), portal, action, params, 1);
      if (!target) continue;
      ++added;
    }
    for (const DiscoveredPortal& p : t.portals) {
      if (known && find_target_portal(target, p.address.c_str(), p.port.c_str())) continue;
      if (!setup_portal(target, p.address.c_str(), p.port.c_str(), p.tag.c_str(), nullptr, nullptr, nullptr))
        return 1;
      // One line is saved for each portal, and only after its node exists. Discovering the same
      // portals again therefore writes nothing.
      VEXO_add_target_into_file(lhba, target, t.name.c_str(), p.address.c_str(), p.port.c_str(), "", "True");
    }
  }
  pdebug(kBackend, 5, "%s:%u targets added out of %u\n", "BuildTargetInfoList", added, parsed.count);
  return 0;
}

}  // namespace vexo::iscsi

extern "C" {

// A bare pointer carries no length, so the buffer must really be kSendTargetsBufferSize bytes
// long: the span built here lets the parser read that far.
u32 BuildTargetInfoList(const u8* answer, hm_node* lhba, hm_node* portal, hm_node* action, const char* target_name) {
  if (!answer) return 1;
  return vexo::iscsi::build_targets({answer, kSendTargetsBufferSize}, lhba, portal, action, target_name);
}

u32 do_DiscoverTargets(hm_node* portal, hm_node* action, char params[6][256]) {
  hm_node* lhba = portal && portal->parent ? portal->parent->parent : nullptr;
  if (!lhba) return 1;
  if (const u32 r = vexo::iscsi::check_enabled(lhba)) return r;
  // An empty first slot, or one starting with the absent mark, asks for all targets; other text
  // names a single one.
  const bool named = params && params[0][0] && params[0][0] != VEXO_PARAM_ABSENT;
  return discover_targets(portal, action, named ? params[0] : "");
}

// Needs the full chain from the portal up to the controller. The order is fixed: checks and reads,
// login, question, building, logout. The first failure noted after login is the result, ahead of
// the logout's own.
u32 discover_targets(hm_node* portal, hm_node* action, const char* target_name) {
  hm_node* discovery = portal ? portal->parent : nullptr;
  hm_node* lhba = discovery ? discovery->parent : nullptr;
  hm_node* function = lhba ? lhba->parent : nullptr;
  hm_node* controller = function ? function->parent : nullptr;
  if (!controller || !target_name) return 1;
  const u32 type = get_sw_type(controller);
  if (type == SW_TYPE_LOOKUP_FAILED) return 1;
  std::string key = "SendTargets=All";
  if (*target_name) {
    // The key uses the text that validateISCSIName leaves in name, not the caller's. A name iqn.a
    // left there gives "SendTargets=iqn.a"; an empty request keeps "SendTargets=All".
    char name[224] = {};
    if (validateISCSIName(target_name, name) != 0) return 1;
    key = "SendTargets=";
    key.append(name);
  }
  const CommandAddress a = vexo::adapter::command_address(action ? action : portal);
  if (!a.valid()) return 1;

  // Read only for SW_TYPE_TARQUEL, the one type that can ask for the rest of a cut answer. The sum
  // of the two counts later limits how many more targets are wanted.
  u32 largest = 0;
  if (type == SW_TYPE_TARQUEL) {
    FirmwareBuffer<fw_config_record> config;
    if (!config) return vexo::fail(vexo::Status::MemoryAllocationFailed);
    const CommandResult r = vexo::adapter::send(a, ioctl_get_fw_config, config.get());
    if (!r.ok()) return 1;
    largest = config->target_count_a + config->target_count_b;
  }
  std::string address, port;
  if (!text_of(portal, "IPAddress", address) || !text_of(portal, "PortNumber", port)) return 1;
  FirmwareBuffer<target_params> request;
  if (!request) return vexo::fail(vexo::Status::MemoryAllocationFailed);
  if (fill_discovery_request(*request, lhba, address, port) != 0) return 1;
  // Only saved portals are used.
  if (VEXO_sync_stp_with_file(controller, function, portal, lhba, address.c_str(), port.c_str()) != 0) return 1;
  hm_node* options = child_group(portal, "SendTargetPortalLoginOptions");
  if (!options) return 1;
  char scratch[6][256];
  clear_slots(scratch);
  if (const u32 login = VEXO_esx_login(action ? action : portal, options, request.get(), scratch, "", 0, 0))
    return login;
  login_answer answer;
  // The login's answer comes back in the buffer that held the request, so it is copied out from
  // there. Its session handle is needed for the question and for the logout.
  std::memcpy(&answer, request.get(), sizeof answer);
  logout_params logout{answer.session_handle};
  auto log_out = [&]() -> u32 {
    const CommandResult r = vexo::adapter::send(a, ioctl_logout_target, &logout);
    return r.rebuilt ? 1 : r.status;
  };
  // With bit 0 of discovery_open clear no question is sent: the session is logged out and the
  // logout's status is the result.
  if (!(answer.discovery_open & 0x01)) return log_out();

  FirstFailure failure;
  {
    FirmwareBuffer<u8> buffer(kSendTargetsBufferSize);
    if (!buffer) return vexo::fail(vexo::Status::MemoryAllocationFailed);
    sendtargets_request st{};
    st.session_handle = answer.session_handle;
    st.kind = kSendTargetsFirst;
    std::snprintf(st.text, sizeof st.text, "%s", key.c_str());
    // The request is laid over the start of the large buffer, which the answer then fills.
    std::memcpy(buffer.get(), &st, sizeof st);
    const CommandResult first = vexo::adapter::send(a, ioctl_sendtargets, buffer.get(), kSendTargetsBufferSize);
    // After a rebuild the node pointers held here may be stale, so build_targets must not be
    // reached with them.
    if (first.rebuilt) return 1;
    if (first.status != 0 && !partial(first.status)) {
      vexo::set_status(vexo::Status::SendTargetsFailed);
      failure.note(vexo::status_code(vexo::Status::SendTargetsFailed));
    } else {
      const std::span<const u8> part(buffer.get(), kSendTargetsBufferSize);
      // The answer starts with the number of targets it brought. It is copied because the buffer
      // is plain bytes.
      u32 received = 0;
      std::memcpy(&received, buffer.get(), sizeof received);
      if (vexo::iscsi::build_targets(part, lhba, portal, action, target_name) != 0) {
        // The failure is noted rather than returned, so that the logout below still runs.
        failure.note(1);
      } else if (partial(first.status) && type == SW_TYPE_TARQUEL) {
        FirmwareBuffer<u8> more(kSendTargetsBufferSize);
        if (!more) return vexo::fail(vexo::Status::MemoryAllocationFailed);
        sendtargets_continuation next{};
        next.received = static_cast<u16>(received);
        // With largest 256 and 200 received, 56 are wanted. If received is not below largest the
        // result is 0, since the unsigned difference could wrap to a huge count.
        next.wanted = static_cast<u16>(largest > received ? largest - received : 0);
        next.kind = kSendTargetsContinue;
        std::memcpy(more.get(), &next, sizeof next);
        const CommandResult second = vexo::adapter::send(a, ioctl_sendtargets_info, more.get(),
                                                         kSendTargetsBufferSize);
        if (second.rebuilt) return 1;
        // There is one continuation at most. If this answer is cut too, its targets are built and
        // the rest is not asked for.
        if (second.status == 0 || partial(second.status)) {
          if (vexo::iscsi::build_targets({more.get(), kSendTargetsBufferSize}, lhba, portal, action,
                                         target_name) != 0)
            failure.note(1);
        } else {
          vexo::set_status(vexo::Status::SendTargetsFailed);
          failure.note(vexo::status_code(vexo::Status::SendTargetsFailed));
        }
      }
      // Elsewhere a partial answer is all there is: its targets are all the discovery finds.
    }
  }
  // Logs out even after a noted failure. A failed question followed by a good logout still returns
  // the SendTargetsFailed code.
  const u32 logged_out = log_out();
  if (failure.code) return failure.code;
  return logged_out;
}

// Each saved line stands for one portal of one target, so a target with three portals has three
// lines. A file that cannot be read counts as nothing saved and returns 0.
u32 add_target_from_file(hm_node* lhba) {
  if (!lhba) return 1;
  const std::string entry = vexo::iscsi::entry_key_of(lhba);
  std::vector<std::string> lines;
  if (!vexo::iscsi::read_saved_lines(SavedKind::Target, lines)) return 0;
  for (const std::string& line : lines) {
    if (line.find(entry) == std::string::npos) continue;
    std::vector<std::string> f = vexo::iscsi::split_fields(line);
    // Field 17 is the last one used, so a line needs at least 18 fields; shorter ones are skipped.
    if (f.size() < 18) continue;
    const std::string &name = f[3], &address = f[4], &port = f[5];
    // A target already in the tree gains only the missing portal. Its login options stay as they
    // are and no login is tried, so of several lines for a new target the first one sets both.
    if (hm_node* target = find_target(lhba, name.c_str())) {
      if (!find_target_portal(target, address.c_str(), port.c_str()) &&
          !setup_portal(target, address.c_str(), port.c_str(), "0", nullptr, nullptr, nullptr))
        return 1;
      continue;
    }
    char params[6][256];
    clear_slots(params);
    std::snprintf(params[0], 256, "%s", name.c_str());
    hm_node* add = internal_get_node(lhba, "AddTarget", NODE_ACTION);
    // The last argument is 0 for a "Static" line and otherwise 1, the value build_targets passes
    // for discovered targets. The LogicalHBA takes the place of the portal, as none is involved
    // here.
    hm_node* target = setup_target(lhba, name.c_str(), lhba, add, params, same_text(f[17], "Static") ? 0 : 1);
    if (!target) {
      pdebug(kBackend, 3, "%s:setup_target failed\n", "add_target_from_file");
      return 1;
    }
    if (!setup_portal(target, address.c_str(), port.c_str(), "0", nullptr, nullptr, nullptr)) {
      pdebug(kBackend, 3, "%s:setup_portal Failed\n", "add_target_from_file");
      return 1;
    }
    hm_node* options = child_group(target, "TargetLoginOptions");
    hm_node* authentication = child_group(options, "Authentication");
    if (!options || !authentication) return 1;
    set_prop_val(target, "TargetType", "%s", f[17].c_str());
    // Nine names match fields 8 to 16: the first four (fields 8 to 11) go to the login options,
    // the other five (12 to 16) to the Authentication group.
    for (size_t i = 0; i < 9; ++i)
      set_prop_val(i < 4 ? options : authentication, vexo::iscsi::kLoginOptionNames[i], "%s", f[8 + i].c_str());
    // Only a line with text in field 6 leads to a login. Slots 2 and 3 take fields 7 and 6, in
    // that order. The login's result is not looked at, so one unreachable target does not stop the
    // lines after it.
    if (!f[6].empty()) {
      char login[6][256];
      clear_slots(login);
      std::snprintf(login[0], 256, "%s", address.c_str());
      std::snprintf(login[1], 256, "%s", port.c_str());
      std::snprintf(login[2], 256, "%s", f[7].c_str());
      std::snprintf(login[3], 256, "%s", f[6].c_str());
      do_Login(target, internal_get_node(target, "Login", NODE_ACTION), login);
    }
  }
  return 0;
}

u32 do_RefreshAvailableTargets(hm_node* discovery, hm_node* action, char params[6][256]) {
  hm_node* lhba = discovery ? discovery->parent : nullptr;
  if (!lhba) return 1;
  const CommandAddress a = vexo::adapter::command_address(action ? action : discovery);
  if (const u32 r = vexo::iscsi::check_enabled(lhba)) return r;
  return refresh_targets(lhba, a.domain, a.port, discovery, action, params);
}

// A failure in the saved, pruned or firmware targets ends the refresh with 1. Failed portals are
// only counted, and the results of the session and LUN steps are not looked at.
u32 refresh_targets(hm_node* lhba, u8 domain, u8 port, hm_node* discovery, hm_node*, char[6][256]) {
  if (!lhba || !discovery) return 1;
  if (add_target_from_file(lhba) != 0 || VEXO_sync_targets_with_file(lhba) != 0) return 1;
  const CommandAddress a = vexo::adapter::command_address(lhba);
  if (!a.valid()) return 1;
  char scratch[6][256];
  clear_slots(scratch);
  if (const u32 r = get_all_targets(lhba, a.index(), domain, port, 1, nullptr, nullptr, scratch)) {
    pdebug(kBackend, 3, "%s:get_all_targets failed with status = %d\n", "refresh_targets", r);
    return 1;
  }
  u32 total = 0, failed = 0;
  for_each_instance(discovery, "SendTargetPortal", [&](hm_node* p) {
    ++total;
    // The walk goes on after a failure, so one dead portal does not hide the targets of the
    // others. The empty name asks for all targets.
    if (discover_targets(p, internal_get_node(p, "DiscoverTargets", NODE_ACTION), "") != 0) ++failed;
    return true;
  });
  clear_slots(scratch);
  get_all_sessions(lhba, a.index(), domain, port, nullptr, nullptr, scratch);
  for_each_instance(lhba, "Target", [&](hm_node* t) {
    clear_slots(scratch);
    get_all_luns(t, domain, port, internal_get_node(t, "ReScanLUNS", NODE_ACTION), scratch, nullptr);
    return true;
  });
  // Reported last, so that sessions and LUNs are refreshed even when portals failed. Two failures
  // among three portals put 2 and 3 into the message.
  if (failed) return vexo::fail_fmt(vexo::Status::PortalsFailedToDiscover, failed, total);
  return 0;
}

}  // extern "C"
