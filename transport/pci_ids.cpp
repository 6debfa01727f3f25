/*
 * Looks up device ids by scanning one constant table from the front, and turns PCI address text
 * into numbers. The lookups depend on the table's row order; the parser is separate and uses a
 * strict hexadecimal helper, so one bad field rejects the whole address.
 */
#include "transport/pci_ids.h"

#include <charconv>

namespace vexo::pci {
namespace {

// first_device_id returns the first row of a generation, so a new sw2 row placed above 0x0a10
// would change its answer.
constexpr DeviceId kDeviceIds[] = {
    // sw2: 0x0a10-0x0a17 and 0x0a20-0x0a23
    {0x0a10, Asic::Sw2, false},
    {0x0a11, Asic::Sw2, false},
    {0x0a12, Asic::Sw2, true},
    {0x0a13, Asic::Sw2, false},
    {0x0a14, Asic::Sw2, false},
    {0x0a15, Asic::Sw2, false},
    {0x0a16, Asic::Sw2, false},
    {0x0a17, Asic::Sw2, false},
    {0x0a20, Asic::Sw2, false},
    {0x0a21, Asic::Sw2, false},
    {0x0a22, Asic::Sw2, true},
    {0x0a23, Asic::Sw2, false},
    // sw3: 0x0b10-0x0b17, 0x0b20, 0x0b24, 0x0b28
    {0x0b10, Asic::Sw3, false},
    {0x0b11, Asic::Sw3, false},
    {0x0b12, Asic::Sw3, true},
    {0x0b13, Asic::Sw3, false},
    {0x0b14, Asic::Sw3, false},
    {0x0b15, Asic::Sw3, false},
    {0x0b16, Asic::Sw3, false},
    {0x0b17, Asic::Sw3, false},
    {0x0b20, Asic::Sw3, true},
    {0x0b24, Asic::Sw3, true},
    {0x0b28, Asic::Sw3, false},
    // Velkor
    {0x0c10, Asic::Velkor, false},
    {0x0c18, Asic::Velkor, false},
    // Tarquel
    {0x0d10, Asic::Tarquel, false},
    {0x0d14, Asic::Tarquel, true},
    {0x0d18, Asic::Tarquel, false},
    {0x0d1c, Asic::Tarquel, false},
    // qop
    {0x0e10, Asic::Qop, false},
};

// The conversion must consume every character, so "1g" and "0x" prefixes give none, as does an
// empty or overlong field.
std::optional<u32> hex_field(std::string_view s, size_t max_digits) {
  if (s.empty() || s.size() > max_digits) return std::nullopt;
  u32 v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 16);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

}  // namespace

std::span<const DeviceId> device_ids() { return kDeviceIds; }

std::optional<Asic> asic_of(u32 device_id) {
  for (const DeviceId& d : kDeviceIds) {
    if (d.id == device_id) return d.asic;
  }
  return std::nullopt;
}

u16 first_device_id(Asic asic) {
  for (const DeviceId& d : kDeviceIds) {
    if (d.asic == asic) return d.id;
  }
  return 0;
}

std::optional<Address> parse_address(std::string_view text) {
  Address a;
  const size_t first = text.find(':');
  if (first == std::string_view::npos) return std::nullopt;
  const size_t second = text.find(':', first + 1);
  std::string_view rest = text;
  // A second colon means a domain is present: "0000:0b:00.1" stores domain 0 and leaves "0b:00.1"
  // for the common path below.
  if (second != std::string_view::npos) {
    auto domain = hex_field(text.substr(0, first), 4);
    if (!domain) return std::nullopt;
    a.domain = *domain;
    a.has_domain = true;
    rest = text.substr(first + 1);
  }
  const size_t colon = rest.find(':');
  const size_t dot = rest.find('.');
  // Rejecting a dot before the colon keeps the device length below from wrapping around.
  if (colon == std::string_view::npos || dot == std::string_view::npos || dot < colon) return std::nullopt;
  auto bus = hex_field(rest.substr(0, colon), 2);
  auto device = hex_field(rest.substr(colon + 1, dot - colon - 1), 2);
  auto function = hex_field(rest.substr(dot + 1), 1);
  // Two digits can reach 0xff, but a device number has five bits and a function three, so
  // "0b:20.0" is refused.
  if (!bus || !device || !function || *device > 0x1f || *function > 7) return std::nullopt;
  a.bus = *bus;
  a.device = *device;
  a.function = *function;
  return a;
}

}  // namespace vexo::pci
