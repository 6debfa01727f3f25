/*
 * Lets C callers read, edit or drop pending profile lines by controller node or by serial and bus.
 * Each call builds a PendingKey, hands the work to the pending file functions and reduces the
 * outcome to 0 or 1.
 */
#include "backend/config/pending_fields.h"

#include <cstdio>

#include "backend/config/pending_file.h"
#include "backend/config/profile_access.h"

using namespace vexo::profile;

namespace {

// The view borrows the caller's text, which must outlive the call. A zero match_function or a null
// number gives no function to match.
std::optional<std::string_view> function_of(const char* function_number, u32 match_function) {
  if (!match_function || !function_number) return std::nullopt;
  return std::string_view(function_number);
}

}  // namespace

extern "C" {

u32 VEXO_get_config_prof_prop(hm_node* controller, const char* function_number, char record[7][256],
                              u32 match_function) {
  const std::optional<PendingKey> key = pending_key(controller);
  if (!key || !record) return 1;
  const std::optional<PendingRecord> r = read_pending(*key, function_of(function_number, match_function));
  if (!r) return 1;
  // Values longer than 255 characters are cut, and each row stays terminated.
  for (size_t i = 0; i < kPendingFields; ++i) std::snprintf(record[i], 256, "%s", (*r)[i].c_str());
  return 0;
}

u32 VEXO_set_config_prof_prop(hm_node* controller, const char* function_number, const char* value,
                              u32 match_function, u32 field) {
  const std::optional<PendingKey> key = pending_key(controller);
  if (!key || !value) return 1;
  // Nothing to edit and a failed edit both become 1.
  return set_pending_field(*key, function_of(function_number, match_function), field, value) == PendingEdit::kDone ? 0
                                                                                                                  : 1;
}

u32 VEXO_delete_cfg_prof_from_file(const char* serial, const char* bus) {
  if (!serial || !bus) return 1;
  return drop_controller_lines(PendingKey{serial, bus}) ? 0 : 1;
}

}  // extern "C"
