// Transceiver and PCI configuration dumps: the request, the exact text that
// comes back as the message of status 60 or 61, and the failures.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "backend/port/diag_handlers.h"
#include "port_fixture.h"
#include "sim/port/diag_firmware.h"
#include "transport/pci_conf_record.h"
#include "transport/records/diag_records.h"

namespace vexo::test {
namespace {

// Fixture that lets a test state an expected dump as offset and count alone. One helper gives each
// configuration byte its own offset as value, the other writes the text for such a range, so a
// dump from offset 16 must begin with "10 11 12".
class Dumps : public PortTest {
 protected:
  // Configuration space of every function: byte k holds k & 0xFF.
  void number_config() {
    for (auto& c : sim->controllers())
      for (auto& f : c.functions)
        for (size_t k = 0; k < f.config.size(); ++k) f.config[k] = static_cast<u8>(k);
    sim->sync();
  }
  static std::string bytes_text(u32 from, u32 count) {
    std::string out;
    for (u32 i = 0; i < count; ++i) {
      // The line end goes before bytes 16, 32 and so on, never after the last one. A dump of
      // exactly 16 bytes is therefore a single line that ends in a space.
      if (i > 0 && i % 16 == 0) out += '\n';
      char hex[4];
      std::snprintf(hex, sizeof hex, "%02x ", (from + i) & 0xFF);
      out += hex;
    }
    return out;
  }
};

TEST_F(Dumps, TransceiverPageAsText) {
  start("sw3");
  ASSERT_EQ(run(port(1), "DumpTransceiverData", {"A2"}), 0u);
  const auto& r = vexo::sim::diag_firmware(controller()).last_transceiver;
  // The page text A2 is read as hexadecimal. The unary plus hands the macro a plain value instead
  // of a reference to the record's field.
  EXPECT_EQ(+r.page, 0xA2u);
  EXPECT_EQ(+r.link, 1u);
  std::string expected;
  for (u32 k = 0; k < kTransceiverWords; ++k) {
    if (k > 0 && k % 16 == 0) expected += '\n';
    char word[12];
    std::snprintf(word, sizeof word, "%08x ", 0xA2000000u + k);
    expected += word;
  }
  // Each word takes nine characters, eight digits and a space. 64 words make 576, and the line
  // ends before words 16, 32 and 48 bring the total to 579.
  EXPECT_EQ(expected.size(), 579u);
  EXPECT_EQ(status(), std::make_pair(60u, expected));
}

TEST_F(Dumps, TransceiverFailures) {
  start("sw3");
  vexo::sim::diag_firmware(controller()).transceiver_supported = false;
  EXPECT_EQ(run(port(0), "DumpTransceiverData", {"A0"}), 1u);
  EXPECT_EQ(status(), std::make_pair(191u, std::string("DumpTransceiverData is not supported on this model of "
                                                       "Stoneweaver controller.")));
  // The support flag is still off here, yet the status changes from 191 to 64: a command that
  // fails is reported differently from an adapter that answers that it has no such data.
  sim->fail_command(1, 73, 2, 0xFF);
  EXPECT_EQ(run(port(0), "DumpTransceiverData", {"A0"}), 1u);
  EXPECT_EQ(status().first, 64u);
}

TEST_F(Dumps, PciConfigurationAsText) {
  struct Case {
    std::string group;
    const char* action;
    const char* offset;
    const char* count;
    u32 from, shown;
    bool nic_node;
  };
  // Offsets may be decimal or hexadecimal, so 0x10 starts at byte 16. The last two columns before
  // the flag are the range that must appear, which is shorter than the count asked for when
  // configuration space ends first: 252 plus 64 stops at 256.
  const Case cases[] = {
      {"Stoneweaver0/NICPhysicalHBA0/PCI", "DumpNICPCIConfigRegion", "0", "20", 0, 20, true},
      {"Stoneweaver0/NICPhysicalHBA1/PCI", "DumpNICPCIConfigRegion", "0", "16", 0, 16, true},
      {"Stoneweaver0/iSCSIPhysicalHBA0/PCI", "DumpiSCSIPCIConfigRegion", "0x10", "64", 16, 64, false},
      // The end of configuration space comes first: four bytes only.
      {"Stoneweaver0/iSCSIPhysicalHBA1/PCI", "DumpiSCSIPCIConfigRegion", "252", "64", 252, 4, false},
  };
  start("sw3");
  number_config();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group);
    sim->clear_journal();
    ASSERT_EQ(run(c.group, c.action, {c.offset, c.count}), 0u);
    EXPECT_EQ(status(), std::make_pair(61u, bytes_text(c.from, c.shown)));
    ASSERT_EQ(sent(1, 72).size(), 1u);
    // A NIC function's request travels through the NIC driver's node and an iSCSI function's
    // through another one. One request covers the whole range, whatever the count.
    EXPECT_EQ(sent(1, 72)[0]->node == "sw_esx_nic", c.nic_node);
  }
  // Offset 0, 20 bytes, exactly: a line end before the 17th byte.
  ASSERT_EQ(run(cases[0].group, cases[0].action, {"0", "20"}), 0u);
  EXPECT_EQ(status().second,
            "00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f \n10 11 12 13 ");
}

TEST_F(Dumps, PciFailuresAndBounds) {
  start("sw3");
  const std::string pci = "Stoneweaver0/NICPhysicalHBA0/PCI";
  sim->fail_command(1, 72, 2, 0xFF);
  EXPECT_EQ(run(pci, "DumpNICPCIConfigRegion", {"0", "4"}), 1u);
  EXPECT_EQ(status(), std::make_pair(121u, std::string("Cannot dump the config region for the given offset.")));
  // The refusal below carries status 121 as well, so the fault must be gone first; otherwise a
  // failed command could pass for the offset check.
  sim->clear_faults();
  // An offset past configuration space sends nothing.
  sim->clear_journal();
  char params[6][256] = {"256", "4"};
  // Calling the handler directly puts its own bound to the test. Offset 256 is one past the last
  // byte and is an error, unlike a range that starts inside and runs over the end, which is only
  // shortened.
  EXPECT_EQ(do_DumpNICPCIConfigRegion(node(pci), nullptr, params), 1u);
  EXPECT_EQ(status().first, 121u);
  EXPECT_TRUE(sent(1, 72).empty());
}

// On Velkor the NIC function's bytes come from the NIC driver, in the same text.
TEST_F(Dumps, VelkorReadsThroughTheDriver) {
  start("velkor");
  number_config();
  sim->clear_journal();
  ASSERT_EQ(run("Stoneweaver0/NICPhysicalHBA0/PCI", "DumpNICPCIConfigRegion", {"0", "20"}), 0u);
  EXPECT_EQ(status(), std::make_pair(61u, bytes_text(0, 20)));
  EXPECT_TRUE(sent(1, 72).empty());
}

}  // namespace
}  // namespace vexo::test
