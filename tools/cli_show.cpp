// show: the tree under a path. A group lists its properties with their values,
// its actions in the OEMVD form with their parameters, then its groups, each
// expanded while levels remain. A property or an action alone is shown with
// its rule and help text.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <string>

#include "engine/vexo.h"
#include "tools/cli.h"

namespace vexo::cli {

// Control characters of a value (a peer's name may hold any byte) are shown
// escaped, so that a value cannot drive the terminal.
std::string printable(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

namespace {

std::string range(int32_t min, int32_t max) { return std::to_string(min) + ".." + std::to_string(max); }

// The rule of a value as the listing shows it: "<0..7>", "<text, 3..16 chars>",
// "<Enabled|Disabled>". Lists and addresses carry no bounds.
std::string value_rule(uint32_t type, int32_t min, int32_t max, std::string_view valid_values) {
  switch (type) {
    case VALUE_INTEGER:
      return std::string("<") + range(min, max) + ">";
    case VALUE_IPADDR:
      return "<IP address>";
    case VALUE_SUBNETMASK:
      return "<subnet mask>";
    case VALUE_LIST: {
      if (valid_values.empty()) return "<\"\">";  // an empty list takes only the empty text
      std::string list(valid_values);
      for (char& c : list) c = c == ',' ? '|' : c;
      return "<" + list + ">";
    }
    case VALUE_STRING:
      return "<text, " + range(min, max) + " chars>";
    default:
      return "<any text>";
  }
}

std::string_view param_values(const hm_action_param& p) {
  return std::string_view(p.valid_values, strnlen(p.valid_values, VEXO_VALUE_LEN));
}

std::string param_brackets(const hm_action_param& p) { return value_rule(p.type, p.min, p.max, param_values(p)); }

// "OEMVDEnableLoggingOnAllModules TraceLevel=<0|1|4> [UARTMode=<Yes|No>]"
std::string action_line(uint32_t action) {
  std::string line = "OEMVD" + node_name(action);
  hm_param_info info{};
  if (VEXO_get_param_info(action, &info) != 0) return line;
  for (int32_t i = 0; i < info.param_count && i < VEXO_MAX_PARAMS; ++i) {
    const hm_action_param& p = info.params[i];
    std::string item = std::string(p.name) + "=" + param_brackets(p);
    line += ' ';
    line += p.required ? item : "[" + item + "]";
  }
  return line;
}

struct Value {
  bool ok = false;
  std::string text;  // the value, or the reason it could not be read
};

Value read_value(uint32_t group, uint32_t property) {
  char buffer[VEXO_VALUE_LEN] = {};
  if (VEXO_get_property_val(group, property, buffer, sizeof buffer) == 0) return {true, buffer};
  uint32_t code = 0;
  char message[VEXO_MESSAGE_LEN] = {};
  VEXO_get_last_status(&code, message);
  return {false, "status " + std::to_string(code) + (message[0] ? std::string(": ") + message : "")};
}

// A secret stays out of listings: the line says whether it is set, and get
// (or show) naming the property reads it.
std::string property_line(uint32_t group, uint32_t property, bool writable) {
  if (is_secret(property)) {
    const Value v = read_value(group, property);
    const std::string line = node_name(property) + " = " + (v.ok && v.text.empty() ? "(secret, not set)" : "(secret, set: get it by name)");
    return writable ? line + "  (writable)" : line;
  }
  Value v = read_value(group, property);
  std::string line = node_name(property) + " = " + (v.ok ? printable(v.text) : "? (" + printable(v.text) + ")");
  return writable ? line + "  (writable)" : line;
}

void print_indented(int depth, const std::string& text) { std::printf("%*s%s\n", depth * 2, "", text.c_str()); }

// The children of group, indented by depth; groups expand while levels > 1.
void show_group(uint32_t group, int depth, int levels) {
  const auto writable_list = children(group, CHILD_WRITABLE_PROPERTIES);
  const std::set<uint32_t> writable(writable_list.begin(), writable_list.end());
  for (uint32_t p : children(group, CHILD_PROPERTIES)) {
    if (interrupted()) return;
    print_indented(depth, property_line(group, p, writable.count(p)));
  }
  for (uint32_t a : children(group, CHILD_ACTIONS)) print_indented(depth, action_line(a));
  for (uint32_t g : children(group, CHILD_GROUPS)) {
    if (interrupted()) return;
    print_indented(depth, node_name(g) + "/");
    if (levels > 1) show_group(g, depth + 1, levels - 1);
  }
}

// "one of Enabled|Disabled (case ignored)", "text of 1..32 characters"
std::string rule_words(uint32_t type, int32_t min, int32_t max, std::string_view valid_values) {
  switch (type) {
    case VALUE_INTEGER:
      return "a number from " + std::to_string(min) + " to " + std::to_string(max);
    case VALUE_IPADDR:
      return "an IPv4 or IPv6 address";
    case VALUE_SUBNETMASK:
      return "a subnet mask";
    case VALUE_LIST: {
      const std::string rule = value_rule(type, min, max, valid_values);
      return "one of " + rule.substr(1, rule.size() - 2) + " (case ignored)";
    }
    case VALUE_STRING:
      return "text of " + range(min, max) + " characters";
    default:
      return "any text";
  }
}

// Optional parameters that the action's handler requires in some cases: the
// descriptors call them optional, the handler refuses the call without them.
struct RequiredWhen {
  std::string_view action;
  std::string_view param;
  std::string_view when;
};
constexpr RequiredWhen kRequiredWhen[] = {
    {"Beacon", "BeaconDuration", "BeaconState is Enabled"},
    {"Beacon", "StatusDuration", "BeaconState is Enabled"},
    {"ConfigureCHAP", "InitiatorCHAPName", "AuthenticationMethod is Mutual CHAP"},
    {"ConfigureCHAP", "InitiatorSecret", "AuthenticationMethod is Mutual CHAP"},
    {"SetNetworkBoot", "NetworkBootMethod", "NetworkBootState is Enabled"},
    {"ConfigureChannelManagement", "ChannelType", "ChannelState is Enabled"},
    {"SetPortSpeed", "Speed", "Mode is Force or Auto-Negotiate"},
    {"SetPortSpeed", "DACCableLength", "Mode is Force on an SFP_PLUS_10GB_TYPE port"},
    {"SelfTest", "TargetCable", "TestType is CrossTalk"},
};

// "optional", "required", or "optional; required when BeaconState is Enabled"
std::string requirement(const std::string& action, const hm_action_param& p) {
  if (p.required) return "required";
  for (const RequiredWhen& r : kRequiredWhen) {
    if (r.action == action && r.param == p.name) return "optional; required when " + std::string(r.when);
  }
  return "optional";
}

}  // namespace

std::string property_rule(const Node& node) {
  hm_node_description d{};
  if (VEXO_get_node_description(node.tag, &d) != 0) return "";
  return rule_words(d.type, d.min, d.max, valid_values(node.tag));
}

std::string param_rule(uint32_t action, std::string_view name) {
  hm_param_info info{};
  if (VEXO_get_param_info(action, &info) != 0) return "";
  for (int32_t i = 0; i < info.param_count && i < VEXO_MAX_PARAMS; ++i) {
    const hm_action_param& p = info.params[i];
    if (name == p.name) return rule_words(p.type, p.min, p.max, param_values(p));
  }
  return "";
}

namespace {

void show_property(const Node& node) {
  Value v = read_value(node.parent, node.tag);
  std::printf("%s = %s\n", node.path.c_str(), v.ok ? printable(v.text).c_str() : ("? (" + v.text + ")").c_str());
  hm_node_description d{};
  if (VEXO_get_node_description(node.tag, &d) != 0) return;
  const auto writable = children(node.parent, CHILD_WRITABLE_PROPERTIES);
  const bool rw = std::find(writable.begin(), writable.end(), node.tag) != writable.end();
  std::printf("  %s%s\n", rw ? "writable, " : "read-only, ", property_rule(node).c_str());
  if (rw && !has_handler(node.tag))
    std::printf("  (this build of the library has no handler for it: set writes nothing)\n");
  if (d.description[0]) std::printf("  %s\n", d.description);
}

void show_action(const Node& node) {
  std::printf("%s\n  %s\n", node.path.c_str(), action_line(node.tag).c_str());
  if (!has_handler(node.tag)) std::printf("  (not implemented: this build of the library has no handler for it)\n");
  hm_node_description d{};
  if (VEXO_get_node_description(node.tag, &d) == 0 && d.description[0]) std::printf("  %s\n", d.description);
  hm_param_info info{};
  if (VEXO_get_param_info(node.tag, &info) != 0) return;
  for (int32_t i = 0; i < info.param_count && i < VEXO_MAX_PARAMS; ++i) {
    const hm_action_param& p = info.params[i];
    std::printf("  %s (%s) %s: %s\n", p.name, requirement(node_name(node.tag), p).c_str(), param_brackets(p).c_str(),
                p.description);
  }
}

}  // namespace

namespace {

// show's words: the path and the levels to expand; nothing (after an error)
// when they are written wrongly.
struct ShowWords {
  std::string path = "/";
  int levels = 1;
};

std::optional<ShowWords> show_words(const Args& args) {
  ShowWords w;
  bool have_path = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-l" || a == "-level") {
      if (i + 1 == args.size()) {
        error("show: " + a + " needs a number of levels or \"all\"");
        return std::nullopt;
      }
      const std::string n = unquote(args[++i]);
      char* end = nullptr;
      const long v = std::strtol(n.c_str(), &end, 10);
      if (n == "all") {
        w.levels = 1 << 20;
      } else if (!n.empty() && *end == '\0' && v >= 1 && v <= 1000) {
        w.levels = static_cast<int>(v);
      } else {
        error("show: levels must be a number from 1 to 1000 or \"all\", not \"" + n + "\"");
        return std::nullopt;
      }
    } else if (!have_path && (a.empty() || a[0] != '-')) {
      w.path = unquote(a);
      have_path = true;
    } else {
      error("show: unexpected argument \"" + a + "\" (see show --help)");
      return std::nullopt;
    }
  }
  return w;
}

}  // namespace

Result check_show(const Args& args) { return show_words(args) ? kOk : kUsage; }

// show [PATH] [-l N|all]
Result run_show(const Args& args) {
  const ShowWords w = *show_words(args);
  auto node = resolve(w.path, 0);
  if (!node) return kFailed;
  if (node->kind != NODE_GROUP) return show_node(*node);
  std::printf("%s\n", node->path.c_str());
  show_group(node->tag, 1, w.levels);
  std::fflush(stdout);
  return kOk;
}

Result show_node(const Node& node) {
  if (node.kind == NODE_PROPERTY) {
    show_property(node);
  } else {
    show_action(node);
  }
  std::fflush(stdout);
  return kOk;
}

}  // namespace vexo::cli
