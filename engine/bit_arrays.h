// Bit arrays: the instance slot maps and tag maps.
#pragma once

#include "engine/records.h"

extern "C" {

i32 get_first_zero(u8* bits, i32 n);
i32 get_first_one(u8* bits, i32 n);
i32 set_bit(u8* bits, i32 n, i32 i);
i32 clear_bit(u8* bits, i32 n, i32 i);
i32 is_set(u8* bits, i32 n, i32 i);
u8* alloc_bitfield(u32 n);
void free_bitfield(u8* bits);

}  // extern "C"
