// The tour's IMA view: what the host's iSCSI management sees.
#include "tools/tour/tour.h"

namespace vexo::cli::tour {

void ima_steps(TourContext& tour) { tour.add("What the host's iSCSI management sees through the IMA plugin", "ima"); }

}  // namespace vexo::cli::tour
