// The DCBX feature variables of a port: the refresh of one DCBX group or
// instance from the configuration record, the single-property write into the
// administrator settings, the operational PG mode, and the property handlers
// of the PFC, PG, application and ApplicationTLV groups.
#include <strings.h>

#include <cstring>
#include <memory>

#include "backend/adapter/prop_util.h"
#include "backend/port/dcbx_codec.h"
#include "backend/port/dcbx_commands.h"
#include "backend/port/number_text.h"
#include "backend/port/opg_walk.h"
#include "backend/port/port_common.h"
#include "backend/port/port_handlers.h"
#include "backend/port/tlv_instances.h"
#include "transport/commands.h"

using vexo::adapter::child_group;
using vexo::adapter::same_text;
using namespace vexo::port;

namespace {

// Maps DCBX records to the properties of a port's groups and back. A read goes from a handler
// through read_through to VEXO_get_feature_vars, which picks the view from the group's place in
// the tree, reads the record and lets write_group refresh the cached properties; the handler then
// answers from that cache. A write goes through write_through to VEXO_set_feature_vars, which
// reads the administrator settings, changes one value and sends the whole record back. The cache
// takes the new text only after the firmware accepted it. A rebuilt tree ends either path with 1.
bool named_any(const hm_node* n, std::initializer_list<std::string_view> names) {
  for (std::string_view name : names)
    if (named(n, name)) return true;
  return false;
}

// The view a refresh of the group reads.
dcbx_view view_of(const hm_node* group) {
  // The PG and ApplicationTLV instances carry the same names under administrator, peer and
  // operational groups, so only the parent tells which view they belong to.
  const hm_node* parent = group->parent;
  if (named_any(group, {"AdministratorPFCSetting", "AdministratorPGSetting", "AdministratorTLVSetting"}) ||
      named_any(parent, {"AdministratorPGSetting", "AdministratorTLVSetting"}))
    return DCBX_VIEW_ADMIN;
  if (named_any(group, {"PeerPFCSetting", "PeerPGSetting", "PeerTLVSetting"}) ||
      named_any(parent, {"PeerPGSetting", "PeerTLVSetting"}))
    return DCBX_VIEW_PEER;
  // Whatever matched neither list, DCBXPortVars included, is read from the operational view.
  return DCBX_VIEW_OPERATIONAL;
}

u32 flag(hm_node* g, const char* name, u32 word, u32 bit) { return set_prop_val(g, name, "%s", yes_no(word & bit)); }
// Written as C hexadecimal, the form parse_bitmap reads back: priorities 0 and 2 give "0x05".
u32 bitmap(hm_node* g, const char* name, u8 bits) { return set_prop_val(g, name, "0x%02x", bits); }

// OperationalMode of OperationalPGSettings; false after a rebuilt tree.
bool operational_pg_mode(hm_node* group, const PortAddress& a, u32 pg_flags, u32* result) {
  // False is kept for a rebuilt tree. Other failures return true with 1 in *result, since the
  // group can still be used.
  hm_node* controller = ancestor(group, 4);
  if (!controller) {
    *result = 1;
    return true;
  }
  // Stays 0 unless the query finds a mode without an operational PG. Only a rebuild is tested
  // after the call, so after a failed query the mode comes from the flags.
  u32 opg = 0;
  if (vexo::adapter::send_call([&] {
        return VEXO_get_operating_value(a.index(), a.domain, a.port, group, &opg);
      }).rebuilt)
    return false;
  pdebug(kBackend, 3, "%s:operating value flag = %u\n", "VEXO_get_feature_vars", opg);
  char type[256] = {};
  // Without this group the type stays empty, which differs from "N/A" and so leads to the first
  // branch below.
  if (hm_node* channels = child_group(controller, "ChannelManagement")) {
    const Sent read =
        vexo::adapter::send_call([&] { return internal_get_property(channels, "ConfiguredManagementType", type); });
    if (read.rebuilt) return false;
    if (read.status != 0) {
      *result = 1;
      return true;
    }
  }
  // The flags decide the mode only when the configured management type reads "N/A" and the
  // firmware does not rule the mode out. With opg at 1, VEXO_get_operating_value has already
  // written "N/A" into the group, so neither branch writes and *result keeps the caller's value.
  if (!same_text(type, "N/A") || (pg_flags & kFeatureNoOperationalMode)) {
    *result = set_prop_val(group, "OperationalMode", "N/A");
  } else if (opg == 0) {
    *result = set_prop_val(group, "OperationalMode", "%s", true_false(pg_flags & kFeatureEnabled));
  }
  return true;
}

// The PG setting groups: flags, NumPGSupported and PG15 membership.
u32 write_pg_setting(hm_node* g, const dcbx_cfg_params& r, dcbx_view view, const PortAddress& a, bool* rebuilt) {
  const u32 w = r.body.pg_flags;
  u32 last = 0;
  if (view == DCBX_VIEW_ADMIN) {
    flag(g, "Enabled", w, kFeatureEnabled);
    flag(g, "Advertise", w, kFeatureAdvertise);
    last = flag(g, "Willing", w, kFeatureWilling);
  } else if (view == DCBX_VIEW_PEER) {
    flag(g, "Enabled", w, kFeatureEnabled);
    flag(g, "Willing", w, kFeatureWilling);
    flag(g, "Advertise", w, kFeatureAdvertise);
    last = flag(g, "Error", w, kFeatureError);
  } else {
    u32 mode = 0;
    // After a rebuild the group pointer is no longer usable, so the remaining properties are not
    // written.
    if (!operational_pg_mode(g, a, w, &mode)) {
      *rebuilt = true;
      return 1;
    }
    flag(g, "Error", w, kFeatureError);
    last = flag(g, "Synced", w, kFeatureSynced);
  }
  if (last != 0 || set_prop_val(g, "NumPGSupported", "%d", r.num_pg_supported) != 0) return 1;
  // The strict group is shown as a bit map of its member priorities, bit k for priority k.
  return bitmap(g, "PG15PriorityMemberShip", group_members(r.body, kDcbxStrictGroup));
}

u32 write_group(hm_node* g, const dcbx_cfg_params& r, const PortAddress& a, bool* rebuilt) {
  const dcbx_cfg_body& b = r.body;
  const u32 pfc = b.pfc_flags, app = b.app_flags;
  // Only state 1 counts as enabled; any other value shows as disabled.
  if (named(g, "DCBXPortVars")) return set_prop_val(g, "DCBXState", "%s", enabled_disabled(r.state == 1));
  if (named(g, "AdministratorPFCSetting")) {
    flag(g, "Enabled", pfc, kFeatureEnabled);
    flag(g, "Advertise", pfc, kFeatureAdvertise);
    flag(g, "Willing", pfc, kFeatureWilling);
    return bitmap(g, "PriorityBitMap", bitmap_of(b.pfc_enabled));
  }
  if (named(g, "PeerPFCSetting")) {
    flag(g, "Enabled", pfc, kFeatureEnabled);
    flag(g, "Willing", pfc, kFeatureWilling);
    flag(g, "Advertise", pfc, kFeatureAdvertise);
    flag(g, "Error", pfc, kFeatureError);
    return bitmap(g, "PriorityBitMap", bitmap_of(b.pfc_enabled));
  }
  if (named(g, "OperationalPFCSettings")) {
    set_prop_val(g, "OperationalMode", "%s", true_false(pfc & kFeatureEnabled));
    flag(g, "Error", pfc, kFeatureError);
    flag(g, "Synced", pfc, kFeatureSynced);
    // The priorities are shown only while PFC is in operation; otherwise the property reads "N/A"
    // and not an empty map.
    if (pfc & kFeatureEnabled) return bitmap(g, "PriorityBitMap", bitmap_of(b.pfc_enabled));
    return set_prop_val(g, "PriorityBitMap", "N/A");
  }
  if (named(g, "AdministratorPGSetting")) return write_pg_setting(g, r, DCBX_VIEW_ADMIN, a, rebuilt);
  if (named(g, "PeerPGSetting")) return write_pg_setting(g, r, DCBX_VIEW_PEER, a, rebuilt);
  if (named(g, "OperationalPGSettings")) return write_pg_setting(g, r, DCBX_VIEW_OPERATIONAL, a, rebuilt);
  if (named(g, "PG")) {
    // The instance number serves both as the group number and as the index into pg_bandwidth, so
    // it is checked against both ends before use.
    const i32 n = vexo::adapter::instance_of(g);
    if (n < 0 || n >= static_cast<i32>(kDcbxPriorities)) return 1;
    set_prop_val(g, "PriorityMembership", "0x%02x", group_members(b, static_cast<u8>(n)));
    return set_prop_val(g, "BandWidth", "%d", b.pg_bandwidth[n]);
  }
  if (named(g, "AdministratorTLVSetting") || named(g, "PeerTLVSetting")) {
    flag(g, "Enabled", app, kFeatureEnabled);
    flag(g, "Advertise", app, kFeatureAdvertise);
    const u32 w = flag(g, "Willing", app, kFeatureWilling);
    return named(g, "PeerTLVSetting") ? flag(g, "Error", app, kFeatureError) : w;
  }
  if (named(g, "OperationalTLVSettings")) {
    set_prop_val(g, "OperationalMode", "%s", true_false(app & kFeatureEnabled));
    flag(g, "Error", app, kFeatureError);
    return flag(g, "Synced", app, kFeatureSynced);
  }
  // The instance is translated to its entry in the record's application table; one without an
  // entry fails with 1.
  if (named(g, "ApplicationTLV")) {
    const auto entry = tlv_entry_of(g);
    return entry ? write_tlv_properties(g, b.app[*entry]) : 1;
  }
  // A group with no branch above is left untouched and counts as success.
  return 0;
}

// A bit-map text: a C number of at most 8 bits. 0 with the bits, else the status set.
u32 parse_bitmap(const char* value, u8* bits) {
  // Text that is no number and a number that is too large set different statuses, so the operator
  // learns which it was.
  const auto number = parse_c_number(value);
  if (!number) {
    set_status(Status::InvalidValueTitleCase);
    return 1;
  }
  // Only eight priorities exist: a larger map would lose its high bits.
  if (*number > 0xFF) {
    set_status_fmt(Status::ValueOutOfRange, 0, 0xFF);
    return 1;
  }
  *bits = static_cast<u8>(*number);
  return 0;
}

// Returns 0 for any other name, which apply_change uses to tell flag properties from the rest.
u32 feature_bit(std::string_view property) {
  if (same_text(property, "Willing")) return kFeatureWilling;
  if (same_text(property, "Advertise")) return kFeatureAdvertise;
  if (same_text(property, "Enabled")) return kFeatureEnabled;
  return 0;
}

// The property's change applied to the write request; 0, or 1 with the status set.
u32 apply_change(hm_node* property, const char* value, dcbx_cfg_write& w) {
  // The name alone is not enough to find the field: Willing, Advertise, Enabled and PriorityBitMap
  // occur in several groups, so the parent group selects the part of the record. A name or group
  // that matches nothing returns 0 and leaves the request as it was read.
  const std::string_view name = name_of(property);
  hm_node* group = property->parent;
  if (same_text(name, "DCBXState")) {
    // "Enabled" sets bit 0 and keeps the other bits that were read, so 2 becomes 3. Any other text
    // clears the whole byte.
    w.state = same_text(value, "Enabled") ? static_cast<u8>(w.state | 1) : 0;
    return 0;
  }
  if (const u32 bit = feature_bit(name)) {
    u32* word = named(group, "AdministratorPFCSetting")   ? &w.body.pfc_flags
                : named(group, "AdministratorPGSetting")  ? &w.body.pg_flags
                : named(group, "AdministratorTLVSetting") ? &w.body.app_flags
                                                          : nullptr;
    if (word) {
      u32 copy = *word;  // packed field
      // Changes one bit and keeps the rest of the word. Any text other than "Yes" clears it.
      copy = same_text(value, "Yes") ? (copy | bit) : (copy & ~bit);
      *word = copy;
    }
    return 0;
  }
  if (same_text(name, "PriorityBitMap")) {
    u8 bits = 0;
    if (parse_bitmap(value, &bits) != 0) return 1;
    if (named(group, "AdministratorPFCSetting")) {
      set_flags(w.body.pfc_enabled, bits);
    } else if (named(group, "ApplicationTLV")) {
      // The map belongs to one application entry, so the instance must first be resolved; without
      // an entry nothing is sent.
      const auto entry = tlv_entry_of(group);
      if (!entry) return 1;
      set_flags(w.body.app[*entry].priority, bits);
    }
    return 0;
  }
  if (same_text(name, "PG15PriorityMemberShip") && named(group, "AdministratorPGSetting")) {
    u8 bits = 0;
    if (parse_bitmap(value, &bits) != 0) return 1;
    // Set bits move priorities into the strict group: 0x18 moves priorities 3 and 4. A clear bit
    // leaves that priority in the group it was read with.
    for (size_t k = 0; k < kDcbxPriorities; ++k)
      if (bits & (1u << k)) w.body.priority_group[k].group = kDcbxStrictGroup;
  }
  return 0;
}

// The handlers' shared read and write. `refreshed` is the node the read
// refreshes; the controller sits `levels` above `from`.
u32 read_through(hm_node* property, hm_node* refreshed, char* buffer, const char* handler) {
  // Refreshes the cached properties of `refreshed` first and then copies the asked one to the
  // buffer. On a failure the status is returned and the buffer is not filled from the cache.
  const PortAddress a = address_of(property);
  const Sent call = vexo::adapter::send_call(
      [&] { return VEXO_get_feature_vars(a.index(), a.port, a.domain, refreshed, static_cast<u32>(a.controller)); });
  // Tested first: after a rebuild the property node must not be used, not even to answer.
  if (call.rebuilt) return 1;
  const u32 r = call.status;
  if (r != 0) {
    pdebug(kBackend, 3, "%s:VEXO_get_feature_vars failed with status %u.\n", handler, r);
    return r;
  }
  return answer(property, buffer);
}

u32 write_through(hm_node* property, const char* value, const char* handler) {
  const PortAddress a = address_of(property);
  const Sent call = vexo::adapter::send_call([&] {
    return VEXO_set_feature_vars(a.index(), a.port, a.domain, property, value, static_cast<u32>(a.controller));
  });
  if (call.rebuilt) return 1;
  const u32 r = call.status;
  if (r != 0) {
    pdebug(kBackend, 3, "%s:VEXO_set_feature_vars failed with status %u.\n", handler, r);
    return r;
  }
  // The cache follows only a successful write. The text is cut to 255 characters, which with the
  // terminator fills a 256-byte value.
  set_prop_val(property->parent, property->name, "%.255s", value);
  return 0;
}

// The handlers whose read refuses a virtual function and whose write is sent.
u32 setting_handler(hm_node* property, char* buffer, u32 op, const char* handler) {
  // The setting groups sit four levels below the controller; a property whose group has no such
  // ancestor is refused.
  if (!ancestor(property->parent, 4)) return 1;
  if (op == PROP_OP_GET) {
    if (vm_flag) return refuse_on_vf(buffer);
    return read_through(property, property->parent, buffer, handler);
  }
  if (op == PROP_OP_SET) return write_through(property, buffer, handler);
  // Operations other than get and set do nothing and succeed.
  return 0;
}

}  // namespace

extern "C" {

// The group gets "N/A" and *flag gets 1 only when the firmware reports a mode without an
// operational PG. Otherwise neither is touched, so the caller must set the flag to 0 beforehand.
u32 VEXO_get_operating_value(u32 index, u32 domain, u32 port, hm_node* group, u32* flag) {
  vexo::adapter::FirmwareBuffer<opg_params_request> buffer;
  if (!buffer) {
    pdebug(kBackend, 3, "%s:Insufficent Memory.\n", "VEXO_get_operating_value");
    return 1;
  }
  buffer.get()->one = 1;
  buffer.get()->link = static_cast<u8>(port & 63);
  // The query always goes to the NIC node.
  PortAddress a = port_address(index, port, domain, 0);
  a.path = VEXO_PROTO_NIC;
  // The answer comes back in the same buffer as the request, so the fields set above must not be
  // relied on afterwards.
  const Sent call = vexo::adapter::send(a, ioctl_get_opg_params, buffer.get(), static_cast<u16>(kOpgParamsBytes));
  if (call.rebuilt) return 1;
  const u32 r = call.status;
  if (r != 0) {
    pdebug(kBackend, 3, "%s:ioctl_get_opg_params failed with status %u.\n", "VEXO_get_operating_value", r);
    return 1;
  }
  if (any_mode_without_operational_pg({reinterpret_cast<const u8*>(buffer.get()), kOpgParamsBytes})) {
    set_prop_val(group, "OperationalMode", "N/A");
    if (flag) *flag = 1;
  }
  return 0;
}

u32 VEXO_get_feature_vars(u32 index, u32 port, u32 domain, hm_node* group, u32 controller) {
  if (!group) return 1;
  const PortAddress a = port_address(index, port, domain, controller);
  dcbx_cfg_params answer{};
  // The view has to match the group, because write_group takes the record's contents for that
  // group's values without checking where they came from.
  const Sent sent = read_dcbx(a, view_of(group), answer);
  if (const u32 r = checked(sent, Status::DcbxGetFailed, "%s:Get DCBX CFG params failed.\n", "VEXO_get_feature_vars"))
    return r;
  bool rebuilt = false;
  return write_group(group, answer, a, &rebuilt);
}

u32 VEXO_set_feature_vars(u32 index, u32 port, u32 domain, hm_node* property, const char* value, u32 controller) {
  if (!property || !value) return 1;
  const PortAddress a = port_address(index, port, domain, controller);
  dcbx_cfg_params read{};
  // The write sends the whole record, so the current administrator settings are read first; the
  // fields the change does not touch go back as they were.
  Sent sent = read_dcbx(a, DCBX_VIEW_ADMIN, read);
  if (const u32 r = checked(sent, Status::DcbxGetFailed, "%s:Get DCBX CFG params failed.\n", "VEXO_set_feature_vars"))
    return r;
  dcbx_cfg_write w = dcbx_write_request(read);
  // A value that is refused ends the call here, before anything reaches the firmware.
  if (apply_change(property, value, w) != 0) return 1;
  sent = write_dcbx(a, w);
  if (const u32 r = checked(sent, Status::DcbxSetFailed, "%s:Set DCBX CFG params failed.\n", "VEXO_set_feature_vars"))
    return r;
  return 0;
}

u32 handle_pfc_feature_vars(hm_node* property, char* buffer, u32 op) {
  return setting_handler(property, buffer, op, "handle_pfc_feature_vars");
}

u32 handle_pg_feature_vars(hm_node* property, char* buffer, u32 op) {
  return setting_handler(property, buffer, op, "handle_pg_feature_vars");
}

u32 handle_app_feature_vars(hm_node* property, char* buffer, u32 op) {
  return setting_handler(property, buffer, op, "handle_app_feature_vars");
}

// Works like setting_handler, with the controller type as an extra case: outside Tarquel the
// membership is "N/A" and no command is sent to read it.
u32 handle_pg15_membership(hm_node* property, char* buffer, u32 op) {
  hm_node* controller = ancestor(property->parent, 4);
  if (!controller) return 1;
  if (op == PROP_OP_GET) {
    if (vm_flag) return refuse_on_vf(buffer);
    if (get_sw_type(controller) != SW_TYPE_TARQUEL) {
      set_prop_val(property->parent, property->name, "N/A");
      return answer(property, buffer);
    }
    return read_through(property, property->parent, buffer, "handle_pg15_membership");
  }
  if (op != PROP_OP_SET) return 0;
  // The "N/A" a read shows outside Tarquel is no bit map: writing it back (a restore) changes nothing.
  if (get_sw_type(controller) != SW_TYPE_TARQUEL && same_text(buffer, "N/A")) return 0;
  return write_through(property, buffer, "handle_pg15_membership");
}

u32 handle_apptlv_feature_vars(hm_node* property, char* buffer, u32 op) {
  hm_node* instance = property->parent;
  // One level more than for a setting group, because the property belongs to an instance inside
  // that group.
  if (!ancestor(instance, 5)) return 1;
  if (op == PROP_OP_GET) {
    if (vm_flag) std::strcpy(buffer, "N/A");
    return read_through(property, instance, buffer, "handle_apptlv_feature_vars");
  }
  if (op == PROP_OP_SET) {
    // Unlike the handlers built on setting_handler, this one refuses a write on a virtual
    // function.
    if (vm_flag) return fail(Status::VirtualFunctionUnsupported);
    return write_through(property, buffer, "handle_apptlv_feature_vars");
  }
  return 0;
}

u32 handle_bwg_props(hm_node* property, char* buffer, u32 op) {
  hm_node* instance = property->parent;
  // The depth is counted from the group that holds the instance, as for the other PG properties.
  if (!ancestor(instance ? instance->parent : nullptr, 4)) return 1;
  // These properties are only read here: a write is ignored and reports success.
  if (op != PROP_OP_GET) return 0;
  if (vm_flag) return refuse_on_vf(buffer);
  // Refreshes the one PG instance, so its siblings keep their cached values until they are read
  // themselves.
  return read_through(property, instance, buffer, "handle_bwg_props");
}

}  // extern "C"
