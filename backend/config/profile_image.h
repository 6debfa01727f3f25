// The saved configuration as a whole-profile write sees it: one entry per PCI
// function (its number and the descriptor a new one is copied from) and the
// number of ports, and the write itself (header, one PCI descriptor per entry,
// the multichannel descriptor last). The SR-IOV writer and SaveProfile share
// them.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "backend/config/profile_access.h"

namespace vexo::profile {

inline constexpr size_t kMaxImageFunctions = 256;

struct SavedFunction {
  u16 number = 0;
  sli4_resc_desc_pcie pcie{};  // the template of the function's new descriptor
};

struct SavedImage {
  std::vector<SavedFunction> functions;
  size_t ports = 0;
};

// The PCI functions of the saved configuration as the query answer lists them.
// None (status 16 or 278) when a read fails or the tree was rebuilt (*rebuilt).
std::optional<SavedImage> read_saved_functions(const Address& a, bool* rebuilt = nullptr);

// The saved configuration without the query flag, walked against the entries:
// a function in the same place becomes its entry's template; one that is not
// marks the entry's template hidden (pf_type 1, pf_state 0) and is compared
// again with the next entry. Port descriptors are counted.
std::optional<SavedImage> read_saved_image(const Address& a, bool* rebuilt = nullptr);

// Sends the whole-profile write: (n - 1) * 88 + 164 bytes for n entries,
// header byte 0 the profile id and byte 3 bit 7, n + 1 descriptors; each
// entry's template as a PCI descriptor; the multichannel descriptor with
// port p's code at byte 52 + p. Status 1 (16 set) without memory.
CommandResult send_whole_profile(const Address& a, u8 profile_id, std::span<const SavedFunction> functions,
                                 std::span<const u8> mc_codes);

// A function number as the engine reads integers (automatic base): none when
// it is negative, too large or followed by other characters.
std::optional<u16> parse_function_number(const char* text);

// The low 8 bits of a decimal text (0 when it is none).
u8 decimal_low_byte(const char* text);

}  // namespace vexo::profile
