// The tour's port: its DCB settings and its beacon.
#include "tools/tour/tour.h"

namespace vexo::cli::tour {

// Queues reads and changes on the controller's first port, or nothing when there is none. All
// steps keep the default kSucceeds, so a failure fails the tour but does not skip the steps after
// it. Each change is followed by a read of what it left.
void port_steps(TourContext& tour) {
  const std::string& port = tour.port;
  if (port.empty()) return;
  tour.add("One port of the controller", "show " + port);
  const std::string pgs = port + "/DCBX/PriorityGroups/AdministratorPGSetting";
  const std::string tlvs = port + "/DCBX/ApplicationTLVGroups/AdministratorTLVSetting";
  tour.add("Its DCB priority groups: the bandwidth and priorities of each group, as the host sets them",
           "show " + pgs + " -l 2");
  // ProtocolID is given in decimal, 0x8906 = 35078, and PriorityBitMap as a bit mask, priority 3
  // being 1 << 3 = 0x08.
  tour.add("Adding an application TLV (FCoE, Ethernet type 0x8906, on priority 3), then listing them",
           "OEMVDAddApplicationTLV " + tlvs +
               " -OEMVDparams ProtocolSelector=\"0\",ProtocolID=\"35078\",PriorityBitMap=\"0x08\"");
  tour.add("", "show " + tlvs + " -l 2");
  tour.add("Beaconing the port to find it in the rack, then switching it off",
           "OEMVDBeacon " + port + " -OEMVDparams BeaconDuration=\"10\",StatusDuration=\"5\",BeaconState=\"Enabled\"");
  tour.add("", "get " + port + "/BeaconState");
  tour.add("", "OEMVDBeacon " + port + " -OEMVDparams BeaconState=\"Disabled\"");
  tour.add("", "get " + port + "/BeaconState");
}

}  // namespace vexo::cli::tour
