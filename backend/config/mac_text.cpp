#include "backend/config/mac_text.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

constexpr size_t kMacTextWidth = 17;

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

// Six bytes as two lower-case hex digits each, separator between them (the
// text ends at a NUL separator, as printf's would).
std::string mac_text(const u8* mac, char separator) {
  constexpr char kDigits[] = "0123456789abcdef";
  char text[18];
  for (int i = 0; i < 6; ++i) {
    text[3 * i] = kDigits[mac[i] >> 4];
    text[3 * i + 1] = kDigits[mac[i] & 15];
    if (i < 5) text[3 * i + 2] = separator;
  }
  text[17] = '\0';
  return text;
}

}  // namespace

extern "C" u32 validateMACAddress(const char* text, u8* out) {
  if (!text || !out) return 0;
  const std::string_view t(text, strnlen(text, kMacTextWidth));
  if (t.empty() || t.back() == ':' || t.back() == '-') return 0;
  u8 octets[6] = {};
  size_t groups = 0;
  size_t start = 0;
  for (;;) {
    const size_t end = t.find_first_of(":-", start);
    const std::string_view group = t.substr(start, end == std::string_view::npos ? end : end - start);
    // An empty group reads 0; any other is one or two hexadecimal digits.
    if (groups == 6 || group.size() > 2) return 0;
    unsigned value = 0;
    for (char c : group) {
      const int d = hex_digit(c);
      if (d < 0) return 0;
      value = value * 16 + static_cast<unsigned>(d);
    }
    octets[groups++] = static_cast<u8>(value);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  if (groups != 6) return 0;
  std::memcpy(out, octets, sizeof octets);
  return 1;
}

namespace vexo::nicfn {
std::string mac_dash(const u8* mac) { return mac_text(mac, '-'); }
std::string mac_colon(const u8* mac) { return mac_text(mac, ':'); }
}  // namespace vexo::nicfn
