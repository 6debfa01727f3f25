// The plugin's code-set routines on arbitrary bytes: read as UTF-8 text and
// as UTF-32 units, every input held in a block of its exact size so that a
// read past it is caught. What converts one way must convert back to itself.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "swima/codeset.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void utf8_side(const uint8_t* data, size_t size) {
  // Sequence by sequence up to the exact end, no terminator needed.
  std::vector<uint8_t> bytes(data, data + size);
  for (const uint8_t* p = bytes.data(); p < bytes.data() + bytes.size();) {
    uint32_t cp = 0;
    const uint32_t n = Iscsi_CodeSetOldGetUtf8(p, bytes.data() + bytes.size(), &cp);
    check(n <= 4 && p + n <= bytes.data() + bytes.size());
    p += n ? n : 1;
  }
  // As a NUL-terminated text.
  std::vector<char> text(data, data + size);
  text.push_back('\0');
  const int32_t points = Iscsi_CodeSet_LengthInCodePoints(text.data());
  uint32_t* wide = nullptr;
  const uint32_t ok = Iscsi_CodeSet_UTF8ToUTF32(text.data(), &wide);
  check((points >= 0) == (ok == 1));
  if (!ok) {
    check(wide == nullptr);
    return;
  }
  char* back = nullptr;
  if (Iscsi_CodeSet_UTF32ToUTF8(wide, &back)) {
    check(std::strcmp(back, text.data()) == 0);
    std::free(back);
  }
  std::vector<IMA_WCHAR> field(17, 0xA5A5A5A5u);
  if (Sample_Iscsi_ToWide(field.data(), text.data(), 16) == IMA_STATUS_SUCCESS) check(points < 16);
  check(field[16] == 0xA5A5A5A5u);
  std::free(wide);
}

void utf32_side(const uint8_t* data, size_t size) {
  const size_t units = size / sizeof(IMA_WCHAR);
  // The host's field: its width and no more, a terminator or not.
  auto* field = static_cast<IMA_WCHAR*>(std::malloc(units * sizeof(IMA_WCHAR) + 1));
  if (!field) return;
  std::memcpy(field, data, units * sizeof(IMA_WCHAR));
  char* text = vexo::ima::utf32_to_utf8_bounded(field, units);
  if (text) {
    uint32_t* wide = nullptr;
    // Every unit the encoder took is one the decoder gives back.
    check(Iscsi_CodeSet_UTF8ToUTF32(text, &wide) == 1);
    size_t i = 0;
    for (; i < units && field[i] != 0; ++i) check(wide[i] == field[i]);
    check(wide[i] == 0);
    std::free(wide);
    std::free(text);
  }
  char small[8];
  std::memset(small, 'x', sizeof small);
  if (vexo::ima::to_utf8_field(small, field, units, sizeof small) == IMA_STATUS_SUCCESS)
    check(small[sizeof small - 1] == '\0');
  std::free(field);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  utf8_side(data, size);
  utf32_side(data, size);
  return 0;
}
