/*
 * Keeps val pointing either at the record's own short buffer or at a block the record owns, and
 * frees an old block only after the new text has been copied.
 */
#include "engine/prop_value.h"

#include <malloc.h>

#include <cstring>

#include "engine/allocator.h"

namespace vexo {
namespace {

constexpr size_t kValueMax = VEXO_VALUE_LEN - 1;

bool out_of_line(const hm_prop* prop) { return prop->val && prop->val != prop->short_val; }

}  // namespace

void init_value(hm_prop* prop) {
  prop->val = prop->short_val;
  prop->short_val[0] = '\0';
}

bool store_value(hm_prop* prop, std::string_view text) {
  const size_t n = std::min(text.size(), kValueMax);
  // With the terminator, 34 characters still fit the 35-byte buffer; 35 go out of line.
  if (n < sizeof prop->short_val) {
    // Copy first: the text may be the old value itself.
    std::memmove(prop->short_val, text.data(), n);
    prop->short_val[n] = '\0';
    if (out_of_line(prop)) vexo_dfree(prop->val);
    prop->val = prop->short_val;
    return true;
  }
  // Strictly greater, to leave room for the terminator; the block is then reused and val keeps its
  // address.
  if (out_of_line(prop) && malloc_usable_size(prop->val) > n) {
    std::memmove(prop->val, text.data(), n);
    prop->val[n] = '\0';
    return true;
  }
  char* block = reinterpret_cast<char*>(vexo_dmalloc(static_cast<u32>(n + 1)));
  if (!block) {
    vexo_dfree(block);  // the counter counts the refused call as well
    return false;
  }
  std::memcpy(block, text.data(), n);
  block[n] = '\0';
  if (out_of_line(prop)) vexo_dfree(prop->val);
  prop->val = block;
  return true;
}

void release_value(hm_prop* prop) {
  if (!prop) return;
  if (out_of_line(prop)) vexo_dfree(prop->val);
  init_value(prop);
}

}  // namespace vexo
