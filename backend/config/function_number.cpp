/*
 * Reads a function group's PCI FunctionNumber in two stages, text first and then number, so a
 * caller can take the stored spelling or the parsed value. Each failure logs its own format from
 * the caller's FunctionNumberLogs and yields none.
 */
#include "backend/config/function_number.h"

#include <cstdlib>

#include "backend/adapter/prop_util.h"

namespace vexo::nicfn {

std::optional<std::string> function_number_text(hm_node* function_group, const char* who,
                                                const FunctionNumberLogs& logs) {
  hm_node* pci = vexo::adapter::child_group_near_end(function_group, "PCI");
  if (!pci) {
    pdebug(kBackend, 3, logs.no_pci, who);
    return std::nullopt;
  }
  char text[256] = {};
  if (vexo::adapter::read_prop(pci, "FunctionNumber", text) != 0) {
    pdebug(kBackend, 3, logs.no_number, who);
    return std::nullopt;
  }
  return std::string(text);
}

std::optional<u32> parse_function_number(std::string_view text) {
  const std::string whole(text);
  char* end = nullptr;
  const long long n = std::strtoll(whole.c_str(), &end, 0);
  // Trailing text leaves end short of the terminator, so "3x" gives none. Parsing in 64 bits lets
  // a value above 0xFFFFFFFF be refused instead of truncated by the cast.
  if (whole.empty() || *end != '\0' || n < 0 || n > 0xFFFFFFFFLL) return std::nullopt;
  return static_cast<u32>(n);
}

std::optional<u32> function_number(hm_node* function_group, const char* who, const FunctionNumberLogs& logs) {
  const std::optional<std::string> text = function_number_text(function_group, who, logs);
  if (!text) return std::nullopt;
  const std::optional<u32> n = parse_function_number(*text);
  if (!n) pdebug(kBackend, 3, logs.invalid, who);
  return n;
}

}  // namespace vexo::nicfn
