// The tour's iSCSI: the function's address, a static target with its sessions,
// LUNs and counters, the boot mark of a session, the initiator's statistics and
// name, SendTargets discovery and CHAP, the initiator's saved login options, an
// iSNS server, a static route, an ARP entry, a ping, the function's NIC side and
// the erase of its iSCSI configuration.
#include "tools/tour/tour.h"

namespace vexo::cli::tour {

// Queues a long session of commands on one iSCSI function, or nothing when the adapter has none.
// No command runs until the function returns, so the paths cannot be looked up: every instance
// number in them (Target0, Session1, SendTargetPortal0) is the one the earlier steps are expected
// to have created. Moving, adding or removing a step can therefore break the paths of later ones.
// The static target is deleted before discovery, which frees Target0 for a discovered one, and the
// erase comes near the end because it removes what the other steps work on.
void iscsi_steps(TourContext& tour) {
  const std::string& iscsi = tour.iscsi;
  if (iscsi.empty()) return;
  const std::string tcpip = iscsi + "/Network/TCPIPConfiguration";
  tour.add(
      "The iSCSI function's network interface: give it an address, then read its settings\n"
      "back from the firmware",
      "OEMVDConfigureIPAddress " + tcpip + " -OEMVDparams IPAddress=\"192.0.2.20\",SubnetMask=\"255.255.255.0\"");
  tour.add("", "show " + tcpip);
  const std::string lhba = iscsi + "/LogicalHBA0";
  const std::string target = lhba + "/Target0";
  tour.add(
      "A static target on the simulated network: the firmware logs in to it on its own\n"
      "(Session0), then a Login of our own opens a second session",
      "OEMVDAddTarget " + lhba + " -OEMVDparams TargetName=\"iqn.2026-01.net.sim:disk0\",IPAddress=\"192.168.10.20\"");
  // From here to the TargetAlias read each step is kAfterSuccess and needs the target or its
  // sessions. One failure skips the rest of the run, because a skipped step does not reset the
  // last result.
  tour.add("", "OEMVDLogin " + target, Expect::kAfterSuccess);
  tour.add("The new session and its connection, read from the firmware", "show " + target + "/Session1",
           Expect::kAfterSuccess);
  tour.add("", "show " + target + "/Session1/Connection0", Expect::kAfterSuccess);
  tour.add(
      "The target's LUNs, found by REPORT LUNS through the session, with their capacity\n"
      "and inquiry data asked of the unit at each read",
      "show " + target + "/LUN0", Expect::kAfterSuccess);
  tour.add("", "get " + target + "/LUN1/LUNSize", Expect::kAfterSuccess);
  tour.add(
      "The session's counters, asked of the firmware at each read (they move between two\n"
      "reads), and the alias the target announced in its first session",
      "show " + target + "/Session1/iSCSISessionStatistics", Expect::kAfterSuccess);
  tour.add("", "get " + target + "/TargetAlias", Expect::kAfterSuccess);
  tour.add("The initiator's node attributes and its session and login statistics",
           "show " + lhba + "/iSCSIStatistics");
  tour.add("The initiator's name, written to every iSCSI function in lower case",
           "set " + lhba + "/InitiatoriSCSIName/InitiatoriSCSIName=IQN.2026-01.net.sim:Host1");
  // The value was set in mixed case, so this read should show iqn.2026-01.net.sim:host1.
  tour.add("", "get " + lhba + "/InitiatoriSCSIName/InitiatoriSCSIName");
  const std::string boot = target + "/Session0/iSCSIBoot";
  tour.add(
      "The boot mark of a session, kept by the firmware (a Tarquel adapter also writes the\n"
      "boot target into the iSCSI region of its flash); a boot session cannot be logged out",
      "set " + boot + "=True", Expect::kAfterSuccess);
  // The runner counts this step as passed only when the command fails. It names instance 0, the
  // session that has just been marked for boot.
  tour.add("", "OEMVDLogout " + target + " -OEMVDparams InstanceNumber=\"0\"", Expect::kRefused);
  // Not kAfterSuccess: the refusal before it leaves the last result false, which would skip this
  // step. The mark has to go, or Session0 could not be logged out further down.
  tour.add("", "set " + boot + "=False");
  tour.add("A target with a logged-in session cannot be deleted",
           "OEMVDDeleteTarget " + lhba + " -OEMVDparams InstanceNumber=\"0\"", Expect::kRefused);
  // This also follows a refusal, so it has to run unconditionally. Session1 goes first, by its
  // number.
  tour.add("Logging both sessions out, then deleting the target",
           "OEMVDLogout " + target + " -OEMVDparams InstanceNumber=\"1\"");
  // No InstanceNumber is given here; with Session1 gone, Session0 is the one left to log out
  // before the target can be deleted.
  tour.add("", "OEMVDLogout " + target);
  tour.add("", "OEMVDDeleteTarget " + lhba + " -OEMVDparams InstanceNumber=\"0\"");
  const std::string discovery = lhba + "/Discovery";
  tour.add("A SendTargets portal: the simulated target server answers with its targets",
           "OEMVDAddSendTargetPortal " + discovery + " -OEMVDparams IPAddress=\"192.168.10.30\",PortNumber=\"3260\"");
  tour.add("", "OEMVDDiscoverTargets " + discovery + "/SendTargetPortal0", Expect::kAfterSuccess);
  tour.add("", "show " + lhba + " -l 1", Expect::kAfterSuccess);
  // The same path as the deleted static target, but by the time it is used Target0 is the first
  // target that discovery added.
  const std::string authentication = lhba + "/Target0/TargetLoginOptions/Authentication";
  // The step's command holds the real secret, since that is what runs; the runner masks it only in
  // the line it prints, for the parameters that the action lists as secret.
  tour.add("CHAP for one discovered target: the secret is typed (shown here as ********), and no\n"
           "listing shows it",
           "OEMVDConfigureCHAP " + authentication +
               " -OEMVDparams AuthenticationMethod=\"One-Way CHAP\",TargetCHAPName=\"disk0\","
               "TargetSecret=\"TourSecret12\"",
           Expect::kAfterSuccess);
  tour.add("", "show " + authentication, Expect::kAfterSuccess);
  tour.add("Deleting the two discovered targets this host does not use",
           "OEMVDDeleteTarget " + lhba + " -OEMVDparams InstanceNumber=\"1\"", Expect::kAfterSuccess);
  // Still number 2 after instance 1 is deleted: the remaining targets keep their numbers.
  tour.add("", "OEMVDDeleteTarget " + lhba + " -OEMVDparams InstanceNumber=\"2\"", Expect::kAfterSuccess);
  tour.add(
      "The initiator's login options live in its line of intr_logopts.txt: a value set there\n"
      "is read back from the line, and the next start restores it",
      "set " + lhba + "/InitiatorLoginOptions/HeaderDigest=CRC32C");
  tour.add("", "get " + lhba + "/InitiatorLoginOptions/HeaderDigest");
  tour.add("An iSNS server for the function, kept by the firmware and rebuilt at every start",
           "OEMVDConfigureiSNSServer " + iscsi + "/iSNS -OEMVDparams IPAddress=\"192.168.10.41\"");
  tour.add("", "show " + iscsi + "/iSNS -l 2", Expect::kAfterSuccess);
  const std::string routes = tcpip + "/RouteTable";
  tour.add("A static route: the firmware keeps it, the route table mirrors what it holds",
           "OEMVDAddRouteTableEntry " + routes +
               " -OEMVDparams Destination=\"198.51.100.0\",SubnetMask=\"255.255.255.0\",Gateway=\"192.0.2.1\"");
  tour.add("", "show " + routes + "/RouteTableEntry0", Expect::kAfterSuccess);
  tour.add("An ARP entry, and a ping from the iSCSI interface",
           "OEMVDAddARPTableEntry " + tcpip + "/ARPTable -OEMVDparams IPAddress=\"192.0.2.1\",MACAddress=\"00-00-5E-00-53-01\"");
  // Pings the address that the ARP entry and the route's gateway use, again inside the interface's
  // own subnet.
  tour.add("", "OEMVDPing " + tcpip + " -OEMVDparams IPAddress=\"192.0.2.1\"");
  tour.add("The Ethernet side of the function: MTU, fastest speed, MAC and logical link",
           "show " + iscsi + "/Network/NICConfiguration");
  tour.add(
      "Erasing the function's iSCSI configuration: routes, targets, portals, login options and\n"
      "CHAP leave the tree now, the adapter forgets them at the next reboot",
      "OEMVDEraseConfiguration " + iscsi);
  tour.add("", "show " + lhba + " -l 1");
}

}  // namespace vexo::cli::tour
