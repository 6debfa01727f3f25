/*
 * Turns a firmware command into one driver ioctl and its answer into a status code. The command
 * functions find a node, lay header and payload out in one contiguous buffer and pass it to
 * VEXO_IssueIOCTL, which fills the header, puts the NIC prefix in front where that path needs it
 * and calls the driver. The answer overwrites the request, so a zero from VEXO_IssueIOCTL means
 * delivery alone and the callers still read the firmware status from the buffer. Payloads with
 * spare room in front are listed by address in a mutex-guarded, process-wide table, which lets
 * commands skip copies; their blocks may wait in a per-thread reuse scope.
 */
#include "transport/mailbox.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>

#include "engine/counted_buffer.h"
#include "host/driver.h"
#include "transport/backend_hooks.h"
#include "transport/commands.h"
#include "transport/device_nodes.h"
#include "transport/driver_records.h"
#include "transport/glob.h"
#include "transport/mailbox_record.h"
#include "transport/status_map.h"

namespace vexo::transport {

// The settings travel through vexo_glob, not through parameters, so they affect whatever
// VEXO_IssueIOCTL sends while the object lives, on whichever thread.
HeaderOneShot::HeaderOneShot(bool version1, i32 pf_plus_one) {
  vexo_glob.version = version1 ? 1 : 0;
  vexo_glob.pf_number = static_cast<i8>(pf_plus_one);
}

// Resets to zero instead of restoring earlier values: an inner object that ends while an outer one
// lives clears the outer one's settings too.
HeaderOneShot::~HeaderOneShot() {
  vexo_glob.version = 0;
  vexo_glob.pf_number = 0;
}

// Opcode 18 is decided before the path is looked at, so it gets 20 or 11 on the NIC path as well;
// another opcode gets 30 there and 120 elsewhere.
u32 header_timeout(u8 opcode, u8 subsystem, u32 protocol) {
  if (opcode == 18) return subsystem == 2 ? 20 : 11;
  return protocol == kPathNic ? 30 : 120;
}

namespace {

using vexo::CountedBuffer;

// Every request's own traces (levels 5 and 6) are skipped, arguments and
// all, unless the log shows that level.
bool tracing(i32 level) { return level <= vexo_debug_level; }

mailbox_request_header* request_of(u8* mailbox) { return reinterpret_cast<mailbox_request_header*>(mailbox); }
const mailbox_response_header* response_of(const u8* mailbox) {
  return reinterpret_cast<const mailbox_response_header*>(mailbox);
}

// The node of a command, or false when the path or the function index names none.
bool node_of(u32 protocol, u32 index, i32* oshandle) {
  // Function indexes count from 1 and the handle table from 0, hence the subtraction after the
  // range check.
  if (protocol == kPathIscsi && valid_iscsi_index(index)) {
    *oshandle = vexo_glob.iscsi_oshandle[index - 1];
    return true;
  }
  // The index is checked, but the handle comes from slot 0 whatever the function: NIC functions
  // share one node, and the PCI address in the prefix tells them apart.
  if (protocol == kPathNic && valid_nic_index(index)) {
    *oshandle = vexo_glob.nic_oshandle[0];
    return true;
  }
  return false;
}

// Fills an unzeroed mailbox of `length` payload bytes: the header zeroed and
// the payload copied in (zeroed without one), each byte written once.
void load_mailbox(u8* mailbox, const void* payload, u32 length) {
  // The buffer arrives with indeterminate bytes, so the header must be cleared here;
  // VEXO_IssueIOCTL sets its named fields afterwards.
  std::memset(mailbox, 0, kMailboxHeaderBytes);
  u8* room = mailbox + kMailboxHeaderBytes;
  if (payload) {
    std::memcpy(room, payload, length);
  } else {
    std::memset(room, 0, length);
  }
}

// An unzeroed mailbox of `bytes` bytes: on the stack when it is small (most
// commands carry a few dozen bytes), else from the counting allocator; empty
// when memory runs out.
class Mailbox {
 public:
  explicit Mailbox(u32 bytes) {
    // With the 16-byte header included, payloads up to 1,072 bytes stay in small_; at 1,073 the
    // total is 1,089 and the heap buffer is made.
    if (bytes > sizeof small_) heap_.emplace(bytes, vexo::kUnzeroed);
  }
  // Not copyable: get() may point into the object itself, so the pointer is good just as long as
  // this very object lives.
  Mailbox(const Mailbox&) = delete;
  Mailbox& operator=(const Mailbox&) = delete;
  u8* get() { return heap_ ? heap_->get() : small_; }
  // The stack case is usable by definition; the heap case depends on whether the allocation
  // succeeded, so test this before get().
  explicit operator bool() const { return !heap_ || static_cast<bool>(*heap_); }

 private:
  alignas(16) u8 small_[1088];
  std::optional<CountedBuffer<>> heap_;
};

// The live records with mailbox room, by payload address (one table for the
// process: a record may go on another thread than the one that made it).
struct Room {
  const u8* payload;
  u32 capacity;
};
// Entries 0 to g_room_count - 1 are in use, in no fixed order once one has been removed. Both the
// table and the count are touched under g_rooms_mutex.
constexpr int kRooms = 64;
std::mutex g_rooms_mutex;
Room g_rooms[kRooms];
int g_room_count = 0;

// The capacity of the live record whose payload starts at `payload`, or none.
std::optional<u32> room_of(const u8* payload) {
  // Matches the exact start of a payload; a pointer into the middle of a record finds nothing and
  // its command goes through a copy. The capacity is returned by value, so it stays usable after
  // the lock is dropped.
  std::lock_guard<std::mutex> guard(g_rooms_mutex);
  for (int i = g_room_count - 1; i >= 0; --i)
    if (g_rooms[i].payload == payload) return g_rooms[i].capacity;
  return std::nullopt;
}

// Library status of an answered mailbox.
u32 answer_status(const u8* mailbox, u8 opcode, u8 subsystem) {
  const mailbox_response_header* r = response_of(mailbox);
  // Status 0 wins outright: an additional status beside it is neither logged nor mapped.
  if (r->status == 0) return 0;
  const u16 additional = r->additional_status;
  if (additional != kNoAdditionalStatus) {
    pdebug(kBackend, 3, "%s:The IOCTL with opcode:0x%x subsystem:0x%x failed with status 0x%x\n",
           "VEXO_prepare_mailbox_cmd", opcode, subsystem, r->status);
    pdebug(kBackend, 3, "%s:actual response length is %d\n", "VEXO_prepare_mailbox_cmd", r->actual_response_length);
    pdebug(kBackend, 3, "%s:additional status is:0x%x\n", "VEXO_prepare_mailbox_cmd", additional);
  }
  return VexoStatusFromIOCTLResponse(r->status, additional, opcode);
}

void log_failure(const char* function, int result) {
  // Saved first, because the logging and strerror calls may change errno.
  const int e = errno;
  pdebug(kBackend, 3, "%s:Unable to process command ioctl_result = %d errno = %d err_str = %s\n", function, result, e,
         std::strerror(e));
}

}  // namespace

namespace {
// Innermost reuse scope of this thread, or null. Being thread-local, the scopes and their spares
// need no lock.
thread_local RecordReuseScope* t_reuse = nullptr;
}

// outer_ takes the previous scope before t_reuse is replaced, which links nested scopes into a
// stack. They must therefore end in reverse order, on the thread that made them.
RecordReuseScope::RecordReuseScope() : outer_(t_reuse) { t_reuse = this; }

RecordReuseScope::~RecordReuseScope() {
  t_reuse = outer_;
  for (int i = 0; i < count_; ++i) vexo_dfree(spares_[i].block);
}

// Searches the innermost scope from the newest spare down and wants an exact size match. A reused
// block still holds its former contents, so clearing it is left to the record that takes it. The
// caller must keep bytes low enough that adding kMailboxRoom does not wrap, as the MailboxRecord
// constructor does.
u8* take_record_block(u32 bytes) {
  if (RecordReuseScope* scope = t_reuse) {
    for (int i = scope->count_ - 1; i >= 0; --i) {
      if (scope->spares_[i].bytes != bytes) continue;
      u8* block = scope->spares_[i].block;
      // Closes the gap by shifting the later spares down, which keeps them in age order, so that
      // slot 0 remains the oldest for give_record_block. Taking slot 1 of 4 moves slots 2 and 3 to
      // 1 and 2.
      std::copy(scope->spares_ + i + 1, scope->spares_ + scope->count_, scope->spares_ + i);
      --scope->count_;
      return block;
    }
  }
  return vexo_dmalloc(kMailboxRoom + bytes);
}

// Takes ownership of the block: it is freed at once without a scope, else held until a record
// reuses it, newer blocks push it out or the scope ends. The size must be the one it was taken
// with, since take_record_block trusts it when matching.
void give_record_block(u8* block, u32 bytes) {
  RecordReuseScope* scope = t_reuse;
  if (!scope) {
    vexo_dfree(block);
    return;
  }
  // With 8 spares held, slot 0 is freed, the other 7 move down and the new block lands in slot 7.
  if (scope->count_ == RecordReuseScope::kSpares) {  // the oldest goes
    vexo_dfree(scope->spares_[0].block);
    std::copy(scope->spares_ + 1, scope->spares_ + scope->count_, scope->spares_);
    --scope->count_;
  }
  scope->spares_[scope->count_++] = {block, bytes};
}

// A record made while 64 others live is only sent through a copy.
void note_mailbox_room(u8* payload, u32 capacity) {
  std::lock_guard<std::mutex> guard(g_rooms_mutex);
  // A full table is no error: the record is just not listed, room_of finds nothing for it, and its
  // later forget call falls through without effect.
  if (g_room_count < kRooms) g_rooms[g_room_count++] = {payload, capacity};
}

void forget_mailbox_room(u8* payload) {
  std::lock_guard<std::mutex> guard(g_rooms_mutex);
  for (int i = g_room_count - 1; i >= 0; --i) {
    if (g_rooms[i].payload != payload) continue;
    // The last entry fills the hole, so removal needs no shifting; if the hole is the last entry,
    // it is assigned to itself and the lower count drops it.
    g_rooms[i] = g_rooms[--g_room_count];
    return;
  }
}

// The result points 16 bytes before the payload, inside the record's own block. A length above the
// noted capacity gives null, so an answer cannot be taken in place beyond the record's end. The
// record must outlive the use of the pointer, as the lock covers the lookup alone.
u8* mailbox_in_place(const void* payload, u32 length) {
  const u8* p = static_cast<const u8*>(payload);
  const std::optional<u32> capacity = p ? room_of(p) : std::nullopt;
  return capacity && length <= *capacity ? const_cast<u8*>(p) - kMailboxHeaderRoom : nullptr;
}

bool has_prefix_room(const u8* mailbox, u32 length) {
  // Steps forward to where the payload would start, as that is the address the table holds. For a
  // mailbox that is no record's header the lookup simply fails and the caller copies.
  const std::optional<u32> capacity = room_of(mailbox + kMailboxHeaderRoom);
  return capacity && length <= *capacity;
}

static_assert(kMailboxHeaderRoom == kMailboxHeaderBytes);
// The front room must hold header and prefix together, 16 + 21 = 37 of its 48 bytes, and be a
// multiple of 16 so that the payload keeps the block's alignment.
static_assert(kMailboxRoom >= kMailboxHeaderRoom + sizeof(nic_ioctl_prefix) && kMailboxRoom % 16 == 0);

}  // namespace vexo::transport

using namespace vexo::transport;
using vexo::host::driver;

extern "C" {

// The mailbox must span request_length plus 16 bytes, all writable, since the answer comes back in
// it. The one-shot settings are read from vexo_glob here, at the time of sending. On the NIC path
// oshandle serves the trace alone; the node is taken from vexo_glob.
u32 VEXO_IssueIOCTL(i32 oshandle, u8 opcode, u8 subsystem, u32 request_length, u8* mailbox, u8 domain, u8 port_number,
                    u32 protocol, u32 index) {
  if (tracing(6)) pdebug(kBackend, 6, "%s:before getting OsHandle=%d\n", __func__, oshandle);
  if (!mailbox || request_length > kMaxMailboxPayload) return 1;
  mailbox_request_header* h = request_of(mailbox);
  h->PageCode = opcode;
  h->version = vexo_glob.version == 1 ? 1 : 0;
  h->Timeout = header_timeout(opcode, subsystem, protocol);
  h->request_length = request_length;
  h->subsystem = subsystem;
  h->domain = domain;
  h->port_number = port_number;
  // VF, PF and VH numbers are written whole: a buffer sent again (the flash
  // writer's chunks) holds the previous answer's length in these bytes.
  h->vfnumber = 0;
  h->pfnumber = 0;
  // One byte shared by two numbers: the low 2 bits extend the PF number above its 8 bits and the
  // upper 6 hold the VH number, as the trace below unpacks them.
  h->pfnumber_hi_vh = 0;
  if (tracing(6)) pdebug(kBackend, 6, "%s:vexo_glob.pf_number = 0x%x\n", __func__, vexo_glob.pf_number);
  if (vexo_glob.pf_number >= 1) h->pfnumber = static_cast<u8>(vexo_glob.pf_number);
  if (tracing(6))
    pdebug(kBackend, 6,
           "%s:IOCTL HEADER DUMP\nOsHandle =%d\nRequest_Header->PageCode :0x%x\nRequest_Header->request_length "
           ":0x%x\nRequest_Header->Timeout :%d\nRequest_Header->subsystem :0x%x\nRequest_Header->domain "
           ":0x%x\nRequest_Header->version :%d\nRequest_Header->port_number :%d\nRequestHeader->pfnumber "
           ":%d\nRequestHeader->vfnumber :%d\nRequestHeader->vhnumber :%d\n",
           __func__, oshandle, h->PageCode, h->request_length, h->Timeout, h->subsystem, h->domain, h->version,
           h->port_number, h->pfnumber | ((h->pfnumber_hi_vh & 3) << 8), h->vfnumber, h->pfnumber_hi_vh >> 2);

  int result = -1;
  if (protocol == kPathNic) {
    if (!valid_nic_index(index)) return 1;
    // The prefix goes right before the header: in the record's own room, or
    // in a copy of the mailbox.
    const u32 total = request_length + kMailboxHeaderBytes + sizeof(nic_ioctl_prefix);
    const bool in_place = has_prefix_room(mailbox, request_length);
    std::optional<Mailbox> copy;
    if (!in_place) {
      copy.emplace(total);
      if (!*copy) {
        pdebug(kBackend, 3, "%s:Failed to allocate pnicioctlbuffer\n", __func__);
        return 1;
      }
    }
    // In place, the request starts 21 bytes before the mailbox, so command below equals mailbox
    // and both memcpy calls can be left out.
    u8* request = in_place ? mailbox - sizeof(nic_ioctl_prefix) : copy->get();
    nic_ioctl_prefix* prefix = reinterpret_cast<nic_ioctl_prefix*>(request);
    std::memset(prefix, 0, sizeof *prefix);
    std::memcpy(prefix->signature, kNicSignature, sizeof prefix->signature);
    prefix->magic = kNicMagic;
    // This is where the function index takes effect on the NIC path: the table is 0-based, the
    // index 1-based.
    const nic_bdf& bdf = vexo_glob.nic_pci_bdf[index - 1];
    prefix->bus = bdf.bus;
    prefix->device = bdf.device;
    prefix->function = bdf.function;
    u8* command = request + sizeof(nic_ioctl_prefix);
    if (!in_place) std::memcpy(command, mailbox, request_length + kMailboxHeaderBytes);
    // Runs after the request is built and right before the ioctl, and a non-zero result leaves
    // without calling release_nic_node.
    if (rebuild_check() != 0) return 1;
    result = driver().ioctl(vexo_glob.nic_oshandle[0], kReqNicMailbox, request);
    // The copy back and release_nic_node come between the ioctl and the errno test below, so the
    // value is kept across them and put back.
    const int saved_errno = errno;
    // Done whatever the ioctl returned, so the caller's mailbox ends up with the same bytes as it
    // would in place.
    if (!in_place) std::memcpy(mailbox, command, request_length + kMailboxHeaderBytes);
    release_nic_node();
    errno = saved_errno;
  } else if (protocol == kPathIscsi) {
    result = driver().ioctl(oshandle, kReqIscsiMailbox, mailbox);
  } else {
    log_failure(__func__, -1);
    return 1;
  }
  if (result != 0) {
    // Read before log_failure, whose calls may change errno.
    const bool eio = errno == EIO;
    log_failure(__func__, result);
    return protocol == kPathIscsi && eio ? vexo::status_code(vexo::Status::DriverIoError) : 1;
  }
  return 0;
}

// Two routes with the same outcome: straight from the record when it has room and an answer is
// wanted, else through a temporary mailbox. A zero direction always takes the copy, which keeps
// the caller's payload from being overwritten by the answer. Transport failures come out as 1, the
// EIO code included.
u32 VEXO_prepare_mailbox_cmd(u32 index, u8 opcode, u8 subsystem, u32 length, u16 /*buffer_length*/, void* payload,
                             u8 direction, u8 domain, u8 port_number, u32 protocol) {
  i32 oshandle = -1;
  if (!node_of(protocol, index, &oshandle)) return 1;
  if (tracing(5)) pdebug(kBackend, 5, "%s:oshandle is %d\n", __func__, oshandle);
  // The length is counted in 32 bits: a payload the 16-bit buffer length
  // cannot carry is refused, not cut.
  if (length > kMaxMailboxPayload) return 1;
  // An answer that comes back into a record with mailbox room is taken where
  // the record lies.
  if (u8* in_place = direction != 0 && payload ? mailbox_in_place(payload, length) : nullptr) {
    // Clears just the header in front of the payload; the payload bytes are already where the
    // driver expects them.
    std::memset(in_place, 0, kMailboxHeaderBytes);
    if (VEXO_IssueIOCTL(oshandle, opcode, subsystem, length, in_place, domain, port_number, protocol, index) != 0)
      return 1;
    return answer_status(in_place, opcode, subsystem);
  }
  Mailbox buffer(length + kMailboxHeaderBytes);
  if (!buffer) return 1;
  load_mailbox(buffer.get(), payload, length);
  if (VEXO_IssueIOCTL(oshandle, opcode, subsystem, length, buffer.get(), domain, port_number, protocol, index) != 0) {
    return 1;
  }
  // Copies the full requested length even when the firmware reports an error, so the payload no
  // longer holds the request then.
  if (direction != 0 && payload) std::memcpy(payload, buffer.get() + kMailboxHeaderBytes, length);
  return answer_status(buffer.get(), opcode, subsystem);
}

// Unlike VEXO_prepare_mailbox_cmd, this looks at the status first: on a refused command payload
// and *size keep their old values. Either pointer may be null to skip that output.
u32 VEXO_get_mailbox_cmd_size(u32 index, u8 opcode, u8 subsystem, u16 length, u16 /*buffer_length*/, void* payload,
                              u16* size, u8 domain, u8 port_number, u32 protocol) {
  i32 oshandle = -1;
  if (!node_of(protocol, index, &oshandle)) return 1;
  if (length > kMaxMailboxPayload) return 1;
  Mailbox buffer(length + kMailboxHeaderBytes);
  if (!buffer) {
    pdebug(kBackend, 3, "%s:Failed to Allocate memory\n", __func__);
    return 1;
  }
  load_mailbox(buffer.get(), payload, length);
  if (VEXO_IssueIOCTL(oshandle, opcode, subsystem, length, buffer.get(), domain, port_number, protocol, index) != 0) {
    return 1;
  }
  const mailbox_response_header* r = response_of(buffer.get());
  if (r->status == 0 || r->status == 4) {
    if (payload) std::memcpy(payload, buffer.get() + kMailboxHeaderBytes, length);
    // The reported length can exceed the length sent; the copy above is bounded by length, and the
    // caller learns from *size how much there is.
    if (size) *size = static_cast<u16>(r->actual_response_length);
    return 0;
  }
  const u16 additional = r->additional_status;
  if (additional != kNoAdditionalStatus) {
    pdebug(kBackend, 3, "%s: The IOCTL with opcode: 0x%x subsystem: 0x%x failed with status 0x%x\n", __func__, opcode,
           subsystem, r->status);
    pdebug(kBackend, 3, "%s: Additional status 0x%x\n", __func__, additional);
  }
  return VexoStatusFromIOCTLResponse(r->status, additional, opcode);
}

// Sends the image in pieces of at most kFlashChunk bytes, reusing one buffer of constant size. The
// caller's record is only read, and the loop ends at the first refused chunk.
u32 ioctl_upgrade_flash(u32 index, u32* record, u8 domain, u8 port_number, u32 protocol, u8 offset_flag) {
  const CommandDesc& d = command(Cmd::ioctl_upgrade_flash);
  if (!record) return 1;
  i32 oshandle = -1;
  if (!node_of(protocol == kPathNic ? kPathNic : kPathIscsi, index, &oshandle)) return 1;
  CountedBuffer<> buffer(kMailboxHeaderBytes + kFlashPayload);
  if (!buffer) {
    pdebug(kBackend, 3, "%s:ERROR: Unable to allocate memory for the FlashROM command.\n", __func__);
    return 1;
  }
  // Only the request's header is copied: the record may hold no data at all.
  flash_write_header* chunk = reinterpret_cast<flash_write_header*>(buffer.get() + kMailboxHeaderBytes);
  std::memcpy(chunk, record, sizeof *chunk);
  const flash_write_header* request = reinterpret_cast<const flash_write_header*>(record);
  const u8* data = reinterpret_cast<const u8*>(record) + sizeof(flash_write_header);
  const u32 total = request->length;
  // Without this the loop would send one empty chunk marked as the last.
  if (total == 0) return 0;
  u8* room = buffer.get() + kMailboxHeaderBytes + sizeof(flash_write_header);
  u32 sent = 0;
  // Points into the reused buffer, so it shows the latest answer on each round.
  const mailbox_response_header* r = response_of(buffer.get());
  for (;;) {
    const u32 n = std::min(total - sent, kFlashChunk);
    std::memcpy(room, data + sent, n);
    // The fields are written anew for each chunk because the previous answer came back in the same
    // bytes. For the same reason the component type is taken from the caller's record.
    chunk->operation = 2;
    chunk->length = n;
    chunk->component_type = request->component_type;
    if (offset_flag) {
      pdebug(kBackend, 6, "%s:offset = %x\n", __func__, request->offset + sent);
      chunk->offset = request->offset + sent;
    }
    sent += n;
    // Operation 2 marks a chunk with more to follow and 1 the last. An image of two full chunks
    // and 10 bytes goes out as 2, 2, 1, with lengths kFlashChunk, kFlashChunk and 10; one that
    // fits a single chunk is sent with 1 alone.
    if (sent == total) chunk->operation = 1;
    const u32 t = VEXO_IssueIOCTL(oshandle, d.opcode, d.subsystem, kFlashPayload, buffer.get(), domain, port_number,
                                  protocol, index);
    if (t != 0) return t;
    if (r->status != 0) break;
    if (sent == total) return 0;
  }
  const u32 status = r->status;
  const u32 additional = r->additional_status;
  // For component type 23 this refusal counts as success and ends the write at the chunk that got
  // it.
  if (status == 1 && additional == 77 && request->component_type == 23) return 0;
  if (status == 23 && additional == 87) return vexo::status_code(vexo::Status::FlashSignatureMissing);
  if (status == 23 && additional == 86) return vexo::status_code(vexo::Status::FlashSignatureInvalid);
  pdebug(kBackend, 3, "%s:Error in Writing ROM. status = %d and Addstatus = %d\n", __func__, status, additional);
  return status;
}

// The record is both input and output: it is replaced on firmware status 0 and left as it was
// otherwise. It must hold the d.bytes bytes given by the command table.
u32 ioctl_get_flash_component_details(u32 index, u32 record[6], u8 domain, u8 port_number, u32 protocol) {
  const CommandDesc& d = command(Cmd::ioctl_get_flash_component_details);
  i32 oshandle = -1;
  if (!record || !node_of(protocol, index, &oshandle)) return 1;
  CountedBuffer<> buffer(kMailboxHeaderBytes + d.bytes);
  if (!buffer) return 1;
  std::memcpy(buffer.get() + kMailboxHeaderBytes, record, d.bytes);
  if (VEXO_IssueIOCTL(oshandle, d.opcode, d.subsystem, d.bytes, buffer.get(), domain, port_number, protocol, index) !=
      0) {
    return 1;
  }
  const mailbox_response_header* r = response_of(buffer.get());
  if (r->status == 0) {
    std::memcpy(record, buffer.get() + kMailboxHeaderBytes, d.bytes);
  } else {
    pdebug(kBackend, 3, "%s:Error in Writing ROM. status = %d and Addstatus = %d\n", __func__, r->status,
           r->additional_status);
  }
  return r->status;
}

namespace {

// Shared body of the two personality reads. No buffer is made here: the caller's must hold 16
// header bytes plus length, and its header is overwritten by the request and then by the answer.
// Logs carry the name from the command table, so they show which read failed.
u32 personality_read(Cmd c, u32 index, u8* mailbox, u32 length, u8 domain, u8 port_number, u32 protocol) {
  const CommandDesc& d = command(c);
  i32 oshandle = -1;
  if (!mailbox || !node_of(protocol, index, &oshandle)) return 1;
  if (VEXO_IssueIOCTL(oshandle, d.opcode, d.subsystem, length, mailbox, domain, port_number, protocol, index) != 0) {
    return 1;
  }
  const mailbox_response_header* r = response_of(mailbox);
  if (r->status == 0) return 0;
  pdebug(kBackend, 3, "%s:IOCTL with opcode:0x%x subsystem:0x%x failed with status 0x%x\n", d.name, d.opcode,
         d.subsystem, r->status);
  pdebug(kBackend, 3, "%s:Actual response length = %d\n", d.name, r->actual_response_length);
  pdebug(kBackend, 3, "%s:Additional status = 0x%x\n", d.name, r->additional_status);
  return VexoStatusFromIOCTLResponse(r->status, r->additional_status, d.opcode);
}

}  // namespace

u32 ioctl_get_configured_personality(u32 index, u8* mailbox, u32 length, u8 domain, u8 port_number, u32 protocol) {
  return personality_read(Cmd::ioctl_get_configured_personality, index, mailbox, length, domain, port_number, protocol);
}

u32 ioctl_get_available_personalities(u32 index, u8* mailbox, u8 domain, u8 port_number, u32 protocol) {
  // The payload length comes from the command table, so the caller's mailbox needs d.bytes plus
  // the 16 header bytes.
  const CommandDesc& d = command(Cmd::ioctl_get_available_personalities);
  return personality_read(Cmd::ioctl_get_available_personalities, index, mailbox, d.bytes, domain, port_number,
                          protocol);
}

}  // extern "C"
