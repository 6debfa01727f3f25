// Number texts of the port handlers: bit maps and identifiers given as
// decimal, octal (leading 0) or hexadecimal ("0x"), and plain decimal values.
#pragma once

#include <optional>

#include "engine/hm.h"

namespace vexo::port {

// A number in C notation (decimal, 0 octal, 0x hexadecimal) that is not
// negative, has nothing after it and fits 32 bits; none otherwise.
std::optional<u32> parse_c_number(const char* text);

// A plain decimal number from min to max (digits only, no sign, no blank).
std::optional<u32> parse_decimal(const char* text, u32 min, u32 max);

}  // namespace vexo::port
