// Raw bytes shown to the operator as hexadecimal text: a port's transceiver
// page and part of a function's PCI configuration space. The text is the
// message of the action's last status (60 or 61); the action returns 0.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "backend/adapter/prop_util.h"
#include "backend/port/diag_handlers.h"
#include "backend/port/number_text.h"
#include "backend/port/port_common.h"
#include "transport/commands.h"
#include "transport/device_nodes.h"
#include "transport/pci_conf_record.h"
#include "transport/pci_text.h"
#include "transport/records/diag_records.h"

using vexo::adapter::same_text;
using namespace vexo::port;

namespace {

// Checks the operator's parameters, fetches the bytes and stores them as text in the last status.
// Both PCI actions run dump_pci and differ only in the protocol they pass. It takes ready text
// from VEXO_get_velkor_pci_data for a Velkor controller on the NIC path and otherwise formats the
// answer of ioctl_read_pci_conf. The transceiver action sends one command and formats the words of
// its record. A send that reports a rebuilt tree ends the action with 1 before its status is
// looked at.
constexpr u32 kNotSupported = 149;
constexpr u32 kConfigBytes = sizeof(pci_conf_read::config);

// Each word as eight digits and a blank, sixteen words a line.
std::string transceiver_text(const transceiver_read& r) {
  std::string out;
  for (size_t i = 0; i < kTransceiverWords; ++i) {
    // The break goes in before words 16, 32 and so on, so the text never ends in a newline.
    if (i > 0 && i % 16 == 0) out += '\n';
    char word[12];
    std::snprintf(word, sizeof word, "%08x ", r.word[i]);
    out += word;
  }
  return out;
}

struct Region {
  u32 offset;
  u32 count;
};

// RegisterOffset and Count, the count cut where configuration space ends;
// none after setting the status.
std::optional<Region> region_of(char params[6][256]) {
  const auto offset = parse_c_number(params[0]);
  if (!offset) {
    set_status_fmt(Status::ParamValueInvalid, "RegisterOffset");
    return std::nullopt;
  }
  const auto count = parse_c_number(params[1]);
  if (!count || *count == 0) {
    set_status_fmt(Status::ParamValueInvalid, "Count");
    return std::nullopt;
  }
  // Must come before the subtraction below, which is unsigned and would wrap for an offset past
  // the end. With an offset 4 bytes before the end and a Count of 16, the region keeps 4 bytes.
  if (*offset >= kConfigBytes) {
    set_status(Status::ConfigRegionOffset);
    return std::nullopt;
  }
  return Region{*offset, std::min<u32>(*count, kConfigBytes - *offset)};
}

u32 dump_pci(hm_node* pci, char params[6][256], u32 protocol) {
  if (!pci || !params) return 1;
  const auto region = region_of(params);
  if (!region) return 1;
  vexo::adapter::CommandAddress a = vexo::adapter::command_address(pci);
  if (!a.valid()) return 1;
  // Only the NIC path looks at the controller type; iSCSI goes straight to the record.
  if (protocol == VEXO_PROTO_NIC) {
    hm_node* controller = enclosing(pci, "Stoneweaver");
    if (!controller) return 1;
    const u32 sw = get_sw_type(controller);
    if (sw == SW_TYPE_LOOKUP_FAILED) {
      pdebug(kBackend, 3, "%s: no ASIC type\n", "do_DumpNICPCIConfigRegion");
      return 1;
    }
    if (sw == SW_TYPE_VELKOR) {
      char text[600] = {};
      if (VEXO_get_velkor_pci_data(a.index(), region->offset, region->count, text) != 0) return 1;
      set_status_fmt(Status::PciConfigDump, text);
      return 0;
    }
  }
  // Replaces the path taken from the node, so the command travels by the protocol of the calling
  // action.
  a.path = protocol;
  pci_conf_read r{};
  r.offset = region->offset;
  r.length = region->count;
  const vexo::adapter::CommandResult sent = vexo::adapter::send(a, ioctl_read_pci_conf, &r);
  if (sent.rebuilt) return 1;
  if (sent.status != 0) {
    pdebug(kBackend, 3, "%s: ioctl_read_pci_conf failed with status = %d\n", "dump_pci", sent.status);
    return fail(Status::ConfigRegionOffset);
  }
  // The bytes wanted start at the region's offset inside config, not at its first byte. region_of
  // has kept offset plus count within the array.
  const std::string text = vexo::transport::pci_bytes_text({r.config + region->offset, region->count});
  set_status_fmt(Status::PciConfigDump, text.c_str());
  return 0;
}

}  // namespace

extern "C" {

u32 do_DumpTransceiverData(hm_node* port, hm_node*, char params[6][256]) {
  if (!port || !params) return 1;
  transceiver_read r{};
  if (same_text(params[0], "A0")) {
    r.page = 0xA0;
  } else if (same_text(params[0], "A2")) {
    r.page = 0xA2;
  } else {
    return fail_fmt(Status::ParamValueInvalid, "WireAddress");
  }
  const PortAddress a = address_of(port);
  // The link field gets the low six bits of the port: 65 would give link 1.
  r.link = a.port & 63u;
  const Sent sent = send(ioctl_velkor_read_trans_recv, a, r);
  if (sent.rebuilt) return 1;
  // Tested before the general failure, so the operator can tell an unsupported dump from one that
  // failed.
  if (sent.status == kNotSupported) return fail(Status::TransceiverDumpNotSupported);
  if (sent.status != 0) {
    pdebug(kBackend, 3, "%s: ioctl_velkor_read_trans_recv failed with status = %d\n", "do_DumpTransceiverData",
           sent.status);
    return fail(Status::TransceiverDumpFailed);
  }
  set_status_fmt(Status::TransceiverDump, transceiver_text(r).c_str());
  return 0;
}

u32 do_DumpNICPCIConfigRegion(hm_node* pci, hm_node*, char params[6][256]) {
  return dump_pci(pci, params, VEXO_PROTO_NIC);
}

u32 do_DumpiSCSIPCIConfigRegion(hm_node* pci, hm_node*, char params[6][256]) {
  return dump_pci(pci, params, VEXO_PROTO_ISCSI);
}

}  // extern "C"
