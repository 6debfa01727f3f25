/*
 * Gives the iSCSI tests a fresh hierarchy with recording handlers in place of the registered ones,
 * plus helpers that reach nodes through the client calls. SetUp starts the library, swaps the
 * handlers in and builds a controller, and build_tree then adds one instance of each kind below
 * it. Handler calls land in one list shared by all recorders, which tests clear between steps.
 * TearDown closes the clients, puts the earlier handlers back and checks that the allocation
 * counter has returned to its starting value.
 */
#include "hierarchy/iscsi/iscsi_fixture.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string_view>

#include "hierarchy/registry.h"

namespace vexo::test {

// ---- recording handlers ----

namespace {

// The call is recorded before a GET overwrites the buffer, so the entry shows what the caller
// passed in. GET may write up to 256 bytes, and SET stores the value so that the property behaves
// as if a backend had accepted it.
u32 record_property(hm_node* property, char* buffer, u32 op) {
  RecordingHandlers::calls().push_back({property->name, op, buffer, {}});
  if (op == PROP_OP_GET) std::snprintf(buffer, 256, "%s", property->u.prop->val);
  if (op == PROP_OP_SET) vexo::store_value(property->u.prop, buffer);
  return 0;
}

// Just the action's declared parameters are copied, and strnlen stops at 256 so that a slot filled
// to its end without a terminator is not read past.
u32 record_action(hm_node*, hm_node* action, char params[6][256]) {
  HandlerCall call{action->name, 0, "", {}};
  for (i32 i = 0; i < action->u.action->param_count; ++i) call.params.emplace_back(params[i], strnlen(params[i], 256));
  RecordingHandlers::calls().push_back(call);
  return 0;
}

u32 record_refresh(hm_node* group) {
  RecordingHandlers::calls().push_back({shown_name(group), 0, "", {}});
  return 0;
}

enum class Sort { property, action, refresh };

struct Name {
  const char* name;
  Sort sort;
  // Names are ordered by their text, not by pointer, so a handler used by many rows enters the set
  // once.
  bool operator<(const Name& o) const { return std::strcmp(name, o.name) < 0; }
};

void collect(std::span<const schema::Child> children, std::set<Name>& out) {
  for (const schema::Child& c : children) {
    // Properties marked kInternal are passed over, so whatever serves them is not replaced by a
    // recorder.
    if (c.kind == NODE_PROPERTY && c.prop.handler && std::string_view(c.prop.handler) != schema::kInternal)
      out.insert({c.prop.handler, Sort::property});
    if (c.kind == NODE_ACTION) out.insert({c.action->handler, Sort::action});
    if (c.kind == NODE_GROUP) {
      if (c.group->refresh) out.insert({c.group->refresh, Sort::refresh});
      collect(c.group->children, out);
    }
  }
}

handlers::Handler entry(const char* name, Sort sort, hm_prop_handler p, hm_action_handler a, hm_refresh_handler r) {
  if (sort == Sort::property) return {name, p};
  if (sort == Sort::action) return {name, a};
  return {name, r};
}

}  // namespace

// A null pointer means that nothing was registered under the name before, which decides how the
// destructor treats it.
struct RecordingHandlers::Saved {
  Name name;
  hm_prop_handler prop;
  hm_action_handler action;
  hm_refresh_handler refresh;
};

// The handlers are plain functions with no object to reach, so the list is a static one.
std::vector<HandlerCall>& RecordingHandlers::calls() {
  static std::vector<HandlerCall> recorded;
  return recorded;
}

RecordingHandlers::RecordingHandlers() : saved_(std::make_unique<std::vector<Saved>>()) {
  std::set<Name> names;
  for (const schema::Kind* k : schema::kIscsiKinds) {
    // A kind's own refresh is added here because collect looks at children alone.
    if (k->refresh) names.insert({k->refresh, Sort::refresh});
    collect(k->children, names);
  }
  std::vector<handlers::Handler> table;
  for (const Name& n : names) {
    // The earlier handlers must be looked up before register_handlers runs, or the recorders
    // themselves would be saved and later put back.
    saved_->push_back({n, handlers::find_property_handler(n.name), handlers::find_action_handler(n.name),
                       handlers::find_refresh_handler(n.name)});
    table.push_back(entry(n.name, n.sort, record_property, record_action, record_refresh));
  }
  handlers::register_handlers(table);
  calls().clear();
}

RecordingHandlers::~RecordingHandlers() {
  std::vector<handlers::Handler> back, gone;
  for (const Saved& s : *saved_) {
    // Names that had a handler get it back; the others are unregistered, so no recorder stays
    // behind for the next test.
    bool had = s.prop || s.action || s.refresh;
    (had ? back : gone).push_back(entry(s.name.name, s.name.sort, s.prop, s.action, s.refresh));
  }
  handlers::unregister_handlers(gone);
  handlers::register_handlers(back);
}

// ---- client helpers ----

u32 tag_of(u32 parent_tag, const std::string& path, u32 kind) {
  u32 tag = parent_tag;
  size_t start = 0;
  for (;;) {
    size_t slash = path.find('/', start);
    bool last = slash == std::string::npos;
    std::string part = path.substr(start, last ? std::string::npos : slash - start);
    // Middle parts must be groups and just the last one is looked up as the wanted kind. For
    // "Target0/Login" with NODE_ACTION, Target0 is found as a group and its tag becomes the parent
    // for Login.
    if (VEXO_get_node_tag(tag, part.c_str(), &tag, last ? kind : u32{NODE_GROUP}) != 0) return ~0u;
    if (last) return tag;
    start = slash + 1;
  }
}

std::vector<std::string> client_child_names(u32 tag, u32 filter) {
  std::vector<u32> tags(4096);
  u32 count = 0;
  std::vector<std::string> names;
  // A failed call gives the same empty list as a group without matching children.
  if (VEXO_get_child_tags(tag, tags.data(), &count, filter) != 0) return names;
  for (u32 i = 0; i < count; ++i) {
    hm_node_description d{};
    char name[VEXO_NAME_LEN] = {};
    // The description comes first because the name lookup needs the node's kind.
    if (VEXO_get_node_description(tags[i], &d) == 0 && VEXO_get_node_name(tags[i], name, d.kind) == 0)
      names.push_back(name);
  }
  return names;
}

std::string client_value(u32 group_tag, u32 property_tag) {
  char buffer[256] = {};
  if (VEXO_get_property_val(group_tag, property_tag, buffer, sizeof buffer) != 0) return "<failed>";
  return buffer;
}

u32 last_code(std::string* message) {
  u32 code = 0;
  char text[VEXO_MESSAGE_LEN] = {};
  VEXO_get_last_status(&code, text);
  if (message) *message = text;
  return code;
}

Params::Params() {
  std::memset(slots, 0, sizeof slots);
  // The mark in the first byte makes every slot count as not given until set clears it.
  for (auto& slot : slots) slot[0] = VEXO_PARAM_ABSENT;
}

Params& Params::set(int index, const std::string& value) {
  std::memset(slots[index], 0, sizeof slots[index]);
  std::snprintf(slots[index], sizeof slots[index], "%s", value.c_str());
  return *this;
}

// ---- fixture ----

void IscsiTest::SetUp() {
  // Taken before VEXO_init, so what the library allocates for itself must be returned too.
  start_count_ = vexo_counter;
  ASSERT_EQ(VEXO_init(), 0u);
  handlers_ = std::make_unique<RecordingHandlers>();
  controller_ = initialize_Stoneweaver(&ROOT, nullptr, nullptr, nullptr);
  ASSERT_NE(controller_, nullptr);
}

void IscsiTest::TearDown() {
  while (vexo_client_count > 0) VEXO_exit();
  // The recorders stay registered until the last client has left and are removed before the
  // counter is compared.
  handlers_.reset();
  EXPECT_EQ(vexo_counter, start_count_) << "allocations not returned";
}

hm_node* IscsiTest::make(hm_node* (*entry)(hm_node*, hm_node*, hm_node*, char[6][256]), hm_node* parent) {
  hm_node* n = parent ? entry(parent, nullptr, nullptr, nullptr) : nullptr;
  // EXPECT is used because ASSERT cannot return from a function that gives back a value.
  EXPECT_NE(n, nullptr);
  return n;
}

IscsiTest::Tree IscsiTest::build_tree() {
  Tree t{};
  t.function = make(initialize_iSCSIPhysicalHBA, controller_);
  t.route = make(initialize_RouteTableEntry, at(t.function, "Network/TCPIPConfiguration/RouteTable"));
  t.arp = make(initialize_ARPTableEntry, at(t.function, "Network/TCPIPConfiguration/ARPTable"));
  t.isns_server = make(initialize_iSNSServer, at(t.function, "iSNS"));
  t.initiator = make(initialize_LogicalHBA, t.function);
  t.portal = make(initialize_SendTargetPortal, at(t.initiator, "Discovery"));
  t.target = make(initialize_Target, t.initiator);
  // The order portal, session, LUN fixes where each kind stands under the target, and the ordering
  // test depends on it.
  t.target_portal = make(initialize_TargetPortal, t.target);
  t.session = make(initialize_Session, t.target);
  t.connection = make(initialize_Connection, t.session);
  t.lun = make(initialize_LUN, t.target);
  return t;
}

}  // namespace vexo::test
