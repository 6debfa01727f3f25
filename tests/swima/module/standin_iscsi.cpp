// The stand-in initiator actions: static targets and their portals,
// SendTargets portals, a SendTargets discovery that reports one target per
// portal, and logins and logouts that keep one session per portal.
#include "standin_iscsi.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "engine/hm.h"
#include "hierarchy/iscsi/builders.h"
#include "hierarchy/registry.h"

namespace vexo::test::ima {
namespace {

// Library status of an AddTarget for a name the initiator already has.
constexpr u32 kTargetExists = 21;

// A failed read gives the same empty string as a property with no value, so the duplicate checks
// below compare such a property as "".
std::string value_of(hm_node* group, const char* name) {
  char buffer[256] = {};
  if (internal_get_property(group, name, buffer) != 0) return "";
  return buffer;
}

// Tries the numbers 0 to 1023 and skips gaps, so with Target0 and Target2 present and Target1
// deleted both are still returned. The result is in ascending number order, which makes front()
// the lowest-numbered instance for do_Login and do_Logout.
std::vector<hm_node*> instances(hm_node* parent, const char* kind) {
  std::vector<hm_node*> out;
  for (int i = 0; i < 1024; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "%s%d", kind, i);
    if (hm_node* n = internal_get_node(parent, name, NODE_GROUP)) out.push_back(n);
  }
  return out;
}

// The number is pasted on as text: kind "Target" and number "2" look up "Target2". The delete
// actions and do_Logout take a null result as no such instance.
hm_node* instance(hm_node* parent, const char* kind, const char* number) {
  char name[64];
  std::snprintf(name, sizeof name, "%s%s", kind, number);
  return internal_get_node(parent, name, NODE_GROUP);
}

// One record for the whole module, written through record_action and read through last_action().
LastAction& last() {
  static LastAction a;
  return a;
}

void record_action(const char* name, char params[6][256]) {
  LastAction& a = last();
  ++a.runs;
  std::snprintf(a.name, sizeof a.name, "%s", name);
  // The size has to come from a.params: as a parameter, params is only a pointer to its first row,
  // while a.params is the full 6 by 256 bytes.
  std::memcpy(a.params, params, sizeof a.params);
}

// The action itself returns 1 whatever the reason; the specific code and message go only into the
// library's last status.
u32 refuse(u32 code, const char* message) {
  vexo_set_last_status(code, message);
  return 1;
}

// Parameter slots are fixed char arrays, so an argument that was not given is an empty string and
// not null. 3260 is the standard iSCSI port.
const char* port_or_default(const char* port) { return port[0] ? port : "3260"; }

// Expects a port that already went through port_or_default, because the port is compared as text:
// "" would not match a stored "3260". The address is compared without regard to case, so two
// spellings of the hex digits in an IPv6 address count as the same portal.
u32 add_portal(hm_node* target, const char* address, const char* port) {
  for (hm_node* p : instances(target, "TargetPortal")) {
    if (strcasecmp(value_of(p, "TargetIPAddress").c_str(), address) == 0 && value_of(p, "TargetPortNumber") == port)
      return refuse(214, "Given TargetPortal already exist. Please given another Target IPaddress and PortNumber");
  }
  hm_node* portal = initialize_TargetPortal(target, nullptr, nullptr, nullptr);
  if (!portal) return refuse(23, "No free target portal.");
  set_prop_val(portal, "TargetIPAddress", "%s", address);
  set_prop_val(portal, "TargetPortNumber", "%s", port);
  set_prop_val(portal, "PortalGroupTag", "%d", 1);
  return 0;
}

hm_node* add_target(hm_node* lhba, const char* name, const char* address, const char* port, const char* type) {
  hm_node* target = initialize_Target(lhba, nullptr, nullptr, nullptr);
  if (!target) return nullptr;
  set_prop_val(target, "TargetISCSIName", "%s", name);
  set_prop_val(target, "TargetType", "%s", type);
  // A target is kept only together with its first portal. When the portal is refused the new
  // target is deleted again, and both callers then report 23 whichever code add_portal gave.
  if (add_portal(target, address, port) != 0) {
    delete_node(target);
    return nullptr;
  }
  return target;
}

// Slots: 0 name, 1 address, 2 port, which may be empty. The name is checked before anything is
// created, so a duplicate leaves the tree as it was.
u32 do_AddTarget(hm_node* lhba, hm_node*, char params[6][256]) {
  for (hm_node* t : instances(lhba, "Target"))
    if (value_of(t, "TargetISCSIName") == params[0])
      return refuse(kTargetExists,
                    "Cannot add duplicate target entry as a target already exists with same target name. Please "
                    "provide different target name to add another target.");
  return add_target(lhba, params[0], params[1], port_or_default(params[2]), "Static") ? 0
                                                                                      : refuse(23, "No free target.");
}

// The target is the node the action runs on, so the slots start with the address: 0 address, 1
// port.
u32 do_AddTargetPortal(hm_node* target, hm_node*, char params[6][256]) {
  return add_portal(target, params[0], port_or_default(params[1]));
}

// Slot 0 holds the instance number of the target, not its iSCSI name.
u32 do_DeleteTarget(hm_node* lhba, hm_node*, char params[6][256]) {
  hm_node* target = instance(lhba, "Target", params[0]);
  return target ? delete_node(target) : refuse(24, "No such target.");
}

u32 do_DeleteTargetPortal(hm_node* target, hm_node*, char params[6][256]) {
  hm_node* portal = instance(target, "TargetPortal", params[0]);
  return portal ? delete_node(portal) : refuse(24, "No such target portal.");
}

// Slots: 0 address, 1 port. The port is compared and stored just as given, with no default filled
// in.
u32 do_AddSendTargetPortal(hm_node* discovery, hm_node*, char params[6][256]) {
  for (hm_node* p : instances(discovery, "SendTargetPortal")) {
    if (strcasecmp(value_of(p, "IPAddress").c_str(), params[0]) == 0 && value_of(p, "PortNumber") == params[1])
      return refuse(25, "SendTargets portal already exists.");
  }
  hm_node* portal = initialize_SendTargetPortal(discovery, nullptr, nullptr, nullptr);
  if (!portal) return refuse(23, "No free SendTargets portal.");
  set_prop_val(portal, "IPAddress", "%s", params[0]);
  set_prop_val(portal, "PortNumber", "%s", params[1]);
  return 0;
}

u32 do_DeleteSendTargetPortal(hm_node* discovery, hm_node*, char params[6][256]) {
  hm_node* portal = instance(discovery, "SendTargetPortal", params[0]);
  return portal ? delete_node(portal) : refuse(24, "No such SendTargets portal.");
}

// The portal at address A reports the target "iqn.2026-12.sim:A" at A, 3260.
u32 do_DiscoverTargets(hm_node* portal, hm_node*, char[6][256]) {
  // The portal was created under the discovery group, whose parent is the initiator that is to own
  // the discovered target.
  hm_node* lhba = portal->parent->parent;
  const std::string address = value_of(portal, "IPAddress");
  const std::string name = "iqn.2026-12.sim:" + address;
  // Finding the target already there counts as success, so running the discovery again adds
  // nothing.
  for (hm_node* t : instances(lhba, "Target"))
    if (value_of(t, "TargetISCSIName") == name) return 0;
  return add_target(lhba, name.c_str(), address.c_str(), "3260", "Discovered") ? 0 : refuse(23, "No free target.");
}

// One session per login, to the portal given (the first one when none is).
u32 do_Login(hm_node* target, hm_node*, char params[6][256]) {
  std::vector<hm_node*> portals = instances(target, "TargetPortal");
  if (portals.empty()) return refuse(24, "No target portal.");
  std::string address = params[0], port = params[1];
  // Without an address the port slot is ignored too: both values come from the first portal, so
  // they belong together.
  if (address.empty()) {
    address = value_of(portals.front(), "TargetIPAddress");
    port = value_of(portals.front(), "TargetPortNumber");
  }
  // The new session is numbered under the target and the connection under the session, so the
  // session has to exist first.
  hm_node* session = initialize_Session(target, nullptr, nullptr, nullptr);
  if (!session) return refuse(23, "No free session.");
  set_prop_val(session, "SessionStatus", "%s", "Open");
  hm_node* connection = initialize_Connection(session, nullptr, nullptr, nullptr);
  if (!connection) return refuse(23, "No free connection.");
  set_prop_val(connection, "DestinationIPAddress", "%s", address.c_str());
  set_prop_val(connection, "DestinationPortNumber", "%s", port.c_str());
  set_prop_val(connection, "Status", "%s", "Logged-in");
  return 0;
}

u32 do_Logout(hm_node* target, hm_node*, char params[6][256]) {
  std::vector<hm_node*> sessions = instances(target, "Session");
  if (sessions.empty()) return refuse(24, "No session.");
  // Slot 0 is a session number; when it is empty the lowest-numbered session is the one that ends.
  hm_node* session = params[0][0] ? instance(target, "Session", params[0]) : sessions.front();
  return session ? delete_node(session) : refuse(24, "No such session.");
}

// ConfigureCHAP as the CHAP configuration checks it: a method, a one-way
// pair, a mutual pair that differs from it; the values become the group's.
u32 do_ConfigureCHAP(hm_node* auth, hm_node*, char params[6][256]) {
  // Recorded before the checks, so a test can also look at the values of a refused request. Slots:
  // 0 method, 1 and 2 initiator name and secret, 3 and 4 target name and secret, 5 CHAPParam.
  record_action("ConfigureCHAP", params);
  const std::string method = params[0];
  if (method != "One-Way CHAP" && method != "Mutual CHAP") return refuse(9, "AuthenticationMethod: Parameter missing.");
  // Slots 3 and 4 are required for both methods, since they are the pair that one-way CHAP uses.
  if (!params[3][0] || !params[4][0]) return refuse(9, "TargetCHAPName: Parameter missing.");
  if (method == "Mutual CHAP" && std::strcmp(params[2], params[4]) == 0)
    return refuse(38, "Initiator and target secrets must differ.");
  // Nothing is written until the checks have passed, so a refused request leaves the group's
  // values unchanged.
  set_prop_val(auth, "AuthenticationMethod", "%s", method.c_str());
  set_prop_val(auth, "InitiatorCHAPName", "%s", params[1]);
  set_prop_val(auth, "InitiatorSecret", "%s", params[2]);
  set_prop_val(auth, "TargetCHAPName", "%s", params[3]);
  set_prop_val(auth, "TargetSecret", "%s", params[4]);
  // An empty slot 5 keeps the CHAPParam the group already has.
  if (params[5][0]) set_prop_val(auth, "CHAPParam", "%s", params[5]);
  return 0;
}

// The group stays in place: its method becomes "None" and both name and secret pairs are emptied,
// while CHAPParam is not touched.
u32 do_DeleteCHAP(hm_node* auth, hm_node*, char params[6][256]) {
  record_action("DeleteCHAP", params);
  set_prop_val(auth, "AuthenticationMethod", "%s", "None");
  for (const char* p : {"InitiatorCHAPName", "InitiatorSecret", "TargetCHAPName", "TargetSecret"})
    set_prop_val(auth, p, "%s", "");
  return 0;
}

// Where the library binds a CHAP action itself, the test records what the
// plugin hands it and runs the real handler on it.
hm_action_handler& real_configure() {
  // A handler gets no context argument, so the function to forward to is kept in a static. It is
  // null while nothing is wrapped.
  static hm_action_handler f = nullptr;
  return f;
}
hm_action_handler& real_delete() {
  static hm_action_handler f = nullptr;
  return f;
}
u32 record_ConfigureCHAP(hm_node* auth, hm_node* arg, char params[6][256]) {
  // Recording comes first, so the copy shows the slots as they arrived even if the handler changes
  // them.
  record_action("ConfigureCHAP", params);
  return real_configure()(auth, arg, params);
}
u32 record_DeleteCHAP(hm_node* auth, hm_node* arg, char params[6][256]) {
  record_action("DeleteCHAP", params);
  return real_delete()(auth, arg, params);
}

// The last member is a reference to the static slot, so assigning to it changes which function the
// matching recorder forwards to.
struct Recorder {
  const char* name;
  hm_action_handler recorder;
  hm_action_handler& real;
};
Recorder* recorders() {
  static Recorder r[] = {{"do_ConfigureCHAP", record_ConfigureCHAP, real_configure()},
                         {"do_DeleteCHAP", record_DeleteCHAP, real_delete()}};
  return r;
}
// Must equal the number of rows in recorders(), which returns a bare pointer without a length.
constexpr size_t kRecorders = 2;

// Puts a recorder in front of each real CHAP action not wrapped yet.
void wrap_real_chap_actions() {
  for (size_t i = 0; i < kRecorders; ++i) {
    Recorder& r = recorders()[i];
    const vexo::handlers::Handler* now = vexo::handlers::find_handler(r.name);
    // Skips a name with no action and one that is wrapped already. Wrapping twice would store the
    // recorder as its own target, and the next call would recurse without end.
    if (!now || !now->action || now->action == r.recorder) continue;
    // Stored before the recorder is registered, because the recorder calls this pointer without
    // checking it for null.
    r.real = now->action;
    const vexo::handlers::Handler wrapper{r.name, r.recorder};
    vexo::handlers::register_handlers(std::span(&wrapper, 1));
  }
}

// Gives each wrapped name its real handler back.
void unwrap_real_chap_actions() {
  for (size_t i = 0; i < kRecorders; ++i) {
    Recorder& r = recorders()[i];
    const vexo::handlers::Handler* now = vexo::handlers::find_handler(r.name);
    // Restores only where the recorder is still the current action; a handler registered over it
    // since then stays.
    if (r.real && now && now->action == r.recorder) {
      const vexo::handlers::Handler real{r.name, r.real};
      vexo::handlers::register_handlers(std::span(&real, 1));
    }
    // Cleared in either case, so the next wrapping picks up whatever handler is current by then.
    r.real = nullptr;
  }
}

const vexo::handlers::Handler kStandins[] = {
    {"do_ConfigureCHAP", do_ConfigureCHAP},
    {"do_DeleteCHAP", do_DeleteCHAP},
    {"do_AddTarget", do_AddTarget},
    {"do_AddTargetPortal", do_AddTargetPortal},
    {"do_DeleteTarget", do_DeleteTarget},
    {"do_DeleteTargetPortal", do_DeleteTargetPortal},
    {"do_AddSendTargetPortal", do_AddSendTargetPortal},
    {"do_DeleteSendTargetPortal", do_DeleteSendTargetPortal},
    {"do_DiscoverTargets", do_DiscoverTargets},
    {"do_Login", do_Login},
    {"do_Logout", do_Logout},
};

// The rows of kStandins that bind_standin_actions registered, kept so that unbinding touches only
// those names.
std::vector<vexo::handlers::Handler>& bound() {
  static std::vector<vexo::handlers::Handler> b;
  return b;
}

}  // namespace

// Refers to the live record, which the next recorded action overwrites; copy what must last.
const LastAction& last_action() { return last(); }

// Looks for controllers 0 to 15 by name and passes over missing numbers. It can be called again
// after the tree is rebuilt.
void add_initiators() {
  for (int c = 0; c < 16; ++c) {
    char name[64];
    std::snprintf(name, sizeof name, "Stoneweaver%d", c);
    hm_node* controller = internal_get_node(&ROOT, name, NODE_GROUP);
    if (!controller) continue;
    for (hm_node* function : instances(controller, "iSCSIPhysicalHBA")) {
      // An existing LogicalHBA0 marks a function that has its initiator, so a repeated call adds
      // no second one.
      if (internal_get_node(function, "LogicalHBA0", NODE_GROUP)) continue;
      if (hm_node* lhba = initialize_LogicalHBA(function, nullptr, nullptr, nullptr))
        set_prop_val(lhba, "Enabled", "%s", "True");
    }
  }
}

namespace {
// Whether name is bound to the stand-in h right now (not to a real handler
// that the library bound since).
bool holds_standin(const vexo::handlers::Handler& h) {
  const vexo::handlers::Handler* now = vexo::handlers::find_handler(h.name);
  // The action pointer is compared as well as the name, since another handler may have been
  // registered under that name.
  return now && now->action == h.action;
}
bool is_recorder(const char* name) {
  for (size_t i = 0; i < kRecorders; ++i) {
    const vexo::handlers::Handler* now = vexo::handlers::find_handler(name);
    if (std::strcmp(recorders()[i].name, name) == 0 && now && now->action == recorders()[i].recorder) return true;
  }
  return false;
}
}  // namespace

void bind_standin_actions() {
  // A name the library bound since the last call is its own from now on.
  std::erase_if(bound(), [](const vexo::handlers::Handler& h) { return !holds_standin(h); });
  for (const auto& h : kStandins) {
    if (vexo::handlers::is_bound(h.name)) continue;
    bound().push_back(h);
  }
  vexo::handlers::register_handlers(bound());
  wrap_real_chap_actions();
}

bool is_standin(const char* name) {
  if (is_recorder(name)) return false;
  // The list is pruned only when binding or unbinding, so a listed name may have been taken over
  // meanwhile; the registry decides.
  for (const auto& h : bound())
    if (std::strcmp(h.name, name) == 0) return holds_standin(h);
  return false;
}

void unbind_standin_actions() {
  // Only what still runs a stand-in: a real handler keeps its name.
  std::erase_if(bound(), [](const vexo::handlers::Handler& h) { return !holds_standin(h); });
  vexo::handlers::unregister_handlers(bound());
  bound().clear();
  unwrap_real_chap_actions();
}

}  // namespace vexo::test::ima
