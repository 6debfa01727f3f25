// The named firmware command wrappers: each is one row of
// VEXO_FIRMWARE_COMMANDS (transport/commands.h) sent through send().
#include <cstring>

#include "transport/commands.h"
#include "transport/device_nodes.h"
#include "transport/driver_records.h"
#include "transport/glob.h"
#include "transport/mailbox.h"

namespace vexo::transport {
namespace {

// What a wrapper was given besides its row.
struct Call {
  u32 index;
  void* record;
  // Stays 0 for the other shapes, whose length comes from the row.
  u32 length;  // shapes that take it
  u8 domain;
  u8 port_number;
  // 64 bits hold a full u32 protocol without turning it negative, and still keep a negative
  // controller instance negative for the range checks.
  int64_t last;               // protocol (path A) or controller instance (path C, SignC)
  u16* size;                  // size queries
  int64_t pci_function = -1;  // PfA
};

// The protocol of a row's path; 0 when the controller instance names no controller.
u32 protocol_of(const CommandDesc& d, int64_t last) {
  switch (d.path) {
    case Path::A:
      return static_cast<u32>(last);
    case Path::C:
      // Checked before the lookup, so an instance outside the table ends as protocol 0, which
      // send() turns into failure 1.
      if (last < 0 || last >= kMaxControllers) return 0;
      return get_the_protocol(static_cast<i32>(last));
    case Path::I:
      return kPathIscsi;
    case Path::N:
      return kPathNic;
  }
  return 0;
}

u32 send(Cmd c, const Call& call) {
  const CommandDesc& d = command(c);
  u32 protocol = protocol_of(d, call.last);
  // Signature rows have the fixed path I, so the controller's real path is looked up separately
  // here. On the NIC path the result is 0 with the record left untouched.
  if (d.note == Note::SIGN_GET || d.note == Note::SIGN_SET) {
    if (call.last < 0 || call.last >= kMaxControllers) return 1;
    const u32 controller_path = get_the_protocol(static_cast<i32>(call.last));
    if (controller_path == kPathNic) return 0;
    if (d.note == Note::SIGN_SET && controller_path != kPathIscsi) return 1;
  }
  if (protocol == 0) return 1;

  // Held in 64 bits so that a huge FAT count cannot wrap: 4,294,967,295 + 20 would become 19 in 32
  // bits and pass the limit below.
  uint64_t length = d.bytes;
  switch (d.shape) {
    case Shape::Var:
    case Shape::VarA:
    case Shape::VarC:
    case Shape::Var32:
      length = call.length;
      break;
    default:
      break;
  }
  u8* payload = static_cast<u8*>(call.record);
  // A null record stays null instead of becoming address 16.
  if (d.note == Note::AT16 && payload) payload += 16;
  if (d.note == Note::FAT) {
    if (!payload) return 1;
    u32 count = 0;
    // The count is read before anything is sent, so the caller must have filled bytes 8 to 11 of
    // the record. A count of 4,096 gives a length of 4,116.
    std::memcpy(&count, payload + 8, sizeof count);
    length = uint64_t{count} + d.bytes;
  }
  // This limit makes the u16 casts below lossless: 65,519 payload bytes and the 16-byte header
  // make exactly 65,535.
  if (length > kMaxMailboxPayload) return 1;

  i32 pf_plus_one = 0;
  if (d.shape == Shape::PfA) {
    // Functions 0 to 126 become 1 to 127 in the header; 0 is left for commands that name no
    // function.
    if (call.pci_function < 0 || call.pci_function >= 127) return 1;
    pf_plus_one = static_cast<i32>(call.pci_function) + 1;
  }
  // Built after the last early return, so a refused command never touches the header settings. As
  // a local it lives until the engine call below has returned.
  HeaderOneShot once(d.note == Note::V1, pf_plus_one);
  const u32 n = static_cast<u32>(length);
  const u16 buffer_length = static_cast<u16>(n + kMailboxHeaderBytes);
  // Size queries go to a different engine entry, which takes the caller's size pointer and no
  // direction flag.
  if (d.shape == Shape::Size || d.shape == Shape::SizeC || d.shape == Shape::SizeNoRec) {
    return VEXO_get_mailbox_cmd_size(call.index, d.opcode, d.subsystem, static_cast<u16>(n), buffer_length, payload,
                                     call.size, call.domain, call.port_number, protocol);
  }
  return VEXO_prepare_mailbox_cmd(call.index, d.opcode, d.subsystem, n, buffer_length, payload, d.flag, call.domain,
                                  call.port_number, protocol);
}

}  // namespace
}  // namespace vexo::transport

using vexo::transport::Call;
using vexo::transport::Cmd;
using vexo::transport::send;

// The name serves twice, as the exported function and as the Cmd enumerator that finds its row, so
// the two cannot drift apart.
#define VEXO_DEFINE_Fixed(name) \
  u32 name(u32 i, void* r, u8 d, u8 p) { return send(Cmd::name, {i, r, 0, d, p, 0, nullptr}); }
#define VEXO_DEFINE_FixedA(name) \
  u32 name(u32 i, void* r, u8 d, u8 p, u32 proto) { return send(Cmd::name, {i, r, 0, d, p, proto, nullptr}); }
#define VEXO_DEFINE_FixedC(name) \
  u32 name(u32 i, void* r, u8 d, u8 p, i32 c) { return send(Cmd::name, {i, r, 0, d, p, c, nullptr}); }
#define VEXO_DEFINE_Var(name) \
  u32 name(u32 i, void* r, u16 n, u8 d, u8 p) { return send(Cmd::name, {i, r, n, d, p, 0, nullptr}); }
#define VEXO_DEFINE_VarA(name) \
  u32 name(u32 i, void* r, u16 n, u8 d, u8 p, u32 proto) { return send(Cmd::name, {i, r, n, d, p, proto, nullptr}); }
#define VEXO_DEFINE_VarC(name) \
  u32 name(u32 i, void* r, u16 n, u8 d, u8 p, i32 c) { return send(Cmd::name, {i, r, n, d, p, c, nullptr}); }
// The full 32-bit length reaches send(), so an oversized request is refused there rather than cut
// to 16 bits.
#define VEXO_DEFINE_Var32(name) \
  u32 name(u32 i, void* r, u32 n, u8 d, u8 p) { return send(Cmd::name, {i, r, n, d, p, 0, nullptr}); }
#define VEXO_DEFINE_Size(name) \
  u32 name(u32 i, void* r, u16* s, u8 d, u8 p) { return send(Cmd::name, {i, r, 0, d, p, 0, s}); }
#define VEXO_DEFINE_SizeC(name) \
  u32 name(u32 i, void* r, u16* s, u8 d, u8 p, i32 c) { return send(Cmd::name, {i, r, 0, d, p, c, s}); }
#define VEXO_DEFINE_SizeNoRec(name) \
  u32 name(u32 i, u16* s, u8 d, u8 p) { return send(Cmd::name, {i, nullptr, 0, d, p, 0, s}); }
#define VEXO_DEFINE_NoRecC(name) \
  u32 name(u32 i, u8 d, u8 p, i32 c) { return send(Cmd::name, {i, nullptr, 0, d, p, c, nullptr}); }
// The unsigned pci_function widens without a sign, so 0xFFFFFFFF arrives as 4,294,967,295 and
// fails the upper bound.
#define VEXO_DEFINE_PfA(name)                                              \
  u32 name(u32 i, void* r, u8 d, u8 p, u32 proto, u32 pci_function) {      \
    return send(Cmd::name, {i, r, 0, d, p, proto, nullptr, pci_function}); \
  }
#define VEXO_DEFINE_SignC(name) \
  u32 name(u32 i, void* r, u8 d, u8 p, i32 c) { return send(Cmd::name, {i, r, 0, d, p, c, nullptr}); }
// Expands to nothing, so engine rows keep their Cmd value and table entry but get no wrapper here.
#define VEXO_DEFINE_Engine(name)
#define VEXO_DEFINE(name, subsystem, opcode, bytes, flag, path, shape, note) VEXO_DEFINE_##shape(name)

extern "C" {
// Defines one function for each row whose shape is not Engine. A new row with an existing shape
// needs no change in this place; a new shape needs its own define above.
VEXO_FIRMWARE_COMMANDS(VEXO_DEFINE)
}
