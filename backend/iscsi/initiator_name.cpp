/*
 * Reads and writes an initiator record that holds both the iSCSI name and the alias. A read
 * fetches the record of the property's own function, stores both texts in the tree and answers
 * from there. A write checks and lower-cases a name, takes an alias as given, then walks all
 * controllers and their iSCSI functions, fetching each record, changing one field and saving it.
 * The fetch before each save is what keeps the other field intact.
 */
#include "backend/iscsi/initiator_name.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "backend/adapter/command.h"
#include "backend/adapter/prop_util.h"
#include "backend/iscsi/interface.h"
#include "transport/commands.h"
#include "transport/records/iscsi_initiator_records.h"

namespace {

using vexo::adapter::child_group;
using vexo::adapter::field_text;

// Clears the record before the fetch, so no stale bytes reach the caller. A result marked rebuilt
// gives 1 with no log line or status set here; a failed command returns its own status, so callers
// should test for non-zero rather than for 1.
u32 read_names(u32 index, u8 domain, u8 port, initiator_name_params& record) {
  record = {};
  const vexo::adapter::CommandResult r =
      send(vexo::iscsi::iscsi_address(index, domain, port), ioctl_fetch_initiator_name_params, &record);
  if (r.rebuilt) return 1;
  if (r.status != 0) {
    pdebug(kBackend, 3, "ioctl_fetch_initiator_name_params failed\n");
    vexo::set_status(vexo::Status::InitiatorNameGetFailed);
  }
  return r.status;
}

// Copies a text into a fixed field, NUL-terminated within it.
template <size_t N>
void put_field(char (&field)[N], const char* value) {
  // Copying at most N - 1 characters over a zeroed field keeps the last byte zero. A longer value
  // is cut without an error, which is why names are length-checked before they get here.
  std::memset(field, 0, N);
  std::strncpy(field, value, N - 1);
}

// Whether the property's own function already holds value (the record's
// field, with flag bit 0 clear, as the write would leave it).
bool already_held(hm_node* property, bool is_name, const char* value) {
  const vexo::adapter::CommandAddress a = vexo::adapter::command_address(property);
  if (!a.valid()) return false;
  initiator_name_params record;
  // A failed read counts as not held, so the caller goes on to the write instead of skipping it.
  if (read_names(a.index(), a.domain, a.port, record) != 0) return false;
  const std::string held = is_name ? std::string(field_text(record.name, sizeof record.name - 1))
                                   : std::string(field_text(record.alias, sizeof record.alias - 1));
  return (record.flags & 1u) == 0 && held == value;
}

}  // namespace

extern "C" {

u32 validateISCSIName(const char* name, char* out) {
  // The limit of 256 bounds the scan yet lies above 223, so an overlong name is still seen as too
  // long. Null counts as length 0 and is refused before the pointer is used.
  const size_t length = name ? strnlen(name, 256) : 0;
  // A name that does not fit the 223 characters of the record is refused,
  // never cut short: the name written must be the name given.
  const auto allowed = [](char ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '-' ||
           ch == '.' || ch == ':';
  };
  if (length == 0 || length > 223 || !std::all_of(name, name + length, allowed))
    return vexo::fail(vexo::Status::IscsiNameRfcInvalid);
  // Runs after all checks, so a refused name leaves out untouched. For example "IQN.Host-A:1"
  // becomes "iqn.host-a:1", while "host_a" is refused for its underscore.
  for (size_t i = 0; i < length; ++i) out[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
  out[length] = 0;
  return 0;
}

u32 get_name_params(u32 index, u8 domain, u8 port, hm_node* lhba) {
  hm_node* names = child_group(lhba, "InitiatoriSCSIName");
  if (!names) return 1;
  initiator_name_params record;
  if (const u32 r = read_names(index, domain, port, record)) return r;
  // Both fields are bounded by their width in the record.
  const std::string alias(field_text(record.alias, 31)), name(field_text(record.name, sizeof record.name - 1));
  // Both stores are tried even if the first fails; the OR keeps either failure.
  u32 w = set_prop_val(names, "InitiatorAlias", "%s", alias.c_str());
  return w | set_prop_val(names, "InitiatoriSCSIName", "%s", name.c_str());
}

u32 VEXO_set_initatorIQN_alias(hm_node* property, const char* value) {
  if (!property || !value) return 1;
  const bool is_name = std::strcmp(property->name, "InitiatoriSCSIName") == 0;
  // A restore writes the name or alias once per LogicalHBA; where this
  // LogicalHBA's function already holds it, the write is left out.
  if (vexo::restore_in_progress() && already_held(property, is_name, value)) return 0;
  bool any = false;
  u32 result = 0;
  // In these walks true moves on to the next instance and false stops. A failure ends the inner
  // walk, and the test of result then ends the outer one; functions saved before it keep the new
  // value.
  vexo::adapter::for_each_instance(&ROOT, "Stoneweaver", [&](hm_node* controller) {
    vexo::adapter::for_each_instance(controller, "iSCSIPhysicalHBA", [&](hm_node* function) {
      hm_node* lhba = get_first_instance(function, "LogicalHBA");
      // A function whose first LogicalHBA is missing or is not instance 0 is passed over without
      // an error. If no function qualifies, any stays false and the call returns 1.
      if (!lhba || vexo::adapter::instance_of(lhba) != 0) return true;
      const vexo::adapter::CommandAddress a = vexo::adapter::command_address(lhba);
      if (!a.valid()) return true;
      any = true;
      initiator_name_params record;
      if ((result = read_names(a.index(), a.domain, a.port, record)) != 0) return false;
      if (is_name)
        put_field(record.name, value);
      else
        put_field(record.alias, value);
      // Clears bit 0 and keeps the other flags as fetched. already_held expects the same bit
      // clear, so the two must change together.
      record.flags &= static_cast<u16>(~1u);
      const vexo::adapter::CommandResult r = send(a, ioctl_save_initiator_name_params, &record);
      if (r.rebuilt) return (result = 1), false;
      if (r.status != 0) {
        pdebug(kBackend, 3, "ioctl_save_initiator_name_params failed\n");
        vexo::set_status(vexo::Status::InitiatorNameSetFailed);
        return (result = r.status), false;
      }
      return true;
    });
    return result == 0;
  });
  if (!any) return 1;
  return result;
}

u32 handle_name_params(hm_node* property, char* buffer, u32 op) {
  if (!property || !buffer || !property->parent) return 1;
  hm_node* lhba = property->parent->parent;
  const vexo::adapter::CommandAddress a = vexo::adapter::command_address(property);
  if (!a.valid() || !lhba) return 1;
  if (op == PROP_OP_GET) {
    if (get_name_params(a.index(), a.domain, a.port, lhba) != 0) return 1;
    vexo::adapter::answer_cached(property, buffer);
    return 0;
  }
  // A request other than a get is a write. The alias skips the name rules and goes on as given;
  // the name goes on as the lower-case copy, whose 224 bytes hold 223 characters and the NUL.
  if (std::strcmp(property->name, "InitiatoriSCSIName") != 0) return VEXO_set_initatorIQN_alias(property, buffer) ? 1 : 0;
  char name[224] = {};
  if (validateISCSIName(buffer, name) != 0) return 1;
  return VEXO_set_initatorIQN_alias(property, name) ? 1 : 0;
}

}  // extern "C"
