// Comma-separated lists of at most 255 characters in 256-byte buffers: search,
// add and delete whole items (mode 1 ignores case, mode 0 compares exactly).
#include <strings.h>

#include <cstring>

#include "engine/hm.h"

namespace {

constexpr size_t kListMax = VEXO_VALUE_LEN - 1;

bool same_item(const char* at, size_t len, const char* item, size_t item_len, i32 mode) {
  if (len != item_len) return false;
  return mode == 1 ? strncasecmp(at, item, len) == 0 : strncmp(at, item, len) == 0;
}

}  // namespace

extern "C" {

char* vexo_internal_list_search(const char* list, const char* item, i32 mode) {
  if (!list || !item || (mode != 0 && mode != 1)) return nullptr;
  const size_t item_len = strlen(item);
  for (const char* at = list;;) {
    const char* comma = strchr(at, ',');
    const size_t len = comma ? static_cast<size_t>(comma - at) : strlen(at);
    if (same_item(at, len, item, item_len, mode)) return const_cast<char*>(at);
    if (!comma) return nullptr;
    at = comma + 1;
  }
}

// 1, and the list unchanged, also when the item would not fit whole.
uint32_t vexo_internal_list_add(char list[256], const char* item, i32 mode) {
  if (!list || !item) return 1;
  const size_t len = strnlen(list, VEXO_VALUE_LEN);
  if (len >= kListMax - 1 || vexo_internal_list_search(list, item, mode)) return 1;
  const size_t item_len = strlen(item);
  const size_t sep = len == 0 ? 0 : 1;
  if (len + sep + item_len > kListMax) return 1;
  if (sep) list[len] = ',';
  memcpy(list + len + sep, item, item_len + 1);
  return 0;
}

uint32_t vexo_internal_list_del(char list[256], const char* item, i32 mode) {
  if (!list || !item) return 1;
  char* at = vexo_internal_list_search(list, item, mode);
  if (!at) return 1;
  const size_t item_len = strlen(item);
  char* rest = at + item_len;  // ',' behind the item, or the end
  if (at == list) {
    if (*rest == ',') ++rest;
    memmove(list, rest, strlen(rest) + 1);
  } else {
    memmove(at - 1, rest, strlen(rest) + 1);
  }
  return 0;
}

}  // extern "C"
