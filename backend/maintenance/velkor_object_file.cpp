// The header checks of a Velkor firmware object file.
#include <cstring>

#include "backend/maintenance/velkor_objects.h"
#include "engine/status_catalogue.h"

namespace vexo::maintenance {
namespace {

// The log text names process_obj_file outright because __func__ would give the name of this
// helper.
u32 refuse(const char* reason) {
  pdebug(kBackend, 3, "process_obj_file:%s\n", reason);
  return fail(Status::ObjectFileInvalid);
}

// One matching half is enough. process_obj_file asks this of the header as read and, if it fails,
// once more after the byte swap.
bool magic_fits(const object_file_header& h) {
  return h.magic_low == kObjectMagicLow || h.magic_high == kObjectMagicHigh;
}

// Reverses the byte order of each of the first three words (size, both magic
// halves and the type byte).
void reverse_first_words(object_file_header& h) {
  // For w = 1, bytes 4 and 7 change places, then 5 and 6, so 11 22 33 44 becomes 44 33 22 11.
  u8* b = reinterpret_cast<u8*>(&h);
  for (int w = 0; w < 3; ++w) {
    std::swap(b[4 * w], b[4 * w + 3]);
    std::swap(b[4 * w + 1], b[4 * w + 2]);
  }
}

}  // namespace

u32 process_obj_file(Bytes file, object_file_header* header) {
  if (file.size() < sizeof(object_file_header)) return refuse("Invalid size");
  object_file_header h;
  // Works on a copy, so a swap never alters the buffer that is later sent to the adapter.
  std::memcpy(&h, file.data(), sizeof h);
  if (!magic_fits(h)) {
    reverse_first_words(h);
    if (!magic_fits(h)) return refuse("Invalid Magic Number");
  }
  const u32 size = h.file_size;
  pdebug(kBackend, 5, "%s:magic 0x%x 0x%x, file size %u\n", __func__, h.magic_low, h.magic_high, size);
  // The text fields may fill their arrays without a final zero, so strnlen bounds each one.
  pdebug(kBackend, 5, "%s:revision name %.*s, date %.*s, revision %.*s\n", __func__,
         static_cast<int>(strnlen(h.revision_name, sizeof h.revision_name)), h.revision_name,
         static_cast<int>(strnlen(h.date, sizeof h.date)), h.date,
         static_cast<int>(strnlen(h.revision, sizeof h.revision)), h.revision);
  // Must be equal, so both a shortened and a padded file are refused.
  if (size != file.size()) return refuse("Invalid FileSize");
  if (h.file_type != kObjectFileType) return refuse("Invalid FileType");
  if (header) *header = h;
  return 0;
}

}  // namespace vexo::maintenance
