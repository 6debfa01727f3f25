// The tour's diagnostics: the DMA test and a network loopback test.
#include "tools/tour/tour.h"

namespace vexo::cli::tour {

// Queues two chains of commands on the controller's Diagnostics group, or nothing when the tour
// found no controller. Each chain opens with a step that may fail on an adapter picked with
// --adapter, but must succeed on the tour's own adapters. The steps behind it are kAfterSuccess,
// so they show results only when there are some.
void diag_steps(TourContext& tour) {
  if (tour.controller.empty()) return;
  const std::string diagnostics = tour.controller + "/Diagnostics";
  tour.add(
      "Running an action: the host-to-adapter DMA test, whose counters are the properties of\n"
      "Diagnostics",
      "OEMVDHostToDDRDMATest " + diagnostics +
          " -OEMVDparams Pattern=\"A5A5A5A5A5A5A5A5\",ByteCount=\"1024\",LoopCount=\"4\"",
      Expect::kAdapterMayLack);
  tour.add("", "show " + diagnostics, Expect::kAfterSuccess);
  tour.add("A network loopback test: port 0 enters MAC loopback, the test runs, the port leaves it",
           "OEMVDEnterLoopBackMode " + diagnostics +
               " -OEMVDparams SourcePortNumber=\"0\",DestinationPortNumber=\"0\",LoopbackType=\"MacLoopBack\"",
           Expect::kAdapterMayLack);
  // A skipped step leaves the runner's last result unchanged, so a refused OEMVDEnterLoopBackMode
  // skips this test, the counter read and the exit as well.
  tour.add("",
           "OEMVDNetworkLoopBackTest " + diagnostics +
               " -OEMVDparams Pattern=\"A5A5A5A5A5A5A5A5\",ByteCount=\"1500\",LoopCount=\"10\","
               "SourcePortNumber=\"0\",DestinationPortNumber=\"0\",LoopbackType=\"MacLoopBack\"",
           Expect::kAfterSuccess);
  tour.add("", "get " + diagnostics + "/TotalCompleteCount", Expect::kAfterSuccess);
  tour.add("", "OEMVDExitLoopBackMode " + diagnostics + " -OEMVDparams SourcePortNumber=\"0\",DestinationPortNumber=\"0\"",
           Expect::kAfterSuccess);
}

}  // namespace vexo::cli::tour
