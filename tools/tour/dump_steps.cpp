// The tour's last look: the dump of what is configured, and its restore on a
// fresh adapter.
#include "ground/host_root.h"
#include "tools/tour/tour.h"

namespace vexo::cli::tour {

void dump_steps(TourContext& tour) {
  const std::string saved = vexo::host::host_path("/tmp/saved.txt");
  tour.add(
      "The dump of what is configured: the writable properties and the groups that actions\n"
      "created, written to a file",
      "dump " + saved);
  tour.add(
      "Its restore on another host with the same adapter: the creating actions run again and\n"
      "the saved values are written; the dump of that host then shows the same",
      "restore " + saved, Expect::kAdapterMayLack);
  tour.steps.back().fresh_adapter = true;
  tour.add("", "dump", Expect::kAfterSuccess);
}

}  // namespace vexo::cli::tour
