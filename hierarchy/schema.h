// The schema of the hierarchy as data: every group, property and action of an
// instance kind is a row in a constant table, and one generic builder
// (vexo::schema::build) walks a kind's table to create an instance with its
// whole fixed subtree. Each initialize_<Group> entry point is a one-line
// wrapper made with VEXO_BUILDER. Handlers are named as text and bound through
// the registry (hierarchy/registry.h), so this layer includes nothing from
// backend/.
//
// Row types
// ---------
//   Prop    one property: name, access, type, min..max, default, valid
//           values, handler name, help text.
//   Param   one action parameter: required flag, name, type, min..max, valid
//           values, help text (descriptor order = row order).
//   Action  one action: its static object ROOT_<path>_action, name, handler
//           name, help text, parameters. The object (an hm_action) is defined
//           next to the row with VEXO_ACTION_OBJECT and filled from the row
//           (descriptors, parameter count, global flag 0, handler resolved by
//           name) when a handler table is registered and before the first
//           build.
//   Group   one static subgroup: name, help, refresh handler name (nullptr:
//           none), ordered children.
//   Child   one entry of an ordered list of children: a Prop (held by value),
//           or a reference to an Action or a Group. Prop, Action and Group
//           convert to Child implicitly, so a children table reads like the
//           list clients see.
//   Kind    one instance kind (a multi-instance group): entry-point name, base
//           name, help, slots per parent instance, parent kind (nullptr:
//           ROOT), the static groups between the parent instance and the
//           actual parent ("" when the parent is the instance itself, or
//           "Network/TCPIPConfiguration/ARPTable"), refresh handler name,
//           ordered children. The slot map of a kind lives in the builder and
//           is allocated on the kind's first build (it holds one slice of
//           ceil(slots / 8) bytes per combination of enclosing instances).
//
// Rows are written bottom-up: a Group or Action must be defined before the
// children table that names it. Rows shared by several kinds (the three PG and
// the three ApplicationTLV kinds) are plain constexpr Prop objects named in
// several children tables.
//
// Registering kinds
// -----------------
// Building needs no registration: an entry point passes its Kind to build().
// The list of every kind (used to prepare the action objects and by the
// table-wide checks) is kControllerKinds (hierarchy/, this directory) followed
// by kIscsiKinds. The iSCSI schema (hierarchy/iscsi/) defines kIscsiKinds, in
// the same .cpp file as its Kind objects:
//
//   namespace vexo::schema {
//   static const Kind* const iscsi_kinds[] = {&kiSCSIPhysicalHBA, &kLogicalHBA, ...};
//   const KindList kIscsiKinds = iscsi_kinds;
//   }
//
// (hierarchy/kinds.cpp carries an empty weak default until then.) A kind whose
// parent is one of the controller kinds names it through the extern objects
// declared at the end of this header (kStoneweaver, ...). The entry points of
// hierarchy/ are declared in hierarchy/builders.h; a schema directory declares
// its own in a header of its own. The table-wide test (tests/hierarchy/) walks
// every kind of both lists: names at most 34 characters, help texts at most
// 1,779, defaults and lists at most 255, at most 6 parameters, a handler name
// on every writable property and every action, object names that match the
// action's path (ROOT_<path>_<Action>_action).
//
// Worked example
// --------------
//   // hierarchy/example.cpp
//   #include "hierarchy/schema.h"
//   namespace vexo::schema {
//   namespace {
//   constexpr Param kSetParams[] = {
//       {REQ, "LinkConfigID", VALUE_INTEGER, 0, 32, "",
//        "This parameter is the identifier of the link configuration to activate."},
//   };
//   }  // namespace
//   VEXO_ACTION_OBJECT(ROOT_Stoneweaver_LinkReconfiguration_SetLinkConfigID_action)
//   namespace {
//   const Action kSetLinkConfigID{
//       VEXO_OBJECT(ROOT_Stoneweaver_LinkReconfiguration_SetLinkConfigID_action), "SetLinkConfigID",
//       "do_SetLinkConfigID",
//       "This command chooses the link configuration. Usage: OEMVDSetLinkConfigID -OEMVDparams LinkConfigID=\"1\"",
//       kSetParams};
//   const Child kLinkReconfigurationChildren[] = {
//       Prop{"ActiveLinkConfigID", RO, VALUE_INTEGER, 0, 32, "0", "", kInternal,
//            "This property is the link configuration now active."},
//       kSetLinkConfigID,
//   };
//   const Group kLinkReconfiguration{"LinkReconfiguration", "This group holds ...", nullptr,
//                                    kLinkReconfigurationChildren};
//   const Child kLinkConfigChildren[] = {
//       Prop{"LinkConfigID", RO, VALUE_INTEGER, 0, 32, "0", "", kInternal, "This property ..."},
//   };
//   }  // namespace
//   // parent: the LinkReconfiguration group of a Stoneweaver instance, 32 slots
//   const Kind kLinkConfig{"initialize_LinkConfig", "LinkConfig", "This group ...", 32, &kStoneweaver,
//                          "LinkReconfiguration", nullptr, kLinkConfigChildren};
//   }  // namespace vexo::schema
//   VEXO_BUILDER(initialize_LinkConfig, vexo::schema::kLinkConfig)
#pragma once

#include <span>
#include <vector>

#include "engine/hm.h"

namespace vexo::schema {

// Access column.
inline constexpr u32 RO = PROP_READONLY;
inline constexpr u32 RW = PROP_WRITABLE;
// Required column of an action parameter.
inline constexpr bool REQ = true;
inline constexpr bool OPT = false;
// The engine's plain property handler: the value lives in the cached value.
inline constexpr const char* kInternal = "handle_internal_property";

struct Prop {
  const char* name;
  u32 access;  // RO or RW
  u8 type;     // VALUE_*
  i32 min;     // length bounds (VALUE_STRING), value bounds (VALUE_INTEGER), else only reported
  i32 max;
  const char* def;      // default value ("" for none)
  const char* valid;    // valid-values list ("" for none)
  const char* handler;  // handler name (kInternal for a cached value)
  const char* help;
};

struct Param {
  bool required;  // REQ or OPT
  const char* name;
  u8 type;
  i32 min;
  i32 max;
  const char* valid;
  const char* help;
};

struct Action {
  hm_action* object;        // the static ROOT_<path>_action object
  const char* object_name;  // its name
  const char* name;
  const char* handler;  // action handler name
  const char* help;
  std::span<const Param> params;  // at most 6
};

struct Group;

struct Child {
  u32 kind;  // NODE_PROPERTY, NODE_ACTION or NODE_GROUP
  Prop prop;
  const Action* action;
  const Group* group;

  constexpr Child(const Prop& p) : kind(NODE_PROPERTY), prop(p), action(nullptr), group(nullptr) {}
  constexpr Child(const Action& a) : kind(NODE_ACTION), prop{}, action(&a), group(nullptr) {}
  constexpr Child(const Group& g) : kind(NODE_GROUP), prop{}, action(nullptr), group(&g) {}
};

struct Group {
  const char* name;
  const char* help;
  const char* refresh;  // refresh handler name, nullptr for none
  std::span<const Child> children;
};

struct Kind {
  const char* entry;  // entry-point name, "initialize_<Group>"
  const char* name;   // base name of the instance group
  const char* help;
  u16 slots;                // instances per parent instance, 1..1024
  const Kind* parent;       // kind of the enclosing instance; nullptr: ROOT
  const char* parent_path;  // static groups from that instance down to the parent, '/'-separated; "" for none
  const char* refresh;      // refresh handler name, nullptr for none
  std::span<const Child> children;
};

using KindList = std::span<const Kind* const>;

// Every kind of hierarchy/ (controller, NIC, port, profile subtrees).
extern const KindList kControllerKinds;
// Every kind of hierarchy/iscsi/ (empty until that schema is linked in).
extern const KindList kIscsiKinds;

// The one generic builder: creates one instance of kind under parent with its
// whole subtree, or returns nullptr (no free slot, parent of another kind,
// allocation or insertion failure, new-tags array full). Sets no last status.
hm_node* build(const Kind& kind, hm_node* parent, hm_node* persist_parent, hm_node* persist_action,
               char params[6][256]);

// Fills every static action object of every kind from its row and binds its
// handler by name. Called by the handler registry after each registration and
// by build() when handlers changed since the last call.
void bind_actions();

// Every handler name the rows use that has no registered function, sorted.
std::vector<const char*> unbound_handler_names();
// The same for the given kinds only.
std::vector<const char*> unbound_handler_names(KindList kinds);

// Nodes one build of kind creates (the instance group and its fixed subtree).
u32 node_count(const Kind& kind);

// Kinds the iSCSI schema names as parents.
extern const Kind kStoneweaver;

}  // namespace vexo::schema

// Defines a static action object ROOT_<path>_action (zeroed; filled from its
// row by bind_actions()).
#define VEXO_ACTION_OBJECT(sym) \
  extern "C" {                  \
  hm_action sym{};              \
  }
// The first two fields of an Action row: the object and its name.
#define VEXO_OBJECT(sym) &sym, #sym

// The entry point initialize_<Group> of a kind, with the exact signature.
#define VEXO_BUILDER(entry, kind)                                                                                     \
  extern "C" hm_node* entry(hm_node* parent, hm_node* persist_parent, hm_node* persist_action, char params[6][256]) { \
    return ::vexo::schema::build(kind, parent, persist_parent, persist_action, params);                               \
  }
