/*
 * Maps the numbers of an LLDP answer to names through fixed tables, and cuts peer texts to a
 * bounded view. The resulting views point at static text or into the caller's field, so a peer
 * text is valid only as long as that field.
 */
#include "backend/port/lldp_text.h"

#include <array>
#include <cstring>

namespace vexo::port {
namespace {

constexpr std::array<std::string_view, 7> kChassisTypes = {
    "Chassis Component", "Interface Alias", "Port Component",   "MAC Address",
    "Network Address",   "Interface Name",  "Locally Assigned",
};
// Not the chassis order: MAC Address is subtype 4 there and 3 here.
constexpr std::array<std::string_view, 7> kPortTypes = {
    "Interface Alias", "Port Component",   "MAC Address",      "Network Address",
    "Interface Name",  "Agent Circuit Id", "Locally Assigned",
};
constexpr std::array<std::string_view, 8> kCapabilities = {
    "Other", "Repeater", "Bridge", "WLAN", "Router", "Telephone", "Docsis", "Station",
};
constexpr size_t kValueBytes = 255;

// Subtypes count from 1.
template <size_t N>
std::string_view subtype_name(const std::array<std::string_view, N>& names, u32 subtype) {
  return subtype >= 1 && subtype <= names.size() ? names[subtype - 1] : "Unknown";
}

}  // namespace

std::string_view chassis_type_name(u32 subtype) { return subtype_name(kChassisTypes, subtype); }
std::string_view port_type_name(u32 subtype) { return subtype_name(kPortTypes, subtype); }

std::string_view capability_name(u32 capabilities) {
  // Lowest bit first: 0x14 has bits 2 and 4 set and gives "Bridge", not "Router".
  for (size_t bit = 0; bit < kCapabilities.size(); ++bit)
    if (capabilities & (1u << bit)) return kCapabilities[bit];
  return "Unknown";
}

std::string_view peer_text(const char* field, size_t width) {
  return {field, strnlen(field, width < kValueBytes ? width : kValueBytes)};
}

}  // namespace vexo::port
