// Velkor controllers keep their firmware and some data as named objects: the
// firmware object file that an update writes into "/prg", and the reading of
// an object into a host file.
#pragma once

#include "backend/maintenance/flash_target.h"

namespace vexo::maintenance {

// Checks the header of an object file held in memory and copies it out:
// 0, or 1 with status 263 (size, magic, file size or type refused).
u32 process_obj_file(Bytes file, object_file_header* header);

// Writes the file's bytes into the object "/prg" in chunks of at most 32,768
// bytes until the firmware took every byte: 0, 55 (the new firmware needs a
// reset), or 1.
u32 flash_velkor_image(const FlashTarget& target, Bytes file);

// Objects the reader knows.
enum class AdapterObject : u32 { Dump = 1, Vpd = 2 };

// The bytes an object holds, from one sizing request: 0 (size set), 1 with
// status 16 without memory, or 1 when the command fails.
u32 velkor_object_size(const FlashTarget& target, AdapterObject object, u32& size);

// Appends an object to the file at output_path (created with mode 0600,
// never through a symbolic link, only a regular file; what it held stays, and
// a read that fails leaves it as it was): 0, or 1 with status 16, 65 or 271
// (none when the file cannot be opened).
u32 velkor_get_read_object(const FlashTarget& target, const char* output_path, AdapterObject object);

}  // namespace vexo::maintenance
