// Texts of the LLDP answers: subtype and capability names, and the bounded
// view of a text the link partner sent.
#pragma once

#include <string_view>

#include "engine/hm.h"

namespace vexo::port {

std::string_view chassis_type_name(u32 subtype);
std::string_view port_type_name(u32 subtype);
// The name of the lowest set bit of bits 0 to 7, "Unknown" without one.
std::string_view capability_name(u32 capabilities);

// A text field of the answer: up to its first NUL, never beyond its width and
// never longer than a property value (255 bytes). The peer may send no NUL.
std::string_view peer_text(const char* field, size_t width);
template <size_t N>
std::string_view peer_text(const char (&field)[N]) {
  return peer_text(field, N);
}

}  // namespace vexo::port
