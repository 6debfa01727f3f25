// What each simulated adapter is, for --help and the tour.
#include <cstdint>
#include <string_view>

#include "tools/cli.h"

namespace vexo::cli {
namespace {

// Profile commands: the firmware of these adapters answers the profile
// configuration read "not supported", so the start-up builds no channels and
// leaves status 278 ("Failed to get profile config."). A Velkor controller
// has no extended FAT trace: its start-up leaves status 259.
constexpr uint32_t kNoProfileCommands = 278;
constexpr uint32_t kNoExtendedTrace = 259;

struct Summary {
  std::string_view name;
  std::string_view says;
  uint32_t startup_status = 0;  // the status its start-up leaves for what it lacks (0: none)
};

constexpr Summary kSummaries[] = {
    {"sw3", "one SW3 controller, two ports, two iSCSI and two NIC functions; no profile commands",
     kNoProfileCommands},
    {"sw2-nic", "one SW2 controller with two NIC functions only"},
    {"two-on-bus", "two SW3 adapters on one PCI bus, told apart by their serial numbers; no profile commands",
     kNoProfileCommands},
    {"velkor", "one Velkor controller with NIC functions; no extended FAT trace", kNoExtendedTrace},
    {"tarquel", "one Tarquel controller with NIC functions and profiles"},
    {"tarquel-iscsi", "one Tarquel controller with two iSCSI functions (IPv6) and two NIC functions"},
    {"tarquel-six", "one Tarquel controller with six NIC functions"},
    {"tarquel-npar", "one Tarquel controller in NPAR mode: six NIC functions, channels of two ports, and profiles"},
    {"qop", "one controller of the generation after Tarquel, NIC functions"},
    {"baset", "one SW3 controller with two 10GBASE-T ports; no profile commands", kNoProfileCommands},
    {"dcbx-peer", "one Tarquel controller whose port 0 has a link partner that sends DCBX and LLDP"},
    {"largest", "16 controllers of 4 ports: 128 iSCSI and 64 NIC functions; no profile commands",
     kNoProfileCommands},
    {"nic-vfs", "the sw3 adapter, its first NIC function with four SR-IOV virtual functions", kNoProfileCommands},
    {"none", "no adapter at all"},
    {"sw2-iscsi", "one SW2 controller, two ports, two iSCSI and two NIC functions"},
};

const Summary* find(std::string_view name) {
  for (const Summary& s : kSummaries) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

}  // namespace

std::string_view fixture_summary(std::string_view name) {
  const Summary* s = find(name);
  return s ? s->says : "";
}

bool expected_startup_status(std::string_view name, uint32_t code) {
  const Summary* s = find(name);
  return s && code != 0 && s->startup_status == code;
}

}  // namespace vexo::cli
