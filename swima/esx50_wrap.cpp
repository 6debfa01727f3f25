// Bounded copies between the host's wide fields and the hierarchy's UTF-8
// values, the comparisons and lengths of wide texts, and the two wrappers of
// the C library's conversions.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "swima/codeset.h"

namespace vexo::ima {

namespace {
// Moves text between fixed-size wide or UTF-8 fields and compares wide texts by way of temporary
// UTF-8 copies. The Sample_ functions use the project's own converters, hold each temporary block
// in a unique_ptr and report a failed conversion through os_error or a special return value. The
// last two functions go through the C library instead, so their result depends on the current
// locale.
constexpr const char* kSource = "swima/esx50_wrap";

// The converters allocate with malloc, so the default delete of unique_ptr would be the wrong
// release.
struct FreeBlock {
  void operator()(void* p) const { std::free(p); }
};
using Utf8Block = std::unique_ptr<char, FreeBlock>;
using Utf32Block = std::unique_ptr<uint32_t, FreeBlock>;

IMA_STATUS os_error(const char* function, unsigned line) {
  std::printf("%s:%u: imaStatus:0x%x\n", function, line, IMA_ERROR_UNEXPECTED_OS_ERROR);
  return IMA_ERROR_UNEXPECTED_OS_ERROR;
}

Utf8Block to_utf8(const IMA_WCHAR* src, size_t max_units) { return Utf8Block(utf32_to_utf8_bounded(src, max_units)); }
}  // namespace

// The conversion runs before len is looked at, so a bad source fails even when len is 0. Otherwise
// dest is zeroed and gets at most len - 1 bytes: with len 4, "abcde" becomes "abc" and a
// terminator.
IMA_STATUS to_utf8_field(char* dest, const IMA_WCHAR* src, size_t src_units, uint32_t len) {
  VEXO_IMA_REQUIRE(kSource, dest);
  VEXO_IMA_REQUIRE(kSource, src);
  Utf8Block text = to_utf8(src, src_units);
  if (!text) return os_error("Sample_Iscsi_ToUtf8", 116);
  if (len == 0) return IMA_STATUS_SUCCESS;
  std::memset(dest, 0, len);
  std::strncpy(dest, text.get(), len - 1);
  return IMA_STATUS_SUCCESS;
}

}  // namespace vexo::ima

extern "C" {

IMA_STATUS Sample_Iscsi_ToWide(IMA_WCHAR* dest, const char* src, uint32_t len) {
  using vexo::ima::kSource;
  VEXO_IMA_REQUIRE(kSource, dest);
  VEXO_IMA_REQUIRE(kSource, src);
  const int32_t points = Iscsi_CodeSet_LengthInCodePoints(src);
  uint32_t* wide = nullptr;
  // One unit is kept for the terminator: len 4 takes up to three code points and len 0 takes none.
  // Text that does not fit is an error, not cut, and dest is still untouched then. The conversion
  // comes last, so nothing is allocated for a text that is too long.
  if (points < 0 || static_cast<uint32_t>(points) >= len || !Iscsi_CodeSet_UTF8ToUTF32(src, &wide))
    return vexo::ima::os_error("Sample_Iscsi_ToWide", 73);
  vexo::ima::Utf32Block block(wide);
  auto* out = reinterpret_cast<unsigned char*>(dest);
  std::memset(out, 0, static_cast<size_t>(len) * sizeof(IMA_WCHAR));
  std::memcpy(out, wide, static_cast<size_t>(points) * sizeof(IMA_WCHAR));
  return IMA_STATUS_SUCCESS;
}

IMA_STATUS Sample_Iscsi_ToUtf8(char* dest, const IMA_WCHAR* src, uint32_t len) {
  return vexo::ima::to_utf8_field(dest, src, SIZE_MAX, len);
}

uint32_t Sample_Iscsi_WideLength(const IMA_WCHAR* src) {
  VEXO_IMA_REQUIRE(vexo::ima::kSource, src);
  vexo::ima::Utf8Block text = vexo::ima::to_utf8(src, SIZE_MAX);
  if (!text) return 0xFFFFFFFFu;
  // A count of -1 would turn into 0xFFFFFFFF here, the same value the failed conversion returns
  // above.
  return static_cast<uint32_t>(Iscsi_CodeSet_LengthInCodePoints(text.get()));
}

int32_t Sample_Iscsi_WideCmp(const IMA_WCHAR* a, const IMA_WCHAR* b, uint32_t n) {
  using vexo::ima::kSource;
  VEXO_IMA_REQUIRE(kSource, a);
  VEXO_IMA_REQUIRE(kSource, b);
  vexo::ima::Utf8Block ta = vexo::ima::to_utf8(a, SIZE_MAX);
  vexo::ima::Utf8Block tb = vexo::ima::to_utf8(b, SIZE_MAX);
  // A text that cannot be converted equals nothing: it sorts first.
  if (!ta || !tb) return ta ? 1 : -1;
  // The limit is in bytes, four being the longest form of one unit. Byte order in UTF-8 follows
  // code point order, so the sign also orders the wide texts.
  return std::strncmp(ta.get(), tb.get(), 4 * static_cast<size_t>(n));
}

IMA_STATUS Sample_Iscsi_WideAndUtf8Cmp(const IMA_WCHAR* wstr, const char* cstr, uint32_t len) {
  VEXO_IMA_REQUIRE(vexo::ima::kSource, wstr && cstr && len);
  vexo::ima::Utf8Block text = vexo::ima::to_utf8(wstr, SIZE_MAX);
  if (!text) return vexo::ima::os_error("Sample_Iscsi_WideAndUtf8Cmp", 191);
  // A mismatch is reported as an invalid parameter, which keeps it apart from the OS error of a
  // failed conversion.
  return std::strncmp(cstr, text.get(), 4 * static_cast<size_t>(len)) == 0 ? IMA_STATUS_SUCCESS
                                                                           : IMA_ERROR_INVALID_PARAMETER;
}

IMA_STATUS Iscsi_Mbsnrtowcs(wchar_t* dst, const char* src, uint32_t nmc, uint32_t len) {
  // len counts the terminator too: a destination of no unit holds nothing.
  if (!dst || !src || len == 0) return IMA_ERROR_UNEXPECTED_OS_ERROR;
  mbstate_t state{};
  const char* p = src;
  const size_t n = mbsnrtowcs(dst, &p, nmc, len - 1, &state);
  if (n == static_cast<size_t>(-1)) {
    std::printf("Converting name to wide string failed.\n");
    return IMA_ERROR_UNEXPECTED_OS_ERROR;
  }
  // n leaves out the terminator and is at most len - 1, so this write stays inside dst even when
  // the source was cut.
  dst[n] = L'\0';
  return IMA_STATUS_SUCCESS;
}

IMA_STATUS Iscsi_Wcsnrtombs(char* dst, const wchar_t* src, uint32_t nwc, uint32_t len) {
  if (!dst || !src || len == 0) return IMA_ERROR_UNEXPECTED_OS_ERROR;
  mbstate_t state{};
  const wchar_t* p = src;
  // nwc limits the wide characters read and len - 1 the bytes written. The library stops before a
  // character whose bytes would not fit whole, so the result can be shorter than len - 1.
  const size_t n = wcsnrtombs(dst, &p, nwc, len - 1, &state);
  if (n == static_cast<size_t>(-1)) {
    std::printf("Converting name from wide string failed.\n");
    return IMA_ERROR_UNEXPECTED_OS_ERROR;
  }
  dst[n] = '\0';
  return IMA_STATUS_SUCCESS;
}

}  // extern "C"
