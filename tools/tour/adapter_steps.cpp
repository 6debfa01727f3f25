// The tour's first look: the adapter and its functions, and reading and
// setting properties.
#include "tools/tour/tour.h"

namespace vexo::cli::tour {

// Queues the tour's opening commands on the shared TourContext, most with a sentence that
// introduces them. An empty controller path stands for no adapter, and the steps that need the
// path are then left out. The order of the add calls matters, because a get is there to show what
// the set before it wrote.
void adapter_steps(TourContext& tour) {
  if (!tour.controller.empty()) {
    tour.add("The tree: ROOT and the controller, two levels deep (\"/\" ends a group's name)", "show / -l 2");
    const std::string iscsi = tour.controller + "/iSCSIPhysicalHBA0";
    const std::string nic = tour.controller + "/NICPhysicalHBA0";
    // Adapters differ in their functions, so each path is looked up before a step names it.
    if (tour.has(nic)) tour.add("One of its PCI functions: a NIC function with its MAC addresses", "show " + nic);
    if (tour.has(iscsi)) tour.add("An iSCSI function with its initiator", "show " + iscsi + " -l 2");
  } else {
    tour.add("The tree: no adapter was found, so ROOT holds only its own properties", "show /");
  }
}

void property_steps(TourContext& tour) {
  tour.add("Reading properties", "get /VEXOServiceVersion");
  tour.add("", "get /VEXOHierarchyVersion");
  if (!tour.controller.empty()) {
    tour.add("", "get " + tour.controller + "/SerialNumber");
    tour.add("", "get " + tour.controller + "/ActiveFirmwareVersion");
    tour.add("A property alone: its value, its rule and its help text", "show " + tour.controller + "/FFVName");
  }
  tour.add("Setting a property, then reading it back", "set /VEXODebugLevel=5");
  tour.add("", "get /VEXODebugLevel");
  tour.add("A value outside the property's rule is refused with the library's status", "set /VEXODebugLevel=7",
           Expect::kRefused);
}

}  // namespace vexo::cli::tour
