// Bandwidth soft caps of NIC functions and iSCSI initiators, the older NIC
// QoS limit of generation 2 and the iSCSI QoS limits, against the simulated
// adapter.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "backend/config/profiles_fixture.h"
#include "sim/config/qos_firmware.h"
#include "sim/port/port_firmware.h"
#include "transport/records/qos_records.h"

namespace vexo::test {
namespace {

using vexo::profile::DESC_ISCSI;
using vexo::profile::DESC_NIC;

// Reads the soft caps and QoS limits by their short property names and reaches into the simulated
// firmware to change the values behind them. An r passed to nic() or iscsi() receives the result
// of the read, for tests that expect a failure.
class BandwidthTest : public ProfilesTest {
 protected:
  static constexpr const char* kNic = "Stoneweaver0/NICPhysicalHBA0";
  static constexpr const char* kQos = "Stoneweaver0/iSCSIPhysicalHBA0/LogicalHBA0/iSCSIQoS";

  std::string nic(const char* property, u32* r = nullptr) { return get(std::string(kNic) + "/" + property, r); }
  std::string iscsi(const char* property, u32* r = nullptr) { return get(std::string(kQos) + "/" + property, r); }
  // Sets both ports alike, so a test need not know which port its function sits on.
  void link_speed(u8 code) {
    for (size_t p = 0; p < 2; ++p) sim::port_firmware(controller(), p).physical_port_speed = code;
  }
  // Returns a reference into the simulated controller's own list, so QoS state reached through it
  // is what the firmware answers with.
  sim::Function& first(sim::FunctionKind kind) {
    for (sim::Function& f : controller().functions)
      if (f.kind == kind) return f;
    throw std::runtime_error("no such function");
  }
  // The payloads of the QoS set commands journaled since the last clear_journal().
  std::vector<std::vector<u8>> qos_sets() const { return sent(28); }
};

// Speed code x percentage, shown in units of 100 Mbit/s: whole or with one
// decimal; a code without usable speed shows 0.
TEST_F(BandwidthTest, NicSoftCapsPerSpeedCode) {
  struct Case {
    u8 code;
    u32 min, max;
    const char* shown_min;
    const char* shown_max;
  };
  // Code 6 at 3 % shows 7.5, so its full speed is 250 units or 25 Gbit/s; code 3 at 5 % shows 0.5,
  // so its full speed is 10 units or 1 Gbit/s. In the last row 4294967295 % of 1000 units is
  // 42949672950, which a 32-bit product could not hold.
  const Case cases[] = {
      {4, 0, 25, "0", "25"},      {6, 3, 100, "7.5", "250"}, {3, 5, 100, "0.5", "10"},
      {5, 10, 55, "20", "110"},   {7, 1, 33, "4", "132"},    {8, 7, 100, "70", "1000"},
      {0, 10, 50, "0", "0"},      {9, 10, 50, "0", "0"},
      // Far beyond 100 %: no 32-bit wrap of speed x percentage.
      {8, 0, 0xFFFFFFFFu, "0", "42949672950"},
  };
  start("tarquel");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << int(c.code) << " max " << c.max);
    // Speed and caps change without a restart, so each pass also shows that a read fetches both
    // afresh.
    link_speed(c.code);
    sim::set_bandwidth(profiles(), DESC_NIC, 0, c.min, c.max);
    EXPECT_EQ(nic("MinBitsPerSecond"), c.shown_min);
    EXPECT_EQ(nic("MaxBitsPerSecond"), c.shown_max);
  }
}

TEST_F(BandwidthTest, NoUsableSpeedReadsNoProfileAndAMissingDescriptorKeepsTheCaps) {
  start("tarquel");
  sim::set_bandwidth(profiles(), DESC_NIC, 0, 10, 40);
  EXPECT_EQ(nic("MaxBitsPerSecond"), "40");
  link_speed(0);
  // Leaves only the commands of the next read in the journal, which the check for an unsent
  // profile read relies on.
  sim->clear_journal();
  EXPECT_EQ(nic("MaxBitsPerSecond"), "0");
  // Reading the maximum refreshes the cached minimum as well, so one read brings both to 0.
  EXPECT_EQ(cached(kNic, "MinBitsPerSecond"), "0");
  EXPECT_TRUE(sent(164).empty()) << "no profile read without a speed";

  link_speed(4);
  EXPECT_EQ(nic("MaxBitsPerSecond"), "40");
  EXPECT_EQ(nic("MinBitsPerSecond"), "10");
  profiles().active.erase(profiles().active.begin() + 1, profiles().active.end());  // port descriptors only
  sim::set_bandwidth(profiles(), DESC_NIC, 0, 20, 80);
  // The result is neither the new 80 nor 0 but the 40 of the last complete read.
  EXPECT_EQ(nic("MaxBitsPerSecond"), "40") << "the function's descriptor is gone: the cap stays";
}

TEST_F(BandwidthTest, NicSoftCapFailures) {
  start("tarquel");
  sim->fail_command(1, 5, 2, 30);
  u32 r = 0;
  nic("MaxBitsPerSecond", &r);
  EXPECT_EQ(r, 1u);
  EXPECT_EQ(status().first, 93u);
  // The link speed is read before the profile, so its fault has to be cleared before the profile
  // fault can show its own status, 278 instead of 93.
  sim->clear_faults();
  sim->fail_command(1, 164, 3, 0);
  nic("MinBitsPerSecond", &r);
  EXPECT_EQ(r, 1u);
  EXPECT_EQ(status().first, 278u);

  sim->clear_faults();
  // A virtual function is noticed during start-up, so the library is shut down and started again
  // before the caps are refused with 256.
  fw().virtual_function = true;
  VEXO_exit();
  ASSERT_EQ(VEXO_init(), 0u);
  EXPECT_EQ(nic("MaxBitsPerSecond", &r), "<failed>");
  EXPECT_EQ(status().first, 256u);
}

// Generation 2 shows the older QoS limit as MaxBitsPerSecond; Velkor has none.
TEST_F(BandwidthTest, OlderLimitOnGeneration2AndVelkor) {
  start("sw2-nic");
  // The older limit is shown as stored, without any scaling by link speed.
  sim::qos(first(sim::FunctionKind::Nic)).nic_limit = 42;
  EXPECT_EQ(nic("MinBitsPerSecond"), "N/A");
  EXPECT_EQ(nic("MaxBitsPerSecond"), "42");
  sim->fail_command(1, 27, 2, 30);
  u32 r = 0;
  nic("MaxBitsPerSecond", &r);
  EXPECT_EQ(r, 1u);
  EXPECT_EQ(status().first, 114u);
  // Called by hand so that a second adapter can be started in the same test; the framework calls
  // it once more at the end, so it has to tolerate repeated calls.
  TearDown();

  start("velkor");
  EXPECT_EQ(nic("MinBitsPerSecond"), "N/A");
  nic("MaxBitsPerSecond", &r);
  EXPECT_EQ(r, 1u);
  EXPECT_EQ(status(), (std::pair<u32, std::string>{259u, "This operation is not supported on this controller."}));
}

TEST_F(BandwidthTest, IscsiSoftCaps) {
  start("tarquel-iscsi");
  link_speed(6);
  sim::set_bandwidth(profiles(), DESC_ISCSI, 0, 3, 40);
  // Code 6 runs at 250 units, so 3 % gives 7.5 and 40 % gives 100, the same scaling as for NIC
  // functions.
  EXPECT_EQ(iscsi("MinBitsPerSecond"), "7.5");
  EXPECT_EQ(iscsi("MaxBitsPerSecond"), "100");
  const auto* e = sim->commands().back();
  EXPECT_EQ(e->domain(), 0u);

  sim->fail_command(1, 5, 2, 30);
  u32 r = 0;
  iscsi("MaxBitsPerSecond", &r);
  EXPECT_EQ(r, 1u);
  // A failed speed read overwrites both cached caps with N/A, unlike the NIC case above where a
  // missing descriptor leaves the old cap.
  EXPECT_EQ(cached(kQos, "MinBitsPerSecond"), "N/A");
  EXPECT_EQ(cached(kQos, "MaxBitsPerSecond"), "N/A");
  TearDown();

  start("sw3");
  EXPECT_EQ(iscsi("MinBitsPerSecond"), "<failed>") << "generation 3 keeps no active configuration";
  TearDown();
  start("sw2-iscsi");
  EXPECT_EQ(iscsi("MinBitsPerSecond"), "N/A");
  EXPECT_EQ(iscsi("MaxBitsPerSecond"), "N/A");
}

TEST_F(BandwidthTest, IscsiQosLimitsSetAndRead) {
  start("sw3");
  sim::QosFirmware& q = sim::qos(first(sim::FunctionKind::Iscsi));
  // The second value is in bytes and the property shows it divided by 1024, so 10240 reads as 10;
  // the first is the I/O limit and is shown unchanged.
  q.iscsi[0] = {25, 10240};
  EXPECT_EQ(iscsi("MaxBytesPerSecond"), "10");
  EXPECT_EQ(iscsi("MaxIosPerSecond"), "25");

  sim->clear_journal();
  ASSERT_EQ(set(std::string(kQos) + "/MaxBytesPerSecond", "20"), 0u);
  auto sets = qos_sets();
  ASSERT_EQ(sets.size(), 1u);
  qos_set_record s{};
  std::memcpy(&s, sets[0].data(), sizeof s);
  // Bit 0x40 flags the byte limit and 0x04 the I/O limit; the firmware applies just the flagged
  // field. The unary plus hands EXPECT_EQ a copy, since a reference cannot bind to a packed field.
  EXPECT_EQ(+s.valid, 0x40u);
  EXPECT_EQ(+s.bytes_per_second, 20480u);
  EXPECT_EQ(+s.ios_per_second, 0u);
  // The 20 that was set is multiplied by 1024 on the way out, the reverse of the read.
  EXPECT_EQ(+q.iscsi[0].bytes_per_second, 20480u);
  EXPECT_EQ(+q.iscsi[0].ios_per_second, 25u) << "only the flagged field changes";
  EXPECT_EQ(cached(kQos, "MaxBytesPerSecond"), "20") << "both read again after the set";

  // Read as the engine validated it: 0x64 is 100, not 0.
  sim->clear_journal();
  ASSERT_EQ(set(std::string(kQos) + "/MaxIosPerSecond", "0x64"), 0u);
  sets = qos_sets();
  ASSERT_EQ(sets.size(), 1u);
  std::memcpy(&s, sets[0].data(), sizeof s);
  EXPECT_EQ(+s.valid, 0x04u);
  EXPECT_EQ(+s.ios_per_second, 100u);
  EXPECT_EQ(iscsi("MaxIosPerSecond"), "100");

  sim->fail_command(1, 28, 2, 30);
  EXPECT_EQ(set(std::string(kQos) + "/MaxIosPerSecond", "5"), 1u);
  EXPECT_EQ(status().first, 115u);
  sim->clear_faults();
  sim->fail_command(1, 27, 2, 30);
  // The set command itself goes through this time, but the set also reads the limits back, and a
  // failure there makes the whole call return 1.
  EXPECT_EQ(set(std::string(kQos) + "/MaxIosPerSecond", "5"), 1u) << "the read after the set failed";
  u32 r = 0;
  iscsi("MaxIosPerSecond", &r);
  EXPECT_EQ(r, 1u);
  EXPECT_EQ(status().first, 114u);
}

}  // namespace
}  // namespace vexo::test
