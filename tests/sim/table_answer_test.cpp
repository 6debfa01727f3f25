// Answers of the iSCSI table fetches: the head and every entry the answer
// reports are written whole, whatever the request carried there; the room
// past the last entry is left as the library sent it.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <cstring>
#include <string>
#include <vector>

#include "sim/adapter/firmware.h"
#include "sim/iscsi/network_state.h"
#include "sim/iscsi/target_state.h"
#include "sim/simulator.h"
#include "support/test_root.h"
#include "transport/driver_records.h"
#include "transport/records/iscsi_network_records.h"
#include "transport/records/iscsi_target_records.h"

namespace vexo::test {
namespace {

// Non-zero on purpose: a byte the answer zeroed then differs from one it never touched.
constexpr u8 kSent = 0xAA;  // what the request carries in every byte it does not set

class SimTableAnswer : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(sim::load_fixture(sim, "sw3")); }

  // Sends (subsystem, opcode) to the first iSCSI function with a payload of
  // `length` bytes of kSent, `head` over its start; the payload answered.
  std::vector<u8> fetch(u8 subsystem, u8 opcode, size_t length, const std::vector<u8>& head = {}) {
    // One buffer carries the request out and the answer back. It starts as kSent throughout, and
    // the header and `head` are laid over its front, so each payload byte past `head` still holds
    // 0xAA when it is sent.
    std::vector<u8> command(sizeof(mailbox_request_header) + length, kSent);
    mailbox_request_header h{};
    h.PageCode = opcode;
    h.subsystem = subsystem;
    h.Timeout = 120;
    h.request_length = static_cast<u32>(length);
    std::memcpy(command.data(), &h, sizeof h);
    // `head` has to fit in `length` bytes, since the buffer has no room past the payload.
    if (!head.empty()) std::memcpy(command.data() + sizeof h, head.data(), head.size());
    const int fd = sim.open((root.dir() + "/vmfs/devices/char/vmkdriver/sw2iscsi_0").c_str(), O_RDWR);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(sim.ioctl(fd, transport::kReqIscsiMailbox, command.data()), 0);
    sim.close(fd);
    // The response header is read from the start of the same buffer. Its status is checked as well
    // as ioctl's result, because a command can be delivered and still answer with an error.
    mailbox_response_header r;
    std::memcpy(&r, command.data(), sizeof r);
    EXPECT_EQ(r.status, 0);
    // Offset 0 of the result is the first payload byte, so tests can index it with offsetof on the
    // table structs.
    return {command.begin() + sizeof h, command.end()};
  }
  // A reference into the simulator's own state: what a test sets here before fetch() is what the
  // answer is built from.
  sim::IscsiNetworkState& net() { return sim::network_state(sim.controllers()[0], 0); }

  TestRoot root;
  sim::Simulator sim{root.dir()};
};

// Copied rather than cast, as `at` need not be aligned; four bytes must remain from `at` on.
u32 word(const std::vector<u8>& bytes, size_t at) {
  u32 v = 0;
  std::memcpy(&v, &bytes[at], 4);
  return v;
}
// Whether bytes [from, to) all hold `value`.
bool all(const std::vector<u8>& bytes, size_t from, size_t to, u8 value) {
  // An empty range passes, so the bounds have to be right for the check to mean anything.
  for (size_t i = from; i < to; ++i)
    if (bytes[i] != value) return false;
  return true;
}

TEST_F(SimTableAnswer, RoutesReportedButNotHeldAreZeroAndTheRestIsUntouched) {
  net().routes = {sim::SimRoute{{192, 0, 2, 0}, {255, 255, 255, 0}, {192, 0, 2, 1}},
                  sim::SimRoute{{198, 51, 100, 0}, {255, 255, 255, 0}, {}}};
  // Two routes are held but four are reported, so entries 2 and 3 have nothing behind them and
  // must still be written, as zeros.
  net().reported_route_count = 4;
  const std::vector<u8> a = fetch(2, 10, sizeof(route_table));
  EXPECT_EQ(word(a, 0), 4u);
  constexpr size_t first = offsetof(route_table, routes), stride = sizeof(route_entry);
  // Starts zeroed, so the memcmp below also requires each byte outside the three addresses to be 0
  // and not a leftover 0xAA.
  route_entry want{};
  std::memcpy(want.destination, net().routes[0].destination, 4);
  std::memcpy(want.mask, net().routes[0].mask, 4);
  std::memcpy(want.gateway, net().routes[0].gateway, 4);
  EXPECT_EQ(std::memcmp(&a[first], &want, sizeof want), 0) << "the first entry is written whole";
  EXPECT_EQ(a[first + stride + offsetof(route_entry, destination)], 198);
  EXPECT_TRUE(all(a, first + 2 * stride, first + 4 * stride, 0)) << "entries the count reports and none holds";
  EXPECT_TRUE(all(a, first + 4 * stride, a.size(), kSent));
}

TEST_F(SimTableAnswer, ArpHeadIsZeroedUpToItsFirstEntry) {
  net().arp = {sim::SimArpEntry{{192, 0, 2, 30}, {0, 0, 0x5e, 0, 0x53, 0x30}}};
  const std::vector<u8> a = fetch(2, 8, sizeof(arp_table));
  EXPECT_EQ(word(a, 0), 1u);
  // The bytes between the count and the first entry belong to the head and must not keep the
  // request's 0xAA.
  EXPECT_TRUE(all(a, 4, offsetof(arp_table, entries), 0));
  arp_entry e;
  std::memcpy(&e, &a[offsetof(arp_table, entries)], sizeof e);
  EXPECT_EQ(e.address[3], 30);
  EXPECT_EQ(e.mac[5], 0x30);
  const size_t end = offsetof(arp_table, entries) + sizeof(arp_entry);
  EXPECT_TRUE(all(a, end, a.size(), kSent));
}

TEST_F(SimTableAnswer, TargetIdsOverwriteTheRequestAndFillTheirWholeStride) {
  sim::IscsiNetwork& n = sim::iscsi_network(sim.controllers()[0], 0);
  n.remote[0].discovered = n.remote[1].discovered = true;
  // The request's first eight bytes are set: 1 at byte 0, the flags at byte 4 and zeros between
  // and after them.
  std::vector<u8> head(8, 0);
  head[0] = 1;  // the discovered targets
  head[4] = static_cast<u8>(kTargetIdListFlags);
  const std::vector<u8> a = fetch(6, 30, kTargetIdListBytes, head);
  ASSERT_EQ(word(a, 0), 2u);
  const u32 first_id = word(a, kTargetIdFirst);
  // An answer that left the request's bytes in place would show the flags here instead of an id.
  EXPECT_NE(first_id, kTargetIdListFlags) << "the request's flags read as the first id";
  EXPECT_EQ(word(a, kTargetIdFirst + kTargetIdStride), first_id + 1);
  // The word after each id is part of the entry's stride; skipped by the answer, it would keep
  // what the request sent.
  for (size_t k = 0; k < 2; ++k) EXPECT_EQ(word(a, kTargetIdFirst + k * kTargetIdStride + 4), 0u) << k;
  EXPECT_TRUE(all(a, kTargetIdFirst + 2 * kTargetIdStride, a.size(), kSent));
}

}  // namespace
}  // namespace vexo::test
