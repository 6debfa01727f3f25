// Controller and function properties: their texts, and which reads reach the
// firmware on which ASIC.
#include <cstring>
#include <string>

#include "adapter_fixture.h"
#include "backend/adapter/addressing.h"
#include "backend/adapter/controller_properties.h"
#include "backend/adapter/ipl_names.h"
#include "backend/adapter/node_handle.h"
#include "backend/adapter/startup.h"
#include "hierarchy/iscsi/builders.h"
#include "transport/glob.h"

namespace vexo::test {
namespace {

using Properties = AdapterTest;

TEST(CapabilitiesText, NamesJoinedByCommasAndInvalidForBit15) {
  const struct {
    u32 mask;
    const char* text;
  } cases[] = {
      {0x0000, ""},
      {0x0003, "TCP offload,Raw Ethernet"},
      {0x8001, "Invalid"},
      {0x0400, ""},
      {0x0210, "iSCSI Initiator,LRO"},
      {0x03ff,
       "TCP offload,Raw Ethernet,RDMA Protocol,Virtual Machines,iSCSI Initiator,iSCSI target plus initiator,FCoE "
       "Initiator,FCoE Target,DAL,LRO"},
  };
  // Each bit from 0 to 9 has a name, and the names come in bit order: 0x0210 is bits 4 and 9, so
  // "iSCSI Initiator,LRO". Bit 10 has no name and adds nothing, while bit 15 replaces the whole
  // list, even with bit 0 set beside it.
  for (const auto& c : cases) {
    char out[256];
    vexo::adapter::capabilities_text(c.mask, out);
    EXPECT_STREQ(out, c.text) << std::hex << c.mask;
  }
}

TEST_F(Properties, FirmwareStatusTexts) {
  const struct {
    u8 status;
    const char* text;
  } cases[] = {{0, "Working"}, {1, "Degraded"}, {2, "Critical"}, {3, "Failed"}, {7, "Unknown"}};
  start("sw3");
  for (const auto& c : cases) {
    // This changes only the simulated firmware. The cached text follows when the read of the flash
    // version below fetches the attributes again. Status 7 checks a value that has no text of its
    // own.
    fw().firmware_status = c.status;
    get("Stoneweaver0/FirmwareVersionOnFlash");  // refreshes all five
    EXPECT_EQ(get("Stoneweaver0/FirmwareStatus"), c.text) << int(c.status);
  }
}

TEST_F(Properties, TemperatureIsFetchedOnEveryRead) {
  const struct {
    u8 degrees;
    const char* text;
  } cases[] = {{0, "N/A"}, {45, "45"}, {97, "97"}};
  start("sw3");
  sim->clear_journal();
  for (const auto& c : cases) {
    // No refresh stands between this change and the read, so a cached temperature would show the
    // previous round's value. Zero degrees means no reading and is shown as "N/A".
    fw().additional.on_die_temperature = c.degrees;
    EXPECT_EQ(get("Stoneweaver0/StoneweaverOnDieTemperature"), c.text);
  }
  // The journal was cleared after start-up, so these are the commands of the three reads alone,
  // one for each.
  EXPECT_EQ(commands(1, 121), 3u);
  sim->fail_command(1, 121, 3, 0, 1);
  u32 r = 0;
  get("Stoneweaver0/StoneweaverOnDieTemperature", &r);
  EXPECT_NE(r, 0u);
  EXPECT_EQ(status().first, 192u);
}

TEST_F(Properties, ControllerStatusTexts) {
  const struct {
    u8 chip_state;
    const char* text;
  } cases[] = {{0, "Alive"}, {1, "Dead"}, {2, "N/A"}};
  start("sw3");
  for (const auto& c : cases) {
    fw().chip_state = c.chip_state;
    EXPECT_EQ(get("Stoneweaver0/ControllerStatus"), c.text);
  }
  // A command that fails must reach the caller twice: as the result of the read and as the last
  // status.
  sim->fail_command(11, 21, 3, 0, 1);
  u32 r = 0;
  get("Stoneweaver0/ControllerStatus", &r);
  EXPECT_NE(r, 0u);
  EXPECT_EQ(status().first, 265u);
}

TEST_F(Properties, ControllerStatusOnVelkorSendsNothing) {
  start("velkor");
  sim->clear_journal();
  // The answer is the same text that chip state 2 gives elsewhere, so the command count below is
  // what shows that the firmware was not asked.
  EXPECT_EQ(get("Stoneweaver0/ControllerStatus"), "N/A");
  EXPECT_EQ(commands(11, 21), 0u);
}

TEST_F(Properties, VpdIsShownAsHexInNineSegments) {
  start("sw3");
  std::string first;
  // A segment holds 127 bytes, two hex digits each, which makes 254 characters. The first one
  // covers the bytes 00 to 7e.
  for (int i = 0; i < 127; ++i) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", i);
    first += hex;
  }
  EXPECT_EQ(get("Stoneweaver0/iSCSIPhysicalHBA0/VPD/VPDData0"), first);
  EXPECT_EQ(get("Stoneweaver0/NICPhysicalHBA1/VPD/VPDData7").size(), 254u);
  // Eight full segments take 8 * 127 = 1016 bytes, which leaves 8 of 1024 for the ninth. The
  // simulated bytes count up and wrap at 256, so byte 1016 is 0xf8.
  EXPECT_EQ(get("Stoneweaver0/NICPhysicalHBA1/VPD/VPDData8"), "f8f9fafbfcfdfeff");
  // The request names the PCI function and the kind of function.
  bool iscsi_seen = false;
  // The journal is not cleared in this test, so requests sent during start-up count as well. The
  // flag is needed because the loop would pass without checking anything if no request matched.
  for (const auto* e : sim->commands()) {
    if (e->subsystem() != 1 || e->opcode() != 91 || e->node != "sw2iscsi_1") continue;
    iscsi_seen = true;
    EXPECT_EQ(e->payload.at(0), 1);  // PCI function 1
    EXPECT_EQ(e->payload.at(2), 1);  // an iSCSI function
  }
  EXPECT_TRUE(iscsi_seen);
}

TEST_F(Properties, VersionsAreCachedOnSw3ButFlashVersionIsFetched) {
  start("sw3");
  // Changed after start-up, so the old text in the next read shows that BIOSVersion came from the
  // cache.
  std::strcpy(fw().bios_version, "11.0.1.2");
  sim->clear_journal();
  EXPECT_EQ(get("Stoneweaver0/BIOSVersion"), "10.6.99.0");
  EXPECT_EQ(commands(1, 32), 0u);
  // One command carries both versions. The read of the flash version therefore also brings in the
  // BIOS version changed above, and reading that one afterwards sends nothing more.
  std::strcpy(fw().firmware_version_on_flash, "11.0.1.3");
  EXPECT_EQ(get("Stoneweaver0/FirmwareVersionOnFlash"), "11.0.1.3");
  EXPECT_EQ(commands(1, 32), 1u);
  EXPECT_EQ(sim->commands().back()->node, "sw2iscsi_0");   // the controller's first iSCSI function
  EXPECT_EQ(get("Stoneweaver0/BIOSVersion"), "11.0.1.2");  // refreshed with it
  EXPECT_EQ(commands(1, 32), 1u);
}

TEST_F(Properties, EveryVersionReadIsFetchedOnVelkor) {
  start("velkor");
  sim->clear_journal();
  for (const char* p : {"ActiveFirmwareVersion", "BIOSVersion", "BootCodeVersion", "FirmwareStatus"})
    get(std::string("Stoneweaver0/") + p);
  // Four reads of different properties make four commands, although a single answer would hold all
  // of the values.
  EXPECT_EQ(commands(1, 32), 4u);
  get("Stoneweaver0/FCoEEFIVersion");
  EXPECT_EQ(commands(1, 121), 1u);
}

TEST_F(Properties, AdditionalAttributesAreCachedOnSw3) {
  start("sw3");
  sim->clear_journal();
  EXPECT_EQ(get("Stoneweaver0/FCoEEFIVersion"), "11.2.1.2");
  EXPECT_EQ(get("Stoneweaver0/PHYFirmwareVersion"), "2.4.7");
  EXPECT_EQ(get("Stoneweaver0/PHYConfigurationId"), "0x1a2b3c4d");
  // The file name is the table's entry for the file number with the revision added in upper-case
  // hex, here number 7 and revision 0xA.
  EXPECT_EQ(get("Stoneweaver0/IPLFileName"), std::string(vexo::adapter::kIplFileNames[7]) + "A");
  EXPECT_EQ(commands(1, 121), 0u);
}

TEST_F(Properties, IplFileNameByAsicAndNumber) {
  const struct {
    const char* fixture;
    u16 number;
    u8 revision;
    const char* name_text;
    std::string expected;
  } cases[] = {
      {"sw3", 1, 0, "", std::string(vexo::adapter::kIplFileNames[1]) + "0"},
      {"sw3", 113, 0x1b, "", std::string(vexo::adapter::kIplFileNames[113]) + "1B"},
      {"sw3", 0, 0, "", "N/A"},
      {"sw3", 114, 0, "", "N/A"},
      {"sw3", 5, 0, "OWNIPL", "OWNIPL"},
      {"tarquel", 256, 2, "", std::string(vexo::adapter::kIplFileNames[114]) + "2"},
      {"tarquel", 293, 0, "", std::string(vexo::adapter::kIplFileNames[151]) + "0"},
      {"tarquel", 255, 0, "", "N/A"},
      {"tarquel", 294, 0, "", "N/A"},
      {"sw2-nic", 7, 0, "", "N/A"},
  };
  // On sw3 the numbers 1 to 113 are table indexes themselves. On tarquel 256 to 293 map to 114 to
  // 151, the number less 142: 256 gives 114 and 293 gives 151. A number just outside either range
  // gives "N/A", and a name supplied by the firmware wins over the number. The revision is hex
  // without padding, so 0x1b adds "1B" and 2 adds "2".
  for (const auto& c : cases) {
    load(c.fixture);
    // The values are set between load and VEXO_init because sw3 reads these attributes at start-up
    // and answers from the cache afterwards.
    fw().additional.ipl_file_number = c.number;
    fw().additional.ipl_file_revision = c.revision;
    std::strcpy(fw().additional.ipl_file_name, c.name_text);
    ASSERT_EQ(VEXO_init(), 0u);
    EXPECT_EQ(get("Stoneweaver0/IPLFileName"), c.expected) << c.fixture << " " << c.number;
    VEXO_exit();
  }
}

TEST_F(Properties, PhyVersionsAreNotShownOnVelkorOrWhenEmpty) {
  load("sw3");
  // Only the version is emptied, yet the configuration id below is hidden with it: without a PHY
  // firmware version neither is shown.
  fw().additional.phy_firmware_version[0] = 0;
  ASSERT_EQ(VEXO_init(), 0u);
  EXPECT_EQ(get("Stoneweaver0/PHYFirmwareVersion"), "N/A");
  EXPECT_EQ(get("Stoneweaver0/PHYConfigurationId"), "N/A");
  VEXO_exit();
  start("velkor");
  EXPECT_EQ(get("Stoneweaver0/PHYFirmwareVersion"), "N/A");
}

TEST_F(Properties, OemSerialNumbersByAsic) {
  start("sw3");
  EXPECT_EQ(get("Stoneweaver0/OEM/QuorixSerialNumber"), "QX10111213141516171819");
  EXPECT_EQ(get("Stoneweaver0/OEM/OEMSerialNumber"), "SW3SIM0001");
  // The word is padded to eight hex digits.
  EXPECT_EQ(get("Stoneweaver0/OEM/PersonalityManagementWord"), "0x0000001f");
  EXPECT_EQ(get("Stoneweaver0/Personality/AvailablePersonalities"), "NIC/iSCSI");
  VEXO_exit();
  start("velkor");
  EXPECT_EQ(get("Stoneweaver0/OEM/QuorixSerialNumber"), "QX10111213");
  EXPECT_EQ(get("Stoneweaver0/OEM/OEMSerialNumber"), "VLKSIM0001");
  EXPECT_EQ(get("Stoneweaver0/Personality/AvailablePersonalities"), "");
}

TEST_F(Properties, ErasedVelkorOemSerialHidesTheControllerSerial) {
  load("velkor");
  // A first byte of 0xff is enough for the serial number to count as erased. It has to be in place
  // before VEXO_init, because start-up also decides there which functions belong to one
  // controller.
  fw().oem.serial_prefix[0] = static_cast<char>(0xff);
  ASSERT_EQ(VEXO_init(), 0u);
  EXPECT_EQ(get("Stoneweaver0/SerialNumber"), "N/A");
  EXPECT_EQ(get("Stoneweaver0/OEM/QuorixSerialNumber"), "N/A");
  // The second NIC function was placed by bus and device into the same controller.
  EXPECT_TRUE(exists("Stoneweaver0/NICPhysicalHBA1"));
  EXPECT_FALSE(exists("Stoneweaver1"));
}

TEST_F(Properties, FfvNameByAsic) {
  start("sw3");
  EXPECT_EQ(get("Stoneweaver0/FFVName"), "N/A");
  // On sw3 the name cannot be set: the call fails and leaves its own status, unlike the tarquel
  // case further down.
  EXPECT_EQ(set("Stoneweaver0/FFVName", "ABCD"), 1u);
  EXPECT_EQ(status().first, 298u);
  VEXO_exit();
  start("tarquel");
  EXPECT_EQ(get("Stoneweaver0/FFVName"), "SIMFFV");
  EXPECT_EQ(set("Stoneweaver0/FFVName", "NEWNAME"), 0u);
  EXPECT_EQ(get("Stoneweaver0/FFVName"), "NEWNAME");
  // Support is withdrawn while the cache still holds "NEWNAME". Only a read that asks the firmware
  // can notice it, and that read must also overwrite the old name.
  fw().ffv_supported = false;
  u32 r = 0;
  get("Stoneweaver0/FFVName", &r);
  EXPECT_NE(r, 0u);
  EXPECT_EQ(cached("Stoneweaver0", "FFVName"), "N/A");  // "not supported" leaves N/A behind
}

TEST_F(Properties, PciExpressLinkAndCimDescriptions) {
  start("sw3");
  EXPECT_EQ(get("Stoneweaver0/PCIExpressLinkSpeed"), "8.0GT/s");
  EXPECT_EQ(get("Stoneweaver0/PCIExpressBusWidth"), "x8");
  EXPECT_EQ(get("Stoneweaver0/NICCIM/MaxSupportedController"), "2");
  EXPECT_EQ(get("Stoneweaver0/NICCIM/ProtocolSupported"), "IEEE P802.3ae");
  EXPECT_EQ(get("Stoneweaver0/NICCIM/ControllerType"), "Ethernet");
  EXPECT_EQ(get("Stoneweaver0/NICCIM/PortControllerName"), "Quorix Marrowlink at 0x3:0x0");
  EXPECT_EQ(get("Stoneweaver0/NICPhysicalHBA0/CIM/LinkTechnology"), "Ethernet");
  EXPECT_EQ(get("Stoneweaver0/NICPhysicalHBA0/CIM/ProtocolIfType"), "Ethernet CSMA/CD");
  EXPECT_EQ(get("Stoneweaver0/NICPhysicalHBA0/CIM/EnabledCapabilities"), "LoadBalancing,FailOver,WakeOnLAN");
}

TEST_F(Properties, GroupWithoutHandleSendsNothing) {
  start("sw3");
  hm_node* nic0 = node("Stoneweaver0/NICPhysicalHBA0");
  ASSERT_NE(nic0, nullptr);
  node_handle* saved = nic0->u.group->handle;
  nic0->u.group->handle = nullptr;  // as after a failed allocation at enumeration
  // The function index comes from the handle, so without one the walk answers -1, the same as for
  // a node with no function above it.
  EXPECT_EQ(get_port_number(nic0), -1);
  sim->clear_journal();
  u32 r = 0;
  get("Stoneweaver0/ControllerStatus", &r);
  // Only this one NIC function lost its handle, yet the status read of the whole controller fails
  // and sends nothing instead of going out with a made-up address.
  EXPECT_EQ(r, 1u);
  EXPECT_EQ(commands(11, 21), 0u);
  // The handle goes back because the tear-down frees the handles it finds in the tree.
  nic0->u.group->handle = saved;
}

TEST_F(Properties, WalksGiveTheCommandAddressOfANode) {
  start("sw3");
  const struct {
    const char* path;
    i32 domain, controller, index, port;
  } cases[] = {
      {"Stoneweaver0", 0, 0, -1, 0},
      {"Stoneweaver0/iSCSIPhysicalHBA1/PCI", 0, 0, 2, 1},
      {"Stoneweaver0/NICPhysicalHBA1/VPD", 0, 0, 2, 1},
      {"Stoneweaver0/NICPhysicalHBA0", 0, 0, 1, 0},
  };
  // The index and the port are different numbers. The index counts from 1 within each kind of
  // function, so the second iSCSI and the second NIC function both have index 2 and port 1. A
  // controller has no function above it and gives index -1 with port 0. A walk may start at a
  // group below the function, such as PCI or VPD.
  for (const auto& c : cases) {
    hm_node* n = node(c.path);
    ASSERT_NE(n, nullptr) << c.path;
    EXPECT_EQ(get_domain_id(n), c.domain) << c.path;
    EXPECT_EQ(get_sw_instance(n), c.controller) << c.path;
    EXPECT_EQ(get_port_number(n), c.index) << c.path;
    EXPECT_EQ(get_phba_port_number(n), c.port) << c.path;
  }
}

TEST_F(Properties, PortBitmapOutOfRangeAnswersNone) {
  start("sw3");
  // Controllers 0 to 15 and ports 0 to 3 are in range. The first value beyond either limit answers
  // 4, and so does the largest u32, which must not wrap round into the table.
  EXPECT_EQ(get_port_bitmap(0, 0), 1u);
  EXPECT_EQ(get_port_bitmap(16, 0), 4u);
  EXPECT_EQ(get_port_bitmap(0, 4), 4u);
  EXPECT_EQ(get_port_bitmap(0xffffffffu, 0xffffffffu), 4u);
}

TEST_F(Properties, WalksUnderALaterControllerAndBelowALogicalHBA) {
  start("two-on-bus");
  hm_node* function = node("Stoneweaver1/iSCSIPhysicalHBA0");
  ASSERT_NE(function, nullptr);
  const i32 iscsi = vexo::adapter::function_index_of(function);
  const i32 nic = vexo::adapter::function_index_of(node("Stoneweaver1/NICPhysicalHBA0"));
  // The expected indexes are taken from the tree itself, so they are first checked to be real
  // ones. If both were -1, the comparisons below would also pass for walks that find no function.
  ASSERT_GT(iscsi, 0);
  ASSERT_GT(nic, 0);
  // The initiator group of a port (the start-up builds it) and a target below it.
  hm_node* initiator = get_first_instance(function, "LogicalHBA");
  ASSERT_NE(initiator, nullptr);
  hm_node* target = initialize_Target(initiator, nullptr, nullptr, nullptr);
  ASSERT_NE(target, nullptr);
  // The schema allows one initiator per port; number this one 2 for the walk
  // so the domain it gives is its own (put back before the tree goes).
  hm_dyninfo* info = initiator->u.group->dyninfo;
  ASSERT_NE(info, nullptr);
  const i32 own = info->instance;
  info->instance = 2;
  const struct {
    hm_node* node;
    i32 domain, controller, index, port;
  } cases[] = {
      {node("Stoneweaver1"), 0, 1, -1, 0},
      {node("Stoneweaver1/Diagnostics"), 0, 1, -1, 0},
      {node("Stoneweaver1/NICPhysicalHBA0/VPD"), 0, 1, nic, 0},
      {node("Stoneweaver1/iSCSIPhysicalHBA0/PCI"), 0, 1, iscsi, 0},
      {initiator, 2, 1, iscsi, 0},
      {target, 2, 1, iscsi, 0},
      {internal_get_node(target, "TargetISCSIName", NODE_PROPERTY), 2, 1, iscsi, 0},
  };
  // The nodes have no path text to print, so a failure is reported by its position in the table.
  for (size_t k = 0; k < std::size(cases); ++k) {
    const auto& c = cases[k];
    ASSERT_NE(c.node, nullptr) << k;
    EXPECT_EQ(get_domain_id(c.node), c.domain) << k;
    EXPECT_EQ(get_sw_instance(c.node), c.controller) << k;
    EXPECT_EQ(get_port_number(c.node), c.index) << k;
    EXPECT_EQ(get_phba_port_number(c.node), c.port) << k;
  }
  info->instance = own;
}

TEST_F(Properties, WalksGiveThePortOfTheLastFunctionOfTheLastController) {
  start("largest");
  const struct {
    const char* path;
    i32 controller, port;
  } cases[] = {
      {"Stoneweaver15/iSCSIPhysicalHBA7/PCI", 15, 3},
      {"Stoneweaver15/NICPhysicalHBA2/VPD", 15, 2},
      {"Stoneweaver9/iSCSIPhysicalHBA5", 9, 1},
  };
  // The port is not the instance number: with two iSCSI functions on each of four ports, instance
  // 7 is on port 3 and instance 5 on port 1. For the NIC functions of this fixture the two numbers
  // agree.
  for (const auto& c : cases) {
    hm_node* n = node(c.path);
    ASSERT_NE(n, nullptr) << c.path;
    EXPECT_EQ(get_sw_instance(n), c.controller) << c.path;
    EXPECT_EQ(get_phba_port_number(n), c.port) << c.path;
    EXPECT_GT(get_port_number(n), 0) << c.path;
  }
}

// The port bitmap the start-up fills, over every controller and all four ports.
TEST_F(Properties, PortBitmapOfEveryControllerAndPort) {
  const struct {
    const char* fixture;
    u32 controllers;
    u8 bits[4];     // raw bits of each port, the same on every controller
    u32 answer[4];  // get_port_bitmap
  } cases[] = {
      // One port with an iSCSI and a NIC function (the iSCSI bit alone), the other port with neither.
      {"two-on-bus", 2, {1, 0, 0, 0}, {1, 4, 4, 4}},
      // NIC functions only: the NIC bit alone.
      {"sw2-nic", 1, {2, 2, 0, 0}, {2, 2, 4, 4}},
      // 16 controllers of 4 ports, each port with both kinds.
      {"largest", 16, {1, 1, 1, 1}, {1, 1, 1, 1}},
  };
  for (const auto& c : cases) {
    start(c.fixture);
    // All 16 controller slots are checked, not only those the fixture fills. The fixtures run one
    // after another in the same process, so a bit left over from an earlier one would show:
    // "two-on-bus" fills slot 1, which must be 0 again under "sw2-nic". A raw 0 is answered as 4.
    for (u32 k = 0; k < 16; ++k)
      for (u32 p = 0; p < 4; ++p) {
        const bool present = k < c.controllers;
        EXPECT_EQ(vexo_glob.port_bitmap[k][p], present ? c.bits[p] : 0) << c.fixture << " " << k << "/" << p;
        EXPECT_EQ(get_port_bitmap(k, p), present ? c.answer[p] : 4u) << c.fixture << " " << k << "/" << p;
      }
    VEXO_exit();
  }
}

TEST_F(Properties, MatchNodeByPropertyValue) {
  start("largest");
  hm_node* controller = node("Stoneweaver15");
  const struct {
    const char* kind;
    const char* property;
    const char* value;
    const char* found;  // nullptr: none
  } cases[] = {
      {"NICPhysicalHBA", "PortNumber", "3", "Stoneweaver15/NICPhysicalHBA3"},
      {"iSCSIPhysicalHBA", "PortNumber", "2", "Stoneweaver15/iSCSIPhysicalHBA2"},  // the first of two
      {"NICPhysicalHBA", "PortNumber", "4", nullptr},
      {"NICPhysicalHBA", "NoSuchProperty", "1", nullptr},
      {"NoSuchKind", "PortNumber", "1", nullptr},
  };
  for (const auto& c : cases) {
    // The value is compared as text. A missing property or an unknown kind gives no node, just
    // like a value that no function has.
    hm_node* found = get_matchnode_by_propvalue(controller, c.kind, c.property, c.value);
    EXPECT_EQ(found, c.found ? node(c.found) : nullptr) << c.kind << " " << c.value;
  }
  // Controller 15 has a NIC function on port 1 too, so this shows that the search stays within the
  // controller it is given.
  EXPECT_EQ(get_matchnode_by_propvalue(node("Stoneweaver0"), "NICPhysicalHBA", "PortNumber", "1"),
            node("Stoneweaver0/NICPhysicalHBA1"));
  EXPECT_EQ(get_matchnode_by_propvalue(nullptr, "NICPhysicalHBA", "PortNumber", "1"), nullptr);
  EXPECT_EQ(get_matchnode_by_propvalue(controller, "NICPhysicalHBA", "PortNumber", nullptr), nullptr);
}

TEST_F(Properties, NicCountOfAPort) {
  start("sw3");
  // Two NIC functions on two ports: one on each port.
  EXPECT_EQ(get_nic_count(node("Stoneweaver0/NICPhysicalHBA0")), 1u);
  EXPECT_EQ(get_nic_count(node("Stoneweaver0/NICPhysicalHBA1")), 1u);
  // An iSCSI function may be passed as well: the count is that of the NIC functions sharing its
  // port.
  EXPECT_EQ(get_nic_count(node("Stoneweaver0/iSCSIPhysicalHBA1")), 1u);
  EXPECT_EQ(get_nic_count(nullptr), 1u);
  // Both on port 1, the iSCSI function of port 0 alone.
  set_prop_val(node("Stoneweaver0/NICPhysicalHBA0"), "PortNumber", "%d", 1);
  // The count follows the PortNumber properties as they are now, not the instance numbers, so
  // rewriting one property moves the function to the other port.
  EXPECT_EQ(get_nic_count(node("Stoneweaver0/NICPhysicalHBA1")), 2u);
  EXPECT_EQ(get_nic_count(node("Stoneweaver0/iSCSIPhysicalHBA1")), 2u);
  // Zero is a real count here: port 0 has lost its only NIC function. The cases where no count can
  // be made answer 1 instead.
  EXPECT_EQ(get_nic_count(node("Stoneweaver0/iSCSIPhysicalHBA0")), 0u);
}

// Without NIC function, or when a PortNumber cannot be read, there is no count.
TEST_F(Properties, NicCountWithoutNicFunctionsOrPortNumbers) {
  load("none");
  sim->add_controller({vexo::sim::Asic::Sw3, "SW3ISCSI01", 2, 2, 0, -1});
  ASSERT_EQ(VEXO_init(), 0u);
  EXPECT_EQ(get_nic_count(node("Stoneweaver0/iSCSIPhysicalHBA0")), 1u) << "no NIC function";
  // This ends the first run by hand so that another fixture can be started within the same test.
  // The framework's own call at the end then closes the last run.
  TearDown();

  // Both NIC functions on port 0, then on port 1: two each time.
  const auto without_port_number = [this](const char* group) {
    return delete_node(internal_get_node(node(group), "PortNumber", NODE_PROPERTY)) == 0;
  };
  start("sw3");
  set_prop_val(node("Stoneweaver0/NICPhysicalHBA1"), "PortNumber", "%d", 0);
  // The count is shown to be 2 first. The 1 after the deletion is then plainly the answer for an
  // unreadable port and not a count.
  ASSERT_EQ(get_nic_count(node("Stoneweaver0/iSCSIPhysicalHBA0")), 2u);
  ASSERT_TRUE(without_port_number("Stoneweaver0/iSCSIPhysicalHBA0"));
  EXPECT_EQ(get_nic_count(node("Stoneweaver0/iSCSIPhysicalHBA0")), 1u) << "its own PortNumber is gone";
  TearDown();
  start("sw3");
  set_prop_val(node("Stoneweaver0/NICPhysicalHBA0"), "PortNumber", "%d", 1);
  ASSERT_EQ(get_nic_count(node("Stoneweaver0/iSCSIPhysicalHBA1")), 2u);
  ASSERT_TRUE(without_port_number("Stoneweaver0/NICPhysicalHBA1"));
  EXPECT_EQ(get_nic_count(node("Stoneweaver0/iSCSIPhysicalHBA1")), 1u) << "a NIC function's PortNumber is gone";
}

// The function of a port: none when a PortNumber on the way cannot be read
// (not a function of another kind further on).
TEST_F(Properties, ValidPhbaStopsAtAFailedRead) {
  start("sw3");
  hm_node* controller = node("Stoneweaver0");
  // NICPhysicalHBA0 is on port 0 as well. The iSCSI function is returned because that kind is
  // searched first.
  EXPECT_EQ(get_valid_phba(controller, "0"), node("Stoneweaver0/iSCSIPhysicalHBA0"));
  ASSERT_EQ(delete_node(internal_get_node(node("Stoneweaver0/iSCSIPhysicalHBA0"), "PortNumber", NODE_PROPERTY)), 0u);
  // The NIC function on port 0 would still match, but the search ends at the first PortNumber it
  // cannot read.
  EXPECT_EQ(get_valid_phba(controller, "0"), nullptr);
  // The iSCSI function of port 1 is intact and comes right after the damaged one. It is not
  // reached either, so one unreadable function hides all those behind it.
  EXPECT_EQ(get_valid_phba(controller, "1"), nullptr);
  EXPECT_EQ(get_valid_phba(nullptr, "0"), nullptr);
}

// No function group, no command address: a firmware update on a controller
// that has no function left is refused.
TEST_F(Properties, AControllerWithoutFunctionsHasNoCommandAddress) {
  // Two functions share this name, one in the adapter's namespace and one outside it, and both
  // must answer -1 for a null node.
  EXPECT_EQ(vexo::adapter::function_index_of(nullptr), -1);
  EXPECT_EQ(function_index_of(nullptr), -1);
  start("sw3");
  hm_node* controller = node("Stoneweaver0");
  VEXO_free_all_node_handles();  // as the tear-down does, before the groups go
  // The first instance is looked up anew each time because the previous one has just been deleted.
  // The assertion also ends the loop: if a deletion failed, the same group would come back for
  // ever.
  for (const char* kind : {"iSCSIPhysicalHBA", "NICPhysicalHBA"})
    while (hm_node* f = get_first_instance(controller, kind)) ASSERT_EQ(delete_node(f), 0u);
  ASSERT_EQ(vexo::adapter::first_function(controller), nullptr);
  u32 group = 0, action = 0;
  ASSERT_TRUE(find("Stoneweaver0", &group) && find("Stoneweaver0/UpgradeFlashROM", &action));
  // All six parameters are cleared, so those the test does not fill are empty strings.
  char params[6][256] = {};
  std::snprintf(params[0], sizeof params[0], "%s", "image.ufi");
  sim->clear_journal();
  // The refusal has to come before any command is sent, so the journal must be entirely empty and
  // not just free of flash commands.
  EXPECT_EQ(VEXO_do_action(group, action, params, nullptr), 1u);
  EXPECT_TRUE(sim->commands().empty());
}

TEST(AdapterUtilities, GetFieldCopiesUpToTheDelimiter) {
  const struct {
    const char* text;
    i32 length;
    u32 result;
    const char* field;
  } cases[] = {
      {"abc:def", 16, 0, "abc"},  {"abcdef", 16, 0, "abcdef"}, {":def", 16, 1, ""},
      {"", 16, 0, ""},            {"abcdef:g", 4, 0, "abc"},   {"abcd:e", 4, 0, "abc"},
      {"abc:def", 4, 0, "abc"},
      {nullptr, 16, 1, ""},
  };
  // The length counts the terminator: with 4, at most three characters are copied, so "abcd:e"
  // gives "abc", and cutting is not an error. An empty text succeeds with an empty field, while a
  // text starting with the delimiter fails. A null text fails too, but still leaves an empty
  // string in the output.
  for (const auto& c : cases) {
    char out[16];
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(get_field(c.text, ':', out, c.length), c.result) << (c.text ? c.text : "(null)");
    EXPECT_STREQ(out, c.field) << (c.text ? c.text : "(null)");
    // The buffer was filled with 'x' beforehand, so any byte written at or after the given length
    // shows up here.
    for (size_t i = static_cast<size_t>(c.length); i < sizeof out; ++i) EXPECT_EQ(out[i], 'x') << "written past " << c.length;
  }
  char out[4] = {'x', 'x', 'x', 'x'};
  // With length 0 there is no room even for the terminator, so the call fails and must not touch
  // the buffer.
  EXPECT_EQ(get_field("abc", ':', out, 0), 1u);
  EXPECT_EQ(out[0], 'x');
  EXPECT_EQ(get_field("abc", ':', nullptr, 4), 1u);
}

TEST(AdapterUtilities, Swap16SwapsTheHalvesOfEveryWordOfTheLength) {
  const struct {
    u32 length;  // bytes
    u32 words[3];
  } cases[] = {
      {0, {0x11223344, 0xaabbccdd, 0x01020304}},
      {4, {0x33441122, 0xaabbccdd, 0x01020304}},
      {5, {0x33441122, 0xccddaabb, 0x01020304}},
      {8, {0x33441122, 0xccddaabb, 0x01020304}},
      {12, {0x33441122, 0xccddaabb, 0x03040102}},
  };
  // The length is in bytes and is rounded up to whole words: 5 swaps two words, just as 8 does. In
  // each word the 16-bit halves change places while the bytes within a half keep their order, so
  // 0x11223344 becomes 0x33441122.
  for (const auto& c : cases) {
    u32 words[3] = {0x11223344, 0xaabbccdd, 0x01020304};
    swap16_buffer(words, c.length);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(words[i], c.words[i]) << std::hex << c.length << " word " << i;
  }
  swap16_buffer(nullptr, 8);
}

TEST(AdapterUtilities, ConvertMacAddressReplacesTheSeparator) {
  const struct {
    const char* source;
    char from, to;
    const char* converted;
  } cases[] = {
      {"00-11-22-aa-BB-cc", '-', ':', "00:11:22:aa:BB:cc"},
      {"00:11:22:aa:BB:cc", ':', '-', "00-11-22-aa-BB-cc"},
      {"00:11:22:aa:BB:cc", '-', ':', "00:11:22:aa:BB:cc"},
      {"", '-', ':', ""},
  };
  // Only the given separator is replaced, and the case of the hex digits is kept. An address that
  // does not contain the separator is copied unchanged and still succeeds, so the result does not
  // tell whether anything was replaced.
  for (const auto& c : cases) {
    char out[32];
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(VEXO_convert_mac_addr(c.source, c.from, out, c.to), 0u) << c.source;
    EXPECT_STREQ(out, c.converted) << c.source;
  }
  char out[8];
  EXPECT_EQ(VEXO_convert_mac_addr(nullptr, '-', out, ':'), 1u);
  EXPECT_EQ(VEXO_convert_mac_addr("00-11", '-', nullptr, ':'), 1u);
}

TEST_F(Properties, AsicTypeFromDeviceId) {
  start("sw3");
  hm_node* controller = node("Stoneweaver0");
  hm_node* pci = node("Stoneweaver0/iSCSIPhysicalHBA0/PCI");
  EXPECT_EQ(get_sw_type(controller), 3u);
  const struct {
    const char* id;
    u32 type;
  } cases[] = {{"", 65535}, {"0x0", 65535}, {"0x031z", 1}, {"-2", 1}, {"0xffff", 65535}};
  // There are two kinds of failure. A text that is not a valid number, such as "0x031z" with its
  // trailing letter or the negative "-2", gives type 1 and status 163. An empty text, or a number
  // that belongs to no known ASIC, gives 65535 and leaves the status at 0.
  for (const auto& c : cases) {
    set_prop_val(pci, "DeviceID", "%s", c.id);
    vexo_set_last_status(0, "");
    EXPECT_EQ(get_sw_type(controller), c.type) << c.id;
    EXPECT_EQ(status().first, c.type == 1 ? 163u : 0u) << c.id;
  }
}

TEST(AsicType, FromInterfaceTypeRegister) {
  const struct {
    u32 interface_type;
    u32 asic_id;
    u32 expected;
  } cases[] = {
      // The sixth hexadecimal digit decides: 0x10000a is "10000a".
      {0, 0x410, 65535},     {0x100000, 0, 2},      {0x100001, 0, 3},     {0x10000a, 0, 4},
      {0x7fff0b, 0, 4},      {0x10000f, 0x410, 5},  {0x100002, 0x411, 5}, {0x10000f, 0x500, 6},
      {0x100002, 0x500, 77}, {0x10000f, 0x412, 77}, {0x12345, 0, 77},
  };
  // Digits 0 and 1 give types 2 and 3, and a and b give 4, whatever the leading digits are. For 2
  // and f the ASIC id matters: 0x410 or 0x411 leads to 5, and 0x500 leads to 6 with f but to
  // nothing with 2. A register of 0 gives 65535.
  for (const auto& c : cases) {
    // 77 is no real type. It marks the cases where the output is left alone, as for 0x12345, which
    // has only five digits. The call returns 0 even then, so a caller has to set the variable
    // beforehand.
    u32 type = 77;
    EXPECT_EQ(VEXO_get_asic_type(c.interface_type, &type, c.asic_id), 0u);
    EXPECT_EQ(type, c.expected) << std::hex << c.interface_type << " " << c.asic_id;
  }
}

}  // namespace
}  // namespace vexo::test
