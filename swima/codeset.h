// UTF-8 and UTF-32 conversions of the plugin: the allocating routines and the
// decoder of one sequence (esx50_codeset.cpp), and the bounded copies into the
// host's wide fields and the comparisons (esx50_wrap.cpp).
//
// The decoder takes lead bytes 0xC2 to 0xF4, continuation bytes 10xxxxxx and
// only the shortest form; surrogates pass, and a four-byte sequence may give
// up to 0x13FFFF. The encoder refuses a unit above 0x10FFFF.
#pragma once

#include <wchar.h>

#include <cstddef>

#include "engine/vexo.h"
#include "swima/ima_types.h"

extern "C" {

// Length (1-4) of the sequence at string, 0 when invalid; the code point goes
// to code_point when given. string < end.
VEXO_API uint32_t Iscsi_CodeSetOldGetUtf8(const uint8_t* string, const uint8_t* end, uint32_t* code_point);
// Code points up to the NUL, -1 when a sequence is invalid.
VEXO_API int32_t Iscsi_CodeSet_LengthInCodePoints(const char* utf8);
// 1 success, 0 failure. The result is a malloc block (null for a null input).
VEXO_API uint32_t Iscsi_CodeSet_UTF8ToUTF32(const char* utf8, uint32_t** utf32);
VEXO_API uint32_t Iscsi_CodeSet_UTF32ToUTF8(const uint32_t* utf32, char** utf8);

// Fills len units of dest from src (len units, zero-filled) or fails with
// IMA_ERROR_UNEXPECTED_OS_ERROR, dest untouched, when src has len code points
// or more or is invalid.
VEXO_API IMA_STATUS Sample_Iscsi_ToWide(IMA_WCHAR* dest, const char* src, uint32_t len);
// Fills len bytes of dest: at most len - 1 bytes of src as UTF-8, a NUL and
// zeros.
VEXO_API IMA_STATUS Sample_Iscsi_ToUtf8(char* dest, const IMA_WCHAR* src, uint32_t len);
VEXO_API uint32_t Sample_Iscsi_WideLength(const IMA_WCHAR* src);
VEXO_API int32_t Sample_Iscsi_WideCmp(const IMA_WCHAR* a, const IMA_WCHAR* b, uint32_t n);
VEXO_API IMA_STATUS Sample_Iscsi_WideAndUtf8Cmp(const IMA_WCHAR* wstr, const char* cstr, uint32_t len);
VEXO_API IMA_STATUS Iscsi_Mbsnrtowcs(wchar_t* dst, const char* src, uint32_t nmc, uint32_t len);
VEXO_API IMA_STATUS Iscsi_Wcsnrtombs(char* dst, const wchar_t* src, uint32_t nwc, uint32_t len);

}  // extern "C"

namespace vexo::ima {

// UTF-32 to UTF-8 of at most max_units units of src (the width of the host's
// field, which need not hold a terminating 0): a malloc block, or null when a
// unit is out of range or the allocation fails.
char* utf32_to_utf8_bounded(const IMA_WCHAR* src, size_t max_units);
// Sample_Iscsi_ToUtf8 of a host field of src_units units.
IMA_STATUS to_utf8_field(char* dest, const IMA_WCHAR* src, size_t src_units, uint32_t len);

// A broken caller contract (a null pointer the entry points test first):
// names the source and the condition, then stops.
[[noreturn]] void contract_failed(const char* source, const char* condition);

}  // namespace vexo::ima

#define VEXO_IMA_REQUIRE(source, cond)                        \
  do {                                                        \
    if (!(cond)) ::vexo::ima::contract_failed(source, #cond); \
  } while (0)
