// The DCBX record and the pure decoders of the port backend, on bytes made
// here: the write request made from a read, bit maps, descriptor walks and the
// texts of outside answers.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "backend/port/dcbx_codec.h"
#include "backend/port/lldp_text.h"
#include "backend/port/number_text.h"
#include "backend/port/opg_walk.h"
#include "backend/port/port_identity.h"

namespace vexo::port {
namespace {

template <typename T>
std::vector<u8> bytes_of(const T& record) {
  std::vector<u8> b(sizeof record);
  std::memcpy(b.data(), &record, sizeof record);
  return b;
}
template <typename T>
T record_of(const std::vector<u8>& b) {
  T r;
  std::memcpy(&r, b.data(), sizeof r);
  return r;
}

// A read answer whose every byte says where it came from.
std::vector<u8> patterned_answer(size_t size) {
  std::vector<u8> b(size);
  for (size_t i = 0; i < size; ++i) b[i] = static_cast<u8>(i * 7 + 3);
  b[0] = 1;  // state
  b[2] = 4;  // TLV count
  // Entries 0 to 3 of the TLV table in use, the others free.
  for (size_t entry = 0; entry < kDcbxAppTlvs; ++entry)
    b[4 + offsetof(dcbx_cfg_body, app) + entry * sizeof(dcbx_app_tlv) + offsetof(dcbx_app_tlv, in_use)] = entry < 4;
  return b;
}

TEST(DcbxRecord, ReadRequestNamesOnlyTheView) {
  const auto request = bytes_of(dcbx_read_request(DCBX_VIEW_PEER));
  ASSERT_EQ(request.size(), 312u);
  EXPECT_EQ(request[0], 2);
  for (size_t i = 1; i < request.size(); ++i) ASSERT_EQ(request[i], 0) << i;
  EXPECT_EQ(bytes_of(dcbx_read_request_v1(DCBX_VIEW_OPERATIONAL)).size(), 368u);
}

TEST(DcbxRecord, VersionZeroWriteCarriesWhatTheReadGave) {
  const auto read = patterned_answer(312);
  const auto w = bytes_of(dcbx_write_request(record_of<dcbx_cfg_params>(read)));
  ASSERT_EQ(w.size(), 312u);
  EXPECT_EQ(w[0], 1);
  EXPECT_EQ(w[1], 4);  // the entries in use
  EXPECT_EQ(w[2], 0);
  EXPECT_EQ(w[3], 0);
  for (size_t i = 4; i < 312; ++i) {
    const bool zero = (i >= 12 && i < 16) || (i >= 20 && i < 24);  // QCN word, reserved bytes
    ASSERT_EQ(w[i], zero ? 0 : read[i]) << i;
  }
}

TEST(DcbxRecord, VersionOneWriteAlsoCarriesTheQcnWordAndCnpvMap) {
  const auto read = patterned_answer(368);
  const auto w = bytes_of(dcbx_write_request_v1(record_of<dcbx_cfg_params_v1>(read)));
  ASSERT_EQ(w.size(), 368u);
  EXPECT_EQ(w[1], 4);
  for (size_t i = 12; i < 16; ++i) EXPECT_EQ(w[i], read[i]) << i;
  EXPECT_EQ(w[312], read[312]);
  for (size_t i = 313; i < 368; ++i) ASSERT_EQ(w[i], 0) << i;  // ready map and tail not carried
}

// The count a write sends is that of the entries in use in its table, never
// the firmware's count (which is not trusted): only an in-use byte of 1 counts.
TEST(DcbxRecord, TlvCountIsTheEntriesInUse) {
  dcbx_cfg_params read{};
  read.tlv_count = 200;
  EXPECT_EQ(dcbx_write_request(read).tlv_count, 0);
  for (dcbx_app_tlv& entry : read.body.app) entry.in_use = 1;
  EXPECT_EQ(dcbx_write_request(read).tlv_count, 15);
  read.tlv_count = 0;
  read.body.app[3].in_use = 0;
  read.body.app[9].in_use = 2;
  EXPECT_EQ(dcbx_write_request(read).tlv_count, 13);
}

TEST(DcbxRecord, BitMapsAndMemberships) {
  const u8 pfc[8] = {1, 0, 0, 1, 0, 0, 0, 1};
  EXPECT_EQ(bitmap_of(pfc), 0x89);
  const u8 not_one[8] = {2, 0xFF, 0, 0, 0, 0, 0, 0};  // only a 1 counts
  EXPECT_EQ(bitmap_of(not_one), 0);
  dcbx_cfg_body body{};
  const u8 groups[8] = {15, 15, 0, 0, 1, 1, 1, 15};
  for (size_t k = 0; k < 8; ++k) body.priority_group[k].group = groups[k];
  EXPECT_EQ(group_members(body, kDcbxStrictGroup), 0x83);
  EXPECT_EQ(group_members(body, 1), 0x70);
  u8 flags[8] = {};
  set_flags(flags, 0x09);
  EXPECT_EQ(std::vector<u8>(flags, flags + 8), (std::vector<u8>{1, 0, 0, 1, 0, 0, 0, 0}));
}

TEST(DcbxRecord, TlvTableEntries) {
  dcbx_cfg_body body{};
  EXPECT_EQ(first_free_tlv(body), 0u);
  fill_tlv(body.app[0], 0x8906, 0, 0x1B21, 0x08);
  EXPECT_EQ(first_free_tlv(body), 1u);
  const auto entry = bytes_of(body.app[0]);
  EXPECT_EQ(entry, (std::vector<u8>{0x06, 0x89, 0, 1, 0x21, 0x1B, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}));
  for (auto& e : body.app) e.in_use = 1;
  EXPECT_FALSE(first_free_tlv(body));
}

TEST(PortIdentity, InterfaceTypesAndSpeedLists) {
  EXPECT_EQ(interface_type_text(3), "SFP_PLUS_10GB_TYPE");
  EXPECT_EQ(interface_type_text(13), "Not Supported");
  EXPECT_EQ(interface_type_text(14), "");
  EXPECT_EQ(speed_list(0), "0");
  EXPECT_EQ(speed_list(0x0C), "1Gb,10Gb");
  EXPECT_EQ(speed_list(0xFFC0), "");
  EXPECT_EQ(speed_list(0x21), "10Mb,40Gb");
}

TEST(NumberText, CNumbersAndDecimals) {
  struct Case {
    const char* text;
    std::optional<u32> value;
  };
  const Case c_numbers[] = {{"0x1f", 0x1f},
                            {"017", 15},
                            {"9", 9},
                            {"0", 0},
                            {"0x1G", {}},
                            {"-1", {}},
                            {"", {}},
                            {" 1", {}},
                            {"0x", {}},
                            {"08", {}},
                            {"4294967295", 0xFFFFFFFFu},
                            {"4294967296", {}},
                            {"+1", {}}};
  for (const Case& c : c_numbers) EXPECT_EQ(parse_c_number(c.text), c.value) << c.text;
  EXPECT_EQ(parse_decimal("100", 0, 100), 100u);
  EXPECT_EQ(parse_decimal("101", 0, 100), std::nullopt);
  EXPECT_EQ(parse_decimal("abc", 0, 100), std::nullopt);
  EXPECT_EQ(parse_decimal("", 0, 100), std::nullopt);
  EXPECT_EQ(parse_decimal("99999999999999999999", 0, 100), std::nullopt);
}

// An operating-parameters answer with descriptors of these (mode, length).
std::vector<u8> opg_answer(u16 count, std::vector<std::pair<u8, u16>> descriptors) {
  std::vector<u8> b(kOpgParamsBytes);
  std::memcpy(b.data(), &count, 2);
  size_t at = kOpgDescriptorsAt;
  for (auto [mode, length] : descriptors) {
    opg_descriptor d{};
    d.mode = mode;
    d.length = length;
    std::memcpy(b.data() + at, &d, sizeof d);
    at += length;
  }
  return b;
}

TEST(OperatingParameters, WalkFindsModesAndStaysInTheAnswer) {
  EXPECT_TRUE(any_mode_without_operational_pg(opg_answer(2, {{1, 8}, {2, 8}})));
  EXPECT_TRUE(any_mode_without_operational_pg(opg_answer(1, {{0x08, 8}})));  // bits 0-2 only
  EXPECT_FALSE(any_mode_without_operational_pg(opg_answer(2, {{1, 8}, {3, 8}})));
  // The count says two, the answer holds one: the second descriptor is not read.
  EXPECT_FALSE(any_mode_without_operational_pg(opg_answer(1, {{1, 8}})));
  // A length of 0 would name the same descriptor for ever.
  EXPECT_FALSE(any_mode_without_operational_pg(opg_answer(60000, {{1, 0}})));
  // Lengths that run past the end stop the walk.
  EXPECT_FALSE(any_mode_without_operational_pg(opg_answer(60000, {{1, 2060}})));
  std::vector<u8> short_answer(10);
  EXPECT_FALSE(any_mode_without_operational_pg(short_answer));
}

TEST(LldpText, NamesAndBoundedTexts) {
  EXPECT_EQ(chassis_type_name(1), "Chassis Component");
  EXPECT_EQ(chassis_type_name(9), "Unknown");
  EXPECT_EQ(chassis_type_name(0), "Unknown");
  EXPECT_EQ(port_type_name(6), "Agent Circuit Id");
  EXPECT_EQ(capability_name(0x14), "Bridge");
  EXPECT_EQ(capability_name(0x100), "Unknown");
  char field[512];
  std::memset(field, 'x', sizeof field);
  EXPECT_EQ(peer_text(field).size(), 255u);
  char shortfield[8] = {'a', 'b', 0, 'c'};
  EXPECT_EQ(peer_text(shortfield), "ab");
}

}  // namespace
}  // namespace vexo::port
