/*
 * Turns a catalogue row into the last status, its text passed on as it stands or filled through a
 * local buffer.
 */
#include "engine/status_catalogue.h"

#include <cstdarg>
#include <cstdio>

#include "engine/hm.h"

namespace vexo {
namespace {

void set_status_va(Status s, va_list ap) {
  // vsnprintf cuts a longer text to VEXO_MESSAGE_LEN - 1 characters and still terminates it.
  char text[VEXO_MESSAGE_LEN];
  std::vsnprintf(text, sizeof text, status_text(s), ap);
  vexo_set_last_status(status_code(s), text);
}

}  // namespace

void set_status(Status s) { vexo_set_last_status(status_code(s), status_text(s)); }

void set_status_fmt(Status s, ...) {
  va_list ap;
  va_start(ap, s);
  set_status_va(s, ap);
  va_end(ap);
}

u32 fail(Status s) {
  set_status(s);
  return 1;
}

u32 fail_fmt(Status s, ...) {
  va_list ap;
  va_start(ap, s);
  set_status_va(s, ap);
  va_end(ap);
  return 1;
}

}  // namespace vexo
