// Reading a firmware command's payload as a record: a payload shorter than the
// record is refused with status 3, as the firmware does.
#pragma once

#include <cstring>

#include "sim/simulator.h"

namespace vexo::sim {

template <typename Record>
bool take(Command& c, Record& r) {
  if (c.payload.size() < sizeof r) {
    c.status = 3;
    return false;
  }
  std::memcpy(&r, c.payload.data(), sizeof r);
  return true;
}

}  // namespace vexo::sim
