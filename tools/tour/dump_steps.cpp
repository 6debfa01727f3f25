// The tour's last look: the dump of what is configured.
#include "tools/tour/tour.h"

namespace vexo::cli::tour {

void dump_steps(TourContext& tour) {
  tour.add(
      "The dump of what is configured: the writable properties (VEXODebugLevel holds the 5\n"
      "set above) and the groups that actions created",
      "dump");
}

}  // namespace vexo::cli::tour
