// Reading an object of the adapter into a host file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "backend/maintenance/velkor_objects.h"
#include "engine/status_catalogue.h"
#include "transport/commands.h"

namespace vexo::maintenance {
namespace {

class OutputFile {
 public:
  // Created or emptied, mode 0600, never through a symbolic link, and only a
  // regular file (a FIFO neither blocks the open nor is written).
  explicit OutputFile(const char* path) {
    if (!path || !*path) return;
    fd_ = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    struct stat st {};
    if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) {
      ::close(fd_);
      fd_ = -1;
    }
    if (fd_ >= 0) ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
  }
  ~OutputFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  bool open() const { return fd_ >= 0; }
  bool write(const u8* data, u32 n) {
    while (n > 0) {
      const ssize_t w = ::write(fd_, data, n);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      data += w;
      n -= static_cast<u32>(w);
    }
    return true;
  }

 private:
  int fd_ = -1;
};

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

}  // namespace

u32 velkor_object_size(const FlashTarget& target, AdapterObject object, u32& size) {
  ObjectRequest request(target, object);
  if (!request) return fail(Status::MemoryAllocationFailed);
  if (request.send(0, 0) != 0) return 1;
  size = request.answer().count;
  return 0;
}

u32 velkor_get_read_object(const FlashTarget& target, const char* output_path, AdapterObject object) {
  OutputFile out(output_path);
  if (!out.open()) {
    pdebug(kBackend, 3, "%s:cannot open the output file\n", __func__);
    return 1;
  }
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
      pdebug(kBackend, 3, "%s:cannot write the output file\n", __func__);
      return 1;
    }
    remaining -= count;
    offset += count;
    end = (answer->flags & kReadObjectEnd) != 0;
    if (remaining == 0) break;
  }
  return 0;
}

}  // namespace vexo::maintenance
