// NC-SI attributes against the simulated adapter: support and handshake,
// the static and dynamic sets of generation 2, writes of the dynamic set and
// the NC-SI version.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "backend/adapter/adapter_fixture.h"
#include "backend/adapter/addressing.h"
#include "sim/config/ncsi_firmware.h"

namespace vexo::test {
namespace {

// Checks the NC-SI attributes by changing the simulated firmware's record and reading the tree, or
// by writing the tree and inspecting what was sent. Reads go out as subsystem 1, opcode 86 and
// writes of the dynamic set as opcode 87, and the tests fail or count the two separately. Tests
// that need other values during enumeration call load, change the firmware and then VEXO_init; the
// others use start. The static and dynamic groups exist on the generation 2 fixture; the others
// show support and version alone.
class NcsiTest : public AdapterTest {
 protected:
  static constexpr const char* kNcsi = "Stoneweaver0/NCSI";
  static constexpr const char* kStatic = "Stoneweaver0/NCSI/NCSIStaticConfiguration0";
  static constexpr const char* kDynamic = "Stoneweaver0/NCSI/NCSIDynamicConfiguration0";

  // Gives the live record, so a field changed through it is what the next firmware read returns.
  sim::NcsiFirmware& ncsi() { return sim::ncsi(controller()); }
  // Collects copies of the payloads sent with opcode 87 since the journal was last cleared.
  std::vector<std::vector<u8>> sets() const {
    std::vector<std::vector<u8>> p;
    for (const auto* e : sim->commands())
      if (e->subsystem() == 1 && e->opcode() == 87) p.push_back(e->payload);
    return p;
  }
  // Takes the struct's raw memory, reserved bytes included, so a payload can be compared with it
  // in full.
  static std::vector<u8> bytes_of(const ncsi_dynamic_config& d) {
    const u8* b = reinterpret_cast<const u8*>(&d);
    return {b, b + sizeof d};
  }
};

TEST_F(NcsiTest, OtherGenerationsShowSupportOnly) {
  start("sw3");
  EXPECT_EQ(get(std::string(kNcsi) + "/NCSISupport"), "Supported");
  EXPECT_EQ(get(std::string(kNcsi) + "/NCSISWHandShake"), "N/A");
  EXPECT_TRUE(child_groups(kNcsi).empty()) << "the configuration groups are generation 2's";
  // Changed without a restart: the next get has to ask the firmware again to show it.
  ncsi().attributes.ncsi_state = 0;
  EXPECT_EQ(get(std::string(kNcsi) + "/NCSISupport"), "Not Supported");
  // Ends the first fixture so that the second starts from a fresh library and adapter.
  TearDown();

  start("velkor");
  sim->clear_journal();
  EXPECT_EQ(get(std::string(kNcsi) + "/NCSISupport"), "Not Supported");
  EXPECT_EQ(get(std::string(kNcsi) + "/NCSISWHandShake"), "N/A");
  EXPECT_EQ(commands(1, 86), 0u) << "Velkor is not asked";
  EXPECT_EQ(get(std::string(kNcsi) + "/NCSIVersion"), "N/A");
}

TEST_F(NcsiTest, Generation2StaticAndDynamicSets) {
  load("sw2-nic");
  ncsi_attributes& a = ncsi().attributes;
  a.port_swap = 1;
  a.enable_port1_wol = 1;
  // 77 here and 12 in the dynamic set differ on purpose, so a read from the wrong set would show;
  // port 1's wake-on-LAN flag is likewise set in the static set alone.
  a.mgmt_vlan_id = 77;
  a.dynamic.mgmt_vlan_id = 12;
  ASSERT_EQ(VEXO_init(), 0u);
  EXPECT_EQ(child_groups(kNcsi), (std::vector<std::string>{"NCSIStaticConfiguration0", "NCSIDynamicConfiguration0"}));
  EXPECT_EQ(get(std::string(kNcsi) + "/NCSISWHandShake"), "Success");
  EXPECT_EQ(get(std::string(kStatic) + "/PortSwap"), "Yes");
  EXPECT_EQ(get(std::string(kStatic) + "/EnableWOLPort0"), "Yes");
  EXPECT_EQ(get(std::string(kStatic) + "/EnableWOLPort1"), "Yes");
  EXPECT_EQ(get(std::string(kStatic) + "/Port1MAC"), "02:5e:0c:00:00:01");
  EXPECT_EQ(get(std::string(kStatic) + "/MgmtVLANId"), "77");
  EXPECT_EQ(get(std::string(kDynamic) + "/MgmtVLANId"), "12");
  EXPECT_EQ(get(std::string(kDynamic) + "/EnableWOLPort1"), "No");

  // Handshake 2 and a flag of 2 keep what was shown.
  a.ncsi_handshake_status = 2;
  a.port_swap = 2;
  EXPECT_EQ(get(std::string(kStatic) + "/PortSwap"), "Yes");
  EXPECT_EQ(cached(kNcsi, "NCSISWHandShake"), "Success");
  // A status of 1 replaces the text with Error, whereas the 2 above left Success standing.
  a.ncsi_handshake_status = 1;
  EXPECT_EQ(get(std::string(kNcsi) + "/NCSISWHandShake"), "Error");

  // Opcode 86 is the read behind the static group, so its failure has to reach the caller of get.
  sim->fail_command(1, 86, 2, 30);
  u32 r = 0;
  get(std::string(kStatic) + "/MgmtVLANId", &r);
  EXPECT_NE(r, 0u);
}

TEST_F(NcsiTest, DynamicWritesSendTheReadSetWithOneFieldChanged) {
  start("sw2-nic");
  // A reference to the firmware's own set: it changes as soon as a write is accepted.
  ncsi_dynamic_config& d = ncsi().attributes.dynamic;
  d.reserved0[2] = 0x5a;  // a byte the library does not know goes back as read
  sim->clear_journal();
  ASSERT_EQ(set(std::string(kDynamic) + "/EnableWOLPort1", "Yes"), 0u);
  // Copied after the write, so it holds the read set with the new flag in it. As the comparison
  // alone would not show which field changed, bytes 18 and 2 are then checked on their own.
  ncsi_dynamic_config expected = d;  // the firmware took the write
  auto sent = sets();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], bytes_of(expected));
  EXPECT_EQ(sent[0][18], 1u);
  EXPECT_EQ(sent[0][2], 0x5au);
  EXPECT_EQ(cached(kDynamic, "EnableWOLPort1"), "Yes");

  sim->clear_journal();
  ASSERT_EQ(set(std::string(kDynamic) + "/Port0MAC", "02-11-22-33-44-55"), 0u);
  sent = sets();
  ASSERT_EQ(sent.size(), 1u);
  const u8 mac[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
  // Port 0's address takes bytes 5 to 10 of the set.
  EXPECT_EQ(std::vector<u8>(sent[0].begin() + 5, sent[0].begin() + 11), std::vector<u8>(mac, mac + 6));
  EXPECT_EQ(cached(kDynamic, "Port0MAC"), "02-11-22-33-44-55") << "shown as written";
  EXPECT_EQ(get(std::string(kDynamic) + "/Port0MAC"), "02:11:22:33:44:55") << "and in colon form once read";

  // The VLAN as the engine validated it: 0x10 is 16.
  ASSERT_EQ(set(std::string(kDynamic) + "/MgmtVLANId", "0x10"), 0u);
  // The unary plus passes the field's value and not a reference into the struct.
  EXPECT_EQ(+d.mgmt_vlan_id, 16u);
  ASSERT_EQ(set(std::string(kDynamic) + "/EnableWOLPort0", "No"), 0u);
  EXPECT_EQ(+d.port0_wol, 0u);

  EXPECT_EQ(set(std::string(kDynamic) + "/Port1MAC", "zz:11:22:33:44:55"), 1u);
  EXPECT_EQ(status().first, 17u);
  sim->fail_command(1, 87, 2, 30);
  EXPECT_NE(set(std::string(kDynamic) + "/MgmtVLANId", "5"), 0u);
  EXPECT_EQ(status(), (std::pair<u32, std::string>{219u, "Failed to set NCSI Dynamic Configuration properties. Please "
                                                          "check vexo2d.log file for more information."}));
  EXPECT_EQ(cached(kDynamic, "MgmtVLANId"), "0x10") << "unchanged by the failed write";
  // The fault is on opcode 87 alone, so this read still works and replaces the written 0x10 with
  // the firmware's number in decimal, 16.
  EXPECT_EQ(get(std::string(kDynamic) + "/MgmtVLANId"), "16");

  // The cached support decides; no firmware read.
  sim->clear_faults();
  // Changes the cached text alone; the simulated firmware still reports support, so a write that
  // asked it would not be refused.
  set_prop_val(node(kNcsi), "NCSISupport", "%s", "Not Supported");
  sim->clear_journal();
  EXPECT_EQ(set(std::string(kDynamic) + "/MgmtVLANId", "5"), 1u);
  EXPECT_EQ(status(), (std::pair<u32, std::string>{145u, "Cannot set the property as NCSI status is Disabled."}));
  EXPECT_EQ(commands(1, 86), 0u);
}

TEST_F(NcsiTest, VersionOfGenerations2And3) {
  load("sw2-nic");
  const u16 numbers[5] = {1, 0, 3, 0, 12};
  std::memcpy(fw().ncsi_version, numbers, sizeof numbers);
  ASSERT_EQ(VEXO_init(), 0u);
  EXPECT_EQ(get(std::string(kNcsi) + "/NCSIVersion"), "1.0.3.0-12");
  TearDown();

  // A text that fills all 12 bytes, without a NUL, is cut at its field.
  load("sw3");
  // Generation 3 holds text in the same field. The literal has 12 characters, and copying 12 bytes
  // leaves its NUL out.
  std::memcpy(fw().ncsi_version, "1.2.3.4-5678", 12);
  ASSERT_EQ(VEXO_init(), 0u);
  EXPECT_EQ(get(std::string(kNcsi) + "/NCSIVersion"), "1.2.3.4-5678");
  // The version bytes stay as they are; once support has been read again as missing, the version
  // shows N/A.
  ncsi().attributes.ncsi_state = 0;
  get(std::string(kNcsi) + "/NCSISupport");
  EXPECT_EQ(get(std::string(kNcsi) + "/NCSIVersion"), "N/A");
}

TEST_F(NcsiTest, OnAVirtualFunctionTheVersionAndWritesAreRefused) {
  // Generation 2 is not probed for it: the flag as enumeration would leave it.
  start("sw2-nic");
  // The destructor clears the global flag however the test ends, even on an early return, so later
  // tests in the same process do not run as a virtual function.
  struct Flag {
    Flag() { vm_flag = 1; }
    ~Flag() { vm_flag = 0; }
  } on_virtual_function;
  u32 r = 0;
  // A refused read returns this marker in place of a value, with status 256 as for the refused
  // write below.
  EXPECT_EQ(get(std::string(kNcsi) + "/NCSIVersion", &r), "<failed>");
  EXPECT_EQ(status().first, 256u);
  EXPECT_EQ(set(std::string(kDynamic) + "/EnableWOLPort1", "Yes"), 1u);
  EXPECT_EQ(status().first, 256u);
  EXPECT_EQ(get(std::string(kStatic) + "/Port0MAC"), "02:5e:0c:00:00:00") << "reads still ask the firmware";
}

}  // namespace
}  // namespace vexo::test
