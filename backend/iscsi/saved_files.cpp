/*
 * Keeps the text files that remember targets, portals and initiator login options, and matches
 * them against the hierarchy tree. A line is a list of comma-separated fields beginning with the
 * owner's entry key, so lines are found by key text and then by field. Setters go through
 * set_field and rewrite_saved_file, which rebuilds a whole file under its lock by asking a rule
 * about the lines; new lines go through append_unless_present, which checks for the key under the
 * same lock. The sync calls read the file as it stands, and one of them deletes tree nodes whose
 * lines are gone.
 */
#include "backend/iscsi/saved_files.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "backend/adapter/addressing.h"
#include "backend/adapter/prop_util.h"
#include "backend/adapter/saved_files.h"
#include "ground/host_root.h"
#include "host/safe_file.h"

namespace vexo::iscsi {
namespace {

using vexo::adapter::child_group;
using vexo::adapter::for_each_instance;
using vexo::adapter::instance_of;
using vexo::adapter::read_prop;
using vexo::adapter::same_text;


// The array is indexed by the enumerator's value, so its order must follow SavedKind: Target,
// Portal, Initiator.
const std::string& path_of(SavedKind kind) {
  static const std::string paths[3] = {saved_file(SavedKind::Target).path, saved_file(SavedKind::Portal).path,
                                       saved_file(SavedKind::Initiator).path};
  return paths[static_cast<size_t>(kind)];
}

// Reads a property through its handler; false when it fails.
bool read_text(hm_node* group, const char* name, std::string& out) {
  char value[256];
  if (!group || read_prop(group, name, value) != 0) return false;
  out = value;
  std::memset(value, 0, sizeof value);
  return true;
}

// The fields of a tgt_entry from its parts and the twelve values.
std::vector<std::string> target_line(const std::string& key, const std::string& name, const std::string& address,
                                     const std::string& port, const std::string& qualifier,
                                     const std::string& initiator, const std::vector<std::string>& v,
                                     const std::string& type, const std::string& flag) {
  // With a three-field key the positions, counted from 0, are: name 3, address 4, port 5,
  // qualifier 6, initiator 7, first nine values 8 to 16, type 17, last three values 18 to 20, flag
  // 21. Other functions here use these positions directly, so the order cannot change alone.
  std::vector<std::string> f = split_fields(key);
  for (const std::string* s : {&name, &address, &port, &qualifier, &initiator}) f.push_back(*s);
  for (size_t i = 0; i < 9; ++i) f.push_back(v[i]);
  f.push_back(type);
  for (size_t i = 9; i < 12; ++i) f.push_back(v[i]);
  f.push_back(flag);
  return f;
}

// A result of 0 also covers a key that was already present, in which case the logged line was not
// written.
u32 append_logged(SavedKind kind, const std::string& key, const std::optional<std::string>& line,
                  const char* caller) {
  if (!line) {
    pdebug(kBackend, 3, "%s:a value holds a comma or a control character; nothing written.\n", caller);
    return 1;
  }
  pdebug(kBackend, 6, "%s:%s\n", caller, loggable_line(kind, *line).c_str());
  return append_unless_present(kind, key, *line);
}

// Rebuilds the matching lines of a setter: the selected field takes the value.
// Only lines of the owner's entry (its first fields, any case) can match.
u32 set_field(SavedKind kind, const char* property, const char* value, const std::string& entry,
              const std::function<bool(const std::vector<std::string>&)>& matches,
              const std::function<void(std::vector<std::string>&)>& also = nullptr) {
  if (!property || !value) return 1;
  // A comma inside the value would split it into two fields and shift everything after it, so an
  // unsuitable value is refused before the file is opened.
  if (!safe_field(value)) return 1;
  // The field number counts from 1, and 0 means the property has no field: 5 selects fields[4].
  // With 0 the matching lines still pass through `also` and may change.
  const u32 field = login_option_field(kind, property);
  pdebug(kBackend, 6, "%s:%s = %s\n", "set_field", property, secret_property(property) ? "****" : value);
  return rewrite_saved_file(kind, [&](const std::string& line, std::string& replacement) {
    if (!matches_key_text(line, entry, true)) return LineFate::Keep;
    std::vector<std::string> fields = split_fields(line);
    if (!matches(fields)) return LineFate::Keep;
    // Pads a short line with empty fields up to the file's full width, so the indexes written
    // below exist; a longer line keeps its extra fields.
    fields.resize(std::max<size_t>(fields.size(), saved_file(kind).fields));
    if (field) fields[field - 1] = value;
    if (also) also(fields);
    std::optional<std::string> joined = join_fields(fields);
    if (!joined) return LineFate::Keep;  // an old unsafe field: the line stays as it was
    replacement = *joined;
    return LineFate::Replace;
  });
}

void free_handle(hm_node* group) {
  if (!group || group->kind != NODE_GROUP || !group->u.group->handle) return;
  vexo_dfree(group->u.group->handle);
  group->u.group->handle = nullptr;
}

// A Target goes with its sessions, connections and LUNs: their node_handle
// records go first (the engine never frees them).
void delete_target(hm_node* target) {
  for_each_instance(target, "Session", [](hm_node* session) {
    free_handle(get_first_instance(session, "Connection"));
    free_handle(session);
    return true;
  });
  for_each_instance(target, "LUN", [](hm_node* lun) {
    free_handle(lun);
    return true;
  });
  delete_node(target);
}

// The session line of a target's persistent login with the target's values
// now, and its key text; false when a value cannot be read. The line is
// none when a value is unsafe in a line.
bool session_line(hm_node* lhba, hm_node* target, const char* address, const char* port, u16 qualifier,
                  const char* flag, std::string& key, std::optional<std::string>& line) {
  if (!lhba || !target || !address || !port || !flag) return false;
  std::string initiator, name, type;
  std::vector<std::string> values;
  if (!read_text(child_group(lhba, "InitiatoriSCSIName"), "InitiatoriSCSIName", initiator) ||
      !read_text(target, "TargetISCSIName", name) || !read_text(target, "TargetType", type) ||
      !read_login_options(child_group(target, "TargetLoginOptions"), values))
    return false;
  const std::string entry = entry_key_of(lhba);
  key = key_text(entry, {name.c_str(), address, port}, qualifier);
  line = join_fields(target_line(entry, name, address, port, std::to_string(qualifier), initiator, values, type, flag));
  return true;
}

// Compares field by field, so key 1,2,0 fits 1,2,0,x but not 1,2,01,x. The line may have more
// fields than the key, never fewer.
bool key_fields_match(const std::vector<std::string>& fields, const std::string& key) {
  const std::vector<std::string> want = split_fields(key);
  if (fields.size() < want.size()) return false;
  for (size_t i = 0; i < want.size(); ++i)
    if (!same_text(fields[i], want[i])) return false;
  return true;
}

}  // namespace

// line_found tells apart two results that both return 0: a line for this LogicalHBA existed, or
// the file holds none.
u32 set_initiator_option(hm_node* lhba, const char* property, const char* value, bool& line_found) {
  line_found = false;
  if (!lhba) return 1;
  const std::string entry = entry_key_of(lhba);
  const u32 r = set_field(SavedKind::Initiator, property, value, entry, [&](const std::vector<std::string>& f) {
    const bool match = key_fields_match(f, entry);
    line_found = line_found || match;
    return match;
  });
  // A missing or empty file: nothing stored, nothing to report.
  if (r != 0 && ::access(vexo::host::host_path(saved_file(SavedKind::Initiator).path).c_str(), F_OK) != 0) return 0;
  return r;
}

bool read_login_options(hm_node* options, std::vector<std::string>& values) {
  hm_node* authentication = child_group(options, "Authentication");
  if (!options || !authentication) return false;
  values.assign(12, "");
  for (size_t i = 0; i < 12; ++i) {
    // Six of the twelve names, indexes 4 to 9, sit in the Authentication subgroup; indexes 0 to 3,
    // 10 and 11 are read from options itself. store_login_options repeats this split, and both
    // must change together.
    const bool in_authentication = i >= 4 && i <= 9;
    if (!read_text(in_authentication ? authentication : options, kLoginOptionNames[i], values[i])) return false;
  }
  return true;
}

u32 store_login_options(hm_node* options, const std::vector<std::string>& values) {
  LoginOptionTexts texts;
  for (size_t i = 0; i < 12; ++i) texts[i] = values[i];
  return store_login_options(options, texts);
}

u32 store_login_options(hm_node* options, const LoginOptionTexts& values) {
  // The group closes its options group.
  hm_node* authentication = vexo::adapter::child_group_near_end(options, "Authentication");
  if (!options || !authentication) return 1;
  // Each group's properties stand in the table's order.
  vexo::adapter::GroupWriter own(options), auth(authentication);
  u32 r = 0;
  for (size_t i = 0; i < 12; ++i) {
    const bool in_authentication = i >= 4 && i <= 9;
    const std::string_view value = values[i].substr(0, std::min(values[i].find('\0'), values[i].size()));
    r |= (in_authentication ? auth : own).text(kLoginOptionNames[i], value);
  }
  return r;
}

// For example, entry 1,2,0 with texts n, a, p and qualifier 5 gives 1,2,0,n,a,p,5; with
// kNoQualifier it ends at p. Leaving the qualifier out gives a prefix that fits lines of any
// qualifier.
std::string key_text(const std::string& entry, std::initializer_list<const char*> texts, u32 qualifier) {
  std::string key = entry;
  for (const char* t : texts) {
    if (!t) break;
    key.push_back(',');
    key.append(t);
  }
  if (qualifier != kNoQualifier) {
    key.push_back(',');
    key.append(std::to_string(qualifier));
  }
  return key;
}

bool read_saved_lines(SavedKind kind, std::vector<std::string>& lines) {
  return vexo::host::read_lines(path_of(kind), longest_line(kind), lines);
}

u32 append_unless_present(SavedKind kind, const std::string& key, const std::string& line) {
  // The lock spans the check and the append, so two callers with the same key cannot both find it
  // missing and both write it.
  vexo::host::FileLock lock(path_of(kind));
  if (!lock.held()) return 1;
  std::vector<std::string> lines;
  if (!read_saved_lines(kind, lines)) return 1;
  for (const std::string& l : lines)
    if (matches_key_text(l, key, false)) return 0;
  if (!vexo::host::append_line(path_of(kind), line, kSavedFileMode)) return 1;
  // A file an older release made keeps no wider mode than a new one.
  VEXO_change_permissions_file(vexo::host::host_path(path_of(kind)).c_str());
  return 0;
}

// An unreadable file looks the same as a missing key. No lock is taken, so the answer may be out
// of date; append_unless_present checks again before writing.
bool has_key_text(SavedKind kind, const std::string& key, bool ignore_case) {
  std::vector<std::string> lines;
  if (!read_saved_lines(kind, lines)) return false;
  for (const std::string& l : lines)
    if (matches_key_text(l, key, ignore_case)) return true;
  return false;
}

// Asks the rule about the lines in file order and collects the new content in memory. The file is
// not written until every line has passed, so Abandon or an empty line leaves it untouched.
// Returns 1 for a missing file and 0 when no line changed.
u32 rewrite_saved_file(SavedKind kind, const LineRule& rule) {
  const std::string& path = path_of(kind);
  // A missing file is seen without taking the lock (start-up asks once per
  // LogicalHBA); it is looked at again under the lock.
  const std::string host_file = vexo::host::host_path(path);
  if (::access(host_file.c_str(), F_OK) != 0) return 1;
  vexo::host::FileLock lock(path);
  if (!lock.held()) return 1;
  if (::access(host_file.c_str(), F_OK) != 0) return 1;
  std::vector<std::string> lines;
  if (!read_saved_lines(kind, lines)) return 1;
  std::string content;
  bool changed = false;
  for (const std::string& line : lines) {
    if (line.empty()) return 1;  // an empty line: the file stays until the start-up check removes it
    std::string replacement;
    switch (rule(line, replacement)) {
      case LineFate::Keep:
        content += line;
        content += '\n';
        break;
      case LineFate::Drop:
        changed = true;
        break;
      case LineFate::Replace:
        // Replacement text must bring its own newline, unlike a kept line; that is why the
        // comparison adds one to the old line. Text equal to the old line does not count as a
        // change.
        changed = changed || replacement != line + "\n";
        content += replacement;
        break;
      case LineFate::Abandon:
        return 1;
    }
  }
  // Every line kept as it was: the file already holds them (no rewrite, no
  // sync at each start-up).
  if (!changed) return 0;
  return vexo::host::rewrite_file(path, content, kSavedFileMode, saved_file(kind).copy) ? 0 : 1;
}

// Replaces the first line with this key, drops later ones with the same key, and appends the line
// when there was none. Three matching lines thus end as one.
u32 rewrite_tgt_entry(hm_node* lhba, hm_node* target, const char* address, const char* port, u16 qualifier,
                      const char* flag) {
  std::string key;
  std::optional<std::string> line;
  if (!session_line(lhba, target, address, port, qualifier, flag, key, line)) return 1;
  if (!line) return append_logged(SavedKind::Target, key, line, "rewrite_tgt_entry");
  pdebug(kBackend, 6, "%s:%s\n", "rewrite_tgt_entry", loggable_line(SavedKind::Target, *line).c_str());
  bool found = false;
  const u32 r = rewrite_saved_file(SavedKind::Target, [&](const std::string& held, std::string& replacement) {
    if (!matches_key_text(held, key, false)) return LineFate::Keep;
    if (found) return LineFate::Drop;  // one line per persistent login
    found = true;
    replacement = *line;
    return LineFate::Replace;
  });
  // found also stays false when the file was missing or could not be read, so the append is tried
  // then too. The rewrite has released its lock by now, and append_unless_present takes it anew
  // and looks for the key again.
  return found ? r : append_unless_present(SavedKind::Target, key, *line);
}

}  // namespace vexo::iscsi

using namespace vexo::iscsi;
using vexo::adapter::child_group;
using vexo::adapter::for_each_instance;
using vexo::adapter::instance_of;

extern "C" {

// Stores a target under its name, address and port with an empty qualifier, taking login values
// from the initiator's options and then copying them to the target. A key already present returns
// 0 early and leaves the target's own options as they are.
u32 VEXO_add_target_into_file(hm_node* lhba, hm_node* target, const char* name, const char* address, const char* port,
                              const char*, const char* flag) {
  if (!lhba || !target || !name || !address || !port || !flag) return 1;
  const std::string entry = entry_key(instance_of(lhba->parent->parent), instance_of(lhba->parent),
                                      get_domain_id(target));
  const std::string key = key_text(entry, {name, address, port}, kNoQualifier);
  if (has_key_text(SavedKind::Target, key, false)) return 0;
  std::string initiator, type;
  std::vector<std::string> values;
  if (!read_text(child_group(lhba, "InitiatoriSCSIName"), "InitiatoriSCSIName", initiator) ||
      !read_text(target, "TargetType", type) ||
      !read_login_options(child_group(lhba, "InitiatorLoginOptions"), values))
    return 1;
  const u32 written = append_logged(
      SavedKind::Target, key, join_fields(target_line(entry, name, address, port, "", initiator, values, type, flag)),
      "VEXO_add_target_into_file");
  if (written != 0) return 1;
  return store_login_options(child_group(target, "TargetLoginOptions"), values);
}

// Only adds a line: one that already has this key, qualifier included, stays even if the target's
// values have changed since. rewrite_tgt_entry is the variant that replaces it.
u32 VEXO_update_tgt_entry(hm_node* lhba, hm_node* target, const char* address, const char* port, u16 qualifier,
                          const char* flag) {
  std::string key;
  std::optional<std::string> line;
  if (!session_line(lhba, target, address, port, qualifier, flag, key, line)) return 1;
  return append_logged(SavedKind::Target, key, line, "VEXO_update_tgt_entry");
}

// A result of 1 means the key is in the file; missing nodes, other kinds and an unreadable file
// give 0. Kind 1 looks up only b and c in the portal file and ignores a and the qualifier.
u32 VEXO_check_for_duplicate_tgt(hm_node* controller, hm_node* function, hm_node* lhba, const char* a, const char* b,
                                 const char* c, u32 kind, u32 qualifier) {
  if (!controller || !function || !lhba) return 0;
  const std::string entry = entry_key(instance_of(controller), instance_of(function), instance_of(lhba));
  if (kind == 1) return has_key_text(SavedKind::Portal, key_text(entry, {b, c}, kNoQualifier), false) ? 1 : 0;
  if (kind == 0) return has_key_text(SavedKind::Target, key_text(entry, {a, b, c}, qualifier), false) ? 1 : 0;
  return 0;
}

u32 VEXO_remove_entry_from_file(hm_node* lhba, const char* a, const char* b, const char* c, u32 qualifier, u32 kind) {
  if (!lhba || kind > 2) return 1;
  const std::string entry = entry_key_of(lhba);
  std::string key;
  SavedKind file = SavedKind::Target;
  if (kind == 0) key = key_text(entry, {a, b, c}, qualifier);
  if (kind == 1) {
    key = key_text(entry, {b, c}, kNoQualifier);
    file = SavedKind::Portal;
  }
  // Kind 2 leaves the file at Target and uses the bare entry key, so every target line of this
  // LogicalHBA is dropped.
  if (kind == 2) key = entry;
  return rewrite_saved_file(file, [&](const std::string& line, std::string&) {
    return matches_key_text(line, key, true) ? LineFate::Drop : LineFate::Keep;
  });
}

u32 VEXO_set_stploginoptions(hm_node* portal, hm_node* options, hm_node* authentication, const char* property,
                             const char* value) {
  if (!portal || !options || !authentication) return 1;
  std::string address, port;
  if (!read_text(portal, "IPAddress", address) || !read_text(portal, "PortNumber", port)) return 1;
  hm_node* lhba = portal->parent ? portal->parent->parent : nullptr;  // SendTargetPortal < Discovery < LogicalHBA
  const std::string entry = entry_key_of(lhba);
  return set_field(SavedKind::Portal, property, value, entry, [&](const std::vector<std::string>& f) {
    return key_fields_match(f, entry) && f.size() >= 5 && same_text(f[3], address) && same_text(f[4], port);
  });
}

u32 VEXO_set_initiator_loginoptions(hm_node* lhba, hm_node* options, hm_node* authentication, const char* property,
                                    const char* value) {
  if (!lhba || !options || !authentication) return 1;
  bool found = false;
  return vexo::iscsi::set_initiator_option(lhba, property, value, found);
}

// Changes the saved lines of a target that have no qualifier, leaving per-session lines alone.
// Matching uses the entry and target name, so lines for several portals of the target all take the
// value.
u32 VEXO_set_target_loginoptions(hm_node* target, hm_node* options, hm_node* authentication, const char* property,
                                 const char* value) {
  if (!target || !options || !authentication) return 1;
  std::string name;
  if (!read_text(target, "TargetISCSIName", name)) return 1;
  hm_node* portal = get_first_instance(target, "TargetPortal");
  if (!portal) return 0;  // nothing to rebuild
  const std::string entry = entry_key_of(target->parent);
  // Goes false at the first failed portal read and stays so: no further line matches, and the
  // function returns 1 whatever set_field says.
  bool portal_read = true;
  const u32 r = set_field(
      SavedKind::Target, property, value, entry,
      [&](const std::vector<std::string>& f) {
        std::string address, port;
        portal_read = portal_read && read_text(portal, "TargetIPAddress", address) &&
                      read_text(portal, "TargetPortNumber", port);
        return portal_read && key_fields_match(f, entry) && f.size() >= 7 && same_text(f[3], name) && f[6].empty();
      },
      [](std::vector<std::string>& f) {
        f[6].clear();
        // Index 21 is the flag at the end of the order built by target_line; set_field has padded
        // the line before this runs.
        f[21] = "True";
      });
  return portal_read ? r : 1;
}

u32 VEXO_sync_stp_with_file(hm_node* controller, hm_node* function, hm_node*, hm_node*, const char* address,
                            const char* port) {
  if (!controller || !function || !address || !port) return 1;
  // The last key number is fixed at 0, so only portal lines stored under that number are
  // considered.
  const std::string entry = entry_key(instance_of(controller), instance_of(function), 0);
  std::vector<std::string> lines;
  if (!read_saved_lines(SavedKind::Portal, lines)) return 1;
  for (const std::string& line : lines) {
    const std::vector<std::string> f = split_fields(line);
    if (key_fields_match(f, entry) && f.size() >= 5 && same_text(f[3], address) && same_text(f[4], port)) return 0;
  }
  return 1;
}

// Removes targets and portals from the tree when the file no longer lists them. A missing or
// unreadable file returns 0 and deletes nothing, so losing the file does not empty the tree.
u32 VEXO_sync_targets_with_file(hm_node* lhba) {
  if (!lhba) return 1;
  std::vector<std::string> lines;
  if (::access(vexo::host::host_path(saved_file(SavedKind::Target).path).c_str(), F_OK) != 0) return 0;
  if (!read_saved_lines(SavedKind::Target, lines)) return 0;
  const std::string entry = entry_key_of(lhba);
  auto present = [&](const std::string& key) {
    for (const std::string& l : lines)
      if (matches_key_text(l, key, false)) return true;
    return false;
  };
  // Collected during the walk and deleted after it, so for_each_instance does not step over freed
  // nodes.
  std::vector<hm_node*> gone_targets;
  u32 result = 0;
  for_each_instance(lhba, "Target", [&](hm_node* target) {
    std::string name;
    if (!read_text(target, "TargetISCSIName", name)) {
      result = 1;
      return false;
    }
    // The shorter key fits any line with this target name, whatever its portal; the portals are
    // then tested with address and port added.
    if (!present(key_text(entry, {name.c_str()}, kNoQualifier))) {
      gone_targets.push_back(target);
      return true;
    }
    std::vector<hm_node*> gone_portals;
    for_each_instance(target, "TargetPortal", [&](hm_node* portal) {
      std::string address, port;
      if (read_text(portal, "TargetIPAddress", address) && read_text(portal, "TargetPortNumber", port) &&
          !present(key_text(entry, {name.c_str(), address.c_str(), port.c_str()}, kNoQualifier)))
        gone_portals.push_back(portal);
      return true;
    });
    for (hm_node* portal : gone_portals) delete_node(portal);
    return true;
  });
  // When a target name could not be read no target is deleted, though missing portals of targets
  // visited earlier are already gone.
  if (result) return result;
  for (hm_node* target : gone_targets) delete_target(target);
  return 0;
}

}  // extern "C"
