// ActiveProfile and ConfiguredProfile: their profile ids from the firmware's
// active-profile record, a Port group per port descriptor of the active or
// saved configuration, and the functions of each port. The configured build
// also writes the controller's lines of the pending file.
#include <cstdio>
#include <optional>
#include <string>

#include "backend/adapter/command.h"
#include "backend/adapter/prop_util.h"
#include "backend/config/descriptor_walk.h"
#include "backend/config/pending_file.h"
#include "backend/config/profile_access.h"
#include "backend/config/profile_codes.h"
#include "backend/config/profile_loaders.h"
#include "hierarchy/builders.h"
#include "transport/commands.h"

using namespace vexo::profile;
using vexo::adapter::same_text;

namespace {

// A null address gives the all-zero text, which is also what PortWalk starts with.
std::string mac_text(const u8* mac) {
  if (!mac) return "00-00-00-00-00-00";
  char text[32];
  std::snprintf(text, sizeof text, "%02x-%02x-%02x-%02x-%02x-%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
  return text;
}

// Hexadecimal without padding, as pending_line writes it too: function 10 becomes "0xa".
std::string function_number(u16 pf) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", pf);
  return text;
}

// Reached only for types is_protocol accepts, so the default case stands for DESC_FCOE.
const char* protocol_of(u8 type) {
  switch (type) {
    case DESC_NIC:
      return "NIC";
    case DESC_ISCSI:
      return "iSCSI";
    default:
      return "FCoE";
  }
}

bool is_protocol(u8 type) { return type == DESC_NIC || type == DESC_ISCSI || type == DESC_FCOE; }

// The walk of one port's functions, active or configured.
struct PortWalk {
  hm_node* port = nullptr;
  // Only protocol descriptors on this link become functions of the port.
  u8 link = 0;
  u32 max_function = 0;  // active walk: stop past this function number (0: none)
  // The walk ends once this many functions are built; below 1 it does not start.
  u32 max_pf_count = 0;
  // Also decides the kind of walk: configured() is true when it is set, so it must be set before
  // run().
  PendingWriter* writer = nullptr;  // configured walk
  std::string prefix;

  // Working values.
  u8 pf_state = 0;
  // Taken, like pf_state, from the last PCIe descriptor and carried over to the functions that
  // follow it.
  std::string sriov = "N/A";
  // Link of the last protocol descriptor, whether or not it is this port's; a RoCE descriptor is
  // placed by it.
  u8 current_link = 0;
  // Address of the last function built from a protocol descriptor; a RoCE function built on its
  // own takes it over.
  std::string last_mac = mac_text(nullptr);
  u32 built = 0;
  u32 result = 0;

  bool configured() const { return writer != nullptr; }

  // A null result also sets the walk's result to 1; the callers then end the walk.
  hm_node* new_function() {
    hm_node* f = configured() ? initialize_ConfiguredProfile_Port_Function(port, nullptr, nullptr, nullptr)
                              : initialize_ActiveProfile_Port_Function(port, nullptr, nullptr, nullptr);
    if (!f) {
      pdebug(kBackend, 3, "%s:Failed to initialize Port Function.\n",
             configured() ? "VEXO_enum_cfg_profile_port_function" : "VEXO_enumerate_profile_port_function");
      result = 1;
    }
    return f;
  }

  void fill(hm_node* f, const char* protocol, u16 pf, const std::string& mac) {
    set_prop_val(f, "Protocol", "%s", protocol);
    set_prop_val(f, "FunctionNumber", "%s", function_number(pf).c_str());
    set_prop_val(f, "MACAddress", "%s", mac.c_str());
    if (!configured()) return;
    set_prop_val(f, "SRIOVState", "%s", sriov.c_str());
    set_prop_val(f, "State", "%s", pf_state == 1 ? "Enabled" : "Disabled");
  }

  // Returns true to go on, also for the descriptors it skips: those without a link, on another
  // link or for a VF template. current_link is set before the skip, so that a RoCE descriptor
  // after another port's function is passed over as well.
  bool protocol_descriptor(const Descriptor& d) {
    u8 l = 0;
    const u8* mac = nullptr;
    if (!protocol_link(d, l, mac)) return true;
    current_link = l;
    if (l != link || d.vf_template()) return true;
    hm_node* f = new_function();
    if (!f) return false;
    // An active function whose state is not 1 shows "None"; a configured one keeps its protocol
    // and tells the difference in its State property.
    const char* protocol = configured() || pf_state == 1 ? protocol_of(d.type) : "None";
    last_mac = mac_text(mac);
    fill(f, protocol, pf_number(d), last_mac);
    ++built;
    if (configured()) writer->add(pending_line(prefix, pf_number(d), protocol, sriov));
    return true;
  }

  // Places the descriptor by the link of the protocol descriptor before it. In a port without
  // functions it becomes a function of its own; otherwise it is merged into the NIC function of
  // the same number, which does not raise the count in built.
  bool roce_descriptor(const Descriptor& d) {
    if (current_link != link || d.vf_template()) return true;
    const u16 pf = pf_number(d);
    if (!get_first_instance(port, "Function")) {
      hm_node* f = new_function();
      if (!f) return false;
      fill(f, configured() || pf_state == 1 ? "RoCE" : "None", pf, last_mac);
      ++built;
      return true;
    }
    const std::string number = function_number(pf);
    vexo::adapter::for_each_instance(port, "Function", [&](hm_node* f) {
      char protocol[256] = {}, fn[256] = {};
      vexo::adapter::read_prop(f, "Protocol", protocol);
      vexo::adapter::read_prop(f, "FunctionNumber", fn);
      if (!same_text(protocol, "NIC") || !same_text(fn, number)) return true;
      const char* merged = configured() || pf_state == 1 ? "NIC+RoCE" : "None";
      set_prop_val(f, "Protocol", "%s", merged);
      if (configured()) {
        char state[256] = {};
        vexo::adapter::read_prop(f, "SRIOVState", state);
        // protocol_descriptor has already added the NIC line, so the function now has both lines
        // in the order find_pending relies on.
        writer->add(pending_line(prefix, pf, "NIC+RoCE", state));
      }
      return false;
    });
    return true;
  }

  // Handles one descriptor; false ends the walk.
  bool step(const Descriptor& d) {
    if (d.type == DESC_PCIE) {
      sli4_resc_desc_pcie pcie{};
      if (d.as(pcie)) {
        pf_state = pcie.pf_state;
        // The state counts only while the change flag is set: then 0 is "Disabled", 1 "Enabled"
        // and 2, for example, "N/A". With the flag clear it is "N/A" whatever the state holds.
        if (pcie.change_flags & kSriovStateChg)
          sriov = pcie.sriov_state == 0 ? "Disabled" : pcie.sriov_state == 1 ? "Enabled" : "N/A";
        else
          sriov = "N/A";
      }
    }
    // The first descriptor past the limit ends the whole walk, not just its own turn: with a limit
    // of 7, function 8 stops it.
    if (!configured() && max_function != 0 && max_function < pf_number(d)) return false;
    bool go_on = true;
    if (is_protocol(d.type)) go_on = protocol_descriptor(d);
    if (d.type == DESC_ROCE) go_on = roce_descriptor(d);
    if (!go_on) return false;
    // Checked after the descriptor is handled, so with a limit of 4 the fourth function is still
    // built and the walk ends there.
    if (built >= max_pf_count) {
      pdebug(kBackend, 5, "%s:function count > max_pf_count.\n", "VEXO_enumerate_profile_port_function");
      return false;
    }
    return true;
  }

  u32 run(const ProfileAnswer& answer) {
    if (max_pf_count < 1) {
      pdebug(kBackend, 5, "%s:function count > max_pf_count.\n", "VEXO_enumerate_profile_port_function");
      return 0;
    }
    walk_resources(answer.view(), [this](const Descriptor& d) { return step(d); });
    return result;
  }
};

// The common path of both views: it finds the view's group, reads the profile ids, sets ProfileId
// and lets VEXO_get_port_profile build the ports. The configured view uses the next profile id
// with the saved configuration, the active view the active id with the active configuration.
u32 load_view(hm_node* controller, bool configured) {
  if (!controller || legacy_generation(controller)) return 1;
  const char* caller = configured ? "VEXO_get_configured_profiles" : "VEXO_get_active_profiles";
  hm_node* management = vexo::adapter::child_group(controller, "ProfileManagement");
  if (!management) {
    pdebug(kBackend, 3, "%s:Failed to get ProfileManagement Node.\n", caller);
    return 1;
  }
  hm_node* view = vexo::adapter::child_group(management, configured ? "ConfiguredProfile" : "ActiveProfile");
  if (!view) {
    pdebug(kBackend, 3, "%s:Failed to get active profile Node.\n", caller);
    return 1;
  }
  const std::optional<Address> a = controller_address(controller);
  if (!a) return 1;
  active_profile_record ids{};
  const CommandResult r = send(*a, ioctl_get_active_profile, &ids);
  // A rebuild may have removed the view's group, so nothing below may touch it.
  if (r.rebuilt) return 1;
  if (r.status != 0) return fail(Status::ActiveProfileFailed);
  const u16 id = configured ? ids.next_profile_id : ids.active_profile_id;
  set_prop_val(view, "ProfileId", "%d", id);
  u32 max_function = 0;
  if (!configured) {
    ari_settings ari{};
    const CommandResult got = send(*a, ioctl_get_ari_settings, &ari);
    if (got.rebuilt) return 1;
    // A failed read is no error here: the limit stays 0, which PortWalk takes as no limit.
    if (got.status == 0) max_function = ari.active_max_pf_id;
  }
  return VEXO_get_port_profile(controller, view, id, configured ? CONFIG_SAVED : CONFIG_ACTIVE, max_function);
}

}  // namespace

extern "C" {

u32 VEXO_get_active_profiles(hm_node* controller) { return load_view(controller, false); }
u32 VEXO_get_configured_profiles(hm_node* controller) { return load_view(controller, true); }

// Writes *max_pf_count only when the answer holds a port descriptor, so the caller has to set a
// starting value. The limits are shown as properties in the active view alone.
u32 VEXO_update_max_pf_count(hm_node* controller, hm_node* profile_group, hm_node* port, u32* max_pf_count) {
  std::optional<ProfileAnswer> limits = read_profile(controller, CONFIG_SAVED, 0, true);
  if (!limits) return 1;
  const bool active = profile_group && same_text(profile_group->name, "ActiveProfile");
  // The answer is not matched to the port: the last port descriptor's values stand.
  walk_resources(limits->view(), [&](const Descriptor& d) {
    sli4_resc_desc_port p{};
    if (d.type != DESC_PORT || !d.as(p)) return true;
    if (active) {
      // Only the low twelve bits are the count: 0x3010 gives 16.
      set_prop_val(port, "MaxStoragePFCount", "%d", p.max_storage_pf_count & 0xFFF);
      set_prop_val(port, "MaxNICPFCount", "%d", p.max_nic_pf_count & 0xFFF);
      set_prop_val(port, "MaxRoCEPFCount", "%d", p.max_roce_pf_count & 0xFFF);
      set_prop_val(port, "MaxiSCSIPFCount", "%d", p.max_iscsi_pf_count & 0xFFF);
      set_prop_val(port, "MaxFCoEPFCount", "%d", p.max_fcoe_pf_count & 0xFFF);
    }
    *max_pf_count = p.max_pf_count & 0xFFF;
    return true;
  });
  return 0;
}

// Builds a Port group for each port descriptor, then reads the profile again for each port and
// walks that answer for its functions. In the configured view the controller's old pending lines
// go first and the new ones are committed at the end.
u32 VEXO_get_port_profile(hm_node* controller, hm_node* profile_group, u32 profile_id, u8 type, u32 max_function) {
  if (!controller || !profile_group) return 1;
  const bool configured = same_text(profile_group->name, "ConfiguredProfile");
  std::optional<PendingWriter> writer;
  std::optional<PendingKey> key;
  if (configured) {
    key = pending_key(controller);
    if (!key) return 1;
    writer.emplace(*key);
    writer->begin();
  }
  // The reads below may rebuild the tree; a changed generation means that profile_group and the
  // ports can no longer be used.
  const u32 generation = vexo::tree_generation;
  std::optional<ProfileAnswer> answer = read_profile(controller, type, static_cast<u8>(profile_id), false);
  if (!answer) return 1;
  u32 result = 0;
  // Turns false when the limits cannot be read or the tree was rebuilt, and that bars the commit.
  // A port that cannot be built only sets result, and the lines collected so far are still
  // committed.
  bool whole = true;
  // Lives across the ports: one whose type has no name gets no MCType, and its lines carry the
  // last name found.
  std::string kept_name;
  walk_resources(answer->view(), [&](const Descriptor& d) {
    sli4_resc_desc_port desc{};
    if (d.type != DESC_PORT || !d.as(desc)) return true;
    hm_node* port = configured ? initialize_ConfiguredProfile_Port(profile_group, nullptr, nullptr, nullptr)
                               : initialize_ActiveProfile_Port(profile_group, nullptr, nullptr, nullptr);
    if (!port) {
      pdebug(kBackend, 3, "%s:Failed to initialize port.\n", "VEXO_get_port_profile");
      result = 1;
      return false;
    }
    if (const char* name = mc_type_name(desc.mc_type)) {
      set_prop_val(port, "MCType", "%s", name);
      kept_name = name;
    }
    u32 max_pf_count = 0;
    if (VEXO_update_max_pf_count(controller, profile_group, port, &max_pf_count) != 0 ||
        vexo::tree_generation != generation) {
      whole = false;  // the groups built so far stay; the file keeps no line of this controller
      return false;
    }
    PortWalk walk;
    walk.port = port;
    // The low six bits are the link number: 0x41 gives link 1.
    walk.link = desc.link_number & 0x3F;
    walk.max_function = max_function;
    walk.max_pf_count = max_pf_count;
    if (configured) {
      walk.writer = &*writer;
      walk.prefix = pending_prefix(key->serial, key->bus, static_cast<int>(profile_id), kept_name);
      // Has to run before the walk adds lines, because add() looks for repeats only among the
      // lines marked here as earlier ports'.
      writer->next_port();
    }
    std::optional<ProfileAnswer> functions = read_profile(controller, type, static_cast<u8>(profile_id), false);
    if (vexo::tree_generation != generation) {
      whole = false;
      result = 1;
      return false;
    }
    // When this second read fails, the port stays without functions and the next ports are still
    // built.
    if (functions) walk.run(*functions);
    return true;
  });
  // Also covers a rebuild noticed while the limits were read, where result is still 0.
  if (vexo::tree_generation != generation) return 1;
  if (configured && whole) return writer->commit() ? result : 1;
  // Not whole with the tree unchanged means the limits could not be read; the groups built so far
  // then count as success.
  return whole ? result : 0;
}

}  // extern "C"

namespace vexo::profile {

// Purges the old Port groups first, since loading builds a new one for each descriptor. The load
// runs even after a failed purge, and either failure gives 1.
u32 reload_configured_profile(hm_node* controller) {
  hm_node* management = vexo::adapter::child_group(controller, "ProfileManagement");
  hm_node* configured = vexo::adapter::child_group(management, "ConfiguredProfile");
  if (!configured) return 1;
  const u32 purged = purge_nodes_within(configured, "Port");
  const u32 loaded = VEXO_get_configured_profiles(controller);
  return purged != 0 || loaded != 0 ? 1 : 0;
}

}  // namespace vexo::profile
