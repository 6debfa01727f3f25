// The text conversions of the plugin's glue: address texts both ways and the
// hexadecimal pairs of ISIDs and LUN numbers.
#include "swima/glue.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace vexo::ima;

TEST(Glue, HexPairsFillOnlyWhatTheTextHolds) {
  uint8_t dest[8];
  std::memset(dest, 0xEE, sizeof dest);
  // Ten characters make five pairs; the last three bytes must keep their fill, so the size of the
  // destination is a limit and not a length to clear.
  ASSERT_EQ(Covert_Hex_To_Bin(dest, "0102030405", 10, 8), IMA_STATUS_SUCCESS);
  EXPECT_EQ(std::vector<uint8_t>(dest, dest + 8), (std::vector<uint8_t>{1, 2, 3, 4, 5, 0xEE, 0xEE, 0xEE}));
  std::memset(dest, 0xEE, sizeof dest);
  ASSERT_EQ(Covert_Hex_To_Bin(dest, "1", 1, 8), IMA_STATUS_SUCCESS);
  EXPECT_EQ(dest[0], 0xEE) << "one character is no pair";
  // Each pair is read up to its first character that is not hexadecimal: "1z" gives 1, "z1" gives
  // 0 and "ff" gives 255. Bad digits are no error.
  ASSERT_EQ(Covert_Hex_To_Bin(dest, "1zz1ff", 6, 3), IMA_STATUS_SUCCESS);
  EXPECT_EQ(std::vector<uint8_t>(dest, dest + 3), (std::vector<uint8_t>{1, 0, 0xFF}));
  EXPECT_EQ(Covert_Hex_To_Bin(nullptr, "01", 2, 1), IMA_STATUS_ERROR);
}

TEST(Glue, AddressTextsBothWays) {
  IMA_IP_ADDRESS a{};
  parse_address("192.0.2.200", a);
  EXPECT_EQ(a.ipv4Address, 1u);
  // The fifth byte shows that nothing follows the four parts.
  EXPECT_EQ(std::vector<uint8_t>(a.ipAddress, a.ipAddress + 5), (std::vector<uint8_t>{192, 0, 2, 200, 0}));
  EXPECT_EQ(address_text(a), "192.0.2.200");
  parse_address("10..1", a);  // empty parts are skipped, a missing one is 0
  EXPECT_EQ(std::vector<uint8_t>(a.ipAddress, a.ipAddress + 4), (std::vector<uint8_t>{10, 1, 0, 0}));

  // The record is reused on purpose: the IPv4 flag set by the earlier texts must be cleared.
  parse_address("2001:0DB8:0000:0000:0000:0000:0000:00A1", a);
  EXPECT_EQ(a.ipv4Address, 0u);
  EXPECT_EQ(a.ipAddress[0], 0x20);
  EXPECT_EQ(a.ipAddress[3], 0xB8);
  EXPECT_EQ(a.ipAddress[15], 0xA1);
  // The text form is lower case with all eight groups written out; runs of zeros are not
  // shortened.
  EXPECT_EQ(address_text(a), "2001:0db8:0000:0000:0000:0000:0000:00a1");
  // Port 0 is printed as the default port.
  EXPECT_EQ(port_text(0), "3260");
  EXPECT_EQ(port_text(3261), "3261");
}

}  // namespace
