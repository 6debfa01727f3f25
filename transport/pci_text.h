// The text of a PCI configuration dump: each byte as two lower-case
// hexadecimal digits and a blank, a line end before every 16th byte after the
// first line, cut to the 599 characters of a status message. The firmware's
// and the NIC driver's reads of configuration space both show it.
#pragma once

#include <span>
#include <string>

#include "engine/hm.h"

namespace vexo::transport {

inline constexpr size_t kDumpTextMax = 599;

std::string pci_bytes_text(std::span<const u8> bytes);

}  // namespace vexo::transport
