/*
 * Looks up a status's code and text in a table built from the same list as the enum, so an
 * enumerator's value is its row's index.
 */
#include "backend/iscsi/iscsi_status.h"

namespace vexo::iscsi {
namespace {
struct Row {
  u32 code;
  const char* text;
};
#define VEXO_ISCSI_STATUS_ROW(name, code, text) {code, text},
constexpr Row kRows[] = {VEXO_ISCSI_STATUSES(VEXO_ISCSI_STATUS_ROW)};
#undef VEXO_ISCSI_STATUS_ROW
}  // namespace

void set_status(Status s) {
  const Row& r = kRows[static_cast<u32>(s)];
  vexo_set_last_status(r.code, r.text);
}

u32 fail(Status s) {
  set_status(s);
  return 1;
}

u32 status_code(Status s) { return kRows[static_cast<u32>(s)].code; }

}  // namespace vexo::iscsi
