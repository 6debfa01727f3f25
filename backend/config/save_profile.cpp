// SaveProfile: the pending edits of the configured profile (profile id, each
// port's multichannel type, each function's protocol and SR-IOV state) become
// the firmware's saved configuration in one whole-profile write. Since that
// write replaces the channels' values too, each port's channels are rebuilt
// afterwards and their bandwidths, LPVIDs and logical links put back.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "backend/adapter/addressing.h"
#include "backend/adapter/command.h"
#include "backend/adapter/prop_util.h"
#include "backend/config/channel_layout.h"
#include "backend/config/descriptor_walk.h"
#include "backend/config/function_settings_handlers.h"
#include "backend/config/nic_attribute_handlers.h"
#include "backend/config/profile_codes.h"
#include "backend/config/profile_image.h"
#include "backend/config/profile_loaders.h"
#include "transport/commands.h"

using namespace vexo::profile;
using vexo::adapter::child_group;
using vexo::adapter::read_prop;
using vexo::adapter::same_text;

namespace {

// VEXO_save_mc_props gives this for a port without Channel groups; do_SaveProfile then leaves that
// port alone and goes on to the next.
constexpr u32 kNoChannels = 317;
// A do_ConfigureQoS result that ends the restoring of a port's channels without counting as a
// failure.
constexpr u32 kQosRefused = 285;
// A configured function with this protocol code is sent hidden, like one found in no configured
// port.
constexpr u8 kHiddenCode = 15;
constexpr u8 kAllVfsProfile = 24;  // every visible function offers SR-IOV
constexpr size_t kSavedPorts = 4;
// Port p owns the 16 records from p * 16 on, so port 2 starts at record 32 of the 64.
constexpr size_t kChannelsPerPort = 16;

struct ConfiguredFunction {
  u16 number = 0;
  u8 protocol = 0;
  u8 sriov = 0;
};

// A failed read clears *ok and a good one leaves it as it was, so several reads can share one flag
// that is checked once at the end.
std::string text_of(hm_node* group, const char* name, bool* ok) {
  char value[256] = {};
  if (!group || read_prop(group, name, value) != 0) *ok = false;
  return value;
}

// The configured lists and each port's configured multichannel code.
bool read_configured(hm_node* configured, std::vector<ConfiguredFunction>& functions, std::vector<u8>& mc) {
  // Without this check a profile with no Port would give empty lists, and do_SaveProfile would
  // then hide every function of the image.
  if (!get_first_instance(configured, "Port")) return false;
  bool ok = true;
  vexo::adapter::for_each_instance(configured, "Port", [&](hm_node* port) {
    mc.push_back(mc_type_code(text_of(port, "MCType", &ok)));
    if (!ok || !get_first_instance(port, "Function")) return ok = false;
    vexo::adapter::for_each_instance(port, "Function", [&](hm_node* f) {
      ConfiguredFunction c;
      c.protocol = pf_type_code(text_of(f, "Protocol", &ok));
      c.sriov = same_text(text_of(f, "SRIOVState", &ok), "Enabled") ? 1 : 0;
      // Read as hexadecimal with or without the prefix: "0x10" and "10" both give 16.
      c.number = static_cast<u16>(std::strtoul(text_of(f, "FunctionNumber", &ok).c_str(), nullptr, 16));
      // Functions beyond kMaxImageFunctions are not kept, but they are still read, so a failed
      // read among them fails the whole call.
      if (ok && functions.size() < kMaxImageFunctions) functions.push_back(c);
      return ok;
    });
    return ok;
  });
  return ok;
}

// Sends a port's flow control again with the multichannel type now
// configured for it (its Port group of the configured profile by PortNumber;
// none gives the plain write).
u32 reset_flow_control(hm_node* controller, hm_node* port) {
  char number[256] = {}, type[256] = {};
  if (read_prop(port, "PortNumber", number) == 0) {
    char name[300];
    std::snprintf(name, sizeof name, "Port%s", number);
    hm_node* configured = child_group(child_group(controller, "ProfileManagement"), "ConfiguredProfile");
    if (hm_node* configured_port = child_group(configured, name)) read_prop(configured_port, "MCType", type);
  }
  return VEXO_reset_flow_control_properties(port, type);
}

// The record stays in the image under its own pf_number, since leaving it out would shift the
// others; it just goes out with no state, no SR-IOV and no virtual functions.
void hide(sli4_resc_desc_pcie& d) {
  d.pf_state = 0;
  d.pf_type = 1;
  d.sriov_state = 0;
  d.number_vfs = 0;
}

}  // namespace

namespace vexo::profile {

// One channel's values, as SaveProfile keeps them across the rebuild.
struct SavedChannel {
  u32 bw_min = 0;
  u32 bw_max = 0;
  u16 lpvid = 0;
  u16 active_mc = 0;  // the port's active multichannel code (first record of a port)
  char type[32] = {};
  // Inverted against the property text: 0 for "Enabled", 1 for any other text.
  u32 lld = 0;
};
// The fields add up without padding: 4 + 4 + 2 + 2 + 32 + 4 = 48. A field that changes the size
// stops the build here.
static_assert(sizeof(SavedChannel) == 48);

}  // namespace vexo::profile

extern "C" {

// Fills the port's slice of the table from the channel nodes, which must still exist, so it runs
// before they are purged. *count is written only when the result is 0; without channels it returns
// kNoChannels, and 1 on other failures.
u32 VEXO_save_mc_props(hm_node* management, SavedChannel* table, u32 port_index, u32* count) {
  hm_node* port = ancestor(management, 1);
  hm_node* controller = ancestor(management, 2);
  hm_node* profiles = child_group(controller, "ProfileManagement");
  hm_node* active = child_group(profiles, "ActiveProfile");
  if (!port || !active || port_index >= kSavedPorts) return 1;
  SavedChannel* records = table + port_index * kChannelsPerPort;
  bool ok = true;
  const std::string interface = text_of(port, "InterfaceType", &ok);
  if (!ok) return 1;
  // A port of unknown interface type keeps active_mc at 0, as does one whose code comes out as 0.
  // VEXO_reset_mc_props tests only for 1, so such a port is not skipped on account of its active
  // type.
  if (!same_text(interface, "Unknown")) {
    char name[32];
    std::snprintf(name, sizeof name, "Port%u", port_index);
    hm_node* active_port = child_group(active, name);
    if (!active_port) return 1;
    const u8 code = mc_type_code(text_of(active_port, "MCType", &ok));
    if (ok && code) records[0].active_mc = code;
  }
  if (!get_first_instance(management, "Channel")) return kNoChannels;
  u32 n = 0;
  vexo::adapter::for_each_instance(management, "Channel", [&](hm_node* channel) {
    if (n >= kChannelsPerPort) return false;
    hm_node* c = channel;
    // Takes the text held in the property node itself, without read_prop; a missing property does
    // not fail the save.
    auto cached_text = [c](const char* name) {
      hm_node* p = vexo::final_target(internal_get_node(c, name, NODE_PROPERTY));
      return std::string(p ? p->u.prop->val : "");
    };
    SavedChannel& r = records[n++];
    r.bw_min = static_cast<u32>(std::strtoul(cached_text("MinBandWidth").c_str(), nullptr, 10));
    r.bw_max = static_cast<u32>(std::strtoul(cached_text("MaxBandWidth").c_str(), nullptr, 10));
    const std::string lpvid = cached_text("LPVID");
    // "N/A" is stored as 0, and VEXO_reset_mc_props does not send an LPVID of 0 to the channel.
    r.lpvid = same_text(lpvid, "N/A") ? 0 : static_cast<u16>(std::strtoul(lpvid.c_str(), nullptr, 10));
    r.lld = same_text(cached_text("LogicalLinkState"), "Enabled") ? 0 : 1;
    std::snprintf(r.type, sizeof r.type, "%s", cached_text("Type").c_str());
    return true;
  });
  *count = n;
  return 0;
}

// Pairs the rebuilt channels with the saved records by position, so it needs the same port_index
// and count that VEXO_save_mc_props worked with. configured_mc must have an entry for port_index.
u32 VEXO_reset_mc_props(hm_node* management, SavedChannel* table, u32 port_index, const u8* configured_mc,
                        u32 count) {
  if (port_index >= kSavedPorts) return 1;
  const SavedChannel* records = table + port_index * kChannelsPerPort;
  // Code 1 is a port without multichannel: if it had none before, or has none now, there are no
  // channel values to carry over.
  if (records[0].active_mc == 1 || configured_mc[port_index] == 1) return 0;
  if (!ancestor(management, 1) || !ancestor(management, 2) || !get_first_instance(management, "Channel")) return 1;
  u32 i = 0;
  u32 result = 0;
  vexo::adapter::for_each_instance(management, "Channel", [&](hm_node* channel) {
    char params[6][256] = {};
    // The new type may have more channels than the old one. With 4 saved and 8 rebuilt, the last 4
    // get a minimum and maximum of 0, and a refusal there does not stop the walk.
    if (i >= count) {
      std::snprintf(params[0], 256, "0");
      std::snprintf(params[1], 256, "0");
      do_ConfigureQoS(channel, channel, params);
      ++i;
      return true;
    }
    const SavedChannel& r = records[i++];
    std::snprintf(params[0], 256, "%d", static_cast<int>(r.bw_min));
    std::snprintf(params[1], 256, "%d", static_cast<int>(r.bw_max));
    const u32 qos = do_ConfigureQoS(channel, channel, params);
    if (qos != 0) {
      // Either way the remaining channels of the port are left as the rebuild made them; only the
      // reported result differs.
      result = qos == kQosRefused ? 0 : 1;
      return false;
    }
    char type[256] = {};
    if (read_prop(channel, "Type", type) != 0) {
      result = 1;
      return false;
    }
    // LPVID and link state belong to a NIC channel, so they return only where the channel at this
    // position has the same type as before. Otherwise the rebuilt values stay.
    if (same_text(type, std::string_view(r.type, strnlen(r.type, sizeof r.type))) &&
        std::string_view(type).find("NIC") != std::string_view::npos) {
      char text[16];
      std::snprintf(text, sizeof text, "%d", r.lpvid);
      hm_node* lpvid = vexo::final_target(internal_get_node(channel, "LPVID", NODE_PROPERTY));
      if (!lpvid) {
        result = 1;
        return false;
      }
      if (r.lpvid != 0) write_channel_value(lpvid, text, true);
      set_prop_val(channel, "LPVID", "%s", text);
      hm_node* link = vexo::final_target(internal_get_node(channel, "LogicalLinkState", NODE_PROPERTY));
      if (!link) {
        result = 1;
        return false;
      }
      const char* state = r.lld ? "Disabled" : "Enabled";
      write_channel_value(link, state, false);
      set_prop_val(channel, "LogicalLinkState", "%s", state);
    }
    return true;
  });
  return result;
}

// Runs on the group that holds ConfiguredProfile, with the controller as its parent. The steps
// are: build the image, write it, ask whether a reset is needed, load the configured profile
// again, then rebuild the channels port by port.
u32 do_SaveProfile(hm_node* group, hm_node*, char[6][256]) {
  hm_node* controller = group ? group->parent : nullptr;
  if (!controller) return 1;
  if (legacy_generation(controller)) return fail(Status::CommandNotOnAdapter);
  const std::optional<Address> a = controller_address(controller);
  if (!a) return 1;
  std::optional<SavedImage> image = read_saved_functions(*a);
  if (!image) return 1;
  std::optional<ProfileAnswer> active = read_profile_at(*a, CONFIG_ACTIVE, 0, false);
  if (!active) return 1;
  size_t k = 0;
  // The n-th PCIe descriptor of the active profile is matched with the n-th image entry. With
  // entries 0, 1, 2 and descriptors 0, 2, 1, entry 0 takes the active record, while 1 and 2 keep
  // their saved one with type 1 and state 0. The loop below then sets state and type from the
  // configured profile.
  walk_resources(active->view(), [&](const Descriptor& d) {
    if (d.type != DESC_PCIE) return true;
    if (k >= image->functions.size()) return false;
    SavedFunction& entry = image->functions[k++];
    if (pf_number(d) == entry.number) {
      d.as(entry.pcie);
    } else {
      entry.pcie.pf_type = 1;
      entry.pcie.pf_state = 0;
    }
    return true;
  });
  hm_node* configured = child_group(group, "ConfiguredProfile");
  if (!configured) return 1;
  std::vector<ConfiguredFunction> functions;
  std::vector<u8> mc;
  if (!read_configured(configured, functions, mc)) return 1;
  char id_text[256] = {};
  if (read_prop(configured, "ProfileId", id_text) != 0) return 1;
  const u8 profile_id = decimal_low_byte(id_text);
  for (SavedFunction& entry : image->functions) {
    sli4_resc_desc_pcie& d = entry.pcie;
    set_pf_number(reinterpret_cast<u8*>(&d), entry.number);
    // Only the configured functions: a function in no configured port is hidden.
    const ConfiguredFunction* found = nullptr;
    // If a number is configured twice, the first one counts.
    for (const ConfiguredFunction& c : functions)
      if (c.number == entry.number) {
        found = &c;
        break;
      }
    if (!found) {
      hide(d);
      continue;
    }
    d.pf_state = 1;
    d.pf_type = found->protocol;
    // Profile 24 overrides the edit: a function configured as Disabled still goes out with
    // sriov_state 1 and number_vfs 255.
    d.sriov_state = profile_id == kAllVfsProfile ? 1 : found->sriov;
    // Tested after the SR-IOV choice, so a function with the hidden code stays hidden even under
    // profile 24.
    if (found->protocol == kHiddenCode) hide(d);
    else d.number_vfs = d.sriov_state == 1 ? 255 : 0;
  }
  const CommandResult sent = send_whole_profile(*a, profile_id, image->functions, mc);
  // Tested before the status: after a rebuild no further node is read and no status is set.
  if (sent.rebuilt) return 1;
  if (sent.status != 0) {
    fail(Status::SaveProfileInvalid);
    reload_configured_profile(controller);
    return 1;
  }
  get_reset_params reset{};
  Address at_controller = *a;
  const CommandResult asked = send(at_controller, ioctl_get_reset_needed, &reset);
  if (asked.rebuilt) return 1;
  if (asked.status != 0) return fail(Status::ResetNeededFailed);
  // The notice is set only if the firmware reports a change, and before the remaining steps, which
  // is why each later failure has to take it back through failed().
  if (reset.change_status) set_status(Status::ConfigurationSaved);
  auto failed = [] {
    drop_notice(Status::ConfigurationSaved);
    return 1u;
  };
  // Has to come before the port walk, because reset_flow_control reads each port's MCType from the
  // configured groups.
  if (reload_configured_profile(controller) != 0) return failed();
  if (!get_first_instance(controller, "PortDiscoveryAndConfiguration")) return failed();
  std::vector<SavedChannel> table(kSavedPorts * kChannelsPerPort);
  // VEXO_reset_mc_props indexes this by port up to 3. Codes 1, 3 become 1, 3, 0, 0, and the added
  // 0 does not count as a port without multichannel.
  std::vector<u8> padded_mc = mc;
  if (padded_mc.size() < kSavedPorts) padded_mc.resize(kSavedPorts, 0);
  u32 result = 0;
  vexo::adapter::for_each_instance(controller, "PortDiscoveryAndConfiguration", [&](hm_node* port) {
    // The new multichannel type may change the port's flow-control command:
    // send the port's flow control again (a failure is only logged, and its
    // status does not stay).
    vexo::adapter::SavedStatus before;
    before.save();
    const CommandResult flow = send_call([&] { return reset_flow_control(controller, port); });
    if (flow.rebuilt) {
      result = 1;
      return false;
    }
    if (flow.status != 0)
      pdebug(kBackend, 3, "%s:VEXO_reset_flow_control_properties failed with status = %d\n", "do_SaveProfile",
             flow.status);
    before.restore();
    char number[256] = {};
    hm_node* management = child_group(port, "ChannelManagement");
    if (read_prop(port, "PortNumber", number) != 0 || !management) {
      result = 1;
      return false;
    }
    const u32 index = static_cast<u32>(vexo::adapter::instance_of(port));
    u32 count = 0;
    // The order is fixed: save the values, purge the channels that hold them, discover the new
    // channels, then put the values back.
    const u32 saved = VEXO_save_mc_props(management, table.data(), index, &count);
    if (saved == kNoChannels) return true;
    if (saved != 0 || purge_nodes_within(management, "Channel") != 0 ||
        VEXO_get_multi_channels_info(static_cast<u32>(std::strtoul(number, nullptr, 10)), port) != 0) {
      result = 1;
      return false;
    }
    // The result is not looked at: the profile is already written, and a channel value that cannot
    // be put back does not fail the command.
    VEXO_reset_mc_props(management, table.data(), index, padded_mc.data(), count);
    return true;
  });
  if (result != 0) return failed();
  return 0;
}

}  // extern "C"
