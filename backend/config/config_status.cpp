/*
 * Turns a ConfigStatus into the engine's last status by using the enum value as an index into a
 * table expanded from the same list, so the two can't get out of step.
 */
#include "backend/config/config_status.h"

#include <cstdarg>
#include <cstdio>

#include "engine/vexo.h"

namespace vexo::profile {
namespace {

struct Row {
  u32 code;
  const char* text;
};
#define VEXO_CONFIG_STATUS_ROW(name, code, text) {code, text},
constexpr Row kRows[] = {VEXO_CONFIG_STATUSES(VEXO_CONFIG_STATUS_ROW)};
#undef VEXO_CONFIG_STATUS_ROW

const Row& row(ConfigStatus s) { return kRows[static_cast<size_t>(s)]; }

}  // namespace

void set_status(ConfigStatus s) { vexo_set_last_status(row(s).code, row(s).text); }

u32 fail(ConfigStatus s) {
  set_status(s);
  return 1;
}

u32 fail_fmt(ConfigStatus s, ...) {
  char text[VEXO_MESSAGE_LEN];
  va_list args;
  va_start(args, s);
  // Text beyond VEXO_MESSAGE_LEN is cut.
  std::vsnprintf(text, sizeof text, row(s).text, args);
  va_end(args);
  vexo_set_last_status(row(s).code, text);
  return 1;
}

}  // namespace vexo::profile
