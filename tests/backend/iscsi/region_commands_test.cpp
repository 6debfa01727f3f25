// The iSCSI regions through the simulated firmware's object commands: what a
// read answer must hold to be a region, the writes whose length no request
// can carry, and memory running out while region 3 takes the boot target.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "backend/adapter/command.h"
#include "backend/iscsi/flash_regions.h"
#include "backend/iscsi/iscsi_backend_fixture.h"
#include "engine/allocator.h"
#include "sim/maintenance/maintenance_firmware.h"
#include "transport/records/iscsi_flash_records.h"
#include "transport/records/maintenance_records.h"

namespace vexo::test {
namespace {

using Bytes = std::vector<u8>;
using vexo::iscsi::RegionPtr;

const std::string kLhba = "Stoneweaver0/iSCSIPhysicalHBA0/LogicalHBA0";
const std::string kBoot = kLhba + "/Target0/Session0/iSCSIBoot";

class Regions : public IscsiBackendTest {
 protected:
  std::string_view fixture() const override { return "tarquel-iscsi"; }
  // Hands out a reference to the firmware's own bytes for function 0. Assigning to it changes what
  // the next read command answers, and a copy must be taken to remember an earlier state.
  Bytes& region(u32 n) { return vexo::sim::maintenance(controller()).objects[vexo::sim::iscsi_region_object(0, n)]; }
  u32 index() const { return vexo::adapter::command_address(function(0)).index(); }
};

// Builds the raw bytes of a header with a chosen area length. The 7 and the 9 are marks that the
// read test finds again in word0 and word3, which shows that the header arrived unshifted.
Bytes header_bytes(i32 length) {
  const iscsi_region h{7, length, 3, 9};
  Bytes b(sizeof h);
  std::memcpy(b.data(), &h, sizeof h);
  return b;
}

TEST_F(Regions, AReadAnswerIsARegionWhenItHoldsTheHeaderAndItsArea) {
  struct Case {
    const char* what;
    Bytes answer;
    bool region;
  };
  const Bytes header = header_bytes(0);
  // The cases sit on both sides of the limit: a whole header with length 0 is accepted, one byte
  // less is not a header, and length 1 behind a bare header claims a byte the answer does not
  // have.
  for (const Case& c : std::vector<Case>{
           {"the header alone: an empty region", header, true},
           {"a byte short of the header", Bytes(header.begin(), header.end() - 1), false},
           {"an area one byte past the answer", header_bytes(1), false},
       }) {
    region(kBootTargetRegion) = c.answer;
    // The RegionPtr takes over the returned pointer. Null is the answer for refused bytes, so the
    // comparison below covers both outcomes, and only accepted regions are read further.
    RegionPtr r(VEXO_read_iscsi_region(index(), 0, 0, kBootTargetRegion));
    ASSERT_EQ(r != nullptr, c.region) << c.what;
    if (!r) continue;
    EXPECT_EQ(r->length, 0) << c.what;
    EXPECT_TRUE(vexo::iscsi::area_of(r.get()).empty()) << c.what;
    EXPECT_EQ(r->word0, 7u) << c.what;
    EXPECT_EQ(r->word3, 9u) << c.what;
  }
}

TEST_F(Regions, AWriteWhoseLengthNoRequestCarriesSendsNothing) {
  struct Case {
    const char* what;
    i32 length;
    bool sent;
  };
  // Header and area share one request, so the largest area is the chunk size less the header.
  // Length room must go out, room + 1 must not.
  const i32 room = static_cast<i32>(kObjectChunk - sizeof(iscsi_region));
  for (const Case& c : {Case{"a negative area length", -1, false}, Case{"one byte past a request", room + 1, false},
                        Case{"a whole request", room, true}}) {
    // A negative length adds nothing to the buffer; converted straight to size_t, -1 would ask for
    // a huge block.
    Bytes block(sizeof(iscsi_region) + static_cast<size_t>(c.length > 0 ? c.length : 0), 0);
    const iscsi_region h{1, c.length, kBootTargetRegion, 0};
    std::memcpy(block.data(), &h, sizeof h);
    // A copy and not a reference, since a reference would follow the write and the comparison
    // would always hold.
    const Bytes before = region(kBootTargetRegion);
    // Emptied for each case, so the count of write commands below belongs to this write alone.
    sim->clear_journal();
    const u32 r =
        VEXO_write_iscsi_region(index(), 0, 0, kBootTargetRegion, reinterpret_cast<const iscsi_region*>(block.data()));
    EXPECT_EQ(commands(1, 172), c.sent ? 1u : 0u) << c.what;
    if (c.sent) {
      EXPECT_EQ(r, 0u) << c.what;
      EXPECT_EQ(region(kBootTargetRegion), block) << c.what;
    } else {
      EXPECT_EQ(r, 1u) << c.what;
      EXPECT_EQ(region(kBootTargetRegion), before) << c.what;
    }
  }
}

// Each allocation of the boot mark's write fails in turn: the write then
// fails with a status, and the regions hold what they held or the whole new
// boot target, never a part of it.
TEST_F(Regions, MemoryRunningOutWhileTheBootTargetIsWrittenLeavesAStatus) {
  ASSERT_EQ(act(kLhba + "/AddTarget", {"iqn.2026-01.net.sim:disk0", "192.168.10.20"}), 0u) << status().second;
  session_params& session = fw_iscsi().sessions[0];
  login_connection_options& chap = session.connection;
  chap.chap = 1;
  chap.mutual_chap = 1;  // region 2 takes the initiator's CHAP name and secret too
  // The name and the secret are copied without a terminator, 11 and 14 characters, so the length
  // fields must say exactly that.
  std::memcpy(chap.initiator_chap_name, "iqn.vd.chap", 11);
  chap.initiator_chap_name_length = 11;
  std::memcpy(chap.initiator_chap_secret, "initsecret0042", 14);
  chap.initiator_chap_secret_length = 14;
  const Bytes factory3 = region(kBootTargetRegion), factory2 = region(kInitiatorChapRegion);
  // Puts firmware and regions back to the unmarked state before each attempt; without it a later
  // round would find the mark of an earlier one. The final read confirms that the library sees the
  // session as unmarked. An ASSERT that fails in here leaves only the lambda, not the test.
  auto unmark = [&] {
    session.flags &= ~kSessionBoot;
    region(kBootTargetRegion) = factory3;
    region(kInitiatorChapRegion) = factory2;
    ASSERT_EQ(get(kBoot), "False");
  };
  unmark();
  // One undisturbed run supplies the bytes of a complete mark. They must differ from the factory
  // bytes, or the old-or-new checks in the loop could not tell the two apart.
  ASSERT_EQ(set(kBoot, "True"), 0u) << status().second;
  const Bytes marked3 = region(kBootTargetRegion), marked2 = region(kInitiatorChapRegion);
  ASSERT_NE(marked3, factory3);
  ASSERT_NE(marked2, factory2);

  int failures = 0;
  for (i32 k = 0; k < 300; ++k) {
    unmark();
    vexo::fail_allocation_after(k);
    const u32 r = set(kBoot, "True");
    // Switched off before anything else runs, so that the checks and the next unmark do not meet
    // the failure themselves.
    vexo::fail_allocation_after(-1);
    const Bytes& r3 = region(kBootTargetRegion);
    const Bytes& r2 = region(kInitiatorChapRegion);
    // The two regions are checked one by one. A failure may leave one old and the other new, but
    // neither may hold a mixture.
    EXPECT_TRUE(r3 == factory3 || r3 == marked3) << "allocation " << k;
    EXPECT_TRUE(r2 == factory2 || r2 == marked2) << "allocation " << k;
    // A success does not end the loop, because the remaining values of k are tried as well; it
    // must have left the complete boot target in region 3.
    if (r == 0) {
      EXPECT_EQ(r3, marked3) << "allocation " << k;
      continue;
    }
    ++failures;
    EXPECT_NE(last_code(), 0u) << "allocation " << k;
  }
  // Guards the test itself: if no allocation had ever failed, the loop would have proved nothing.
  EXPECT_GT(failures, 0);
}

}  // namespace
}  // namespace vexo::test
