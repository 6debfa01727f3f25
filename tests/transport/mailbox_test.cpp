// The mailbox engine against the simulated drivers: the bytes on the wire,
// copy-back, driver failures, refusals that send nothing, the one-shot header
// settings and the rebuild check of the NIC path.
#include "transport/mailbox.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "transport/backend_hooks.h"
#include "transport/commands.h"
#include "transport/mailbox_record.h"
#include "transport_fixture.h"

namespace vexo::test {
namespace {

using Bytes = std::vector<u8>;

class MailboxTest : public TransportTest {
 protected:
  MailboxTest() {
    sim.add_controller({sim::Asic::Sw3, "SN1", 2, 2, 2, 5});
    start();
  }
  u32 last_status() {
    u32 code = 0;
    char message[600];
    vexo_get_last_status(&code, message);
    return code;
  }
  u8 record[2048] = {};
};

TEST_F(MailboxTest, HeadersAndNicPrefixOnTheWire) {
  ioctl_fetch_controller_attribs(1, record, 0, 2, 1);
  EXPECT_EQ(last_command().node, "sw2iscsi_0");
  EXPECT_EQ(last_command().header, (Bytes{0x20, 0x01, 0x02, 0x00, 0x78, 0, 0, 0, 0x1C, 0x02, 0, 0, 0, 0, 0, 0}));

  ioctl_fetch_controller_attribs(2, record, 1, 2, 2);  // second NIC function: bus 5, device 0, function 3
  const sim::JournalEntry& nic = last_command();
  EXPECT_EQ(nic.node, "sw_esx_nic");
  Bytes prefix(kNicSignature, kNicSignature + 16);
  prefix.insert(prefix.end(), {0x52, 0x50, 5, 0, 3});
  EXPECT_EQ(nic.prefix, prefix);
  EXPECT_EQ(nic.header, (Bytes{0x20, 0x01, 0x02, 0x01, 0x1E, 0, 0, 0, 0x1C, 0x02, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(nic.payload.size(), 540u);
  EXPECT_EQ(sim.open_descriptors(), 2u) << "the NIC node closes after each request";
}

TEST_F(MailboxTest, Opcode18TimeOutDependsOnSubsystem) {
  ioctl_release_dhcp(1, record, 0, 0);
  EXPECT_EQ(last_command().timeout(), 20u);
  ioctl_loop_back_test(1, record, 0, 0, 1);
  EXPECT_EQ(last_command().timeout(), 11u);
  ioctl_loop_back_test(1, record, 0, 0, 2);
  EXPECT_EQ(last_command().timeout(), 11u);
  ioctl_get_mac_query(1, record, 0, 0, 2);
  EXPECT_EQ(last_command().timeout(), 30u);
}

TEST_F(MailboxTest, AnswerIsCopiedBackBeforeTheStatusIsLookedAt) {
  sim.on(6, 32, [](sim::Command& c) {
    c.payload[0] = 0xAB;
    c.status = 1;
    c.additional_status = 46;
  });
  EXPECT_EQ(ioctl_get_a_target(1, record, 64, 0, 0), 144u);
  EXPECT_EQ(record[0], 0xAB);
  EXPECT_EQ(last_status(), 144u);

  // Without a record, a zeroed payload of the length goes out and nothing comes back.
  ioctl_clear_event_log(1, 0, 0, -1);  // no controller: refused
  vexo_glob.protocol_mask[0] = 1;
  sim.accept(2, 62);
  EXPECT_EQ(ioctl_clear_event_log(1, 0, 0, 0), 0u);
  EXPECT_EQ(last_command().payload, Bytes(16, 0));

  // The same length again without a record: the buffer the first call gave
  // back is handed out again, and none of its bytes reach the wire.
  sim.accept(1, 32);
  u8 filled[48];
  std::memset(filled, 0xEE, sizeof filled);
  EXPECT_EQ(VEXO_prepare_mailbox_cmd(1, 32, 1, sizeof filled, 0, filled, 0, 0, 0, transport::kPathIscsi), 0u);
  EXPECT_EQ(last_command().payload, Bytes(sizeof filled, 0xEE));
  EXPECT_EQ(VEXO_prepare_mailbox_cmd(1, 32, 1, sizeof filled, 0, nullptr, 0, 0, 0, transport::kPathIscsi), 0u);
  EXPECT_EQ(last_command().payload, Bytes(sizeof filled, 0));
  EXPECT_EQ(last_command().request_length(), sizeof filled);
}

// A record with mailbox room is sent where it lies: the driver sees the same
// header, prefix and payload as from a copy, and the same answer comes back,
// on both paths and when the record is sent again.
TEST_F(MailboxTest, ARecordWithMailboxRoomIsSentInPlaceWithTheSameBytes) {
  sim.on(1, 32, [](sim::Command& c) {
    for (size_t i = 0; i < c.payload.size(); ++i) c.payload[i] = static_cast<u8>(c.payload[i] + 3);
    c.actual_length = 100;
  });
  for (u32 path : {transport::kPathIscsi, transport::kPathNic}) {
    SCOPED_TRACE(path);
    transport::MailboxRecord<u8> room(540);
    u8 plain[540];
    for (int i = 0; i < 540; ++i) room.get()[i] = plain[i] = static_cast<u8>(i * 7);
    for (int round = 0; round < 2; ++round) {
      ASSERT_EQ(ioctl_fetch_controller_attribs(1, plain, 0, 2, path), 0u);
      const sim::JournalEntry copied = last_command();
      ASSERT_EQ(ioctl_fetch_controller_attribs(1, room.get(), 0, 2, path), 0u);
      const sim::JournalEntry& in_place = last_command();
      EXPECT_EQ(in_place.header, copied.header);
      EXPECT_EQ(in_place.prefix, copied.prefix);
      EXPECT_EQ(in_place.payload, copied.payload);
      EXPECT_EQ(0, std::memcmp(room.get(), plain, sizeof plain)) << "the same answer";
      EXPECT_EQ(room.get()[0], static_cast<u8>(3 * (round + 1)));
    }
  }
  // An answer that does not come back leaves the record as it was.
  transport::MailboxRecord<u8> kept(48);
  std::memset(kept.get(), 0x5A, 48);
  sim.on(1, 33, [](sim::Command& c) { std::memset(c.payload.data(), 0, c.payload.size()); });
  EXPECT_EQ(VEXO_prepare_mailbox_cmd(1, 33, 1, 48, 0, kept.get(), 0, 0, 0, transport::kPathIscsi), 0u);
  EXPECT_EQ(last_command().payload, Bytes(48, 0x5A));
  EXPECT_EQ(kept.get()[47], 0x5A);
  // A length past the record goes through a copy (the record is not overrun).
  transport::MailboxRecord<u8> small(16);
  EXPECT_EQ(transport::mailbox_in_place(small.get(), 17), nullptr);
  EXPECT_NE(transport::mailbox_in_place(small.get(), 16), nullptr);
  // Records past the ones the engine keeps track of are sent through a copy.
  std::vector<std::unique_ptr<transport::MailboxRecord<u8>>> many;
  for (int i = 0; i < 70; ++i) many.push_back(std::make_unique<transport::MailboxRecord<u8>>(540));
  EXPECT_EQ(transport::mailbox_in_place(many.back()->get(), 540), nullptr);
  EXPECT_EQ(ioctl_fetch_controller_attribs(1, many.back()->get(), 0, 2, transport::kPathNic), 0u);
  EXPECT_EQ(many.back()->get()[0], 3);
  many.clear();
  transport::MailboxRecord<u8> again(540);
  EXPECT_NE(transport::mailbox_in_place(again.get(), 540), nullptr) << "gone records leave room for new ones";
}

// Inside a reuse scope a record of the size of one gone before takes its
// block, zeroed again and sent in place like a new one; the scope gives every
// kept block back.
TEST_F(MailboxTest, AReusedRecordBlockComesBackZeroedAndIsGivenBackWithTheScope) {
  sim.on(1, 32, [](sim::Command& c) { std::memset(c.payload.data(), 0xEE, c.payload.size()); });
  const i32 before = vexo_counter;
  {
    transport::RecordReuseScope scope;
    const u8* first = nullptr;
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(round);
      transport::MailboxRecord<u8> table(64000);
      ASSERT_TRUE(table);
      if (round == 0) first = table.get();
      EXPECT_EQ(table.get(), first) << "the block of the record before";
      EXPECT_EQ(Bytes(table.get(), table.get() + 64000), Bytes(64000, 0));
      ASSERT_EQ(ioctl_fetch_controller_attribs(1, table.get(), 0, 2, transport::kPathIscsi), 0u);
      EXPECT_EQ(last_command().payload, Bytes(540, 0)) << "zeros on the wire";
      EXPECT_EQ(table.get()[0], 0xEE);
      transport::MailboxRecord<u8> other(100);  // another size takes a block of its own
      EXPECT_NE(other.get(), first);
    }
    EXPECT_GT(vexo_counter, before) << "blocks kept while the scope lives";
  }
  EXPECT_EQ(vexo_counter, before);
}

// Small copies take a mailbox on the stack, larger ones one from the heap:
// the same bytes either way, on both paths, up to and past the stack's room.
TEST_F(MailboxTest, CopiesOfEverySizeCarryTheRecordAndBringTheAnswerBack) {
  sim.on(1, 33, [](sim::Command& c) {
    for (u8& b : c.payload) b = static_cast<u8>(b + 3);
  });
  for (u32 path : {transport::kPathIscsi, transport::kPathNic}) {
    for (u32 length : {1u, 1051u, 1052u, 1072u, 1073u, 4000u}) {
      SCOPED_TRACE(std::to_string(path) + " " + std::to_string(length));
      Bytes plain(length);
      for (u32 i = 0; i < length; ++i) plain[i] = static_cast<u8>(i * 13);
      const Bytes sent = plain;
      ASSERT_EQ(VEXO_prepare_mailbox_cmd(1, 33, 1, length, 0, plain.data(), 1, 0, 0, path), 0u);
      EXPECT_EQ(last_command().payload, sent);
      EXPECT_EQ(last_command().request_length(), length);
      for (u32 i = 0; i < length; ++i) ASSERT_EQ(plain[i], static_cast<u8>(sent[i] + 3)) << i;
    }
  }
}

TEST_F(MailboxTest, DriverFailureFailsWithOne) {
  sim.fail_request(transport::kReqIscsiMailbox, EIO);
  EXPECT_EQ(ioctl_get_fw_config(1, record, 0, 0, 1), 1u);
  sim.fail_request(transport::kReqNicMailbox, EIO);
  EXPECT_EQ(ioctl_get_fw_config(1, record, 0, 0, 2), 1u);
  sim.fail_request(transport::kReqIscsiMailbox, EIO);
  mailbox_request_header raw[3] = {};
  EXPECT_EQ(VEXO_IssueIOCTL(vexo_glob.iscsi_oshandle[0], 1, 1, 16, reinterpret_cast<u8*>(raw), 0, 0, 1, 1), 295u);
  EXPECT_EQ(sim.open_descriptors(), 2u);
}

TEST_F(MailboxTest, RefusalsSendNothing) {
  static std::vector<u8> big(70000);
  struct Case {
    const char* what;
    u32 (*send)(u8*);
  } cases[] = {
      {"index 0", [](u8* r) { return ioctl_get_fw_config(0, r, 0, 0, 1); }},
      {"index -1", [](u8* r) { return ioctl_get_fw_config(static_cast<u32>(-1), r, 0, 0, 1); }},
      {"no iSCSI node 3", [](u8* r) { return ioctl_get_fw_config(3, r, 0, 0, 1); }},
      {"no NIC function 3", [](u8* r) { return ioctl_get_fw_config(3, r, 0, 0, 2); }},
      {"NIC index -1", [](u8*) { return ioctl_get_mtu(static_cast<u32>(-1), big.data()); }},
      {"path 3", [](u8* r) { return ioctl_get_fw_config(1, r, 0, 0, 3); }},
      {"path 4", [](u8* r) { return ioctl_get_fw_config(1, r, 0, 0, 4); }},
      {"controller 16", [](u8* r) { return ioctl_get_oem_params(1, r, 0, 0, 16); }},
      {"controller -1", [](u8* r) { return ioctl_get_config_sign(1, r, 0, 0, -1); }},
      {"controller without path", [](u8* r) { return ioctl_set_config_sign(1, r, 0, 0, 3); }},
      {"payload 65,520", [](u8*) { return ioctl_modify_ip_entry(1, big.data(), 65520, 0, 0); }},
      {"FAT 65,500 + 20",
       [](u8*) {
         const u32 n = 65500;
         std::memcpy(big.data() + 8, &n, 4);
         return ioctl_retrieve_fat(1, big.data(), 0, 0, 0);
       }},
  };
  vexo_glob.protocol_mask[0] = 1;
  sim.clear_journal();
  for (const Case& c : cases) {
    EXPECT_EQ(c.send(record), 1u) << c.what;
    EXPECT_TRUE(sim.journal().empty()) << c.what;
    sim.clear_journal();
  }
  // Controller on the NIC path: the configuration signature is not sent and succeeds.
  vexo_glob.protocol_mask[1] = 2;
  EXPECT_EQ(ioctl_get_config_sign(1, record, 0, 0, 1), 0u);
  EXPECT_EQ(ioctl_set_config_sign(1, record, 0, 0, 1), 0u);
  EXPECT_TRUE(sim.journal().empty());
  // The largest payload the 16-bit buffer length carries still goes.
  sim.accept(2, 21);
  EXPECT_EQ(ioctl_modify_ip_entry(1, big.data(), 65519, 0, 0), 0u);
  EXPECT_EQ(last_command().request_length(), 65519u);
}

TEST_F(MailboxTest, HeaderVersionAndPfNumberLastOneCommand) {
  sim.fail_command(1, 77, 3, 0);
  EXPECT_NE(ioctl_get_port_name_v1(1, record, 0, 0, 1), 0u);
  EXPECT_EQ(last_command().version(), 1u);
  ioctl_get_port_name(1, record, 0, 0, 1);
  EXPECT_EQ(last_command().version(), 0u);
  ioctl_get_macaddress_list(1, record, 0, 0, 1, 3);
  EXPECT_EQ(last_command().pf_number(), 4u);
  ioctl_get_mac_list(1, record, 0, 0, 1);
  EXPECT_EQ(last_command().pf_number(), 0u);
  EXPECT_EQ(vexo_glob.version, 0u);
  EXPECT_EQ(vexo_glob.pf_number, 0);
}

TEST_F(MailboxTest, SizeQueryTakesStatusFour) {
  sim.on(6, 16, [](sim::Command& c) {
    c.payload[0] = 7;
    c.status = 4;
    c.actual_length = 0x12345;
  });
  u16 size = 0;
  EXPECT_EQ(ioctl_get_sessionconfig_size(1, record, &size, 0, 0), 0u);
  EXPECT_EQ(size, 0x2345);
  EXPECT_EQ(record[0], 7);
  EXPECT_EQ(last_command().request_length(), 276u);

  sim.on(6, 16, [](sim::Command& c) {
    c.payload[0] = 9;
    c.status = 1;
  });
  size = 0;
  EXPECT_EQ(ioctl_get_sessionconfig_size(1, record, &size, 0, 0), 116u);
  EXPECT_EQ(record[0], 7) << "a refused size query leaves the record alone";
  EXPECT_EQ(size, 0);
}

u32 rebuilds_seen = 0;
i8 pf_during_rebuild = -1;

TEST_F(MailboxTest, ChangedNicFunctionsRebuildAndSendNothing) {
  transport::BackendHooks hooks;
  hooks.rebuild = [] {
    ++rebuilds_seen;
    pf_during_rebuild = vexo_glob.pf_number;
  };
  transport::set_backend_hooks(hooks);
  sim.add_function(0, sim::FunctionKind::Nic);
  const u32 requests = transport::rebuild_requests();
  EXPECT_EQ(ioctl_get_macaddress_list(1, record, 0, 0, 2, 1), 1u);
  EXPECT_EQ(rebuilds_seen, 1u);
  EXPECT_EQ(pf_during_rebuild, 0) << "the rebuilt start-up does not inherit the one-shot settings";
  EXPECT_EQ(transport::rebuild_requests(), requests + 1);
  EXPECT_TRUE(sim.commands().empty());
  EXPECT_EQ(sim.open_descriptors(), 2u);

  {  // While a build runs, the change is noticed later and the request goes through.
    transport::BuildScope build;
    EXPECT_NE(ioctl_get_mac_list(1, record, 0, 0, 2), 1u);
    EXPECT_EQ(rebuilds_seen, 1u);
  }
  vexo_glob.nic_valid_hba = 3;  // what the rebuilt start-up stores
  EXPECT_NE(ioctl_get_mac_list(3, record, 0, 0, 2), 1u);
  EXPECT_EQ(sim.commands().size(), 2u);
  transport::set_backend_hooks({});
}

}  // namespace
}  // namespace vexo::test
