// The PCI FunctionNumber of a NIC or iSCSI function group (its PCI group's
// property), as text or parsed with automatic base, with the debug lines each
// caller logs when it is missing or no number.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/hm.h"

namespace vexo::nicfn {

// printf formats (one %s: the caller) of the three failures.
struct FunctionNumberLogs {
  const char* no_pci;
  const char* no_number;
  const char* invalid;
};
inline constexpr FunctionNumberLogs kFunctionNumberLogs{
    "%s: Failed to get pci node\n", "%s: Failed to get function number\n", "%s: pf num is invalid\n"};

// A function number text read with automatic base ("0x3" is 3); none when
// it is not wholly a number or is negative.
std::optional<u32> parse_function_number(std::string_view text);

// The text as stored; none (logged at level 3) when the group or the property is missing.
std::optional<std::string> function_number_text(hm_node* function_group, const char* who,
                                                const FunctionNumberLogs& logs = kFunctionNumberLogs);

// The number, read with automatic base ("0x3" is 3); none (logged) when the
// text is missing, not wholly a number, or negative.
std::optional<u32> function_number(hm_node* function_group, const char* who,
                                   const FunctionNumberLogs& logs = kFunctionNumberLogs);

}  // namespace vexo::nicfn
