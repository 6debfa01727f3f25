// Firmware answers of the iSCSI function's network tables and NIC side on
// arbitrary bytes. The input is cut in three (its first four bytes give the
// cut points): the route table answer (2/10), the ARP table answer (2/8), and
// the answer of the NIC parameters, the MAC query and the link status (2/7,
// 1/1, 1/5), each copied over the payload (cut or zero-filled to its size).
// The library, started once, rebuilds the route mirror twice (the second
// rebuild matches the instances of the first; the mirror of the input before
// meets each input's routes), the ARP mirror, and reads every property of
// NICConfiguration and the NIC function's logical link.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "backend/adapter/node_handle.h"
#include "backend/iscsi/routes_arp.h"
#include "engine/hm.h"
#include "fuzz/host_root_per_process.h"
#include "fuzz/lean_simulator.h"
#include "fuzz/input_slices.h"
#include "fuzz/input_answer.h"
#include "sim/adapter/firmware.h"
#include "sim/simulator.h"

namespace {

std::unique_ptr<vexo::sim::Simulator> sim;
std::vector<uint8_t> pieces[3];

hm_node* child(hm_node* group, const char* name) { return group ? internal_get_node(group, name, NODE_GROUP) : nullptr; }

void read_all(hm_node* group, const char* const* names) {
  char value[256];
  for (; group && *names; ++names) internal_get_property(group, *names, value);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vexo::fuzz::start_process_root(VEXO_FUZZ_HOST_ROOT);
  sim = std::make_unique<vexo::sim::Simulator>(vexo::fuzz::process_root());
  if (!vexo::sim::load_fixture(*sim, "sw3")) abort();
  vexo::fuzz::keep_no_payloads(*sim);
  sim->on(2, 10, vexo::fuzz::answer_zero_filled(pieces[0]));
  sim->on(2, 8, vexo::fuzz::answer_zero_filled(pieces[1]));
  sim->on(2, 7, vexo::fuzz::answer_zero_filled(pieces[2]));
  sim->on(1, 1, vexo::fuzz::answer_zero_filled(pieces[2]));
  sim->on(1, 5, vexo::fuzz::answer_zero_filled(pieces[2]));
  if (VEXO_init() != 0) abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vexo::fuzz::Pieces cut;
  if (!vexo::fuzz::cut_in_three(data, size, cut)) return 0;
  for (int k = 0; k < 3; ++k) pieces[k].assign(cut.part[k].begin(), cut.part[k].end());
  hm_node* controller = get_first_instance(&ROOT, "Stoneweaver");
  hm_node* function = get_first_instance(controller, "iSCSIPhysicalHBA");
  hm_node* network = child(function, "Network");
  hm_node* tcpip = child(network, "TCPIPConfiguration");
  if (tcpip && function->u.group->handle) {
    const u32 index = function->u.group->handle->function_index;
    get_routeEntry_attribs(index, 0, 0, tcpip);
    get_routeEntry_attribs(index, 0, 0, tcpip);
    get_Arp_Entry_attribs(index, 0, 0, tcpip, nullptr, nullptr, nullptr);
  }
  static const char* const kNicConfig[] = {"MaxMTUSize", "PortMaxSpeed", "MACAddress", "LogicalLinkStatus", nullptr};
  read_all(child(network, "NICConfiguration"), kNicConfig);
  static const char* const kNic[] = {"LogicalLinkStatus", nullptr};
  read_all(get_first_instance(controller, "NICPhysicalHBA"), kNic);
  vexo::fuzz::forget_input(*sim);
  return 0;
}
