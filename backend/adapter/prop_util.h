// Small helpers the adapter handlers share: reading a property through its
// handler, answering a property's cached value, and the lookups by name.
#pragma once

#include <strings.h>

#include <string_view>

#include "engine/hm.h"

namespace vexo::adapter {

// Bounded copy of the property's cached value into a 256-byte buffer.
void answer_cached(const hm_node* property, char* buffer);
// Writes value into the cached value of `name` in `group` and, when that
// worked, answers it into buffer. 1 when the group has no such property.
u32 store_and_answer(hm_node* group, const char* name, const char* value, char* buffer);
// Reads a property of a group through its handler into a 256-byte buffer.
inline u32 read_prop(hm_node* group, const char* name, char* buffer) {
  return internal_get_property(group, name, buffer);
}
// A found property read as read_found_property reads it, as a view: the
// stored value itself (cut at 255 characters) where the plain handler or none
// serves it, else what its handler answers into `buffer` (256 bytes); false
// when the read fails.
bool read_found_view(hm_node* property, char* buffer, std::string_view& text);
// The child group of that display name, or none.
inline hm_node* child_group(hm_node* group, const char* name) {
  return group ? internal_get_node(group, name, NODE_GROUP) : nullptr;
}
// Cached values of one group written one after the other: each property is
// looked for first right after the one written before (vexo::set_value_from),
// so writes in the schema's order find every property without a search, and
// any other order still finds it. Each call answers as set_prop_val does: 1
// when the group holds no such property.
class GroupWriter {
 public:
  // `first`: where the first property is looked for first (none: the search).
  explicit GroupWriter(hm_node* group, hm_node* first = nullptr) : group_(group), next_(first) {}
  // The text as it is, cut at 255 characters ("%s").
  u32 text(const char* name, std::string_view value);
  // The number in decimal ("%d", "%u", "%ld").
  u32 decimal(const char* name, long long value);
  // "0x" and the number in lower-case hexadecimal, zero-padded to `width`
  // digits ("0x%x", "0x%04x").
  u32 hex(const char* name, unsigned long long value, int width = 0);

 private:
  hm_node* group_;
  hm_node* next_;
};
// "0x" and the value in lower-case hexadecimal, zero-padded to `width` digits
// (at most 16), terminated, as "0x%0*x" writes it; its length.
inline constexpr size_t kHexTextRoom = 40;
size_t hex_text(unsigned long long value, int width, char out[kHexTextRoom]);
// The value in decimal, terminated, as "%lld" writes it; its length.
inline constexpr size_t kDecimalTextRoom = 24;
size_t decimal_text(long long value, char out[kDecimalTextRoom]);
// One of the group's last four children named `name` (ignoring case), where
// the schema puts a group's subgroups and last properties; none otherwise. A
// hint for vexo::get_node_from and GroupWriter: a wide group is then not
// indexed for a lookup or two of its last children.
hm_node* near_end(hm_node* group, const char* name);
// The child group of that display name, tried first near the group's end,
// then by the group's search.
hm_node* child_group_near_end(hm_node* group, const char* name);
// Case-insensitive equality of two texts.
bool same_text(std::string_view a, std::string_view b);
// The same of two terminated names: most names differ at the first letter,
// told apart without a call.
inline bool same_name(const char* a, const char* b) {
  return ((a[0] ^ b[0]) & ~0x20) == 0 && strcasecmp(a, b) == 0;
}
// A record's text field up to its first NUL, never beyond its width.
std::string_view field_text(const char* field, size_t width);
template <size_t N>
std::string_view field_text(const char (&field)[N]) {
  return field_text(field, N);
}
// The next instance of the same kind under the same parent, or none.
inline hm_node* next_instance(const hm_node* group) {
  hm_node* next = group->u.group->dyninfo ? group->u.group->dyninfo->next_instance : nullptr;
  // The ring closes at its head (instance -1), which is no node of the tree.
  if (next && (next->u.group->dyninfo == nullptr || next->u.group->dyninfo->instance < 0)) return nullptr;
  return next;
}
// Calls f(group) for every instance of base_name under parent, ascending. Stops
// when f returns false or when the tree was rebuilt meanwhile (a NIC-path
// command inside f may do that; nothing found before may be touched then).
template <typename F>
void for_each_instance(hm_node* parent, const char* base_name, F&& f) {
  if (!parent || parent->kind != NODE_GROUP || !parent->u.group) return;
  const u32 generation = tree_generation;
  for (hm_node* g = get_first_instance(parent, base_name); g;) {
    hm_node* next = next_instance(g);
    if (!f(g) || tree_generation != generation) return;
    g = next;
  }
}
// The last status as it stands, to be set again after a step whose failure
// is only logged (its status is not the caller's).
struct SavedStatus {
  u32 code = 0;
  char message[VEXO_MESSAGE_LEN] = {};
  void save() { vexo_get_last_status(&code, message); }
  void restore() const { vexo_set_last_status(code, message); }
};
// Instance number of an instance group (0 when it has none).
inline i32 instance_of(const hm_node* group) {
  return group && group->u.group->dyninfo ? group->u.group->dyninfo->instance : 0;
}

}  // namespace vexo::adapter
