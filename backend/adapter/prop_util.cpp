#include "backend/adapter/prop_util.h"

#include <strings.h>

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
  hm_node* property = final_target(internal_get_node(group, name, NODE_PROPERTY));
  if (!property) return 1;
  answer_cached(property, buffer);
  return 0;
}

bool same_text(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string_view field_text(const char* field, size_t width) { return {field, strnlen(field, width)}; }

}  // namespace vexo::adapter
