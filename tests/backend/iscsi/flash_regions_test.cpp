// The iSCSI region format without the firmware: the TLV walker's refusals,
// the pad TLV, the initiator CHAP TLVs, the boot-target record's bytes and
// the removal of a session's boot target.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "backend/iscsi/flash_regions.h"

namespace vexo::test {
namespace {

using vexo::iscsi::RegionPtr;
using Bytes = std::vector<u8>;

// A region's bytes: the header (words 0, 2, 3 recognisable) and the area.
Bytes region_bytes(const Bytes& area, std::optional<i32> length = std::nullopt) {
  // The optional length replaces only the header's length word, while the bytes stay as they are.
  // That is how a test builds a region whose header disagrees with its content.
  iscsi_region h{0x11111111u, length.value_or(static_cast<i32>(area.size())), 0x22222222u, 0x33333333u};
  Bytes b(sizeof h + area.size());
  std::memcpy(b.data(), &h, sizeof h);
  // An empty vector may return a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!area.empty()) std::memcpy(b.data() + sizeof h, area.data(), area.size());
  return b;
}

// The length is two bytes, low byte first, and counts the value without the three header bytes.
// tlv(1, {1, 2, 3}) gives 1, 3, 0, 1, 2, 3, so a TLV takes 3 + length bytes in the area.
Bytes tlv(u8 type, const Bytes& value) {
  Bytes b{type, static_cast<u8>(value.size() & 0xFF), static_cast<u8>(value.size() >> 8)};
  b.insert(b.end(), value.begin(), value.end());
  return b;
}

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

RegionPtr region_of(const Bytes& bytes) { return vexo::iscsi::region_from_bytes(bytes); }

// Header and area together, for checks that a copy is whole; area_bytes leaves the header out, for
// checks where the length word is meant to change.
Bytes bytes_of(const iscsi_region* r) {
  const auto* p = reinterpret_cast<const u8*>(r);
  return Bytes(p, p + sizeof(iscsi_region) + vexo::iscsi::area_of(r).size());
}

Bytes area_bytes(const iscsi_region* r) {
  const std::span<const u8> a = vexo::iscsi::area_of(r);
  return Bytes(a.begin(), a.end());
}

TEST(FlashRegion, LengthsThatPassTheirFieldsAreRefused) {
  const Bytes good = tlv(1, {1, 2, 3}) + tlv(kTlvPad, {0, 0});
  struct Case {
    const char* what;
    Bytes bytes;
  };
  // Each case breaks one length. The header is 16 bytes, so 15 are too few. In the high-byte case
  // the length is 0x0100 = 256; a walker that read only the low byte would see an empty TLV
  // followed by another empty one, and would accept the region.
  for (const Case& c : std::vector<Case>{
           {"shorter than the header", Bytes(15, 0)},
           {"negative area length", region_bytes(good, -4)},
           {"area length past the bytes read", region_bytes(good, static_cast<i32>(good.size()) + 1)},
           {"a TLV length past the area", region_bytes(tlv(1, {1, 2, 3}) + Bytes{kTlvPad, 9, 0, 0})},
           {"a TLV length past the area by its high byte", region_bytes(Bytes{1, 0, 1, 0, 0, 0})},
           {"a TLV header cut by the area's end", region_bytes(tlv(1, {1}) + Bytes{kTlvPad, 0})},
       }) {
    EXPECT_EQ(region_of(c.bytes), nullptr) << c.what;
  }
  ASSERT_NE(region_of(region_bytes(good)), nullptr);
  EXPECT_NE(region_of(region_bytes(good) + Bytes{9, 9}), nullptr) << "bytes after the area are not the region's";
  EXPECT_NE(region_of(region_bytes({})), nullptr) << "an empty area is a region (the edits refuse it)";
}

// The area grows to a multiple of 4 by one pad TLV whose value length follows
// from the area's length.
TEST(FlashRegion, PadTlvRoundsTheAreaUp) {
  struct Case {
    size_t area;
    size_t padded;
  };
  // The pad needs at least its own 3 header bytes. From 13 the gap to 16 is exactly 3, so the
  // value is empty. From 14 the gap of 2 is too small, so the pad goes on to 20 with a 3-byte
  // value; from 15 it also ends at 20, with a 2-byte value. An area of 16 gets no pad.
  for (const Case& c : {Case{13, 16}, Case{14, 20}, Case{15, 20}, Case{16, 16}}) {
    // The value is 3 bytes shorter than the wanted area because the TLV's header makes up the
    // rest.
    RegionPtr r = region_of(region_bytes(tlv(1, Bytes(c.area - 3, 0xAB))));
    ASSERT_NE(r, nullptr);
    // The result is a new region owned by the caller, hence the RegionPtr around it; the input
    // keeps its own bytes and owner.
    RegionPtr padded(VEXO_add_pad_tlv(r.get()));
    ASSERT_NE(padded, nullptr);
    EXPECT_EQ(padded->length, static_cast<i32>(c.padded)) << c.area;
    const Bytes a = area_bytes(padded.get());
    if (c.padded != c.area) {
      EXPECT_EQ(a[c.area], kTlvPad) << c.area;
      EXPECT_EQ(a[c.area + 1] | a[c.area + 2] << 8, static_cast<int>(c.padded - c.area - 3)) << c.area;
    }
    EXPECT_EQ(padded->word0, 0x11111111u);
    EXPECT_EQ(padded->word3, 0x33333333u);
    EXPECT_EQ(area_bytes(r.get()).size(), c.area) << "the input stays as it was";
  }
}

TEST(FlashRegion, RemovingThePadShortensTheAreaByItsSize) {
  const Bytes settings = tlv(1, {1, 2, 3, 4, 5, 6, 7});  // 10 bytes
  // The pad takes 3 + 3 = 6 bytes, which brings the 10 bytes of settings to 16. Removing it has to
  // take off the header as well as the value.
  RegionPtr r = region_of(region_bytes(settings + tlv(kTlvPad, {0, 0, 0})));
  ASSERT_NE(r, nullptr);
  RegionPtr bare(VEXO_remove_pad_tlv(r.get()));
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->length, r->length - 6);
  EXPECT_EQ(area_bytes(bare.get()), settings);
  RegionPtr again(VEXO_remove_pad_tlv(bare.get()));
  EXPECT_EQ(bytes_of(again.get()), bytes_of(bare.get())) << "without a pad the copy is whole";
}

// Name and secret are copied without a terminator and their lengths are stored beside them, so
// readers must go by the lengths. The caller must keep both texts within their fields; the
// secret's field is 16 bytes.
session_params chap_session(const std::string& name, const std::string& secret) {
  session_params s{};
  s.connection.chap = 1;
  s.connection.mutual_chap = 1;
  std::memcpy(s.connection.initiator_chap_name, name.data(), name.size());
  std::memcpy(s.connection.initiator_chap_secret, secret.data(), secret.size());
  s.connection.initiator_chap_name_length = static_cast<u16>(name.size());
  s.connection.initiator_chap_secret_length = static_cast<u16>(secret.size());
  return s;
}

TEST(FlashRegion, InitiatorChapTlvsAreReplacedAndRemoved) {
  const Bytes other = tlv(1, {7, 7, 7});
  // The two CHAP TLVs stand on either side of an unrelated one, so the removal has to close two
  // gaps and keep what lies between them.
  RegionPtr r = region_of(region_bytes(tlv(kTlvInitiatorChapName, {3, 'o', 'l', 'd'}) + other +
                                       tlv(kTlvInitiatorChapSecret, {3, 'x'})));
  ASSERT_NE(r, nullptr);
  RegionPtr without(VEXO_delete_initiator_chap_tlv(r.get()));
  ASSERT_NE(without, nullptr);
  EXPECT_EQ(area_bytes(without.get()), other);
  const session_params s = chap_session("iqn.host", "0123456789ab");
  RegionPtr with(VEXO_add_initiator_chap_tlv(without.get(), &s));
  ASSERT_NE(with, nullptr);
  const Bytes name{3, 'i', 'q', 'n', '.', 'h', 'o', 's', 't'};
  const Bytes secret{3, '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b'};
  // The new TLVs go to the end, name before secret, and no pad is added. Each value starts with a
  // byte 3 ahead of the text, so the 8 characters of "iqn.host" make a 9-byte value.
  EXPECT_EQ(area_bytes(with.get()), other + tlv(kTlvInitiatorChapName, name) + tlv(kTlvInitiatorChapSecret, secret));

  session_params wide = s;
  wide.connection.initiator_chap_secret_length = 17;  // past its 16-byte field
  EXPECT_EQ(VEXO_add_initiator_chap_tlv(without.get(), &wide), nullptr);
  wide = s;
  wide.connection.initiator_chap_name_length = 257;
  EXPECT_EQ(VEXO_add_initiator_chap_tlv(without.get(), &wide), nullptr);
}

// A session to an IPv4 target with a 30-character name, no CHAP.
session_params ipv4_session() {
  session_params s{};
  // The qualifier is held high byte first in the isid, here 0x1234, whereas the record stores it
  // low byte first as 0x34, 0x12.
  s.isid[4] = 0x12;
  s.isid[5] = 0x34;
  s.flags = kSessionBoot;
  std::memcpy(s.target_name, "iqn.2026-01.net.sim:bootdisk00", 30);
  s.destination_ip_type = 1;
  const u8 address[4] = {192, 168, 10, 20};
  std::memcpy(s.destination_address, address, 4);
  s.destination_port = 3260;
  s.connection.header_digest = 1;
  s.connection.data_digest = 0;
  return s;
}

session_params ipv6_session() {
  session_params s = chap_session("iqn.host", "initsecret01");
  s.isid[4] = 0x00;
  s.isid[5] = 0x07;
  s.flags = kSessionBoot;
  std::memcpy(s.target_name, "iqn.v6", 6);
  // The session's address type and the record's differ: 16 here becomes kBootAddressIpv6 in the
  // record, and the 1 of the IPv4 session becomes 0.
  s.destination_ip_type = 16;
  // The bytes run from 0xF0 to 0xFF, so a check of the first and last one shows that all 16 were
  // placed at the right offset.
  for (u8 i = 0; i < 16; ++i) s.destination_address[i] = static_cast<u8>(0xF0 + i);
  s.destination_port = 0x0CBC;
  std::memcpy(s.connection.target_chap_name, "tgt", 3);
  std::memcpy(s.connection.target_chap_secret, "targetsecret", 12);
  s.connection.target_chap_name_length = 3;
  s.connection.target_chap_secret_length = 12;
  return s;
}

// An empty result stands for a refused session, so callers check the size before they index into
// the bytes. Otherwise the record's own size field says how much to copy.
Bytes record_bytes(const session_params& s) {
  vexo::iscsi::BootRecordPtr r(VEXO_create_TLV(&s));
  if (!r) return {};
  const auto* p = reinterpret_cast<const u8*>(r.get());
  return Bytes(p, p + r->size);
}

Bytes text(const char* t) { return Bytes(t, t + std::strlen(t)); }

TEST(BootTargetRecord, Ipv4WithoutChap) {
  const Bytes r = record_bytes(ipv4_session());
  // 29 is the fixed part: 27 bytes ahead of the address, and the two initiator length bytes, which
  // are present even without CHAP.
  ASSERT_EQ(r.size(), 63u) << "29 + 4 + 30";
  // Offsets 24 to 26 hold the lengths of the target's name, CHAP name and CHAP secret: 30, 0, 0.
  // The port 3260 is 0x0CBC, stored low byte first. The length at offsets 1 and 2 is 63, the whole
  // record including its first three bytes, unlike in the other TLVs here.
  const Bytes head{kTlvBootTarget, 63, 0, 3, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0,
                   0 /*auth*/,     0x34, 0x12 /*qualifier*/, 1, 0 /*digests*/, 0xBC, 0x0C /*port*/,
                   0 /*IPv4*/,     30, 0, 0};
  EXPECT_EQ(Bytes(r.begin(), r.begin() + 27), head);
  EXPECT_EQ(Bytes(r.begin() + 27, r.begin() + 31), (Bytes{192, 168, 10, 20}));
  EXPECT_EQ(Bytes(r.begin() + 31, r.begin() + 61), text("iqn.2026-01.net.sim:bootdisk00"));
  EXPECT_EQ(Bytes(r.begin() + 61, r.end()), (Bytes{0, 0})) << "no initiator CHAP";
}

TEST(BootTargetRecord, Ipv6WithMutualChap) {
  const Bytes r = record_bytes(ipv6_session());
  // The sum is 86: the fixed 29, the address, the target's name, CHAP name and secret, then the
  // initiator's name and secret.
  const size_t size = 29 + 16 + 6 + 3 + 12 + 8 + 12;
  ASSERT_EQ(r.size(), size);
  EXPECT_EQ(r[1] | r[2] << 8, static_cast<int>(size));
  EXPECT_EQ(r[16], kBootAuthMutual);
  EXPECT_EQ(r[17] | r[18] << 8, 7);
  EXPECT_EQ(r[23], kBootAddressIpv6);
  EXPECT_EQ((Bytes{r[24], r[25], r[26]}), (Bytes{6, 3, 12}));
  EXPECT_EQ(r[27], 0xF0);
  EXPECT_EQ(r[42], 0xFF);
  // The variable part after the 16-byte address starts at 27 + 16 = 43. Each call of next moves
  // the position on, so the checks must follow the order of the record.
  size_t at = 43;
  auto next = [&](size_t n) {
    Bytes b(r.begin() + static_cast<std::ptrdiff_t>(at), r.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
    return b;
  };
  EXPECT_EQ(next(6), text("iqn.v6"));
  EXPECT_EQ(next(3), text("tgt"));
  EXPECT_EQ(next(12), text("targetsecret"));
  // The initiator's two lengths are not with the others in the head; they come directly before the
  // initiator's name and secret, after the target's secret.
  EXPECT_EQ(next(2), (Bytes{8, 12}));
  EXPECT_EQ(next(8), text("iqn.host"));
  EXPECT_EQ(next(12), text("initsecret01"));
}

TEST(BootTargetRecord, OneWayChapLeavesTheInitiatorOut) {
  session_params s = ipv6_session();
  // The initiator's name and secret stay filled in, so leaving them out must follow from the flag
  // and not from empty fields.
  s.connection.mutual_chap = 0;
  const Bytes r = record_bytes(s);
  ASSERT_EQ(r.size(), 29u + 16 + 6 + 3 + 12);
  EXPECT_EQ(r[16], kBootAuthOneWay);
  EXPECT_EQ((Bytes{r[r.size() - 2], r[r.size() - 1]}), (Bytes{0, 0}));
}

TEST(BootTargetRecord, FirmwareLengthsPastTheirFieldsAreRefused) {
  struct Case {
    const char* what;
    u16 login_connection_options::*length;
    u16 value;
  };
  // Each case starts from a valid mutual CHAP session and changes one length, so the refusal can
  // only come from that one. A target name of 256 characters is the subtle case: it has to be
  // refused because a single length byte in the record would hold 256 as 0.
  for (const Case& c : {Case{"target secret", &login_connection_options::target_chap_secret_length, 17},
                        Case{"target name", &login_connection_options::target_chap_name_length, 257},
                        Case{"target name past its length byte", &login_connection_options::target_chap_name_length, 256},
                        Case{"initiator secret", &login_connection_options::initiator_chap_secret_length, 17},
                        Case{"initiator name", &login_connection_options::initiator_chap_name_length, 300}}) {
    session_params s = ipv6_session();
    s.connection.*c.length = c.value;
    EXPECT_EQ(VEXO_create_TLV(&s), nullptr) << c.what;
  }
  session_params off = ipv6_session();
  // With chap at 0 the record drops the initiator's credentials as well, although mutual_chap is
  // still 1: only 29 + 16 + 6 = 51 bytes remain.
  off.connection.chap = 0;
  off.connection.target_chap_secret_length = 999;  // not read with CHAP off
  EXPECT_EQ(record_bytes(off).size(), 29u + 16 + 6);
}

// Region 3 as the firmware holds it: the boot target's record and three zero
// bytes, beside the boot code's own TLV.
Bytes boot_tlv(const session_params& s) { return record_bytes(s) + Bytes{0, 0, 0}; }

TEST(BootTargetRecord, ModeTwoRemovesOnlyTheSessionsTarget) {
  const Bytes settings = tlv(1, {1, 2, 3});
  session_params other = ipv6_session();
  // The other target differs from the session's in the last character of the name only, so a match
  // on address, port or qualifier alone would remove both.
  std::memcpy(other.target_name, "iqn.v7", 6);
  const session_params mine = ipv6_session();
  // A record's length field counts the whole record, but a walker steps 3 + length bytes. The
  // three zero bytes of boot_tlv fill that difference: the 86-byte record takes 89 bytes, and the
  // next TLV starts where the walker expects it.
  RegionPtr r = region_of(region_bytes(settings + boot_tlv(other) + boot_tlv(mine)));
  ASSERT_NE(r, nullptr);
  RegionPtr left(VEXO_remove_boot_tlv(r.get(), &mine, vexo::iscsi::kRemoveSessionBootTlvs));
  ASSERT_NE(left, nullptr);
  EXPECT_EQ(area_bytes(left.get()), settings + boot_tlv(other));

  session_params upper = mine;
  std::memcpy(upper.target_name, "IQN.V6", 6);
  left.reset(VEXO_remove_boot_tlv(r.get(), &upper, vexo::iscsi::kRemoveSessionBootTlvs));
  EXPECT_EQ(area_bytes(left.get()), settings + boot_tlv(other)) << "names compare without regard to case";

  session_params not_boot = mine;
  not_boot.flags = 0;
  // When nothing matches, the result is a full copy of the region and not null; null is kept for a
  // region that cannot be processed.
  left.reset(VEXO_remove_boot_tlv(r.get(), &not_boot, vexo::iscsi::kRemoveSessionBootTlvs));
  EXPECT_EQ(bytes_of(left.get()), bytes_of(r.get())) << "without the boot mark nothing is a candidate";

  session_params qualifier = mine;
  // Only the low byte of the qualifier changes, from 7 to 8, while the name stays the same. The
  // name alone is therefore not enough for a match.
  qualifier.isid[5] = 8;
  left.reset(VEXO_remove_boot_tlv(r.get(), &qualifier, vexo::iscsi::kRemoveSessionBootTlvs));
  EXPECT_EQ(bytes_of(left.get()), bytes_of(r.get()));

  // Removing every boot target needs no session to compare with, so null is accepted in this mode.
  left.reset(VEXO_remove_boot_tlv(r.get(), nullptr, vexo::iscsi::kRemoveAllBootTlvs));
  EXPECT_EQ(area_bytes(left.get()), settings);
}

TEST(BootTargetRecord, ABootTlvWhoseNamePassesItIsRefused) {
  const session_params s = ipv4_session();
  Bytes bad = boot_tlv(s);
  // Offset 24 is the name's length. The name starts at 31, so 200 characters would end at 231, far
  // outside the 66-byte TLV. The TLV's own length is untouched, which is why region_of still
  // accepts the region and the removal has to check the inner length itself.
  bad[24] = 200;  // the name length runs past the TLV
  RegionPtr r = region_of(region_bytes(bad));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(VEXO_remove_boot_tlv(r.get(), &s, vexo::iscsi::kRemoveSessionBootTlvs), nullptr);
}

}  // namespace
}  // namespace vexo::test
