// A firmware record with room for the mailbox in front of it: the 16-byte
// request header and, before that, the 21-byte NIC prefix. A command whose
// answer comes back into the record (a non-zero direction flag) is then sent
// where the record lies: the same bytes reach the driver as through a copy,
// without copying the payload into a mailbox and the answer back out of it
// (the iSCSI target and route tables are 64,000 bytes per request).
//
// Zeroed and counted like CountedBuffer (engine/counted_buffer.h), empty when
// memory runs out. While it lives, the record's payload is known to the
// mailbox engine by its address (mailbox_in_place). While a RecordReuseScope
// lives on the thread, its block is kept when it goes and given to the next
// record of the same size (zeroed again like a new one).
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "engine/counted_buffer.h"
#include "engine/hm.h"

namespace vexo::transport {

// Bytes in front of the payload: the NIC prefix right before the header,
// the payload kept at the allocator's 16-byte alignment.
inline constexpr u32 kMailboxRoom = 48;
inline constexpr u32 kMailboxHeaderRoom = 16;

// While one lives, the blocks of the records that go on its thread are kept
// (a few, the most recent) and handed to the next records of the same sizes:
// the start-up makes the same large records (64,000-byte tables) for every
// function. It gives every kept block back as it ends, so vexo_counter comes
// back exactly; scopes nest.
class RecordReuseScope {
 public:
  RecordReuseScope();
  ~RecordReuseScope();
  RecordReuseScope(const RecordReuseScope&) = delete;
  RecordReuseScope& operator=(const RecordReuseScope&) = delete;

 private:
  friend u8* take_record_block(u32 bytes);
  friend void give_record_block(u8* block, u32 bytes);
  struct Spare {
    u8* block;
    u32 bytes;
  };
  static constexpr int kSpares = 8;
  Spare spares_[kSpares];
  int count_ = 0;
  RecordReuseScope* outer_;
};

// The block of a record of `bytes` payload bytes with its mailbox room: a
// kept one of the same size, else a new one of the counting allocator (none
// when memory runs out); given back with give_record_block.
u8* take_record_block(u32 bytes);
void give_record_block(u8* block, u32 bytes);

// Notes and forgets a payload with mailbox room.
void note_mailbox_room(u8* payload, u32 capacity);
void forget_mailbox_room(u8* payload);

// The mailbox (header) in front of `payload` when `payload` starts a live
// record with room and `length` bytes fit it; null otherwise.
u8* mailbox_in_place(const void* payload, u32 length);
// True when `mailbox` is the header of a live record with room for `length`
// payload bytes: the NIC prefix may be written in the 21 bytes before it.
bool has_prefix_room(const u8* mailbox, u32 length);

template <class T = u8>
class MailboxRecord {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  explicit MailboxRecord(u32 count = 1) : MailboxRecord(count, kUnzeroed) {
    if (p_) std::memset(static_cast<void*>(p_), 0, bytes_);
  }
  MailboxRecord(u32 count, Unzeroed) {
    const uint64_t bytes = uint64_t{count} * sizeof(T);
    if (bytes > 0xFFFFFFFFull - kMailboxRoom) return;
    bytes_ = static_cast<u32>(bytes);
    block_ = take_record_block(bytes_);
    if (!block_) return;
    p_ = reinterpret_cast<T*>(block_ + kMailboxRoom);
    note_mailbox_room(block_ + kMailboxRoom, bytes_);
  }
  ~MailboxRecord() {
    if (!block_) return;
    forget_mailbox_room(block_ + kMailboxRoom);
    give_record_block(block_, bytes_);
  }
  MailboxRecord(const MailboxRecord&) = delete;
  MailboxRecord& operator=(const MailboxRecord&) = delete;
  // The record stays where it is (it is known by its payload's address).
  MailboxRecord(MailboxRecord&& other) noexcept : block_(other.block_), p_(other.p_), bytes_(other.bytes_) {
    other.block_ = nullptr;
    other.p_ = nullptr;
    other.bytes_ = 0;
  }
  MailboxRecord& operator=(MailboxRecord&&) = delete;

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  T& operator[](size_t i) const { return p_[i]; }
  u8* bytes() const { return reinterpret_cast<u8*>(p_); }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  u8* block_ = nullptr;
  T* p_ = nullptr;
  u32 bytes_ = 0;
};

}  // namespace vexo::transport
