// The channels of a port: one Channel instance per enabled protocol function
// on the port's link, built from the saved configuration; their values read
// from the NIC, iSCSI or FCoE descriptor of the function; their logical link,
// LPVID and bandwidths written back as one-descriptor partial writes; and the
// controller-wide switch of multichannel on generation 3.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "backend/adapter/addressing.h"
#include "backend/adapter/command.h"
#include "backend/adapter/prop_util.h"
#include "backend/config/channel_layout.h"
#include "backend/config/descriptor_walk.h"
#include "backend/config/descriptor_write.h"
#include "backend/config/function_settings_handlers.h"
#include "backend/config/profile_codes.h"
#include "engine/last_status.h"
#include "engine/validate.h"
#include "hierarchy/builders.h"
#include "transport/commands.h"

using namespace vexo::profile;
using vexo::adapter::child_group;
using vexo::adapter::FirmwareBuffer;
using vexo::adapter::read_prop;
using vexo::adapter::same_text;

namespace {

// Goes back as do_ConfigureQoS's own return value when the port is configured for vNIC1 or UFP, so
// a caller has to test for nonzero, not for 1.
constexpr u32 kQosRefused = 285;
// Tested and set in the byte at the layout's lld_at; a set bit reads "Disabled", a clear one
// "Enabled".
constexpr u8 kLldBit = 0x02;
constexpr u8 kByte2Change = 0x80;   // byte 2 bit 7: a link or LPVID write
constexpr u8 kVlanChange = 0x04;    // byte 3 bit 2
constexpr u8 kKeepState = 0x40;     // byte 3 bit 6
constexpr u8 kClearBits = 0x82;     // byte 3 bits 1 and 7
constexpr u8 kQosClear = 0x10;      // byte 3 bit 4
// These sit above the 12-bit outer VLAN id in the same 16-bit field, so a reader must mask them
// off, as read_channel does with 0xFFF.
constexpr u8 kOuterVlanMarks = 0xF0;  // byte 47 bits 4-7

// The four helpers below go through memcpy because a field can lie at any byte offset of the
// descriptor, where a cast pointer could be misaligned. Values are in the host's byte order.
void put16(u8* at, u16 v) { std::memcpy(at, &v, sizeof v); }
void put32(u8* at, u32 v) { std::memcpy(at, &v, sizeof v); }
u32 get32(const u8* at) {
  u32 v = 0;
  std::memcpy(&v, at, sizeof v);
  return v;
}
u16 get16(const u8* at) {
  u16 v = 0;
  std::memcpy(&v, at, sizeof v);
  return v;
}

// A number as the engine validated it (automatic base); none when the text
// is not wholly one.
std::optional<long> engine_number(const char* text) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 0);
  // Both tests are needed: "" and "N/A" stop at the first character, "12a" stops at the "a". Base
  // 0 reads "0x10" as 16 and "010" as 8.
  if (end == text || *end != 0) return std::nullopt;
  return v;
}

// Callers pass the current type to ask what runs now and the configured type to ask what the next
// boot brings; the two can differ until the reboot.
bool no_multichannel(const std::string& type) { return same_text(type, "N/A") || same_text(type, "None"); }
bool vnic1_or_ufp(const std::string& type) { return same_text(type, "vNIC1") || same_text(type, "UFP"); }

// The groups above a channel: its ChannelManagement, port group and controller.
struct ChannelPlace {
  hm_node* channel = nullptr;
  hm_node* management = nullptr;
  hm_node* port = nullptr;
  hm_node* controller = nullptr;
};
// All or nothing: once this returns a value, callers use the four pointers without testing them
// again.
std::optional<ChannelPlace> place_of(hm_node* channel) {
  ChannelPlace p;
  p.channel = channel;
  p.management = ancestor(channel, 1);
  p.port = ancestor(channel, 2);
  p.controller = ancestor(channel, 3);
  if (!p.management || !p.port || !p.controller) return std::nullopt;
  return p;
}

std::string prop_text(hm_node* group, const char* name, bool* ok) {
  char value[256] = {};
  // The flag is only ever cleared here, so a caller sets it to true once, reads several properties
  // and tests it after the last one.
  if (read_prop(group, name, value) != 0) *ok = false;
  return value;
}

// The start of every partial write of a channel's descriptor.
void prepare(u8* d, const ChannelLayout& layout, u16 pf, const McState& state) {
  // The caller passes a copy of the descriptor the NIC holds, so bytes not touched here or later
  // go back as they were read.
  d[0] = layout.desc_type;
  d[1] = kDescriptorBytes;
  set_pf_number(d, pf);
  d[3] &= static_cast<u8>(~kClearBits);
  // Set only while channels run now and no reboot is pending. With byte 3 read as 0x93, clearing
  // 0x82 gives 0x11; a running vNIC1 port with no pending reboot then sends 0x51, and one with
  // reboot "Yes" sends 0x11.
  if (!no_multichannel(state.current) && !same_text(state.reboot, "Yes")) d[3] |= kKeepState;
  else d[3] &= static_cast<u8>(~kKeepState);
}

// Sends a one-descriptor write: 0, or 1 with status 283 (or 16).
u32 send_descriptor(hm_node* controller, const u8* descriptor) {
  // Reads exactly kDescriptorBytes-style input prepared by the caller; a null address or a rebuilt
  // result returns 1 without setting a status here, while the other failures set one.
  std::optional<Address> a = controller_address(controller);
  if (!a) return 1;
  FirmwareBuffer<u8> request(kOneDescriptorWriteBytes);
  if (!request) return fail(Status::MemoryAllocationFailed);
  fill_one_descriptor_write(request.get(), descriptor);
  const CommandResult r = send(*a, ioctl_set_profile_config, request.get(), kOneDescriptorWriteBytes);
  if (r.rebuilt) return 1;
  if (r.status != 0) {
    pdebug(kBackend, 3, "%s:status of ioctl_set_profile_config = %d\n", "do_ConfigureQoS", r.status);
    return fail(Status::SetPortProtocolFailed);
  }
  return 0;
}

// Reads the number as decimal and falls back to 0 when the property can't be read, so the callers
// carry on with their write in that case.
u8 port_number_of(hm_node* port_group) {
  char text[256] = {};
  if (read_prop(port_group, "PortNumber", text) != 0) return 0;
  return static_cast<u8>(std::strtol(text, nullptr, 10));
}

// The channel's descriptor in the configuration of config_type, copied.
std::optional<std::array<u8, kDescriptorBytes>> channel_copy(hm_node* controller, const ChannelLayout& layout,
                                                             std::string_view function_number, u8 config) {
  // Each write starts from a fresh read, not from cached properties, so that a partial write
  // changes only the fields meant to change.
  std::optional<ProfileAnswer> answer = read_profile(controller, config, 0, false);
  if (!answer) return std::nullopt;
  const std::optional<std::span<const u8>> d = channel_descriptor(*answer, layout, function_number);
  if (!d) {
    pdebug(kBackend, 3, "%s:no descriptor of function %.*s\n", "channel_copy",
           static_cast<int>(function_number.size()), function_number.data());
    return std::nullopt;
  }
  // The span looks into the answer, which ends with this function, so the bytes are copied out
  // before returning. The caller then owns an array it can edit.
  std::array<u8, kDescriptorBytes> copy{};
  std::memcpy(copy.data(), d->data(), kDescriptorBytes);
  return copy;
}

// Reads one channel property from the chosen configuration into its cached value.
enum class Which { Link, Lpvid, MinBw, MaxBw, OuterVlan };

// First settles the cases that answer N/A, then picks the configuration to read, finds the
// channel's descriptor by Type and FunctionNumber, stores the field in the cached value and
// answers from that cache.
u32 read_channel(hm_node* property, char* buffer, Which which) {
  hm_node* channel = property->parent;
  const std::optional<ChannelPlace> p = place_of(channel);
  if (!p) return 1;
  McState s;
  if (port_mc_state(p->controller, p->port, s) != 0) return 1;
  if (which == Which::OuterVlan && !vnic1_or_ufp(s.configured))
    return answer_value(channel, property->name, "N/A", buffer);
  // No port VLAN id to configure: a UFP port, or one that runs no channels
  // after the next boot (a profile chosen for it may take them away while they
  // still run), where a write is refused. N/A, as the dump then skips it.
  if (which == Which::Lpvid && (same_text(s.configured, "UFP") || no_multichannel(s.configured)))
    return answer_value(channel, property->name, "N/A", buffer);
  // The saved configuration is the default. Link state and bandwidths move to the active one when
  // vNIC1 or UFP runs now; LPVID does so when vNIC1 is configured. A port running vNIC1 with N/A
  // configured therefore reads its link from the active configuration, while its LPVID was already
  // answered above.
  u8 config = CONFIG_SAVED;
  if ((which == Which::Link || which == Which::MinBw || which == Which::MaxBw) && vnic1_or_ufp(s.current))
    config = CONFIG_ACTIVE;
  if (which == Which::Lpvid && same_text(s.configured, "vNIC1")) config = CONFIG_ACTIVE;
  if (which == Which::OuterVlan) config = CONFIG_ACTIVE;
  // When the configuration can't be read, the bandwidths and the outer VLAN still put their last
  // cached value in the buffer, though the return value is 1 as for the others.
  const bool answers_anyway = which == Which::MinBw || which == Which::MaxBw || which == Which::OuterVlan;
  std::optional<ProfileAnswer> answer = read_profile(p->controller, config, 0, false);
  if (!answer) {
    if (answers_anyway) vexo::adapter::answer_cached(property, buffer);
    return 1;
  }
  bool ok = true;
  const std::string number = prop_text(channel, "FunctionNumber", &ok);
  const std::string type = prop_text(channel, "Type", &ok);
  const ChannelLayout* layout = channel_layout(type);
  // With an unknown type or no matching descriptor nothing is stored, and the value cached earlier
  // is what gets answered below.
  if (ok && layout) {
    if (const auto d = channel_descriptor(*answer, *layout, number)) {
      const u8* b = d->data();
      switch (which) {
        case Which::Link:
          set_prop_val(channel, property->name, "%s", (b[layout->lld_at] & kLldBit) ? "Disabled" : "Enabled");
          break;
        case Which::MinBw: set_prop_val(channel, property->name, "%u", get32(b + layout->bw_min_at)); break;
        case Which::MaxBw: set_prop_val(channel, property->name, "%u", get32(b + layout->bw_max_at)); break;
        case Which::Lpvid:
          if (layout->vlan) set_prop_val(channel, property->name, "%u", get16(b + offsetof(sli4_resc_desc_nic, vlan_id)));
          else set_prop_val(channel, property->name, "%s", "N/A");
          break;
        case Which::OuterVlan:
          // The mask drops the four mark bits that write_channel sets: a field of 0xF064 reads as
          // 0x064, which is 100.
          if (layout->vlan)
            set_prop_val(channel, property->name, "%u", get16(b + offsetof(sli4_resc_desc_nic, outer_vlan)) & 0xFFF);
          else set_prop_val(channel, property->name, "%s", "N/A");
          break;
      }
    }
  }
  vexo::adapter::answer_cached(property, buffer);
  return 0;
}

// Writes LogicalLinkState or LPVID of one channel.
u32 write_channel(hm_node* property, const char* value, bool lpvid) {
  hm_node* channel = property->parent;
  const std::optional<ChannelPlace> p = place_of(channel);
  if (!p) return 1;
  // The value it already has (a restore writes every value back): nothing to send.
  if (same_text(vexo::final_target(property)->u.prop->val, value)) return 0;
  McState s;
  if (port_mc_state(p->controller, p->port, s) != 0) return 1;
  if (lpvid && same_text(s.configured, "UFP")) return 1;
  if (no_multichannel(s.configured)) return fail(Status::ChannelParamUnsupported);
  std::optional<long> vlan;
  // The id is parsed before any descriptor is read. Unless vNIC1 runs now, ids below 2 are
  // refused: "1" gives LpvidOutOfRange, "0x10" passes as 16.
  if (lpvid) {
    vlan = engine_number(value);
    if (!vlan) return fail(Status::InvalidValue);
    if (*vlan < 2 && !same_text(s.current, "vNIC1")) return fail(Status::LpvidOutOfRange);
  }
  bool ok = true;
  const std::string number = prop_text(channel, "FunctionNumber", &ok);
  const std::string type = prop_text(channel, "Type", &ok);
  // The bandwidths are read for the LPVID case, which derives the link state from them; a failed
  // read refuses a link write too.
  const std::string min_bw = prop_text(channel, "MinBandWidth", &ok);
  const std::string max_bw = prop_text(channel, "MaxBandWidth", &ok);
  if (!ok) return 1;
  const ChannelLayout* layout = channel_layout(type);
  if (!layout) return 1;
  if (lpvid && !layout->vlan) return fail(Status::LpvidStorageUnsupported);
  // The choice follows the type running now, not the configured one, and the copy must come from
  // that configuration because its untouched bytes are sent back.
  const u8 config = same_text(s.current, "vNIC1") ? CONFIG_ACTIVE : CONFIG_SAVED;
  auto d = channel_copy(p->controller, *layout, number, config);
  if (!d) return 1;  // nothing to write over: send no zeroed descriptor
  u8* b = d->data();
  // FunctionNumber is hexadecimal text such as "0xa"; base 16 accepts the prefix and gives
  // function 10.
  prepare(b, *layout, static_cast<u16>(std::strtol(number.c_str(), nullptr, 16)), s);
  // Only layouts with a VLAN have these NIC fields; in another protocol's descriptor the same
  // offsets hold other data. The call comes before the edits below, so those have the last word on
  // the bytes they set.
  if (layout->vlan) {
    keep_nic_fields(b, port_number_of(p->port));
    b[offsetof(sli4_resc_desc_nic, outer_vlan) + 1] |= kOuterVlanMarks;
  }
  // Neither kind of write is meant to alter the bandwidths, so both fields carry the keep value
  // instead of a number; do_ConfigureQoS is the one that sends real ones.
  put32(b + layout->bw_min_at, kKeepU32);
  put32(b + layout->bw_max_at, kKeepU32);
  b[2] |= kByte2Change;
  if (!lpvid) {
    if (same_text(value, "Enabled")) b[layout->lld_at] &= static_cast<u8>(~kLldBit);
    else b[layout->lld_at] |= kLldBit;
    // The descriptor keeps its own VLAN id: the channel's LPVID may read N/A.
    if (layout->vlan) b[3] |= kVlanChange;
  } else {
    b[3] |= kVlanChange;
    put16(b + offsetof(sli4_resc_desc_nic, vlan_id), static_cast<u16>(*vlan));
    // An LPVID write also settles the link: "0" and "0" set the disabled bit, while "0" and "100"
    // clear it. The comparison is on text, so it relies on zero being stored as plain "0".
    if (min_bw == "0" && max_bw == "0") b[layout->lld_at] |= kLldBit;
    else b[layout->lld_at] &= static_cast<u8>(~kLldBit);
  }
  if (send_descriptor(p->controller, b) != 0) return 1;
  return set_prop_val(channel, property->name, "%s", value);
}

}  // namespace

namespace vexo::profile {

// Resets the status to Ok only if it is still this notice. An error set after the notice has
// another code and stays for the caller to see.
void drop_notice(Status notice) {
  u32 code = 0;
  char message[VEXO_MESSAGE_LEN] = {};
  vexo_get_last_status(&code, message);
  if (code == status_code(notice)) set_status(Status::Ok);
}

u32 write_channel_value(hm_node* property, const char* value, bool lpvid) {
  return write_channel(property, value, lpvid);
}

}  // namespace vexo::profile

extern "C" {

// Turns one descriptor into a Channel under the management group. Its bytes must reach
// kDescriptorBytes, which the caller checks, since the fields are read at fixed offsets without a
// length.
u32 VEXO_initialize_channels(u8 desc_type, const char* function_number, hm_node* management, const u8* d) {
  // RoCE gets no Channel of its own: it renames the NIC channel of the same function to
  // "NIC+RoCE". The NIC descriptor must have been handled first; with no match nothing changes and
  // the result is still 0.
  if (desc_type == DESC_ROCE) {
    vexo::adapter::for_each_instance(management, "Channel", [&](hm_node* channel) {
      char type[256] = {}, number[256] = {};
      read_prop(channel, "Type", type);
      read_prop(channel, "FunctionNumber", number);
      if (!same_text(type, "NIC") || !same_text(number, function_number)) return true;
      set_prop_val(channel, "Type", "%s", "NIC+RoCE");
      return false;
    });
    return 0;
  }
  // A descriptor type without a layout is skipped as success, so that it doesn't stop the walk
  // that called this.
  const ChannelLayout* layout = layout_of_descriptor(desc_type);
  if (!layout) return 0;
  hm_node* channel = initialize_Channel(management, nullptr, nullptr, nullptr);
  if (!channel) {
    pdebug(kBackend, 3, "Failed to initialize Channel group.\n");
    return 1;
  }
  const u8* mac = d + layout->mac_at;
  set_prop_val(channel, "FunctionNumber", "%s", function_number);
  set_prop_val(channel, "Type", "%s", layout->type);
  set_prop_val(channel, "LogicalLinkState", "%s", (d[layout->lld_at] & kLldBit) ? "Disabled" : "Enabled");
  set_prop_val(channel, "MACAddress", "%02x-%02x-%02x-%02x-%02x-%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
  set_prop_val(channel, "MinBandWidth", "%d", static_cast<int>(get32(d + layout->bw_min_at)));
  set_prop_val(channel, "MaxBandWidth", "%d", static_cast<int>(get32(d + layout->bw_max_at)));
  if (layout->vlan) set_prop_val(channel, "LPVID", "%d", get16(d + offsetof(sli4_resc_desc_nic, vlan_id)));
  else set_prop_val(channel, "LPVID", "%s", "N/A");
  return 0;
}

// Adds to the port group's Channels without removing earlier ones, so callers purge them first;
// otherwise a second call would leave each channel twice.
u32 VEXO_get_multi_channels_info(u32 port_number, hm_node* port_group) {
  hm_node* controller = port_group ? port_group->parent : nullptr;
  if (!controller) return 1;
  const u32 type = get_sw_type(controller);
  if (type == SW_TYPE_LOOKUP_FAILED) return 1;
  // This type gets no Channels and that counts as success, which keeps a refresh over the ports
  // going.
  if (type == SW_TYPE_VELKOR) return 0;
  hm_node* management = vexo::adapter::child_group_near_end(port_group, "ChannelManagement");
  const std::optional<Address> a = controller_address(controller);
  if (!management || !a) return 1;
  bool rebuilt = false;
  std::optional<ProfileAnswer> answer = read_profile_at(*a, CONFIG_SAVED, 0, false, &rebuilt);
  if (!answer) return 1;
  bool enabled = false;
  u8 link = 0;
  u32 result = 0;
  // The walk depends on descriptor order, as two values carry over from one to the next. A PCIe
  // descriptor with pf_state 1 turns `enabled` on until the next PCIe one, and a NIC, iSCSI or
  // FCoE descriptor sets `link`, which a following RoCE one reuses. So PCIe (1), NIC on the port's
  // link, RoCE builds one "NIC+RoCE" channel, and a NIC after PCIe (0) is skipped.
  walk_resources(answer->view(), [&](const Descriptor& d) {
    sli4_resc_desc_pcie pcie{};
    if (d.type == DESC_PCIE && d.as(pcie)) {
      enabled = pcie.pf_state == 1;
      return true;
    }
    const bool protocol = d.type == DESC_NIC || d.type == DESC_ISCSI || d.type == DESC_FCOE;
    if (!protocol && d.type != DESC_ROCE) return true;
    // Checked before the link or any other field is taken from the bytes; a shorter descriptor
    // ends the walk and the channels built so far stay.
    if (d.bytes.size() < kDescriptorBytes) return false;
    if (protocol && enabled) {
      const u8* mac = nullptr;
      protocol_link(d, link, mac);
    }
    if (!enabled || d.vf_template() || link != port_number) return true;
    char number[16];
    // This text is the key that later reads and writes use to find the descriptor again, and what
    // a RoCE descriptor is matched on.
    std::snprintf(number, sizeof number, "0x%x", pf_number(d));
    result = VEXO_initialize_channels(d.type, number, management, d.bytes.data());
    return result == 0;
  });
  return result;
}

u32 group_Stoneweaver_PortDiscoveryAndConfiguration_ChannelManagement(hm_node* group) {
  hm_node* port = group ? group->parent : nullptr;
  char text[256] = {};
  if (!port || read_prop(port, "PortNumber", text) != 0) return 1;
  const u32 number = static_cast<u32>(std::strtoul(text, nullptr, 10));
  pdebug(kBackend, 5, "%s:port number is %d\n", "group_Stoneweaver_PortDiscoveryAndConfiguration_ChannelManagement",
         number);
  // The old Channels go first, so that a repeated discovery replaces them. Pointers to them are no
  // longer valid after this. The build's result isn't passed on: the group answers 0 even when it
  // ends up with no Channels.
  purge_nodes_within(group, "Channel");
  VEXO_get_multi_channels_info(number, port);
  return 0;
}

// Each output buffer must hold 256 bytes. All three are filled even when the state can't be read,
// so the return value tells whether they mean anything.
u32 VEXO_get_tqr_mc_type(hm_node* controller, hm_node* port_group, char* current, char* configured, char* reboot) {
  McState s;
  const u32 r = port_mc_state(controller, port_group, s);
  std::snprintf(current, 256, "%s", s.current.c_str());
  std::snprintf(configured, 256, "%s", s.configured.c_str());
  std::snprintf(reboot, 256, "%s", s.reboot.c_str());
  return r;
}

// For a set, `buffer` holds the new value as input; for any other operation it receives the
// answer.
u32 handle_LogicalLinkState(hm_node* property, char* buffer, u32 op) {
  if (op == PROP_OP_SET) return write_channel(property, buffer, false);
  return read_channel(property, buffer, Which::Link);
}
u32 handle_LPVID(hm_node* property, char* buffer, u32 op) {
  if (op == PROP_OP_SET) return write_channel(property, buffer, true);
  return read_channel(property, buffer, Which::Lpvid);
}
u32 handle_MinBandWidth(hm_node* property, char* buffer, u32) { return read_channel(property, buffer, Which::MinBw); }
u32 handle_MaxBandWidth(hm_node* property, char* buffer, u32) { return read_channel(property, buffer, Which::MaxBw); }
u32 handle_channel_outer_vlan(hm_node* property, char* buffer, u32) {
  return read_channel(property, buffer, Which::OuterVlan);
}

// Takes the minimum in params[0] and the maximum in params[1], and refuses unusable values before
// touching the descriptor. Both cached bandwidths change together, after the write succeeded.
u32 do_ConfigureQoS(hm_node* channel, hm_node*, char params[6][256]) {
  const std::optional<ChannelPlace> p = place_of(channel);
  if (!p || !controller_address(p->controller)) return 1;
  McState s;
  if (port_mc_state(p->controller, p->port, s) != 0) return 1;
  pdebug(kBackend, 5, "%s:sw_type = %u\n", "do_ConfigureQoS", get_sw_type(p->controller));
  if (no_multichannel(s.configured)) return fail(Status::ChannelParamUnsupported);
  if (vnic1_or_ufp(s.configured)) {
    set_status(Status::QosOnDisabledLink);
    return kQosRefused;
  }
  const std::optional<long> min_bw = engine_number(params[0]);
  const std::optional<long> max_bw = engine_number(params[1]);
  if (!min_bw || !max_bw) return fail(Status::InvalidValue);
  // Equal values pass: 100 and 100 fix the bandwidth, while 200 and 100 are refused.
  if (*min_bw > *max_bw) return fail(Status::QosMinAboveMax);
  bool ok = true;
  const std::string number = prop_text(channel, "FunctionNumber", &ok);
  const std::string lpvid = prop_text(channel, "LPVID", &ok);
  const std::string type = prop_text(channel, "Type", &ok);
  const ChannelLayout* layout = ok ? channel_layout(type) : nullptr;
  if (!layout) return 1;
  // The saved configuration is the right source here, because a port configured for vNIC1 or UFP
  // was refused above.
  auto d = channel_copy(p->controller, *layout, number, CONFIG_SAVED);
  if (!d) return 1;  // nothing to write over: send no zeroed descriptor
  u8* b = d->data();
  prepare(b, *layout, static_cast<u16>(std::strtol(number.c_str(), nullptr, 16)), s);
  b[3] &= static_cast<u8>(~kQosClear);
  if (layout->vlan) {
    keep_nic_fields(b, port_number_of(p->port));
    // Byte 3 marks the VLAN as written, so the id field has to hold the id that is to stay; it is
    // refilled from the LPVID property when that is a number.
    b[3] |= kVlanChange;
    // An LPVID that reads N/A leaves the descriptor's own VLAN id.
    if (const std::optional<long> vlan = engine_number(lpvid.c_str()))
      put16(b + offsetof(sli4_resc_desc_nic, vlan_id), static_cast<u16>(*vlan));
  }
  put32(b + layout->bw_min_at, static_cast<u32>(*min_bw));
  put32(b + layout->bw_max_at, static_cast<u32>(*max_bw));
  if (send_descriptor(p->controller, b) != 0) return 1;
  set_prop_val(channel, "MinBandWidth", "%d", static_cast<int>(*min_bw));
  set_prop_val(channel, "MaxBandWidth", "%d", static_cast<int>(*max_bw));
  return 0;
}

// Checks the adapter and the type, sends one port descriptor, asks whether a reset is needed and
// rebuilds the Channels of every port. Here the group sits directly below the controller, unlike a
// port's ChannelManagement.
u32 do_ConfigureChannelManagement(hm_node* group, hm_node*, char params[6][256]) {
  hm_node* controller = group ? group->parent : nullptr;
  if (!controller) return 1;
  const u32 type = get_sw_type(controller);
  if (type == SW_TYPE_SW2 || type == SW_TYPE_VELKOR || type == SW_TYPE_TARQUEL)
    return fail(Status::MultiChannelNotOnAdapter);
  // Any text other than "Enabled" switches multichannel off, and then params[1] is neither checked
  // nor used.
  const bool enable = same_text(params[0], "Enabled");
  const std::string wanted = params[1];
  if (enable) {
    if (wanted.empty()) return fail(Status::ChannelTypeMissing);
    char supported[256] = {};
    const CommandResult r = send_call([&] { return read_prop(group, "SupportedMCTypes", supported); });
    if (!r.ok()) return 1;
    if (vexo_validate_list(wanted.c_str(), supported) != 0) return fail(Status::ChannelTypeNotSupported);
  }
  const std::optional<Address> a = controller_address(controller);
  if (!a) return 1;
  pdebug(kBackend, 5, "%s:domainid = %d sw_port_number = %d phba_port = %d chip = %d\n",
         "do_ConfigureChannelManagement", a->domain, a->index(), a->port, a->controller);
  FirmwareBuffer<u8> request(kOneDescriptorWriteBytes);
  if (!request) return fail(Status::MemoryAllocationFailed);
  // Zeroed, so only the type, the length and mc_type carry values. It is copied right behind the
  // request's header.
  sli4_resc_desc_port d{};
  d.h.desc_type = DESC_PORT;
  d.h.desc_len = kDescriptorBytes;
  d.mc_type = enable ? mc_type_code(wanted) : 1;
  pdebug(kBackend, 5, "%s:psli4_resc_desc_port->mc_type = %d\n", "do_ConfigureChannelManagement", d.mc_type);
  request.get()[4] = 1;
  std::memcpy(request.get() + sizeof(set_profile_config_header), &d, sizeof d);
  const CommandResult sent = send(*a, ioctl_set_profile_config, request.get(), kOneDescriptorWriteBytes);
  if (sent.rebuilt) return 1;
  if (sent.status != 0) return fail(Status::SetPortProtocolFailed);
  get_reset_params reset{};
  const CommandResult asked = send(*a, ioctl_get_reset_needed, &reset);
  if (asked.rebuilt) return 1;
  if (asked.status != 0) return fail(Status::ResetNeededFailed);
  pdebug(kBackend, 5, "%s:get_reset_params.response.change_status = %d\n", "do_ConfigureChannelManagement",
         reset.change_status);
  // Set before the refresh below, which can still fail; that is why the end of the function may
  // have to take the notice back.
  if (reset.change_status) set_status(Status::MultiChannelChanged);
  u32 result = 0;
  // The NIC already has the new setting here, so a failure only means that the tree is not fully
  // refreshed. The first port that fails ends the loop, and later ports keep their old Channels.
  vexo::adapter::for_each_instance(controller, "PortDiscoveryAndConfiguration", [&](hm_node* port) {
    char text[256] = {};
    hm_node* channels = child_group(port, "ChannelManagement");
    if (read_prop(port, "PortNumber", text) != 0 || !channels || purge_nodes_within(channels, "Channel") != 0 ||
        VEXO_get_multi_channels_info(static_cast<u32>(std::strtoul(text, nullptr, 10)), port) != 0) {
      result = 1;
      return false;
    }
    return true;
  });
  // Without this a return of 1 would come with a message that reports the change as done. A more
  // specific error set during the refresh is kept.
  if (result != 0) drop_notice(Status::MultiChannelChanged);
  return result;
}

}  // extern "C"
