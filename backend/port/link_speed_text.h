// The texts of a link speed: the names of the firmware's physical speed
// codes and the text of a speed in Mb/s.
#pragma once

#include <string>

#include "engine/hm.h"

namespace vexo::port {

inline constexpr const char* kLinkDown = "0 (Link Down)";

// Mb/s of a physical speed code: 1 10 Mb/s ... 8 100 Gb/s; 0 for link down
// and any code above 8.
u32 physical_speed_mbps(u8 code);
// The name of a physical speed code ("10Mb" ... "100Gb"), kLinkDown for 0 and
// codes above 8.
std::string physical_speed_name(u8 code);
// "%dMb" up to 999 Mb/s, "%dGb" of a whole number of Gb/s, else "%.1fGb".
std::string speed_text(u32 mbps);

}  // namespace vexo::port
