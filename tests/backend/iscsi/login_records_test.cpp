// Login records against golden bytes, the persistent-target record, the ISID
// qualifier choice and the session reads against the simulated firmware.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "backend/iscsi/isid.h"
#include "backend/iscsi/login_records.h"
#include "backend/iscsi/saved_files.h"
#include "backend/iscsi/target_params.h"
#include "backend/iscsi/iscsi_backend_fixture.h"

namespace vexo::test {
namespace {

using Bytes = std::vector<u8>;

// The record is compared as raw memory, padding included, so a record under test has to be zeroed
// or fully copied before it is filled.
template <typename Record>
Bytes bytes_of(const Record& r) {
  const u8* p = reinterpret_cast<const u8*>(&r);
  return Bytes(p, p + sizeof r);
}

// Numbers are stored low byte first, whatever the host's order: 3260 is 0x0CBC and gives BC 0C.
void put_u16(Bytes& b, size_t at, u16 v) {
  b[at] = static_cast<u8>(v);
  b[at + 1] = static_cast<u8>(v >> 8);
}
// Four bytes, low byte first: 8192 is 0x2000 and gives 00 20 00 00.
void put_u32(Bytes& b, size_t at, u32 v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<u8>(v >> (8 * i));
}
// No terminating zero is written. The buffers start out zeroed, so a text shorter than its field
// is still ended by one.
void put_text(Bytes& b, size_t at, const std::string& s) { std::memcpy(b.data() + at, s.data(), s.size()); }

// The expected record is written by offset instead of through the struct, so a moved or resized
// field makes the comparison fail.
Bytes default_login_bytes() {
  Bytes b(600, 0);
  b[0] = 0x0F;
  put_u32(b, 4, 8192);
  put_u32(b, 8, 262144);
  put_u16(b, 12, 1);
  put_u16(b, 14, 1);
  put_u16(b, 16, 2);
  put_u16(b, 18, 20);
  put_u32(b, 24, 65536);
  put_u32(b, 28, 65536);
  put_u32(b, 36, 16000);
  // The two secret fields, at 304 and 576, each hold a single space by default and not zeros.
  // Storing a secret must clear this space away.
  b[304] = ' ';
  b[576] = ' ';
  return b;
}

// The function returns a pointer to a record it fills afresh on each call. What a caller writes
// into it is lost at the next call, so a caller that needs its changes must copy the record first.
TEST(LoginRecords, DefaultRecordIsRefilledOnEveryCall) {
  login_options* d = get_default_login_options();
  EXPECT_EQ(bytes_of(*d), default_login_bytes());
  d->session.flags = 0;
  std::strcpy(d->connection.initiator_chap_name, "changed");
  EXPECT_EQ(bytes_of(*get_default_login_options()), default_login_bytes());
}

TEST(LoginRecords, HexSecretsTurnIntoBytes) {
  u8 out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  // Five digits give two bytes, 0A and 1B. The lone 2 is not written as half a byte, so the third
  // byte keeps its 0xEE.
  EXPECT_EQ(convert_hex_to_bin("0a1B2", 5, out), 0);  // an odd last digit is dropped
  EXPECT_EQ(out[0], 0x0A);
  EXPECT_EQ(out[1], 0x1B);
  EXPECT_EQ(out[2], 0xEE);
  EXPECT_EQ(convert_hex_to_bin(nullptr, 2, out), -1);
  EXPECT_EQ(convert_hex_to_bin("00", 2, nullptr), -1);
}

// A secret with a 0x or 0X prefix is stored as bytes, two digits each, and others as text. The
// limit of 16 applies to the stored bytes: 32 hex digits fit, while 17 characters of text do not.
TEST(LoginRecords, SecretsThatDoNotFitAreRefused) {
  struct Case {
    std::string secret;
    u32 result;
    u16 length;
  } cases[] = {
      {"0x" + std::string(24, 'a'), 0, 12},
      {"0X" + std::string(32, 'F'), 0, 16},
      {"0x" + std::string(34, 'a'), 1, 99},  // 17 bytes into a 16-byte field
      {"0x" + std::string(200, 'a'), 1, 99},
      {std::string(16, 's'), 0, 16},
      {std::string(17, 's'), 1, 99},
      {"", 0, 0},
  };
  for (const Case& c : cases) {
    u8 field[16];
    std::memset(field, 0x5A, sizeof field);
    // 99 is a length no case produces, so finding it afterwards proves that a refusal left the
    // length alone.
    u16 length = 99;
    // The last status stays until it is replaced, so it is cleared for each case. Otherwise a
    // successful case could show the code 6 of the one before it.
    vexo_set_last_status(0, "");
    EXPECT_EQ(vexo::iscsi::store_secret(field, length, c.secret), c.result) << c.secret;
    EXPECT_EQ(length, c.length) << c.secret;
    u32 code = 0;
    char text[600];
    vexo_get_last_status(&code, text);
    EXPECT_EQ(code, c.result ? 6u : 0u) << c.secret;
    if (c.result) {
      EXPECT_EQ(field[0], 0x5A) << "a refused secret changes nothing";
    }
  }
}

class LoginRecordsTree : public IscsiBackendTest {};

TEST_F(LoginRecordsTree, ChapPartFromTheLoginOptionGroup) {
  hm_node* options = internal_get_node(lhba(), "InitiatorLoginOptions", NODE_GROUP);
  hm_node* authentication = internal_get_node(options, "Authentication", NODE_GROUP);
  ASSERT_NE(authentication, nullptr);
  // The initiator's values live in its intr_logopts.txt line, which every
  // read reloads: they are put there as the library puts them.
  const std::string auth_path = "Stoneweaver0/iSCSIPhysicalHBA0/LogicalHBA0/InitiatorLoginOptions/Authentication";
  // One secret is given in hex and the other as text of exactly 16 characters, so both ways of
  // storing are seen in one record.
  ASSERT_EQ(act(auth_path + "/ConfigureCHAP",
                {"Mutual CHAP", "host1", "0x00112233445566778899aabb", "target1", "SixteenCharsLong"}),
            0u)
      << status().second;
  ASSERT_EQ(set("Stoneweaver0/iSCSIPhysicalHBA0/LogicalHBA0/InitiatorLoginOptions/HeaderDigest", "CRC32C"), 0u);
  ASSERT_EQ(VEXO_set_initiator_loginoptions(lhba(), options, authentication, "InitialR2T", "No"), 0u);

  login_options lo;
  // The default record is copied because get_login_options may only fill part of it, and the
  // shared one is refilled at the next call.
  std::memcpy(&lo, get_default_login_options(), sizeof lo);
  ASSERT_EQ(get_login_options(options, &lo, 3), 0u);
  Bytes want = default_login_bytes();
  want[40] = 1;
  put_u32(want, 44, 1);
  put_text(want, 48, "host1");
  const u8 raw[] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xaa, 0xbb};
  // All 16 bytes are cleared first, since the 12-byte secret does not cover the whole field.
  std::memset(want.data() + 304, 0, 16);
  std::memcpy(want.data() + 304, raw, sizeof raw);
  put_text(want, 320, "target1");
  put_text(want, 576, "SixteenCharsLong");  // fills the field, no terminating zero
  // The last four numbers are the lengths of the initiator name, initiator secret, target name and
  // target secret: 5 for host1, 12 for the 24 hex digits, 7 for target1 and 16 for the full field.
  // As that field has no terminating zero, its length is the only mark of its end.
  put_u16(want, 592, 5);
  put_u16(want, 594, 12);
  put_u16(want, 596, 7);
  put_u16(want, 598, 16);
  EXPECT_EQ(bytes_of(lo), want) << "mode 3: the CHAP part only";

  // Mode 0 adds the digests and flags to the CHAP part, so only two bytes differ from the record
  // before.
  ASSERT_EQ(get_login_options(options, &lo, 0), 0u);
  want[21] = 1;     // header digest
  // InitialR2T is the lowest bit of the flags: 0x0F without it is 0x0E.
  want[0] = 0x0E;   // InitialR2T cleared
  EXPECT_EQ(bytes_of(lo), want);
  // A mode outside the known ones is refused with 1.
  EXPECT_EQ(get_login_options(options, &lo, 4), 1u);
  EXPECT_EQ(get_login_options(authentication, &lo, 0), 1u) << "a group without Authentication";
}

TEST_F(LoginRecordsTree, PersistentTargetRecordGoldenBytes) {
  hm_node* target = add_target("iqn.2026-01.com.example:disk1");
  target_params r;
  // Bytes that the function leaves alone would otherwise hold stack contents and spoil the
  // comparison.
  std::memset(&r, 0, sizeof r);
  ASSERT_EQ(VEXO_update_target_params(&r, lhba(), target, 5, "192.168.1.20", "3260", "True", "iqn.host", 0), 0u);
  Bytes want(1420, 0);
  put_text(want, 0, "iqn.2026-01.com.example:disk1");
  put_u16(want, 224, 24);
  want[227] = 1;
  // The address is stored in the order it is written, 192 first, unlike the port, which goes low
  // byte first.
  want[228] = 192;
  want[229] = 168;
  want[230] = 1;
  want[231] = 20;
  put_u16(want, 248, 3260);
  // The flags are 0x140 for "True" and 0x40 for "False" in the second call, so "True" adds 0x100.
  put_u32(want, 508, 0x140);
  put_u32(want, 520, 0xFFFFFFFF);
  put_u16(want, 524, 5);
  put_text(want, 1128, "iqn.host");
  put_text(want, 1352, "vd");
  put_u16(want, 1398, 0xFFFF);
  put_u16(want, 1400, 0xFFFF);
  EXPECT_EQ(bytes_of(r), want);

  std::memset(&r, 0, sizeof r);
  ASSERT_EQ(VEXO_update_target_params(&r, lhba(), target, 6, "fe80::1", "3260", "False", "iqn.host", 30), 0u);
  EXPECT_EQ(r.ip_type, 16) << "a text with ':' is IPv6 whatever its length";
  // The "::" stands for as many zero bytes as fill the address up to 16.
  const u8 fe80_1[16] = {0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  EXPECT_EQ(std::memcmp(r.address, fe80_1, 16), 0);
  EXPECT_EQ(r.flags, 0x40u);
  EXPECT_EQ(r.eto, 30u);

  // Each row breaks one rule: a part above 255, too few parts, "::" used twice, a port above
  // 65535, and a port with a letter behind the digits.
  struct Bad {
    const char* address;
    const char* port;
  } bad[] = {{"192.168.1.2001", "3260"}, {"1.2.3", "3260"}, {"fe80::1::2", "3260"}, {"10.0.0.1", "70000"},
             {"10.0.0.1", "32x"}};
  for (const Bad& b : bad) {
    std::memset(&r, 0, sizeof r);
    EXPECT_EQ(VEXO_update_target_params(&r, lhba(), target, 7, b.address, b.port, "", "iqn.host", 0), 1u)
        << b.address << " " << b.port;
  }
  EXPECT_EQ(VEXO_update_target_params(&r, nullptr, target, 7, "10.0.0.1", "3260", "", "iqn.host", 0), 1u);
}

TEST_F(LoginRecordsTree, QualifierChoice) {
  hm_node* target = add_target("iqn.t1");
  // The outputs start at 9, which no expected result has, so a value that was never written shows
  // up.
  u32 reuse = 9;
  u16 q = 9;
  hm_node* session = nullptr;
  ASSERT_EQ(VEXO_get_isid(target, "77", "iqn.t1", "iqn.host", "10.0.0.1", "3260", &reuse, &q, &session), 0u);
  EXPECT_EQ(q, 0) << "a target without sessions: generated, the given one ignored";
  EXPECT_EQ(reuse, 0u);

  // The target now has a closed session with qualifier 5 and, at another address, an open one with
  // qualifier 0. The cases below depend on both.
  hm_node* closed = add_session(target, "0005", "iqn.host", "Closed", "10.0.0.1", "3260");
  add_session(target, "0000", "iqn.host", "Open", "10.0.0.9", "3260");
  // A qualifier may be used again only for a closed session to the same portal. An empty one asks
  // for a choice: re-use such a session if there is one, or else take the lowest free number, here
  // 1.
  struct Case {
    const char* qualifier;
    const char* address;
    u32 result;
    u32 status;
    u32 reuse;
    u16 q;
  } cases[] = {
      {"5", "10.0.0.1", 0, 0, 1, 5},     // the closed session to this portal
      {"0x5", "10.0.0.1", 0, 0, 1, 5},   // any base
      {"5", "10.0.0.2", 1, 71, 0, 5},    // a closed session to another portal holds it
      {"6", "10.0.0.2", 0, 0, 0, 6},
      {"", "10.0.0.1", 0, 0, 1, 5},      // re-use with its own qualifier
      {"", "10.0.0.2", 0, 0, 0, 1},      // 0 and 5 are taken
      {"5x", "10.0.0.1", 1, 8, 0, 0},
  };
  for (const Case& c : cases) {
    vexo_set_last_status(0, "");
    reuse = 9;
    q = 0;
    session = nullptr;
    EXPECT_EQ(VEXO_get_isid(target, c.qualifier, "iqn.t1", "iqn.host", c.address, "3260", &reuse, &q, &session),
              c.result)
        << c.qualifier << " " << c.address;
    EXPECT_EQ(last_code(), c.status) << c.qualifier << " " << c.address;
    // The outputs are compared only when the call succeeded, as a refusal promises nothing about
    // them.
    if (c.result == 0) {
      EXPECT_EQ(reuse, c.reuse) << c.qualifier << " " << c.address;
      EXPECT_EQ(q, c.q) << c.qualifier << " " << c.address;
      EXPECT_EQ(session, c.reuse ? closed : nullptr);
    }
  }
  EXPECT_EQ(check_for_isid_existence(5, "IQN.T1", "IQN.HOST"), 1u) << "names compare without case";
  EXPECT_EQ(check_for_isid_existence(5, "iqn.t1", "iqn.other"), 0u);
  // 0 is held by the open session, so the first free number is 1, though 5 is taken as well.
  EXPECT_EQ(generate_isid_qualifier("iqn.t1", "iqn.host"), 1);
}

TEST_F(LoginRecordsTree, PersistentValueFromTheFirmwareSessions) {
  vexo::sim::IscsiFunctionState& fw = fw_iscsi(0);
  fw.session_count = 2;
  fw.sessions[0].session_handle = 0x11;
  std::strcpy(fw.sessions[0].target_name, "iqn.a");
  fw.sessions[1].session_handle = 0x22;
  std::strcpy(fw.sessions[1].target_name, "iqn.b");
  // Only the second session carries the flag, so the two names must give different answers.
  fw.sessions[1].flags = kSessionNotPersistent;
  // The firmware claims far more sessions than its list holds: read only what fits.
  fw.reported_session_count = 0xFFFFFFF0u;
  char out[35] = "untouched";
  ASSERT_EQ(VEXO_get_tgt_persistent_val(lhba(), "IQN.B", out), 0u);
  EXPECT_STREQ(out, "False");
  ASSERT_EQ(VEXO_get_tgt_persistent_val(lhba(), "iqn.a", out), 0u);
  EXPECT_STREQ(out, "True");

  // This is the largest u32, where adding even 1 wraps round to 0. A buffer size worked out from
  // the count must not become tiny this way.
  fw.reported_session_count = 0xFFFFFFFFu;
  std::strcpy(out, "untouched");
  // A name that no session has is no error: the call returns 0 and leaves the text alone, so a
  // caller has to put its default there beforehand.
  EXPECT_EQ(VEXO_get_tgt_persistent_val(lhba(), "iqn.none", out), 0u);
  EXPECT_STREQ(out, "untouched");

  // The record returned belongs to the caller, who releases it with vexo_dfree.
  session_params* s = VEXO_get_session_params(0x22, 1, 0, 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->session_handle, 0x22u);
  vexo_dfree(s);
  // An unknown handle gives null and sets status 85, and there is nothing to release.
  EXPECT_EQ(VEXO_get_session_params(0x99, 1, 0, 0), nullptr);
  EXPECT_EQ(last_code(), 85u);
}

// The count in the list comes from the firmware and may be larger than the buffer. The 16 bytes
// here yield two entries, not a million.
TEST(LoginRecords, SessionListCountIsClampedToTheBuffer) {
  u8 list[16] = {};
  const u32 count = 1000000;
  std::memcpy(list, &count, 4);
  EXPECT_EQ(vexo::iscsi::active_sessions({list, sizeof list}).size(), 2u);
  // With room for the count alone, no entry can follow, so the result is empty whatever the count
  // says.
  EXPECT_TRUE(vexo::iscsi::active_sessions({list, 4}).empty());
}

}  // namespace
}  // namespace vexo::test
