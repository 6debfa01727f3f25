// Comma lists and the small conversions of the engine.
#pragma once

#include "engine/records.h"

extern "C" {

// Exported (exports.txt), hence the default visibility.
VEXO_API char* vexo_internal_list_search(const char* list, const char* item, i32 mode);
VEXO_API u32 vexo_internal_list_add(char list[256], const char* item, i32 mode);
VEXO_API u32 vexo_internal_list_del(char list[256], const char* item, i32 mode);
u32 ULShr(u32 value, i32 n);
u32 ULShl(u32 value, i32 n);
void copy_U32IP(u32 destination[16], const u8 source[16]);
void copy_U8IP(u8 destination[16], const u8 source[16]);
u32 backend_split(char* text, const char* delimiters);
u32 is_hex(const u8* text, i32 n);
u32 convert(char* text, i32 radix);
u32 vexo_bin(i32 a, i32 b, i32 c, i32 d, u32 bits[32]);
void swap32_buffer(u32* buffer, u32 length);
void scan_from_os(void);
void vexo_get_sli_intf(void);

}  // extern "C"
