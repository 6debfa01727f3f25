/*
 * Sends one command string to the firmware inside a core-dump segment request and writes the
 * answer to a file. The same buffer carries the request out and the answer back, so the request
 * fields are gone once the command returns. Failure is checked at two levels, first the transport
 * and then the segment status within the answer, before the output file is created.
 */
#include "backend/maintenance/firmware_cli.h"

#include <algorithm>
#include <cstring>

#include "backend/adapter/addressing.h"
#include "backend/adapter/command.h"
#include "backend/maintenance/function_address.h"
#include "backend/maintenance/output_file.h"
#include "transport/commands.h"
#include "transport/records/maintenance_log_records.h"

using vexo::Status;
using vexo::maintenance::OutputFile;

extern "C" {

u32 do_RetrieveFwCliData(hm_node* controller, hm_node*, char params[6][256]) {
  if (!controller || !params) return 1;
  if (vm_flag || get_sw_type(controller) == SW_TYPE_VELKOR) return 1;
  const char* path = params[0];
  const char* command = params[1];
  // Removing the old file first means a later failure cannot leave an earlier answer looking like
  // this one's. Virtual machines and Velkor are turned away before this point and keep their file.
  vexo::maintenance::remove_regular_file(path);
  vexo::adapter::CommandAddress address;
  if (!vexo::maintenance::first_function_address(controller, controller, address)) return 1;
  vexo::adapter::FirmwareBuffer<u8> buffer(kCliRequestBytes);
  if (!buffer) return vexo::fail(Status::InsufficientBuffer);
  auto* request = reinterpret_cast<coredump_segment_request*>(buffer.get());
  const size_t length = strnlen(command, 255);
  request->component = 3;
  request->segment = kAllInstances;
  request->length = kSegmentChunk;
  // Despite the field's name this is a count of bytes: "abc" gives 3.
  request->code_words = static_cast<u32>(length);
  std::memcpy(request->code, command, length);
  const auto r = vexo::adapter::send(address, ioctl_get_coredump_seg, buffer.get(), static_cast<u16>(kCliRequestBytes));
  if (r.rebuilt) return 1;
  if (r.status != 0) return vexo::fail(Status::CoreDumpSegmentFailed);
  const auto* answer = reinterpret_cast<const coredump_segment_answer*>(buffer.get());
  if (answer->segment_status == kCliNotSupported) {
    vexo::set_status(Status::FwCliStringUnsupported);
    return vexo::status_code(Status::FwCliStringUnsupported);
  }
  if (answer->segment_status != 0) return vexo::fail(Status::CoreDumpSegmentFailed);
  OutputFile out(path, OutputFile::Mode::Truncate);
  if (!out.is_open()) return vexo::fail(Status::OutputPathInvalid);
  const u32 said = answer->length;  // a packed field: a copy, no reference
  // The length comes from the firmware, so it is capped at the size of one chunk before it bounds
  // the write.
  const u32 answered = std::min(said, kSegmentChunk);
  if (!out.write(answer->data, answered) || !out.close()) return vexo::fail(Status::OutputPathInvalid);
  return 0;
}

}  // extern "C"
