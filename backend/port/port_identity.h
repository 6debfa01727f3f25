// What a port is: the interface-type names of the PHY details and the speed
// lists of its masks.
#pragma once

#include <string>
#include <string_view>

#include "engine/hm.h"

namespace vexo::port {

// The text of an interface type code: its name, "Not Supported" for the
// disabled interface (13), none ("") for a code above 13.
std::string_view interface_type_text(u16 code);

// A speed mask as its list: "0" for none, else the names of bits 0 to 5 in
// order, joined by ","; other bits are ignored.
std::string speed_list(u16 mask);

}  // namespace vexo::port
