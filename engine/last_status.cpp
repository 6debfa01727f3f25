// The last-status store: one code and one message that explain the most
// recent failure to the client.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/hm.h"

namespace {
u32 vexo_last_status_code = 0;
char vexo_last_status_string[VEXO_MESSAGE_LEN] = "";
}  // namespace

extern "C" {

void vexo_set_last_status(u32 code, const char* message) {
  vexo_last_status_code = code;
  size_t n = message ? strnlen(message, VEXO_MESSAGE_LEN - 1) : 0;
  memcpy(vexo_last_status_string, message ? message : "", n);
  vexo_last_status_string[n] = '\0';
}

void vexo_set_last_status_fmt(u32 code, const char* format, ...) {
  char text[VEXO_MESSAGE_LEN];
  va_list ap;
  va_start(ap, format);
  vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  vexo_set_last_status(code, text);
}

void vexo_get_last_status(u32* code, char* buffer) {
  if (code) *code = vexo_last_status_code;
  if (buffer) memcpy(buffer, vexo_last_status_string, strlen(vexo_last_status_string) + 1);
}

// Clients get 1 for a missing pointer instead of a crash.
uint32_t VEXO_get_last_status(uint32_t* code, char* message) {
  if (!code || !message) return 1;
  vexo_get_last_status(code, message);
  return 0;
}

}  // extern "C"
