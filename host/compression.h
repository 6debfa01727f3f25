// One-shot zlib compression and decompression of memory buffers. The
// decompression is part of the exported interface.
#pragma once

#include "engine/hm.h"
#include "engine/vexo.h"

inline constexpr u32 kCompressFailed = 0xFFFFFFFFu;

extern "C" {

// Room the compressed form of n bytes may need: zlib's own bound for one-shot
// compression (compressBound), saturated at 0xFFFFFFFF.
u32 GetMaxCompressedLen(u32 n);
// Bytes written to dst, or kCompressFailed (output too small, any zlib error).
u32 CompressData(const void* src, u32 src_len, void* dst, u32 dst_cap);
VEXO_API u32 UncompressData(const void* src, u32 src_len, void* dst, u32 dst_cap);

}  // extern "C"
