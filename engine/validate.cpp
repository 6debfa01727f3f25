// Value rules of properties and action parameters: strings, integers, lists,
// and the dispatch by value type. The validators store no status.
#include <strings.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "engine/hm.h"

namespace {
constexpr u32 kInvalidValue = vexo::status_code(vexo::Status::InvalidValue);
constexpr u32 kOutOfRange = vexo::status_code(vexo::Status::ValueOutOfRange);
constexpr u32 kBadLength = vexo::status_code(vexo::Status::ValueLength);
}  // namespace

extern "C" {

u32 vexo_validate_val_string(const char* value, i32 min, i32 max) {
  const long n = static_cast<long>(strlen(value));
  return n > max || n < min ? kBadLength : 0;
}

// The bounds are compared in long: a value beyond 32 bits is out of range,
// never folded back into it.
u32 vexo_validate_val_integer(const char* value, i32 min, i32 max) {
  errno = 0;
  char* end = nullptr;
  const long v = strtol(value, &end, 0);
  if (value[0] == '\0') return kInvalidValue;
  if (*end != '\0') return kInvalidValue;
  if (errno == ERANGE) return kOutOfRange;
  if (v > static_cast<long>(max) || v < static_cast<long>(min)) return kOutOfRange;
  return 0;
}

u32 vexo_validate_list(const char* value, const char* valid_values) {
  const std::string_view v(value);
  std::string_view rest(valid_values ? valid_values : "");
  for (;;) {
    const size_t comma = rest.find(',');
    const std::string_view item = rest.substr(0, comma);
    if (item.size() == v.size() && strncasecmp(item.data(), v.data(), v.size()) == 0) return 0;
    if (comma == std::string_view::npos) return kInvalidValue;
    rest.remove_prefix(comma + 1);
  }
}

u32 vexo_validate(char* value, const char* valid_values, u8 type, i32 min, i32 max) {
  if (!value) return kInvalidValue;
  switch (type) {
    case VALUE_STRING:
      return vexo_validate_val_string(value, min, max);
    case VALUE_INTEGER:
      return vexo_validate_val_integer(value, min, max);
    case VALUE_IPADDR:
      return vexo_validate_ip(value);
    case VALUE_SUBNETMASK:
      return vexo_validate_subnetmask(value);
    case VALUE_LIST:
      return vexo_validate_list(value, valid_values);
    default:
      return 0;
  }
}

}  // extern "C"
