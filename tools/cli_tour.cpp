// The tour: what a first look at the library shows, each step printed as the
// command that does it, so that a reader can repeat it.
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "engine/vexo.h"
#include "ground/host_root.h"
#include "sim/adapter/firmware.h"
#include "sim/adapter/fixtures.h"
#include "sim/maintenance/image_builder.h"
#include "tools/cli.h"

namespace vexo::cli {
namespace {

// Path of the lowest instance of kind base_name under the group parent_path
// ("" when there is none).
std::string first_instance(const std::string& parent_path, uint32_t parent_tag, const char* base_name) {
  // The call below takes no capacity, so the array must have room for every instance. Being
  // static, it is shared by all calls; that is harmless to callers because the number is turned
  // into text before returning.
  static std::array<uint32_t, 1024> numbers;  // the largest instance kind has 1,024 slots
  uint32_t count = 0;
  if (VEXO_get_valid_instances(parent_tag, base_name, numbers.data(), &count) != 0 || count == 0) return "";
  // The root's "/" is dropped before joining, so the root gives "/Stoneweaver0" and not
  // "//Stoneweaver0", while a deeper parent keeps its path in front.
  return (parent_path == "/" ? "" : parent_path) + "/" + base_name + std::to_string(numbers[0]);
}

// What a step is there to show. A step that ends otherwise makes the tour fail
// (exit code 1), so that a broken library does not pass for a tour.
enum class Expect {
  // The default of Step: a failure of the command makes the tour fail.
  kSucceeds,
  kRefused,       // shows how the library refuses
  // A failure is accepted here, but it still holds back the kAfterSuccess steps that follow.
  kMayFail,       // a part of the library that a build may lack
  // Once it runs, it has to succeed like a kSucceeds step.
  kAfterSuccess,  // runs only when the step before it succeeded
};

// One command of the tour. An empty says marks a step that carries on under the caption of the
// step before it: no blank line and no caption are printed. The command is written as a user would
// type it after the program name, because it is both printed and split into words to be run.
struct Step {
  std::string says;
  std::string command;
  Expect expect = Expect::kSucceeds;
  bool show_tool_calls = false;  // print the host tools the step ran
};

// A firmware file for the simulated adapter's first controller, made by the
// project's builder in the host root; its path, or "" when there is none.
std::string firmware_file() {
  vexo::sim::Simulator* sim = vexo::sim::installed_simulator();
  // Without a simulator or a controller there is nothing to build an image for, and run_tour then
  // leaves out the firmware steps.
  if (!sim || sim->controllers().empty()) return "";
  // The image is built for the first controller's asic value, the same controller list that the
  // simulator presents.
  const std::vector<u8> bytes = vexo::sim::update_file(sim->controllers().front().asic, "10.6.120.0");
  const std::string path = vexo::host::host_path("/tmp/firmware.ufi");
  // Nothing is written when the builder returns no bytes; an empty image and a failed write both
  // end as "".
  return !bytes.empty() && vexo::sim::write_file(path, bytes) ? path : "";
}

}  // namespace

// Works in two phases: it builds the whole list of steps from what the hierarchy holds at the
// start, then runs them in order in one loop. Conditions here are tested before any step has run,
// so nodes that a step creates, such as Target0 or Session1, cannot be looked up while building;
// the steps that need them are marked kAfterSuccess instead. The order of the steps matters, since
// they share one process and later ones use what earlier ones set.
Result run_tour(std::string_view adapter, std::string_view program) {
  std::vector<Step> steps;
  const std::string controller = first_instance("/", 0, "Stoneweaver");
  std::string port, iscsi;
  if (!controller.empty()) {
    uint32_t tag = 0;
    // The lookup wants a name below the parent, not a path, so the leading slash is cut off:
    // "/Stoneweaver0" becomes "Stoneweaver0". If it fails, port and iscsi stay empty and their
    // steps are left out.
    if (VEXO_get_node_tag(0, controller.substr(1).c_str(), &tag, NODE_GROUP) == 0) {
      port = first_instance(controller, tag, "PortDiscoveryAndConfiguration");
      iscsi = first_instance(controller, tag, "iSCSIPhysicalHBA");
    }
    steps.push_back({"The tree: ROOT and the controller, two levels deep (\"/\" ends a group's name)", "show / -l 2"});
  } else {
    steps.push_back({"The tree: no adapter was found, so ROOT holds only its own properties", "show /"});
  }
  if (!port.empty()) {
    steps.push_back({"One port of the controller", "show " + port});
    const std::string pgs = port + "/DCBX/PriorityGroups/AdministratorPGSetting";
    const std::string tlvs = port + "/DCBX/ApplicationTLVGroups/AdministratorTLVSetting";
    steps.push_back({"Its DCB priority groups: the bandwidth and priorities of each group, as the host sets them",
                     "show " + pgs + " -l 2"});
    // ProtocolID is given in decimal: 0x8906 is 35078. PriorityBitMap has one bit per priority, so
    // priority 3 is 1 << 3, which is 0x08.
    steps.push_back({"Adding an application TLV (FCoE, Ethernet type 0x8906, on priority 3), then listing them",
                     "OEMVDAddApplicationTLV " + tlvs +
                         " -OEMVDparams ProtocolSelector=\"0\",ProtocolID=\"35078\",PriorityBitMap=\"0x08\""});
    steps.push_back({"", "show " + tlvs + " -l 2"});
    // Switching the beacon on needs both durations, which are required when BeaconState is
    // Enabled; the step that switches it off can leave them out. The state is read after each of
    // the two, to show the change.
    steps.push_back({"Beaconing the port to find it in the rack, then switching it off",
                     "OEMVDBeacon " + port +
                         " -OEMVDparams BeaconDuration=\"10\",StatusDuration=\"5\",BeaconState=\"Enabled\""});
    steps.push_back({"", "get " + port + "/BeaconState"});
    steps.push_back({"", "OEMVDBeacon " + port + " -OEMVDparams BeaconState=\"Disabled\""});
    steps.push_back({"", "get " + port + "/BeaconState"});
  }
  steps.push_back({"Reading properties", "get /VEXOServiceVersion"});
  steps.push_back({"", "get /VEXOHierarchyVersion"});
  if (!controller.empty()) {
    steps.push_back({"", "get " + controller + "/SerialNumber"});
    steps.push_back({"", "get " + controller + "/ActiveFirmwareVersion"});
    steps.push_back({"A property alone: its value, its rule and its help text", "show " + controller + "/FFVName"});
  }
  // The dump at the end of the tour tells the reader to look for this 5, so no later step may set
  // another level.
  steps.push_back({"Setting a property, then reading it back", "set /VEXODebugLevel=5"});
  steps.push_back({"", "get /VEXODebugLevel"});
  // The command has to fail: if the library took the 7, the loop would mark the tour as failed.
  steps.push_back({"A value outside the property's rule is refused with the library's status", "set /VEXODebugLevel=7",
                   Expect::kRefused});
  if (!controller.empty()) {
    steps.push_back(
        {"Running an action: the host-to-adapter DMA test, whose counters are the properties of\n"
         "Diagnostics",
         "OEMVDHostToDDRDMATest " + controller +
             "/Diagnostics -OEMVDparams Pattern=\"A5A5A5A5A5A5A5A5\",ByteCount=\"1024\",LoopCount=\"4\"",
         Expect::kMayFail});
    // Shows the counters only if the test ran, since after a failure there would be no new result
    // to look at.
    steps.push_back({"", "show " + controller + "/Diagnostics", Expect::kAfterSuccess});
    const std::string diagnostics = controller + "/Diagnostics";
    // The mode must be entered before the test and left after it, with the same port 0 as source
    // and destination in all three commands.
    steps.push_back({"A network loopback test: port 0 enters MAC loopback, the test runs, the port leaves it",
                     "OEMVDEnterLoopBackMode " + diagnostics +
                         " -OEMVDparams SourcePortNumber=\"0\",DestinationPortNumber=\"0\",LoopbackType=\"MacLoopBack\"",
                     Expect::kMayFail});
    steps.push_back({"",
                     "OEMVDNetworkLoopBackTest " + diagnostics +
                         " -OEMVDparams Pattern=\"A5A5A5A5A5A5A5A5\",ByteCount=\"1500\",LoopCount=\"10\","
                         "SourcePortNumber=\"0\",DestinationPortNumber=\"0\",LoopbackType=\"MacLoopBack\"",
                     Expect::kAfterSuccess});
    steps.push_back({"", "get " + diagnostics + "/TotalCompleteCount", Expect::kAfterSuccess});
    steps.push_back({"",
                     "OEMVDExitLoopBackMode " + diagnostics +
                         " -OEMVDparams SourcePortNumber=\"0\",DestinationPortNumber=\"0\"",
                     Expect::kAfterSuccess});
    // The file is written while the list is being built, before the first step is printed, because
    // its path has to be part of the command text.
    if (const std::string image = firmware_file(); !image.empty()) {
      steps.push_back({"Updating the firmware from an image that the project's image builder made: the\n"
                       "version on flash before, the update, and the new version, active after a reboot",
                       "get " + controller + "/FirmwareVersionOnFlash"});
      steps.push_back({"",
                       "OEMVDUpgradeFlashROM " + controller + " -OEMVDparams UFIFileName=\"" + image + "\""});
      // Reads the same property as the step before the update, so the two answers can be compared.
      steps.push_back({"", "get " + controller + "/FirmwareVersionOnFlash", Expect::kAfterSuccess});
    }
  }
  steps.push_back({"What the host's iSCSI management sees through the IMA plugin", "ima"});
  // Channels, on a port in multichannel mode (--adapter tarquel-npar), before the
  // profile steps choose a profile without multichannel for the next boot.
  const std::string channels = port + "/ChannelManagement";
  // The port is tested first, because with an empty port the path would be only
  // "/ChannelManagement". Channel1 is the node that the bandwidth steps below name, so its
  // presence decides for the whole group.
  if (!port.empty() && resolve(channels + "/Channel1", NODE_GROUP)) {
    steps.push_back({"The port's channels: the functions that share its link, each with its share in percent",
                     "show " + channels + " -l 2"});
    steps.push_back({"Giving one channel 20 to 100 percent of the link, then reading it back from the adapter",
                     "OEMVDConfigureQoS " + channels + "/Channel1 -OEMVDparams MinBandwidth=\"20\",MaxBandwidth=\"100\""});
    // The adapter should answer with the 100 given as MaxBandwidth in the step before.
    steps.push_back({"", "get " + channels + "/Channel1/MaxBandWidth"});
    steps.push_back({"Offering SR-IOV virtual functions on a NIC function: the library says a reboot is needed",
                     "set " + controller + "/NICPhysicalHBA1/SRIOVState=Enabled"});
  }
  // Profiles, on a controller that keeps them (a Tarquel adapter: --adapter tarquel).
  const std::string profiles = controller + "/ProfileManagement";
  // Looks for the very node that the editing steps below change, so a controller without
  // configured functions gets none of the profile steps.
  if (!controller.empty() && resolve(profiles + "/ConfiguredProfile/Port0/Function0", NODE_GROUP)) {
    steps.push_back({"The profile the adapter runs now: a port with its PCI functions",
                     "show " + profiles + "/ActiveProfile/Port0 -l 2"});
    // Comes before the configured profile is shown and edited, so that those steps work on the
    // profile chosen here.
    steps.push_back({"Choosing the profile for the next reboot: the library says a reboot is needed",
                     "OEMVDSetProfileId " + profiles + " -OEMVDparams ProfileId=\"3\""});
    steps.push_back({"The configured profile, as the adapter will run after the reboot",
                     "show " + profiles + "/ConfiguredProfile/Port0 -l 2"});
    steps.push_back({"Editing a configured function's protocol (kept until SaveProfile sends it)",
                     "set " + profiles + "/ConfiguredProfile/Port0/Function0/Protocol=NIC+RoCE"});
    steps.push_back({"", "get " + profiles + "/ConfiguredProfile/Port0/Function0/Protocol"});
    // Uses the property just edited, so the reader sees one value accepted and another refused by
    // the same rule.
    steps.push_back({"A protocol outside the list is refused",
                     "set " + profiles + "/ConfiguredProfile/Port0/Function0/Protocol=Hidden", Expect::kRefused});
  }
  // Virtual functions, on a NIC function that has some (--adapter nic-vfs).
  const std::string nic = controller + "/NICPhysicalHBA0";
  if (!controller.empty() && resolve(nic + "/NICLogicalHBA1", NODE_GROUP)) {
    steps.push_back({"The virtual functions of a NIC function, as its driver reports them", "show " + nic + " -l 1"});
    steps.push_back({"", "show " + nic + "/NICLogicalHBA1"});
    steps.push_back({"Moving one virtual function to VLAN 200: the library runs the host's ip tool\n"
                     "(here recorded, never run), and the VF shows what the driver reports",
                     "set " + nic + "/NICLogicalHBA1/VLANID=200"});
    // Sets the flag on the step pushed last, so this line must stay directly behind the VLAN step;
    // a step added between them would get the flag instead.
    steps.back().show_tool_calls = true;
  }
  if (!iscsi.empty()) {
    const std::string tcpip = iscsi + "/Network/TCPIPConfiguration";
    steps.push_back({"The iSCSI function's network interface: give it an address, then read its settings\n"
                     "back from the firmware",
                     "OEMVDConfigureIPAddress " + tcpip +
                         " -OEMVDparams IPAddress=\"192.0.2.20\",SubnetMask=\"255.255.255.0\""});
    steps.push_back({"", "show " + tcpip});
    const std::string lhba = iscsi + "/LogicalHBA0";
    const std::string target = lhba + "/Target0";
    // Target0 in the paths below is the target that this step creates, so the number is written
    // down before the node exists. The login, session and LUN steps that follow are a chain of
    // kAfterSuccess steps: when one fails, the rest of the chain is skipped.
    steps.push_back({"A static target on the simulated network: the firmware logs in to it on its own\n"
                     "(Session0), then a Login of our own opens a second session",
                     "OEMVDAddTarget " + lhba +
                         " -OEMVDparams TargetName=\"iqn.2026-01.net.sim:disk0\",IPAddress=\"192.168.10.20\""});
    steps.push_back({"", "OEMVDLogin " + target, Expect::kAfterSuccess});
    steps.push_back({"The new session and its connection, read from the firmware",
                     "show " + target + "/Session1", Expect::kAfterSuccess});
    steps.push_back({"", "show " + target + "/Session1/Connection0", Expect::kAfterSuccess});
    steps.push_back({"The target's LUNs, found by REPORT LUNS through the session, with their capacity\n"
                     "and inquiry data asked of the unit at each read",
                     "show " + target + "/LUN0", Expect::kAfterSuccess});
    steps.push_back({"", "get " + target + "/LUN1/LUNSize", Expect::kAfterSuccess});
    // The name appears twice in the path because the group and the property in it are called the
    // same. The value has upper-case letters on purpose, so that the next step can show them
    // lowered.
    steps.push_back({"The initiator's name, written to every iSCSI function in lower case",
                     "set " + lhba + "/InitiatoriSCSIName/InitiatoriSCSIName=IQN.2026-01.net.sim:Host1"});
    steps.push_back({"", "get " + lhba + "/InitiatoriSCSIName/InitiatoriSCSIName"});
    // Has to run while the sessions are still open. The same command is given again after the
    // logouts, where it must succeed.
    steps.push_back({"A target with a logged-in session cannot be deleted", "OEMVDDeleteTarget " + lhba +
                     " -OEMVDparams InstanceNumber=\"0\"", Expect::kRefused});
    // Instance 1 is the session that the Login step opened; the second Logout gives no number and
    // is there for the session that remains.
    steps.push_back({"Logging both sessions out, then deleting the target",
                     "OEMVDLogout " + target + " -OEMVDparams InstanceNumber=\"1\""});
    steps.push_back({"", "OEMVDLogout " + target});
    steps.push_back({"", "OEMVDDeleteTarget " + lhba + " -OEMVDparams InstanceNumber=\"0\""});
    const std::string discovery = lhba + "/Discovery";
    steps.push_back({"A SendTargets portal: the simulated target server answers with its targets",
                     "OEMVDAddSendTargetPortal " + discovery +
                         " -OEMVDparams IPAddress=\"192.168.10.30\",PortNumber=\"3260\""});
    // SendTargetPortal0 is the portal added in the step before, and the listing after it shows the
    // targets found. Each depends on the success of the one before.
    steps.push_back({"", "OEMVDDiscoverTargets " + discovery + "/SendTargetPortal0", Expect::kAfterSuccess});
    steps.push_back({"", "show " + lhba + " -l 1", Expect::kAfterSuccess});
    // The static Target0 was deleted above, so the number now stands for a target found by
    // discovery.
    const std::string authentication = lhba + "/Target0/TargetLoginOptions/Authentication";
    // One-way CHAP needs only the target's name and secret; Mutual CHAP would also require
    // InitiatorCHAPName and InitiatorSecret. In the listing that follows, the secret's line tells
    // only whether it is set.
    steps.push_back({"CHAP for one discovered target; the listing never shows the secret",
                     "OEMVDConfigureCHAP " + authentication +
                         " -OEMVDparams AuthenticationMethod=\"One-Way CHAP\",TargetCHAPName=\"disk0\","
                         "TargetSecret=\"TourSecret12\"",
                     Expect::kAfterSuccess});
    steps.push_back({"", "show " + authentication, Expect::kAfterSuccess});
  }
  if (!controller.empty()) {
    steps.push_back({"The firmware's event log, read at start-up: one group per entry", "show " + controller +
                                                                                          "/EventLog -l 2"});
    steps.push_back({"A core dump of the controller into this run's private folder (owner-only file)",
                     "OEMVDRetrieveMarrowlinkCoreDump " + controller + " -OEMVDparams CoreDumpFileName=\"" +
                         vexo::host::host_path("/tmp/coredump.bin") + "\""});
  }
  // Kept as the last step so that the dump takes in what all the others have set or created.
  steps.push_back(
      {"The dump of what is configured: the writable properties (VEXODebugLevel holds the 5\n"
       "set above) and the groups that actions created",
       "dump"});

  // The default adapter needs no option, so its commands are printed in their shortest form; for
  // another one, such as tarquel, each line starts with "vexocli --adapter tarquel " and can be
  // repeated as it stands.
  const std::string prefix =
      adapter == vexo::sim::kDefaultFixture ? "vexocli " : "vexocli --adapter " + std::string(adapter) + " ";
  std::printf("vexocli: a short tour of the library on the simulated adapter \"%s\".\n", std::string(adapter).c_str());
  std::printf(
      "Each step prints its command ($ vexocli ...), then the library's answer (errors go to\n"
      "standard error). The steps share one process, so a value set is read back. Run alone as\n"
      "  %s COMMAND\n"
      "each command starts a fresh simulated adapter; --script FILE runs several in one process.\n",
      std::string(program).c_str());
  Result result = kOk;
  // Starts as true, so a kAfterSuccess step at the head of the list would run.
  bool last_ok = true;
  for (const Step& step : steps) {
    // A signal is acted on between steps: the tour ends at once as failed, without the closing
    // text.
    if (interrupted()) return kFailed;
    // A skipped step changes neither last_ok nor the result, so one failure holds back all
    // directly following kAfterSuccess steps. A refusal that was expected also leaves last_ok
    // false, so such a step must not be placed right behind a kRefused one.
    if (step.expect == Expect::kAfterSuccess && !last_ok) continue;
    if (!step.says.empty()) {
      std::printf("\n");
      for (size_t pos = 0; pos < step.says.size();) {
        // On the last line find returns npos, which min cuts down to the size; pos then passes the
        // end and the loop stops. For "ab\ncd" the pieces are 0 to 2 and 3 to 5, and pos ends at
        // 6.
        const size_t end = std::min(step.says.find('\n', pos), step.says.size());
        std::printf("# %s\n", step.says.substr(pos, end - pos).c_str());
        pos = end + 1;
      }
    }
    std::printf("$ %s%s\n", prefix.c_str(), step.command.c_str());
    // Errors go to standard error, so the command line is flushed first to appear ahead of them.
    std::fflush(stdout);
    const std::optional<Args> words = split_words(step.command);
    vexo::sim::Simulator* sim = vexo::sim::installed_simulator();
    // Emptied before each command, so the calls listed below are those of this step alone.
    if (sim) sim->tools().clear();
    // A command that cannot be split into words counts as failed and is not run.
    last_ok = words && run_command(*words) == kOk;
    if (step.show_tool_calls && sim) {
      for (const std::vector<std::string>& call : sim->tools().calls()) {
        std::string line;
        for (const std::string& word : call) line += (line.empty() ? "" : " ") + word;
        std::printf("# the host tool it ran: %s\n", line.c_str());
      }
    }
    // The conditional binds more loosely than &&, so there are two cases: a kRefused step is wrong
    // when it succeeded, and any other step is wrong when it failed, unless it is kMayFail. The
    // result is never set back to kOk, so one wrong step decides the exit code while the remaining
    // steps still run.
    if (step.expect == Expect::kRefused ? last_ok : !last_ok && step.expect != Expect::kMayFail) result = kFailed;
  }
  std::printf(
      "\n# That was the tour. %s --help lists the commands; try for example\n"
      "#   %s show %s -l 2\n"
      "#   %s --adapter largest show / -l 1\n"
      "#   %s --adapter tarquel   (the tour with profiles)\n"
      "#   %s --adapter nic-vfs   (the tour with virtual functions)\n"
      "#   %s --adapter tarquel-npar   (the tour with channels)\n",
      std::string(program).c_str(), std::string(program).c_str(), controller.empty() ? "/" : controller.c_str(),
      std::string(program).c_str(), std::string(program).c_str(), std::string(program).c_str(),
      std::string(program).c_str());
  // Flushed before the message below, which goes to standard error, so that it comes after the
  // text it refers to.
  std::fflush(stdout);
  if (result != kOk) error("a step of the tour did not end as it should (see above)");
  return result;
}

}  // namespace vexo::cli
