// The firmware's extended trace: the ExtFATData group with one ExtFATModule
// per firmware module and two ExtFATMode groups in each, every change a
// read-modify-write of the one capabilities record, and the ARM log file.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "engine/hm.h"
#include "transport/records/maintenance_log_records.h"

extern "C" {
u32 VEXO_extfat_modules(hm_node* controller);
u32 handle_current_mode_properties(hm_node* property, char* buffer, u32 op);
u32 do_EnableLoggingOnAllModules(hm_node* group, hm_node* action, char params[6][256]);
u32 do_DisableLoggingOnAllModules(hm_node* group, hm_node* action, char params[6][256]);
u32 do_SetDefaultLoggingConfiguration(hm_node* group, hm_node* action, char params[6][256]);
u32 do_RetrieveARMLog(hm_node* group, hm_node* action, char params[6][256]);
}

namespace vexo::maintenance {

// A capabilities record as answered: every walk stays inside its bytes, and
// no more than 64 modules are ever walked.
class TraceRecord {
 public:
  explicit TraceRecord(std::span<u8> bytes) : bytes_(bytes) {}
  const extfat_capabilities_head* head() const;
  // Number of module records to walk: the reported count, within 0..64.
  u32 modules() const;
  // Byte offset of module record k, or none when it lies outside the record.
  std::optional<size_t> module_at(u32 k) const;
  const extfat_module_head* module(u32 k) const;
  // Mode entry j of module k (inside the record, whatever the mode count).
  extfat_mode_entry* mode(u32 k, u32 j) const;

 private:
  std::span<u8> bytes_;
};

// Parses a PortMask or PCIFunctionMask text ("0x" and hexadecimal digits)
// against the capability's bit count; 0 or a status code with its message set.
u32 parse_trace_mask(const char* text, u32 bits, bool function_mask, uint64_t& value);

}  // namespace vexo::maintenance
