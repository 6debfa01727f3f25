// Host NIC and PCI data: the PCI Express link through the firmware's
// configuration read, the PCI location and serial number of a function, and
// the virtual-function count.
#include "backend/adapter/host_data.h"

#include <cerrno>
#include <cstring>

#include "transport/cntr_attribs.h"
#include "transport/driver_records.h"
#include "transport/transport_fixture.h"

namespace vexo::test {
namespace {

TEST_F(TransportTest, LinkSpeedAndWidthThroughTheFirmwareRead) {
  sim.add_controller({sim::Asic::Sw3, "", 2, 1, 1, -1});
  start();
  // Static, because the handler is a lambda without captures and must see the value that the loop
  // changes.
  static u32 word = 0;
  // The answer starts with the two 4-byte words of the request, so register 0xD0 lies at byte 8 +
  // 0xD0 = 216 of the payload.
  sim.on(1, 72, [](sim::Command& c) { std::memcpy(c.payload.data() + 8 + 0xD0, &word, 4); });
  // In these rows the low three bits give the speed and the six bits from bit 4 the width. 0x0082
  // has 2 and 8, so 5.0GT/s and x8. 0xFC8A gives the same pair, which shows that bit 3 and the top
  // six bits are ignored.
  const struct {
    u32 high_half;  // Link Status register
    const char* speed;
    const char* width;
  } links[] = {{0x0082, "5.0GT/s", "x8"},  {0x0041, "2.5GT/s", "x4"},   {0x0103, "8.0GT/s", "x16"},
               {0x0014, "16.0GT/s", "x1"}, {0x0085, "32.0GT/s", "x8"},  {0x0086, "64.0GT/s", "x8"},
               {0x0080, "0.0GT/s", "x8"},  {0x03F7, "17.5GT/s", "x63"}, {0xFC8A, "5.0GT/s", "x8"}};
  // The name of the function picks the device node the command goes to. The kinds and the property
  // names below are written in mixed case on purpose of the test: their case must not matter.
  const struct {
    const char* kind;
    const char* node;
  } functions[] = {{"nicphysicalhba", "sw_esx_nic"}, {"iSCSIPhysicalHBA", "sw2iscsi_0"}};
  for (const auto& f : functions) {
    // A zeroed node with just a name is enough for this call; the cast is needed because name is
    // not const.
    hm_node function{};
    function.name = const_cast<char*>(f.kind);
    for (const auto& l : links) {
      // The register sits in the upper half of the word. The lower half is filled with 0x1234, so
      // reading the wrong half would give a wrong result: 0x0082 becomes 0x00821234.
      word = (l.high_half << 16) | 0x1234;
      char out[256] = {};
      ASSERT_EQ(VEXO_get_pci_express_data(1, 0, 1, 3, &function, "pciexpresslinkspeed", out), 0u) << f.kind;
      EXPECT_STREQ(out, l.speed) << std::hex << l.high_half;
      const sim::JournalEntry& sent = last_command();
      EXPECT_EQ(sent.node, f.node);
      EXPECT_EQ(sent.port_number(), 1u);
      // The request holds the offset first and the length second; the call must ask for the single
      // 4-byte word at 0xD0.
      u32 offset = 0, length = 0;
      std::memcpy(&offset, sent.payload.data(), 4);
      std::memcpy(&length, sent.payload.data() + 4, 4);
      EXPECT_EQ(offset, 0xD0u);
      EXPECT_EQ(length, 4u);
      ASSERT_EQ(VEXO_get_pci_express_data(1, 0, 1, 3, &function, "PCIExpressLinkWidth", out), 0u);
      EXPECT_STREQ(out, l.width) << std::hex << l.high_half;
    }
    // When the command fails, the call returns 1 with status 121 and must leave the caller's text
    // alone.
    sim.fail_command(1, 72, 2, 0, 1);
    char out[256] = "kept";
    EXPECT_EQ(VEXO_get_pci_express_data(1, 0, 1, 3, &function, "PCIExpressLinkSpeed", out), 1u);
    EXPECT_EQ(last_status(), 121u);
    EXPECT_STREQ(out, "kept");
  }
}

TEST_F(TransportTest, PciLocationAndSerialNumber) {
  // Slot 1 belongs to function index 2, as the index counts from 1. The second row below reads its
  // 0xb, 0x0 and 0x1 from here.
  vexo_glob.nic_pci_bdf[1] = {0x0b, 0, 1, {}};
  cntr_attribs attribs{};
  std::memset(attribs.serial_number, 'S', sizeof attribs.serial_number);  // 32 characters, no terminator
  attribs.bus = 0x3c;
  attribs.device = 0x1f;
  attribs.function = 7;
  const struct {
    u32 index;
    u32 protocol;
    u32 attribs_status;
    u32 result;
    const char* bus;  // expected outputs when the result is 0
    const char* device;
    const char* function;
    const char* serial;
  } cases[] = {
      {2, 1, 0, 0, "0x3c", "0x1f", "0x7", "SSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSS"},
      {2, 2, 5, 0, "0xb", "0x0", "0x1", "0"},  // from the NIC function's own PCI location
      {2, 1, 5, 1, "", "", "", ""},            // an iSCSI function has no other source
      {0, 2, 5, 1, "", "", "", ""},            // no such NIC function
      {129, 2, 5, 1, "", "", "", ""},
  };
  // The outputs start empty, so the rows with result 1 also check that a failed call writes none
  // of them. The serial buffer has 33 bytes for 32 characters and the terminator.
  for (const auto& c : cases) {
    char bus[256] = "", device[256] = "", function[256] = "", serial[33] = "";
    EXPECT_EQ(VEXO_get_pci_bdf(c.index, bus, device, function, serial, c.protocol, &attribs, c.attribs_status),
              c.result)
        << c.index << " " << c.protocol << " " << c.attribs_status;
    EXPECT_STREQ(bus, c.bus);
    EXPECT_STREQ(device, c.device);
    EXPECT_STREQ(function, c.function);
    EXPECT_STREQ(serial, c.serial);
  }
  char bus[256], device[256], function[256], serial[33];
  // Same arguments as the second row but without a record: the call fails even though the NIC
  // location would be there.
  EXPECT_EQ(VEXO_get_pci_bdf(2, bus, device, function, serial, 2, nullptr, 5), 1u);
}

TEST_F(TransportTest, VirtualFunctionCountWithoutCreation) {
  sim.add_controller({sim::Asic::Sw3, "", 2, 0, 1, -1});
  sim.controllers()[0].functions[0].vf_count = 5;
  start();
  // The start value can't be a real count, so reading 5 proves that the call wrote it.
  i32 count = -1;
  EXPECT_EQ(VEXO_Get_VF_Info(1, &count, 0, nullptr), 0u);
  EXPECT_EQ(count, 5);
  sim.controllers()[0].functions[0].vf_count = 0;
  EXPECT_EQ(VEXO_Get_VF_Info(1, &count, 1, nullptr), 0u) << "a count of 0 creates nothing";
  EXPECT_EQ(count, 0);
  // With the request itself failing, the call returns 1 and the 9 set below must survive.
  sim.fail_request(transport::kReqVfTable, EIO);
  count = 9;
  EXPECT_EQ(VEXO_Get_VF_Info(1, &count, 1, nullptr), 1u);
  EXPECT_EQ(count, 9);
}

}  // namespace
}  // namespace vexo::test
