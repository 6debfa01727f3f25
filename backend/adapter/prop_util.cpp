/*
 * Reads and writes the cached text of properties and turns numbers into that text without printf
 * formats. A GroupWriter sends numbers through the text formatters and then its own text write,
 * which remembers the node after the last one written as the place to look next. Lookups near a
 * group's end likewise only supply a starting hint to the engine's search.
 */
#include "backend/adapter/prop_util.h"

#include <strings.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>

namespace vexo::adapter {

void answer_cached(const hm_node* property, char* buffer) {
  const char* val = property->u.prop->val;
  size_t n = strnlen(val, 255);
  std::memcpy(buffer, val, n);
  buffer[n] = 0;
}

u32 store_and_answer(hm_node* group, const char* name, const char* value, char* buffer) {
  if (!group || set_prop_val(group, name, "%s", value) != 0) return 1;
  // The answer is read back from the final target, so the caller sees what was stored, not the
  // value passed in.
  hm_node* property = final_target(internal_get_node(group, name, NODE_PROPERTY));
  if (!property) return 1;
  answer_cached(property, buffer);
  return 0;
}

u32 GroupWriter::text(const char* name, std::string_view value) {
  // A failed write leaves next_ alone, so the next call still starts from the last good hint.
  hm_node* written = group_ ? vexo::set_value_from(group_, next_, name, value) : nullptr;
  if (!written) return 1;
  next_ = written->next;
  return 0;
}

u32 GroupWriter::decimal(const char* name, long long value) {
  char digits[kDecimalTextRoom];
  return text(name, {digits, decimal_text(value, digits)});
}

size_t decimal_text(long long value, char out[kDecimalTextRoom]) {
  // One place is kept for the NUL; the longest value takes 20 characters.
  char* end = std::to_chars(out, out + kDecimalTextRoom - 1, value).ptr;
  *end = 0;
  return static_cast<size_t>(end - out);
}

u32 GroupWriter::hex(const char* name, unsigned long long value, int width) {
  char out[kHexTextRoom];
  return text(name, {out, hex_text(value, width, out)});
}

size_t hex_text(unsigned long long value, int width, char out[kHexTextRoom]) {
  static constexpr char kDigits[] = "0123456789abcdef";
  // Rounds the bits up to whole digits: 0x1f4 has 9 bits, so (9 + 3) / 4 = 3; zero needs its own
  // case.
  const int count = value == 0 ? 1 : (std::bit_width(value) + 3) / 4;
  // With width 4 that value becomes "0x01f4"; a width too small never cuts digits.
  const int shown = std::max(count, std::min(width, 16));  // digits with the zeros in front
  out[0] = '0';
  out[1] = 'x';
  for (int k = shown - 1; k >= 0; --k, value >>= 4) out[2 + k] = kDigits[value & 15];
  const size_t n = 2 + static_cast<size_t>(shown);
  out[n] = 0;
  return n;
}

hm_node* near_end(hm_node* group, const char* name) {
  hm_node* g = vexo::final_target(group);
  if (!g || g->kind != NODE_GROUP || !g->u.group || !name) return nullptr;
  hm_node* c = g->u.group->last_child;
  // Walking back from the last child reaches the group itself after the first child, which ends
  // the loop in groups of fewer than four.
  for (int k = 0; k < 4 && c != g; ++k, c = c->prev)
    if (c->name && same_name(c->name, name)) return c;
  return nullptr;
}

hm_node* child_group_near_end(hm_node* group, const char* name) {
  return group ? vexo::get_node_from(group, near_end(group, name), name, NODE_GROUP) : nullptr;
}

bool read_found_view(hm_node* property, char* buffer, std::string_view& text) {
  if (!property || !buffer) return false;
  const auto handler = property->u.prop->handler;
  if (!handler || handler == handle_internal_property) {
    const char* value = vexo::value_of(property->u.prop);
    // The view points into the property and leaves buffer unused, so it shows later changes to the
    // value.
    text = {value, strnlen(value, VEXO_VALUE_LEN - 1)};
    return true;
  }
  if (handler(property, buffer, PROP_OP_GET) != 0) return false;
  text = buffer;
  return true;
}

bool same_text(std::string_view a, std::string_view b) {
  // Equal sizes are checked first, so the comparison stays within both views.
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string_view field_text(const char* field, size_t width) { return {field, strnlen(field, width)}; }

}  // namespace vexo::adapter
