// The mailbox command engine: one firmware command is a 16-byte request
// header and the payload, handed to the iSCSI function's node (request 0x4580)
// or, behind the 21-byte NIC prefix, to the NIC node (request 5), and answered
// in the same bytes. Lengths count payload bytes; the buffer is 16 longer.
//
// Header: opcode, subsystem, port number, domain; time-out 120 on the iSCSI
// path and 30 on the NIC path, for opcode 18 20 in subsystem 2 and 11
// elsewhere; the request length; version 1 when vexo_glob.version is 1; the
// PF number when vexo_glob.pf_number is 1 or more. Both settings are one-shot:
// set them only through HeaderOneShot.
//
// Paths (protocol numbers): 1 iSCSI node of the function index, 2 NIC node;
// any other has none and the command fails with 1. A function index that
// names no open iSCSI node / no listed NIC function, or a payload over 65,519
// bytes, fails with 1 and sends nothing.
#pragma once

#include "engine/hm.h"

extern "C" {

// Fills the header of `mailbox` (payload already at byte 16) and issues it.
// 0 the driver took it (the answer is in the mailbox); 295 the iSCSI-path
// request failed with EIO; 1 otherwise. NIC path: the rebuild check runs first
// and a rebuild fails the command with 1, nothing sent.
u32 VEXO_IssueIOCTL(i32 oshandle, u8 opcode, u8 subsystem, u32 request_length, u8* mailbox, u8 domain, u8 port_number,
                    u32 protocol, u32 index);

// The generic command: the payload's `length` bytes are sent (zeros without a
// payload); a non-zero direction flag copies the answer back into the payload
// before the status is looked at. 0, 1, or the status map's code.
u32 VEXO_prepare_mailbox_cmd(u32 index, u8 opcode, u8 subsystem, u32 length, u16 buffer_length, void* payload,
                             u8 direction, u8 domain, u8 port_number, u32 protocol);

// Size queries: firmware status 4 counts as success; on success the answer is
// copied back and *size receives the actual response length cut to 16 bits.
u32 VEXO_get_mailbox_cmd_size(u32 index, u8 opcode, u8 subsystem, u16 length, u16 buffer_length, void* payload,
                              u16* size, u8 domain, u8 port_number, u32 protocol);

// Chunked flash writer (opcode 7 of subsystem 1). `record`: u32 operation,
// component type, total length, start offset, then the data. Protocol 2 takes
// the NIC node, any other the function's iSCSI node. 0; the transport's
// failure unchanged (295 for EIO on the iSCSI path); 336 or 337; or the raw
// firmware status of the refused chunk.
u32 ioctl_upgrade_flash(u32 index, u32* record, u8 domain, u8 port_number, u32 protocol, u8 offset_flag);

// Flash-component query (opcode 6 of subsystem 1): six words sent and, on
// status 0, copied back. The raw firmware status, or 1 without path, memory or
// transport.
u32 ioctl_get_flash_component_details(u32 index, u32 record[6], u8 domain, u8 port_number, u32 protocol);

// Personality reads (opcodes 114 and 113 of subsystem 1): the caller's buffer
// is the whole mailbox (16 header bytes, then the payload) and takes the
// answer in place.
u32 ioctl_get_configured_personality(u32 index, u8* mailbox, u32 length, u8 domain, u8 port_number, u32 protocol);
u32 ioctl_get_available_personalities(u32 index, u8* mailbox, u8 domain, u8 port_number, u32 protocol);

}  // extern "C"

namespace vexo::transport {

// Sets the one-shot header settings for the one command sent while it lives
// and clears both when it goes, on every path.
class HeaderOneShot {
 public:
  // version1: the header carries version 1; pf_plus_one: PCI function + 1 (0 none).
  HeaderOneShot(bool version1, i32 pf_plus_one);
  ~HeaderOneShot();
  HeaderOneShot(const HeaderOneShot&) = delete;
  HeaderOneShot& operator=(const HeaderOneShot&) = delete;
};

// Time-out value of a request header.
u32 header_timeout(u8 opcode, u8 subsystem, u32 protocol);

}  // namespace vexo::transport
