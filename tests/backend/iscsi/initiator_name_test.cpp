// The initiator's name and alias: read from the firmware of the function
// read, written to every iSCSI function, checked by the iSCSI name rules
// before anything is written.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "backend/iscsi/iscsi_backend_fixture.h"

namespace vexo::test {
namespace {

const std::string kNames0 = "Stoneweaver0/iSCSIPhysicalHBA0/LogicalHBA0/InitiatoriSCSIName";
const std::string kNames1 = "Stoneweaver0/iSCSIPhysicalHBA1/LogicalHBA0/InitiatoriSCSIName";

class InitiatorName : public IscsiBackendTest {
 protected:
  u32 writes() const {
    u32 n = 0;
    for (const auto* e : sim->commands()) n += e->subsystem() == 6 && e->opcode() == 7;
    return n;
  }
};

TEST_F(InitiatorName, WrittenToEveryFunctionInLowerCaseAliasKept) {
  std::strcpy(fw_iscsi(1).initiator.alias, "other");
  ASSERT_EQ(set(kNames0 + "/InitiatoriSCSIName", "IQN.2026-01.Net.Sim:Host7"), 0u) << status().second;
  EXPECT_EQ(get(kNames0 + "/InitiatoriSCSIName"), "iqn.2026-01.net.sim:host7");
  EXPECT_EQ(get(kNames1 + "/InitiatoriSCSIName"), "iqn.2026-01.net.sim:host7");
  EXPECT_EQ(get(kNames1 + "/InitiatorAlias"), "other") << "the name leaves each function's alias";

  ASSERT_EQ(set(kNames1 + "/InitiatorAlias", "rack4"), 0u);
  EXPECT_EQ(get(kNames0 + "/InitiatorAlias"), "rack4");
  EXPECT_EQ(get(kNames0 + "/InitiatoriSCSIName"), "iqn.2026-01.net.sim:host7");
}

TEST_F(InitiatorName, NamesOutsideTheRulesAreRefusedBeforeAnyWrite) {
  const std::string too_long = "iqn." + std::string(220, 'a');  // 224 characters
  for (const std::string& bad : {std::string("iqn.2026-01.sim:with_underscore"), std::string("iqn.with blank"),
                                 too_long}) {
    sim->clear_journal();
    EXPECT_NE(set(kNames0 + "/InitiatoriSCSIName", bad), 0u) << bad;
    EXPECT_EQ(writes(), 0u) << bad;
  }
  EXPECT_STREQ(fw_iscsi(0).initiator.name, "iqn.vd");
}

TEST_F(InitiatorName, FirmwareFieldsAreReadWithinTheirWidthAndFailuresSayWhy) {
  std::memset(fw_iscsi(0).initiator.alias, 'x', sizeof fw_iscsi(0).initiator.alias);  // no NUL
  EXPECT_EQ(get(kNames0 + "/InitiatorAlias"), std::string(31, 'x'));
  sim->fail_command(6, 6, 1, 0);
  u32 result = 0;
  get(kNames0 + "/InitiatorAlias", &result);
  EXPECT_EQ(result, 1u);
  EXPECT_EQ(last_code(), 110u);
}

// A restore writes the name and alias once per LogicalHBA: a line whose
// value its function already holds writes nothing; one that differs writes
// every function, as a set does.
TEST_F(InitiatorName, ARestoreWritesOnlyTheValuesThatDiffer) {
  const std::string dump = dump_writable();
  ASSERT_NE(dump.find("InitiatoriSCSIName|iqn.vd"), std::string::npos) << dump;
  sim->clear_journal();
  ASSERT_EQ(restore(dump), 0u) << status().second;
  EXPECT_EQ(writes(), 0u) << "every function holds the dumped values";

  std::strcpy(fw_iscsi(1).initiator.name, "iqn.other");
  sim->clear_journal();
  ASSERT_EQ(restore(dump), 0u) << status().second;
  EXPECT_EQ(writes(), 2u) << "the line of the function that differs writes both functions";
  EXPECT_STREQ(fw_iscsi(1).initiator.name, "iqn.vd");

  std::strcpy(fw_iscsi(1).initiator.name, "iqn.other");
  sim->clear_journal();
  ASSERT_EQ(set(kNames0 + "/InitiatoriSCSIName", "iqn.vd"), 0u) << status().second;
  EXPECT_EQ(writes(), 2u) << "outside a restore a set writes every function";
  EXPECT_STREQ(fw_iscsi(1).initiator.name, "iqn.vd");
}

}  // namespace
}  // namespace vexo::test
