// What each simulated adapter is, for --help and the tour.
#include <string_view>

#include "tools/cli.h"

namespace vexo::cli {
namespace {

struct Summary {
  std::string_view name;
  std::string_view says;
};

constexpr Summary kSummaries[] = {
    {"sw3", "one SW3 controller, two ports, two iSCSI and two NIC functions"},
    {"sw2-nic", "one SW2 controller with two NIC functions only"},
    {"two-on-bus", "two SW3 adapters on one PCI bus, told apart by their serial numbers"},
    {"velkor", "one Velkor controller with NIC functions"},
    {"tarquel", "one Tarquel controller with NIC functions and profiles"},
    {"tarquel-iscsi", "one Tarquel controller with two iSCSI functions (IPv6) and two NIC functions"},
    {"tarquel-six", "one Tarquel controller with six NIC functions"},
    {"tarquel-npar", "one Tarquel controller in NPAR mode: six NIC functions, channels of two ports, and profiles"},
    {"qop", "one controller of the generation after Tarquel, NIC functions"},
    {"baset", "one SW3 controller with two 10GBASE-T ports"},
    {"dcbx-peer", "one Tarquel controller whose port 0 has a link partner that sends DCBX and LLDP"},
    {"largest", "16 controllers of 4 ports: 128 iSCSI and 64 NIC functions"},
    {"nic-vfs", "the sw3 adapter, its first NIC function with four SR-IOV virtual functions"},
    {"none", "no adapter at all"},
    {"sw2-iscsi", "one SW2 controller, two ports, two iSCSI and two NIC functions"},
};

}  // namespace

std::string_view fixture_summary(std::string_view name) {
  for (const Summary& s : kSummaries) {
    if (s.name == name) return s.says;
  }
  return "";
}

}  // namespace vexo::cli
