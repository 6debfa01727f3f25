// Replay of a hierarchy dump into a freshly built tree.
//
// A dump is outside input: every line goes through the client calls, so it can
// do no more than a client could. GROUP lines run their action through
// VEXO_do_action (parameters validated against the action's descriptors),
// PROPERTY lines go through VEXO_set_property_val (values validated; read-only
// properties and properties without handler are passed over), SYMLINK lines
// re-create the link as a persistent one. A GROUP line whose group the fresh
// tree already holds, made by the same action with the same parameters (the
// start-up makes some so), takes that group and runs nothing. A line that
// cannot be applied fails alone and the restore goes on; the result tells
// whether every line applied.
//
// Nothing but the restore makes links, so a dump can ask for any number of
// them, each chained to the one before: every later lookup then walks the
// chains of all the links it passes. A restore makes at most kLinksMax links,
// and none that reaches its group through more than kLinkHopsMax links.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/dump_text.h"
#include "engine/hm.h"
#include "engine/persist_params.h"
#include "engine/secret_marks.h"

namespace {

using Fields = std::vector<std::string>;

constexpr size_t kFirstBuffer = 250;
constexpr size_t kBufferMax = 250 * 1024;         // far above the longest line a dump writes
constexpr size_t kValueMax = VEXO_VALUE_LEN - 1;  // the longest field the dump writes: value, parameter, path
constexpr size_t kLinksMax = 1024;
constexpr size_t kLinkHopsMax = 8;
// Failed lines logged one by one; the rest are counted in one line at the end.
constexpr u32 kFailuresLogged = 64;

enum class Outcome { kApplied, kSkipped, kFailed, kRebuilt };

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool iequal(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string_view parent_of(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

std::string_view last_component(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string path_of(hm_node* n) {
  char text[VEXO_VALUE_LEN];
  return get_full_path(n, text) == 0 ? text : "";
}

// Whether a path component is the display name of an instance of base: the
// base name and the instance number (cut at 34 characters like every name).
bool names_instance_of(std::string_view component, const char* base) {
  const std::string_view b(base ? base : "");
  if (b.empty() || component.size() < b.size() || !iequal(component.substr(0, b.size()), b)) return false;
  const std::string_view digits = component.substr(b.size());
  if (digits.empty()) return component.size() == VEXO_NAME_LEN - 1;
  return digits.find_first_not_of("0123456789") == std::string_view::npos;
}

bool is_instance_group(const hm_node* n) { return n && n->kind == NODE_GROUP && n->u.group && n->u.group->dyninfo; }

// An action re-creates its instance with the lowest free number, which need
// not be the number the dump holds. Renames maps the dump's path of each such
// group to the path it has now, so the lines that follow reach it. A group that
// could not be re-created is lost: lines below it fail rather than land on
// another group that happens to carry its old number.
class Renames {
 public:
  // The path in the restored tree; none for a path at or below a lost group.
  std::optional<std::string> resolve(std::string_view path) const {
    if (map_.empty()) return std::string(path);
    const std::string key = lower(path);
    for (size_t end = key.size(); end > 0;) {
      auto it = map_.find(key.substr(0, end));
      if (it != map_.end()) {
        if (!it->second) return std::nullopt;
        return *it->second + std::string(path.substr(end));
      }
      const size_t slash = key.rfind('/', end - 1);
      if (slash == std::string::npos) break;
      end = slash;
    }
    return std::string(path);
  }

  void rename(std::string_view old_path, std::string now) { map_[lower(old_path)] = std::move(now); }
  void lose(std::string_view old_path) { map_[lower(old_path)] = std::nullopt; }

 private:
  std::unordered_map<std::string, std::optional<std::string>> map_;  // key: old path in lower case
};

class Restorer {
 public:
  Outcome apply(std::string_view line) {
    const std::string_view keyword = vexo::dump::first_field(line);
    size_t max_fields = 0;
    if (keyword == "GROUP")
      max_fields = 4 + VEXO_MAX_PARAMS;
    else if (keyword == "PROPERTY")
      max_fields = 3;
    else if (keyword == "SYMLINK")
      max_fields = 4;
    else
      return Outcome::kSkipped;  // not a line of the dump
    const std::optional<Fields> f = vexo::dump::split_fields(line);
    if (!f || f->size() > max_fields) return Outcome::kFailed;
    for (const std::string& field : *f)
      if (field.size() > kValueMax) return Outcome::kFailed;
    if (keyword == "GROUP") return group_line(*f);
    if (keyword == "PROPERTY") return property_line(*f);
    return symlink_line(*f);
  }

 private:
  static const std::string& field(const Fields& f, size_t i) {
    static const std::string empty;
    return i < f.size() ? f[i] : empty;
  }

  // GROUP|group|group the action ran on|action|parameters...
  Outcome group_line(const Fields& f) {
    const std::string& old_path = field(f, 1);
    Outcome outcome = Outcome::kFailed;
    hm_node* created = nullptr;
    const std::optional<std::string> on = renames_.resolve(field(f, 2));
    const std::optional<std::string> act = renames_.resolve(field(f, 3));
    hm_node* group = on ? internal_get_node_path(on->c_str(), NODE_GROUP) : nullptr;
    hm_node* action = act ? internal_get_node_path(act->c_str(), NODE_ACTION) : nullptr;
    char params[VEXO_MAX_PARAMS][VEXO_VALUE_LEN] = {};
    // Only an action of the group it ran on: that is how clients run the
    // actions that create groups, and a dump line may name nothing else.
    if (group && action && vexo::final_target(action)->parent != vexo::final_target(group)) action = nullptr;
    // One run of an action may make several groups the dump holds a line for
    // each (a discovery makes every target the server lists): the line of
    // such a group takes the group the earlier replay made, and the action
    // does not run again.
    if (group && action) created = claim_spare(action, old_path, f);
    if (!created && group && action) created = claim_standing(f, group, action);
    if (created) {
      outcome = Outcome::kApplied;
    } else if (group && action && fill_params(f, action, params)) {
      // The same road as a client's call, so the new instance groups are collected.
      std::vector<u32> new_tags(VEXO_MAX_NEW_TAGS, 0);
      const u32 generation = vexo::tree_generation;
      const u32 r = VEXO_do_action(group->tag, action->tag, params, new_tags.data());
      if (vexo::tree_generation != generation) return Outcome::kRebuilt;
      if (r == 0) {
        outcome = Outcome::kApplied;
        created = find_created(new_tags, old_path);
        keep_spares(new_tags, action, created);
      }
    }
    if (created) {
      taken_.insert(created->tag);
      renames_.rename(old_path, path_of(created));
    } else {
      // A static group stays where it is; an instance the action did not
      // create again is lost.
      const std::optional<std::string> now = renames_.resolve(old_path);
      hm_node* node = now ? vexo::final_target(internal_get_node_path(now->c_str(), 0)) : nullptr;
      if (!node || is_instance_group(node)) renames_.lose(old_path);
    }
    return outcome;
  }

  // The slots for VEXO_do_action. An empty field of an optional parameter was
  // not given when the action first ran: it goes in as not given again.
  static bool fill_params(const Fields& f, hm_node* action, char params[VEXO_MAX_PARAMS][VEXO_VALUE_LEN]) {
    const hm_node* t = vexo::final_target(action);
    const hm_action* object = t && t->kind == NODE_ACTION ? t->u.action : nullptr;
    for (i32 i = 0; i < VEXO_MAX_PARAMS; ++i) {
      const std::string& value = field(f, 4 + static_cast<size_t>(i));
      if (value.empty() && object && i < object->param_count && !object->params[i].required)
        params[i][0] = VEXO_PARAM_ABSENT;
      else
        memcpy(params[i], value.data(), value.size());
    }
    return true;
  }

  // The group among the action's new instance groups that stands for old_path:
  // an instance of the same kind, under the group its old parent is now.
  hm_node* find_created(const std::vector<u32>& tags, std::string_view old_path) const {
    const std::string_view component = last_component(old_path);
    const std::optional<std::string> parent = renames_.resolve(parent_of(old_path));
    hm_node* first = nullptr;
    for (size_t i = 0; i < tags.size() && tags[i] != 0; ++i) {
      hm_node* n = get_node(static_cast<i32>(tags[i]));
      if (!is_instance_group(n) || !names_instance_of(component, n->name)) continue;
      if (parent && iequal(parent_of(path_of(n)), *parent)) return n;
      if (!first) first = n;
    }
    return first;
  }

  // The other instance groups a replay of action made, for the lines after.
  void keep_spares(const std::vector<u32>& tags, const hm_node* action, const hm_node* created) {
    for (size_t i = 0; i < tags.size() && tags[i] != 0; ++i) {
      hm_node* n = get_node(static_cast<i32>(tags[i]));
      if (n != created && is_instance_group(n)) {
        spares_.push_back({action->tag, tags[i]});
        taken_.insert(tags[i]);
      }
    }
  }

  // Whether a group was created by action with the parameters of the line
  // (secret ones, which a dump leaves empty, are not compared). A replay may
  // make a group that names another action as its own: an added target's
  // replay reads back the session the firmware opened to it, created as by
  // the target's Login.
  static bool made_as(hm_node* n, hm_node* action, const Fields& f) {
    const hm_group* g = n && n->kind == NODE_GROUP ? n->u.group : nullptr;
    const hm_node* a = vexo::final_target(action);
    if (!g || !g->persist_action || vexo::final_target(g->persist_action) != a || !a || a->kind != NODE_ACTION ||
        !a->u.action)
      return false;
    for (i32 i = 0; i < a->u.action->param_count && i < VEXO_MAX_PARAMS; ++i) {
      if (vexo::is_secret_param(a, i)) continue;
      const char* held = vexo::persist_param(g, i);
      if (field(f, 4 + static_cast<size_t>(i)) != std::string_view(held, strnlen(held, VEXO_VALUE_LEN - 1)))
        return false;
    }
    return true;
  }

  // The group the line names when the fresh tree already holds it as the
  // action would make it: an instance at the line's path that this action made
  // on this group with these parameters (the GROUP line its dump would write),
  // and that no earlier line of this restore made or took. The start-up makes
  // some instances persistent as their action would (settings the adapter
  // keeps); running the action again would add the same setting a second time.
  hm_node* claim_standing(const Fields& f, hm_node* group, hm_node* action) {
    const std::optional<std::string> now = renames_.resolve(field(f, 1));
    hm_node* n = now ? internal_get_node_path(now->c_str(), NODE_GROUP) : nullptr;
    if (!is_instance_group(n) || taken_.count(n->tag) != 0) return nullptr;
    const hm_group* g = n->u.group;
    if (g->persistency_priority == 0 || !g->persist_parent) return nullptr;
    if (g->persist_parent != group && g->persist_parent != vexo::final_target(group)) return nullptr;
    const hm_node* made_by = vexo::final_target(action);
    const i32 count = made_by && made_by->kind == NODE_ACTION && made_by->u.action ? made_by->u.action->param_count : 0;
    if (f.size() > 4 + static_cast<size_t>(std::max(count, 0)) || !made_as(n, action, f)) return nullptr;
    return n;
  }

  // A group an earlier replay made that stands for old_path (as find_created
  // picks one): made by a replay of action, or made as this line's action
  // and parameters would make it. It is taken out of the spares; none when
  // there is none.
  hm_node* claim_spare(hm_node* action, std::string_view old_path, const Fields& f) {
    std::vector<u32> tags;
    for (const Spare& s : spares_)
      if (s.action == action->tag || made_as(get_node(static_cast<i32>(s.group)), action, f)) tags.push_back(s.group);
    if (tags.empty()) return nullptr;
    tags.push_back(0);
    hm_node* n = find_created(tags, old_path);
    if (!n) return nullptr;
    std::erase_if(spares_, [&](const Spare& s) { return s.group == n->tag; });
    return n;
  }

  // PROPERTY|property|value
  Outcome property_line(const Fields& f) {
    const std::optional<std::string> path = renames_.resolve(field(f, 1));
    hm_node* p = path ? internal_get_node_path(path->c_str(), NODE_PROPERTY) : nullptr;
    const hm_node* t = vexo::final_target(p);
    if (!p || !p->parent || !t || t->kind != NODE_PROPERTY || !t->u.prop) return Outcome::kFailed;
    if ((t->u.prop->flags & PROP_READONLY) != 0 || !t->u.prop->handler) return Outcome::kSkipped;
    const std::string& value = field(f, 2);
    char buffer[VEXO_VALUE_LEN] = {};
    memcpy(buffer, value.data(), value.size());
    // "N/A" stands where the adapter has no value: nothing to restore, unless
    // the property takes it as a value of its own. So does an empty value (a
    // read that answered nothing) and a placeholder the property shows now,
    // when its own rule refuses them ("0.0.0.0": no gateway).
    if (value == "N/A" || value.empty() || value == t->u.prop->val) {
      char copy[VEXO_VALUE_LEN];
      memcpy(copy, buffer, sizeof copy);
      const hm_prop* q = t->u.prop;
      if (vexo_validate(copy, q->valid_values, q->type, q->min, q->max) != 0) return Outcome::kSkipped;
    }
    const u32 generation = vexo::tree_generation;
    const u32 r = VEXO_set_property_val(p->parent->tag, p->tag, buffer, sizeof buffer);
    if (vexo::tree_generation != generation) return Outcome::kRebuilt;
    return r == 0 ? Outcome::kApplied : Outcome::kFailed;
  }

  // SYMLINK|name|parent|target
  Outcome symlink_line(const Fields& f) {
    const std::string& name = field(f, 1);
    if (name.empty() || name.find('/') != std::string::npos || links_ == kLinksMax) return Outcome::kFailed;
    const std::optional<std::string> on = renames_.resolve(field(f, 2));
    const std::optional<std::string> to = renames_.resolve(field(f, 3));
    hm_node* parent = on ? vexo::final_target(internal_get_node_path(on->c_str(), NODE_GROUP)) : nullptr;
    hm_node* target = to ? internal_get_node_path(to->c_str(), NODE_GROUP) : nullptr;
    if (!parent || parent->kind != NODE_GROUP || !parent->u.group || !target || hops_to_group(target) >= kLinkHopsMax)
      return Outcome::kFailed;
    // A link to the group itself or above it would make the tree a loop for
    // every client that walks it through links.
    if (encloses(vexo::final_target(target), parent)) return Outcome::kFailed;
    hm_node* link = create_link(parent, name.c_str(), target, nullptr, nullptr, nullptr);
    if (!link) return Outcome::kFailed;
    link->u.link->persistency_priority = persistency_priority++;  // so the next dump keeps it
    ++links_;
    return Outcome::kApplied;
  }

  // Whether group is node or one of its ancestors.
  static bool encloses(const hm_node* group, const hm_node* node) {
    for (const hm_node* n = node; n; n = n->parent) {
      if (n == group) return true;
      if (n == &ROOT) break;
    }
    return false;
  }

  // The number of links from node to the node they stand for (0 for no link),
  // counted up to kLinkHopsMax.
  static size_t hops_to_group(const hm_node* node) {
    size_t hops = 0;
    for (; node && node->kind == NODE_LINK && node->u.link && hops < kLinkHopsMax; node = node->u.link->target) ++hops;
    return hops;
  }

  struct Spare {
    u32 action;  // tag of the action whose replay made the group
    u32 group;
  };

  Renames renames_;
  std::vector<Spare> spares_;
  std::unordered_set<u32> taken_;  // groups an earlier line made or took
  size_t links_ = 0;
};

// The status of the first line that failed with one, kept for the caller.
struct FirstFailure {
  u32 code = 0;
  char message[VEXO_MESSAGE_LEN] = {};

  void note() {
    if (code != 0) return;
    vexo_get_last_status(&code, message);
  }
};

void skip_line(FILE* in) {
  for (int c = getc(in); c != EOF && c != '\n'; c = getc(in)) {
  }
}

int restoring = 0;  // restore_hm calls under way

class RestoreScope {
 public:
  RestoreScope() { ++restoring; }
  ~RestoreScope() { --restoring; }
  RestoreScope(const RestoreScope&) = delete;
  RestoreScope& operator=(const RestoreScope&) = delete;
};

}  // namespace

namespace vexo {
bool restore_in_progress() { return restoring > 0; }
}  // namespace vexo

namespace vexo::dump {

u32 restore(FILE* in, const std::function<void(u32 line)>& on_failed) {
  if (!in || !hm_find_hierarchy_by_node(&ROOT)) return 1;
  RestoreScope scope;
  Restorer restorer;
  FirstFailure first;
  bool failed = false;
  u32 failures = 0;
  std::vector<char> buffer(kFirstBuffer);
  for (u32 number = 1;; ++number) {
    vexo::set_status(vexo::Status::Ok);
    const long start = ftell(in);
    const u32 got = vexo_get_line(in, buffer.data(), static_cast<u32>(buffer.size()));
    Outcome outcome = Outcome::kFailed;
    if (got == kLineEnd) {
      // Bytes after the last line end: the dump was cut short (or never
      // finished). That line is not restored, and the restore fails.
      if (start >= 0 && ftell(in) > start) {
        pdebug(kEngine, 3, "restore_hm: line %u has no line end; not restored\n", number);
        vexo::set_status(vexo::Status::DumpEndsInsideLine);
        first.note();
        failed = true;
        if (on_failed) on_failed(number);
      }
      break;
    }
    if (got == kLineNotSeekable) {
      pdebug(kEngine, 3, "restore_hm: the stream cannot be read back; nothing restored\n");
      failed = true;
      break;
    }
    if (got == kLineTooLong) {
      if (buffer.size() * 2 <= kBufferMax) {
        buffer.resize(buffer.size() * 2);
        --number;  // the same line again
        continue;
      }
      skip_line(in);
    } else {
      const std::string_view line(buffer.data());
      // A NUL inside the line would cut it short silently: such a line fails.
      if (ftell(in) - start == static_cast<long>(line.size() + 1)) outcome = restorer.apply(line);
    }
    if (outcome == Outcome::kFailed) {
      if (++failures <= kFailuresLogged) pdebug(kEngine, 3, "restore_hm: line %u not restored\n", number);
      first.note();
      failed = true;
      if (on_failed) on_failed(number);
    } else if (outcome == Outcome::kRebuilt) {
      pdebug(kEngine, 3, "restore_hm: the tree was rebuilt at line %u; restore stopped\n", number);
      first.note();
      failed = true;
      if (on_failed) on_failed(number);
      break;
    }
  }
  if (failures > kFailuresLogged)
    pdebug(kEngine, 3, "restore_hm: %u more lines not restored\n", failures - kFailuresLogged);
  if (failed) vexo_set_last_status(first.code, first.code != 0 ? first.message : "");
  return failed ? 1 : 0;
}

}  // namespace vexo::dump

extern "C" {

u32 restore_hm(FILE* in) { return vexo::dump::restore(in, {}); }

}  // extern "C"
