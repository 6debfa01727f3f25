// The strict UTF-8 decoder of one sequence and the allocating conversions
// between UTF-8 and UTF-32.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "swima/codeset.h"

namespace vexo::ima {

namespace {
// Counts, decodes and encodes text one code point at a time. The length count walks a text with
// the sequence decoder; the conversion to UTF-32 takes that count first, sizes its block from it
// and then decodes again. The way back measures the wide text, reserves the worst case and encodes
// unit by unit. Result blocks come from malloc, so the receiver must release them with free.
constexpr const char* kSource = "swima/esx50_codeset";

// Bytes of the UTF-8 form of v, 0 when v has none.
size_t encoded_length(uint32_t v) {
  if (v < 0x80) return 1;
  if (v < 0x800) return 2;
  if (v < 0x10000) return 3;
  if (v <= 0x10FFFF) return 4;
  return 0;
}

// Call it with a value that encoded_length accepts: a length of 0 would land in the default branch
// and be written as four bytes. Returns the position after the last byte and adds no terminator.
char* encode(char* out, uint32_t v) {
  switch (encoded_length(v)) {
    case 1:
      *out++ = static_cast<char>(v);
      break;
    case 2:
      *out++ = static_cast<char>(0xC0 | v >> 6);
      *out++ = static_cast<char>(0x80 | (v & 0x3F));
      break;
    case 3:
      *out++ = static_cast<char>(0xE0 | v >> 12);
      *out++ = static_cast<char>(0x80 | (v >> 6 & 0x3F));
      *out++ = static_cast<char>(0x80 | (v & 0x3F));
      break;
    default:
      *out++ = static_cast<char>(0xF0 | v >> 18);
      *out++ = static_cast<char>(0x80 | (v >> 12 & 0x3F));
      *out++ = static_cast<char>(0x80 | (v >> 6 & 0x3F));
      *out++ = static_cast<char>(0x80 | (v & 0x3F));
      break;
  }
  return out;
}

// Unit i of a wide text that need not be aligned.
uint32_t unit_at(const IMA_WCHAR* text, size_t i) {
  uint32_t v;
  std::memcpy(&v, reinterpret_cast<const unsigned char*>(text) + i * sizeof v, sizeof v);
  return v;
}
}  // namespace

void contract_failed(const char* source, const char* condition) {
  std::fprintf(stderr, "%s: assertion \"%s\" failed\n", source, condition);
  std::abort();
}

// Null stands for a failed allocation as well as for a unit with no UTF-8 form. Testing count
// before the unit keeps a full field without a terminator from being read past max_units.
char* utf32_to_utf8_bounded(const IMA_WCHAR* src, size_t max_units) {
  size_t count = 0;
  while (count < max_units && unit_at(src, count) != 0) ++count;
  char* out = static_cast<char*>(std::malloc(4 * count + 1));
  if (!out) return nullptr;
  char* p = out;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t v = unit_at(src, i);
    if (encoded_length(v) == 0) {
      std::free(out);
      return nullptr;
    }
    p = encode(p, v);
  }
  *p = '\0';
  return out;
}

}  // namespace vexo::ima

extern "C" {

uint32_t Iscsi_CodeSetOldGetUtf8(const uint8_t* string, const uint8_t* end, uint32_t* code_point) {
  using vexo::ima::kSource;
  VEXO_IMA_REQUIRE(kSource, string < end);
  const uint8_t lead = string[0];
  if (lead < 0x80) {
    if (code_point) *code_point = lead;
    return 1;
  }
  if (lead < 0xC2 || lead > 0xF4) return 0;
  const uint32_t length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  uint32_t value = lead < 0xE0 ? lead - 0xC0u : lead < 0xF0 ? lead - 0xE0u : lead - 0xF0u;
  if (static_cast<size_t>(end - string) < length) return 0;
  for (uint32_t i = 1; i < length; ++i) {
    const uint8_t b = string[i];
    if ((b & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits. For E2 82 AC the value goes 2, then 2 * 64 + 2 = 130,
    // then 130 * 64 + 44 = 8364, which is 0x20AC.
    value = value * 64 + (b - 0x80u);
  }
  // The bound is 0x800 for three bytes and 0x10000 for four, so E0 80 80 fails. For two bytes the
  // lead check has already done this, as C2 gives at least 128.
  if (value < (1u << (5 * length - 4))) return 0;  // not the shortest form
  if (code_point) *code_point = value;
  return length;
}

int32_t Iscsi_CodeSet_LengthInCodePoints(const char* utf8) {
  VEXO_IMA_REQUIRE(vexo::ima::kSource, utf8);
  const auto* p = reinterpret_cast<const uint8_t*>(utf8);
  const uint8_t* end = p + std::strlen(utf8);
  int32_t count = 0;
  while (p < end) {
    const uint32_t n = Iscsi_CodeSetOldGetUtf8(p, end, nullptr);
    if (n == 0) return -1;
    p += n;
    ++count;
  }
  return count;
}

uint32_t Iscsi_CodeSet_UTF8ToUTF32(const char* utf8, uint32_t** utf32) {
  VEXO_IMA_REQUIRE(vexo::ima::kSource, utf32);
  *utf32 = nullptr;
  // Null input succeeds with a null result, so a return of 1 alone does not prove that there is a
  // text.
  if (!utf8) return 1;
  const int32_t count = Iscsi_CodeSet_LengthInCodePoints(utf8);
  if (count < 0) return 0;
  auto* out = static_cast<uint32_t*>(std::malloc((static_cast<size_t>(count) + 1) * sizeof(uint32_t)));
  if (!out) return 0;
  const auto* p = reinterpret_cast<const uint8_t*>(utf8);
  const uint8_t* end = p + std::strlen(utf8);
  // No test for 0 is needed: the count above has already decoded these same bytes without a
  // failure.
  for (int32_t i = 0; i < count; ++i) p += Iscsi_CodeSetOldGetUtf8(p, end, &out[i]);
  out[count] = 0;
  *utf32 = out;
  return 1;
}

uint32_t Iscsi_CodeSet_UTF32ToUTF8(const uint32_t* utf32, char** utf8) {
  VEXO_IMA_REQUIRE(vexo::ima::kSource, utf8);
  *utf8 = nullptr;
  if (!utf32) return 1;
  *utf8 = vexo::ima::utf32_to_utf8_bounded(utf32, SIZE_MAX);
  return *utf8 ? 1 : 0;
}

}  // extern "C"
