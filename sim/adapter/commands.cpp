// Firmware answers to the controller-level commands of adapter discovery,
// written from the library's own record layouts.
#include <algorithm>
#include <cstring>

#include "sim/adapter/firmware.h"
#include "transport/cntr_attribs.h"

namespace vexo::sim {
namespace {

constexpr u8 kNotSupported = 66;

// Firmware status 5 with additional status 96: refused at this privilege level
// (what an SR-IOV virtual function gets).
void refuse_on_vf(Command& c) {
  c.status = 5;
  c.additional_status = 96;
  c.actual_length = 0;
}

// Finds the calling function by address, so c.function must refer to the element in the
// controller's list and not to a copy. When it is not found, the list's size is returned.
size_t position_of(Command& c) {
  auto& fs = c.controller.functions;
  for (size_t i = 0; i < fs.size(); ++i)
    if (&fs[i] == &c.function) return i;
  return fs.size();
}

// Views the payload in place, so request fields are read from the same bytes the answer
// overwrites. When the payload is too short, the status is already set and the caller only has to
// return.
template <typename Record>
Record* record_of(Command& c) {
  if (c.payload.size() < sizeof(Record)) {
    c.status = 3;  // malformed request
    return nullptr;
  }
  return reinterpret_cast<Record*>(c.payload.data());
}

// Text that fills the whole width gets no terminator, as fixed-width record fields allow; shorter
// text is padded with zeros.
void copy_text(char* to, size_t width, const char* from) {
  std::memset(to, 0, width);
  std::memcpy(to, from, strnlen(from, width));
}

void controller_attributes(Command& c) {
  AdapterFirmware& fw = firmware(c.controller);
  const size_t position = position_of(c);
  // Shifting a 64-bit value by 64 or more is undefined, hence the bound; functions from position
  // 64 on do not fail by this mask. A mask of 0x4 fails only position 2, since 0x4 >> 2 is 1.
  if (position < 64 && (fw.attribs_fail_mask >> position) & 1) {
    c.status = 3;
    return;
  }
  cntr_attribs* r = record_of<cntr_attribs>(c);
  if (!r) return;
  // Clears the request bytes, so fields not set below read as zero.
  std::memset(r, 0, sizeof *r);
  copy_text(r->manufacturer, sizeof r->manufacturer, fw.manufacturer);
  r->capability_mask = fw.capability_mask;
  r->default_eto = fw.default_eto;
  std::memcpy(r->ncsi_version, fw.ncsi_version, sizeof r->ncsi_version);
  copy_text(r->model_number, sizeof r->model_number, fw.model_number);
  copy_text(r->description, sizeof r->description, fw.description);
  copy_text(r->serial_number, sizeof r->serial_number, c.controller.serial.c_str());
  copy_text(r->active_firmware_version, 32, fw.active_firmware_version);
  copy_text(r->bios_version, 32, fw.bios_version);
  copy_text(r->boot_code_version, 32, fw.boot_code_version);
  copy_text(r->driver_version, 32, fw.driver_version);
  copy_text(r->firmware_version_on_flash, 32, fw.firmware_version_on_flash);
  r->max_cdb_length = fw.max_cdb_length;
  r->ldto = fw.ldto;
  r->iscsi_versions = fw.iscsi_versions;
  r->firmware_status = fw.firmware_status;
  r->lhba_count = 1;
  // The port here and the PCI address at the end come from the asking function, so functions of
  // one controller get different answers.
  r->port_number = c.function.port;
  r->vendor_id = vexo::pci::kVendorIds[0];
  r->device_id = c.controller.device_id;
  r->subsys_vendor_id = fw.subsys_vendor_id;
  r->subsys_device_id = fw.subsys_device_id;
  r->bus = c.function.bus;
  r->device = c.function.device;
  r->function = c.function.function;
}

void oem_parameters(Command& c) {
  if (auto* r = record_of<oem_params>(c)) *r = firmware(c.controller).oem;
}

void additional_attributes(Command& c) {
  if (auto* r = record_of<cntr_additional_attribs>(c)) *r = firmware(c.controller).additional;
}

void available_personalities(Command& c) {
  const AdapterFirmware& fw = firmware(c.controller);
  c.answer_with(fw.personalities, sizeof fw.personalities);
}

void vpd(Command& c) {
  // The version-1 form exists only on Velkor.
  if (c.version == 1 && c.controller.asic != Asic::Velkor) {
    c.status = kNotSupported;
    return;
  }
  if (c.payload.size() < kVpdDataBytes) {
    c.status = 3;
    return;
  }
  std::memcpy(c.payload.data(), firmware(c.controller).vpd, kVpdDataBytes);
}

void ffv(Command& c) {
  AdapterFirmware& fw = firmware(c.controller);
  if (!fw.ffv_supported) {
    c.status = kNotSupported;
    return;
  }
  ffv_params* r = record_of<ffv_params>(c);
  if (!r) return;
  // Operation 1 stores the name from the request; other values read the stored name back. The
  // store lasts for later reads because it goes into the controller's firmware state.
  if (r->operation == 1) {
    // The name in the request may lack a terminator, so a bounded std::string copy supplies one
    // before copy_text reads it.
    copy_text(fw.ffv_name, sizeof fw.ffv_name, std::string(r->name, strnlen(r->name, sizeof r->name)).c_str());
    return;
  }
  *r = ffv_params{};
  r->name_length = static_cast<u8>(strnlen(fw.ffv_name, sizeof fw.ffv_name));
  std::memcpy(r->name, fw.ffv_name, r->name_length);
}

void pci_configuration(Command& c) {
  // Both conditions are needed: the same controller still answers when the command does not come
  // by the NIC path.
  if (firmware(c.controller).virtual_function && c.nic_path) return refuse_on_vf(c);
  pci_conf_read* r = record_of<pci_conf_read>(c);
  if (!r) return;
  const u32 asked_offset = r->offset, asked_length = r->length;  // packed fields: copies, no references
  // The offset is limited first so that the subtraction for the length cannot wrap. An offset past
  // the end becomes the array's size and leaves a length of 0.
  const u32 offset = std::min<u32>(asked_offset, sizeof r->config);
  const u32 length = std::min<u32>(asked_length, sizeof r->config - offset);
  const auto& config = c.function.config;
  // Bytes land at their own offset in the record, not at its start. Those outside the asked range,
  // or beyond the function's stored configuration, keep what the request held.
  for (u32 i = 0; i < length && offset + i < config.size(); ++i) r->config[offset + i] = config[offset + i];
}

void get_signature(Command& c) {
  const AdapterFirmware& fw = firmware(c.controller);
  // A short payload gets the leading part of the signature; bytes of a longer one past the
  // signature stay as they were.
  std::memcpy(c.payload.data(), fw.config_signature, std::min(c.payload.size(), sizeof fw.config_signature));
}

void set_signature(Command& c) {
  AdapterFirmware& fw = firmware(c.controller);
  // A payload shorter than the signature replaces only its beginning and keeps the old tail.
  std::memcpy(fw.config_signature, c.payload.data(), std::min(c.payload.size(), sizeof fw.config_signature));
}

struct CommandRow {
  u8 subsystem;
  u8 opcode;
  // A plain function pointer, which lets the table be constexpr; lambdas without captures convert
  // to it.
  void (*answer)(Command&);
};
constexpr CommandRow kCommands[] = {
    {1, 32, controller_attributes},
    {1, 88, [](Command&) {}},  // start management service
    {1, 76, oem_parameters},
    {1, 121, additional_attributes},
    {1, 113, available_personalities},
    {1, 91, vpd},
    {19, 2, ffv},
    {1, 72, pci_configuration},
    {1, 78, get_signature},
    {1, 79, set_signature},
};

}  // namespace

void register_adapter_commands(Simulator& sim) {
  for (const CommandRow& row : kCommands) sim.on(row.subsystem, row.opcode, row.answer);
}

// Gives the table's own handler, whatever is registered in a simulator, and null for a pair that
// is not in the table.
Handler adapter_command(u8 subsystem, u8 opcode) {
  for (const CommandRow& row : kCommands)
    if (row.subsystem == subsystem && row.opcode == opcode) return row.answer;
  return nullptr;
}

}  // namespace vexo::sim
