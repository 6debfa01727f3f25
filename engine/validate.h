// Validation of values against a property's or parameter's rules.
#pragma once

#include "engine/records.h"

extern "C" {

u32 vexo_validate(char* value, const char* valid_values, u8 type, i32 min, i32 max);
u32 vexo_validate_val_string(const char* value, i32 min, i32 max);
u32 vexo_validate_val_integer(const char* value, i32 min, i32 max);
u32 vexo_validate_ip(char* value);
u32 vexo_validate_ipv6(char* value);
u32 vexo_validate_subnetmask(const char* value);
u32 vexo_validate_list(const char* value, const char* valid_values);

}  // extern "C"
