// Device nodes, NIC enumeration and interface names, the driver requests of
// the NIC node and the PCI data built on them.
#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "backend/adapter/host_data.h"
#include "transport_fixture.h"

namespace vexo::test {
namespace {

// The cases describe adapters to the simulated host `sim`, make them visible with `sync()` or
// `start()`, then call the transport functions and compare their answers with what `sim` holds.
// Handles, PCI places and interface names land in the shared `vexo_glob`, so a case that opens
// nodes itself also checks that no descriptor is left open. One case swaps `sim` for a stub driver
// to feed raw chip records, and must put `sim` back afterwards. External tools get canned replies,
// and their recorded calls show what would have been run.
TEST_F(TransportTest, IscsiNodesArePackedInNodeOrder) {
  sim.add_controller({sim::Asic::Sw3, "", 2, 3, 0, -1});
  sim.controllers()[0].functions[1].present = false;  // node 1 missing
  sim.sync();
  // Three functions less the missing one leave two handles. They are packed without a gap:
  // functions 0 and 2 fill slots 0 and 1, so every slot from 2 on must hold -1.
  EXPECT_EQ(os_get_port_instances(vexo_glob.iscsi_oshandle, kMaxFunctions), 2);
  for (int i = 2; i < kMaxFunctions; ++i) ASSERT_EQ(vexo_glob.iscsi_oshandle[i], -1);
  char name[32];
  // The index is 1-based and counts packed slots, not functions: 2 means slot 1, which holds
  // function 2 here. Index 3 has no open node and fails with 1.
  ASSERT_EQ(ioctl_get_vmhba_name(1, name), 0u);
  EXPECT_STREQ(name, sim.controllers()[0].functions[0].vmhba.c_str());
  ASSERT_EQ(ioctl_get_vmhba_name(2, name), 0u);
  EXPECT_STREQ(name, sim.controllers()[0].functions[2].vmhba.c_str());
  EXPECT_EQ(ioctl_get_vmhba_name(3, name), 1u);
  os_put_port_instances(vexo_glob.iscsi_oshandle, kMaxFunctions);
  EXPECT_EQ(sim.open_descriptors(), 0u);
}

// Places come from the driver's chip information, while names come from esx.conf, matched by the
// bus:device.function in the key.
TEST_F(TransportTest, NicFunctionsFromChipInfoWithEsxConfNames) {
  sim.add_controller({sim::Asic::Sw3, "", 2, 0, 6, -1});
  // Two PCI devices: bus 0 device 5 with functions 1 and 3, bus 7 device 2 with four functions.
  const u8 places[6][3] = {{0, 5, 1}, {0, 5, 3}, {7, 2, 0}, {7, 2, 1}, {7, 2, 2}, {7, 2, 4}};
  for (int i = 0; i < 6; ++i) {
    sim::Function& f = sim.controllers()[0].functions[static_cast<size_t>(i)];
    f.bus = places[i][0];
    f.device = places[i][1];
    f.function = places[i][2];
  }
  sim.sync();
  // The first vmkname of 05.1 wins over "second", and a longer key path still matches by its
  // address. "averylongname" is cut to nine characters. An unquoted value and a key other than
  // vmkname both leave the name empty.
  root.write("/etc/vmware/esx.conf",
             "/device/000:05.1/vmkname = \"vmnic17\"\n"
             "/device/000:05.1/vmkname = \"second\"\n"
             "/net/pnic/child[0001]/dev/000:05.3/vmkname = \"averylongname\"\n"
             "/device/007:02.0/vmkname = novalue\n"
             "/device/007:02.1/owner = \"x\"\n");
  ASSERT_EQ(os_get_nic_port_instances(vexo_glob.nic_oshandle, kMaxFunctions), 6);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(vexo_glob.nic_pci_bdf[i].bus, places[i][0]) << i;
    EXPECT_EQ(vexo_glob.nic_pci_bdf[i].device, places[i][1]) << i;
    EXPECT_EQ(vexo_glob.nic_pci_bdf[i].function, places[i][2]) << i;
  }
  EXPECT_STREQ(vexo_glob.ifname[0], "vmnic17");
  EXPECT_STREQ(vexo_glob.ifname[1], "averylong");
  EXPECT_STREQ(vexo_glob.ifname[2], "");
  EXPECT_STREQ(vexo_glob.ifname[3], "");
  EXPECT_NE(vexo_glob.nic_oshandle[0], -1) << "the node stays open after a successful count";

  // Without esx.conf the count is 0 although the driver still reports six functions, and the node
  // left open by the first count is closed.
  std::remove(root.path("/etc/vmware/esx.conf").c_str());
  EXPECT_EQ(os_get_nic_port_instances(vexo_glob.nic_oshandle, kMaxFunctions), 0);
  EXPECT_EQ(sim.open_descriptors(), 0u);
}

// A NIC driver whose chip information is whatever the case fills in.
class ChipInfoDriver final : public host::Driver {
 public:
  // A plain function pointer is enough because the lambdas in the case table capture nothing.
  explicit ChipInfoDriver(void (*fill)(chip_info&)) : fill_(fill) {}
  int open(const char*, int) override { return 7; }
  int fcntl(int, int, int) override { return 0; }
  int close(int) override { return 0; }
  // Only the chip information request is answered. The record starts zeroed, so a case sets just
  // the fields it needs and the rest reach the caller as 0.
  int ioctl(int, unsigned long request, void* argument) override {
    if (request != transport::kReqChipInfo) return -1;
    chip_info info;
    std::memset(&info, 0, sizeof info);
    fill_(info);
    std::memcpy(argument, &info, sizeof info);
    return 0;
  }

 private:
  void (*fill_)(chip_info&);
};

// The chip information is not taken on trust: counts are clamped to the
// record, and places no PCI function can have are refused.
TEST_F(TransportTest, ChipInfoIsClampedAndImpossiblePlacesRefused) {
  const struct {
    const char* what;
    void (*fill)(chip_info&);
    u32 functions;
  } cases[] = {
      {"every byte 0xFF", [](chip_info& i) { std::memset(&i, 0xFF, sizeof i); }, 0},
      {"counts of 255 at valid places",
       [](chip_info& i) {
         // Counts stay at 255 while the places become the highest PCI allows, device 31 and
         // function 7. Only the clamping of the counts can then limit the result.
         std::memset(&i, 0xFF, sizeof i);
         for (chip_info_entry& e : i.entries) {
           e.device = 31;
           for (u8& f : e.functions) f = 7;
         }
       },
       64},
      {"device 32 and function 8 refused, their neighbours kept",
       [](chip_info& i) {
         // Entry 0 is dropped whole for device 32. Entry 1 loses only function 8 and keeps 0 and
         // 1, which gives the expected 2.
         i.entry_count = 2;
         i.entries[0] = {4, 32, 2, {0, 1}};
         i.entries[1] = {5, 0, 3, {0, 8, 1}};
       },
       2},
  };
  for (const auto& c : cases) {
    ChipInfoDriver driver(c.fill);
    host::set_driver(&driver);
    // The same number the stub's `open` returns, so the enumeration finds a handle in slot 0.
    vexo_glob.nic_oshandle[0] = 7;
    std::memset(vexo_glob.nic_pci_bdf, 0, sizeof vexo_glob.nic_pci_bdf);
    EXPECT_EQ(enumerate_sw_nics(0), c.functions) << c.what;
    for (u32 k = 0; k < c.functions; ++k) {
      EXPECT_LE(vexo_glob.nic_pci_bdf[k].device, 31) << c.what;
      EXPECT_LE(vexo_glob.nic_pci_bdf[k].function, 7) << c.what;
    }
    // Descriptor 7 was never really opened, so the slot is reset by hand. The host must also leave
    // the stub before `driver` goes out of scope at the end of this pass.
    vexo_glob.nic_oshandle[0] = -1;
    host::set_driver(&sim);
  }
}

TEST_F(TransportTest, DriverInformationAndVirtualFunctions) {
  sim.add_controller({sim::Asic::Sw3, "", 2, 0, 2, -1});
  // Element 1 here is index 2 in the calls below, which count from 1.
  sim::Function& f = sim.controllers()[0].functions[1];
  f.mtu = 9000;
  f.link_down_reason = 3;
  f.vf_count = 5;
  start();
  u8 dinfo[kDinfoBytes] = {};
  ASSERT_EQ(ioctl_get_mtu(2, dinfo), 0u);
  u16 mtu = 0;
  // The MTU is a two-byte value inside a byte buffer, copied out so that its alignment does not
  // matter.
  std::memcpy(&mtu, dinfo + kDinfoMtu, 2);
  EXPECT_EQ(mtu, 9000);
  EXPECT_EQ(dinfo[kDinfoLinkDownReason], 3);
  u32 count = 0;
  ASSERT_EQ(ioctl_get_virt_f_info(2, dinfo, &count), 0u);
  EXPECT_EQ(count, 5u);
  // A failed driver request turns into result 1, and the node must be closed on that path too.
  sim.fail_request(transport::kReqDriverInfo, EIO);
  EXPECT_EQ(ioctl_get_mtu(2, dinfo), 1u);
  EXPECT_EQ(sim.open_descriptors(), 0u);
}

TEST_F(TransportTest, PciConfigurationThroughTheNicDriver) {
  sim.add_controller({sim::Asic::Velkor, "", 2, 0, 1, -1});
  std::vector<u8>& config = sim.controllers()[0].functions[0].config;
  for (u32 i = 0; i < 20; ++i) config[0x10 + i] = static_cast<u8>(i);
  start();
  char text[600];
  // Each byte prints as two digits and a space, with a line break after the sixteenth: 20 bytes
  // give 48 + 1 + 12 = 61 characters.
  ASSERT_EQ(VEXO_get_velkor_pci_data(1, 0x10, 20, text), 0u);
  EXPECT_STREQ(text, "00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f \n10 11 12 13 ");
  EXPECT_TRUE(sim.journal().back().rejected.empty()) << "the record lies below 4 GiB";
  EXPECT_EQ(VEXO_get_velkor_pci_data(1, 0, 980, text), 1u);

  // The upper half of the word is the PCI Express link status: the low four bits give the speed
  // and the next six the width. 0x0081 is speed 1 and width 8, so 2.5GT/s and x8; 0x0103 is speed
  // 3 and width 16.
  struct {
    u32 word;
    const char* speed;
    const char* width;
  } links[] = {{0x00810000, "2.5GT/s", "x8"},
               {0x00420000, "5.0GT/s", "x4"},
               {0x01030000, "8.0GT/s", "x16"},
               {0x00140000, "16.0GT/s", "x1"}};
  for (const auto& l : links) {
    // `config` refers to the simulator's own bytes, so the next read sees the new word without
    // another `start()`.
    std::memcpy(&config[0xA4], &l.word, 4);
    u32 word = 0;
    ASSERT_EQ(ioctl_velkor_read_pci_conf(1, 0, 0, &word), 0u);
    EXPECT_EQ(word, l.word);
    char out[256];
    ASSERT_EQ(VEXO_get_pci_express_data(1, 0, 0, 4, nullptr, "PCIExpressLinkSpeed", out), 0u);
    EXPECT_STREQ(out, l.speed);
    ASSERT_EQ(VEXO_get_pci_express_data(1, 0, 0, 4, nullptr, "PCIExpressLinkWidth", out), 0u);
    EXPECT_STREQ(out, l.width);
  }
}

// The lowest set bit of the mask picks the path: 3 gives 1, 6 gives 2 and 4 gives 3. An empty mask
// or a controller outside the table gives 4.
TEST_F(TransportTest, ProtocolOfAController) {
  const struct {
    i32 controller;
    u8 mask;
    u32 path;
  } cases[] = {{0, 1, 1}, {1, 3, 1}, {2, 6, 2}, {3, 4, 3}, {4, 0, 4}, {16, 1, 4}, {-1, 1, 4}};
  for (const auto& c : cases) {
    // Controllers 16 and -1 have no mask slot, so they are only passed to the function.
    if (c.controller >= 0 && c.controller < kMaxControllers) vexo_glob.protocol_mask[c.controller] = c.mask;
    EXPECT_EQ(get_the_protocol(c.controller), c.path) << c.controller;
  }
}

TEST_F(TransportTest, InterfaceCheckRunsToolsWithoutShell) {
  sim.tools().reply({"ethtool", "-i", "vmnic0"}, {0, "driver: sw2net\nbus-info: 0000:0b:00.1\n", ""});
  // The bus address from ethtool selects the device for lspci. Ids are stored low byte first, so
  // 6b 1f is vendor 0x1f6b.
  sim.tools().reply({"lspci", "-s", "0000:0b:00.1", "-x"},
                    {0, "0b:00.1 Ethernet controller: x\n00: 6b 1f 10 0b 07 04 10 00\n", ""});
  EXPECT_EQ(VEXO_check_valid_interface("vmnic0"), 0u);
  // Here 0x1f6a stands in the device id's place, where it must not count as a vendor match.
  sim.tools().reply({"lspci"}, {0, "0b:00.1 Ethernet controller: x\n00: 86 80 6a 1f 07 04 10 00\n", ""});
  EXPECT_EQ(VEXO_check_valid_interface("vmnic0"), 1u) << "the vendor id is the first word";
  // Clearing the recorded calls lets the empty list below prove that a bad or null name is refused
  // before any tool runs.
  sim.tools().clear();
  EXPECT_EQ(VEXO_check_valid_interface("vmnic0; reboot"), 1u);
  EXPECT_EQ(VEXO_check_valid_interface(nullptr), 1u);
  EXPECT_TRUE(sim.tools().calls().empty());
  EXPECT_EQ(sim.tools().relative_calls(), 0u);
}

}  // namespace
}  // namespace vexo::test
