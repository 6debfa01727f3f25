/*
 * Turns a PortStatus into the code and text passed to vexo_set_last_status. The row table and the
 * enum are expanded from one list, so an enumerator's value is its row index; both setters, fail
 * and status_code go through that lookup.
 */
#include "backend/port/port_status.h"

#include <cstdarg>
#include <cstdio>

namespace vexo::port {
namespace {

struct Row {
  u32 code;
  const char* text;
};
#define VEXO_PORT_STATUS_ROW(name, code, text) {code, text},
constexpr Row kRows[] = {VEXO_PORT_STATUSES(VEXO_PORT_STATUS_ROW)};
#undef VEXO_PORT_STATUS_ROW

const Row& row(PortStatus s) { return kRows[static_cast<size_t>(s)]; }

}  // namespace

void set_status(PortStatus s) { vexo_set_last_status(row(s).code, row(s).text); }

void set_status_fmt(PortStatus s, ...) {
  // vsnprintf cuts a longer message to 599 characters and a terminating zero.
  char message[600];
  va_list args;
  va_start(args, s);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  std::vsnprintf(message, sizeof message, row(s).text, args);
#pragma GCC diagnostic pop
  va_end(args);
  vexo_set_last_status(row(s).code, message);
}

u32 fail(PortStatus s) {
  set_status(s);
  return 1;
}

u32 status_code(PortStatus s) { return row(s).code; }

}  // namespace vexo::port
