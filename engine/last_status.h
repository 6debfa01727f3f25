// The last status of the calling client: a code and its message.
#pragma once

#include "engine/records.h"

extern "C" {

void vexo_set_last_status(u32 code, const char* message);
void vexo_set_last_status_fmt(u32 code, const char* format, ...) __attribute__((format(printf, 2, 3)));
void vexo_get_last_status(u32* code, char* buffer);

}  // extern "C"
