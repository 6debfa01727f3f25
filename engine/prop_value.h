// A property's value: short values inside the record, longer ones in a block
// of the counting allocator sized to them. Every write of a value goes through
// store_value; readers read hm_prop::val (or value_of, which tolerates a
// record that was never given one).
#pragma once

#include <string_view>

#include "engine/records.h"

namespace vexo {

// Puts the short, empty value in place; for a record fresh from the allocator.
void init_value(hm_prop* prop);
// Stores text cut at 255 characters. False when memory is short: the value
// stays as it was.
bool store_value(hm_prop* prop, std::string_view text);
// Gives back the value's block, if it has one; the value is empty after.
void release_value(hm_prop* prop);
inline const char* value_of(const hm_prop* prop) { return prop && prop->val ? prop->val : ""; }

}  // namespace vexo
