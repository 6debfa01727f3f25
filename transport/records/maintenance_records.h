// Records of adapter maintenance, shared by the library and the simulated
// firmware: the layout of UFI firmware image files (header, image headers,
// flash directory and its component entries), the flash-component query, the
// erase of a flash region, the firmware configuration and PHY details that the
// update reads, and the object read and write records of the common object commands (version-1
// header). Little-endian, packed.
#pragma once

#include <cstddef>

#include "engine/hm.h"
#include "transport/records/firmware_config_records.h"

#pragma pack(push, 1)

// ---- UFI image files ----

// File header: the first 128 bytes (a generation-2 file: the first 96).
struct ufi_header {
  char signature[18];  // "Valdrensworks Corp", no NUL
  u8 reserved18[50];
  u32 image_count;  // image headers that follow (generations 3 and Tarquel)
  u8 generation;    // '2', '3' or '4' (Tarquel)
  u8 reserved73[23];
  u8 asic_support;  // generations 3 and Tarquel: 0x10, 0x11 or 0x20
  u8 reserved97[31];
};
static_assert(sizeof(ufi_header) == 128);
static_assert(offsetof(ufi_header, image_count) == 68);
static_assert(offsetof(ufi_header, generation) == 72);
static_assert(offsetof(ufi_header, asic_support) == 96);
inline constexpr char kUfiSignature[19] = "Valdrensworks Corp";
inline constexpr u32 kUfiSignatureBytes = 18;
inline constexpr u32 kUfiGen2HeaderBytes = 96;

// Image header (generations 3 and Tarquel): image_count of them from byte 128.
struct ufi_image_header {
  u32 image_id;  // 1: the image that is flashed
  u8 reserved4[44];
};
static_assert(sizeof(ufi_image_header) == 48);

// One component entry of the flash directory.
struct ufi_component_entry {
  u32 image_type;
  u32 offset;  // from the image's base offset
  u32 size;    // the component's room; its last 4 bytes hold its CRC
  u8 reserved12[12];
  u16 optype;  // 0xFFFF: the entry gives none
  u8 reserved26[38];
};
static_assert(sizeof(ufi_component_entry) == 64);
static_assert(offsetof(ufi_component_entry, offset) == 4 && offsetof(ufi_component_entry, size) == 8 &&
              offsetof(ufi_component_entry, optype) == 24);
inline constexpr u16 kNoOptype = 0xFFFF;

// Flash directory (generations 3 and Tarquel read 2,240 bytes; generation 2
// reads and keeps 2,256 and uses only the cookie).
inline constexpr u32 kUfiDirectoryEntries = 32;
struct ufi_flash_directory {
  char cookie[32];  // "*** VD FLAS", five zero bytes, "H DIRECTORY *** "
  u8 reserved32[12];
  u32 image_count;  // entries in use (Tarquel)
  u8 reserved48[144];
  ufi_component_entry entries[kUfiDirectoryEntries];
};
static_assert(sizeof(ufi_flash_directory) == 2240);
static_assert(offsetof(ufi_flash_directory, image_count) == 44);
static_assert(offsetof(ufi_flash_directory, entries) == 192);
inline constexpr u32 kUfiGen2DirectoryBytes = 2256;
inline constexpr u32 kUfiCookieBytes = 32;

// ---- flash commands (opcodes 6 and 7 of subsystem 1) ----

// Flash-component query: word 0 = 4, optype, length 4, flash offset; on
// success `value` holds the 4 bytes found there (a component's CRC).
struct flash_component_query {
  u32 operation;
  u32 optype;
  u32 length;
  u32 offset;
  u32 value;
  u32 reserved;
};
static_assert(sizeof(flash_component_query) == 24);
static_assert(offsetof(flash_component_query, offset) == 12 && offsetof(flash_component_query, value) == 16);
inline constexpr u32 kFlashQueryOperation = 4;

// Operation word of a flash command (opcode 7): chunks of a write, or erase.
inline constexpr u32 kFlashOpWriteLast = 1;
inline constexpr u32 kFlashOpWriteMore = 2;
inline constexpr u32 kFlashOpErase = 3;
// Generic optype of the offset-based write method (Tarquel).
inline constexpr u32 kOffsetOptype = 7;

// Erase of a flash region (operation 3), as the erase of the NIC and the
// port-and-discovery configuration (and of the iSCSI configuration) sends it.
inline constexpr u32 kRegionNicConfig = 14;
inline constexpr u32 kRegionPortDiscovery = 15;
inline constexpr u32 kRegionIscsiConfig = 6;
struct erase_rom_request {
  u32 operation;  // kFlashOpErase
  u32 region;
  u8 reserved8[12];
};
static_assert(sizeof(erase_rom_request) == 20);
static_assert(offsetof(erase_rom_request, region) == 4);

// ---- what the update reads of the controller ----



// ---- object commands (opcodes 171 and 172 of subsystem 1) ----

inline constexpr u32 kObjectNameBytes = 104;
inline constexpr u32 kObjectChunk = 32768;
inline constexpr u32 kObjectLengthMask = 0x00FFFFFF;
inline constexpr u32 kObjectEndBit = 0x80000000;

// Write-object request: a chunk of an object at an offset.
struct write_object_request {
  u32 length;  // bits 0-23 the chunk's length; bit 31 the last chunk
  u32 offset;  // bytes of the object already written
  char name[kObjectNameBytes];
  u8 data[kObjectChunk];
};
static_assert(sizeof(write_object_request) == 32880);
static_assert(offsetof(write_object_request, offset) == 4 && offsetof(write_object_request, name) == 8 &&
              offsetof(write_object_request, data) == 112);

// Its answer, in the same bytes.
struct write_object_answer {
  u32 taken;         // bytes the firmware took (0: nothing written)
  u8 change_status;  // non-zero: the new firmware needs a reset
};
static_assert(sizeof(write_object_answer) == 5);

// Read-object request: length wanted (0 asks for the size) at an offset.
inline constexpr u32 kReadObjectBytes = 32876;
struct read_object_request {
  u32 length;  // bits 0-23
  u32 offset;
  char name[kObjectNameBytes];
  u8 reserved112[kReadObjectBytes - 112];
};
static_assert(sizeof(read_object_request) == kReadObjectBytes);
static_assert(offsetof(read_object_request, offset) == 4 && offsetof(read_object_request, name) == 8);

// Its answer, in the same bytes: the count (in the sizing answer the bytes
// available), the end-of-object bit (bit 7 of byte 7), the data from byte 8.
inline constexpr u32 kReadObjectData = kReadObjectBytes - 8;
struct read_object_answer {
  u32 count;
  u8 reserved4[3];
  u8 flags;  // bit 7: end of object
  u8 data[kReadObjectData];
};
static_assert(sizeof(read_object_answer) == kReadObjectBytes);
static_assert(offsetof(read_object_answer, flags) == 7 && offsetof(read_object_answer, data) == 8);
inline constexpr u8 kReadObjectEnd = 0x80;

// ---- Velkor firmware object files ----

// The first 184 bytes of an object file. As stored; a file whose magic fits
// neither way is read again with each of the first three words reversed.
struct object_file_header {
  u32 file_size;  // the size of the whole file
  u16 magic_low;  // 1 accepts the file
  u16 magic_high;  // 0xFEAA accepts the file
  u8 reserved8[3];
  u8 file_type;  // 0xF7
  char revision_name[128];
  char date[12];
  char revision[32];
};
static_assert(sizeof(object_file_header) == 184);
static_assert(offsetof(object_file_header, magic_low) == 4 && offsetof(object_file_header, magic_high) == 6 &&
              offsetof(object_file_header, file_type) == 11 && offsetof(object_file_header, revision_name) == 12 &&
              offsetof(object_file_header, date) == 140 && offsetof(object_file_header, revision) == 152);
inline constexpr u16 kObjectMagicLow = 1;
inline constexpr u16 kObjectMagicHigh = 0xFEAA;
inline constexpr u8 kObjectFileType = 0xF7;
inline constexpr char kFirmwareObject[] = "/prg";
inline constexpr char kDumpObject[] = "/dbg/dump.bin";
inline constexpr char kVpdObject[] = "/vpd/ntr_pf.vpd";

#pragma pack(pop)
