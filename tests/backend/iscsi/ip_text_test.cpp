// Address texts: the dotted validator's rules, IPv6 normalisation (shared
// with the engine's value rules) and the conversions to bytes and back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "backend/iscsi/ip_text.h"
#include "engine/hm.h"

namespace vexo::test {
namespace {

TEST(Ipv4Text, RulesAsATable) {
  struct Case {
    const char* text;
    int rule;
    u32 valid;
  } cases[] = {
      {"192.168.1.1", kIpRuleHost, 1},     {"0.1.2.3", kIpRuleHost, 1},       {"224.0.0.1", kIpRuleHost, 1},
      {"127.0.0.1", kIpRuleHost, 0},       {"255.1.1.1", kIpRuleHost, 0},     {"255.255.255.255", kIpRuleHost, 0},
      {"0.0.0.0", kIpRuleHost, 0},         {"0.0.0.0", kIpRuleAny, 0},        {"255.255.255.255", kIpRuleAny, 1},
      {"127.0.0.1", kIpRuleAny, 1},        {"010.001.0.1", kIpRuleHost, 1},   {"255.255.252.0", kIpRuleMask, 1},
      {"255.255.255.255", kIpRuleMask, 1}, {"255.0.255.0", kIpRuleMask, 0},   {"255.128.128.0", kIpRuleMask, 0},
      {"0.255.255.255", kIpRuleMask, 0},   {"0.0.0.0", kIpRuleMask, 0},       {"128.0.0.0", kIpRuleMask, 1},
      {"192.168.1.1", 2, 0},
  };
  for (const Case& c : cases) {
    u8 b[4] = {};
    EXPECT_EQ(validateIPAddress(c.text, b, c.rule), c.valid) << c.text << " rule " << c.rule;
  }
  u8 b[4] = {};
  ASSERT_EQ(validateIPAddress("10.20.30.40", b, kIpRuleHost), 1u);
  // The bytes follow the order of the text, first octet first.
  EXPECT_EQ(b[0], 10);
  EXPECT_EQ(b[3], 40);
}

TEST(Ipv4Text, MalformedTextsFailEveryRule) {
  const char* bad[] = {"1.2.3",     "1.2.3.4.5", "1..2.3",   ".1.2.3",   "1.2.3.",  "1.2.3.256", "1.2.3.4 ",
                       "a.b.c.d",   "",          "1.2.3.-4", "1.2.3.4a",
                       // only the whole text counts: its first 15 characters are a valid address
                       "192.168.100.2001"};
  for (const char* text : bad)
    for (int rule : {kIpRuleAny, kIpRuleHost, kIpRuleMask}) {
      u8 b[4] = {};
      EXPECT_EQ(validateIPAddress(text, b, rule), 0u) << text << " rule " << rule;
    }
  u8 b[4] = {};
  // A null text is refused like a malformed one.
  EXPECT_EQ(validateIPAddress(nullptr, b, kIpRuleAny), 0u);
}

TEST(Ipv6Text, NormalisedOrRefused) {
  // A leading colon is refused even where "::" is common notation, so "::1" fails while "1::"
  // passes. "1:2:3:4::5:6:7:8" fails because its eight groups leave nothing for "::" to stand for.
  struct Case {
    const char* text;
    const char* full;  // nullptr: invalid
  } cases[] = {
      {"fe80::1", "FE80:0000:0000:0000:0000:0000:0000:0001"},
      {"1::", "0001:0000:0000:0000:0000:0000:0000:0000"},
      {"1:2:3:4:5:6:7:8", "0001:0002:0003:0004:0005:0006:0007:0008"},
      {"abcd:ef01::2345", "ABCD:EF01:0000:0000:0000:0000:0000:2345"},
      {"::1", nullptr},
      {"::", nullptr},
      {":1:2:3:4:5:6:7", nullptr},
      {"1:2:3", nullptr},
      {"1::2::3", nullptr},
      {"12345::1", nullptr},
      {"1:12345::1", nullptr},
      {"1::12345", nullptr},
      {"1:2:3:4:5:6:7:8:9", nullptr},
      {"1:2:3:4::5:6:7:8", nullptr},
      {"1.2::3", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    // The validator rewrites its argument in place, so the buffer must have room for the longest
    // result: eight groups of four digits and seven colons, 39 characters, and the terminator.
    char text[64] = {};
    std::strncpy(text, c.text, sizeof text - 1);
    char engine[64] = {};
    // The engine gets its own copy of the input, since the first validator may already have
    // normalised the other one.
    std::strncpy(engine, c.text, sizeof engine - 1);
    const u32 r = validateIPv6Address(text);
    EXPECT_EQ(r, c.full ? 0u : 6u) << c.text;
    EXPECT_EQ(vexo_validate_ipv6(engine), r) << "the engine's rule agrees on " << c.text;
    if (c.full) {
      EXPECT_STREQ(text, c.full);
    }
  }
}

TEST(Ipv6Text, BytesToTextAndBack) {
  struct Case {
    u8 bytes[16];
    // The compact form shortens only the first run of zero groups: 1, ab, 0, 0, 5, 0, 0, 1 becomes
    // "1:ab::5:0:0:1". Sixteen zero bytes give an empty text in both forms.
    const char* compact;
    const char* full;
  } cases[] = {
      {{0, 1, 0, 0xAB, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 1}, "1:ab::5:0:0:1", "0001:00AB:0000:0000:0005:0000:0000:0001"},
      {{0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 0}, "1:2:3:4:5:6:7:", "0001:0002:0003:0004:0005:0006:0007:0000"},
      {{0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "fe80::", "FE80:0000:0000:0000:0000:0000:0000:0000"},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, "0::1", "0000:0000:0000:0000:0000:0000:0000:0001"},
      {{0x12, 0x34, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xab, 0xcd}, "1234::abcd",
       "1234:0000:0000:0000:0000:0000:0000:ABCD"},
      {{}, "", ""},
  };
  for (const Case& c : cases) {
    char compact[40], full[40];
    U8IPv6ToStr(c.bytes, compact);
    EXPECT_STREQ(compact, c.compact);
    ipaddr_to_string(c.bytes, full, 16);
    EXPECT_STREQ(full, c.full);
    // The empty text is left out of the round trip and converted separately at the end.
    if (*c.full) {
      u8 back[16];
      StrToU8IPv6(c.full, back);
      EXPECT_EQ(std::memcmp(back, c.bytes, 16), 0) << c.full;
    }
  }
  u8 bytes[16] = {10, 1, 2, 3};
  char text[40];
  // Types 0, 1 and 5 read the same bytes: 0 gives zeros, while 1 and 5 give the first four bytes
  // dotted.
  ipaddr_to_string(bytes, text, 0);
  EXPECT_STREQ(text, "0.0.0.0");
  ipaddr_to_string(bytes, text, 1);
  EXPECT_STREQ(text, "10.1.2.3");
  ipaddr_to_string(bytes, text, 5);
  EXPECT_STREQ(text, "10.1.2.3");
  u8 zero[16];
  // Filled with ones first, so the zeros found afterwards must have been written by the
  // conversion.
  std::memset(zero, 0xFF, 16);
  StrToU8IPv6("", zero);
  for (u8 z : zero) EXPECT_EQ(z, 0);
}

}  // namespace
}  // namespace vexo::test
