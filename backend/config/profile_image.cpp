/*
 * Reads the saved configuration into one entry per PCI function, and sends such entries back as
 * one complete profile write. The query answer fixes which functions are listed and in what order.
 * A second, plain read is then walked beside those entries to replace templates or mark them
 * hidden. Both reads must succeed, or the caller gets no image at all.
 */
#include "backend/config/profile_image.h"

#include <cstdlib>
#include <cstring>

#include "backend/config/descriptor_walk.h"
#include "transport/commands.h"

namespace vexo::profile {
namespace {

constexpr u8 kWholeProfile = 0x80;   // header byte 3 bit 7
constexpr u8 kMarkerBits = 0xC0;     // descriptor flag bits 6 and 7
constexpr u16 kLargestFunction = 0x3FF;

std::vector<Descriptor> descriptors_of(const ProfileAnswer& answer) {
  std::vector<Descriptor> list;
  walk_resources(answer.view(), [&](const Descriptor& d) {
    list.push_back(d);
    return true;
  });
  return list;
}

}  // namespace

std::optional<SavedImage> read_saved_functions(const Address& a, bool* rebuilt) {
  std::optional<ProfileAnswer> limits = read_profile_at(a, CONFIG_SAVED, 0, true, rebuilt);
  if (!limits) return std::nullopt;
  SavedImage image;
  for (const Descriptor& d : descriptors_of(*limits)) {
    SavedFunction f;
    // as() fills f.pcie, so a PCI descriptor it refuses adds no entry.
    if (d.type != DESC_PCIE || !d.as(f.pcie)) continue;
    if (image.functions.size() >= kMaxImageFunctions) break;
    f.number = pf_number(d);
    image.functions.push_back(f);
  }
  return image;
}

std::optional<SavedImage> read_saved_image(const Address& a, bool* rebuilt) {
  std::optional<SavedImage> image = read_saved_functions(a, rebuilt);
  if (!image) return std::nullopt;
  std::optional<ProfileAnswer> saved = read_profile_at(a, CONFIG_SAVED, 0, false, rebuilt);
  if (!saved) return std::nullopt;
  const std::vector<Descriptor> list = descriptors_of(*saved);
  std::vector<SavedFunction>& entries = image->functions;
  // k walks the saved list and j the entries. A matching function moves both, a mismatch moves j
  // alone, and any other descriptor moves k alone.
  size_t k = 0, j = 0;
  for (size_t step = 0; step < list.size() && k < list.size(); ++step) {
    const Descriptor& d = list[k];
    if (d.type == DESC_PORT) {
      ++image->ports;
      ++k;
    } else if (d.type == DESC_PCIE && j < entries.size()) {
      // Numbers are compared first, so a differing one leaves the query answer's template in
      // place, with just the two hidden marks below changed.
      if (pf_number(d) == entries[j].number && d.as(entries[j].pcie)) {
        ++k;
      } else {
        entries[j].pcie.pf_type = 1;
        entries[j].pcie.pf_state = 0;
      }
      ++j;
    } else {
      ++k;
    }
  }
  return image;
}

CommandResult send_whole_profile(const Address& a, u8 profile_id, std::span<const SavedFunction> functions,
                                 std::span<const u8> mc_codes) {
  // The cap bounds both the allocation and the length, which is narrowed to u16 for the send.
  const size_t n = functions.size() < kMaxImageFunctions ? functions.size() : kMaxImageFunctions;
  const size_t length = sizeof(set_profile_config_header) + n * kDescriptorBytes + kMcDescriptorBytes;
  vexo::adapter::FirmwareBuffer<u8> request(length);
  if (!request) return {fail(Status::MemoryAllocationFailed), false};
  u8* bytes = request.get();
  set_profile_config_header h{};
  h.profile_id = profile_id;
  h.flags = kWholeProfile;
  // One more than the PCI entries, for the multichannel descriptor: two functions make three
  // descriptors.
  h.desc_count = static_cast<u32>(n + 1);
  std::memcpy(bytes, &h, sizeof h);
  u8* at = bytes + sizeof h;
  for (size_t i = 0; i < n; ++i, at += kDescriptorBytes) {
    sli4_resc_desc_pcie d = functions[i].pcie;
    // A template can bring marker bits along from the answer it was copied from; masking turns
    // flags of 0xC1 into 0x01.
    d.h.flags &= static_cast<u8>(~kMarkerBits);
    d.h.desc_type = DESC_PCIE;
    d.h.desc_len = kDescriptorBytes;
    std::memcpy(at, &d, sizeof d);
  }
  sli4_resc_desc_mc mc{};
  mc.h.desc_type = DESC_MC;
  mc.h.desc_len = kMcDescriptorBytes;
  // Codes beyond the field are dropped, and ports without a code keep 0 from the zeroed
  // descriptor.
  for (size_t p = 0; p < mc_codes.size() && p < sizeof mc.port_mc_type; ++p) mc.port_mc_type[p] = mc_codes[p];
  std::memcpy(at, &mc, sizeof mc);
  return send(a, ioctl_set_profile_config, bytes, static_cast<u16>(length));
}

std::optional<u16> parse_function_number(const char* text) {
  if (!text || !*text) return std::nullopt;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 0);
  // Base 0 reads "0x10" as 16 and "010" as 8. Text too large for a long saturates in strtol and so
  // fails the range test; 1023 is the largest number accepted.
  if (end == text || *end != 0 || v < 0 || v > kLargestFunction) return std::nullopt;
  return static_cast<u16>(v);
}

u8 decimal_low_byte(const char* text) {
  // Trailing characters are ignored and larger values wrap: "300" gives 44 and "-1" gives 255.
  return static_cast<u8>(std::strtol(text ? text : "0", nullptr, 10) & 0xFF);
}

}  // namespace vexo::profile
