// Profile records and their codes: the walks stay inside the answer, function
// numbers keep the bits around them, and the code tables read as the
// firmware's texts.
#include <gtest/gtest.h>

#include <vector>

#include "backend/config/descriptor_walk.h"
#include "backend/config/profile_codes.h"
#include "sim/config/profile_firmware.h"

namespace {

using namespace vexo::profile;

// Collects the descriptor types in the order visited. The callback returns true to go on, so only
// the walk's own limits end it.
std::vector<u8> types_walked(const std::vector<u8>& answer) {
  std::vector<u8> types;
  walk_resources(answer, [&](const Descriptor& d) {
    types.push_back(d.type);
    return true;
  });
  return types;
}

// The count goes little-endian into the first two bytes and descriptors start at byte 4. It is
// passed separately from the descriptors so that a test can make it disagree with them.
std::vector<u8> answer_of(u16 count, std::vector<std::vector<u8>> descriptors, size_t size = 0) {
  std::vector<u8> a{static_cast<u8>(count & 0xFF), static_cast<u8>(count >> 8), 0, 0};
  for (auto& d : descriptors) a.insert(a.end(), d.begin(), d.end());
  if (size) a.resize(size, 0);
  return a;
}

TEST(ProfileRecords, WalkSkipsByLengthAndStopsAtCountLengthAndEnd) {
  const auto pcie = vexo::sim::pcie_descriptor(1, 1, 1, 1, 0, 0);
  std::vector<u8> mc(kMcDescriptorBytes, 0);
  mc[0] = DESC_MC, mc[1] = kMcDescriptorBytes;
  std::vector<u8> odd(12, 0);
  odd[0] = 0x77, odd[1] = 12;
  std::vector<u8> empty(8, 0);  // a zero length would repeat for ever
  empty[0] = DESC_NIC;

  EXPECT_TRUE(types_walked(answer_of(0, {pcie})).empty());
  EXPECT_EQ(types_walked(answer_of(3, {mc, odd, pcie})), (std::vector<u8>{DESC_MC, 0x77, DESC_PCIE}));
  EXPECT_EQ(types_walked(answer_of(2, {pcie, pcie, pcie})).size(), 2u);
  // Only the first descriptor is seen: the zero length of the second ends the walk, and the valid
  // one behind it is never reached.
  EXPECT_EQ(types_walked(answer_of(0xFFFF, {pcie, empty, pcie})), (std::vector<u8>{DESC_PCIE}));
  // A count past the buffer: the walk ends at its end.
  EXPECT_EQ(types_walked(answer_of(500, {pcie, pcie})).size(), 2u);
  // Takes ten bytes off the second descriptor. Reading it as a whole record must fail, so adding
  // up the results of as gives 1.
  auto cut = answer_of(2, {pcie, pcie});
  cut.resize(cut.size() - 10);
  size_t whole = 0;
  walk_resources(cut, [&](const Descriptor& d) {
    sli4_resc_desc_pcie p{};
    whole += d.as(p);
    return true;
  });
  EXPECT_EQ(whole, 1u) << "a descriptor cut by the buffer's end is no record";
}

TEST(ProfileRecords, CapabilityWalkTakesASignedCount) {
  std::vector<u8> a(64, 0);
  // The count of this answer is four bytes wide and signed. Taken as unsigned, -3 would be
  // 4,294,967,293 descriptors instead of none.
  const i32 negative = -3;
  std::memcpy(a.data(), &negative, 4);
  a[4] = CAP_NIC, a[5] = 4;
  int seen = 0;
  walk_capabilities(a, [&](const Descriptor&) { return ++seen, true; });
  EXPECT_EQ(seen, 0);
  const i32 many = 0x7FFFFFFF;  // zero lengths follow the first descriptor
  std::memcpy(a.data(), &many, 4);
  walk_capabilities(a, [&](const Descriptor&) { return ++seen, true; });
  // seen is still 0 from the negative count, so 1 is the second walk's own total. It ends at the
  // zero length after the first capability, far below the count.
  EXPECT_EQ(seen, 1);
}

TEST(ProfileRecords, FunctionNumberKeepsTheHighBitsOfByte7) {
  std::vector<u8> d(kDescriptorBytes, 0);
  d[7] = 0xFC;
  // The number has ten bits: 0xF3 goes into byte 6 and the upper two bits, 2, into bits 0 and 1 of
  // byte 7. The other bits there belong to someone else and stay, so 0xFC becomes 0xFE.
  set_pf_number(d.data(), 0x2F3);
  EXPECT_EQ(d[6], 0xF3);
  EXPECT_EQ(d[7], 0xFE);
  EXPECT_EQ(pf_number(Descriptor{DESC_PCIE, d}), 0x2F3);
}

TEST(ProfileRecords, ProtocolDescriptorsGiveTheirLinkAndMac) {
  const std::array<u8, 6> mac{1, 2, 3, 4, 5, 6};
  for (u8 type : {DESC_NIC, DESC_ISCSI, DESC_FCOE}) {
    // 0x42 has bit 6 set above the link number. The mask of six bits leaves 2.
    const auto d = vexo::sim::protocol_descriptor(type, 3, 0x42, mac);
    u8 link = 0;
    const u8* m = nullptr;
    ASSERT_TRUE(protocol_link(Descriptor{type, d}, link, m)) << int(type);
    EXPECT_EQ(link, 2);  // bits 0-5
    EXPECT_EQ(std::vector<u8>(m, m + 6), std::vector<u8>(mac.begin(), mac.end()));
  }
  u8 link = 0;
  const u8* m = nullptr;
  // A RoCE descriptor gives no link, even though it was built with the same arguments.
  EXPECT_FALSE(protocol_link(Descriptor{DESC_ROCE, vexo::sim::protocol_descriptor(DESC_ROCE, 3, 1, mac)}, link, m));
}

TEST(ProfileCodes, Tables) {
  EXPECT_STREQ(mc_type_name(0), "None");
  EXPECT_STREQ(mc_type_name(1), "None");
  EXPECT_STREQ(mc_type_name(3), "KDFLEX");
  // The odd lower-case l is part of the text and compared exactly. Looking a name up in
  // mc_type_code ignores case.
  EXPECT_STREQ(mc_type_name(8), "KDFlEXQBG");
  EXPECT_EQ(mc_type_name(9), nullptr);
  EXPECT_EQ(mc_type_name(11), nullptr);
  EXPECT_EQ(mc_type_code("npar"), 5);
  EXPECT_EQ(mc_type_code("KDFlexQBG"), 8);
  EXPECT_EQ(mc_type_code("bogus"), 0);
  EXPECT_STREQ(management_type_text(3), "N/A");
  EXPECT_EQ(management_type_text(8), nullptr);
  EXPECT_EQ(pf_type_code("NIC+RoCE"), 8);
  EXPECT_EQ(pf_type_code("None"), 15);
  // 15 stands for None and for unknown names alike, so a caller that must tell them apart has to
  // check the name first, as protocol_name does by returning null.
  EXPECT_EQ(pf_type_code("anything"), 15);
  EXPECT_STREQ(pf_type_text(4), "FCoE");
  EXPECT_EQ(pf_type_text(3), nullptr);
  EXPECT_STREQ(protocol_name("nic+roce"), "NIC+RoCE");
  EXPECT_EQ(protocol_name("NIC,x"), nullptr);
  EXPECT_EQ(protocol_name(""), nullptr);
}

TEST(ProfileCodes, SupportedTypesAndAvailableProtocols) {
  // Bits and names do not pair off one to one: 0x21 has two bits set and gives a single name, 0x19
  // has three and gives three.
  EXPECT_EQ(supported_mc_types(0x21), "vNIC2");
  EXPECT_EQ(supported_mc_types(0x19), "QMC,NPAR,vNIC1");
  EXPECT_EQ(supported_mc_types(0x680), "KDQMC,KDFlex,KDFlexQBG");
  EXPECT_EQ(supported_mc_types(0), "N/A");
  EXPECT_EQ(available_protocols(0x06), "iSCSI,FCoE");
  EXPECT_EQ(available_protocols(0x0F), "NIC,iSCSI,FCoE,RoCE");
  // No protocol gives an empty text, whereas the list of types above reads N/A for an empty mask.
  EXPECT_EQ(available_protocols(0), "");
}

}  // namespace
