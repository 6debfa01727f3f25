/*
 * Sends each time_of_day() call through one process-wide function pointer, which starts at
 * gettimeofday and is never null.
 */
#include "host/clock.h"

namespace vexo::host {
namespace {

timeval system_time() {
  timeval now{};
  gettimeofday(&now, nullptr);
  return now;
}

TimeOfDay source = system_time;

}  // namespace

timeval time_of_day() { return source(); }

void set_time_of_day(TimeOfDay s) { source = s ? s : system_time; }

}  // namespace vexo::host
