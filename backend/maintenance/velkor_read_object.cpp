// Reading an object of the adapter into a host file.
#include <algorithm>
#include <cstring>

#include "backend/maintenance/output_file.h"
#include "backend/maintenance/velkor_objects.h"
#include "engine/status_catalogue.h"
#include "transport/commands.h"

namespace vexo::maintenance {
namespace {

const char* name_of(AdapterObject object) { return object == AdapterObject::Vpd ? kVpdObject : kDumpObject; }

// One read-object request in a buffer of the counting allocator.
class ObjectRequest {
 public:
  ObjectRequest(const FlashTarget& target, AdapterObject object) : target_(target), name_(name_of(object)) {}
  explicit operator bool() const { return static_cast<bool>(buffer_); }
  // Asks for length bytes at offset (length 0: the size); the command's status.
  u32 send(u32 length, u32 offset) {
    read_object_request* request = buffer_.get();
    std::memset(request, 0, sizeof *request);
    request->length = length;
    request->offset = offset;
    std::memcpy(request->name, name_, std::strlen(name_) + 1);
    return target_.send(ioctl_common_read_object_version1, request, static_cast<u16>(sizeof *request));
  }
  const read_object_answer& answer() const { return *reinterpret_cast<const read_object_answer*>(buffer_.get()); }

 private:
  const FlashTarget& target_;
  const char* name_;
  vexo::adapter::FirmwareBuffer<read_object_request> buffer_;
};

// The object's bytes appended to out, chunk by chunk: 0 or 1 (status 16, 65,
// 271, or none when the file refuses a write).
u32 append_object(const FlashTarget& target, OutputFile& out, AdapterObject object) {
  ObjectRequest request(target, object);
  if (!request) return fail(Status::MemoryAllocationFailed);
  const read_object_answer* answer = &request.answer();
  auto send = [&](u32 length, u32 offset) { return request.send(length, offset); };

  const u32 sized = send(0, 0);
  if (target.rebuilt()) return 1;
  if (sized != 0) return fail(Status::FatRetrieveFailed);
  u32 remaining = answer->count;
  if (remaining == 0) return fail(Status::ObjectDataUnavailable);
  bool end = (answer->flags & kReadObjectEnd) != 0;
  u32 offset = 0;
  while (!end) {
    const u32 want = std::min(remaining, kObjectChunk);
    const u32 r = send(want, offset);
    if (target.rebuilt()) return 1;
    if (r != 0) return fail(Status::FatRetrieveFailed);
    // The firmware's count is held to what was asked for.
    const u32 count = std::min(answer->count, want);
    if (count == 0) return fail(Status::ObjectDataUnavailable);
    if (!out.write(answer->data, count)) {
      pdebug(kBackend, 3, "%s:cannot write the output file\n", "velkor_get_read_object");
      return 1;
    }
    remaining -= count;
    offset += count;
    end = (answer->flags & kReadObjectEnd) != 0;
    if (remaining == 0) break;
  }
  return 0;
}

}  // namespace

u32 velkor_object_size(const FlashTarget& target, AdapterObject object, u32& size) {
  ObjectRequest request(target, object);
  if (!request) return fail(Status::MemoryAllocationFailed);
  if (request.send(0, 0) != 0) return 1;
  size = request.answer().count;
  return 0;
}

u32 velkor_get_read_object(const FlashTarget& target, const char* output_path, AdapterObject object) {
  OutputFile out(output_path, OutputFile::Mode::Append);
  if (!out.is_open()) {
    pdebug(kBackend, 3, "%s:cannot open the output file\n", __func__);
    return 1;
  }
  const u32 r = append_object(target, out, object);
  // A read that failed part way leaves the file as it was.
  if (r != 0) out.undo_writes();
  return r;
}

}  // namespace vexo::maintenance
