/*
 * Answers whether a controller holds FAT data, copies that data into a file and clears it. The
 * entry points first find the controller above the group and its first function's address.
 * Retrieval and the validity check then split on the controller type: Velkor goes through the
 * replaceable object reader, the others through firmware commands whose operation field selects
 * read (0) or size (1). Clearing sends operation 2 with its own command for every type. Retrieval
 * starts from the FATDataValid property, so an empty controller ends with a notice instead of a
 * file.
 */
#include "backend/maintenance/fat.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "backend/adapter/addressing.h"
#include "backend/adapter/command.h"
#include "backend/adapter/prop_util.h"
#include "backend/maintenance/function_address.h"
#include "backend/maintenance/output_file.h"
#include "backend/maintenance/velkor_objects.h"
#include "transport/commands.h"
#include "transport/records/maintenance_log_records.h"
#include "transport/records/maintenance_records.h"

using vexo::Status;
using vexo::adapter::CommandAddress;
using vexo::adapter::FirmwareBuffer;

namespace vexo::maintenance {
namespace {

// Only an exact match with the VPD name selects Vpd; any other string falls back to the dump
// object.
AdapterObject object_named(const char* object) {
  return std::strcmp(object, kVpdObject) == 0 ? AdapterObject::Vpd : AdapterObject::Dump;
}

// The firmware update's object reader, on the controller's first function.
const VelkorObjectReader kObjectReader{
    [](hm_node* controller, const char* object, u32& size) -> u32 {
      FlashTarget target;
      if (!target_of(controller, controller, &target)) return 1;
      return velkor_object_size(target, object_named(object), size);
    },
    [](hm_node* controller, const char* object, const char* path) -> u32 {
      FlashTarget target;
      if (!target_of(controller, controller, &target)) return 1;
      return velkor_get_read_object(target, path, object_named(object));
    }};

// Shared by all controllers and held as a bare pointer, so an installed reader must outlive its
// use here.
const VelkorObjectReader* velkor_reader = &kObjectReader;

}  // namespace
void set_velkor_object_reader(const VelkorObjectReader* reader) { velkor_reader = reader ? reader : &kObjectReader; }
}  // namespace vexo::maintenance

namespace {
// The largest FAT data taken in one retrieval: a larger size is refused like
// a failed allocation rather than read in tens of thousands of requests.
constexpr u32 kMaxFatBytes = 64u << 20;

// The size of the FAT data (operation 1).
vexo::adapter::CommandResult fat_size(const CommandAddress& a, u32& size) {
  // The command answers in the same buffer it was sent in: after success the first 4 bytes, where
  // the request stood, hold the size. On failure the caller's value is left as it was.
  fat_request request{};
  request.operation = 1;
  const auto r = vexo::adapter::send(a, ioctl_retrieve_fat, &request);
  if (r.ok()) std::memcpy(&size, &request, 4);
  return r;
}

u32 velkor_size(hm_node* controller, u32& size) {
  const auto* reader = vexo::maintenance::velkor_reader;
  if (!reader || !reader->size) return 1;
  return reader->size(controller, kDumpObject, size);
}

}  // namespace

extern "C" {

// Any nonzero size counts as valid. The value is stored on the group before the cached answer is
// given, so the caller gets the fresh result.
u32 handle_FATDataValid(hm_node* property, char* buffer, u32) {
  hm_node* group = property->parent;
  hm_node* controller = vexo::maintenance::controller_above(group);
  if (!controller) return 1;
  const u32 type = get_sw_type(controller);
  if (type == SW_TYPE_LOOKUP_FAILED) return 1;
  CommandAddress a;
  if (!vexo::maintenance::first_function_address(controller, group, a)) return 1;
  u32 size = 0;
  if (type == SW_TYPE_VELKOR) {
    if (velkor_size(controller, size) != 0) return 1;
  } else if (const auto r = fat_size(a, size); !r.ok()) {
    // A rebuilt result returns plain 1 without setting a status here; only other failures are
    // reported as a failed retrieval.
    return r.rebuilt ? 1 : vexo::fail(Status::FatRetrieveFailed);
  }
  set_prop_val(group, "FATDataValid", "%s", size != 0 ? "Yes" : "No");
  vexo::adapter::answer_cached(property, buffer);
  return 0;
}

u32 do_RetrieveFATData(hm_node* group, hm_node*, char params[6][256]) {
  char valid[256] = {};
  if (internal_get_property(group, "FATDataValid", valid) != 0) return 1;
  if (strcasecmp(valid, "No") == 0) {
    vexo::set_status(Status::NoFatData);
    return 0;
  }
  hm_node* controller = vexo::maintenance::controller_above(group);
  CommandAddress a;
  if (!vexo::maintenance::first_function_address(controller, group, a)) return 1;
  const u32 type = get_sw_type(controller);
  if (type == SW_TYPE_LOOKUP_FAILED) return 1;
  char path[256] = {};
  std::snprintf(path, sizeof path, "%s", params[0]);
  if (type == SW_TYPE_VELKOR) {
    const auto* reader = vexo::maintenance::velkor_reader;
    if (!reader || !reader->append) return 1;
    return reader->append(controller, kDumpObject, path) == 0 ? 0 : 1;
  }
  u32 size = 0;
  // The property only says Yes or No, so the size is asked for again, and it may have become 0
  // since then.
  if (const auto r = fat_size(a, size); !r.ok()) return r.rebuilt ? 1 : vexo::fail(Status::FatRetrieveFailed);
  if (size == 0) {
    vexo::set_status(Status::NoFatData);
    return 0;
  }
  if (size > kMaxFatBytes) return vexo::fail(Status::MemoryAllocationFailed);
  FirmwareBuffer<u8> data(size);
  FirmwareBuffer<u8> request(kFatChunk + sizeof(fat_request));
  if (!data || !request) return vexo::fail(Status::MemoryAllocationFailed);
  // Reads in steps of at most kFatChunk: a size of kFatChunk + 10 takes two requests, the second
  // at offset kFatChunk for 10 bytes. The size limit checked above keeps the offset far from
  // wrapping.
  for (u32 at = 0; at < size;) {
    const u32 chunk = std::min(size - at, kFatChunk);
    // The previous answer overwrote this buffer, so it is cleared and its head filled in again for
    // each chunk.
    std::memset(request.get(), 0, kFatChunk + sizeof(fat_request));
    auto* head = reinterpret_cast<fat_request*>(request.get());
    head->operation = 0;
    head->offset = at;
    head->length = chunk;
    head->length_again = chunk;
    const auto r = vexo::adapter::send(a, ioctl_retrieve_fat, request.get());
    if (r.rebuilt) return 1;
    if (r.status != 0) {
      vexo::set_status(Status::FatRetrieveFailed);
      return r.status;
    }
    std::memcpy(data.get() + at, request.get() + kFatHeadBytes, chunk);
    at += chunk;
  }
  // Opened only once every chunk has arrived, so a failed read leaves an existing file untouched.
  vexo::maintenance::OutputFile out(path, vexo::maintenance::OutputFile::Mode::Truncate);
  if (!out.is_open()) return vexo::fail(Status::FatFileNameInvalid);
  // The first 4 bytes are not part of the data; fewer than 4 leave an empty file.
  const u32 skip = std::min<u32>(size, 4);
  // A size of 100 writes 96 bytes, from offset 4. Closing is part of the test, so an error
  // reported only then also fails the retrieval.
  if (!out.write(data.get() + skip, size - skip) || !out.close()) return vexo::fail(Status::FatFileNameInvalid);
  return 0;
}

u32 do_ClearFATData(hm_node* group, hm_node*, char[6][256]) {
  hm_node* controller = vexo::maintenance::controller_above(group);
  CommandAddress a;
  if (!vexo::maintenance::first_function_address(controller, group, a)) return 1;
  fat_request request{};
  request.operation = 2;
  const auto r = vexo::adapter::send(a, ioctl_clear_fat, &request);
  if (!r.ok()) return r.rebuilt ? 1 : vexo::fail(Status::FatRetrieveFailed);
  return 0;
}

}  // extern "C"
