// CHAP secrets: the secret properties hold the secret itself, and exactly
// they (and the secret parameters of ConfigureCHAP) are marked so that dumps
// and log lines can leave their values out.
#include "hierarchy/iscsi/secrets.h"

#include <set>
#include <string>

#include "hierarchy/iscsi/iscsi_fixture.h"

namespace vexo::test {
namespace {

// Checks which properties and action parameters the engine marks as secret, on the tree that
// IscsiTest builds. collect_secrets goes through a group depth first and adds the path of each
// marked property to out; the first test starts it at ROOT, so a stray mark outside the iSCSI
// groups shows up too. The other tests ask about single nodes: links that lead to a secret, and
// the parameter indexes of ConfigureCHAP.
void collect_secrets(const hm_node* n, const std::string& path, std::set<std::string>& out) {
  // The child list is a ring that closes on the group itself, so the walk stops at n and not at a
  // null pointer.
  for (const hm_node* c = n->u.group->first_child; c != n; c = c->next) {
    std::string p = path.empty() ? shown_name(c) : path + "/" + shown_name(c);
    if (vexo_is_secret_property(c)) out.insert(p);
    if (c->kind == NODE_GROUP) collect_secrets(c, p, out);
  }
}

TEST_F(IscsiTest, ExactlyTheChapSecretPropertiesAreMarked) {
  build_tree();
  std::set<std::string> marked;
  collect_secrets(&ROOT, "", marked);
  const std::string initiator = "Stoneweaver0/iSCSIPhysicalHBA0/LogicalHBA0";
  std::set<std::string> expected;
  // Four login option groups with two secrets each give eight paths. Comparing whole sets fails on
  // a missing mark as well as on an extra one.
  for (const std::string& group :
       {initiator + "/InitiatorLoginOptions/Authentication",
        initiator + "/Discovery/SendTargetPortal0/SendTargetPortalLoginOptions/Authentication",
        initiator + "/Target0/TargetLoginOptions/Authentication",
        initiator + "/Target0/Session0/SessionLoginOptions/Authentication"}) {
    expected.insert(group + "/InitiatorSecret");
    expected.insert(group + "/TargetSecret");
  }
  EXPECT_EQ(marked, expected);
}

TEST_F(IscsiTest, ASecretPropertyHoldsTheSecretAndStaysMarkedThroughLinks) {
  Tree t = build_tree();
  hm_node* auth = at(t.target, "TargetLoginOptions/Authentication");
  ASSERT_EQ(set_prop_val(auth, "InitiatorSecret", "%s", "ExampleSecret1"), 0u);
  EXPECT_EQ(client_value(auth->tag, at(auth, "InitiatorSecret")->tag), "ExampleSecret1");

  hm_node* secret = at(auth, "TargetSecret");
  hm_node* link = create_link(controller_, "SecretLink", secret, nullptr, nullptr, nullptr);
  ASSERT_NE(link, nullptr);
  // A link to a link: the mark has to be found through two steps.
  hm_node* chain = create_link(controller_, "SecretLink2", link, nullptr, nullptr, nullptr);
  ASSERT_NE(chain, nullptr);
  EXPECT_TRUE(vexo_is_secret_property(link));
  EXPECT_TRUE(vexo_is_secret_property(chain));
  EXPECT_FALSE(vexo_is_secret_property(at(auth, "TargetCHAPName")));
  EXPECT_FALSE(vexo_is_secret_property(auth));
  EXPECT_FALSE(vexo_is_secret_property(nullptr));
  // The outer link goes first, so it does not outlive the link it points to.
  EXPECT_EQ(delete_node(chain), 0u);
  EXPECT_EQ(delete_node(link), 0u);
}

TEST_F(IscsiTest, TheSecretParametersOfConfigureChapAreMarked) {
  Tree t = build_tree();
  for (hm_node* action : {at(t.initiator, "InitiatorLoginOptions/Authentication/ConfigureCHAP"),
                          at(t.portal, "SendTargetPortalLoginOptions/Authentication/ConfigureCHAP"),
                          at(t.target, "TargetLoginOptions/Authentication/ConfigureCHAP")}) {
    ASSERT_NE(action, nullptr);
    // Tries one index beyond each end of the six slots 0 to 5; -1 and 6 must answer false.
    for (i32 i = -1; i <= 6; ++i) EXPECT_EQ(vexo_is_secret_param(action, i), i == 2 || i == 4) << i;
  }
  EXPECT_FALSE(vexo_is_secret_param(at(t.initiator, "AddTarget"), 0));
  EXPECT_FALSE(vexo_is_secret_param(at(t.initiator, "InitiatorLoginOptions/Authentication/InitiatorSecret"), 0));
  EXPECT_FALSE(vexo_is_secret_param(nullptr, 0));
}

}  // namespace
}  // namespace vexo::test
