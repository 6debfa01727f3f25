// The 10GBASE-T statistics of a port: which answer word fills which property,
// and the time of each port's last refresh.
#pragma once

#include <sys/time.h>

#include "engine/hm.h"

namespace vexo::port {

// The refresh time of a port (16 controllers x 4 ports, zero at start); none
// outside the table.
timeval* baset_refresh_time(u32 controller_instance, u32 port);

}  // namespace vexo::port
