// What every profile operation starts from: the generation of the controller,
// the command address of its first physical function, the firmware's profile
// configuration as one owned buffer, and the key of the controller's lines in
// the pending file.
#pragma once

#include <cstring>
#include <memory>
#include <optional>
#include <span>

#include "backend/adapter/command.h"
#include "backend/config/pending_lines.h"
#include "engine/hm.h"
#include "engine/status_catalogue.h"
#include "transport/records/profile_records.h"

namespace vexo::profile {


using vexo::fail;
using vexo::set_status;
using vexo::Status;
using vexo::adapter::CommandResult;
using vexo::adapter::send;
using vexo::adapter::send_call;

// Generations 2 and 3 and Velkor keep no profiles (the older records serve them).
bool legacy_generation(hm_node* controller);

// Function index, domain and physical port of the controller's first
// iSCSIPhysicalHBA (else NICPhysicalHBA) instance, and the controller's path.
using Address = vexo::adapter::CommandAddress;
std::optional<Address> controller_address(hm_node* controller);

// One profile configuration answer (kProfileConfigBytes) of the counting
// allocator, answered in place; movable.
struct ProfileAnswer {
  vexo::adapter::FirmwareBuffer<u8> bytes;  // answered in place
  std::span<const u8> view() const { return {bytes.get(), kProfileConfigBytes}; }
};

// Reads the profile configuration (VEXO_get_profile): none, with no status,
// when the controller has no physical function; status 16 without memory;
// status 278 when the command fails. `rebuilt` tells a caller that the tree
// was rebuilt meanwhile (then it touches no node it found before).
std::optional<ProfileAnswer> read_profile(hm_node* controller, u8 type, u8 profile_id, bool query,
                                          bool* rebuilt = nullptr);
// The same through a given address.
std::optional<ProfileAnswer> read_profile_at(const Address& a, u8 type, u8 profile_id, bool query,
                                             bool* rebuilt = nullptr);

// The pending-file key of a controller: its SerialNumber and the PCI BusNumber
// of its first physical function; none when either is missing.
std::optional<PendingKey> pending_key(hm_node* controller);

// The group `levels` parents above a node, or none.
hm_node* ancestor(hm_node* node, int levels);

// Writes text into the cached value of a property of a group and answers it.
u32 answer_value(hm_node* group, const char* name, std::string_view text, char* buffer);

// A configured-profile property's read: the pending file's field for the
// key (and function) into the cached value, which it answers; 1 when the file
// cannot be read (its status set), else 0.
u32 answer_pending(hm_node* property, const std::optional<PendingKey>& key, std::optional<std::string_view> function,
                   size_t field, char* buffer);
// A configured-profile property's write: the field into the pending file,
// then the cached value. With no file or no line of the key the cached value
// alone changes; a file that cannot be read or rewritten fails the write
// (its status set) and changes nothing.
u32 write_pending(hm_node* group, const char* name, const std::optional<PendingKey>& key,
                  std::optional<std::string_view> function, size_t field, std::string_view value);

}  // namespace vexo::profile
