// Building the iSCSI kinds: what each build creates, where instances go among
// their parent's children, how many fit under one parent, which parents are
// refused, and what a client sees when it browses the result.
#include <string>
#include <vector>

#include "hierarchy/iscsi/iscsi_fixture.h"

namespace vexo::test {
namespace {

using schema::Kind;

// Nodes one build creates: the instance group and its fixed subtree, without
// the instances added below it later.
u32 own_size(const hm_node* n) {
  // The child list is a ring: the last child's next leads back to the group, so the walk ends at n
  // and not at null. Groups with dyninfo are instances and are skipped with all that lies below
  // them, at every depth. The function's count therefore leaves out LogicalHBA0 as well as
  // RouteTableEntry0, which sits three groups further down.
  u32 count = 1;
  if (n->kind == NODE_GROUP)
    for (const hm_node* c = n->u.group->first_child; c != n; c = c->next)
      if (!(c->kind == NODE_GROUP && c->u.group->dyninfo)) count += own_size(c);
  return count;
}

// Returns what follows the first match. The result is empty both when last_fixed is missing and
// when nothing comes after it, so a comparison with a non-empty list fails in either case.
std::vector<std::string> names_after(const std::vector<std::string>& names, const std::string& last_fixed) {
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == last_fixed) return {names.begin() + static_cast<long>(i) + 1, names.end()};
  return {};
}

// Each size is checked twice, once by walking the built nodes and once from the schema through
// node_count, so a change to a kind's rows must be matched by the number here. The whole tree is
// built first, which also proves that instances added later do not change the count: Target0 stays
// at 26 nodes with a portal, a session and a LUN below it.
TEST_F(IscsiTest, EachBuildCreatesTheNodesOfItsKind) {
  Tree t = build_tree();
  struct Case {
    const hm_node* built;
    const Kind* kind;
    u32 nodes;
  } cases[] = {
      {t.function, &schema::kiSCSIPhysicalHBA, 86},
      {t.initiator, &schema::kLogicalHBA, 76},
      {t.session, &schema::kSession, 40},
      {t.target, &schema::kTarget, 26},
      {t.portal, &schema::kSendTargetPortal, 21},
      {t.connection, &schema::kConnection, 15},
      {t.lun, &schema::kLUN, 11},
      {t.route, &schema::kRouteTableEntry, 4},
      {t.target_portal, &schema::kTargetPortal, 4},
      {t.arp, &schema::kARPTableEntry, 3},
      {t.isns_server, &schema::kiSNSServer, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(own_size(c.built), c.nodes) << c.kind->name;
    EXPECT_EQ(schema::node_count(*c.kind), c.nodes) << c.kind->name;
    // build_tree makes one instance of each kind per parent, so every shown name ends in 0.
    EXPECT_EQ(shown_name(c.built), std::string(c.kind->name) + "0");
  }
}

TEST_F(IscsiTest, InstancesFollowTheFixedChildrenInTheirKindsOrder) {
  Tree t = build_tree();
  // Under a target the three kinds stand where their first instance was added.
  ASSERT_NE(initialize_TargetPortal(t.target, nullptr, nullptr, nullptr), nullptr);
  // The LUN is added before the session on purpose. build_tree made its first instances in the
  // order TargetPortal, Session, LUN, and the later ones must join their own kind's run, so
  // Session1 still comes before LUN0.
  ASSERT_NE(initialize_LUN(t.target, nullptr, nullptr, nullptr), nullptr);
  ASSERT_NE(initialize_Session(t.target, nullptr, nullptr, nullptr), nullptr);
  // TargetPortal1 is still there when TargetPortal0 goes, so the kind keeps its place among the
  // children. The next build takes the freed number 0 and stands before TargetPortal1 instead of
  // becoming TargetPortal2 at the end.
  ASSERT_EQ(delete_node(t.target_portal), 0u);
  hm_node* again = initialize_TargetPortal(t.target, nullptr, nullptr, nullptr);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(shown_name(again), "TargetPortal0");
  EXPECT_EQ(names_after(child_names(t.target), "ReScanLUNS"),
            (std::vector<std::string>{"TargetPortal0", "TargetPortal1", "Session0", "Session1", "LUN0", "LUN1"}));
  // The client list has the same instance order but also starts with the fixed group
  // TargetLoginOptions, and it leaves out actions such as Login because the default filter is
  // used.
  EXPECT_EQ(client_child_names(t.target->tag),
            (std::vector<std::string>{"TargetLoginOptions", "TargetPortal0", "TargetPortal1", "Session0", "Session1",
                                      "LUN0", "LUN1"}));

  // Tables list their actions first, then their entries.
  EXPECT_EQ(names_after(child_names(t.route->parent), "RefreshRouteTableEntry"),
            (std::vector<std::string>{"RouteTableEntry0"}));
  EXPECT_EQ(names_after(child_names(t.initiator), "DeleteTarget"), (std::vector<std::string>{"Target0"}));
  EXPECT_EQ(names_after(child_names(t.function), "EraseConfiguration"), (std::vector<std::string>{"LogicalHBA0"}));
  EXPECT_EQ(child_names(t.session).back(), "Connection0");

  // Route and ARP tables first, IPv6 last, after the actions.
  hm_node* tcpip = at(t.function, "Network/TCPIPConfiguration");
  // The full list has 17 children, while the client's default filter shows just the three groups,
  // so the two checks together fix both the total and the group order.
  std::vector<std::string> all = child_names(tcpip);
  ASSERT_EQ(all.size(), 17u);
  EXPECT_EQ(all.back(), "IPv6Configuration");
  EXPECT_EQ(client_child_names(tcpip->tag), (std::vector<std::string>{"RouteTable", "ARPTable", "IPv6Configuration"}));
}

// Each case fills one parent until the entry returns null, and the number built must equal the
// slot count. For the controller, seven more builds succeed and the next is refused, giving 8; for
// LogicalHBA the very first extra call is refused, giving 1.
TEST_F(IscsiTest, EveryKindTakesAsManyInstancesAsItHasSlots) {
  Tree t = build_tree();
  using Entry = hm_node* (*)(hm_node*, hm_node*, hm_node*, char[6][256]);
  struct Case {
    Entry entry;
    hm_node* parent;
    int slots;
  } cases[] = {
      {initialize_iSCSIPhysicalHBA, controller_, 8},
      {initialize_LogicalHBA, t.function, 1},
      {initialize_RouteTableEntry, t.route->parent, 1024},
      {initialize_ARPTableEntry, t.arp->parent, 64},
      {initialize_iSNSServer, t.isns_server->parent, 4},
      {initialize_SendTargetPortal, t.portal->parent, 128},
      {initialize_Target, t.initiator, 256},
      {initialize_TargetPortal, t.target, 64},
      {initialize_Session, t.target, 64},
      {initialize_Connection, t.session, 1},
      {initialize_LUN, t.target, 256},
  };
  // The cases run in order on one tree, and the nodes they add stay until TearDown. Filling a
  // parent does not disturb later cases, because each of them uses a parent that build_tree made.
  for (const Case& c : cases) {
    int built = 1;  // build_tree made the first one
    while (c.entry(c.parent, nullptr, nullptr, nullptr)) ++built;
    EXPECT_EQ(built, c.slots) << shown_name(c.parent);
  }
  // Numbering is per parent instance: a second target starts again at 0.
  hm_node* other = initialize_Target(
      initialize_LogicalHBA(initialize_iSCSIPhysicalHBA(initialize_Stoneweaver(&ROOT, nullptr, nullptr, nullptr),
                                                        nullptr, nullptr, nullptr),
                            nullptr, nullptr, nullptr),
      nullptr, nullptr, nullptr);
  // The chain starts from a second controller because the loop has used up all eight function
  // slots of controller_.
  ASSERT_NE(other, nullptr);
  // The first target already holds 64 sessions, so a number shared between targets could not give
  // 0 here.
  EXPECT_EQ(shown_name(initialize_Session(other, nullptr, nullptr, nullptr)), "Session0");
}

// The refused parents are near misses: a level too high or too low, a sibling table, or a fixed
// group that takes another kind. Discovery, for example, takes SendTargetPortal but not Target.
TEST_F(IscsiTest, ParentsOfAnotherKindAreRefused) {
  Tree t = build_tree();
  // The fixture uses this counter to detect allocations that were not returned. An equal value at
  // the end shows that no refused build left anything behind.
  i32 before = vexo_counter;
  EXPECT_EQ(initialize_iSCSIPhysicalHBA(&ROOT, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(initialize_LogicalHBA(controller_, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(initialize_Target(at(t.initiator, "Discovery"), nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(initialize_SendTargetPortal(t.initiator, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(initialize_RouteTableEntry(t.arp->parent, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(initialize_iSNSServer(t.function, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(initialize_LUN(t.session, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(initialize_Connection(t.target, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(initialize_TargetPortal(t.lun, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(vexo_counter, before);
}

// Everything here goes through tags and the VEXO calls, as a client would do it, so the node
// pointers from build_tree are not kept.
TEST_F(IscsiTest, ClientBrowsesTheBuiltTree) {
  build_tree();
  const std::string target = "Stoneweaver0/iSCSIPhysicalHBA0/LogicalHBA0/Target0";
  u32 connection = tag_of(0, target + "/Session0/Connection0", NODE_GROUP);
  // tag_of returns ~0u when any part of the path is not found. Stopping here keeps the parent
  // check below from running on a bad tag.
  ASSERT_NE(connection, ~0u);
  u32 up = 0;
  ASSERT_EQ(VEXO_get_parent_tag(connection, &up), 0u);
  EXPECT_EQ(up, tag_of(0, target + "/Session0", NODE_GROUP));

  // Defaults as a client reads them before the backend writes anything.
  struct Read {
    // Values are compared as text whatever the property's type, so the integer MaxBurstLength is
    // expected as "262144".
    std::string group, property, value;
  } reads[] = {
      {"Stoneweaver0/iSCSIPhysicalHBA0/Driver", "DriverName", "SW2ISCSI"},
      {"Stoneweaver0/iSCSIPhysicalHBA0/Driver", "DriverVersion", "2"},
      {"Stoneweaver0/iSCSIPhysicalHBA0", "PortNumber", "0"},
      {"Stoneweaver0/iSCSIPhysicalHBA0/Network/TCPIPConfiguration/ARPTable/ARPTableEntry0", "MACAddress",
       "00:00:00:00:00:00"},
      {"Stoneweaver0/iSCSIPhysicalHBA0/LogicalHBA0/InitiatorDefaultLoginOptions", "MaxBurstLength", "262144"},
      {target, "TargetISCSIName", "6"},
      {target + "/TargetPortal0", "TargetPortNumber", "1036"},
      {target + "/Session0", "SessionInitiatorName", "iqn.vd"},
      {target + "/Session0", "SessionStatus", "Unknown"},
      {target + "/Session0/Connection0", "Status", "Connection Status Unknown"},
  };
  // The property is looked up under its group's tag, and a failed read comes back as "<failed>",
  // which matches none of the expected values.
  for (const Read& r : reads) {
    u32 group = tag_of(0, r.group, NODE_GROUP);
    EXPECT_EQ(client_value(group, tag_of(group, r.property, NODE_PROPERTY)), r.value) << r.group << "/" << r.property;
  }

  // The same names with other types and bounds in the defaults and in a session.
  struct Described {
    // These paths start below the controller, unlike those in reads, and are resolved from its tag
    // instead of from 0.
    std::string path;
    u8 type;
    i32 min, max;
  } described[] = {
      {"iSCSIPhysicalHBA0/LogicalHBA0/InitiatorDefaultLoginOptions/FirstBurstLength", VALUE_INTEGER, 0, 8192},
      {"iSCSIPhysicalHBA0/LogicalHBA0/Target0/Session0/SessionNegotiatedLoginOptions/FirstBurstLength", VALUE_STRING, 0,
       10},
      {"iSCSIPhysicalHBA0/LogicalHBA0/InitiatorDefaultLoginOptions/MaxOutstandingR2T", VALUE_INTEGER, 1, 255},
      {"iSCSIPhysicalHBA0/LogicalHBA0/Target0/Session0/SessionNegotiatedLoginOptions/MaxOutstandingR2T", VALUE_INTEGER,
       1, 0},
      {"iSCSIPhysicalHBA0/LogicalHBA0/Target0/TargetAlias", VALUE_STRING, 0, 0},
  };
  u32 controller = tag_of(0, "Stoneweaver0", NODE_GROUP);
  for (const Described& d : described) {
    hm_node_description out{};
    ASSERT_EQ(VEXO_get_node_description(tag_of(controller, d.path, NODE_PROPERTY), &out), 0u) << d.path;
    EXPECT_EQ(out.kind, NODE_PROPERTY);
    EXPECT_EQ(out.type, d.type) << d.path;
    EXPECT_EQ(out.min, d.min) << d.path;
    EXPECT_EQ(out.max, d.max) << d.path;
    // rfind with position 0 can match just at the start, so this checks the prefix of the
    // description.
    EXPECT_EQ(std::string(out.description).rfind("This property", 0), 0u) << d.path;
  }

  hm_param_info info{};
  ASSERT_EQ(VEXO_get_param_info(tag_of(0, target + "/Login", NODE_ACTION), &info), 0u);
  // This must hold before params[3] and params[4] are read below.
  ASSERT_EQ(info.param_count, 5);
  EXPECT_STREQ(info.params[0].name, "IPAddress");
  EXPECT_STREQ(info.params[4].name, "BootTarget");
  EXPECT_EQ(info.params[3].max, 65535);

  // The array has room for 256 numbers, the same as the LUN slots of one target, so even a full
  // target would fit.
  u32 numbers[256] = {};
  u32 count = 0;
  ASSERT_EQ(VEXO_get_valid_instances(tag_of(0, target, NODE_GROUP), "LUN", numbers, &count), 0u);
  EXPECT_EQ(count, 1u);
}

// Calls are cleared for each path, so a size of 1 proves that the refresh did not also run
// handlers further down. Target0 shows this best: Session0 and LUN0 below it have refresh handlers
// of their own.
TEST_F(IscsiTest, RefreshReachesTheHandlerOfEachRefreshedGroup) {
  build_tree();
  const std::string initiator = "Stoneweaver0/iSCSIPhysicalHBA0/LogicalHBA0";
  for (const std::string& path : {initiator + "/Target0", initiator + "/Target0/Session0", initiator + "/Target0/LUN0",
                                  initiator + "/Discovery", std::string("Stoneweaver0/iSCSIPhysicalHBA0/iSNS")}) {
    RecordingHandlers::calls().clear();
    EXPECT_EQ(VEXO_refresh_group(tag_of(0, path, NODE_GROUP)), 0u);
    ASSERT_EQ(RecordingHandlers::calls().size(), 1u) << path;
    // The recorder stores the shown name of the group, which is the last part of the path, such as
    // "Session0".
    EXPECT_EQ(RecordingHandlers::calls()[0].node, path.substr(path.rfind('/') + 1));
  }
  // Groups without a refresh handler do nothing.
  RecordingHandlers::calls().clear();
  // A group without a handler still reports success; the empty call list is what tells it apart.
  EXPECT_EQ(VEXO_refresh_group(tag_of(0, initiator, NODE_GROUP)), 0u);
  EXPECT_EQ(VEXO_refresh_group(tag_of(0, initiator + "/Target0/TargetPortal0", NODE_GROUP)), 0u);
  EXPECT_TRUE(RecordingHandlers::calls().empty());
}

// Equal pointers mean that instances of a kind share one hm_action for the same path. Changing it
// through one node would change it for every target, so per-instance data must not be put there.
TEST_F(IscsiTest, ActionNodesShareOneObjectPerPath) {
  Tree t = build_tree();
  hm_node* second = initialize_Target(t.initiator, nullptr, nullptr, nullptr);
  ASSERT_NE(second, nullptr);
  const char* chap = "TargetLoginOptions/Authentication/ConfigureCHAP";
  EXPECT_EQ(at(t.target, chap)->u.action, at(second, chap)->u.action);
  EXPECT_EQ(at(t.target, "Login")->u.action, at(second, "Login")->u.action);

  // ConfigureCHAP and DeleteCHAP: the same rows, one object per path.
  const hm_action* initiator = at(t.initiator, "InitiatorLoginOptions/Authentication/ConfigureCHAP")->u.action;
  const hm_action* portal = at(t.portal, "SendTargetPortalLoginOptions/Authentication/ConfigureCHAP")->u.action;
  const hm_action* target = at(t.target, chap)->u.action;
  // All three pairs are compared, since two unequal pairs would not rule out that the third is the
  // same object.
  EXPECT_NE(initiator, portal);
  EXPECT_NE(portal, target);
  EXPECT_NE(initiator, target);
  EXPECT_NE(at(t.initiator, "InitiatorLoginOptions/Authentication/DeleteCHAP")->u.action,
            at(t.target, "TargetLoginOptions/Authentication/DeleteCHAP")->u.action);
  // Six is also the number of parameter slots an action handler receives, so these actions use all
  // of them.
  EXPECT_EQ(initiator->param_count, 6);
  EXPECT_EQ(target->param_count, 6);
}

}  // namespace
}  // namespace vexo::test
