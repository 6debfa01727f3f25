/*
 * Keeps the cached login options of a LogicalHBA, a SendTargets portal or a target in step with
 * the owner's line in a saved file. A property handler works out the options group, its
 * Authentication child and the owner from the property's place in the tree. A get runs the
 * reloader for that owner, which hands reload a rule for picking the line, and then answers from
 * the cache. A set that goes through set_through_line runs the digest check, the saved-line setter
 * and the cache update in that order, so a refused value does not reach the cache.
 */
#include "backend/iscsi/login_option_files.h"

#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "backend/adapter/prop_util.h"
#include "backend/iscsi/firmware_targets.h"
#include "backend/iscsi/saved_files.h"
#include "backend/iscsi/saved_lines.h"
#include "backend/iscsi/target_nodes.h"
#include "ground/host_root.h"

namespace {

using vexo::adapter::child_group;
using vexo::adapter::same_text;
using vexo::iscsi::SavedKind;
using vexo::iscsi::split_fields;
using vexo::iscsi::text_of;
using Fields = std::vector<std::string>;

bool file_exists(SavedKind kind) {
  return ::access(vexo::host::host_path(vexo::iscsi::saved_file(kind).path).c_str(), F_OK) == 0;
}

// Compares only as many leading fields as the entry has, so the values that follow them in a saved
// line play no part. A line with fewer fields than the entry cannot match.
bool key_matches(const Fields& f, const std::string& entry) {
  const Fields key = split_fields(entry);
  if (f.size() < key.size()) return false;
  for (size_t i = 0; i < key.size(); ++i)
    if (!same_text(f[i], key[i])) return false;
  return true;
}

// Reloads the twelve values of the owner's line into the two groups. A
// missing file gives `missing`; no matching line leaves the cached values.
// Only lines of the owner's entry (its first fields, any case) can match.
u32 reload(SavedKind kind, hm_node* options, hm_node* authentication, u32 missing, bool last_wins,
           const std::string& entry, const std::function<bool(const Fields&)>& matches) {
  if (!options || !authentication) return 1;
  // The caller decides what a missing file means: an error for the initiator and a portal, success
  // with the cached values kept for a target.
  if (!file_exists(kind)) return missing;
  std::vector<std::string> lines;
  if (!vexo::iscsi::read_saved_lines(kind, lines)) return 1;
  std::optional<Fields> found;
  for (const std::string& line : lines) {
    // An empty line ends the reload before anything is stored, even when a match was already
    // found: with success for the target file, with an error for the other two.
    if (line.empty()) return kind == SavedKind::Target ? 0 : 1;
    // With last_wins a later match replaces an earlier one, without it the first is kept. The text
    // test on the whole line comes before the split and the field test.
    if ((found && !last_wins) || !vexo::iscsi::matches_key_text(line, entry, true)) continue;
    Fields f = split_fields(line);
    if (matches(f)) found = std::move(f);
  }
  if (!found) return 0;
  std::vector<std::string> values(12);
  for (size_t i = 0; i < 12; ++i) {
    // Field numbers count from 1, and 0 means there is no field for this value. On a line of 5
    // fields, number 5 reads index 4, while number 6 leaves the value empty.
    const u32 field = vexo::iscsi::login_option_field_at(kind, i);
    if (field && field <= found->size()) values[i] = (*found)[field - 1].substr(0, 255);
    // The values at indexes 9 to 11 are not stored empty: a short line or a blank field gives them
    // this text.
    if (i >= 9 && values[i].empty()) values[i] = "Prohibited";
  }
  return vexo::iscsi::store_login_options(options, values);
}

// The options group and owner of a login-option property, or of an
// Authentication property (its grandparent).
struct Place {
  hm_node* options = nullptr;
  hm_node* authentication = nullptr;
  // The node above the options group, whose saved line holds the values. When it is set, options
  // is set too.
  hm_node* owner = nullptr;
};
// Climbs one level for a login option and two for an Authentication property. A missing parent
// gives null members, so the callers test owner and authentication before they use the place.
Place place_of(hm_node* property, bool in_authentication) {
  Place p;
  hm_node* group = property ? property->parent : nullptr;
  p.options = in_authentication ? (group ? group->parent : nullptr) : group;
  p.authentication = child_group(p.options, "Authentication");
  p.owner = p.options ? p.options->parent : nullptr;
  return p;
}

using Reloader = u32 (*)(hm_node*, hm_node*, hm_node*);
using Setter = std::function<u32(hm_node*, hm_node*, hm_node*, const char*, const char*)>;

u32 get_after_reload(hm_node* property, char* buffer, const Place& p, Reloader reloader) {
  if (!p.owner || !p.authentication) return 1;
  // A failed reload fails the get, so a stale value is not given as the saved one. A reload that
  // merely finds no line succeeds, and the cached value is the answer.
  if (reloader(p.owner, p.options, p.authentication) != 0) return 1;
  vexo::adapter::answer_cached(property, buffer);
  return 0;
}

u32 set_through_line(hm_node* property, const char* value, const Place& p, const Setter& setter) {
  if (vexo::iscsi::digest_guard(p.options, property->name, value) != 0) return 1;
  if (setter(p.owner, p.options, p.authentication, property->name, value) != 0) return 1;
  SET_CACHE_PROP_VAL(property, "%.255s", value);
  return 0;
}

}  // namespace

namespace vexo::iscsi {

// The initiator's line, written when the file holds none for the LogicalHBA,
// so a value set now survives a restart.
u32 ensure_initiator_line(hm_node* lhba, hm_node* options) {
  const std::string entry = vexo::iscsi::entry_key_of(lhba);
  std::vector<std::string> lines;
  // A file that does not exist counts as one without lines. One that exists but cannot be read
  // ends the call, since a line already there could not be ruled out.
  if (file_exists(SavedKind::Initiator) && !vexo::iscsi::read_saved_lines(SavedKind::Initiator, lines)) return 1;
  for (const std::string& line : lines)
    if (vexo::iscsi::matches_key_text(line, entry, true)) return 0;
  // The new line starts with the entry's own fields, because key_matches looks for them there; the
  // twelve option values follow.
  Fields f = split_fields(entry);
  hm_node* authentication = child_group(options, "Authentication");
  for (size_t i = 0; i < 12; ++i) {
    // Names 4 to 9 of the table are looked up under Authentication, the others in the options
    // group itself. A property that is not found ends the call with nothing written.
    hm_node* group = (i >= 4 && i <= 9) ? authentication : options;
    char value[256] = {};
    hm_node* node = internal_get_node(group, vexo::iscsi::kLoginOptionNames[i], NODE_PROPERTY);
    if (!node) return 1;
    vexo::adapter::answer_cached(node, value);
    f.push_back(value);
  }
  const std::optional<std::string> line = vexo::iscsi::join_fields(f);
  if (!line) return 1;
  return vexo::iscsi::append_unless_present(SavedKind::Initiator, entry, *line);
}

}  // namespace vexo::iscsi

using vexo::iscsi::ensure_initiator_line;

extern "C" {

u32 VEXO_get_initiator_loginoptions(hm_node* lhba, hm_node* options, hm_node* authentication) {
  if (!lhba) return 1;
  const std::string entry = vexo::iscsi::entry_key_of(lhba);
  // The last matching line wins here, whereas portals and targets take the first.
  return reload(SavedKind::Initiator, options, authentication, 1, true, entry,
                [&](const Fields& f) { return key_matches(f, entry); });
}

u32 VEXO_get_stploginoptions(hm_node* portal, hm_node* options, hm_node* authentication) {
  hm_node* lhba = portal && portal->parent ? portal->parent->parent : nullptr;
  std::string address, port;
  if (!lhba || !text_of(portal, "IPAddress", address) || !text_of(portal, "PortNumber", port)) return 1;
  const std::string entry = vexo::iscsi::entry_key_of(lhba);
  return reload(SavedKind::Portal, options, authentication, 1, false, entry, [&](const Fields& f) {
    // The fourth and fifth fields hold the address and port; the size test has to come before they
    // are indexed.
    return key_matches(f, entry) && f.size() >= 5 && same_text(f[3], address) && same_text(f[4], port);
  });
}

u32 VEXO_get_target_loginoptions(hm_node* target, hm_node* options, hm_node* authentication) {
  std::string name;
  if (!target || !target->parent || !text_of(target, "TargetISCSIName", name)) return 1;
  const std::string entry = vexo::iscsi::entry_key_of(target->parent);
  return reload(SavedKind::Target, options, authentication, 0, false, entry, [&](const Fields& f) {
    // An empty seventh field picks the target's own line; lines with a qualifier there belong to
    // its sessions.
    return key_matches(f, entry) && f.size() >= 7 && same_text(f[3], name) && f[6].empty();
  });
}

// Copies the type from the first line that names the target into its TargetType property. A
// missing file or no matching line is a success that leaves the property alone, but an empty line
// met before the match is an error.
u32 get_target_type(hm_node* target) {
  std::string name;
  if (!target || !target->parent || !text_of(target, "TargetISCSIName", name)) return 1;
  if (!file_exists(SavedKind::Target)) return 0;
  const std::string key = vexo::iscsi::entry_key_of(target->parent);
  std::vector<std::string> lines;
  if (!vexo::iscsi::read_saved_lines(SavedKind::Target, lines)) return 1;
  for (const std::string& line : lines) {
    if (line.empty()) return 1;
    if (line.find(key) == std::string::npos) continue;
    const Fields f = split_fields(line);
    // The name is compared whole: only the type field has a width.
    if (f.size() < 18 || !same_text(f[3], name)) continue;
    // The type is the 18th field, hence the size test above, and is cut to 34 characters.
    set_prop_val(target, "TargetType", "%s", f[17].substr(0, 34).c_str());
    return 0;
  }
  return 0;
}

u32 handle_initiator_loginoptions(hm_node* property, char* buffer, u32 op) {
  if (!property || !buffer) return 1;
  const Place p = place_of(property, false);
  if (op == PROP_OP_GET) return get_after_reload(property, buffer, p, VEXO_get_initiator_loginoptions);
  // A set without an owner or Authentication group fails; operations other than get and set are
  // ignored with 0.
  if (op != PROP_OP_SET || !p.owner || !p.authentication) return op == PROP_OP_SET ? 1 : 0;
  bool found = false;
  const auto setter = [&](hm_node* lhba, hm_node*, hm_node*, const char* name, const char* value) {
    return vexo::iscsi::set_initiator_option(lhba, name, value, found);
  };
  // Has to run before ensure_initiator_line, which builds a new line from the cached values and
  // would otherwise write the old value.
  if (set_through_line(property, buffer, p, setter) != 0) return 1;
  // The line the value went into is there: nothing to write.
  return found ? 0 : ensure_initiator_line(p.owner, p.options);
}

u32 handle_stploginoptions(hm_node* property, char* buffer, u32 op) {
  if (!property || !buffer) return 1;
  const Place p = place_of(property, false);
  if (op == PROP_OP_GET) return get_after_reload(property, buffer, p, VEXO_get_stploginoptions);
  if (op != PROP_OP_SET || !p.owner || !p.authentication) return op == PROP_OP_SET ? 1 : 0;
  return set_through_line(property, buffer, p, VEXO_set_stploginoptions);
}

// The operation is not looked at: a call with valid pointers reloads the line and answers from the
// cache.
u32 handle_authentication_initiator_loginoptions(hm_node* property, char* buffer, u32) {
  if (!property || !buffer) return 1;
  return get_after_reload(property, buffer, place_of(property, true), VEXO_get_initiator_loginoptions);
}

u32 handle_authentication_stploginoptions(hm_node* property, char* buffer, u32 op) {
  if (!property || !buffer) return 1;
  // A set stops at the cached value and does not touch the saved line, so a later reload that
  // finds the portal's line replaces it.
  if (op == PROP_OP_SET) {
    SET_CACHE_PROP_VAL(property, "%.255s", buffer);
    return 0;
  }
  return get_after_reload(property, buffer, place_of(property, true), VEXO_get_stploginoptions);
}

u32 handle_authentication_target_loginopts(hm_node* property, char* buffer, u32) {
  if (!property || !buffer) return 1;
  return get_after_reload(property, buffer, place_of(property, true), VEXO_get_target_loginoptions);
}

u32 handle_target_type(hm_node* property, char* buffer, u32 op) {
  if (!property || !buffer) return 1;
  if (op != PROP_OP_GET) return 0;
  if (get_target_type(property->parent) != 0) return 1;
  vexo::adapter::answer_cached(property, buffer);
  return 0;
}

}  // extern "C"
