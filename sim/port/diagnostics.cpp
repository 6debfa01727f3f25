// Firmware answers to the diagnostic commands, from the scripts of
// diag_firmware.h.
#include <algorithm>
#include <cstring>

#include "sim/port/command_record.h"
#include "sim/port/diag_firmware.h"
#include "sim/port/port_firmware.h"

namespace vexo::sim {
namespace {

using port_area::has_port;
using port_area::kPortMalformed;
using port_area::record_of;

constexpr u8 kMalformed = kPortMalformed;
constexpr u8 kRefused = 2;
constexpr u8 kNotSupported = 66;
constexpr u16 kModeNotSet = 85;
constexpr u16 kInternalError = 0xFF;

// Returns null for a port the controller does not have. The handlers leave at once on null, so no
// port state is created or changed for a bad number.
DiagPort* port_of(Command& c, u32 port) { return has_port(c, port) ? &diag_port(c.controller, port) : nullptr; }

void refuse(Command& c, u16 additional) {
  c.status = kRefused;
  c.additional_status = additional;
}

// The request's port and the answer's mode share one field, so the port is looked up before the
// mode overwrites it.
void get_mode(Command& c) {
  auto* r = record_of<loopback_mode_get>(c);
  DiagPort* p = r ? port_of(c, r->port_or_mode) : nullptr;
  if (!p) return;
  if (p->refuse_get) return refuse(c, p->refuse_get);
  r->port_or_mode = p->loopback_supported ? p->mode : u8{LOOPBACK_NOT_SUPPORTED};
}

// Both ports must exist, but the mode is kept on the source port alone. A state other than 1
// clears the mode, whatever mode the request names.
void set_mode(Command& c) {
  auto* r = record_of<loopback_mode_set>(c);
  DiagPort* p = r ? port_of(c, r->source_port) : nullptr;
  if (!p || !port_of(c, r->destination_port)) return;
  if (p->refuse_set) return refuse(c, p->refuse_set);
  p->mode = r->state == 1 ? r->mode : u8{LOOPBACK_NONE};
}

// Answers in the request's own fields: type becomes status, loop count becomes frames sent,
// pattern becomes frames received. Anything needed from the request has to be read before its
// field is written.
void loopback_test_answer(Command& c) {
  auto* r = record_of<loopback_test>(c);
  DiagPort* p = r ? port_of(c, r->source_port_or_cycles) : nullptr;
  if (!p) return;
  // The type asked for must equal the mode stored by set_mode. A mismatch is refused before the
  // test is counted, so `tests` holds answered tests only.
  if (p->mode != r->type_or_status) return refuse(c, kModeNotSet);
  LoopbackScript& s = diag_firmware(c.controller).loopback;
  ++s.tests;
  // Kept aside because the field is overwritten below, while both counts may still need it.
  const u32 loops = r->loop_count_or_sent;
  r->type_or_status = s.status;
  r->loop_count_or_sent = s.frames_sent < 0 ? loops : static_cast<u32>(s.frames_sent);
  r->pattern_or_received = s.frames_received < 0 ? loops : static_cast<u32>(s.frames_received);
  r->source_port_or_cycles = s.cycles;
  r->destination_port = 0;
  r->byte_count = 0;
}

// The script checks run in order: a failing loop answers nothing else, an error loop still echoes
// its data, and a skipped loop leaves the read-back area as the caller sent it.
void dma_echo(Command& c) {
  auto* r = record_of<ddr_dma_test>(c);
  if (!r) return;
  DmaScript& s = diag_firmware(c.controller).dma;
  // Counts every well-formed echo, including failed and skipped ones. With corrupt_loop = 3 the
  // values 0, 1 and 2 pass and the fourth call matches.
  const int loop = static_cast<int>(s.loops++);
  if (loop == s.fail_loop) return refuse(c, kInternalError);
  if (loop == s.send_error_loop) r->result = 1;
  if (loop == s.skip_loop) return;
  const u32 asked = r->byte_count;  // packed field: a copy, no reference
  const u32 bytes = std::min<u32>(asked, kDmaDataBytes);
  std::memcpy(r->received, r->sent, bytes);
  // XOR with a non-zero value is certain to change the byte. An index at or past the echoed length
  // changes nothing.
  if (loop == s.corrupt_loop && s.corrupt_byte < bytes) r->received[s.corrupt_byte] ^= 0x5A;
}

// The request is saved before the result replaces its port number, so a test can still read the
// port from last_self_test. A port without 10GBASE-T support is refused and not recorded.
void self_test(Command& c) {
  auto* r = record_of<baset_self_test>(c);
  if (!r || !has_port(c, r->port_or_result)) return;
  DiagFirmware& d = diag_firmware(c.controller);
  if (!port_firmware(c.controller, r->port_or_result).baset_supported) {
    c.status = kNotSupported;
    return;
  }
  d.last_self_test = *r;
  r->port_or_result = d.self_test_result;
}

// The port's support flag is read before the results replace the port number in the same field.
void tdr(Command& c) {
  auto* r = record_of<baset_tdr>(c);
  if (!r || !has_port(c, r->port_or_results)) return;
  if (!port_firmware(c.controller, r->port_or_results).baset_supported) {
    c.status = kNotSupported;
    return;
  }
  const DiagFirmware& d = diag_firmware(c.controller);
  r->port_or_results = d.tdr_results;
  std::memcpy(r->length, d.tdr_lengths, sizeof r->length);
  r->nvp_used = d.tdr_nvp;
}

// The low six bits of the link byte are the port: 0x41 means port 1. The request is recorded
// before the support and page checks, so last_transceiver also shows refused reads.
void transceiver(Command& c) {
  auto* r = record_of<transceiver_read>(c);
  if (!r || !has_port(c, r->link & 63u)) return;
  DiagFirmware& d = diag_firmware(c.controller);
  d.last_transceiver = *r;
  if (!d.transceiver_supported) {
    c.status = kNotSupported;
    return;
  }
  if (r->page != 0xA0 && r->page != 0xA2) {
    c.status = kMalformed;
    return;
  }
  const u32* page = r->page == 0xA0 ? d.page_a0 : d.page_a2;
  std::memcpy(r->word, page, sizeof r->word);
}

struct CommandRow {
  u8 subsystem;
  u8 opcode;
  void (*answer)(Command&);
};
constexpr CommandRow kCommands[] = {
    {11, 17, dma_echo}, {11, 18, loopback_test_answer}, {11, 19, set_mode}, {11, 20, get_mode},
    {18, 9, self_test}, {18, 11, tdr},                  {1, 73, transceiver},
};

}  // namespace

// The defaults go in on the first call, before the caller gets the reference. Page words set by a
// test are therefore not overwritten by later calls.
DiagFirmware& diag_firmware(Controller& controller) {
  DiagFirmware& d = controller.state<DiagFirmware>();
  if (!d.filled) {
    for (u32 k = 0; k < kTransceiverWords; ++k) {
      d.page_a0[k] = 0xA0000000u + k;
      d.page_a2[k] = 0xA2000000u + k;
    }
    d.filled = true;
  }
  return d;
}

DiagPort& diag_port(Controller& controller, size_t port) {
  return controller.port(static_cast<u8>(port)).state<DiagPort>();
}

void register_diag_commands(Simulator& sim) {
  for (const CommandRow& row : kCommands) sim.on(row.subsystem, row.opcode, row.answer);
}

}  // namespace vexo::sim
