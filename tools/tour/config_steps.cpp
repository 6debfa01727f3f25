// The tour's configuration: profiles with their reboot notices and the
// NIC-function attributes kept beside them, channels and bandwidth soft caps,
// a NIC function's virtual functions and NC-SI, each where the adapter has them.
#include "tools/tour/tour.h"

namespace vexo::cli::tour {

// Channels, on a port in multichannel mode (tarquel-npar).
void channel_steps(TourContext& tour) {
  const std::string channels = tour.port + "/ChannelManagement";
  if (tour.port.empty() || !tour.has(channels + "/Channel1")) return;
  tour.add("The port's channels: the functions that share its link, each with its share in percent",
           "show " + channels + " -l 2");
  tour.add("Giving one channel 20 to 100 percent of the link, then reading it back from the adapter",
           "OEMVDConfigureQoS " + channels + "/Channel1 -OEMVDparams MinBandwidth=\"20\",MaxBandwidth=\"100\"",
           Expect::kAdapterMayLack);
  tour.add("", "get " + channels + "/Channel1/MaxBandWidth", Expect::kAfterSuccess);
  tour.add("Offering SR-IOV virtual functions on a NIC function: the library says a reboot is needed",
           "set " + tour.controller + "/NICPhysicalHBA1/SRIOVState=Enabled");
}

// Profiles, on a controller that keeps them (a Tarquel adapter). Not where the
// port runs channels: choosing a profile for the next boot there takes the
// running channels' settings away at once (their LPVID reads N/A and writes
// are refused until the reboot), which the channel steps would then show.
void profile_steps(TourContext& tour) {
  const std::string profiles = tour.controller + "/ProfileManagement";
  if (tour.controller.empty() || !tour.has(profiles + "/ConfiguredProfile/Port0/Function0")) return;
  const std::string multichannel = tour.value(profiles + "/ActiveProfile/Port0/MCType");
  if (!multichannel.empty() && multichannel != "None") return;
  tour.add("The profile the adapter runs now: a port with its PCI functions",
           "show " + profiles + "/ActiveProfile/Port0 -l 2");
  tour.add("Choosing the profile for the next reboot: the library says a reboot is needed",
           "OEMVDSetProfileId " + profiles + " -OEMVDparams ProfileId=\"3\"");
  tour.add("The configured profile, as the adapter will run after the reboot",
           "show " + profiles + "/ConfiguredProfile/Port0 -l 2");
  tour.add("Editing a configured function's protocol (kept until SaveProfile sends it)",
           "set " + profiles + "/ConfiguredProfile/Port0/Function0/Protocol=NIC+RoCE");
  tour.add("", "get " + profiles + "/ConfiguredProfile/Port0/Function0/Protocol");
  tour.add("A protocol outside the list is refused",
           "set " + profiles + "/ConfiguredProfile/Port0/Function0/Protocol=Hidden", Expect::kRefused);
  if (const std::string running = tour.value(profiles + "/ActiveProfile/ProfileId"); !running.empty()) {
    tour.add("Choosing the running profile again, so that the adapter stays as it is after a reboot",
             "OEMVDSetProfileId " + profiles + " -OEMVDparams ProfileId=\"" + running + "\"");
  }
}

// Attributes the firmware keeps beside the profiles: a port's flow control,
// a NIC function's VEPA state and the highest PCI function number, on a
// controller that keeps profiles (tarquel).
void nic_attribute_steps(TourContext& tour) {
  const std::string configured = tour.controller + "/ProfileManagement/ConfiguredProfile";
  if (tour.port.empty() || !tour.has(configured + "/Port0")) return;
  tour.add("The port's flow control, as the adapter runs it", "get " + tour.port + "/TxFlowControl");
  tour.add("Stopping the port's reaction to pause frames, then reading it back from the adapter",
           "set " + tour.port + "/RxFlowControl=Disabled");
  tour.add("", "get " + tour.port + "/RxFlowControl");
  tour.add("VEPA sends a NIC function's traffic through the switch; it needs SR-IOV on the function",
           "set " + tour.controller + "/NICPhysicalHBA0/VEPAState=Enabled", Expect::kRefused);
  tour.add("The highest PCI function number after the next reboot, and whether it may be changed",
           "get " + configured + "/MaxFunctionNumber");
  tour.add("", "get " + configured + "/SettableMaxFunctionNumber");
}

// Bandwidth soft caps of a NIC function whose link is shared (tarquel-npar).
void bandwidth_steps(TourContext& tour) {
  const std::string nic = tour.controller + "/NICPhysicalHBA0";
  if (tour.port.empty() || !tour.has(tour.port + "/ChannelManagement/Channel1")) return;
  tour.add("A NIC function's share of its 10 Gbit/s link, in units of 100 Mbit/s", "get " + nic + "/MinBitsPerSecond");
  tour.add("", "get " + nic + "/MaxBitsPerSecond");
}

// Virtual functions, on a NIC function that has some (nic-vfs).
void vf_steps(TourContext& tour) {
  const std::string nic = tour.controller + "/NICPhysicalHBA0";
  if (tour.controller.empty() || !tour.has(nic + "/NICLogicalHBA1")) return;
  tour.add("The virtual functions of a NIC function, as its driver reports them", "show " + nic + " -l 1");
  tour.add("", "show " + nic + "/NICLogicalHBA1");
  tour.add(
      "Moving one virtual function to VLAN 200: the library runs the host's ip tool\n"
      "(here recorded and applied by the simulated host, never run), and reading\n"
      "the VF back shows what the driver reports now",
      "set " + nic + "/NICLogicalHBA1/VLANID=200");
  tour.steps.back().show_tool_calls = true;
  tour.add("", "get " + nic + "/NICLogicalHBA1/VLANID", Expect::kAfterSuccess);
}

// NC-SI with its static and dynamic port settings (generation 2: sw2-nic).
void ncsi_steps(TourContext& tour) {
  const std::string ncsi = tour.controller + "/NCSI";
  if (tour.controller.empty() || !tour.has(ncsi + "/NCSIDynamicConfiguration0")) return;
  tour.add("NC-SI: what the management controller shares of the ports", "show " + ncsi + " -l 2");
  tour.add("Waking the host from port 1: a dynamic NC-SI setting, read back from the adapter",
           "set " + ncsi + "/NCSIDynamicConfiguration0/EnableWOLPort1=Yes");
  tour.add("", "get " + ncsi + "/NCSIDynamicConfiguration0/EnableWOLPort1");
}

}  // namespace vexo::cli::tour
