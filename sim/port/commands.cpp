// Firmware answers to the port and data-center bridging commands, written
// from the shared record layouts.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "sim/port/command_record.h"
#include "sim/port/diag_firmware.h"
#include "sim/port/port_firmware.h"
#include "sim/port/port_speed.h"

namespace vexo::sim {
namespace {

using port_area::has_port;
using port_area::kPortMalformed;
using port_area::record_of;

constexpr u8 kNotSupported = 66;
constexpr u8 kMalformed = kPortMalformed;
// Firmware status 2 with additional status 30: this firmware does not know the command form.
constexpr u8 kUnknownForm = 2;
constexpr u16 kUnknownFormAdditional = 30;
// Goes with kNotSupported, and tells "already beaconing" apart from "no beacon support".
constexpr u16 kBeaconActive = 103;

// The port a command names, or none (malformed).
PortFirmware* port_of(Command& c, u32 port) { return has_port(c, port) ? &port_firmware(c.controller, port) : nullptr; }
// For commands that name their port in the header. A null result means the status is already set,
// so handlers simply return.
PortFirmware* header_port(Command& c) { return port_of(c, c.port_number); }

// Clears the whole field first, so no earlier text stays behind the new one. Text that is too long
// is cut to leave a NUL in the last byte.
void set_text(char* to, size_t width, const char* from) {
  std::memset(to, 0, width);
  std::snprintf(to, width, "%s", from);
}

// ---- port identity and state ----

void phy(Command& c) {
  PortFirmware* p = header_port(c);
  // record_of runs only when the port exists; whichever check fails has set the malformed status,
  // and the payload is left alone.
  if (auto* r = p ? record_of<phy_details>(c) : nullptr) *r = p->phy;
}

void port_name(Command& c) {
  auto* r = record_of<port_name_record>(c);
  if (!r) return;
  *r = port_name_record{};
  // The version-0 form answers ports 0 and 1 only.
  const size_t served = c.version == 1 ? kSimPorts : 2;
  // Stops at the controller's own port count as well, so names of ports it does not have stay
  // zero.
  for (size_t k = 0; k < served && k < static_cast<size_t>(c.controller.ports); ++k)
    r->name[k] = port_firmware(c.controller, k).name;
}

void link_status(Command& c) {
  PortFirmware* p = header_port(c);
  if (!p) return;
  if (c.version == 1) {
    if (auto* r = record_of<link_status_v1>(c)) {
      *r = link_status_v1{};
      // A disabled port reports no speed and no link, but the stored values are kept and appear
      // again once it is enabled.
      r->physical_port_speed = p->enabled ? p->physical_port_speed : 0;
      r->qos_link_speed = p->qos_link_speed;
      r->link_state = p->enabled ? p->link_state : 0;
      r->logical_link_state = p->logical_link_state;
    }
  } else if (auto* r = record_of<nic_link_params>(c)) {
    *r = nic_link_params{};
    r->active_port = p->active_port;
    // The speed code of the link (the physical speed codes 3 to 8 are the same).
    r->mac_speed = p->enabled ? p->physical_port_speed : 0;
    r->qos_link_speed = p->qos_link_speed;
  }
}

// Velkor names the port in the link byte of a version-1 record; the others
// in the header.
PortFirmware* state_port(Command& c) {
  if (c.controller.asic != Asic::Velkor) return header_port(c);
  if (c.version != 1) {
    c.status = kNotSupported;
    return nullptr;
  }
  auto* r = record_of<velkor_port_state>(c);
  // The low six bits of the link byte are the port number, so 0x41 means port 1.
  return r ? port_of(c, r->link & 63) : nullptr;
}

void get_port_state(Command& c) {
  PortFirmware* p = state_port(c);
  if (!p) return;
  if (c.controller.asic == Asic::Velkor) {
    // The cast needs no size check here, since state_port has already passed the payload through
    // record_of for Velkor.
    auto* r = reinterpret_cast<velkor_port_state*>(c.payload.data());
    r->state = p->enabled ? 1 : 0;
  } else if (auto* r = record_of<port_state_record>(c)) {
    r->state = p->enabled ? 1 : 0;
  }
}

void set_port_state(Command& c) {
  PortFirmware* p = state_port(c);
  if (!p) return;
  if (c.controller.asic == Asic::Velkor) {
    // Velkor looks at bit 0 alone, while the other branch wants exactly 1: a state of 3 enables a
    // Velkor port but disables a port on the other controllers.
    p->enabled = reinterpret_cast<velkor_port_state*>(c.payload.data())->state & 1;
  } else if (auto* r = record_of<port_state_record>(c)) {
    p->enabled = r->state == 1;
  }
}

void get_tx_throttle(Command& c) {
  PortFirmware* p = header_port(c);
  if (auto* r = p ? record_of<tx_throttle_record>(c) : nullptr) r->value = p->tx_throttle;
}

void set_tx_throttle(Command& c) {
  PortFirmware* p = header_port(c);
  auto* r = p ? record_of<tx_throttle_record>(c) : nullptr;
  if (!r) return;
  // A refused value leaves the setting in force unchanged.
  if (r->value != 1 && r->value != 2) {
    c.status = kMalformed;
    return;
  }
  p->tx_throttle = r->value;
}

void get_beacon(Command& c) {
  auto* r = record_of<beacon_get_record>(c);
  // The field names the port in the request and carries the state in the answer, so the port is
  // looked up before the record is cleared.
  PortFirmware* p = r ? port_of(c, r->port_or_state) : nullptr;
  if (!p) return;
  if (!p->beacon_supported) {
    c.status = kNotSupported;
    return;
  }
  *r = beacon_get_record{};
  r->port_or_state = p->beaconing ? 1 : 0;
}

void set_beacon(Command& c) {
  auto* r = record_of<beacon_set_record>(c);
  PortFirmware* p = r ? port_of(c, r->port) : nullptr;
  if (!p) return;
  if (!p->beacon_supported) {
    c.status = kNotSupported;
    return;
  }
  // Only a second enable is refused. The running beacon then keeps its durations, because the
  // return comes before they are stored.
  if (r->enable == 1 && p->beaconing) {
    c.status = kNotSupported;
    c.additional_status = kBeaconActive;
    return;
  }
  // A value other than 1 turns the beacon off, and the durations are taken over in that case too.
  p->beaconing = r->enable == 1;
  p->beacon_duration = r->beacon_duration;
  p->status_duration = r->status_duration;
}

void opg_params(Command& c) {
  auto* r = record_of<opg_params_request>(c);
  PortFirmware* p = r ? port_of(c, r->link & 63) : nullptr;
  if (!p) return;
  // Saved before the answer is cleared, because both lie in the same payload. The descriptors
  // repeat the whole byte, including the bits above the port number.
  const u8 link = r->link;
  auto* a = reinterpret_cast<opg_params_answer*>(c.payload.data());
  std::memset(a, 0, sizeof *a);
  // The answer describes at most 4 modes, at 8 bytes per descriptor, even if opg_count is larger.
  const u8 count = std::min<u8>(p->opg_count, 4);
  a->op_desc_cnt = count;
  for (u8 i = 0; i < count; ++i) {
    opg_descriptor d{};
    d.type = 1;
    d.length = 8;
    d.link = link;
    d.mode = p->opg_modes[i] & 7;
    std::memcpy(a->descriptors + 8 * i, &d, sizeof d);
  }
}

// ---- 10GBASE-T ----

void get_nvp(Command& c) {
  auto* r = record_of<nvp_get_record>(c);
  PortFirmware* p = r ? port_of(c, r->port_or_value) : nullptr;
  if (!p) return;
  if (!p->nvp_supported) {
    c.status = kNotSupported;
    return;
  }
  // The value replaces the port number in the same field.
  r->port_or_value = p->nvp;
}

void set_nvp(Command& c) {
  auto* r = record_of<nvp_set_record>(c);
  PortFirmware* p = r ? port_of(c, r->port) : nullptr;
  if (!p) return;
  if (!p->nvp_supported) {
    c.status = kNotSupported;
    return;
  }
  // The value is stored as sent, with no range check.
  p->nvp = r->value;
}

void baset_stats_answer(Command& c) {
  // record_of does not fit here, as the right size depends on the version. This first check only
  // makes the port word readable; the exact size is tested once the port is known.
  if (c.payload.size() < sizeof(u32)) {
    c.status = kMalformed;
    return;
  }
  u32 port = 0;
  std::memcpy(&port, c.payload.data(), sizeof port);
  PortFirmware* p = port_of(c, port);
  if (!p) return;
  const size_t words = c.version == 1 ? kBaseTWordsV1 : kBaseTWordsV0;
  if (c.payload.size() != words * sizeof(u32)) {
    c.status = kMalformed;
    return;
  }
  // Version 1 needs its own support flag in addition to the general one, so a port can answer
  // version 0 and refuse version 1.
  if (!p->baset_supported || (c.version == 1 && !p->baset_v1_supported)) {
    c.status = kNotSupported;
    return;
  }
  // Version 1 carries flags in word 1: bit 0 clears the counters first.
  u32 flags = 0;
  // Read before the answer goes over the payload; a version-0 request keeps flags at 0 and never
  // clears.
  if (c.version == 1) std::memcpy(&flags, c.payload.data() + sizeof(u32), sizeof flags);
  // Clears the whole array before it is copied out, so the clearing request itself already returns
  // zeros.
  if (flags & kBaseTClearCounters) std::fill(std::begin(p->baset), std::end(p->baset), 0u);
  std::memcpy(c.payload.data(), p->baset, words * sizeof(u32));
}

// ---- DCBX ----

bool dcbx_form(Command& c, PortFirmware& p) {
  // The size is tested before the support flag, so a version-1 request of the wrong size is
  // malformed even on a port that does not know version 1. The copies in get_dcbx_cfg and
  // set_dcbx_cfg rely on this check for their length.
  const size_t want = c.version == 1 ? sizeof(dcbx_cfg_params_v1) : sizeof(dcbx_cfg_params);
  if (c.payload.size() != want) {
    c.status = kMalformed;
    return false;
  }
  if (c.version == 1 && !p.dcbx_v1_supported) {
    c.status = kUnknownForm;
    c.additional_status = kUnknownFormAdditional;
    return false;
  }
  return true;
}

void get_dcbx_cfg(Command& c) {
  PortFirmware* p = header_port(c);
  if (!p || !dcbx_form(c, *p)) return;
  // The first byte selects the view. It is read before the answer overwrites it and checked before
  // it indexes the array.
  const u8 view = c.payload[0];
  if (view > DCBX_VIEW_PEER) {
    c.status = kMalformed;
    return;
  }
  // Copies only as much as the version's record holds; a version-0 answer is the leading part of
  // the stored version-1 record.
  std::memcpy(c.payload.data(), &p->dcbx[view], c.payload.size());
}

// A write carries the administrator settings.
void set_dcbx_cfg(Command& c) {
  PortFirmware* p = header_port(c);
  if (!p || !dcbx_form(c, *p)) return;
  // Zeroed because a version-0 payload fills only its leading part.
  dcbx_cfg_write_v1 w{};
  std::memcpy(&w, c.payload.data(), c.payload.size());
  dcbx_cfg_params_v1& admin = p->dcbx[DCBX_VIEW_ADMIN];
  // The body assignment below replaces this field along with the rest, so a version-0 write needs
  // the old value to put back.
  const u32 qcn_state = admin.v0.body.qcn_state;
  admin.v0.state = w.v0.state & 1;
  p->dcbx[DCBX_VIEW_OPERATIONAL].v0.state = admin.v0.state;  // the port's protocol follows at once
  admin.v0.tlv_count = w.v0.tlv_count;
  admin.v0.body = w.v0.body;
  if (c.version == 1) {
    // Of the QCN part only cnpv_bv is taken from the write; ready_bv stays as it was.
    admin.qcn.cnpv_bv = w.qcn.cnpv_bv;
  } else {
    admin.v0.body.qcn_state = qcn_state;  // version 0 does not carry it
  }
}

void dcbx_mib_answer(Command& c) {
  PortFirmware* p = header_port(c);
  if (!p) return;
  const dcbx_mib& m = p->mib;
  // Velkor answers in a record of its own, so the counters are carried over one by one, while
  // other controllers return the stored record whole.
  if (c.controller.asic == Asic::Velkor) {
    auto* r = record_of<velkor_dcbx_mib>(c);
    if (!r) return;
    *r = velkor_dcbx_mib{};
    r->operating_version = m.operating_version;
    r->max_version = m.max_version;
    r->sequence_number = m.sequence_number;
    r->ack_number = m.ack_number;
    r->peer_sequence_number = m.peer_sequence_number;
    r->peer_ack_number = m.peer_ack_number;
    r->app_feature_sequence_number = m.app_feature_sequence_number;
    r->pg_feature_sequence_number = m.pg_feature_sequence_number;
    r->pfc_feature_sequence_number = m.pfc_feature_sequence_number;
    r->tx_packet_count = m.tx_packet_count;
    r->rx_packet_count = m.rx_packet_count;
    r->num_packets_dropped = m.num_packets_dropped;
  } else if (auto* r = record_of<dcbx_mib>(c)) {
    *r = m;
  }
}

void get_dcbx_mode(Command& c) {
  PortFirmware* p = header_port(c);
  if (auto* r = p ? record_of<dcbx_mode_record>(c) : nullptr) {
    *r = dcbx_mode_record{};
    // The answer uses a different field from the one set_dcbx_mode reads.
    r->answer_mode = p->dcbx_mode;
  }
}

void set_dcbx_mode(Command& c) {
  PortFirmware* p = header_port(c);
  auto* r = p ? record_of<dcbx_mode_record>(c) : nullptr;
  if (!r) return;
  // Modes above DCBX_MODE_AUTO_IEEE are refused and the stored mode stays.
  if (r->set_mode > DCBX_MODE_AUTO_IEEE) {
    c.status = kMalformed;
    return;
  }
  p->dcbx_mode = r->set_mode;
}

// ---- LLDP ----

void get_lldp(Command& c) {
  PortFirmware* p = header_port(c);
  auto* r = p ? record_of<lldp_params_request>(c) : nullptr;
  if (!r) return;
  // Taken out before the copy below overwrites the request. View 0 is the port's own data and 1
  // the partner's.
  const u32 view = r->view;
  if (view > 1) {
    c.status = kMalformed;
    return;
  }
  std::memcpy(c.payload.data(), view == 0 ? &p->lldp_local : &p->lldp_peer, sizeof(lldp_params));
}

void set_lldp(Command& c) {
  PortFirmware* p = header_port(c);
  auto* r = p ? record_of<lldp_set_record>(c) : nullptr;
  if (!r) return;
  // The switches are positional, with tx_rx first and the four TLV switches after it. The next
  // get_lldp of view 0 shows them; the identity texts are not changed by this command.
  p->lldp_local.tx_rx = r->switches[0];
  p->lldp_local.port_desc_tlv = r->switches[1];
  p->lldp_local.sys_name_tlv = r->switches[2];
  p->lldp_local.sys_desc_tlv = r->switches[3];
  p->lldp_local.sys_caps_tlv = r->switches[4];
}

void get_lldp_stats(Command& c) {
  PortFirmware* p = header_port(c);
  if (auto* r = p ? record_of<lldp_stats>(c) : nullptr) *r = p->lldp_counters;
}

// Ties a subsystem and opcode to the function that answers it; register_port_commands walks the
// table and installs each row.
struct CommandRow {
  u8 subsystem;
  u8 opcode;
  void (*answer)(Command&);
};
constexpr CommandRow kCommands[] = {
    {1, 102, phy},
    {1, 77, port_name},
    {1, 5, link_status},
    {1, 71, get_port_state},
    {1, 62, set_port_state},
    {1, 133, get_tx_throttle},
    {1, 132, set_tx_throttle},
    {1, 70, get_beacon},
    {1, 69, set_beacon},
    {1, 108, opg_params},
    {18, 12, get_nvp},
    {18, 10, set_nvp},
    {18, 8, baset_stats_answer},
    {16, 1, get_dcbx_cfg},
    {16, 2, set_dcbx_cfg},
    {16, 3, dcbx_mib_answer},
    {16, 4, get_dcbx_mode},
    {16, 5, set_dcbx_mode},
    {15, 1, get_lldp},
    {15, 2, set_lldp},
    {15, 3, get_lldp_stats},
};

// An SFP+ port without link partner: administrator and operational settings
// of the host, nothing from a peer.
void fill_defaults(PortFirmware& p, size_t k) {
  // Port 0 is named 'A', port 1 'B' and so on.
  p.name = static_cast<char>('A' + k);
  p.phy.phy_type = 0x8;
  p.phy.interface_type = 3;  // SFP_PLUS_10GB_TYPE
  p.phy.marker = kPhySpeedMarker;
  p.phy.auto_speeds_supported = 0;
  p.phy.fixed_speeds_supported = 0x0C;  // 1Gb, 10Gb
  p.baset_supported = false;
  p.nvp_supported = false;

  dcbx_cfg_params& admin = p.dcbx[DCBX_VIEW_ADMIN].v0;
  admin.state = 1;
  admin.num_pg_supported = 8;
  admin.body.pg_flags = kFeatureEnabled | kFeatureAdvertise | kFeatureWilling;
  admin.body.pfc_flags = kFeatureAdvertise | kFeatureWilling;
  admin.body.app_flags = kFeatureEnabled | kFeatureAdvertise | kFeatureWilling;
  admin.body.pg_bandwidth[0] = 50;
  admin.body.pg_bandwidth[1] = 50;
  // Priorities 0 to 3 share group 0 and 4 to 6 share group 1, each group with 50 percent of the
  // bandwidth; priority 7 is in the strict group.
  const u8 groups[kDcbxPriorities] = {0, 0, 0, 0, 1, 1, 1, kDcbxStrictGroup};
  for (size_t i = 0; i < kDcbxPriorities; ++i) admin.body.priority_group[i].group = groups[i];
  admin.body.pfc_enabled[4] = 1;
  // iSCSI on TCP port 3260 at priority 4.
  dcbx_app_tlv& iscsi = admin.body.app[0];
  iscsi.protocol_id = 3260;
  iscsi.selector = 1;
  iscsi.in_use = 1;
  iscsi.oui = 0x1B21;
  iscsi.priority[4] = 1;
  admin.tlv_count = 1;
  // Must follow the last administrator setting, as later changes to that view would not reach the
  // copy. The feature flags are then replaced, leaving only the enabled bit.
  p.dcbx[DCBX_VIEW_OPERATIONAL] = p.dcbx[DCBX_VIEW_ADMIN];
  dcbx_cfg_params& oper = p.dcbx[DCBX_VIEW_OPERATIONAL].v0;
  oper.body.pg_flags = kFeatureEnabled;
  oper.body.pfc_flags = kFeatureEnabled;
  oper.body.app_flags = kFeatureEnabled;
  p.dcbx[DCBX_VIEW_PEER].v0.num_pg_supported = 8;

  p.mib.operating_version = 0;
  p.mib.max_version = 0;
  p.mib.sequence_number = 1;

  lldp_params& local = p.lldp_local;
  local.tx_rx = 3;
  local.port_desc_tlv = local.sys_name_tlv = local.sys_desc_tlv = local.sys_caps_tlv = 1;
  char mac[32];
  // The port index forms the last octet, so each port has a different chassis id.
  std::snprintf(mac, sizeof mac, "02-5e-00-00-00-%02x", static_cast<unsigned>(k));
  set_text(local.chassis_id, sizeof local.chassis_id, mac);
  local.chassis_id_subtype = 4;  // MAC Address
  char port[32];
  std::snprintf(port, sizeof port, "port%u", static_cast<unsigned>(k));
  set_text(local.port_id, sizeof local.port_id, port);
  local.port_id_subtype = 5;  // Interface Name
  local.ttl = 120;
  set_text(local.system_name, sizeof local.system_name, "esx-sim");
  set_text(local.system_description, sizeof local.system_description, "Simulated ESX host");
  set_text(local.port_description, sizeof local.port_description, "Simulated port");
  local.system_capabilities = 0x80;  // Station
}

}  // namespace

PortFirmware& port_firmware(Controller& controller, size_t port) {
  PortFirmware& p = controller.port(static_cast<u8>(port)).state<PortFirmware>();
  // The defaults go in on first access only, so whatever handlers or tests change later is kept.
  // The caller has to pass a port the controller has; has_port checks that for commands.
  if (!p.filled) {
    fill_defaults(p, port);
    p.filled = true;
  }
  return p;
}

// Meant for a port that already has its defaults, such as one obtained from port_firmware, since
// filling them in later would undo these settings.
void make_baset_port(PortFirmware& p) {
  p.phy.phy_type = 0x12;
  p.phy.interface_type = 6;            // BASET_10GB_TYPE
  p.phy.auto_speeds_supported = 0x0E;  // 100Mb, 1Gb, 10Gb
  p.phy.fixed_speeds_supported = 0;
  p.baset_supported = true;
  p.baset_v1_supported = true;
  p.nvp_supported = true;
  // Each word gets a value that shows its index, such as 0x105 for word 5. Word 1 is replaced
  // afterwards, so the two steps cannot be swapped.
  for (size_t i = 0; i < kBaseTWordsV1; ++i) p.baset[i] = static_cast<u32>(0x100 + i);
  p.baset[1] = 52;  // temperature
}

// Fills the peer's DCBX view, the DCBX counters and the partner's LLDP data. The administrator and
// operational views are not recalculated from what the peer offers.
void add_link_partner(PortFirmware& p) {
  dcbx_cfg_params_v1& peer = p.dcbx[DCBX_VIEW_PEER];
  peer.v0.state = 1;
  peer.v0.num_pg_supported = 8;
  peer.v0.body.pg_flags = kFeatureEnabled | kFeatureAdvertise;
  peer.v0.body.pfc_flags = kFeatureEnabled | kFeatureAdvertise;
  peer.v0.body.app_flags = kFeatureEnabled | kFeatureAdvertise;
  peer.v0.body.qcn_state = kFeatureEnabled | kFeatureAdvertise;
  peer.v0.body.pg_bandwidth[0] = 40;
  peer.v0.body.pg_bandwidth[1] = 60;
  // Differs from the host's own grouping: priorities 3 and 4 are in group 1 with 60 percent, 7 is
  // strict, and the rest are in group 0 with 40 percent.
  const u8 groups[kDcbxPriorities] = {0, 0, 0, 1, 1, 0, 0, kDcbxStrictGroup};
  for (size_t i = 0; i < kDcbxPriorities; ++i) peer.v0.body.priority_group[i].group = groups[i];
  peer.v0.body.pfc_enabled[3] = 1;
  // FCoE on priority 3 and iSCSI on priority 4.
  peer.v0.body.app[0] = {0x8906, 0, 1, 0x1B21, {0, 0, 0, 1, 0, 0, 0, 0}};
  peer.v0.body.app[1] = {3260, 1, 1, 0x1B21, {0, 0, 0, 0, 1, 0, 0, 0}};
  peer.v0.tlv_count = 2;
  // 0x08 is bit 3, matching the priority that has PFC enabled above.
  peer.qcn.cnpv_bv = 0x08;
  peer.qcn.ready_bv = 0x08;
  p.mib.operating_version = 1;
  p.mib.max_version = 1;
  p.mib.peer_sequence_number = 7;
  p.mib.peer_ack_number = 6;
  p.mib.rx_packet_count = 42;
  p.mib.tx_packet_count = 40;

  lldp_params& l = p.lldp_peer;
  // Starts from an empty record, so a repeated call leaves nothing from earlier contents.
  l = lldp_params{};
  // A partner may fill a field to its end without a NUL.
  std::memset(l.chassis_id, 'C', sizeof l.chassis_id);
  l.chassis_id_subtype = 4;
  set_text(l.port_id, sizeof l.port_id, "Ethernet1/7");
  l.port_id_subtype = 5;
  l.ttl = 120;
  set_text(l.system_name, sizeof l.system_name, "%s%n%x switch");  // never a format
  // Like the chassis id, this text has no NUL, so a reader has to stop at the field's width.
  std::memset(l.system_description, 'D', sizeof l.system_description);
  set_text(l.port_description, sizeof l.port_description, "to esx-sim");
  l.system_capabilities = 0x14;  // Bridge, Router
  p.lldp_counters.rx_packet_count = 42;
  p.lldp_counters.tx_packet_count = 40;
}

// Installs this table's handlers first, then those of the diagnostic and port speed commands, so
// one call covers the whole port area.
void register_port_commands(Simulator& sim) {
  for (const CommandRow& row : kCommands) sim.on(row.subsystem, row.opcode, row.answer);
  register_diag_commands(sim);
  register_port_speed_commands(sim);
}

}  // namespace vexo::sim
