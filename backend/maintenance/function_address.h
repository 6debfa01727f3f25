// Where the maintenance commands of a controller go: its first iSCSI, else
// NIC, function, on the controller's own path.
#pragma once

#include "backend/adapter/command.h"
#include "engine/hm.h"

namespace vexo::maintenance {

// The address of controller's first function, with domain and port number of
// position (the action's or property's group); false when it has none.
bool first_function_address(hm_node* controller, hm_node* position, vexo::adapter::CommandAddress& address);

// The Stoneweaver group at or above node, or none.
hm_node* controller_above(hm_node* node);

// The decimal, octal or hexadecimal number of text (C prefixes); false for a
// negative value, trailing characters or an overflow.
bool parse_unsigned(const char* text, unsigned long& value);
// The same for a decimal number: a leading zero is no octal prefix, and "0x"
// is trailing characters.
bool parse_decimal(const char* text, unsigned long& value);

// Bounded copy of text into a 256-byte reply buffer.
void answer_text(char* buffer, const char* text);

}  // namespace vexo::maintenance
