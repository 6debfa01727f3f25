/*
 * Maps a channel's type text or descriptor type to a row of byte offsets, so that callers can
 * handle NIC, iSCSI and FCoE descriptors with the same code. The usual path is to pick a row, then
 * have channel_descriptor search a profile answer for the function's descriptor, then read at the
 * row's offsets. Separately, port_mc_state gathers a port's multichannel texts from the tree, from
 * different groups depending on the controller type. The table is constant and no other state is
 * kept between calls.
 */
#include "backend/config/channel_layout.h"

#include <cstddef>
#include <cstdio>

#include "backend/adapter/addressing.h"
#include "backend/adapter/prop_util.h"
#include "backend/config/descriptor_walk.h"

namespace vexo::profile {
namespace {

using vexo::adapter::child_group;
using vexo::adapter::read_prop;
using vexo::adapter::same_text;

// The NIC row must stay first, because channel_layout returns kLayouts[0] for "NIC+RoCE". Each
// offset must lie within the first kDescriptorBytes, as channel_descriptor hands out no more than
// that.
constexpr ChannelLayout kLayouts[] = {
    {"NIC", DESC_NIC, offsetof(sli4_resc_desc_nic, link_flags), offsetof(sli4_resc_desc_nic, mac),
     offsetof(sli4_resc_desc_nic, bw_min), offsetof(sli4_resc_desc_nic, bw_max), true},
    {"iSCSI", DESC_ISCSI, offsetof(sli4_resc_desc_iscsi, link_flags), offsetof(sli4_resc_desc_iscsi, mac),
     offsetof(sli4_resc_desc_iscsi, bw_min), offsetof(sli4_resc_desc_iscsi, bw_max), false},
    {"FCOE", DESC_FCOE, offsetof(sli4_resc_desc_fcoe, link_flags), offsetof(sli4_resc_desc_fcoe, mac),
     offsetof(sli4_resc_desc_fcoe, bw_min), offsetof(sli4_resc_desc_fcoe, bw_max), false},
};

// Reads a property of a group through its handler into text; 1 when either is missing.
u32 read_into(hm_node* group, const char* name, std::string& text) {
  // `text` is assigned only after a good read, so on failure it keeps what it held.
  char value[256] = {};
  if (!group || read_prop(group, name, value) != 0) return 1;
  text = value;
  return 0;
}

}  // namespace

// "NIC+RoCE" has no row of its own and is matched before the table. Any other unlisted text gives
// null, which callers have to test.
const ChannelLayout* channel_layout(std::string_view type) {
  if (same_text(type, "NIC+RoCE")) return &kLayouts[0];
  for (const ChannelLayout& l : kLayouts)
    if (same_text(type, l.type)) return &l;
  return nullptr;
}

const ChannelLayout* layout_of_descriptor(u8 desc_type) {
  for (const ChannelLayout& l : kLayouts)
    if (l.desc_type == desc_type) return &l;
  return nullptr;
}

// Clears `state` first, so nothing from an earlier call survives. Types other than SW3 and Tarquel
// return 0 with three empty texts, which means success does not promise a filled state.
u32 port_mc_state(hm_node* controller, hm_node* port_group, McState& state) {
  state = McState{};
  const u32 type = get_sw_type(controller);
  if (type == SW_TYPE_SW3) {
    hm_node* management = child_group(controller, "ChannelManagement");
    if (read_into(management, "CurrentManagementType", state.current) != 0 ||
        read_into(management, "ConfiguredManagementType", state.configured) != 0)
      return 1;
    // This type has no reboot property read for it; the text is fixed.
    state.reboot = "No";
    return 0;
  }
  if (type != SW_TYPE_TARQUEL) return 0;
  hm_node* profiles = child_group(controller, "ProfileManagement");
  hm_node* active = child_group(profiles, "ActiveProfile");
  hm_node* configured = child_group(profiles, "ConfiguredProfile");
  std::string number, interface;
  if (!active || !configured || read_into(port_group, "PortNumber", number) != 0 ||
      read_into(port_group, "InterfaceType", interface) != 0)
    return 1;
  char name[32];
  // The number is parsed and printed again so that it matches the group name: "1" and "01" both
  // give "Port1".
  std::snprintf(name, sizeof name, "Port%ld", std::strtol(number.c_str(), nullptr, 10));
  // With an "Unknown" interface the active group is not consulted and `current` stays empty, but
  // the call can still succeed.
  if (!same_text(interface, "Unknown") && read_into(child_group(active, name), "MCType", state.current) != 0) return 1;
  hm_node* configured_port = child_group(configured, name);
  if (!configured_port) return 1;
  // Both reads run before either result is checked, so one failure does not keep the other text
  // from being filled.
  const u32 a = read_into(configured_port, "MCType", state.configured);
  const u32 b = read_into(profiles, "RebootRequired", state.reboot);
  return a != 0 || b != 0 ? 1 : 0;
}

std::optional<std::span<const u8>> channel_descriptor(const ProfileAnswer& answer, const ChannelLayout& layout,
                                                      std::string_view function_number) {
  std::optional<std::span<const u8>> found;
  walk_resources(answer.view(), [&](const Descriptor& d) {
    // Shorter descriptors are skipped, since first() below requires at least kDescriptorBytes in
    // the span.
    if (d.type != layout.desc_type || d.bytes.size() < kDescriptorBytes) return true;
    char text[16];
    // The comparison is between texts, not numbers: function 10 becomes "0xa", which matches "0xA"
    // but not "10".
    std::snprintf(text, sizeof text, "0x%x", pf_number(d));
    if (!same_text(text, function_number)) return true;
    // The span points into `answer`, which must outlive it. Returning false ends the walk, so the
    // first match wins.
    found = d.bytes.first(kDescriptorBytes);
    return false;
  });
  return found;
}

}  // namespace vexo::profile
