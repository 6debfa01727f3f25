// Reading, writing and editing the iSCSI regions of the adapter's flash.
#include "backend/iscsi/flash_regions.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "backend/adapter/addressing.h"
#include "backend/adapter/command.h"
#include "backend/iscsi/interface.h"
#include "engine/status_catalogue.h"
#include "transport/commands.h"
#include "transport/records/maintenance_records.h"

namespace vexo::iscsi {
namespace {

constexpr u32 kHeaderBytes = sizeof(iscsi_region);
// Bytes of a write request in front of its data; a write sends these plus the region itself, not
// the whole structure.
constexpr u32 kWriteHead = offsetof(write_object_request, data);

vexo::adapter::CommandAddress region_address(u32 function_index, u8 domain, u8 port) {
  vexo::adapter::CommandAddress a = iscsi_address(function_index, domain, port);
  a.path = VEXO_PROTO_ISCSI;
  return a;
}

// The port and the region number together make up the object's name, so reading and writing must
// both build it here to reach the same object.
void put_name(char* to, u8 port, u32 region) {
  std::snprintf(to, kObjectNameBytes, kIscsiRegionName, static_cast<unsigned>(port), static_cast<int>(region));
}

// A zeroed region block for a header and `area` bytes of TLVs.
RegionPtr new_region(u32 area) {
  const u32 bytes = kHeaderBytes + area;
  void* p = vexo_dmalloc(bytes);
  if (p) std::memset(p, 0, bytes);
  return RegionPtr(static_cast<iscsi_region*>(p));
}

// Copies by way of rebuilt_region, so the TLVs are walked again and a malformed area gives null
// instead of a copy.
RegionPtr copy_of(const iscsi_region* region) {
  return rebuilt_region(region, vexo::iscsi::keep_every_tlv);
}

}  // namespace

// The TLV bytes behind the header, as a view into the region that is valid only as long as the
// region is. Null, zero and negative lengths give an empty view.
std::span<const u8> area_of(const iscsi_region* region) {
  if (!region || region->length <= 0) return {};
  return {reinterpret_cast<const u8*>(region) + kHeaderBytes, static_cast<size_t>(region->length)};
}

// Checks everything before allocating: room for the header, an area length that fits, and TLVs
// that can be walked to the end. With 100 bytes behind the header, a length of 101 or -1 is
// refused, while 60 copies those 60 and leaves the other 40 out.
RegionPtr region_from_bytes(std::span<const u8> bytes) {
  if (bytes.size() < kHeaderBytes) return nullptr;
  iscsi_region header;
  std::memcpy(&header, bytes.data(), sizeof header);
  if (header.length < 0 || static_cast<size_t>(header.length) > bytes.size() - kHeaderBytes) return nullptr;
  const std::span<const u8> area = bytes.subspan(kHeaderBytes, static_cast<size_t>(header.length));
  // The callback never stops the walk, so a false result here means that the TLVs themselves are
  // at fault.
  if (!for_each_tlv(area, [](u8, std::span<const u8>) { return true; })) return nullptr;
  RegionPtr copy = new_region(static_cast<u32>(area.size()));
  if (!copy) return nullptr;
  std::memcpy(copy.get(), bytes.data(), kHeaderBytes + area.size());
  return copy;
}

// Makes a new region from the TLVs that `fate` keeps, in their old order, followed by `tail`. A
// first pass collects views and adds up the size, then a single block is filled. The source is not
// changed, and one Refuse or a broken TLV gives null. `tail` is copied as it is, without being
// shown to `fate`.
RegionPtr rebuilt_region(const iscsi_region* region,
                         const std::function<TlvFate(u8 type, std::span<const u8> tlv)>& fate,
                         std::span<const u8> tail) {
  if (!region) return nullptr;
  std::vector<std::span<const u8>> kept;
  size_t bytes = tail.size();
  bool refused = false;
  const bool whole = for_each_tlv(area_of(region), [&](u8 type, std::span<const u8> tlv) {
    const TlvFate f = fate(type, tlv);
    if (f == TlvFate::Refuse) refused = true;
    if (f == TlvFate::Keep) {
      kept.push_back(tlv);
      bytes += tlv.size();
    }
    return !refused;
  });
  // The bound keeps the new length within the header's signed 32-bit field and the block size,
  // header included, within u32.
  if (!whole || refused || bytes > static_cast<size_t>(INT32_MAX) - kHeaderBytes) return nullptr;
  RegionPtr copy = new_region(static_cast<u32>(bytes));
  if (!copy) return nullptr;
  *copy = *region;
  // The header was copied whole from the source, so its length still describes the old area and
  // must be replaced.
  copy->length = static_cast<i32>(bytes);
  u8* at = reinterpret_cast<u8*>(copy.get()) + kHeaderBytes;
  for (std::span<const u8> tlv : kept) at = static_cast<u8*>(std::memcpy(at, tlv.data(), tlv.size())) + tlv.size();
  if (!tail.empty()) std::memcpy(at, tail.data(), tail.size());
  return copy;
}

// Length of the value a pad TLV needs to bring the area to a multiple of 4, or -1 if no pad is
// needed. The pad's own header counts: if area plus header leaves remainder 3, the value is 1
// byte; for remainder 0 the outer % 4 turns 4 into 0, which still means a pad, made of its header
// alone.
int pad_value_length(u32 area_bytes) {
  if (area_bytes % 4 == 0) return -1;
  return static_cast<int>((4 - (area_bytes + sizeof(iscsi_tlv)) % 4) % 4);
}

// Reads, strips the pad, edits, pads again and writes. The old pad has to go first, because it was
// sized for the old area and would end up between TLVs if the edit appended one. The write is the
// last step, so any earlier failure, including a null from `edit`, leaves the flash untouched.
// `caller` is used only in the log lines.
u32 edit_region(u32 index, u8 domain, u8 port, u32 region, const char* caller,
                const std::function<RegionPtr(const iscsi_region*)>& edit) {
  RegionPtr read(VEXO_read_iscsi_region(index, domain, port, region));
  if (!read) {
    pdebug(kBackend, 3, "%s: Could not read iscsi region\n", caller);
    return 1;
  }
  if (read->length == 0) {
    pdebug(kBackend, 3, "%s: The Length from iSCSI Region header is zero, means there are no TLV's present.\n",
           caller);
    return 1;
  }
  RegionPtr bare(VEXO_remove_pad_tlv(read.get()));
  if (!bare) {
    pdebug(kBackend, 3, "%s: Failed to delete pad tlv from the iscsi region\n", caller);
    return 1;
  }
  RegionPtr edited = edit(bare.get());
  if (!edited) {
    pdebug(kBackend, 3, "%s: Failed to edit the TLVs of iscsi region %u\n", caller, region);
    return 1;
  }
  RegionPtr padded(VEXO_add_pad_tlv(edited.get()));
  if (!padded) {
    pdebug(kBackend, 3, "%s: iscsi_add_padtlv is NULL\n", caller);
    return 1;
  }
  if (VEXO_write_iscsi_region(index, domain, port, region, padded.get()) != 0) {
    pdebug(kBackend, 3, "%s: Could not write iscsi region\n", caller);
    return 1;
  }
  return 0;
}

}  // namespace vexo::iscsi

using vexo::Status;
using vexo::iscsi::RegionPtr;
using vexo::iscsi::TlvFate;

extern "C" {

// Returns a new block that the caller owns, or null. The region must arrive in a single answer and
// pass region_from_bytes.
iscsi_region* VEXO_read_iscsi_region(u32 index, u8 domain, u8 port, u32 region) {
  vexo::adapter::FirmwareBuffer<read_object_request> request;
  if (!request) {
    vexo::set_status(Status::InsufficientBuffer);
    return nullptr;
  }
  vexo::iscsi::put_name(request->name, port, region);
  const vexo::adapter::CommandResult r = vexo::adapter::send(
      vexo::iscsi::region_address(index, domain, port), ioctl_common_read_object_version1, request.get(),
      static_cast<u16>(sizeof(read_object_request)));
  if (!r.ok()) {
    pdebug(kBackend, 3, "%s: reading region %u of port %u failed with status = %u\n", __func__, region, port,
           r.status);
    return nullptr;
  }
  // The answer overlays the request in the same buffer, so the request's fields must not be read
  // from here on.
  const auto* answer = reinterpret_cast<const read_object_answer*>(request.get());
  const u32 count = answer->count;
  if (count == 0 || count > kReadObjectData) {
    pdebug(kBackend, 3, "%s: read length %u does not fit the answer\n", __func__, count);
    return nullptr;
  }
  // Without the end flag the object goes on past this answer, and a partial region must not be
  // handed out as a whole one.
  if (!(answer->flags & kReadObjectEnd)) {
    pdebug(kBackend, 3, "%s: eof not reached\n", __func__);
    return nullptr;
  }
  // Also protects the refusal message further down, which copies a full header out of the answer.
  if (count < sizeof(iscsi_region)) {
    pdebug(kBackend, 3, "%s: region %u is shorter than its header\n", __func__, region);
    return nullptr;
  }
  RegionPtr copy = vexo::iscsi::region_from_bytes({answer->data, count});
  if (!copy) {
    iscsi_region header;
    std::memcpy(&header, answer->data, sizeof header);
    pdebug(kBackend, 3, "%s: region %u refused: area length %d or its TLVs pass the %u bytes read\n", __func__,
           region, header.length, count);
    return nullptr;
  }
  return copy.release();
}

u32 VEXO_write_iscsi_region(u32 index, u8 domain, u8 port, u32 region, const iscsi_region* blob) {
  if (!blob || blob->length < 0) return 1;
  const u32 size = sizeof(iscsi_region) + static_cast<u32>(blob->length);
  // The region goes out as one write at offset 0 that carries the end bit, so it has to fit a
  // single chunk; larger ones are refused before anything is sent.
  if (size > kObjectChunk) {
    pdebug(kBackend, 3, "%s: region %u of %u bytes does not fit one write\n", __func__, region, size);
    return 1;
  }
  vexo::adapter::FirmwareBuffer<write_object_request> request;
  if (!request) return vexo::fail(Status::InsufficientBuffer);
  request->length = (size & kObjectLengthMask) | kObjectEndBit;
  request->offset = 0;
  vexo::iscsi::put_name(request->name, port, region);
  std::memcpy(request->data, blob, size);
  const vexo::adapter::CommandResult r =
      vexo::adapter::send(vexo::iscsi::region_address(index, domain, port), ioctl_common_write_object_version1,
                          request.get(), static_cast<u16>(size + vexo::iscsi::kWriteHead));
  // Leaves before the answer is read, as the buffer is only interpreted for a command that was not
  // rebuilt.
  if (r.rebuilt) return 1;
  const auto* answer = reinterpret_cast<const write_object_answer*>(request.get());
  pdebug(kBackend, 5, "%s: region %u: %u bytes written, change status %u\n", __func__, region, answer->taken,
         answer->change_status);
  return r.status;
}

// Drops every pad TLV wherever it stands, not just one at the end. The result is a separate block
// owned by the caller, or null for a null or malformed region.
iscsi_region* VEXO_remove_pad_tlv(const iscsi_region* region) {
  return vexo::iscsi::rebuilt_region(region, [](u8 type, std::span<const u8>) {
           return type == kTlvPad ? TlvFate::Drop : TlvFate::Keep;
         }).release();
}

iscsi_region* VEXO_add_pad_tlv(const iscsi_region* region) {
  if (!region) return nullptr;
  const int value = vexo::iscsi::pad_value_length(static_cast<u32>(vexo::iscsi::area_of(region).size()));
  // An aligned region is copied rather than returned itself, so the caller gets a block of its own
  // in either case.
  if (value < 0) return vexo::iscsi::copy_of(region).release();
  // Room for the longest pad, a header and 3 value bytes. The bytes not named here are zero, and
  // the length byte counts the value without the header.
  u8 pad[sizeof(iscsi_tlv) + 3] = {kTlvPad, static_cast<u8>(value), 0};
  return vexo::iscsi::rebuilt_region(
             region, vexo::iscsi::keep_every_tlv,
             std::span<const u8>(pad, sizeof(iscsi_tlv) + static_cast<size_t>(value)))
      .release();
}

}  // extern "C"
