// The chunked flash writer and the flash-component query.
#include <cerrno>
#include <cstring>
#include <vector>

#include "transport/mailbox.h"
#include "transport_fixture.h"

namespace vexo::test {
namespace {

// Flash writes are cut into chunks of at most 32 KiB, and the chunks are read back from the
// simulator's journal. The constructor adds an adapter and has the write command accepted, so a
// case only scripts the failures it needs. `request` builds the caller's record and `word` reads
// the header words of a sent payload for comparison with it.
class FlashTest : public TransportTest {
 protected:
  FlashTest() {
    sim.add_controller({sim::Asic::Sw3, "", 2, 1, 1, -1});
    start();
    sim.accept(1, 7);
  }
  // A flash write request of `n` data bytes for component 5 at offset 0x1000.
  static std::vector<u32> request(u32 n) {
    // Four header words, then the data rounded up to whole words: 32769 bytes take 8193.
    std::vector<u32> r(4 + (n + 3) / 4);
    r[0] = 1;
    r[1] = 5;
    r[2] = n;
    r[3] = 0x1000;
    auto* data = reinterpret_cast<u8*>(r.data() + 4);
    for (u32 i = 0; i < n; ++i) data[i] = static_cast<u8>(i * 7);
    return r;
  }
  static u32 word(const sim::JournalEntry& e, int i) {
    u32 v;
    std::memcpy(&v, e.payload.data() + 4 * i, 4);
    return v;
  }
};

TEST_F(FlashTest, DataGoesInChunksOf32KiB) {
  struct Case {
    u32 total;
    u8 offset_flag;
    std::vector<std::vector<u32>> chunks;  // operation, length, offset
  } cases[] = {
      {0, 1, {}},
      {32768, 1, {{1, 32768, 0x1000}}},
      {32769, 1, {{2, 32768, 0x1000}, {1, 1, 0x1000 + 32768}}},
      {32769, 0, {{2, 32768, 0x1000}, {1, 1, 0x1000}}},
      {16, 0, {{1, 16, 0x1000}}},  // a record with only its header and 16 bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.total);
    sim.clear_journal();
    std::vector<u32> r = request(c.total);
    ASSERT_EQ(ioctl_upgrade_flash(1, r.data(), 0, 0, 1, c.offset_flag), 0u) << sim.journal().back().rejected;
    const auto sent = sim.commands();
    ASSERT_EQ(sent.size(), c.chunks.size());
    u32 done = 0;
    for (size_t i = 0; i < sent.size(); ++i) {
      const sim::JournalEntry& e = *sent[i];
      // The length does not shrink with a short chunk: 16 header bytes, room for 32768 data bytes
      // and 4 more.
      EXPECT_EQ(e.request_length(), 32788u);
      EXPECT_EQ(word(*sent[i], 0), c.chunks[i][0]);
      EXPECT_EQ(word(*sent[i], 1), 5u);
      EXPECT_EQ(word(*sent[i], 2), c.chunks[i][1]);
      EXPECT_EQ(word(*sent[i], 3), c.chunks[i][2]);
      // The source position advances by the chunk length even when the flash offset stays put.
      EXPECT_EQ(std::memcmp(e.payload.data() + 16, reinterpret_cast<u8*>(r.data() + 4) + done, c.chunks[i][1]), 0);
      done += c.chunks[i][1];
    }
  }
}

TEST_F(FlashTest, RefusalsAndDriverFailures) {
  // 40000 bytes need two chunks, so a single sent command below proves that the write stopped
  // early.
  std::vector<u32> r = request(40000);
  sim.fail_request(transport::kReqIscsiMailbox, EIO);
  EXPECT_EQ(ioctl_upgrade_flash(1, r.data(), 0, 0, 1, 1), 295u);
  sim.fail_request(transport::kReqNicMailbox, EIO);
  EXPECT_EQ(ioctl_upgrade_flash(1, r.data(), 0, 0, 2, 1), 1u);

  const struct {
    u8 status;
    u16 additional;
    u32 component;
    u32 result;
  } refusals[] = {{3, 0, 5, 3}, {23, 87, 5, 337}, {23, 86, 5, 336}, {1, 77, 23, 0}, {1, 77, 5, 1}};
  // Status 23 gives 250 plus the additional status, so 87 becomes 337. Status 1 with 77 counts as
  // success for component 23 but not for 5.
  for (const auto& f : refusals) {
    sim.clear_journal();
    sim.fail_command(1, 7, f.status, f.additional, 1);
    r[1] = f.component;
    EXPECT_EQ(ioctl_upgrade_flash(1, r.data(), 0, 0, 1, 1), f.result) << int(f.status) << "/" << f.additional;
    EXPECT_EQ(sim.commands().size(), 1u) << "a refused chunk ends the write";
  }
}

TEST_F(FlashTest, ComponentQueryReturnsTheRawStatus) {
  // Payload byte 16 is the low byte of `query[4]`, so the answer shows up there.
  sim.on(1, 6, [](sim::Command& c) { c.payload[16] = 0x5A; });
  u32 query[6] = {1, 2, 3, 4, 0, 6};
  EXPECT_EQ(ioctl_get_flash_component_details(1, query, 0, 0, 2), 0u);
  EXPECT_EQ(query[4], 0x5Au);
  sim.fail_command(1, 6, 2, 0);
  EXPECT_EQ(ioctl_get_flash_component_details(1, query, 0, 0, 1), 2u);
  // Path 3 is refused with 1.
  EXPECT_EQ(ioctl_get_flash_component_details(1, query, 0, 0, 3), 1u);
}

}  // namespace
}  // namespace vexo::test
