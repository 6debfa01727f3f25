/*
 * Strict parsers for numbers given as text; input that breaks a rule gives none, not a clamped or
 * partial value.
 */
#include "backend/port/number_text.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace vexo::port {

std::optional<u32> parse_c_number(const char* text) {
  // strtoul alone would take blanks, a sign and wrap a negative number around.
  if (!text || !std::isdigit(static_cast<unsigned char>(text[0]))) return std::nullopt;
  errno = 0;
  char* end = nullptr;
  // Base 0 lets the prefix decide: "010" is 8, "0x1F" is 31, and "08" is refused because parsing
  // stops at the 8.
  const unsigned long long value = std::strtoull(text, &end, 0);
  if (errno != 0 || end == text || *end != '\0' || value > 0xFFFFFFFFull) return std::nullopt;
  return static_cast<u32>(value);
}

std::optional<u32> parse_decimal(const char* text, u32 min, u32 max) {
  if (!text || !*text) return std::nullopt;
  unsigned long long value = 0;
  for (const char* p = text; *p; ++p) {
    if (!std::isdigit(static_cast<unsigned char>(*p))) return std::nullopt;
    value = value * 10 + static_cast<unsigned>(*p - '0');
    // Checked after each digit, so a long text ends before value can overflow.
    if (value > max) return std::nullopt;
  }
  if (value < min) return std::nullopt;
  return static_cast<u32>(value);
}

}  // namespace vexo::port
