// The last-configured MAC address of a function and the reset to its factory
// address (exported operations no node binds), against the simulated adapter.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "backend/adapter/addressing.h"
#include "backend/config/nic_function_handlers.h"
#include "backend/config/profiles_fixture.h"

namespace vexo::test {
namespace {

using vexo::profile::DESC_ISCSI;
using vexo::profile::DESC_NIC;

// Calls the exported set, get and reset operations directly on tree nodes and checks three traces
// of each: the return value with its status, the bytes sent to or saved by the simulated adapter,
// and the text cached in the tree. Each test first starts a named fixture, since node() and
// profiles() depend on it. Where commands are counted, the journal is cleared just before the
// operation, so that start-up traffic stays out of the count. Faults set with fail_command come
// last or are cleared before the next one, so that each status has one cause.
class LastMacTest : public ProfilesTest {
 protected:
  static constexpr const char* kNic = "Stoneweaver0/NICPhysicalHBA0";
  static constexpr const char* kIscsi = "Stoneweaver0/iSCSIPhysicalHBA0";
  static constexpr const char* kIscsiNic = "Stoneweaver0/iSCSIPhysicalHBA0/Network/NICConfiguration";

  // The flag picks the handler, not the group, so the caller must pass a matching pair: the
  // function's own group for NIC, its NICConfiguration group for iSCSI.
  u32 reset(const char* group, bool iscsi) {
    char params[6][256] = {};
    return iscsi ? do_iSCSIPhysicalHBA_Network_NICConfiguration_ResetMACAddress(node(group), nullptr, params)
                 : do_NICPhysicalHBA_ResetMACAddress(node(group), nullptr, params);
  }
  // The saved descriptor of type and pf (88 zeros when there is none).
  std::vector<u8> saved(u8 type, u8 pf = 0) {
    // Byte 0 holds the type and byte 6 the function number; the first match is returned as a copy,
    // so a later write does not change it.
    for (const auto& d : profiles().saved)
      if (d[0] == type && d[6] == pf) return d;
    // Keeps the length at 88, so callers may read offsets 10, 14 and 48 unchecked; a missing
    // descriptor shows up as a failed comparison.
    return std::vector<u8>(88, 0);
  }
  // Six pairs of digits and five dashes are 17 characters, and the NUL makes 18.
  static std::string dash(const u8* m) {
    char t[18];
    std::snprintf(t, sizeof t, "%02x-%02x-%02x-%02x-%02x-%02x", m[0], m[1], m[2], m[3], m[4], m[5]);
    return t;
  }
};

TEST_F(LastMacTest, NicWriteIsOneKeptDescriptorAndReadsBackFromTheSavedConfiguration) {
  start("tarquel");
  // Taken before the write, as the bandwidth bytes are compared with it afterwards.
  const std::vector<u8> before = saved(DESC_NIC);
  sim->clear_journal();
  ASSERT_EQ(VEXO_set_last_configured_mac(node(kNic), node(kNic), "02:aa:bb:cc:dd:ee", VEXO_PROTO_NIC), 0u);
  const auto writes = sent(165);
  ASSERT_EQ(writes.size(), 1u);
  const std::vector<u8>& w = writes[0];
  // 8 bytes precede the first descriptor and 2 x 88 = 176 follow, although the count in byte 4 is
  // 1.
  ASSERT_EQ(w.size(), 184u);
  EXPECT_EQ(w[4], 1u) << "one descriptor";
  const u8* d = w.data() + 8;
  EXPECT_EQ(d[0], DESC_NIC);
  EXPECT_EQ(d[1], 88u);
  // The mask looks at bits 7, 6 and 1: the upper two must be clear and bit 1 set, while the other
  // bits are not checked.
  EXPECT_EQ(d[3] & 0xC2, 0x02);
  const u8 mac[6] = {0x02, 0xaa, 0xbb, 0xcc, 0xdd, 0xee};
  EXPECT_EQ(std::memcmp(d + 10, mac, 6), 0);
  // These 16-bit fields and the two 32-bit ones after them go out as all ones. The comparison of
  // bytes 48 to 55 further down shows the effect: the saved bandwidths stay as they were.
  for (size_t at : {8, 18, 20, 28, 32, 38, 60, 62}) EXPECT_EQ(d[at] | (d[at + 1] << 8), 0xFFFF) << at;
  for (size_t at : {48, 52}) EXPECT_EQ(d[at] & d[at + 1] & d[at + 2] & d[at + 3], 0xFF) << at;
  EXPECT_EQ(d[44], 0u) << "the function's port";

  std::vector<u8> after = saved(DESC_NIC);
  EXPECT_EQ(std::memcmp(after.data() + 10, mac, 6), 0);
  EXPECT_EQ(std::memcmp(after.data() + 48, before.data() + 48, 8), 0) << "the bandwidths were kept";
  // Overwrites the cached text, so the address expected below has to come from the get call and
  // not from an earlier value.
  set_prop_val(node(kNic), "PermanentMACAddress", "%s", "");
  ASSERT_EQ(VEXO_get_last_configured_mac(node(kNic), node(kNic), nullptr, VEXO_PROTO_NIC), 0u);
  EXPECT_EQ(cached(kNic, "PermanentMACAddress"), "02-aa-bb-cc-dd-ee");

  EXPECT_EQ(VEXO_set_last_configured_mac(node(kNic), node(kNic), "02:aa:bb", VEXO_PROTO_NIC), 1u);
  EXPECT_EQ(status().first, 17u);
  // A valid address with protocol 4 is refused as well.
  EXPECT_EQ(VEXO_set_last_configured_mac(node(kNic), node(kNic), "02:aa:bb:cc:dd:ee", 4), 1u);
  // Subsystem 1, opcode 165 is the write itself, so the same valid address now fails at the
  // adapter, with 161 instead of the 17 of a bad text.
  sim->fail_command(1, 165, 3, 0);
  EXPECT_EQ(VEXO_set_last_configured_mac(node(kNic), node(kNic), "02:aa:bb:cc:dd:ee", VEXO_PROTO_NIC), 1u);
  EXPECT_EQ(status().first, 161u);
}

TEST_F(LastMacTest, ResetWritesTheFactoryAddressAndAsksForAReboot) {
  start("tarquel-iscsi");
  const std::string nic_factory = cached(kNic, "FactoryDefaultMACAddress");
  set_prop_val(node(kNic), "PermanentMACAddress", "%s", "");
  ASSERT_EQ(reset(kNic, false), 0u);
  // A reset that worked returns 0 and still leaves status 304, so a nonzero status alone does not
  // mean failure.
  EXPECT_EQ(status().first, 304u);
  EXPECT_EQ(cached(kNic, "PermanentMACAddress"), nic_factory);
  EXPECT_EQ(dash(saved(DESC_NIC, 2).data() + 10), dash(controller().functions[2].mac.data()))
      << "NICPhysicalHBA0 is the controller's third function";

  ASSERT_EQ(reset(kIscsiNic, true), 0u);
  EXPECT_EQ(status().first, 304u);
  // The iSCSI descriptor has its address at byte 14, the NIC one at byte 10.
  EXPECT_EQ(dash(saved(DESC_ISCSI).data() + 14), cached(kIscsiNic, "FactoryDefaultMACAddress"));
  EXPECT_EQ(cached(kIscsiNic, "PermanentMACAddress"), cached(kIscsiNic, "FactoryDefaultMACAddress"));

  sim->fail_command(1, 1, 3, 0);
  EXPECT_EQ(reset(kNic, false), 1u);
  EXPECT_EQ(status().first, 159u);
}

// A function number is a pf_number of at most 126 (and 0 to 7 for the factory
// table); a larger one is refused before anything is sent.
TEST_F(LastMacTest, FunctionNumbersBeyondThePfNumberAreRefused) {
  start("tarquel");
  hm_node* pci = node(std::string(kNic) + "/PCI");
  ASSERT_NE(pci, nullptr);
  // 0x7f is 127, the first number over the limit of 126.
  set_prop_val(pci, "FunctionNumber", "%s", "0x7f");
  sim->clear_journal();
  EXPECT_EQ(VEXO_set_last_configured_mac(node(kNic), node(kNic), "02:aa:bb:cc:dd:ee", VEXO_PROTO_NIC), 1u);
  // 8 would pass the limit of 126 but lies just past the factory table's 0 to 7, so here the reset
  // is refused.
  set_prop_val(pci, "FunctionNumber", "%s", "0x8");
  EXPECT_EQ(reset(kNic, false), 1u);
  EXPECT_EQ(status().first, 159u);
  // The journal was not cleared between the two calls, so this covers both.
  EXPECT_TRUE(sim->commands().empty());
}

TEST_F(LastMacTest, Generation2KeepsItInTheLegacyEntry) {
  start("sw2-iscsi");
  // iSCSI passes two different nodes, and the address text is read back from the second, the
  // NICConfiguration group; NIC passes the same node twice.
  ASSERT_EQ(VEXO_set_last_configured_mac(node(kIscsi), node(kIscsiNic), "02-01-02-03-04-05", VEXO_PROTO_ISCSI), 0u);
  const sw_conf_entry& e = profiles().legacy.entries[0];
  const u8 mac[6] = {2, 1, 2, 3, 4, 5};
  EXPECT_EQ(std::memcmp(e.mac, mac, 6), 0);
  ASSERT_EQ(VEXO_get_last_configured_mac(node(kIscsi), node(kIscsiNic), nullptr, VEXO_PROTO_ISCSI), 0u);
  EXPECT_EQ(cached(kIscsiNic, "PermanentMACAddress"), "02-01-02-03-04-05");

  // The NIC functions' entries run as NIC (byte 5 is 1): none is the function's.
  EXPECT_EQ(VEXO_get_last_configured_mac(node(kNic), node(kNic), nullptr, VEXO_PROTO_NIC), 1u);
  sim->fail_command(1, 81, 3, 0);
  EXPECT_EQ(VEXO_get_last_configured_mac(node(kIscsi), node(kIscsiNic), nullptr, VEXO_PROTO_ISCSI), 1u);
  EXPECT_EQ(status().first, 160u);
  // Drops the fault on the read, opcode 81, so that the 161 below belongs to the write, opcode 82.
  sim->clear_faults();
  sim->fail_command(1, 82, 3, 0);
  EXPECT_EQ(VEXO_set_last_configured_mac(node(kIscsi), node(kIscsiNic), "02-01-02-03-04-06", VEXO_PROTO_ISCSI), 1u);
  EXPECT_EQ(status().first, 161u);
}

}  // namespace
}  // namespace vexo::test
