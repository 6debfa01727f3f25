// The tour's maintenance: the firmware's event log and a core dump.
#include "ground/host_root.h"
#include "tools/tour/tour.h"

namespace vexo::cli::tour {

void maintenance_steps(TourContext& tour) {
  if (tour.controller.empty()) return;
  tour.add("The firmware's event log, read at start-up: one group per entry", "show " + tour.controller + "/EventLog -l 2");
  tour.add("A core dump of the controller into this run's private folder (owner-only file)",
           "OEMVDRetrieveMarrowlinkCoreDump " + tour.controller + " -OEMVDparams CoreDumpFileName=\"" +
               vexo::host::host_path("/tmp/coredump.bin") + "\"");
}

}  // namespace vexo::cli::tour
