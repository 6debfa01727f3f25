/*
 * Turns raw numbers of the PHY details into display text by table position: an interface code
 * selects one name, a speed mask collects one name per set bit.
 */
#include "backend/port/port_identity.h"

#include <array>

namespace vexo::port {
namespace {

constexpr std::array<std::string_view, 14> kInterfaceTypes = {
    "CX4_10GB_TYPE", "XFP_10GB_TYPE",   "SFP_1GB_TYPE",    "SFP_PLUS_10GB_TYPE",      "KR_10GB_TYPE",
    "KX4_10GB_TYPE", "BASET_10GB_TYPE", "BASET_1000_TYPE", "BASEX_1000_TYPE",         "SGMII_TYPE",
    "QSFP_TYPE",     "KR4_TYPE",        "KR2_TYPE",        "INTERFACE_10GB_DISABLED",
};
constexpr u16 kDisabledInterface = 13;

constexpr std::array<std::string_view, 6> kSpeeds = {"10Mb", "100Mb", "1Gb", "10Gb", "20Gb", "40Gb"};

}  // namespace

std::string_view interface_type_text(u16 code) {
  if (code >= kInterfaceTypes.size()) return {};
  if (code == kDisabledInterface) return "Not Supported";
  return kInterfaceTypes[code];
}

std::string speed_list(u16 mask) {
  if (mask == 0) return "0";
  std::string list;
  for (size_t bit = 0; bit < kSpeeds.size(); ++bit) {
    // Mask 12 has bits 2 and 3 set and gives "1Gb,10Gb". Mask 64 has none of bits 0 to 5 and gives
    // an empty list, not "0".
    if (!(mask & (1u << bit))) continue;
    if (!list.empty()) list += ',';
    list += kSpeeds[bit];
  }
  return list;
}

}  // namespace vexo::port
