// Clock seam: the time of day as the timed diagnostics read it. The default
// asks the C library; a test installs its own source to make elapsed times
// exact.
#pragma once

#include <sys/time.h>

namespace vexo::host {

using TimeOfDay = timeval (*)();

timeval time_of_day();
// Installs a source of the time of day; nullptr puts the C library back.
void set_time_of_day(TimeOfDay source);

}  // namespace vexo::host
