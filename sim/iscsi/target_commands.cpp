// The firmware's targets: persistent entries (added, logged in on their own,
// deleted), the session configuration with its extended time-out, the target
// table with its portal groups, the boot mark and the discovery parameters.
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "sim/adapter/firmware.h"
#include "sim/iscsi/command_record.h"
#include "sim/iscsi/iscsi_state.h"
#include "sim/iscsi/table_answer.h"
#include "sim/iscsi/target_state.h"

namespace vexo::sim {

// Answers the target commands of the simulated iSCSI firmware from two states kept per function:
// one holds the persistent entries and open sessions, the other the remote targets, session
// time-outs and discovery parameters. A handler reads its request from the command's payload,
// writes any answer over it there and reports refusals through the command's status. Adding a
// persistent entry can lead straight into a login, while deleting one only marks the matching
// sessions. The id list and the single-target answer both build their table with target_table, so
// an id from the first can be looked up by the second while the entries stay unchanged.
void register_iscsi_login_commands(Simulator& sim);

namespace {

constexpr u8 kMalformed = 3;
constexpr u8 kShortBuffer = 4;
constexpr u8 kNoSuchSession = 11;
constexpr u8 kNoSuchEntry = 31;
constexpr u8 kFailed = 1;
constexpr u16 kUnreachable = 19;
// Splits the id space: a_target searches the discovered table from here up and the persistent one
// below, so persistent ids (index + 1) must stay under it. Remote target 1 is listed as 0x1001.
constexpr u32 kDiscoveredBase = 0x1000;

// The name must contain a colon, since the alias is whatever follows the last one:
// "iqn.2026-01.net.sim:disk0" gives "disk0".
void set_remote(RemoteTarget& t, const char* name, u8 last_octet, const char* secret, Policy chap) {
  std::snprintf(t.name, sizeof t.name, "%s", name);
  std::snprintf(t.alias, sizeof t.alias, "%s", std::strrchr(name, ':') + 1);
  const u8 address[4] = {192, 168, 10, last_octet};
  std::memcpy(t.address, address, 4);
  std::snprintf(t.chap_secret, sizeof t.chap_secret, "%s", secret);
  t.chap = chap;
}

using iscsi_area::record_of;

session_params* session_by_handle(IscsiFunctionState& f, u32 handle) {
  for (u32 i = 0; i < f.session_count && i < kSimSessions; ++i)
    if (f.sessions[i].session_handle == handle) return &f.sessions[i];
  return nullptr;
}

SessionEto* eto_of(IscsiNetwork& n, u32 handle) {
  // Free rows hold handle 0, so without the zero test a request for handle 0 would match one of
  // them.
  for (SessionEto& e : n.eto)
    if (e.session_handle == handle && handle != 0) return &e;
  return nullptr;
}

// Names compare without regard to case and within their field size. All 16 address bytes count,
// even when an IPv4 address fills only four.
bool same_key(const target_params& a, const target_params& b) {
  return strncasecmp(a.target_name, b.target_name, sizeof a.target_name) == 0 &&
         std::memcmp(a.address, b.address, 16) == 0 && a.port == b.port && a.isid_qualifier == b.isid_qualifier &&
         strncasecmp(a.initiator_name, b.initiator_name, sizeof a.initiator_name) == 0;
}

void add_persistent_target(Command& c) {
  auto* r = record_of<target_params>(c);
  if (!r) return;
  IscsiFunctionState& s = iscsi_state(c);
  // An entry is keyed by target name, address, port, qualifier and initiator
  // name: the same key again replaces it.
  u32 at = 0;
  while (at < s.persistent_count && at < kSimPersistentTargets && !same_key(s.persistent[at], *r)) ++at;
  // Reached only when the table is full and no key matched; replacing an existing entry still
  // works in a full table.
  if (at >= kSimPersistentTargets) {
    c.status = kMalformed;
    return;
  }
  std::memcpy(&s.persistent[at], r, sizeof(target_params));
  if (at == s.persistent_count) ++s.persistent_count;
  if (!iscsi_network(c).auto_login) return;
  // A copy, so the login does not depend on the request bytes in the payload.
  target_params entry = *r;
  log_in(c, entry);  // a failed login leaves the entry waiting
}

void del_persistent(Command& c) {
  auto* r = record_of<del_persistent_target>(c);
  if (!r) return;
  IscsiFunctionState& s = iscsi_state(c);
  if (!(r->isid_qualifier & kQualifierGiven)) {
    c.status = kMalformed;
    return;
  }
  // The request carries the qualifier in its low 16 bits beside the flag tested above; stored
  // entries compare against the bare number.
  const u16 qualifier = static_cast<u16>(r->isid_qualifier & 0xFFFF);
  for (u32 i = 0; i < s.persistent_count && i < kSimPersistentTargets; ++i) {
    const target_params& e = s.persistent[i];
    if (strncasecmp(e.target_name, r->target_name, sizeof e.target_name) != 0 ||
        std::memcmp(e.address, r->address, 16) != 0 || e.port != r->port || e.isid_qualifier != qualifier ||
        strncasecmp(e.initiator_name, r->initiator_name, sizeof e.initiator_name) != 0)
      continue;
    // Closes the gap and keeps the order. Ids are derived from positions, so entries behind the
    // deleted one get lower ids in the next table.
    for (u32 k = i + 1; k < s.persistent_count && k < kSimPersistentTargets; ++k) s.persistent[k - 1] = s.persistent[k];
    --s.persistent_count;
    for (u32 k = 0; k < s.session_count && k < kSimSessions; ++k) {
      session_params& open = s.sessions[k];
      // The qualifier sits in the last two ISID bytes, high byte first: 0x01, 0x02 reads as
      // 0x0102.
      const u16 q = static_cast<u16>(open.isid[4] << 8 | open.isid[5]);
      // Address and port are not compared here, so every open session with this target name and
      // qualifier gets the mark. The sessions stay open.
      if (q == qualifier && strncasecmp(open.target_name, r->target_name, sizeof open.target_name) == 0)
        open.flags |= kSessionNotPersistent;
    }
    return;
  }
  c.status = kNoSuchEntry;
}

void get_session_conf(Command& c) {
  IscsiNetwork& n = iscsi_network(c);
  const u32 size = n.reported_conf_size == 0xFFFFFFFFu ? sizeof(session_conf) : n.reported_conf_size;
  if (c.payload.size() < sizeof(u32)) {
    c.status = kMalformed;
    return;
  }
  u32 handle = 0;
  std::memcpy(&handle, c.payload.data(), sizeof handle);
  SessionEto* e = eto_of(n, handle);
  // A time-out row alone is not enough; the handle must also be in the table of open sessions.
  if (!e || !session_by_handle(iscsi_state(c), handle)) {
    c.status = kNoSuchSession;
    return;
  }
  session_conf conf{};
  conf.session_handle = handle;
  conf.eto = e->eto;
  // set_session_conf accepts a write only if it brings these values back, so a caller has to read
  // the record, change it and return it whole.
  conf.carried8 = 0x5A;
  conf.carried12 = 0x12345678;
  for (u32 k = 0; k < 9; ++k) conf.carried240[k] = 0xA0 + k;
  // A short payload gets as much of the record as fits, while the actual length still tells the
  // full size. That is how a size query works.
  std::memcpy(c.payload.data(), &conf, c.payload.size() < sizeof conf ? c.payload.size() : sizeof conf);
  c.actual_length = size;
}

void set_session_conf(Command& c) {
  auto* r = record_of<session_conf_set>(c);
  if (!r) return;
  IscsiNetwork& n = iscsi_network(c);
  SessionEto* e = eto_of(n, r->session_handle);
  // 0xA8 is the last of the nine carried words, 0xA0 + 8, as get_session_conf filled it.
  if (!e || r->always_1 != 1 || r->carried12 != 0x12345678 || r->carried8 != 0x5A || r->carried240[8] != 0xA8) {
    c.status = e ? kMalformed : kNoSuchSession;
    return;
  }
  e->eto = r->eto;
}

// The firmware's targets of a kind: static ones from the persistent entries
// (one per name, its portals the entries' addresses), discovered ones from
// the network.
struct TableTarget {
  u32 id;
  // Name, alias and portal addresses point into the function's states, so a table must not outlive
  // a change to the entries.
  const char* name;
  const char* alias;
  std::vector<std::pair<const u8*, u16>> portals;  // address (16 bytes or 4), port
  // Taken from the target's first entry and used for all its portals: 1 makes a_target copy 4
  // address bytes, anything else 16.
  u8 ip_type;
};

std::vector<TableTarget> target_table(Command& c, u32 kind) {
  std::vector<TableTarget> out;
  IscsiFunctionState& f = iscsi_state(c);
  IscsiNetwork& n = iscsi_network(c);
  if (kind == 0) {
    for (u32 i = 0; i < f.persistent_count && i < kSimPersistentTargets; ++i) {
      const target_params& e = f.persistent[i];
      TableTarget* t = nullptr;
      for (TableTarget& held : out)
        if (strncasecmp(held.name, e.target_name, sizeof e.target_name) == 0) t = &held;
      if (!t) {
        // The id is the position of the first entry with this name, plus one. Entries A, A, B give
        // ids 1 and 3, with both addresses of A under id 1.
        out.push_back({i + 1, e.target_name, "", {}, e.ip_type});
        t = &out.back();
      }
      bool known = false;
      // Entries differing only in qualifier or initiator name share a portal, which is listed
      // once.
      for (auto& p : t->portals) known = known || (std::memcmp(p.first, e.address, 16) == 0 && p.second == e.port);
      if (!known) t->portals.emplace_back(e.address, e.port);
    }
  } else {
    for (u32 i = 0; i < n.remote_count && i < kSimRemoteTargets; ++i) {
      if (!n.remote[i].discovered) continue;
      out.push_back({kDiscoveredBase + i, n.remote[i].name, n.remote[i].alias, {{n.remote[i].address, n.remote[i].port}}, 1});
    }
  }
  return out;
}

void all_target_ids(Command& c) {
  if (c.payload.size() < 8) {
    c.status = kMalformed;
    return;
  }
  u32 kind = 0, flags = 0;
  std::memcpy(&kind, c.payload.data(), 4);
  std::memcpy(&flags, c.payload.data() + 4, 4);
  if ((flags & kTargetIdListFlags) != kTargetIdListFlags || kind > 1) {
    c.status = kMalformed;
    return;
  }
  const std::vector<TableTarget> table = target_table(c, kind);
  IscsiNetwork& n = iscsi_network(c);
  // An override changes the count, not the table: 5 reported with 2 held gives two ids and three
  // zeroed entries, if the payload has room.
  const u32 count = n.reported_target_count == 0xFFFFFFFFu ? static_cast<u32>(table.size()) : n.reported_target_count;
  iscsi_area::answer_table(c, kTargetIdFirst, kTargetIdStride, count, table.size(),
                           [&](size_t k, u8* entry) { std::memcpy(entry, &table[k].id, 4); });
}

void a_target(Command& c) {
  if (c.payload.size() < 4) {
    c.status = kMalformed;
    return;
  }
  u32 id = 0;
  std::memcpy(&id, c.payload.data(), 4);
  const TableTarget* t = nullptr;
  std::vector<TableTarget> table = target_table(c, id >= kDiscoveredBase ? 1 : 0);
  for (const TableTarget& held : table)
    if (held.id == id) t = &held;
  if (!t) {
    c.status = kNoSuchEntry;
    return;
  }
  using namespace target_record;
  const size_t groups = t->portals.size();
  size_t size = kGroupTag + kGroupStride * groups;
  if (size < kSizeQueryBytes) size = kSizeQueryBytes;
  // Set before the room check, so a caller refused with kShortBuffer learns the size to come back
  // with.
  c.actual_length = static_cast<u32>(size);
  if (c.payload.size() < size) {
    c.status = kShortBuffer;
    return;
  }
  u8* r = c.payload.data();
  // Wipes the request too, which is why the id was copied out first; the zeros also end the alias.
  std::memset(r, 0, size);
  std::memcpy(r, &id, 4);
  std::memcpy(r + kName, t->name, strnlen(t->name, kNameBytes));
  std::memcpy(r + kAlias, t->alias, strnlen(t->alias, kAliasBytes - 1));
  const IscsiNetwork& n = iscsi_network(c);
  const u32 reported = n.reported_group_count == 0xFFFFFFFFu ? static_cast<u32>(groups) : n.reported_group_count;
  std::memcpy(r + kGroupCount, &reported, 4);
  for (size_t g = 0; g < groups; ++g) {
    // Each portal forms a group of its own: tags count from 1 and every group holds one portal.
    const u16 tag = static_cast<u16>(g + 1), one = 1;
    std::memcpy(r + kGroupTag + kGroupStride * g, &tag, 2);
    std::memcpy(r + kGroupPortals + kGroupStride * g, &one, 2);
    r[kGroupStride * g + kPortalIpType] = t->ip_type;
    std::memcpy(r + kGroupStride * g + kPortalAddress, t->portals[g].first, t->ip_type == 1 ? 4 : 16);
    std::memcpy(r + kGroupStride * g + kPortalPort, &t->portals[g].second, 2);
  }
}

void set_boot_target(Command& c) {
  auto* r = record_of<boot_target_params>(c);
  if (!r) return;
  session_params* s = session_by_handle(iscsi_state(c), r->session_handle);
  if (!s) {
    c.status = kNoSuchSession;
    return;
  }
  // Only the boot bit follows the request, so the same command sets or clears it. Marks on other
  // sessions are left alone.
  s->flags = (s->flags & ~kSessionBoot) | (r->flags & kSessionBoot);
}

void get_discovery(Command& c) {
  auto* r = record_of<discovery_params>(c);
  if (r) *r = iscsi_network(c).discovery;
}

void set_discovery(Command& c) {
  auto* r = record_of<discovery_params>(c);
  if (!r) return;
  IscsiNetwork& n = iscsi_network(c);
  n.discovery = *r;
  // A server found through DHCP takes the first entry.
  if (r->flags & kDiscoveryServerFromDhcp) {
    // Replaces whatever the request put in the first entry. Raising a zero count to 1 below makes
    // this server count in the reachability test.
    isns_server_entry& e = n.discovery.servers[0];
    e = isns_server_entry{};
    e.ip_type = 1;
    std::memcpy(e.address, n.dhcp_isns_address, 4);
    e.port = n.dhcp_isns_port;
    if (n.discovery.server_count == 0) n.discovery.server_count = 1;
  }
  if (n.isns_unreachable && n.discovery.server_count != 0) {
    c.status = kFailed;
    c.additional_status = kUnreachable;
  }
}

}  // namespace

namespace {

// The network of a function, with the default targets on first use.
IscsiNetwork& network_of(Function& f) {
  // Defaults are written only when no network exists yet, so later changes to it survive further
  // calls.
  if (IscsiNetwork* held = f.states.find<IscsiNetwork>()) return *held;
  IscsiNetwork& n = f.state<IscsiNetwork>();
  set_remote(n.remote[0], "iqn.2026-01.net.sim:disk0", 20, "", Policy::Refused);
  set_remote(n.remote[1], "iqn.2026-01.net.sim:vault", 21, "vaultsecret12", Policy::Required);
  n.remote_count = 2;
  return n;
}

}  // namespace

IscsiNetwork& iscsi_network(Controller& controller, size_t position) {
  return network_of(controller.functions.at(position));
}

IscsiNetwork& iscsi_network(Command& c) { return network_of(c.function); }

void register_iscsi_target_commands(Simulator& sim) {
  register_iscsi_login_commands(sim);
  sim.on(2, 28, get_discovery);
  sim.on(2, 29, set_discovery);
  sim.on(6, 16, get_session_conf);
  sim.on(6, 17, set_session_conf);
  sim.on(6, 27, add_persistent_target);
  sim.on(6, 28, del_persistent);
  sim.on(6, 30, all_target_ids);
  sim.on(6, 32, a_target);
  sim.on(6, 53, set_boot_target);
}

}  // namespace vexo::sim
