// LUNs behind a logged-in target of the simulated network: the rebuild from
// REPORT LUNS, their numbers, inquiry data and capacity through the
// pass-through, the rescan's statuses and SCSIWrite in the unit's blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "backend/adapter/prop_util.h"
#include "backend/iscsi/iscsi_backend_fixture.h"
#include "sim/iscsi/lun_state.h"
#include "transport/records/iscsi_scsi_records.h"

namespace vexo::test {
namespace {

const std::string kTarget0 = "Stoneweaver0/iSCSIPhysicalHBA0/LogicalHBA0/Target0";
constexpr const char* kDisk = "iqn.2026-01.net.sim:disk0";
constexpr const char* kDiskAddress = "192.168.10.20";

// Starts with a target that is added but not logged in, because some tests need the state before a
// login or set up the units first. Property reads and actions on a LUN turn into SCSI commands to
// the simulated units; units() decides how those answer, and passed() shows what was sent.
class Luns : public IscsiBackendTest {
 protected:
  void SetUp() override {
    IscsiBackendTest::SetUp();
    target = add_target(kDisk, kDiskAddress);
    ASSERT_NE(target, nullptr);
    set_prop_val(get_first_instance(target, "TargetPortal"), "PortalGroupTag", "0");
  }
  void login() { ASSERT_EQ(act(kTarget0 + "/Login"), 0u) << status().second; }
  vexo::sim::LunState& units() { return vexo::sim::lun_state(controller(), 0); }
  // Every SCSI command travels in the same pass-through command, opcode 59, so they are told apart
  // by the first CDB byte, the SCSI operation code. The size test comes before the copy so that it
  // never reads past a short payload.
  std::vector<scsi_params> passed(u8 operation) const {
    std::vector<scsi_params> out;
    for (const auto* e : sim->commands()) {
      if (e->subsystem() != 6 || e->opcode() != 59 || e->payload.size() < sizeof(scsi_params)) continue;
      scsi_params p;
      std::memcpy(&p, e->payload.data(), sizeof p);
      if (p.cdb[0] == operation) out.push_back(p);
    }
    return out;
  }
  size_t lun_count() const {
    size_t n = 0;
    for (hm_node* l = get_first_instance(target, "LUN"); l; l = vexo::adapter::next_instance(l)) ++n;
    return n;
  }
  hm_node* target = nullptr;
};

TEST_F(Luns, LoginReadsTheUnitsWithTheirNumbersAndSizes) {
  login();
  ASSERT_TRUE(exists(kTarget0 + "/LUN1"));
  EXPECT_FALSE(exists(kTarget0 + "/LUN2"));
  EXPECT_EQ(get(kTarget0 + "/LUN0/LUNNumber"), "0000000000000000");
  // The unit's entry is the bytes 00 01 00 00 00 00 00 00. Read as a little-endian number that is
  // 0x100, hence the 1 in the third place from the right.
  EXPECT_EQ(get(kTarget0 + "/LUN1/LUNNumber"), "0000000000000100");
  EXPECT_EQ(get(kTarget0 + "/LUN0/BlockSize"), "512");
  EXPECT_EQ(get(kTarget0 + "/LUN0/LUNSize"), "2.00 GB");
  EXPECT_EQ(get(kTarget0 + "/LUN1/BlockSize"), "4096");
  EXPECT_EQ(get(kTarget0 + "/LUN1/LUNSize"), "4.00 GB");
  // INQUIRY text fields have fixed widths, 8 characters for the vendor and 16 for the model, and
  // the padding blanks are kept.
  EXPECT_EQ(get(kTarget0 + "/LUN1/DeviceVendorName"), "SIMDISK ");
  EXPECT_EQ(get(kTarget0 + "/LUN1/DeviceModelNumber"), "Virtual Disk 1  ");
  EXPECT_EQ(get(kTarget0 + "/LUN1/LUNType"), "0x0");
  EXPECT_EQ(get(kTarget0 + "/LUN1/LUNSerialNumber"), "SIM0001B");

  // Reading LUNType sends an INQUIRY of its own, so clearing the journal first leaves just the
  // commands of that read.
  sim->clear_journal();
  get(kTarget0 + "/LUN1/LUNType");
  const auto inquiries = passed(kScsiInquiry);
  ASSERT_FALSE(inquiries.empty());
  const u8 lun[8] = {0, 1, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(inquiries[0].lun, lun, 8), 0) << "request.lun is the entry's first four bytes";
  EXPECT_EQ(inquiries[0].direction, kScsiDataIn);
  EXPECT_EQ(inquiries[0].data_length, 36);
}

TEST_F(Luns, AFourTerabyteUnitIsMeasuredWithReadCapacity16) {
  // 2^33 blocks of 512 bytes are 2^42 bytes, 4 TB. The block count does not fit the 32-bit answer
  // of the short READ CAPACITY, so the long form is needed.
  units().luns[1].blocks = std::uint64_t{1} << 33;
  units().luns[1].block_length = 512;
  login();
  sim->clear_journal();
  EXPECT_EQ(get(kTarget0 + "/LUN1/LUNSize"), "4.00 TB");
  const auto long_reads = passed(kScsiServiceActionIn16);
  ASSERT_FALSE(long_reads.empty());
  // 0x10 is the service action that makes this operation code a READ CAPACITY(16). Byte 13 is the
  // low byte of the allocation length and has to agree with the 12 bytes of the transfer: 8 for
  // the last block's address and 4 for the block length.
  EXPECT_EQ(long_reads[0].cdb[1], 0x10);
  EXPECT_EQ(long_reads[0].cdb[13], 12);
  EXPECT_EQ(long_reads[0].data_length, 12);
}

TEST_F(Luns, ReportLunsIsAskedForTheRoomItNeedsAndNoMore) {
  // The expected result of one rescan; a second_length of 0 means that no second REPORT LUNS may
  // be sent.
  struct Case {
    u32 extra;
    u32 reported;  // 0xFFFFFFFF: the real length
    size_t luns;
    u16 second_length;
  };
  const Case cases[] = {
      {0, 0, 0, 0},                          // an empty list asks once
      {298, 0xFFFFFFFFu, 255, 8 + 255 * 8},  // 300 units give 255 instances
      {0, 65536, 255, 8 + 255 * 8},          // a long claim: capped room, entries read within it
  };
  login();
  for (const Case& c : cases) {
    units().extra_entries = c.extra;
    units().reported_list_length = c.reported;
    sim->clear_journal();
    ASSERT_EQ(act(kTarget0 + "/ReScanLUNS"), 0u) << status().second;
    EXPECT_EQ(lun_count(), c.luns) << c.extra << " " << c.reported;
    const auto asked = passed(kScsiReportLuns);
    ASSERT_EQ(asked.size(), c.second_length ? 2u : 1u);
    // The first request has room for the 8-byte header and one 8-byte entry, enough to learn the
    // list's length. The second is sized from that, at most 8 + 255 * 8 = 2048 bytes.
    EXPECT_EQ(asked[0].data_length, 16);
    if (c.second_length) {
      EXPECT_EQ(asked[1].data_length, c.second_length);
    }
  }
}

TEST_F(Luns, RescanStatuses) {
  // A rescan without a session still returns 0; the reason is found only in the last status.
  ASSERT_EQ(act(kTarget0 + "/ReScanLUNS"), 0u);
  EXPECT_EQ(status(), std::make_pair(42u, std::string("No session available to this target.")));
  login();
  // With the pass-through failing, REPORT LUNS cannot be answered. The units found at login are
  // gone afterwards, because the rescan does not keep the old list when it gets no new one.
  sim->fail_command(6, 59, 1, 0);
  ASSERT_EQ(act(kTarget0 + "/ReScanLUNS"), 0u);
  EXPECT_EQ(last_code(), 90u);
  EXPECT_EQ(status().second, "Failed to get LUN info for some sessions. Please check vexo2d.log for the actual sessions failed.");
  EXPECT_EQ(lun_count(), 0u);
}

TEST_F(Luns, ACheckConditionFailsTheReadWithoutStatus) {
  login();
  // A read is sent once and retried once, so two CHECK CONDITIONs use up both tries and the read
  // fails, while a single one is absorbed by the retry.
  units().check_conditions = 2;
  u32 result = 0;
  get(kTarget0 + "/LUN0/LUNType", &result);
  EXPECT_NE(result, 0u);
  units().check_conditions = 1;
  EXPECT_EQ(get(kTarget0 + "/LUN0/LUNType"), "0x0") << "one retry";
}

TEST_F(Luns, ScsiWriteUsesTheUnitsBlocksInCommandsThatFit) {
  login();
  sim->clear_journal();
  ASSERT_EQ(act(kTarget0 + "/LUN0/SCSIWrite", {"100", "8"}), 0u) << status().second;
  auto writes = passed(kScsiWrite10);
  ASSERT_EQ(writes.size(), 1u);
  // In a WRITE(10) bytes 2 to 5 are the start block and bytes 7 and 8 the number of blocks, high
  // byte first: 100 and 8. Eight blocks of 512 bytes make the 4096 checked next.
  const u8 cdb[10] = {0x2A, 0, 0, 0, 0, 100, 0, 0, 8, 0};
  EXPECT_EQ(std::memcmp(writes[0].cdb, cdb, 10), 0);
  EXPECT_EQ(writes[0].data_length, 4096);
  EXPECT_EQ(writes[0].direction, kScsiDataOut);

  sim->clear_journal();
  units().blocks_written = 0;
  ASSERT_EQ(act(kTarget0 + "/LUN1/SCSIWrite", {"0", "40"}), 0u) << status().second;
  writes = passed(kScsiWrite10);
  // 40 blocks are split into 15 + 15 + 10. Fifteen blocks are 61440 bytes; a sixteenth would make
  // it 65536.
  ASSERT_EQ(writes.size(), 3u) << "15 blocks of 4096 bytes fit one command";
  EXPECT_EQ(writes[0].data_length, 15 * 4096);
  EXPECT_EQ(writes[2].data_length, 10 * 4096);
  EXPECT_EQ(writes[1].cdb[5], 15) << "the second command starts where the first ended";
  EXPECT_EQ(units().blocks_written, 40u);
}

// A deleted target gives back every handle it held: its sessions' and
// connections' and each LUN's, however many.
TEST_F(IscsiBackendTest, ADeletedTargetGivesBackEveryLunsHandle) {
  const std::string lhba = "Stoneweaver0/iSCSIPhysicalHBA0/LogicalHBA0";
  // Taken before the target exists, which is why this test uses the base fixture and adds the
  // target itself: the count must come back to exactly this value.
  const i32 before = vexo_counter;
  ASSERT_EQ(act(lhba + "/AddTarget", {kDisk, kDiskAddress}), 0u) << status().second;
  ASSERT_EQ(act(kTarget0 + "/Login"), 0u) << status().second;
  ASSERT_TRUE(exists(kTarget0 + "/LUN1"));
  // DeleteTarget refuses a target with an open session, so every session in the firmware's table
  // is closed first.
  for (u32 k = 0; k < fw_iscsi().session_count; ++k) fw_iscsi().sessions[k].state = 0x20;  // closed since
  ASSERT_EQ(act(lhba + "/DeleteTarget", {"0"}), 0u) << status().second;
  EXPECT_FALSE(exists(kTarget0));
  EXPECT_EQ(vexo_counter, before);
}

// A write the target answers with CHECK CONDITION is a failure with its
// status, on the try and on its one retry; a retry that goes through is done.
TEST_F(Luns, AWriteTheTargetRefusesFailsWithItsStatus) {
  login();
  struct Case {
    u32 refusals;
    u32 result;
    u32 written;
  };
  // Two refusals fail both tries: result 1 and nothing written. One refusal fails the first try
  // only, and the retry writes all 8 blocks. Either way two writes are sent.
  for (const Case& c : {Case{2, 1, 0}, Case{1, 0, 8}}) {
    units().blocks_written = 0;
    units().write_check_conditions = c.refusals;
    sim->clear_journal();
    EXPECT_EQ(act(kTarget0 + "/LUN0/SCSIWrite", {"100", "8"}), c.result) << c.refusals;
    EXPECT_EQ(passed(kScsiWrite10).size(), 2u) << c.refusals;
    EXPECT_EQ(units().blocks_written, c.written) << c.refusals;
    if (c.result) {
      EXPECT_EQ(status(), (std::pair<u32, std::string>{1, "The target answered the write with CHECK CONDITION: the "
                                                          "blocks may not have been written."}));
    }
  }
}

}  // namespace
}  // namespace vexo::test
