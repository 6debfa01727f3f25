// The extended time-out of a target: the firmware's value of its first
// session, written into every session, and the controller default for targets
// without sessions (also when a client attaches).
#include <gtest/gtest.h>

#include <string>

#include "backend/iscsi/eto.h"
#include "backend/iscsi/iscsi_backend_fixture.h"
#include "sim/iscsi/target_state.h"

namespace vexo::test {
namespace {

const std::string kLhba = "Stoneweaver0/iSCSIPhysicalHBA0/LogicalHBA0";
const std::string kTarget0 = kLhba + "/Target0";

class Eto : public IscsiBackendTest {
 protected:
  void add_logged_in_target() {
    ASSERT_EQ(act(kLhba + "/AddTarget", {"iqn.2026-01.net.sim:disk0", "192.168.10.20"}), 0u) << status().second;
    ASSERT_EQ(act(kTarget0 + "/Login", {nullptr, nullptr, nullptr, "7"}), 0u) << status().second;
    ASSERT_TRUE(exists(kTarget0 + "/Session1"));
  }
  u32 count(u8 opcode) const {
    u32 n = 0;
    for (const auto* e : sim->commands()) n += e->subsystem() == 6 && e->opcode() == opcode;
    return n;
  }
};

TEST_F(Eto, SettingItWritesEverySession) {
  add_logged_in_target();
  sim->clear_journal();
  ASSERT_EQ(set(kTarget0 + "/ETO", "45"), 0u) << status().second;
  EXPECT_EQ(count(17), 2u);
  EXPECT_EQ(get(kTarget0 + "/ETO"), "45");
  for (const auto& e : vexo::sim::iscsi_network(controller(), 0).eto) {
    if (e.session_handle == 0) continue;
    EXPECT_EQ(e.eto, 45u);
  }
}

TEST_F(Eto, AFailedWriteKeepsTheOldValue) {
  add_logged_in_target();
  sim->fail_command(6, 17, 1, 0);
  EXPECT_NE(set(kTarget0 + "/ETO", "45"), 0u);
  EXPECT_EQ(last_code(), 87u);
  sim->clear_faults();
  EXPECT_EQ(get(kTarget0 + "/ETO"), "60");
}

TEST_F(Eto, TheConfigurationLengthIsCheckedBeforeItIsUsed) {
  add_logged_in_target();
  auto& n = vexo::sim::iscsi_network(controller(), 0);
  n.reported_conf_size = 0;
  u32 r = 0;
  get(kTarget0 + "/ETO", &r);
  EXPECT_NE(r, 0u);
  EXPECT_EQ(last_code(), 31u);
  n.reported_conf_size = 12;  // shorter than the record: the whole record is still read
  EXPECT_EQ(set(kTarget0 + "/ETO", "50"), 0u) << status().second;
  EXPECT_EQ(get(kTarget0 + "/ETO"), "50");
}

TEST_F(Eto, WithoutSessionsItIsTheControllerDefaultUntilSet) {
  hm_node* target = add_target("iqn.2026-01.net.sim:quiet", "192.168.10.99");
  hm_node* other = add_target("iqn.2026-01.net.sim:other", "192.168.10.98", "3260", 1);
  sim->clear_journal();
  ASSERT_EQ(set(kTarget0 + "/ETO", "120"), 0u);
  EXPECT_EQ(get(kTarget0 + "/ETO"), "120");
  EXPECT_TRUE(sim->commands().empty());
  set_prop_val(other, "ETO", "5");
  // A function without its LogicalHBA does not stop the refresh of the next one.
  purge_nodes_within(function(0), "LogicalHBA");
  EXPECT_EQ(VEXO_refresh_backend_client_iscsi_targets(), 0u);
  char value[256];
  ASSERT_EQ(internal_get_property(other, "ETO", value), 0u);
  EXPECT_STREQ(value, "60");
  (void)target;
}

}  // namespace
}  // namespace vexo::test
