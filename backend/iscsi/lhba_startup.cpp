#include "backend/iscsi/lhba_startup.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "backend/adapter/addressing.h"
#include "backend/adapter/node_handle.h"
#include "backend/adapter/prop_util.h"
#include "backend/iscsi/firmware_targets.h"
#include "backend/iscsi/interface.h"
#include "backend/iscsi/ip_text.h"
#include "backend/iscsi/ipv6.h"
#include "backend/iscsi/isns.h"
#include "backend/iscsi/pending_calls.h"
#include "backend/iscsi/routes_arp.h"
#include "backend/iscsi/saved_files.h"
#include "backend/iscsi/sessions.h"
#include "backend/iscsi/targets.h"
#include "hierarchy/iscsi/builders.h"
#include "transport/commands.h"
#include "transport/device_nodes.h"
#include "ground/host_root.h"
#include "host/safe_file.h"
#include "transport/records/iscsi_login_records.h"

namespace {

using namespace vexo::iscsi;
using vexo::adapter::child_group;
using vexo::adapter::for_each_instance;
using vexo::adapter::instance_of;
using vexo::adapter::read_prop;
using vexo::adapter::same_text;

constexpr const char* kProhibited = "Prohibited";

// Fields 1-3 of a line (texts or views) against the key table, ignoring case.
template <class Fields>
bool key_matches(const Fields& fields, char keys[3][35]) {
  return fields.size() >= 3 && same_text(fields[0], keys[0]) && same_text(fields[1], keys[1]) &&
         same_text(fields[2], keys[2]);
}

std::string field(const std::vector<std::string>& f, size_t n) { return n <= f.size() ? f[n - 1] : std::string(); }

// Login option values (order of kLoginOptionNames) from a line's fields,
// views into them; the three parameters read "Prohibited" when empty.
template <class Fields>
LoginOptionTexts options_from(const Fields& f, SavedKind kind) {
  LoginOptionTexts v;
  for (size_t i = 0; i < 12; ++i) {
    const size_t n = login_option_field_at(kind, i);
    v[i] = n <= f.size() ? std::string_view(f[n - 1]) : std::string_view();
    if (i >= 9 && v[i].empty()) v[i] = kProhibited;
  }
  return v;
}

hm_node* find_target(hm_node* lhba, const std::string& name, bool& failed) {
  hm_node* found = nullptr;
  for_each_instance(lhba, "Target", [&](hm_node* t) {
    char value[256];
    if (read_prop(t, "TargetISCSIName", value) != 0) {
      failed = true;
      return false;
    }
    if (same_text(value, name)) found = t;
    return !found;
  });
  return found;
}

// A Session whose Connection, or a TargetPortal, goes to this address and port.
bool has_portal(hm_node* target, const std::string& address, const std::string& port) {
  bool found = false;
  for_each_instance(target, "TargetPortal", [&](hm_node* p) {
    char a[256], q[256];
    found = read_prop(p, "TargetIPAddress", a) == 0 && read_prop(p, "TargetPortNumber", q) == 0 &&
            same_text(a, address) && same_text(q, port);
    return !found;
  });
  for_each_instance(target, "Session", [&](hm_node* s) {
    hm_node* c = get_first_instance(s, "Connection");
    char a[256], q[256];
    found = found || (c && read_prop(c, "DestinationIPAddress", a) == 0 &&
                      read_prop(c, "DestinationPortNumber", q) == 0 && same_text(a, address) && same_text(q, port));
    return !found;
  });
  return found;
}

// A Static target made persistent by its AddTarget action, as a client makes one.
hm_node* add_static_target(hm_node* lhba, const std::string& name, const std::string& address,
                           const std::string& port) {
  hm_node* action = internal_get_node(lhba, "AddTarget", NODE_ACTION);
  if (!action) return nullptr;
  char params[6][256] = {};
  std::snprintf(params[0], sizeof params[0], "%s", name.c_str());
  std::snprintf(params[1], sizeof params[1], "%s", address.c_str());
  std::snprintf(params[2], sizeof params[2], "%s", port.c_str());
  std::snprintf(params[3], sizeof params[3], "False");
  return setup_target(lhba, name.c_str(), lhba, action, params, 0);
}

// "Stoneweaver%d", "iSCSIPhysicalHBA%d", "LogicalHBA0" (the display names).
void make_keys(hm_node* controller, hm_node* function, char keys[3][35]) {
  vexo::instance_display_name("Stoneweaver", instance_of(controller), keys[0]);
  vexo::instance_display_name("iSCSIPhysicalHBA", instance_of(function), keys[1]);
  vexo::instance_display_name("LogicalHBA", 0, keys[2]);
}

// The initiator login options of one start-up: intr_logopts.txt read once
// under its lock, and the default lines of the LogicalHBAs it lacks written
// together by one rewrite at the end, their values stored once written. The
// file and the tree end as a line appended per LogicalHBA would leave them.
class InitiatorLines {
 public:
  InitiatorLines() { load(); }
  ~InitiatorLines() { write(); }
  InitiatorLines(const InitiatorLines&) = delete;
  InitiatorLines& operator=(const InitiatorLines&) = delete;

  u32 set_options(hm_node* lhba, char keys[3][35]) {
    hm_node* options = child_group(lhba, "InitiatorLoginOptions");
    if (!options || !vexo::adapter::child_group_near_end(options, "Authentication")) return 1;
    if (!locked_) return 0;  // the builder's values stay
    if (const std::vector<std::string_view>* f = find(keys)) {
      store_login_options(options, options_from(*f, SavedKind::Initiator));
      return 0;
    }
    std::vector<std::string> defaults = {keys[0], keys[1], keys[2], "Yes", "Yes",      "None",     "None",     "None",
                                         "",      "",      "",      "",    kProhibited, kProhibited, kProhibited};
    const std::optional<std::string> line = join_fields(defaults);
    if (!line) return 0;
    defaults.erase(defaults.begin(), defaults.begin() + 3);
    std::vector<std::string> values(12);
    for (size_t i = 0; i < 12; ++i) values[i] = defaults[login_option_field_at(SavedKind::Initiator, i) - 4];
    Pending p{options, {}, *line, std::move(values)};
    std::memcpy(p.keys, keys, sizeof p.keys);
    pending_.push_back(std::move(p));
    return 0;
  }

  // The file is removed now: lines written before go with it.
  void remove() {
    write();
    vexo::host::remove_file(saved_file(SavedKind::Initiator).path);
    load();
  }

  // The pending lines, in their order, behind what the file holds now. A
  // LogicalHBA whose line another process wrote since the file was read (its
  // start-up at the same time) keeps that one line and takes its values.
  void write() {
    if (pending_.empty()) return;
    const SavedFileInfo& file = saved_file(SavedKind::Initiator);
    vexo::host::FileLock lock(file.path);
    std::vector<std::string> now;
    if (lock.held() && read_saved_lines(SavedKind::Initiator, now)) {
      std::string content;
      auto add = [&](const std::string& line) {
        content.append(line);
        if (line.empty() || line.back() != '\n') content.push_back('\n');
      };
      std::vector<std::vector<std::string>> held;
      held.reserve(now.size());
      for (const std::string& l : now) {
        add(l);
        held.push_back(split_fields(l));
      }
      std::vector<Pending*> added;
      for (Pending& p : pending_) {
        auto written = std::find_if(held.begin(), held.end(), [&](const auto& f) { return key_matches(f, p.keys); });
        if (written != held.end()) {
          store_login_options(p.options, options_from(*written, SavedKind::Initiator));
          continue;
        }
        add(p.line);
        added.push_back(&p);
      }
      if (!added.empty() && vexo::host::rewrite_file(file.path, content, kSavedFileMode, file.copy ? file.copy : ""))
        for (const Pending* p : added) store_login_options(p->options, p->values);
    } else if (lock.held()) {
      // A file that cannot be read whole is only appended to, a line at a time.
      for (const Pending& p : pending_)
        if (vexo::host::append_line(file.path, p.line, kSavedFileMode)) store_login_options(p.options, p.values);
    }
    pending_.clear();
  }

 private:
  struct Pending {
    hm_node* options;
    char keys[3][35];
    std::string line;
    std::vector<std::string> values;
  };

  void load() {
    vexo::host::FileLock lock(saved_file(SavedKind::Initiator).path);
    locked_ = lock.held();
    lines_.clear();
    readable_ = locked_ && read_saved_lines(SavedKind::Initiator, lines_);
    split_.clear();
    split_.resize(lines_.size());
    by_key_.clear();
    std::string key;
    for (size_t i = 0; i < lines_.size(); ++i) {
      key_of(lines_[i], key);
      by_key_[key].push_back(i);
    }
  }

  // A line's text up to its third comma (the key of three fields), in lower case.
  static void key_of(std::string_view line, std::string& key) {
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    size_t end = 0;
    for (int commas = 0; end < line.size(); ++end)
      if (line[end] == ',' && ++commas == 3) break;
    key.assign(line.substr(0, end));
    for (char& c : key)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  }

  // The first line whose first three fields read as the key; a line is split
  // (into views of the line) only once its text starts like the key, and then
  // once. The lines are found by their key's text, in the file's order.
  const std::vector<std::string_view>* find(char keys[3][35]) {
    if (!readable_) return nullptr;
    key_.assign(keys[0]).append(1, ',').append(keys[1]).append(1, ',').append(keys[2]);
    key_of(key_, lower_);
    auto candidates = by_key_.find(lower_);
    if (candidates == by_key_.end()) return nullptr;
    for (size_t i : candidates->second) {
      if (!matches_key_text(lines_[i], key_, true)) continue;
      if (split_[i].empty()) split_[i] = split_field_views(lines_[i]);
      if (key_matches(split_[i], keys)) return &split_[i];
    }
    return nullptr;
  }

  bool locked_ = false;
  bool readable_ = false;
  std::vector<std::string> lines_;  // held unchanged until the next load: split_ views them
  std::vector<std::vector<std::string_view>> split_;
  std::unordered_map<std::string, std::vector<size_t>> by_key_;
  std::string key_, lower_;  // a lookup's texts, kept for their room
  std::vector<Pending> pending_;
};

}  // namespace

extern "C" {

u32 VEXO_set_config_signature(u32 function_index, i32 controller_instance) {
  config_signature record;
  std::memset(&record, 0, sizeof record);
  record.signature = kOwnConfigSignature;
  vexo::adapter::CommandAddress a = iscsi_address(function_index, 0, 0);
  a.controller = controller_instance;
  return send(a, ioctl_set_config_sign, &record).status;
}

u32 VEXO_set_ini_loginopts_prop(hm_node* lhba, char keys[3][35]) {
  InitiatorLines file;
  const u32 r = file.set_options(lhba, keys);
  file.write();
  return r;
}

u32 VEXO_set_target_loginopts_prop(char keys[3][35], hm_node* lhba) {
  if (!lhba) return 1;
  // A target's values are those of its first static line, as every later
  // read and write takes them; a session line holds what a session logged in
  // with then, and gives the values only to a target without a static line.
  std::set<hm_node*> from_static_line;
  return rewrite_saved_file(SavedKind::Target, [&](const std::string& line, std::string&) {
    const std::vector<std::string> f = split_fields(line);
    if (!key_matches(f, keys)) return LineFate::Keep;
    const std::string name = field(f, 4), address = field(f, 5), port = field(f, 6);
    if (name.empty() || address.empty() || port.empty() || port == "0") return LineFate::Drop;
    bool failed = false;
    hm_node* target = find_target(lhba, name, failed);
    if (failed) return LineFate::Abandon;
    if (!target) {
      target = add_static_target(lhba, name, address, port);
      if (!target) return LineFate::Abandon;
    }
    hm_node* options = child_group(target, "TargetLoginOptions");
    if (!options || !child_group(options, "Authentication")) return LineFate::Abandon;
    if (!has_portal(target, address, port)) {
      setup_portal(target, address.c_str(), port.c_str(), "0", nullptr, nullptr, nullptr);
      const std::string type = field(f, 18);
      set_prop_val(target, "TargetType", "%s", type.empty() ? "Static" : type.c_str());
    }
    if (!from_static_line.count(target)) {
      store_login_options(options, options_from(f, SavedKind::Target));
      if (field(f, 7).empty()) from_static_line.insert(target);
    }
    return LineFate::Keep;
  });
}

u32 VEXO_set_stp_loginopts_prop(char keys[3][35], hm_node* lhba) {
  std::vector<std::string> lines;
  if (::access(vexo::host::host_path(saved_file(SavedKind::Portal).path).c_str(), F_OK) != 0) return 1;
  if (!read_saved_lines(SavedKind::Portal, lines)) return 1;
  for (const std::string& line : lines) {
    const std::vector<std::string> f = split_fields(line);
    if (!key_matches(f, keys)) continue;
    hm_node* discovery = child_group(lhba, "Discovery");
    hm_node* action = discovery ? internal_get_node(discovery, "AddSendTargetPortal", NODE_ACTION) : nullptr;
    if (!action) return 1;
    char params[6][256] = {};
    std::snprintf(params[0], sizeof params[0], "%s", field(f, 4).c_str());
    std::snprintf(params[1], sizeof params[1], "%s", field(f, 5).c_str());
    hm_node* portal = initialize_SendTargetPortal(discovery, discovery, action, params);
    hm_node* options = portal ? child_group(portal, "SendTargetPortalLoginOptions") : nullptr;
    if (!options || !child_group(options, "Authentication")) return 1;
    set_prop_val(portal, "IPAddress", "%s", field(f, 4).c_str());
    set_prop_val(portal, "PortNumber", "%ld", std::strtol(field(f, 5).c_str(), nullptr, 10));
    set_prop_val(portal, "PortMacAddress", "%s", field(f, 6).c_str());
    store_login_options(options, options_from(f, SavedKind::Portal));
  }
  return 0;
}

u32 setup_iscsi(hm_node* lhba, const char* enabled, hm_node*, hm_node*, char[6][256]) {
  hm_node* function = lhba ? lhba->parent : nullptr;
  if (!function || !function->parent || !function->u.group->handle) return 1;
  set_prop_val(lhba, "Enabled", "%s", enabled ? enabled : "True");
  hm_node* network = child_group(function, "Network");
  hm_node* tcpip = child_group(network, "TCPIPConfiguration");
  hm_node* nic = child_group(network, "NICConfiguration");
  if (!tcpip || !nic) return 1;
  char mac[256];
  if (const u32 r = read_prop(nic, "MACAddress", mac)) {
    pdebug(kBackend, 3, "%s:Failed to get iSCSI MACAddress.\n", "setup_iscsi");
    return r;
  }
  hm_node* ipv6 = vexo::adapter::child_group_near_end(tcpip, "IPv6Configuration");
  if (!ipv6) return 1;
  const u32 index = function->u.group->handle->function_index;
  const u8 domain = static_cast<u8>(instance_of(lhba));
  const u8 port = static_cast<u8>(get_phba_port_number(function));
  vexo::adapter::GroupWriter addresses(ipv6);
  for (u32 which = 0; which < 2; ++which) {
    char text[40] = {};
    VEXO_get_IPv6configuration_properties(index, domain, port, 48, text, which);
    addresses.text(which ? "InitiatorRoutableAddress2" : "InitiatorRoutableAddress1", *text ? text : kIpv6Zero);
  }
  // Every step runs; the first failure is the result, and then sessions and
  // LUNs are not read.
  u32 result = get_all_interfaces(index, port, domain, tcpip);
  const u32 routes = get_routeEntry_attribs(index, domain, port, tcpip);
  if (!result) result = routes;
  const u32 arp = get_Arp_Entry_attribs(index, domain, port, tcpip, nullptr, nullptr, nullptr);
  if (!result) result = arp;
  char scratch[6][256] = {};
  const u32 targets = get_all_targets(lhba, index, domain, port, 0, nullptr, nullptr, scratch);
  if (!result) result = targets;
  if (result) return result;
  std::memset(scratch, 0, sizeof scratch);
  get_all_sessions(lhba, index, domain, port, nullptr, nullptr, scratch);
  for_each_instance(lhba, "Target", [&](hm_node* target) {
    std::memset(scratch, 0, sizeof scratch);
    get_all_luns(target, domain, port, internal_get_node(target, "ReScanLUNS", NODE_ACTION), scratch, nullptr);
    return true;
  });
  return 0;
}

u32 VEXO_set_lhba_prop(void) {
  hm_node* first = get_first_instance(&ROOT, "Stoneweaver");
  if (!first) return 1;
  u32 result = 0;
  InitiatorLines initiator_file;
  // Whether the saved target and portal files exist, looked at once and again
  // only after this process wrote a saved file: each setter finds nothing to
  // do without its file.
  struct {
    uint64_t writes = ~uint64_t{0};
    bool targets = false, portals = false;
  } saved;
  auto look = [&] {
    if (saved.writes == vexo::host::writes_asked()) return;
    saved.writes = vexo::host::writes_asked();
    auto exists = [](SavedKind kind) {
      return ::access(vexo::host::host_path(saved_file(kind).path).c_str(), F_OK) == 0;
    };
    saved.targets = exists(SavedKind::Target);
    saved.portals = exists(SavedKind::Portal);
  };
  for_each_instance(&ROOT, "Stoneweaver", [&](hm_node* controller) {
    hm_node* head = get_first_instance(controller, "iSCSIPhysicalHBA");
    if (!head || !head->u.group->handle) {
      result = 1;
      return false;
    }
    const u32 head_index = head->u.group->handle->function_index;
    const i32 instance = instance_of(controller);
    config_signature signature;
    std::memset(&signature, 0, sizeof signature);
    vexo::adapter::CommandAddress a = iscsi_address(head_index, 0, 0);
    a.controller = instance;
    send(a, ioctl_get_config_sign, &signature);  // a failed read leaves 0
    if (signature.signature != kOwnConfigSignature) {
      pdebug(kBackend, 5, "%s:configuration signature %u: the saved initiator login options go.\n",
             "VEXO_set_lhba_prop", signature.signature);
      initiator_file.remove();
    }
    VEXO_set_config_signature(head_index, instance);
    for_each_instance(controller, "iSCSIPhysicalHBA", [&](hm_node* function) {
      hm_node* lhba = initialize_LogicalHBA(function, nullptr, nullptr, nullptr);
      if (!lhba || !function->u.group->handle) {
        result = 1;
        return false;
      }
      char keys[3][35];
      make_keys(controller, function, keys);
      initiator_file.set_options(lhba, keys);
      char vmhba[32] = {};
      if (ioctl_get_vmhba_name(function->u.group->handle->function_index, vmhba) == 0)
        set_prop_val(lhba, "IfName", "%.*s", static_cast<int>(sizeof vmhba), vmhba);
      if (setup_iscsi(lhba, "True", nullptr, nullptr, nullptr) != 0)
        pdebug(kBackend, 3, "%s:updating lhba properties failed.\n", "VEXO_set_lhba_prop");
      look();
      if (saved.targets) VEXO_set_target_loginopts_prop(keys, lhba);
      look();
      if (saved.portals) VEXO_set_stp_loginopts_prop(keys, lhba);
      if (hm_node* isns = child_group(function, "iSNS")) {
        char params[6][256] = {};
        get_all_isns(function, function->u.group->handle->function_index, 0,
                     static_cast<u8>(get_phba_port_number(function)), isns,
                     internal_get_node(isns, "ConfigureiSNSServer", NODE_ACTION), params);
      }
      return true;
    });
    return result == 0;
  });
  return result;
}

}  // extern "C"
