// Where a channel's values live in its protocol's resource descriptor, and
// the multichannel state of a port (what runs now, what runs after the next
// reboot, whether a reboot is pending) that every channel operation starts
// from.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "backend/config/profile_access.h"

namespace vexo::profile {

struct ChannelLayout {
  const char* type;  // the channel's Type text
  u8 desc_type;
  size_t lld_at;  // the byte whose bit 1 is lld
  size_t mac_at;
  size_t bw_min_at;
  size_t bw_max_at;
  bool vlan;  // LPVID and outer VLAN (NIC only)
};

// The layout of a channel Type ("NIC" and "NIC+RoCE" share one; case ignored).
const ChannelLayout* channel_layout(std::string_view type);
// The layout of a descriptor type (NIC, iSCSI, FCoE).
const ChannelLayout* layout_of_descriptor(u8 desc_type);

struct McState {
  std::string current;
  std::string configured;
  std::string reboot;
};

// The three texts for a port group of the controller: 0, or 1 when a group
// is missing or a read fails (then `rebuilt` may tell that the tree is new).
u32 port_mc_state(hm_node* controller, hm_node* port_group, McState& state);

// The 88 bytes of the descriptor of the channel's type whose pf_number reads
// "0x%x" as the function number text (case ignored); none when there is none.
std::optional<std::span<const u8>> channel_descriptor(const ProfileAnswer& answer, const ChannelLayout& layout,
                                                      std::string_view function_number);

}  // namespace vexo::profile
