// Firmware answers to the MAC commands, written from the records the library
// reads (transport/records/mac_records.h).
#include <algorithm>
#include <cstring>

#include "sim/config/mac_firmware.h"
#include "sim/config/record_io.h"
#include "transport/records/mac_records.h"

namespace vexo::sim {
namespace {

template <typename Record>
void put(Command& c, const Record& r) {
  std::memcpy(c.payload.data(), &r, sizeof r);
}

// PCI function n of the controller on the command's path, if any.
Function* pci_function(Command& c, u32 n) {
  const FunctionKind kind = c.nic_path ? FunctionKind::Nic : FunctionKind::Iscsi;
  for (Function& f : c.controller.functions)
    if (f.kind == kind && f.function == n) return &f;
  return nullptr;
}

void mac_query_answer(Command& c) {
  mac_query q;
  if (!take(c, q)) return;
  if (q.kind == kMacKindFactory) {
    for (u32 n = 0; n < kFactoryMacFunctions; ++n)
      if (Function* f = pci_function(c, n)) std::memcpy(&q.factory[factory_mac_offset(n)], f->mac.data(), 6);
  } else {
    const MacFirmware& m = macs(c.function);
    std::memcpy(q.mac, m.current ? m.current->data() : c.function.mac.data(), 6);
  }
  put(c, q);
}

// Answers for the PCI function the header names (pf_number n + 1), else for
// the addressed function.
void mac_list_answer(Command& c) {
  mac_list l;
  if (!take(c, l)) return;
  Function* f = c.pf_number == 0 ? &c.function : pci_function(c, c.pf_number - 1u);
  if (!f) {
    c.status = 3;
    return;
  }
  std::memcpy(l.mac, f->mac.data(), 6);
  put(c, l);
}

void oem_configuration(Command& c) {
  oem_exec_cfg r;
  if (!take(c, r)) return;
  MacFirmware& m = macs(c.function);
  if (r.set_marker & kOemSetMarker) {
    if (r.valid & kOemValidMac) {
      m.volatile_mac.emplace();
      std::memcpy(m.volatile_mac->data(), r.volatile_mac, 6);
    }
    if (r.valid & kOemValidVlan) {
      m.vlan_id = r.vlan_id;
      m.vlan_priority = r.vlan_priority;
    }
    return;
  }
  r = {};
  std::memcpy(r.volatile_mac, m.volatile_mac ? m.volatile_mac->data() : c.function.mac.data(), 6);
  r.vlan_id = m.vlan_id;
  r.vlan_priority = m.vlan_priority;
  put(c, r);
}

}  // namespace

void register_mac_commands(Simulator& sim) {
  sim.on(1, 1, mac_query_answer);
  sim.on(1, 147, mac_list_answer);
  sim.on(21, 4, oem_configuration);
}

}  // namespace vexo::sim
