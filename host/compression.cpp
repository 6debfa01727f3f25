/*
 * Runs zlib over whole memory buffers in a single call. CompressData and UncompressData hand their
 * init, step and end functions to one_shot, which keeps the stream on its own stack, so no state
 * survives between calls. GetMaxCompressedLen gives the room to provide before compressing.
 */
#include "host/compression.h"

#include <zlib.h>

#include <cstring>

namespace {

template <typename Init, typename Step, typename End>
u32 one_shot(const void* src, u32 src_len, void* dst, u32 dst_cap, Init init, Step step, End end) {
  if (!src || !dst) return kCompressFailed;
  z_stream s;
  // Zeroed allocator fields make zlib use its default allocation functions.
  std::memset(&s, 0, sizeof s);
  s.next_in = static_cast<Bytef*>(const_cast<void*>(src));
  s.avail_in = src_len;
  s.next_out = static_cast<Bytef*>(dst);
  s.avail_out = dst_cap;
  const bool started = init(&s) == Z_OK;
  // Only Z_STREAM_END means the whole stream was handled. A full output buffer or cut-off input
  // ends with another code and counts as failure, though dst may already hold some bytes.
  const u32 out = started && step(&s, Z_FINISH) == Z_STREAM_END ? static_cast<u32>(s.total_out) : kCompressFailed;
  end(&s);  // always; after a failed start zlib only answers an error
  return out;
}

}  // namespace

extern "C" {

u32 GetMaxCompressedLen(u32 n) {
  const uLong bound = compressBound(n);
  const u32 len = bound > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<u32>(bound);
  pdebug(kBackend, 6, "%s:MaxCompressedLen = %d\n", "GetMaxCompressedLen", len);
  return len;
}

u32 CompressData(const void* src, u32 src_len, void* dst, u32 dst_cap) {
  const u32 n = one_shot(
      src, src_len, dst, dst_cap, [](z_stream* s) { return deflateInit(s, Z_DEFAULT_COMPRESSION); }, deflate,
      deflateEnd);
  if (n != kCompressFailed) pdebug(kBackend, 5, "%s:Compression succeded.\n", "CompressData");
  return n;
}

u32 UncompressData(const void* src, u32 src_len, void* dst, u32 dst_cap) {
  const u32 n = one_shot(
      src, src_len, dst, dst_cap, [](z_stream* s) { return inflateInit(s); }, inflate, inflateEnd);
  if (n != kCompressFailed) pdebug(kBackend, 5, "%s:UnCompressed data succeded.\n", "UncompressData");
  return n;
}

}  // extern "C"
