// get, set and the OEMVD actions.
#include <strings.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "engine/vexo.h"
#include "tools/cli.h"

namespace vexo::cli {
namespace {

// Carries out get, set and the OEMVD actions from the words of a command line. The check functions
// only parse the words and answer kUsage for a bad form; run_set and run_action parse the same
// words again and use the result untested, so a check must have passed first. The run functions
// then resolve the path to a node and exchange values with the library in buffers of
// VEXO_VALUE_LEN bytes, the last one kept for the terminating null. A nonzero library result
// becomes an error, followed by the value's rule when a value check refused it.
constexpr size_t kMaxValue = VEXO_VALUE_LEN - 1;

// run_set and fill_slots copy size() + 1 bytes without a check of their own, so each value has to
// pass here first.
bool fits(const std::string& what, const std::string& value) {
  if (value.size() <= kMaxValue) return true;
  error(what + ": the value is longer than " + std::to_string(kMaxValue) + " characters");
  return false;
}

struct GivenParam {
  std::string name;
  std::string value;
};

void skip_blanks(std::string_view text, size_t& pos) {
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Name="value",Name=value,...: a quoted value may hold commas, blanks and
// \" or \\; an unquoted one ends at the next comma.
std::optional<std::vector<GivenParam>> parse_params(const std::string& what, std::string_view text) {
  std::vector<GivenParam> out;
  size_t pos = 0;
  skip_blanks(text, pos);
  while (pos < text.size()) {
    const size_t eq = text.find_first_of("=,", pos);
    // A comma found before any '=' means a name without a value: "A,B=1" stops at index 1. With
    // neither character left, eq is npos and substr takes the rest of the text.
    if (eq == std::string_view::npos || text[eq] != '=') {
      const std::string name(trim(text.substr(pos, eq - pos)));
      error(what + ": " +
            (name.empty() ? "an empty parameter (two commas in a row?)" : "parameter \"" + name + "\" has no value") +
            "; write Name=\"value\",Name=\"value\"");
      return std::nullopt;
    }
    GivenParam p{std::string(trim(text.substr(pos, eq - pos))), ""};
    pos = eq + 1;
    skip_blanks(text, pos);
    if (pos < text.size() && text[pos] == '"') {
      const size_t start = pos++;
      for (; pos < text.size() && text[pos] != '"'; ++pos) {
        // Steps over the escaped character, so \" does not end the value. A backslash in last
        // place is not stepped over, which keeps pos from passing text.size() and the test after
        // the loop exact.
        if (text[pos] == '\\' && pos + 1 < text.size()) ++pos;
      }
      if (pos == text.size()) {
        error(what + ": the value of " + p.name + " lacks its closing quote");
        return std::nullopt;
      }
      // Moves pos past the closing quote and hands unquote both quotes. In A="x,y",B=1 start is 2
      // and pos goes from 6 to 7, so five characters are taken.
      p.value = unquote(text.substr(start, ++pos - start));
      skip_blanks(text, pos);
      if (pos < text.size() && text[pos] != ',') {
        error(what + ": a comma must follow the quoted value of " + p.name);
        return std::nullopt;
      }
    } else {
      // The last value has no comma after it; min turns npos into the end of the text.
      const size_t end = std::min(text.find(',', pos), text.size());
      p.value = std::string(trim(text.substr(pos, end - pos)));
      // Left alone, a quote here would keep a later comma from ending the value.
      if (p.value.find('"') != std::string::npos) {
        error(what + ": the value of " + p.name + " holds a quote; quote the whole value: " + p.name +
              "=\"...\\\"...\"");
        return std::nullopt;
      }
      pos = end;
    }
    if (p.name.empty()) {
      error(what + ": a parameter has no name before its '='");
      return std::nullopt;
    }
    out.push_back(std::move(p));
    // One trailing comma is accepted, since "A=1," leaves nothing to parse. In "A=1,,B=2" the next
    // round starts on the second comma and reports an empty parameter.
    if (pos < text.size()) ++pos;  // the comma
    skip_blanks(text, pos);
  }
  return out;
}

// Fills the six slots in descriptor order; a parameter not given carries the
// absent-parameter marker. The names were checked apart (action_words): none
// is given twice.
bool fill_slots(const std::string& what, const hm_param_info& info, const std::vector<GivenParam>& given,
                char slots[VEXO_MAX_PARAMS][VEXO_VALUE_LEN]) {
  // Keeps the slot index below VEXO_MAX_PARAMS whatever count the descriptor holds.
  const int32_t count = std::clamp(info.param_count, 0, VEXO_MAX_PARAMS);
  for (int32_t i = 0; i < VEXO_MAX_PARAMS; ++i) {
    std::memset(slots[i], 0, VEXO_VALUE_LEN);
    slots[i][0] = VEXO_PARAM_ABSENT;
  }
  for (const GivenParam& p : given) {
    int32_t i = 0;
    while (i < count && strcasecmp(info.params[i].name, p.name.c_str()) != 0) ++i;
    if (i == count) {
      std::string names;
      for (int32_t j = 0; j < count; ++j) names += (j ? ", " : "") + std::string(info.params[j].name);
      error(what + ": no parameter \"" + p.name + "\" (" + (count ? "parameters: " + names : "it takes none") + ")");
      return false;
    }
    // The copy includes the null and starts on the marker, so even an empty value replaces it.
    std::memcpy(slots[i], p.value.c_str(), p.value.size() + 1);
  }
  return true;
}

// set's one word PATH=VALUE, taken apart.
struct SetWord {
  std::string path;
  std::string value;
};

std::optional<SetWord> set_word(const Args& args) {
  if (args.size() != 2) {
    error("set takes one PATH=VALUE, with no blanks around the '=' (quote a value that holds blanks)");
    return std::nullopt;
  }
  // Names hold no '=' or quotes, so the first '=' ends the path however the
  // word was quoted ("/X/Y=a b" or /X/Y="a b").
  const std::string word = unquote(args[1]);
  const size_t eq = word.find('=');
  if (eq == std::string::npos) {
    error("set: write PATH=VALUE, for example set /VEXODebugLevel=5");
    return std::nullopt;
  }
  // Later '=' signs stay in the value: /A=b=c gives the path /A and the value b=c. An empty value
  // is accepted here.
  SetWord w{word.substr(0, eq), word.substr(eq + 1)};
  if (!fits("set " + w.path, w.value)) return std::nullopt;
  return w;
}

// An action's words: OEMVD<Action> PATH [-OEMVDparams Name="value",...].
struct ActionWords {
  std::string verb;
  std::string path;
  std::vector<GivenParam> params;
};

std::optional<ActionWords> action_words(const Args& args) {
  ActionWords w{args[0], "", {}};
  // Five characters are the bare OEMVD prefix with no action name. Only the length is tested, not
  // the prefix itself. A leading '-' means an option stands where the path belongs.
  if (w.verb.size() == 5 || args.size() < 2 || args[1].empty() || args[1][0] == '-') {
    error(w.verb + ": write OEMVD<Action> PATH [-OEMVDparams Name=\"value\",...] (see OEMVD --help)");
    return std::nullopt;
  }
  std::string params_text;
  if (args.size() > 2) {
    if (strcasecmp(args[2].c_str(), "-OEMVDparams") != 0 || args.size() == 3) {
      error(w.verb + ": after the path comes -OEMVDparams Name=\"value\",...");
      return std::nullopt;
    }
    // Parameters that arrived as several words are joined again with one blank: "A=1," and "B=2"
    // become "A=1, B=2", and parse_params skips that blank.
    for (size_t i = 3; i < args.size(); ++i) params_text += (i > 3 ? " " : "") + args[i];
  }
  w.path = unquote(args[1]);
  // Without -OEMVDparams the text is empty, which yields an empty list and not an error.
  auto given = parse_params(w.verb + " " + w.path, params_text);
  if (!given) return std::nullopt;
  for (size_t i = 0; i < given->size(); ++i) {
    const GivenParam& p = (*given)[i];
    for (size_t j = 0; j < i; ++j) {
      // Compared without regard to case, as fill_slots looks names up; otherwise Mode=1,mode=2
      // would fill one slot twice and the later value would win.
      if (strcasecmp((*given)[j].name.c_str(), p.name.c_str()) == 0) {
        error(w.verb + ": " + p.name + " is given twice");
        return std::nullopt;
      }
    }
    if (!fits(w.verb + " " + p.name, p.value)) return std::nullopt;
  }
  w.params = std::move(*given);
  return w;
}

// After a refused value: the rule the value must follow, when the status is
// one of the value checks' (an invalid value, out of range, a wrong length,
// a missing parameter).
bool is_value_refusal(uint32_t code) { return code >= 6 && code <= 9; }

// Reads the status the library holds at this moment, so callers ask right after the failed call,
// before they report it.
uint32_t last_status_code(std::string* message = nullptr) {
  uint32_t code = 0;
  char text[VEXO_MESSAGE_LEN] = {};
  VEXO_get_last_status(&code, text);
  if (message) *message = text;
  return code;
}

}  // namespace

Result check_get(const Args& args) {
  if (args.size() == 2) return kOk;
  error("get takes one property path (see get --help)");
  return kUsage;
}

Result check_set(const Args& args) { return set_word(args) ? kOk : kUsage; }

Result check_action(const Args& args) { return action_words(args) ? kOk : kUsage; }

// get PATH
Result run_get(const Args& args) {
  auto node = resolve(unquote(args[1]), NODE_PROPERTY);
  if (!node) return kFailed;
  char buffer[VEXO_VALUE_LEN] = {};
  const uint32_t r = VEXO_get_property_val(node->parent, node->tag, buffer, sizeof buffer);
  if (r != 0) return library_error("get " + node->path, r);
  std::printf("%s\n", printable(buffer).c_str());
  std::fflush(stdout);
  return kOk;
}

// set PATH=VALUE
Result run_set(const Args& args) {
  const SetWord w = *set_word(args);
  auto node = resolve(w.path, NODE_PROPERTY);
  if (!node) return kFailed;
  char buffer[VEXO_VALUE_LEN] = {};
  std::memcpy(buffer, w.value.c_str(), w.value.size() + 1);
  const uint32_t r = VEXO_set_property_val(node->parent, node->tag, buffer, sizeof buffer);
  if (r != 0) {
    const bool refused = is_value_refusal(last_status_code());
    // 3 without a status: no handler took the value.
    library_error("set " + node->path, r,
                  r == 3 ? "this build of the library has no handler for this property, so nothing was written" : "");
    if (refused) note(node->path + " takes " + property_rule(*node));
    return kFailed;
  }
  library_notice("set " + node->path);
  return kOk;
}

// OEMVD<Action> PATH [-OEMVDparams Name="value",...]
Result run_action(const Args& args) {
  const ActionWords w = *action_words(args);
  // Drops the prefix: OEMVDSetProfileId looks up SetProfileId.
  auto node = resolve_action(w.path, std::string_view(w.verb).substr(5));
  if (!node) return kFailed;
  const std::string what = "OEMVD" + node_name(node->tag) + " " + node_path(node->parent);
  hm_param_info info{};
  if (VEXO_get_param_info(node->tag, &info) != 0) return library_error(what, 1);
  char slots[VEXO_MAX_PARAMS][VEXO_VALUE_LEN];
  // Parameter names can be checked only once the action is resolved, so this usage error comes
  // from the run and not from check_action.
  if (!fill_slots(what, info, w.params, slots)) return kUsage;

  // Being static, the array keeps its contents between calls; without the fill, tags of an earlier
  // action could be listed as created.
  static std::array<uint32_t, VEXO_MAX_NEW_TAGS> new_tags;
  new_tags.fill(0);
  const uint32_t r = VEXO_do_action(node->parent, node->tag, slots, new_tags.data());
  if (r != 0) {
    std::string message;
    const bool refused = is_value_refusal(last_status_code(&message));
    library_error(what, r,
                  has_handler(node->tag) ? ""
                                         : "not implemented: this build of the library has no handler for "
                                           "this action, so nothing was done");
    // The checks name the parameter in front of their text ("RAMMode: Invalid value.").
    const std::string param = message.substr(0, message.find(':'));
    // A message without a colon makes param the whole message; the size comparison then skips the
    // rule lookup.
    const std::string rule = refused && param.size() < message.size() ? param_rule(node->tag, param) : "";
    if (!rule.empty()) note(param + " takes " + rule);
    return kFailed;
  }
  library_notice(what);
  // The first zero ends the list, which relies on the array being cleared before the call.
  for (uint32_t tag : new_tags) {
    if (tag == 0) break;
    std::printf("created %s\n", node_path(tag).c_str());
  }
  std::fflush(stdout);
  return kOk;
}

}  // namespace vexo::cli
