// Firmware status of a refused mailbox command -> library status code, with
// the last status set where the firmware's answer has a message of its own.
#pragma once

#include "engine/hm.h"

extern "C" {
u32 VexoStatusFromIOCTLResponse(u32 status, u32 additional_status, u8 opcode);
}
