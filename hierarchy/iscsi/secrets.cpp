// Which nodes hold CHAP secrets: the secret rows, and the places in the schema
// where they stand (an Authentication group below a login-options group of an
// instance kind).
#include "hierarchy/iscsi/secrets.h"

#include <cstring>

#include "hierarchy/iscsi/login_rows.h"

namespace vexo::schema {
namespace {

// The rows whose values are secrets.
constexpr const Prop* kSecretRows[] = {&login::kInitiatorSecret, &login::kTargetSecret};

struct SecretPlace {
  const Kind* kind;             // the instance kind that owns the group
  const Group* options;         // its login-options group
  const Group* authentication;  // the Authentication group below it
};
constexpr SecretPlace kSecretPlaces[] = {
    {&kLogicalHBA, &kInitiatorLoginOptions, &kInitiatorAuthentication},
    {&kSendTargetPortal, &kSendTargetPortalLoginOptions, &kSendTargetPortalAuthentication},
    {&kTarget, &kTargetLoginOptions, &kTargetAuthentication},
    {&kSession, &kSessionLoginOptions, &kSessionAuthentication},
};

bool is_secret_name(const char* name) {
  for (const Prop* row : kSecretRows)
    if (name && std::strcmp(name, row->name) == 0) return true;
  return false;
}

// Links may point to links; a bounded walk also survives a loop.
const hm_node* target_of(const hm_node* n) {
  for (int hops = 0; n && n->kind == NODE_LINK && hops < 64; ++hops) n = n->u.link ? n->u.link->target : nullptr;
  return n && n->kind == NODE_LINK ? nullptr : n;
}

bool is_group(const hm_node* n, const char* name) {
  return n && n->kind == NODE_GROUP && n->u.group && n->name && std::strcmp(n->name, name) == 0;
}

bool is_instance(const hm_node* n, const char* name) { return is_group(n, name) && n->u.group->dyninfo; }

}  // namespace
}  // namespace vexo::schema

extern "C" bool vexo_is_secret_property(const hm_node* property) {
  using namespace vexo::schema;
  const hm_node* p = target_of(property);
  if (!p || p->kind != NODE_PROPERTY || !is_secret_name(p->name)) return false;
  const hm_node* authentication = p->parent;
  const hm_node* options = authentication ? authentication->parent : nullptr;
  const hm_node* owner = options ? options->parent : nullptr;
  for (const SecretPlace& place : kSecretPlaces) {
    if (is_group(authentication, place.authentication->name) && is_group(options, place.options->name) &&
        is_instance(owner, place.kind->name))
      return true;
  }
  return false;
}

extern "C" bool vexo_is_secret_param(const hm_node* action, i32 index) {
  using namespace vexo::schema;
  const hm_node* a = target_of(action);
  if (!a || a->kind != NODE_ACTION || !a->u.action) return false;
  const hm_action* o = a->u.action;
  if (index < 0 || index >= o->param_count || index >= 6) return false;
  return is_secret_name(o->params[index].name);
}
