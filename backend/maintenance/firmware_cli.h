// The firmware's command line (RetrieveFwCliData): one string sent through
// the core-dump segment command, the firmware's text answer into a file.
#pragma once

#include "engine/hm.h"

extern "C" {
// 0, 331 (the firmware does not know the string) or 1.
u32 do_RetrieveFwCliData(hm_node* controller, hm_node* action, char params[6][256]);
}
