// Firmware answers to the QoS commands (transport/records/qos_records.h), and
// the bandwidth percentages of a function's descriptor.
#include <cstring>

#include "sim/config/qos_firmware.h"
#include "sim/config/record_io.h"
#include "transport/records/qos_records.h"

namespace vexo::sim {
namespace {

using namespace vexo::profile;

// Reads and writes a function's QoS limits, which are kept per domain of the command header. Both
// handlers work on a local copy of the payload made by take(), which refuses a short one.
// set_bandwidth() is separate: it patches percentages straight into the descriptors of the profile
// state.
void get_qos(Command& c) {
  qos_get_record r;
  if (!take(c, r)) return;
  QosFirmware& q = qos(c.function);
  // Indexing the map creates a zero entry for a domain not seen before, so limits never set read
  // as 0.
  const QosLimits& l = q.iscsi[c.domain];
  r = {};
  r.nic_limit = q.nic_limit;
  r.ios_per_second = l.ios_per_second;
  r.bytes_per_second = l.bytes_per_second;
  std::memcpy(c.payload.data(), &r, sizeof r);
}

// Only limits whose valid bit is set change: a request with just kQosValidIos keeps the stored
// bytes per second.
void set_qos(Command& c) {
  qos_set_record r;
  if (!take(c, r)) return;
  QosLimits& l = qos(c.function).iscsi[c.domain];
  if (r.valid & kQosValidIos) l.ios_per_second = r.ios_per_second;
  if (r.valid & kQosValidBytes) l.bytes_per_second = r.bytes_per_second;
}

// Offsets of the two percentages in a descriptor of that type; false for others.
bool bandwidth_at(u8 type, size_t& min_at, size_t& max_at) {
  switch (type) {
    case DESC_NIC: min_at = offsetof(sli4_resc_desc_nic, bw_min), max_at = offsetof(sli4_resc_desc_nic, bw_max); return true;
    case DESC_ISCSI:
      min_at = offsetof(sli4_resc_desc_iscsi, bw_min), max_at = offsetof(sli4_resc_desc_iscsi, bw_max);
      return true;
    case DESC_FCOE:
      min_at = offsetof(sli4_resc_desc_fcoe, bw_min), max_at = offsetof(sli4_resc_desc_fcoe, bw_max);
      return true;
    default: return false;
  }
}

}  // namespace

void set_bandwidth(ProfileFirmware& p, u8 desc_type, u16 pf, u32 min, u32 max) {
  size_t min_at = 0, max_at = 0;
  if (!bandwidth_at(desc_type, min_at, max_at)) return;
  for (DescriptorList* list : {&p.active, &p.saved}) {
    for (DescriptorBytes& d : *list) {
      // Shorter descriptors are skipped because the writes below use offsets of the full record.
      // The function number is put together from byte 6 and two bits of byte 7: 0x23 and 1 give
      // 0x123.
      if (d.size() < kDescriptorBytes || d[0] != desc_type || (d[6] | ((d[7] & 3) << 8)) != pf) continue;
      std::memcpy(d.data() + min_at, &min, sizeof min);
      std::memcpy(d.data() + max_at, &max, sizeof max);
    }
  }
}

void register_qos_commands(Simulator& sim) {
  sim.on(1, 27, get_qos);
  sim.on(1, 28, set_qos);
}

}  // namespace vexo::sim
