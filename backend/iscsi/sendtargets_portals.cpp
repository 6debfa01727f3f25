/*
 * Adds and deletes the SendTargetPortal instances of a Discovery group and keeps them in step with
 * the saved portal lines. The file decides: group_Discovery drops instances without a line and
 * builds instances for lines that have none. Adding therefore ends with writing the line and
 * undoes the instance if that fails, and deleting removes the line before the instance. A new
 * portal takes its MAC address from the NIC and its login options from the initiator, a reloaded
 * one takes both from its line.
 */
#include "backend/iscsi/sendtargets_portals.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "backend/adapter/addressing.h"
#include "backend/adapter/prop_util.h"
#include "backend/iscsi/enabled_check.h"
#include "backend/iscsi/ip_text.h"
#include "backend/iscsi/isid.h"
#include "backend/iscsi/saved_files.h"
#include "backend/iscsi/target_nodes.h"
#include "backend/iscsi/targets.h"
#include "engine/status_catalogue.h"
#include "hierarchy/iscsi/builders.h"

namespace {

using vexo::adapter::child_group;
using vexo::adapter::for_each_instance;
using vexo::adapter::same_text;
using vexo::iscsi::SavedKind;
using vexo::iscsi::text_of;

constexpr const char* kAddAction = "AddSendTargetPortal";

bool given(const char* slot) { return slot && slot[0] && slot[0] != VEXO_PARAM_ABSENT; }

// Sets the portal's own values and the twelve login options; 1 when one
// cannot be set.
u32 fill_portal(hm_node* portal, const std::string& address, const std::string& port, const std::string& mac,
                const std::vector<std::string>& options) {
  // The first failure stops the chain and leaves the values already set, which is why
  // do_AddSendTargetPortal deletes the portal on a 1.
  if (set_prop_val(portal, "IPAddress", "%s", address.c_str()) || set_prop_val(portal, "PortNumber", "%s", port.c_str()) ||
      set_prop_val(portal, "PortMacAddress", "%s", mac.c_str()))
    return 1;
  return vexo::iscsi::store_login_options(child_group(portal, "SendTargetPortalLoginOptions"), options);
}

// The fields of an stp_entry: key, address, port, MAC and the twelve options.
std::vector<std::string> portal_line(const std::string& key, const std::string& address, const std::string& port,
                                     const std::string& mac, const std::vector<std::string>& options) {
  // The key is split because join_fields refuses a comma inside a field. Three key fields,
  // address, port, MAC and twelve options make the 18 fields of a portal line.
  std::vector<std::string> f = vexo::iscsi::split_fields(key);
  f.push_back(address);
  f.push_back(port);
  f.push_back(mac);
  f.insert(f.end(), options.begin(), options.end());
  return f;
}

bool portal_of_line(const std::vector<std::string>& f, const std::vector<std::string>& key) {
  // Five fields are the least that let group_Discovery read the address at index 3 and the port at
  // index 4.
  if (f.size() < 5) return false;
  for (size_t i = 0; i < key.size(); ++i)
    if (!same_text(f[i], key[i])) return false;
  return true;
}

}  // namespace

extern "C" {

hm_node* get_selected_group_node(hm_node* parent, const char* kind, const char* instance) {
  if (!parent || !kind || !instance) return nullptr;
  const std::string name = std::string(kind) + instance;
  return internal_get_node(parent, name.c_str(), NODE_GROUP);
}

u32 do_AddSendTargetPortal(hm_node* discovery, hm_node* action, char params[6][256]) {
  if (!discovery || !params || !given(params[0]) || !given(params[1])) return 1;
  hm_node* lhba = discovery->parent;
  hm_node* function = lhba ? lhba->parent : nullptr;
  hm_node* controller = function ? function->parent : nullptr;
  // A controller implies the function and the LogicalHBA, so this one test covers the chain that
  // entry_key_of needs later.
  if (!controller) return 1;
  hm_node* nic = child_group(child_group(function, "Network"), "NICConfiguration");
  if (!nic || !internal_get_node(nic, "MACAddress", NODE_PROPERTY)) return 1;

  char address[256];
  // strnlen stops at 256, so a slot without a NUL is not read past its end.
  if (strnlen(params[0], sizeof address) > kIpv6TextMax) return vexo::fail(vexo::Status::IpInvalidValue);
  std::snprintf(address, sizeof address, "%s", params[0]);
  if (vexo::iscsi::is_ipv6_text(address) && validateIPv6Address(address) != 0)
    return vexo::fail(vexo::Status::IpInvalidValue);
  u8 octets[4];
  // The two validators report in opposite ways: validateIPv6Address returns 0 for a good address,
  // validateIPAddress a nonzero value.
  if (!vexo::iscsi::is_ipv6_text(address) && !validateIPAddress(address, octets, 0))
    return vexo::fail(vexo::Status::IpInvalidValue);
  const u32 type = get_sw_type(controller);
  if (type == SW_TYPE_LOOKUP_FAILED) return 1;
  if ((type == SW_TYPE_SW2 || type == SW_TYPE_SW3) && std::strlen(address) > kIpv4TextMax)
    return vexo::fail(vexo::Status::Ipv6TargetUnsupported);
  if (const u32 r = vexo::iscsi::check_enabled(lhba)) return r;

  // The port as the one decimal number it names: the line and the instance
  // must agree, or the deletion would never find the line.
  const std::optional<std::string> port = vexo::iscsi::decimal_port(params[1]);
  if (!port) return vexo::fail(vexo::Status::IpInvalidValue);
  bool failed = false, exists = false;
  // Returning false ends the walk, both when a portal cannot be read and on the first match, so
  // that the next portal cannot overwrite exists.
  for_each_instance(discovery, "SendTargetPortal", [&](hm_node* p) {
    std::string a, q;
    if (!text_of(p, "IPAddress", a) || !text_of(p, "PortNumber", q)) {
      failed = true;
      return false;
    }
    exists = a == address && q == *port;
    return !exists;
  });
  if (failed) return 1;
  if (exists || VEXO_check_for_duplicate_tgt(controller, function, lhba, nullptr, address, port->c_str(), 1, 0))
    return vexo::fail(vexo::Status::SendTargetPortalExists);

  std::string mac;
  std::vector<std::string> options;
  char cached_mac[256];
  if (!vexo::iscsi::cached_value(nic, "MACAddress", cached_mac)) return 1;
  mac = cached_mac;
  std::snprintf(params[0], 256, "%s", address);
  std::snprintf(params[1], 256, "%s", port->c_str());
  hm_node* portal = initialize_SendTargetPortal(discovery, discovery, action, params);
  if (!portal) return 1;
  hm_node* initiator = child_group(lhba, "InitiatorLoginOptions");
  // From the creation of the instance on, each failure must delete it again.
  if (!vexo::iscsi::read_login_options(initiator, options) || fill_portal(portal, address, *port, mac, options)) {
    delete_node(portal);
    return 1;
  }
  const std::string key = vexo::iscsi::entry_key_of(lhba);
  // Saving comes last, so only a fully filled portal gets a line. There is no line when a field is
  // unsafe, for example an option text with a comma in it.
  const std::optional<std::string> line = vexo::iscsi::join_fields(portal_line(key, address, *port, mac, options));
  // Only saved portals are used for discovery and the next refresh deletes an
  // unsaved one: a portal whose line cannot be written is not added.
  if (!line || vexo::iscsi::append_unless_present(
                   SavedKind::Portal, vexo::iscsi::key_text(key, {address, port->c_str()}, vexo::iscsi::kNoQualifier),
                   *line) != 0) {
    pdebug(kBackend, 3, "%s:the portal's line could not be saved.\n", "do_AddSendTargetPortal");
    delete_node(portal);
    return 1;
  }
  return 0;
}

u32 do_DeleteSendTargetPortal(hm_node* discovery, hm_node*, char params[6][256]) {
  if (!discovery || !params || !given(params[0])) return vexo::fail(vexo::Status::InvalidInstanceNumber);
  hm_node* portal = get_selected_group_node(discovery, "SendTargetPortal", params[0]);
  if (!portal) return vexo::fail(vexo::Status::InvalidInstanceNumber);
  std::string address, port;
  if (!text_of(portal, "IPAddress", address) || !text_of(portal, "PortNumber", port)) return 1;
  // The line goes first: if it cannot be removed the instance stays, while a line that outlived
  // its instance would bring the portal back at the next group_Discovery.
  if (VEXO_remove_entry_from_file(discovery->parent, nullptr, address.c_str(), port.c_str(), 0, 1) != 0) return 1;
  delete_node(portal);
  return 0;
}

// Reads the lines once and makes two passes: instances without a line are deleted, then lines
// without an instance are built. A portal that cannot be read gives 1; a node missing while
// building is logged and ends the load with 0, keeping the portals built so far.
u32 group_Discovery(hm_node* discovery) {
  if (!discovery || !discovery->parent) return 1;
  const std::vector<std::string> key = vexo::iscsi::split_fields(vexo::iscsi::entry_key_of(discovery->parent));
  std::vector<std::string> lines;
  if (!vexo::iscsi::read_saved_lines(SavedKind::Portal, lines)) lines.clear();

  std::vector<hm_node*> gone;
  bool failed = false;
  for_each_instance(discovery, "SendTargetPortal", [&](hm_node* p) {
    std::string a, q;
    if (!text_of(p, "IPAddress", a) || !text_of(p, "PortNumber", q)) {
      failed = true;
      return false;
    }
    bool saved = false;
    for (const std::string& line : lines) {
      const std::vector<std::string> f = vexo::iscsi::split_fields(line);
      saved = saved || (portal_of_line(f, key) && same_text(f[3], a) && same_text(f[4], q));
    }
    // Deletion waits until the walk is over, so no instance is removed under it and a read failure
    // leaves them all in place.
    if (!saved) gone.push_back(p);
    return true;
  });
  if (failed) return 1;
  for (hm_node* p : gone) delete_node(p);

  hm_node* action = internal_get_node(discovery, kAddAction, NODE_ACTION);
  for (const std::string& line : lines) {
    if (line.empty()) {
      pdebug(kBackend, 3, "%s:New line not found.\n", "group_Discovery");
      return 0;
    }
    std::vector<std::string> f = vexo::iscsi::split_fields(line);
    if (!portal_of_line(f, key) || check_for_stp_in_VEXO(discovery, f[3].c_str(), f[4].c_str())) continue;
    // A missing action matters only once a line needs a new instance.
    if (!action) {
      pdebug(kBackend, 3, "%s:Failed to get AddSendTargetPortal node.\n", "group_Discovery");
      return 0;
    }
    const std::optional<std::string> port = vexo::iscsi::decimal_port(f[4]);
    // A port that decimal_port rejects costs this line only; the later ones are still handled.
    if (!port) continue;
    // Brings the line to exactly 18 fields. A line with only the five that portal_of_line demands
    // gets empty texts for the rest, so f[5] and the options can be read below.
    f.resize(vexo::iscsi::saved_file(SavedKind::Portal).fields);
    for (size_t i = 15; i < 18; ++i)  // CHAPParam, HeaderParam, DataParam
      if (f[i].empty()) f[i] = "Prohibited";
    char params[6][256] = {};
    std::snprintf(params[0], 256, "%s", f[3].c_str());
    std::snprintf(params[1], 256, "%s", port->c_str());
    hm_node* portal = initialize_SendTargetPortal(discovery, discovery, action, params);
    if (!portal) {
      pdebug(kBackend, 3, "%s:Failed to get SendTargetPortal node.\n", "group_Discovery");
      return 0;
    }
    // Skips the key, address, port and MAC; the twelve fields left, indices 6 to 17, stand in the
    // order of kLoginOptionNames that store_login_options expects.
    const std::vector<std::string> options(f.begin() + 6, f.end());
    if (!child_group(portal, "SendTargetPortalLoginOptions")) {
      pdebug(kBackend, 3, "%s:Failed to get SendTarget LoginOptions node.\n", "group_Discovery");
      return 0;
    }
    if (fill_portal(portal, f[3], *port, f[5], options) != 0) {
      pdebug(kBackend, 3, "%s:Failed to get Authentication node.\n", "group_Discovery");
      return 0;
    }
  }
  return 0;
}

}  // extern "C"
