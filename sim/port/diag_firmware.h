// The firmware side of the diagnostics, scripted so that a test can check
// what the library makes of each answer:
//
//   vexo::sim::DiagFirmware& d = vexo::sim::diag_firmware(sim.controllers()[0]);
//   d.dma.corrupt_loop = 3;             // the fourth echo comes back changed
//   d.loopback.frames_sent = 98;        // the next loopback test's answer
//   vexo::sim::diag_port(sim.controllers()[0], 1).refuse_set = 84;
//
// Commands answered (subsystem/opcode): loopback test 11/18, set and get
// loopback mode 11/19 and 11/20, DMA echo 11/17, self test 18/9, TDR 18/11,
// transceiver pages 1/73 (0xA0 and 0xA2). The 10GBASE-T statistics 18/8 and
// the PCI configuration read 1/72 belong to the port and adapter areas.
#pragma once

#include <cstdint>

#include "sim/simulator.h"
#include "transport/records/diag_records.h"

namespace vexo::sim {

// Loopback state of one physical port.
struct DiagPort {
  u8 mode = LOOPBACK_NONE;  // the mode set, LOOPBACK_NONE for none
  bool loopback_supported = true;  // false: the mode reads LOOPBACK_NOT_SUPPORTED
  u16 refuse_set = 0;  // not 0: set-loopback-mode fails with status 2 and this additional status (83, 84)
  u16 refuse_get = 0;  // the same for get-loopback-mode
};

// The answer of the next loopback tests: counts of -1 answer the loop count.
struct LoopbackScript {
  u32 status = LOOPBACK_TEST_OK;
  int64_t frames_sent = -1;
  int64_t frames_received = -1;
  u32 cycles = 0;
  u32 tests = 0;  // tests answered
};

// The DMA echo: it copies the data sent into the read-back area, unless a
// loop (counted from 0 since the last reset of `loops`) is scripted otherwise.
struct DmaScript {
  u32 loops = 0;          // echoes answered
  int corrupt_loop = -1;  // this loop's echo has byte `corrupt_byte` changed
  u32 corrupt_byte = 0;
  int skip_loop = -1;        // this loop writes nothing back
  int send_error_loop = -1;  // this loop answers a non-zero result word
  int fail_loop = -1;        // this loop fails the command (status 2, additional 0xFF)
};

// Answers of the 10GBASE-T self test and cable test, and the transceiver pages.
struct DiagFirmware {
  bool filled = false;  // the transceiver pages hold their defaults
  LoopbackScript loopback;
  DmaScript dma;
  u8 self_test_result = 0;
  u32 tdr_results = 0;
  u32 tdr_lengths[4] = {};
  u32 tdr_nvp = 72;
  bool transceiver_supported = true;
  u32 page_a0[kTransceiverWords] = {};  // default: word k is 0xA0000000 + k
  u32 page_a2[kTransceiverWords] = {};  // default: word k is 0xA2000000 + k
  // What the last self test and transceiver read asked for.
  baset_self_test last_self_test{};
  transceiver_read last_transceiver{};
};

DiagFirmware& diag_firmware(Controller& controller);
DiagPort& diag_port(Controller& controller, size_t port);

// Installs the command handlers above; called by register_port_commands.
void register_diag_commands(Simulator& sim);

}  // namespace vexo::sim
