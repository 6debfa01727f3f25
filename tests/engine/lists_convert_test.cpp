// Comma lists and the small conversions.
#include <gtest/gtest.h>

#include <string>

#include "engine/hm.h"

namespace {

// Pins the results of helpers that mostly edit the caller's buffer in place, which is why the
// tests pass arrays and copies to them. For list add and delete, 0 means done and 1 refused, while
// search returns a pointer into the list or null. The calls in this first test share one list, so
// each expectation builds on the edits before it.
TEST(CommaLists, AddSearchDelete) {
  char list[256] = "a,c";
  EXPECT_EQ(vexo_internal_list_add(list, "b", 0), 0u);
  EXPECT_STREQ(list, "a,c,b");
  // Mode 1 ignores case, so the b already present blocks B; mode 0 compares exactly and appends
  // it.
  EXPECT_EQ(vexo_internal_list_add(list, "B", 1), 1u);
  EXPECT_EQ(vexo_internal_list_add(list, "B", 0), 0u);
  EXPECT_STREQ(list, "a,c,b,B");
  EXPECT_EQ(vexo_internal_list_search(list, "c", 0), list + 2);
  EXPECT_EQ(vexo_internal_list_search(list, "C", 2), nullptr);    // no such mode
  EXPECT_EQ(vexo_internal_list_search("ab,b", "a", 0), nullptr);  // whole items only
  EXPECT_EQ(vexo_internal_list_del(list, "B", 0), 0u);
  // Removing the first item takes the comma after it, removing the last takes the one before, so
  // no stray comma stays.
  EXPECT_EQ(vexo_internal_list_del(list, "a", 0), 0u);
  EXPECT_STREQ(list, "c,b");
  EXPECT_EQ(vexo_internal_list_del(list, "b", 0), 0u);
  EXPECT_STREQ(list, "c");
  EXPECT_EQ(vexo_internal_list_del(list, "x", 0), 1u);
  EXPECT_EQ(vexo_internal_list_del(list, "C", 1), 0u);
  EXPECT_STREQ(list, "");
  EXPECT_EQ(vexo_internal_list_add(list, "first", 0), 0u);
  EXPECT_STREQ(list, "first");
  EXPECT_EQ(vexo_internal_list_add(nullptr, "x", 0), 1u);
  EXPECT_EQ(vexo_internal_list_add(list, nullptr, 0), 1u);
}

// An item that would not fit whole is refused, the list unchanged.
TEST(CommaLists, AddRefusesAnItemThatWouldBeCut) {
  char list[256];
  std::string text(250, 'x');
  strcpy(list, text.c_str());
  EXPECT_EQ(vexo_internal_list_add(list, "12345", 0), 1u);  // 250 + 1 + 5 > 255
  EXPECT_EQ(std::string(list), text);
  EXPECT_EQ(vexo_internal_list_add(list, "1234", 0), 0u);  // exactly 255
  EXPECT_EQ(strlen(list), 255u);
  list[0] = '\0';
  EXPECT_EQ(vexo_internal_list_add(list, std::string(256, 'y').c_str(), 0), 1u);
  EXPECT_STREQ(list, "");
  // The comma counts too: 254 + 1 + 1 = 256, one over the limit.
  strcpy(list, std::string(254, 'z').c_str());
  EXPECT_EQ(vexo_internal_list_add(list, "q", 0), 1u);
}

TEST(Conversions, Shifts) {
  EXPECT_EQ(ULShr(0x80000000u, 31), 1u);
  // C++ leaves a shift of a 32-bit value by 32 or more undefined; the helpers must give 0 there.
  EXPECT_EQ(ULShr(0xFFFFFFFFu, 32), 0u);
  EXPECT_EQ(ULShl(1u, 40), 0u);
  EXPECT_EQ(ULShl(3u, 0), 3u);
  EXPECT_EQ(ULShl(1u, 31), 0x80000000u);
}

TEST(Conversions, SplitHexRadix) {
  char text[] = "a,b;c";
  // The result counts cuts, not parts: three parts give 2, and an empty text gives 0.
  EXPECT_EQ(backend_split(text, ",;"), 2u);
  EXPECT_STREQ(text, "a");
  EXPECT_STREQ(text + 2, "b");
  EXPECT_STREQ(text + 4, "c");
  char empty[] = "";
  EXPECT_EQ(backend_split(empty, ","), 0u);
  EXPECT_EQ(is_hex(reinterpret_cast<const u8*>("0aF9"), 4), 1u);
  EXPECT_EQ(is_hex(reinterpret_cast<const u8*>("0aG9"), 4), 0u);
  EXPECT_EQ(is_hex(reinterpret_cast<const u8*>("G"), 0), 1u);
  // In "1g" only the 1 counts in radix 16; "12" in radix 8 is 1 * 8 + 2 = 10.
  struct {
    const char* text;
    int radix;
    u32 value;
  } const numbers[] = {{"1F", 16, 31}, {"1f", 16, 31}, {"1g", 16, 1}, {"12", 8, 10}, {"ffffffff", 16, 0xFFFFFFFFu}};
  for (const auto& n : numbers) {
    std::string t = n.text;
    EXPECT_EQ(convert(t.data(), n.radix), n.value) << n.text;
  }
  // Each digit character is replaced by its value, so the text is no longer printable afterwards.
  char overwritten[] = "1A";
  convert(overwritten, 16);
  EXPECT_EQ(overwritten[0], 1);
  EXPECT_EQ(overwritten[1], 10);
}

TEST(Conversions, BitsCopiesSwaps) {
  u32 bits[32];
  // Each number fills eight entries, highest bit first: 128 starts with its 1, and 1 ends with it.
  EXPECT_EQ(vexo_bin(255, 0, 128, 1, bits), 0u);
  const u32 expected[32] = {1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0,
                            1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  EXPECT_EQ(memcmp(bits, expected, sizeof bits), 0);
  u32 words[3] = {0x11223344u, 0xAABBCCDDu, 0x01020304u};
  // A length of 5 reaches into the second word, which is swapped whole; the third stays as it was.
  swap32_buffer(words, 5);
  EXPECT_EQ(words[0], 0x44332211u);
  EXPECT_EQ(words[1], 0xDDCCBBAAu);
  EXPECT_EQ(words[2], 0x01020304u);
  u8 source[16];
  // Values from 200 up would turn negative if widened as signed bytes, so 215 shows an unsigned
  // copy.
  for (int i = 0; i < 16; ++i) source[i] = static_cast<u8>(200 + i);
  u32 wide[16];
  u8 narrow[16];
  copy_U32IP(wide, source);
  copy_U8IP(narrow, source);
  EXPECT_EQ(wide[15], 215u);
  EXPECT_EQ(memcmp(narrow, source, 16), 0);
}

}  // namespace
