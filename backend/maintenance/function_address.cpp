/*
 * Helpers that address a controller's first function, climb from a node to its Stoneweaver group,
 * turn text into a number and write a reply text.
 */
#include "backend/maintenance/function_address.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "backend/adapter/addressing.h"

namespace vexo::maintenance {

bool first_function_address(hm_node* controller, hm_node* position, vexo::adapter::CommandAddress& address) {
  hm_node* function = vexo::adapter::first_function(controller);
  if (!function) return false;
  address = vexo::adapter::command_address(function);
  // Replaces the domain and port from command_address with those of position; validity is judged
  // after that.
  address.domain = vexo::adapter::domain_of(position);
  address.port = vexo::adapter::port_of(position);
  return address.valid();
}

hm_node* controller_above(hm_node* node) {
  for (hm_node* n = node; n; n = n->parent)
    if (n->kind == NODE_GROUP && n->name && strcasecmp(n->name, "Stoneweaver") == 0) return n;
  return nullptr;
}

namespace {
bool parse_number(const char* text, int base, unsigned long& value) {
  if (!text || !*text || *text == '-') return false;
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text, &end, base);
  // The end pointer catches trailing characters and text without digits; v < 0 catches a minus
  // sign behind leading blanks, as in " -5".
  if (v < 0 || *end != 0 || errno == ERANGE) return false;
  value = static_cast<unsigned long>(v);
  return true;
}
}  // namespace

// "010" gives 8 here and 10 in parse_decimal; "0x10" gives 16 here and is refused there, where
// parsing stops at the x.
bool parse_unsigned(const char* text, unsigned long& value) { return parse_number(text, 0, value); }
bool parse_decimal(const char* text, unsigned long& value) { return parse_number(text, 10, value); }

void answer_text(char* buffer, const char* text) {
  if (!buffer) return;
  const size_t n = strnlen(text, 255);
  std::memcpy(buffer, text, n);
  buffer[n] = 0;
}

}  // namespace vexo::maintenance
