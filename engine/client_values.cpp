// Client calls that reach the handlers: property reads and writes, actions and
// group refresh, with the argument checks, validation and status messages.
#include <cstdio>
#include <cstring>

#include "engine/hm.h"

extern "C" {
u32* vexo_internal_new_tags = nullptr;
u32 new_tag_index = 0;
}

namespace {

constexpr u8 kAbsent = 0xFF;

bool group_or_link(const hm_node* n) { return n->kind == NODE_GROUP || n->kind == NODE_LINK; }

// The tag that stands for a group argument: a link's immediate target's.
bool group_tag_of(const hm_node* n, u32* tag) {
  if (n->kind != NODE_LINK) {
    *tag = n->tag;
    return true;
  }
  if (!n->u.link || !n->u.link->target) return false;
  *tag = n->u.link->target->tag;
  return true;
}

const hm_node* immediate_target(const hm_node* link) { return link->u.link ? link->u.link->target : nullptr; }

// Bounds named in the length message: the value's own for a string, else what
// a value buffer holds.
void length_bounds(u8 type, i32 min, i32 max, i32* lo, i32* hi) {
  *lo = type == VALUE_STRING ? min : 0;
  *hi = type == VALUE_STRING ? max : VEXO_VALUE_LEN - 1;
}

// Stores the status of a failed validation; name is the parameter's, or none
// for a property.
void store_validation_status(u32 r, const char* name, i32 min, i32 max) {
  using vexo::Status;
  const Status s = r == vexo::status_code(Status::InvalidValue)      ? Status::InvalidValue
                   : r == vexo::status_code(Status::ValueOutOfRange) ? Status::ValueOutOfRange
                                                                      : Status::ValueLength;
  char text[VEXO_MESSAGE_LEN];
  snprintf(text, sizeof text, vexo::status_text(s), min, max);
  if (name)
    vexo_set_last_status_fmt(vexo::status_code(s), "%.34s: %s", name, text);
  else
    vexo_set_last_status(vexo::status_code(s), text);
}

// Entry of a value or action call: both tags resolved, the entering line
// logged, the status cleared.
void enter(const char* call, u32 first_tag, u32 second_tag, hm_node** first, hm_node** second) {
  *first = get_node(static_cast<i32>(first_tag));
  *second = get_node(static_cast<i32>(second_tag));
  pdebug(kEngine, 6, "--- entering %s ---\n", call);
  vexo::set_status(vexo::Status::Ok);
}

// Clears the new-tags registration on every way out of an action.
struct new_tags_registration {
  explicit new_tags_registration(u32* tags) {
    vexo_internal_new_tags = tags;
    if (tags) tags[0] = 0;
    new_tag_index = 0;
  }
  ~new_tags_registration() { vexo_internal_new_tags = nullptr; }
};

}  // namespace

extern "C" {

// The handler writes into a private 256-byte buffer; the caller gets at most
// length - 1 characters and the NUL. The private buffer starts as the caller's
// text (its first length - 1 bytes), so a handler that answers without
// writing leaves the caller the text it gave.
uint32_t VEXO_get_property_val(uint32_t group_tag, uint32_t property_tag, char* buffer, int32_t length) {
  hm_node *group, *prop;
  enter("VEXO_get_property_val", group_tag, property_tag, &group, &prop);
  if (!group || !buffer || !prop) return 1;
  if (!group_or_link(group) || (prop->kind != NODE_PROPERTY && prop->kind != NODE_LINK)) return 1;
  u32 gtag;
  if (!group_tag_of(group, &gtag)) return 1;
  if (!prop->parent || prop->parent->tag != gtag) return 1;
  if (length > VEXO_VALUE_LEN || length < 1) return 1;
  // A link: the whole call again for its target, which must stand in the same group.
  if (prop->kind == NODE_LINK) {
    const hm_node* target = immediate_target(prop);
    return target ? VEXO_get_property_val(gtag, target->tag, buffer, length) : 1;
  }
  if (!prop->u.prop) return 1;
  char value[VEXO_VALUE_LEN] = {};
  memcpy(value, buffer, static_cast<size_t>(length) - 1);  // always NUL-terminated within 256 bytes
  u32 r = 0;
  if (prop->u.prop->handler)
    r = prop->u.prop->handler(prop, value, PROP_OP_GET);  // may rebuild the tree: prop is not touched again
  else
    strncpy(value, vexo::value_of(prop->u.prop), sizeof value - 1);
  const size_t n = strnlen(value, static_cast<size_t>(length) - 1);
  memcpy(buffer, value, n);
  buffer[n] = '\0';
  return r;
}

// value is read up to its NUL within `length` (and 256) bytes and never written: validation
// (with the IPv6 rewrite) and the handler work on a private copy.
uint32_t VEXO_set_property_val(uint32_t group_tag, uint32_t property_tag, char* value, int32_t length) {
  hm_node *group, *prop;
  enter("VEXO_set_property_val", group_tag, property_tag, &group, &prop);
  if (!group) return 1;
  if (!value || !prop) return 1;
  u32 gtag;
  if (group->kind == NODE_LINK) {
    if (!group_tag_of(group, &gtag)) return 1;
  } else if (group->kind != NODE_GROUP) {
    return 1;
  } else {
    gtag = group->tag;
  }
  if (prop->kind != NODE_PROPERTY && prop->kind != NODE_LINK) return 1;
  if (!prop->parent || prop->parent->tag != gtag) return 1;
  if (prop->kind == NODE_PROPERTY && (!prop->u.prop || (prop->u.prop->flags & PROP_READONLY))) {
    if (prop->u.prop) vexo::set_status(vexo::Status::ReadOnlyProperty);
    return 1;
  }
  if (length > VEXO_VALUE_LEN || length < 1) return 1;
  // A link: the whole call again for its target (its own read-only test).
  if (prop->kind == NODE_LINK) {
    const hm_node* target = immediate_target(prop);
    return target ? VEXO_set_property_val(gtag, target->tag, value, length) : 1;
  }
  hm_prop* p = prop->u.prop;
  // Never read past the caller's buffer: at most `length` bytes, a value
  // without its NUL in them ends there.
  const size_t n = strnlen(value, static_cast<size_t>(length));
  if (n == VEXO_VALUE_LEN) {
    i32 lo, hi;
    length_bounds(p->type, p->min, p->max, &lo, &hi);
    store_validation_status(vexo::status_code(vexo::Status::ValueLength), nullptr, lo, hi);
    return 1;
  }
  char copy[VEXO_VALUE_LEN] = {};
  memcpy(copy, value, n);
  const u32 r = vexo_validate(copy, p->valid_values, p->type, p->min, p->max);
  if (r == 0) {
    if (p->handler) return p->handler(prop, copy, PROP_OP_SET);
    pdebug(kEngine, 6, "--- leaving %s ---\n", "VEXO_set_property_val");
    return vexo::status_code(vexo::Status::NoHandler);
  }
  store_validation_status(r, nullptr, p->min, p->max);
  return 1;
}

// The handler runs on a private copy of the action's parameter slots (those
// past its count empty): absent optional slots cleared, IP values in their
// full form; params stays as given. A handler may rebuild the tree: after it
// returns, nothing found before is touched (only the registration is ended).
uint32_t VEXO_do_action(uint32_t group_tag, uint32_t action_tag, char params[6][256], uint32_t* new_tags) {
  hm_node *group, *action;
  enter("VEXO_do_action", group_tag, action_tag, &group, &action);
  if (!action || !group || !params) return 1;
  if (!group_or_link(group) || (action->kind != NODE_ACTION && action->kind != NODE_LINK)) return 1;
  new_tags_registration registration(new_tags);
  group = vexo::final_target(group);
  action = vexo::final_target(action);
  if (group->kind != NODE_GROUP || !group->u.group || action->kind != NODE_ACTION || !action->u.action) return 1;
  const hm_action* object = action->u.action;
  // Only the action's own slots are read: a caller may pass no more than those.
  const i32 count = object->param_count < 0 ? 0 : (object->param_count > 6 ? 6 : object->param_count);
  char slots[VEXO_MAX_PARAMS][VEXO_VALUE_LEN] = {};
  memcpy(slots, params, static_cast<size_t>(count) * VEXO_VALUE_LEN);
  for (i32 i = 0; i < count; ++i) {
    const hm_action_param& d = object->params[i];
    char* slot = slots[i];
    if (static_cast<u8>(slot[0]) == kAbsent) {
      if (d.required) {
        vexo::set_status_fmt(vexo::Status::ParameterMissing, d.name);
        return 1;
      }
      memset(slot, 0, VEXO_VALUE_LEN);
      continue;
    }
    if (strnlen(slot, VEXO_VALUE_LEN) == VEXO_VALUE_LEN) {
      i32 lo, hi;
      length_bounds(d.type, d.min, d.max, &lo, &hi);
      store_validation_status(vexo::status_code(vexo::Status::ValueLength), d.name, lo, hi);
      return 1;
    }
    const u32 r = vexo_validate(slot, d.valid_values, d.type, d.min, d.max);
    if (r != 0) {
      store_validation_status(r, d.name, d.min, d.max);
      return 1;
    }
  }
  if (!object->handler) {
    pdebug(kEngine, 3, "Not Implimented\n");
    return 1;
  }
  const u32 r = object->handler(group, action, slots);
  pdebug(kEngine, 6, "--- leaving %s ---\n", "VEXO_do_action");
  return r;
}

uint32_t VEXO_refresh_group(uint32_t tag) {
  hm_node* node = get_node(static_cast<i32>(tag));
  vexo::set_status(vexo::Status::Ok);
  if (node && node->kind == NODE_GROUP && node->u.group && node->u.group->refresh) node->u.group->refresh(node);
  return 0;
}

}  // extern "C"
