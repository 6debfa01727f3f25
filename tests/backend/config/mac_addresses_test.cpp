// MAC addresses of NIC and iSCSI functions against the simulated adapter: the
// factory, permanent and current texts and the semi-volatile address.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "backend/adapter/adapter_fixture.h"
#include "sim/config/mac_firmware.h"

namespace vexo::test {
namespace {

// Reads and writes MAC address attributes by path and compares the texts with the addresses held
// in the simulated controller's function records. The tests change those records between calls to
// tell a fresh firmware read from a cached text: get() asks again, cached() shows what the tree
// holds. Writes of the semi-volatile address are checked byte for byte through oem_sent(), which
// filters the command journal, so the journal has to be cleared before each write that is counted.
class MacAddressesTest : public AdapterTest {
 protected:
  static constexpr const char* kNic = "Stoneweaver0/NICPhysicalHBA0";
  static constexpr const char* kBoot = "Stoneweaver0/NICPhysicalHBA0/NetworkBootConfiguration";
  static constexpr const char* kIscsiNic = "Stoneweaver0/iSCSIPhysicalHBA0/Network/NICConfiguration";

  sim::Function& function(sim::FunctionKind kind) {
    // Returns a reference into the controller's list, so a test can change the address the
    // firmware will report; with several functions of a kind, the first is taken.
    for (sim::Function& f : controller().functions)
      if (f.kind == kind) return f;
    // There is no reference to return for a missing kind; the exception ends the test as a
    // failure.
    throw std::runtime_error("no such function");
  }
  static std::string dash(const std::array<u8, 6>& m) {
    char t[18];
    std::snprintf(t, sizeof t, "%02x-%02x-%02x-%02x-%02x-%02x", m[0], m[1], m[2], m[3], m[4], m[5]);
    return t;
  }
  // Copies the payloads of subsystem 21, opcode 4 in journal order; the result stays valid after
  // the journal is cleared.
  std::vector<std::vector<u8>> oem_sent() const {
    std::vector<std::vector<u8>> p;
    for (const auto* e : sim->commands())
      if (e->subsystem() == 21 && e->opcode() == 4) p.push_back(e->payload);
    return p;
  }
};

TEST_F(MacAddressesTest, FactoryPermanentAndCurrentTexts) {
  for (const char* fixture : {"sw3", "tarquel-iscsi"}) {
    SCOPED_TRACE(fixture);
    start(fixture);
    const std::string nic = dash(function(sim::FunctionKind::Nic).mac);
    EXPECT_EQ(cached(kNic, "FactoryDefaultMACAddress"), nic);
    EXPECT_EQ(get(std::string(kNic) + "/PermanentMACAddress"), nic);
    EXPECT_EQ(get(std::string(kNic) + "/MACAddress"), nic);
    const std::string iscsi = dash(function(sim::FunctionKind::Iscsi).mac);
    EXPECT_EQ(cached(kIscsiNic, "FactoryDefaultMACAddress"), iscsi);
    EXPECT_EQ(get(std::string(kIscsiNic) + "/PermanentMACAddress"), iscsi);

    // Changes the current address alone; the function's own mac, which the factory and permanent
    // texts were compared with, stays.
    sim::macs(function(sim::FunctionKind::Nic)).current = std::array<u8, 6>{0x02, 0, 0, 0, 0, 0x42};
    EXPECT_EQ(get(std::string(kNic) + "/MACAddress"), "02-00-00-00-00-42");
    // An address other than the current one is refused with 70, while ...42 below, which the
    // function already has, is accepted.
    EXPECT_EQ(set(std::string(kNic) + "/MACAddress", "02-00-00-00-00-43"), 1u);
    EXPECT_EQ(status().first, 70u);
    EXPECT_EQ(set(std::string(kNic) + "/PermanentMACAddress", "02-00-00-00-00-43"), 1u);
    EXPECT_EQ(status().first, 70u);
    EXPECT_EQ(set(std::string(kNic) + "/MACAddress", "02-00-00-00-00-42"), 0u) << "the address it has";
    // Ends this fixture before the next pass starts another. GoogleTest calls TearDown again after
    // the test body, so it has to bear a repeated call.
    TearDown();
  }
}

TEST_F(MacAddressesTest, CurrentAddressFailure) {
  start("sw3");
  // The current address is read with subsystem 1, opcode 1, so this fault hits the get below and
  // gives 246.
  sim->fail_command(1, 1, 2, 30);
  u32 r = 0;
  get(std::string(kNic) + "/MACAddress", &r);
  EXPECT_EQ(r, 1u);
  EXPECT_EQ(status().first, 246u);
}

TEST_F(MacAddressesTest, VolatileAddressWriteBytesAndReadBack) {
  start("sw3");
  const std::string path = std::string(kBoot) + "/VolatileMACAddress";
  const std::string factory = dash(function(sim::FunctionKind::Nic).mac);
  EXPECT_EQ(get(path), factory);
  sim->clear_journal();
  ASSERT_EQ(set(path, "02:aa:bb:cc:dd:ee"), 0u);
  const auto sent = oem_sent();
  ASSERT_EQ(sent.size(), 1u);
  // The whole 48-byte payload is compared: apart from bytes 0 and 3 and the address in bytes 4 to
  // 9 it must be zero, so a stray byte fails the test.
  std::vector<u8> expected(48, 0);
  expected[0] = 0x01;
  expected[3] = 0x80;
  const u8 mac[6] = {0x02, 0xaa, 0xbb, 0xcc, 0xdd, 0xee};
  std::copy(mac, mac + 6, expected.begin() + 4);
  EXPECT_EQ(sent[0], expected);
  // Written with colons, read back with dashes.
  EXPECT_EQ(get(path), "02-aa-bb-cc-dd-ee");

  // The same address in upper case sends nothing; the old one goes back.
  sim->clear_journal();
  EXPECT_EQ(set(path, "02-AA-BB-CC-DD-EE"), 0u);
  EXPECT_TRUE(oem_sent().empty());
  EXPECT_EQ(set(path, factory), 0u);
  EXPECT_EQ(oem_sent().size(), 1u) << "restoring the old address is sent";
  EXPECT_EQ(get(path), factory);

  // The shape is right, six groups of two, but the characters are not hex digits.
  EXPECT_EQ(set(path, "zz:zz:zz:zz:zz:zz"), 1u);
  EXPECT_EQ(status().first, 17u);
  sim->fail_command(21, 4, 2, 30);
  // The address has to differ from the one in force: an equal one sends nothing and would never
  // meet the fault.
  EXPECT_EQ(set(path, "02:00:00:00:00:01"), 1u);
  EXPECT_EQ(status(), (std::pair<u32, std::string>{328u, "Failed to set Volatile MAC Address."}));
}

// A function of the configured profile reads its address from the firmware's
// MAC list, asked by the controller's first function for the configured
// function's PCI number (header PF number n + 1, bytes 9 and 1).
TEST_F(MacAddressesTest, ConfiguredFunctionAddressComesFromTheMacList) {
  start("tarquel-npar");
  const std::string function = "Stoneweaver0/ProfileManagement/ConfiguredProfile/Port0/Function1";
  // The rest of the test relies on this number: it selects the function changed below and gives
  // the PF number expected in the header.
  ASSERT_EQ(cached(function, "FunctionNumber"), "0x2");
  // Changed after start, so the text expected below cannot be one cached during enumeration.
  for (sim::Function& f : controller().functions)
    if (f.function == 2) f.mac = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
  sim->clear_journal();
  EXPECT_EQ(get(function + "/MACAddress"), "02-11-22-33-44-55");
  const auto asked = sim->commands();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0]->subsystem(), 1);
  EXPECT_EQ(asked[0]->opcode(), 147);
  // Function number 0x2 goes out as 2 + 1 = 3.
  EXPECT_EQ(asked[0]->pf_number(), 3);
  // Stops the test before the two index reads below could run past a short payload.
  ASSERT_GE(asked[0]->payload.size(), 2u);
  EXPECT_EQ(asked[0]->payload[0], 9);
  EXPECT_EQ(asked[0]->payload[1], 1);

  // A failed list keeps the cached address and says so.
  sim->fail_command(1, 147, 2, 30);
  u32 r = 0;
  get(function + "/MACAddress", &r);
  EXPECT_EQ(r, 1u);
  EXPECT_EQ(status().first, 76u);
  EXPECT_EQ(cached(function, "MACAddress"), "02-11-22-33-44-55");
  // Without this the next get could fail because of the fault and not because of the bad function
  // number.
  sim->clear_faults();

  // A function number that is not wholly a number asks nothing.
  set_prop_val(node(function), "FunctionNumber", "%s", "0x2z");
  sim->clear_journal();
  get(function + "/MACAddress", &r);
  EXPECT_EQ(r, 1u);
  EXPECT_TRUE(sim->commands().empty());
}

}  // namespace
}  // namespace vexo::test
