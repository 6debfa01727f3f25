/*
 * Turns firmware speed codes into Mb/s through a table and formats Mb/s values as text: code 6
 * gives 25000 and "25Gb", a plain 2500 gives "2.5Gb".
 */
#include "backend/port/link_speed_text.h"

#include <cstdio>

namespace vexo::port {

namespace {
// Index = the physical speed code.
constexpr u32 kPhysicalMbps[] = {0, 10, 100, 1000, 10000, 20000, 25000, 40000, 100000};
// Last index of the table above; both must grow together, or a new code reads as link down.
constexpr u8 kLargestCode = 8;
}  // namespace

u32 physical_speed_mbps(u8 code) { return code <= kLargestCode ? kPhysicalMbps[code] : 0; }

std::string physical_speed_name(u8 code) {
  const u32 mbps = physical_speed_mbps(code);
  return mbps == 0 ? kLinkDown : speed_text(mbps);
}

std::string speed_text(u32 mbps) {
  char text[32];
  if (mbps <= 999) std::snprintf(text, sizeof text, "%uMb", mbps);
  else if (mbps % 1000 == 0) std::snprintf(text, sizeof text, "%uGb", mbps / 1000);
  else std::snprintf(text, sizeof text, "%.1fGb", mbps / 1000.0);
  return text;
}

}  // namespace vexo::port
