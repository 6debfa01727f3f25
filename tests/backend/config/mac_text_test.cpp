// The one MAC address check of the library, as a table.
#include <gtest/gtest.h>

#include <array>

#include "backend/config/mac_text.h"

namespace vexo::test {
namespace {

// Runs validateMACAddress over a table of texts and checks the dash and colon forms the library
// writes. Each row pairs a text with the expected verdict and octets; the octets of a refused text
// are not looked at.
struct MacCase {
  const char* text;
  bool valid;
  std::array<u8, 6> octets;
};

// Separators may be mixed. The seven-group text has 20 characters, and its first 17 are exactly
// six groups; the nine-group one is 17 long already, so the cut does not help it. Empty groups
// read 0 in front, but an empty last group is refused.
const MacCase kMacCases[] = {
    {"00:11:22:aa:BB:cc", true, {0x00, 0x11, 0x22, 0xaa, 0xbb, 0xcc}},
    {"00-11-22-33-44-55", true, {0x00, 0x11, 0x22, 0x33, 0x44, 0x55}},
    {"00:11-22:33-44:55", true, {0x00, 0x11, 0x22, 0x33, 0x44, 0x55}},
    {"0:1:2:3:4:5", true, {0, 1, 2, 3, 4, 5}},
    {"00:11:22:33:44:55:66", true, {0x00, 0x11, 0x22, 0x33, 0x44, 0x55}},  // cut after 17 characters
    {"::::ff:1", true, {0, 0, 0, 0, 0xff, 1}},                            // empty groups read 0
    {"100:0:0:0:0:0", false, {}},
    {"00:11:22:33:44", false, {}},
    {"00:11:22:33:44:", false, {}},
    {"00 11 22 33 44 55", false, {}},
    {"1:2:3:4:5:6:7:8:9", false, {}},
    {"zz:zz:zz:zz:zz:zz", false, {}},
    {"0g:11:22:33:44:55", false, {}},
    {"%s:%n:22:33:44:55", false, {}},
    {"", false, {}},
};

TEST(MacText, ValidateTable) {
  for (const MacCase& c : kMacCases) {
    SCOPED_TRACE(c.text);
    std::array<u8, 6> out;
    // A pattern no row expects, so a refused text that stored even one octet is noticed.
    out.fill(0xEE);
    EXPECT_EQ(validateMACAddress(c.text, out.data()), c.valid ? 1u : 0u);
    if (c.valid) {
      EXPECT_EQ(out, c.octets);
    } else {
      EXPECT_EQ(out, (std::array<u8, 6>{0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE})) << "nothing stored";
    }
  }
}

TEST(MacText, WrittenForms) {
  // 0x00, 0x0a and 0x01 need their leading zero; 0xbc and 0xff show lower case.
  const u8 mac[6] = {0x00, 0x0a, 0xbc, 0x01, 0xff, 0x10};
  EXPECT_EQ(nicfn::mac_dash(mac), "00-0a-bc-01-ff-10");
  EXPECT_EQ(nicfn::mac_colon(mac), "00:0a:bc:01:ff:10");
}

}  // namespace
}  // namespace vexo::test
