// The record of an iSCSI-area command, shared by the area's handlers: a
// payload shorter than the record is answered as malformed (firmware status 3).
#pragma once

#include "sim/simulator.h"

namespace vexo::sim::iscsi_area {

inline constexpr u8 kIscsiMalformed = 3;

template <typename Record>
Record* record_of(Command& c) {
  if (c.payload.size() < sizeof(Record)) {
    c.status = kIscsiMalformed;
    return nullptr;
  }
  return reinterpret_cast<Record*>(c.payload.data());
}

}  // namespace vexo::sim::iscsi_area
