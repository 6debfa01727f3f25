// The code-set routines: the strict decoder, the allocating conversions and
// the bounded copies into the host's wide fields.
#include "swima/codeset.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One row of the decoder table. A length of 0 means the sequence must be refused, and code_point
// is then not compared, so the 0 in those rows is only a filler.
struct DecodeCase {
  std::vector<uint8_t> bytes;
  uint32_t length;  // 0: invalid
  uint32_t code_point;
};

// The decoder checks form, not range: overlong and cut sequences are refused, while a surrogate
// and 0x110000 come through. The conversions tested further down are stricter and refuse 0x110000.
TEST(CodeSet, DecodesOneSequenceStrictly) {
  const DecodeCase cases[] = {
      {{0x41}, 1, 0x41},
      {{0xC3, 0xA9}, 2, 0xE9},
      {{0xC0, 0x80}, 0, 0},              // overlong, lead byte refused
      {{0xC1, 0xBF}, 0, 0},              // overlong
      {{0xE0, 0x80, 0x80}, 0, 0},        // overlong three-byte form
      {{0xE0, 0xA0, 0x80}, 3, 0x800},    // shortest three-byte form
      {{0xF0, 0x8F, 0xBF, 0xBF}, 0, 0},  // overlong four-byte form
      {{0xED, 0xA0, 0x80}, 3, 0xD800},   // surrogates pass
      {{0xF4, 0x8F, 0xBF, 0xBF}, 4, 0x10FFFF},
      {{0xF4, 0x90, 0x80, 0x80}, 4, 0x110000},
      {{0xF5, 0x80, 0x80, 0x80}, 0, 0},  // lead byte above 0xF4
      {{0x80}, 0, 0},                    // a continuation byte alone
      {{0xC3, 0x29}, 0, 0},              // not a continuation byte
      {{0xE2, 0x82}, 0, 0},              // cut by the end
  };
  for (const DecodeCase& c : cases) {
    // No row expects this value, so a decoder that reports a length without storing a code point
    // fails the comparison.
    uint32_t cp = 0xDEADBEEF;
    // The end pointer lies just behind the row's last byte. That is what cuts {0xE2, 0x82}: 0xE2
    // announces three bytes and only two lie before the end.
    const uint32_t n = Iscsi_CodeSetOldGetUtf8(c.bytes.data(), c.bytes.data() + c.bytes.size(), &cp);
    EXPECT_EQ(n, c.length) << "first byte 0x" << std::hex << int(c.bytes[0]);
    if (c.length) {
      EXPECT_EQ(cp, c.code_point);
    }
  }
}

TEST(CodeSet, CountsCodePointsOrRefusesTheWholeText) {
  EXPECT_EQ(Iscsi_CodeSet_LengthInCodePoints(""), 0);
  // Nine bytes but seven code points: each C3 A9 pair counts once.
  EXPECT_EQ(Iscsi_CodeSet_LengthInCodePoints("iqn.\xC3\xA9t\xC3\xA9"), 7);
  // The three good characters before the cut sequence do not count; the result is -1, not 3.
  EXPECT_EQ(Iscsi_CodeSet_LengthInCodePoints("abc\xE2\x82"), -1);
}

TEST(CodeSet, ConvertsBothWaysAndRefusesWhatHasNoForm) {
  // Both outputs start as a non-null dummy, so the null checks prove that the call stored the
  // pointer. A null input is a success (1) with a null result, unlike a refusal, which returns 0.
  uint32_t* wide = reinterpret_cast<uint32_t*>(1);
  ASSERT_EQ(Iscsi_CodeSet_UTF8ToUTF32(nullptr, &wide), 1u);
  EXPECT_EQ(wide, nullptr);
  char* text = reinterpret_cast<char*>(1);
  ASSERT_EQ(Iscsi_CodeSet_UTF32ToUTF8(nullptr, &text), 1u);
  EXPECT_EQ(text, nullptr);

  ASSERT_EQ(Iscsi_CodeSet_UTF8ToUTF32("a\xC3\xA9\xF4\x8F\xBF\xBF", &wide), 1u);
  // Seven bytes become three code points; the fourth unit read here is the terminator, which the
  // conversion back relies on to find the end.
  EXPECT_EQ(std::vector<uint32_t>(wide, wide + 4), (std::vector<uint32_t>{'a', 0xE9, 0x10FFFF, 0}));
  ASSERT_EQ(Iscsi_CodeSet_UTF32ToUTF8(wide, &text), 1u);
  EXPECT_EQ(std::string(text), "a\xC3\xA9\xF4\x8F\xBF\xBF");
  // The caller owns both results and releases them with free, before the same pointers are reused
  // below.
  std::free(text);
  std::free(wide);

  // The pointer still holds the address just freed, so the null check shows that a refusal clears
  // the output.
  EXPECT_EQ(Iscsi_CodeSet_UTF8ToUTF32("\xC0\x80", &wide), 0u);
  EXPECT_EQ(wide, nullptr);
  const uint32_t too_high[] = {'a', 0x110000, 0};
  EXPECT_EQ(Iscsi_CodeSet_UTF32ToUTF8(too_high, &text), 0u);
  EXPECT_EQ(text, nullptr);
}

TEST(CodeSet, WideFieldTakesNamesShorterThanItsWidth) {
  constexpr uint32_t kUnits = 224;
  // With 224 units, 223 characters and the terminator just fit; 224 characters leave no room for
  // it and are refused, not cut.
  for (const size_t length : {size_t{223}, size_t{224}}) {
    // The extra unit behind the field is a guard: it must keep its fill pattern in both rounds.
    std::vector<IMA_WCHAR> field(kUnits + 1, 0xA5A5A5A5u);
    const std::string name(length, 'n');
    const IMA_STATUS s = Sample_Iscsi_ToWide(field.data(), name.c_str(), kUnits);
    if (length < kUnits) {
      EXPECT_EQ(s, IMA_STATUS_SUCCESS);
      EXPECT_EQ(field[0], IMA_WCHAR('n'));
      EXPECT_EQ(field[222], IMA_WCHAR('n'));
      EXPECT_EQ(field[223], 0u);
    } else {
      EXPECT_EQ(s, IMA_ERROR_UNEXPECTED_OS_ERROR);
      EXPECT_EQ(field[0], 0xA5A5A5A5u) << "a refused name wrote the field";
    }
    EXPECT_EQ(field[kUnits], 0xA5A5A5A5u) << "written past the field";
  }
  std::vector<IMA_WCHAR> field(8, 0xA5A5A5A5u);
  // Four bytes fit easily into eight units, so only the cut sequence can cause this refusal.
  EXPECT_EQ(Sample_Iscsi_ToWide(field.data(), "ab\xE2\x82", 8), IMA_ERROR_UNEXPECTED_OS_ERROR);
}

// Here a long name is cut and still succeeds, unlike in the wide copy: five bytes hold four
// characters and the terminator.
TEST(CodeSet, Utf8CopyIsBoundedTerminatedAndZeroFilled) {
  const IMA_WCHAR name[] = {'t', 'a', 'r', 'g', 'e', 't', 0};
  char dest[5];
  std::memset(dest, 0x5A, sizeof dest);
  ASSERT_EQ(Sample_Iscsi_ToUtf8(dest, name, sizeof dest), IMA_STATUS_SUCCESS);
  EXPECT_EQ(std::string(dest), "targ");
  char wide[16];
  std::memset(wide, 0x5A, sizeof wide);
  ASSERT_EQ(Sample_Iscsi_ToUtf8(wide, name, sizeof wide), IMA_STATUS_SUCCESS);
  EXPECT_EQ(std::string(wide), "target");
  // The terminator sits at index 6; a 0 in the last byte, which held 0x5A before, shows that the
  // rest of the buffer is cleared too.
  EXPECT_EQ(wide[15], 0);
  const IMA_WCHAR bad[] = {0x110000, 0};
  EXPECT_EQ(Sample_Iscsi_ToUtf8(wide, bad, sizeof wide), IMA_ERROR_UNEXPECTED_OS_ERROR);
}

TEST(CodeSet, HostFieldWithoutTerminatorIsReadOnlyToItsWidth) {
  // Four units and no 0: nothing past them is read.
  std::vector<IMA_WCHAR> field = {'a', 'b', 'c', 'd'};
  char dest[16];
  // The source width counts units and the destination size counts bytes, terminator included.
  ASSERT_EQ(vexo::ima::to_utf8_field(dest, field.data(), field.size(), sizeof dest), IMA_STATUS_SUCCESS);
  EXPECT_EQ(std::string(dest), "abcd");
}

TEST(CodeSet, ComparisonsAndLengths) {
  const IMA_WCHAR a[] = {'i', 'q', 'n', 0};
  const IMA_WCHAR b[] = {'i', 'q', 'x', 0};
  EXPECT_EQ(Sample_Iscsi_WideLength(a), 3u);
  const IMA_WCHAR bad[] = {0x110000, 0};
  // Text that cannot be converted has no length; the error is the highest 32-bit value, which
  // callers must tell from a real length.
  EXPECT_EQ(Sample_Iscsi_WideLength(bad), 0xFFFFFFFFu);
  EXPECT_EQ(Sample_Iscsi_WideCmp(a, a, 3), 0);
  EXPECT_LT(Sample_Iscsi_WideCmp(a, b, 3), 0);
  // Only inequality is promised for text that cannot be converted, so no sign is checked.
  EXPECT_NE(Sample_Iscsi_WideCmp(a, bad, 3), 0);
  EXPECT_EQ(Sample_Iscsi_WideAndUtf8Cmp(a, "iqn", 3), IMA_STATUS_SUCCESS);
  // A plain mismatch and an unconvertible text give different error codes.
  EXPECT_EQ(Sample_Iscsi_WideAndUtf8Cmp(a, "iqx", 3), IMA_ERROR_INVALID_PARAMETER);
  EXPECT_EQ(Sample_Iscsi_WideAndUtf8Cmp(bad, "iqn", 3), IMA_ERROR_UNEXPECTED_OS_ERROR);
}

TEST(CodeSet, LibraryConversionsStayInsideTheirOutput) {
  wchar_t wide[4];
  // The last argument counts the terminator: room for four gives three characters, and the cut is
  // reported as success.
  EXPECT_EQ(Iscsi_Mbsnrtowcs(wide, "abcdef", 6, 4), IMA_STATUS_SUCCESS);
  EXPECT_EQ(std::wstring(wide), L"abc");
  EXPECT_EQ(Iscsi_Mbsnrtowcs(wide, "abc", 3, 0), IMA_ERROR_UNEXPECTED_OS_ERROR) << "no room for the terminator";
  EXPECT_EQ(Iscsi_Mbsnrtowcs(nullptr, "abc", 3, 4), IMA_ERROR_UNEXPECTED_OS_ERROR);
  char narrow[4];
  EXPECT_EQ(Iscsi_Wcsnrtombs(narrow, L"abcdef", 6, 4), IMA_STATUS_SUCCESS);
  EXPECT_EQ(std::string(narrow), "abc");
  EXPECT_EQ(Iscsi_Wcsnrtombs(narrow, L"abc", 3, 0), IMA_ERROR_UNEXPECTED_OS_ERROR);
}

}  // namespace
