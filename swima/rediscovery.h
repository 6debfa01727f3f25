// Sessions of a target and the logins of a rediscovery.
#pragma once

#include <cstdint>

#include "swima/glue.h"

namespace vexo::ima {

// Whether a live session to this address and port is among sessions.
uint32_t check_session(const Tags& sessions, const char* address, const char* port);
// Logs in to every portal of the Target that has no live session.
IMA_STATUS IMA_check_session_status(uint32_t target);

}  // namespace vexo::ima
