// Value rules, one table per validator, with the exact results and the
// canonical IPv6 texts.
#include <gtest/gtest.h>

#include <string>

#include "engine/hm.h"

namespace {

// Each test runs a table of texts through one validator and compares the exact result code: 0
// accepts, 7 is a number outside its bounds, 8 a string length outside its bounds, and 6 a text
// that is malformed or not allowed. The address check also rewrites accepted IPv6 text in place,
// so its callers pass writable buffers with room for the longer form. The last test goes through
// vexo_validate, which picks the rule from a type and takes the list and both bounds in one call.
struct Case {
  std::string value;
  u32 result;
};

TEST(Validate, Strings) {
  const Case cases[] = {{"", 8}, {std::string(32, 's'), 0}, {std::string(33, 's'), 8}, {"a", 0}};
  for (const auto& c : cases) EXPECT_EQ(vexo_validate_val_string(c.value.c_str(), 1, 32), c.result) << c.value;
  // The length 3 lies between 2 and 5, so swapping the bounds would accept it; the result 8 shows
  // they are used as given.
  EXPECT_EQ(vexo_validate_val_string("abc", 5, 2), 8u);  // bounds as stored, min above max
}

TEST(Validate, Integers) {
  // The prefix chooses the base: 0x10 is 16, and 09 fails because 9 is no octal digit. Leading
  // blanks and a plus sign pass, trailing blanks do not. 4294967297 and -4294967295 would both
  // become 1 if cut to 32 bits, so the range must be checked on the wider value.
  const Case cases[] = {
      {"0x10", 0},        {"010", 0},
      {"5 ", 6},          {"", 6},
      {"4095", 7},        {"1", 0},
      {"4094", 0},        {"0", 7},
      {"-1", 7},          {"12345678901", 7},
      {"abc", 6},         {" 12", 0},
      {"+3", 0},          {"0x", 6},
      {"4294967297", 7},  {"09", 6},
      {"-4294967295", 7}, {"99999999999999999999", 7},
  };
  for (const auto& c : cases) EXPECT_EQ(vexo_validate_val_integer(c.value.c_str(), 1, 4094), c.result) << c.value;
  EXPECT_EQ(vexo_validate_val_integer("2147483647", INT32_MIN, INT32_MAX), 0u);
  // One above INT32_MAX would wrap to INT32_MIN and pass if it were narrowed before the
  // comparison.
  EXPECT_EQ(vexo_validate_val_integer("2147483648", INT32_MIN, INT32_MAX), 7u);
  EXPECT_EQ(vexo_validate_val_integer("-2147483648", INT32_MIN, INT32_MAX), 0u);
}

TEST(Validate, IPv4) {
  const Case cases[] = {
      {"10.0.0.1", 0},  {"0.0.0.0", 6},     {"255.255.255.255", 6},  {"127.0.0.1", 6}, {"255.1.1.1", 6},
      {"224.0.0.1", 0}, {"1.2.3", 6},       {"1.2.3.4.", 6},         {"1.2.3.256", 6}, {"1..2.3", 0},
      {"0.1.2.3", 0},   {"::", 6},          {"1.2.3.-1", 6},         {"1.2.3.-0", 0},  {"1.2.3.4 ", 6},
      {"", 6},          {"10.0.0.0001", 0}, {"100.100.100.1000", 6},
      // At most 15 characters, even when every part is a valid number.
      {"100.100.100.001", 0}, {"100.100.100.0001", 6}, {"010.100.100.0001", 6},
  };
  for (const auto& c : cases) {
    std::string v = c.value;
    // The same call can expand IPv6 text to 39 characters, so the buffer is writable, zero-filled
    // and longer than any row.
    v.resize(64, '\0');
    EXPECT_EQ(vexo_validate_ip(v.data()), c.result) << c.value;
    EXPECT_EQ(std::string(v.c_str()), c.value);  // IPv4 text is never changed
  }
}

TEST(Validate, IPv6WithCanonicalForm) {
  struct {
    const char* value;
    u32 result;
    // The canonical form has eight groups of four capital hex digits, 39 characters in all. It is
    // null for refused rows, where the buffer is not compared. Among the rows, a leading :: is
    // refused, and so is one standing for a single group, as in 1:2:3:4:5:6:7::.
    const char* canonical;
  } const cases[] = {
      {"fe80::1", 0, "FE80:0000:0000:0000:0000:0000:0000:0001"},
      {"1::", 0, "0001:0000:0000:0000:0000:0000:0000:0000"},
      {"1:2:3:4:5:6:7:8", 0, "0001:0002:0003:0004:0005:0006:0007:0008"},
      {"1:2:3:4:5:6::", 0, "0001:0002:0003:0004:0005:0006:0000:0000"},
      {"2001:db8::ff00:42:8329", 0, "2001:0DB8:0000:0000:0000:FF00:0042:8329"},
      {"ABCD:EF01:2345:6789:abcd:ef01:2345:6789", 0, "ABCD:EF01:2345:6789:ABCD:EF01:2345:6789"},
      {"::1", 6, nullptr},
      {"1:2", 6, nullptr},
      {"1:2:3:4:5:6:7:8:9", 6, nullptr},
      {"1:2:3:4:5:6:7::", 6, nullptr},
      {"1::2::3", 6, nullptr},
      {"::::::1", 6, nullptr},
      {"1::::2", 6, nullptr},
      {"12345::1", 6, nullptr},
      {"1:2:3:4:5:6:7:12345", 6, nullptr},
      {"::ffff:1.2.3.4", 6, nullptr},
      {":1:2:3:4:5:6:7", 6, nullptr},
      {"1:2:3:4:5:6:7:g", 6, nullptr},
  };
  for (const auto& c : cases) {
    // The text grows in place, from 3 characters to 39 for "1::", so the buffer cannot be sized by
    // the input.
    char buffer[256] = {};
    strcpy(buffer, c.value);
    EXPECT_EQ(vexo_validate_ip(buffer), c.result) << c.value;
    if (c.canonical) {
      EXPECT_STREQ(buffer, c.canonical);
    }
  }
  char empty[4] = "";
  EXPECT_EQ(vexo_validate_ipv6(empty), 6u);
  char longest[256];
  memset(longest, 'a', 255);
  longest[255] = '\0';
  // The colon makes the first group a valid "aaaa"; the 250 digits after it must then be refused
  // as a group.
  longest[4] = ':';
  EXPECT_EQ(vexo_validate_ipv6(longest), 6u);
}

TEST(Validate, SubnetMasks) {
  const Case cases[] = {
      {"255.255.255.0", 0},
      {"255.255.255.255", 0},
      {"128.0.0.0", 0},
      {"0.0.0.0", 6},
      {"255.0.255.0", 6},
      {"255.255.255", 6},
      {"255.255.255.0.0", 6},
      {"255.255.254.0", 0},
      {"255.255.256.0", 6},
      {"255.255.255.254", 0},
      {"", 6},
      {"255x.0.0.0", 0},
      {"0.0.0.1", 6},
      {"255.255.255.255.", 6},
      {"255.255.255.0000", 6},
      {"255.255.255.000", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(vexo_validate_subnetmask(c.value.c_str()), c.result) << c.value;
}

TEST(Validate, Lists) {
  const Case enabled[] = {{"enabled", 0}, {"DISABLED", 0}, {"Enabled ", 6}, {"", 6}, {"Enabled,Disabled", 6}};
  for (const auto& c : enabled) EXPECT_EQ(vexo_validate_list(c.value.c_str(), "Enabled,Disabled"), c.result) << c.value;
  // An empty value matches an empty item, whether between commas, after the last one or as the
  // whole list.
  EXPECT_EQ(vexo_validate_list("", "a,,b"), 0u);
  EXPECT_EQ(vexo_validate_list("", "a,"), 0u);
  EXPECT_EQ(vexo_validate_list("", ""), 0u);
  EXPECT_EQ(vexo_validate_list("a", ""), 6u);
  // The empty item in the middle does not end the search.
  EXPECT_EQ(vexo_validate_list("b", "a,,b"), 0u);
}

TEST(Validate, DispatchByType) {
  char v[64] = "fe80::2";
  EXPECT_EQ(vexo_validate(v, "", VALUE_IPADDR, 0, 0), 0u);
  EXPECT_STREQ(v, "FE80:0000:0000:0000:0000:0000:0000:0002");
  strcpy(v, "7");
  // 7 lies within 5 to 11 but is not in the list, so the bounds play no part for this type.
  EXPECT_EQ(vexo_validate(v, "0,1,2,3,4,5,6", VALUE_LIST, 5, 11), 6u);
  EXPECT_EQ(vexo_validate(v, "", VALUE_INTEGER, 1, 6), 7u);
  EXPECT_EQ(vexo_validate(v, "", VALUE_STRING, 2, 6), 8u);
  EXPECT_EQ(vexo_validate(v, "", VALUE_SUBNETMASK, 0, 0), 6u);
  // Type 5 accepts "7" with both bounds 0, which the integer rule would answer with 7 and the
  // string rule with 8.
  EXPECT_EQ(vexo_validate(v, "", 5, 0, 0), 0u);
}

}  // namespace
