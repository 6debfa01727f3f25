// Client calls that walk the tree by tag: child tags by name and kind, the
// parent, children by filter, instance numbers, names, descriptions and the
// parameter descriptors of actions.
#include <cstring>

#include "engine/hm.h"

namespace {

// Answers client calls by resolving a tag to a node, checking the arguments, then writing tags,
// numbers or text into the caller's buffers. The exported calls return 0 on success and 1 on
// refusal, and clear the shared status instead of recording a reason there. Links are treated
// differently: child and instance listings go straight to the final target, while descriptions and
// action parameters are reached one link at a time.
void clear_status() { vexo::set_status(vexo::Status::Ok); }

bool is_group(const hm_node* n) { return n->kind == NODE_GROUP && n->u.group; }

// Goes one hop, so the result may itself be a link. The caller must already know that the node is
// a NODE_LINK.
hm_node* immediate_target(const hm_node* link) { return link->u.link ? link->u.link->target : nullptr; }

// Whether filter lists child (by its effective kind and, for a property filter,
// the flags of the final property).
bool listed(hm_node* child, u32 filter) {
  // A link is classed by what it finally stands for, yet the caller reports the link's own tag.
  const hm_node* t = vexo::final_target(child);
  const bool prop = t->kind == NODE_PROPERTY && t->u.prop;
  const u32 flags = prop ? t->u.prop->flags : 0;
  switch (filter) {
    case CHILD_GROUPS:
      return t->kind == NODE_GROUP;
    case CHILD_PROPERTIES:
      return t->kind == NODE_PROPERTY;
    case CHILD_ACTIONS:
      return t->kind == NODE_ACTION;
    case CHILD_READONLY_PROPERTIES:
      return prop && (flags & PROP_READONLY);
    case CHILD_WRITABLE_PROPERTIES:
      return prop && !(flags & PROP_READONLY);
    case CHILD_PLAIN_PROPERTIES:
      return prop && !(flags & (PROP_READONLY | 8u));
    // Filters up to 7 pass the caller's check, so one without a case gives a successful, empty
    // list.
    default:
      return false;
  }
}

bool is_global_action(hm_node* child) {
  const hm_node* t = vexo::final_target(child);
  return t->kind == NODE_ACTION && t->u.action && t->u.action->global == 1;
}

void copy_text(char* to, const char* from, size_t max_chars) {
  // The source needs no terminator within max_chars, but the destination needs max_chars + 1
  // bytes. A null source gives an empty string.
  const size_t n = from ? strnlen(from, max_chars) : 0;
  if (n) memcpy(to, from, n);
  to[n] = '\0';
}

}  // namespace

extern "C" {

uint32_t VEXO_get_node_tag(uint32_t parent_tag, const char* name, uint32_t* tag, uint32_t kind) {
  clear_status();
  hm_node* parent = get_node(static_cast<i32>(parent_tag));
  // A link is refused as parent here, because it is not resolved first.
  if (!parent || !name || !tag || kind > 7 || !is_group(parent)) return 1;
  hm_node* child = internal_get_node(parent, name, kind);
  if (!child) return 1;
  *tag = child->tag;
  return 0;
}

uint32_t VEXO_get_parent_tag(uint32_t tag, uint32_t* parent_tag) {
  clear_status();
  hm_node* node = get_node(static_cast<i32>(tag));
  if (!node || !parent_tag || !node->parent) return 1;
  *parent_tag = node->parent->tag;
  return 0;
}

uint32_t VEXO_get_child_tags(uint32_t tag, uint32_t* tags, uint32_t* count, uint32_t filter) {
  clear_status();
  hm_node* node = get_node(static_cast<i32>(tag));
  if (!count || !tags || !node || filter > 7) return 1;
  hm_node* group = vexo::final_target(node);
  if (!is_group(group)) return 1;
  u32 n = 0;
  // The last child's next leads back to the group itself, so meeting the group, not null, ends the
  // walk.
  for (hm_node* c = group->u.group->first_child; c != group; c = c->next)
    if (listed(c, filter)) tags[n++] = c->tag;
  // Global actions of ROOT are offered in every other group too. ROOT is excluded because the loop
  // above has already listed them.
  if (filter == CHILD_ACTIONS && group != &ROOT && ROOT.u.group) {
    for (hm_node* c = ROOT.u.group->first_child; c != &ROOT; c = c->next)
      if (is_global_action(c)) tags[n++] = c->tag;
  }
  *count = n;
  return 0;
}

uint32_t VEXO_get_valid_instances(uint32_t tag, const char* base_name, uint32_t* numbers, uint32_t* count) {
  clear_status();
  hm_node* node = get_node(static_cast<i32>(tag));
  if (!numbers || !base_name || !node || !count) return 1;
  if (node->kind != NODE_GROUP && node->kind != NODE_LINK) return 1;
  hm_node* group = vexo::final_target(node);
  if (!is_group(group)) return 1;
  *count = 0;
  // With no instance the call still succeeds with count 0. Instances 0 and 2 followed by the head
  // (-1) give numbers {0, 2} and count 2.
  for (hm_node* n = get_first_instance(group, base_name); n;) {
    const hm_dyninfo* d = n->u.group->dyninfo;
    if (d->instance == -1) break;  // the ring head closes the ascending ring
    numbers[(*count)++] = static_cast<u32>(d->instance);
    n = d->next_instance;
  }
  return 0;
}

uint32_t VEXO_get_node_name(uint32_t tag, char* name, uint32_t kind) {
  hm_node* node = get_node(static_cast<i32>(tag));
  if (!node || !name || kind > 7) return 1;
  clear_status();
  u32 actual = node->kind;
  // For a link, kind is compared with that of its immediate target, but the name written is the
  // link's own.
  if (node->kind == NODE_LINK) {
    const hm_node* t = immediate_target(node);
    if (!t) return 1;
    actual = t->kind;
  }
  if (actual != kind) return 1;
  vexo::display_name(node, name);
  return 0;
}

uint32_t VEXO_get_node_description(uint32_t tag, hm_node_description* out) {
  // Each link swaps tag for its target's and goes round again, so the kind finally left in out is
  // that of the node reached, not NODE_LINK.
  for (hm_node* node = get_node(static_cast<i32>(tag));; node = get_node(static_cast<i32>(tag))) {
    clear_status();
    if (!node || !out) return 1;
    out->kind = static_cast<u8>(node->kind);
    if (node->kind == NODE_LINK) {
      const hm_node* t = immediate_target(node);
      if (!t) return 1;
      tag = t->tag;
      continue;
    }
    copy_text(out->description, node->description, sizeof out->description - 1);
    // For other kinds type, min and max keep whatever the caller had in them.
    if (node->kind == NODE_PROPERTY && node->u.prop) {
      out->type = node->u.prop->type;
      out->min = node->u.prop->min;
      out->max = node->u.prop->max;
    }
    return 0;
  }
}

uint32_t VEXO_get_param_info(uint32_t tag, hm_param_info* out) {
  for (hm_node* node = get_node(static_cast<i32>(tag));; node = get_node(static_cast<i32>(tag))) {
    clear_status();
    if (!node || !out) return 1;
    if (node->kind == NODE_LINK) {
      const hm_node* t = immediate_target(node);
      if (!t) return 1;
      tag = t->tag;
      continue;
    }
    if (node->kind != NODE_ACTION || !node->u.action) return 1;
    out->param_count = node->u.action->param_count;
    // The whole array is copied whatever param_count says, so both params arrays must keep the
    // same size.
    memcpy(out->params, node->u.action->params, sizeof out->params);
    return 0;
  }
}

}  // extern "C"
