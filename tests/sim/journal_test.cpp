// The request journal: every driver request of a start-up is recorded, with or
// without its payload bytes.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "engine/vexo.h"
#include "sim/adapter/firmware.h"
#include "sim/simulator.h"
#include "support/test_root.h"
#include "transport/driver_records.h"

namespace vexo::test {
namespace {

// The journal of one start-up and exit of the library on the fixture, in a
// fresh host root, followed by a request the driver refuses and one that
// fails with an injected errno. `keep` false turns payloads off; true leaves
// the simulator's default.
std::vector<sim::JournalEntry> journal_of_start_up(std::string_view fixture, bool keep) {
  TestRoot root;
  sim::Simulator sim{root.dir()};
  if (!keep) sim.keep_payloads(false);
  EXPECT_TRUE(sim::load_fixture(sim, fixture));
  EXPECT_EQ(VEXO_init(), 0u);
  VEXO_exit();

  const int fd = sim.open((root.dir() + "/vmfs/devices/char/vmkdriver/sw_esx_nic").c_str(), O_RDWR);
  EXPECT_GE(fd, 0);
  std::vector<u8> bad_prefix(sizeof(nic_ioctl_prefix) + 16 + 8, 0);
  EXPECT_EQ(sim.ioctl(fd, vexo::transport::kReqNicMailbox, bad_prefix.data()), -1);
  sim.fail_request(vexo::transport::kReqChipInfo, EIO);
  chip_info info{};
  EXPECT_EQ(sim.ioctl(fd, vexo::transport::kReqChipInfo, &info), -1);
  sim.close(fd);
  return sim.journal();
}

TEST(SimJournal, WithoutPayloadsEveryRequestIsStillRecorded) {
  for (std::string_view fixture : {"sw3", "tarquel-iscsi"}) {
    SCOPED_TRACE(std::string(fixture));
    const std::vector<sim::JournalEntry> kept = journal_of_start_up(fixture, true);
    const std::vector<sim::JournalEntry> bare = journal_of_start_up(fixture, false);
    ASSERT_EQ(kept.size(), bare.size());
    size_t mailboxes = 0, records = 0;
    for (size_t i = 0; i < kept.size(); ++i) {
      SCOPED_TRACE(i);
      const sim::JournalEntry& k = kept[i];
      const sim::JournalEntry& b = bare[i];
      EXPECT_EQ(k.node, b.node);
      EXPECT_EQ(k.request, b.request);
      EXPECT_EQ(k.prefix, b.prefix);
      EXPECT_EQ(k.header, b.header);
      EXPECT_EQ(k.error, b.error);
      EXPECT_EQ(k.rejected, b.rejected);
      EXPECT_TRUE(b.payload.empty());
      // By default the payload is the request-length payload of a mailbox
      // command, or the argument record of the NIC driver's other requests.
      if (k.mailbox() && k.rejected.empty() && k.error == 0) {
        EXPECT_EQ(k.payload.size(), k.request_length());
        ++mailboxes;
      } else if (k.request == vexo::transport::kReqChipInfo && k.error == 0) {
        EXPECT_EQ(k.payload.size(), sizeof(chip_info));
        ++records;
      }
    }
    EXPECT_GT(mailboxes, 0u);
    EXPECT_GT(records, 0u);
    ASSERT_GE(kept.size(), 2u);
    EXPECT_EQ(kept[kept.size() - 2].rejected, "bad NIC prefix");
    EXPECT_EQ(kept.back().error, EIO);
  }
}

}  // namespace
}  // namespace vexo::test
