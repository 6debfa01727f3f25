/*
 * Turns raw bytes into bounded hexadecimal dump text.
 */
#include "transport/pci_text.h"

#include <cstdio>

namespace vexo::transport {

std::string pci_bytes_text(std::span<const u8> bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size() && out.size() < kDumpTextMax; ++i) {
    if (i > 0 && i % 16 == 0) out += '\n';
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02x ", bytes[i]);
    out += hex;
  }
  // With 256 bytes the loop stops after 196, at 600 characters, so this cuts only the final blank.
  if (out.size() > kDumpTextMax) out.resize(kDumpTextMax);
  return out;
}

}  // namespace vexo::transport
