// Display names, links followed to their targets, and lookups of children by
// display name. Display names are formed on the stack: lookups allocate nothing.
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "engine/child_index.h"
#include "engine/hm.h"

namespace {

constexpr size_t kDisplayMax = VEXO_NAME_LEN - 1;  // 34 characters

const hm_dyninfo* dyn_of(const hm_node* n) {
  return n && n->kind == NODE_GROUP && n->u.group ? n->u.group->dyninfo : nullptr;
}

// name followed by number (when there is one), cut at 34 characters.
size_t format_name(const char* name, const long* number, char out[VEXO_NAME_LEN]) {
  size_t n = strnlen(name, kDisplayMax);
  memcpy(out, name, n);
  if (number) {
    char digits[24];
    int len = 0;
    long v = *number;
    bool negative = v < 0;
    if (negative) v = -v;
    do {
      digits[len++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0);
    if (negative) digits[len++] = '-';
    while (len > 0 && n < kDisplayMax) out[n++] = digits[--len];
  }
  out[n] = '\0';
  return n;
}

size_t format_display_name(const hm_node* node, char out[VEXO_NAME_LEN]) {
  const hm_dyninfo* d = dyn_of(node);
  const long number = d ? d->instance : 0;
  return format_name(node->name ? node->name : "", d ? &number : nullptr, out);
}

u32 effective_kind(hm_node* n) { return vexo::final_target(n)->kind; }

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

bool same_ignoring_case(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

// Whether the node's display name equals name (name_len characters, at most
// 34) ignoring case. Only an instance needs its display name formed.
// The node's own name is compared as it is walked, so most siblings are told
// apart at their first characters, with neither a length taken nor a name formed.
bool display_name_is(const hm_node* node, const char* name, size_t name_len) {
  const char* own = node->name ? node->name : "";
  size_t i = 0;
  for (; i < name_len && i < kDisplayMax && own[i] != '\0'; ++i)
    if (own[i] != name[i] && ascii_lower(own[i]) != ascii_lower(name[i])) return false;
  const bool own_ended = own[i] == '\0' || i == kDisplayMax;
  if (!own_ended) return false;  // the name shown is longer than name
  if (!dyn_of(node)) return i == name_len;
  char shown[VEXO_NAME_LEN];
  return format_display_name(node, shown) == name_len && same_ignoring_case(shown, name, name_len);
}

}  // namespace

namespace vexo {

void display_name(const hm_node* node, char out[35]) {
  if (!node) {
    out[0] = '\0';
    return;
  }
  format_display_name(node, out);
}

size_t instance_display_name(const char* name, long number, char out[35]) {
  return format_name(name ? name : "", &number, out);
}

hm_node* final_target(hm_node* node) {
  while (node && node->kind == NODE_LINK && node->u.link && node->u.link->target) node = node->u.link->target;
  return node;
}

hm_node* get_node_from(hm_node* group, hm_node* hint, const char* name, u32 kind) {
  if (hint && name && hint->parent == group && hint != group && kind <= NODE_ACTION) {
    const size_t len = strnlen(name, kDisplayMax + 1);
    if (len <= kDisplayMax && display_name_is(hint, name, len) && (kind == 0 || effective_kind(hint) == kind))
      return hint;
  }
  return internal_get_node(group, name, kind);
}

}  // namespace vexo

extern "C" {

hm_node* internal_get_node(hm_node* group, const char* name, u32 kind) {
  group = vexo::final_target(group);
  if (!group || !name || group->kind != NODE_GROUP || !group->u.group || kind > NODE_ACTION) return nullptr;
  const size_t len = strlen(name);
  if (len > kDisplayMax) return nullptr;  // display names are cut at 34 characters
  hm_group* g = group->u.group;
  // A walk passes the fixed children only when one of them has the name.
  hm_node* from = g->first_child;
  if (g->layout != 0) {
    bool fixed = false;
    if (hm_node* c = vexo::engine::find_in_layout(group, name, len, kind, &fixed)) return c;
    if (!fixed) from = vexo::engine::first_after_fixed(group);
  }
  // The name first: the kind of a link costs a walk along its chain. Most
  // siblings differ at their first character, told apart here without a call.
  const char first = ascii_lower(name[0]);
  auto matches = [&](hm_node* c) {
    const char own = c->name ? c->name[0] : '\0';
    if (own != '\0' && ascii_lower(own) != first) return false;
    return display_name_is(c, name, len) && (kind == 0 || effective_kind(c) == kind);
  };
  if (const vexo::engine::ChildIndex* index = vexo::engine::index_of(group)) {
    if (hm_node* c = vexo::engine::find_in_index(index, vexo::engine::name_hash(name, len), matches)) return c;
  } else {
    u32 seen = 0;
    hm_node* found = nullptr;
    for (hm_node* c = from; c != group && !found; c = c->next, ++seen)
      if (matches(c)) found = c;
    // A wide group is indexed for the lookups that follow.
    if (seen >= vexo::engine::kIndexFrom) vexo::engine::make_index(group);
    if (found) return found;
  }
  // Actions flagged global are offered under every group.
  if (kind == NODE_ACTION && g->first_child != group && ROOT.u.group) {
    for (hm_node* c = ROOT.u.group->first_child; c != &ROOT; c = c->next) {
      if (c->kind == NODE_ACTION && c->u.action && c->u.action->global == 1 && display_name_is(c, name, len)) return c;
    }
  }
  return nullptr;
}

hm_node* get_first_instance(hm_node* parent, const char* base_name) {
  if (!parent || !base_name || parent->kind != NODE_GROUP || !parent->u.group) return nullptr;
  // No fixed child is an instance.
  for (hm_node* c = vexo::engine::first_after_fixed(parent); c != parent; c = c->next) {
    const hm_dyninfo* d = dyn_of(c);
    if (!d) continue;
    if (!c->name || strcmp(c->name, base_name) != 0) {
      // The lowest instance of another kind: its instances stand together in
      // ascending order, so the walk goes on behind the highest.
      const hm_dyninfo* head = dyn_of(d->prev_instance);
      if (head && head->instance == -1 && head->prev_instance && head->prev_instance->parent == parent)
        c = head->prev_instance;
      continue;
    }
    const i32 bit = get_first_one(d->bitfield, d->slots);
    if (bit < 0) return nullptr;
    const long number = bit + d->base;
    // A kind's instances stand together in ascending order: the first one met
    // is the lowest, and most often the one the slot map names.
    if (d->instance == number) return c;
    char shown[VEXO_NAME_LEN];
    format_name(base_name, &number, shown);
    return internal_get_node(parent, shown, NODE_GROUP);
  }
  return nullptr;
}

hm_action_param* vexo_internal_get_param(hm_node* action, const char* name) {
  if (!action || !name || action->kind != NODE_ACTION || !action->u.action) return nullptr;
  hm_action* a = action->u.action;
  const i32 count = a->param_count < 0 ? 0 : (a->param_count > VEXO_MAX_PARAMS ? VEXO_MAX_PARAMS : a->param_count);
  for (i32 i = 0; i < count; ++i) {
    if (strncasecmp(a->params[i].name, name, sizeof a->params[i].name) == 0 && strlen(name) < sizeof a->params[i].name)
      return &a->params[i];
  }
  return nullptr;
}

}  // extern "C"
