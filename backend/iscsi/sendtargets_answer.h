// The SendTargets answer of the firmware read into targets and their
// addresses. Every length comes from the wire: the walk stays inside the
// buffer and a name is read no further than its field.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "engine/hm.h"

namespace vexo::iscsi {

struct DiscoveredPortal {
  std::string address;  // "0.0.0.0", dotted IPv4 or the full IPv6 form
  std::string port;     // decimal
  std::string tag;      // decimal portal group tag
};

struct DiscoveredTarget {
  std::string name;
  std::vector<DiscoveredPortal> portals;
};

struct SendTargetsAnswer {
  u32 count = 0;  // the count the answer gives (after the cap)
  std::vector<DiscoveredTarget> targets;  // the records that lie whole in the buffer
};

// Reads at most max_count records (the answer's count is cut to it).
SendTargetsAnswer parse_sendtargets_answer(std::span<const u8> answer, u32 max_count);

}  // namespace vexo::iscsi
