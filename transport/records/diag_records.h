// Firmware records of the diagnostics: loopback mode and loopback test, the
// host-to-adapter-memory DMA echo, the 10GBASE-T self test and cable test
// (TDR), and the transceiver page read. Little-endian, packed, zero-filled
// before a command; the answer comes back in place. Shared by the library and
// the simulated adapter.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/hm.h"

// Loopback types as the firmware numbers them, and its two answers about a
// port that has none.
enum loopback_code : u8 {
  LOOPBACK_MAC = 0,
  LOOPBACK_PHY = 1,
  LOOPBACK_ONE_PORT = 2,
  LOOPBACK_TWO_PORT = 3,
  LOOPBACK_NOT_SUPPORTED = 254,
  LOOPBACK_NONE = 255,
};

// Answer statuses of the loopback test (word 0 of its answer).
enum loopback_answer : u32 {
  LOOPBACK_TEST_OK = 0,
  LOOPBACK_TEST_TRANSMIT = 1,
  LOOPBACK_TEST_RECEIVE = 2,
  LOOPBACK_TEST_MISMATCH = 3,
  LOOPBACK_TEST_TIMEOUT = 4,
  LOOPBACK_TEST_LINK_DOWN = 5,
};

inline constexpr size_t kDmaDataBytes = 4096;
inline constexpr size_t kTransceiverWords = 64;

#pragma pack(push, 1)

// Get loopback mode (subsystem 11, opcode 20): the port in, its mode code out.
struct loopback_mode_get {
  u8 port_or_mode;
  u8 reserved[3];
};

// Set loopback mode (subsystem 11, opcode 19).
struct loopback_mode_set {
  u8 source_port;
  u8 destination_port;
  u8 mode;   // loopback_code; LOOPBACK_NONE when leaving
  u8 state;  // 1 enter, 0 leave
};

// Loopback test (subsystem 11, opcode 18): the request's words, and the same
// words as the answer reads them.
struct loopback_test {
  u32 type_or_status;           // loopback_code in, loopback_answer out
  u32 loop_count_or_sent;       // frames sent without error in the answer
  uint64_t pattern_or_received;      // low word: frames received without error
  u32 source_port_or_cycles;    // test cycles run in the answer
  u32 destination_port;
  u32 byte_count;
};

// Host-to-adapter-memory DMA test (subsystem 11, opcode 17).
struct ddr_dma_test {
  uint64_t pattern;
  u32 byte_count;  // a multiple of 8
  u32 result;      // 0 in the request; not 0 in the answer: a send error
  u8 sent[kDmaDataBytes];
  u8 received[kDmaDataBytes];
};

// 10GBASE-T self test (subsystem 18, opcode 9): the answer's byte 0 is the result.
struct baset_self_test {
  u8 port_or_result;
  u8 reserved1[3];
  u32 test_type;    // Noise 1, NonLinear 2, CrossTalk 5
  u32 source_pair;  // PairA 0 ... PairD 3
  u32 target_pair;  // CrossTalk only
  u8 reserved16[539];
};

// Cable test (subsystem 18, opcode 11).
struct baset_tdr {
  u32 port_or_results;  // answer: 4 bits per pair, pair A in bits 0-3
  u32 length[4];        // pairs A to D
  u32 nvp_used;
};

// Bit 0 of the flags word (word 1) of the version-1 10GBASE-T statistics
// request: clear the counters.
inline constexpr u32 kBaseTClearCounters = 1u << 0;

// Transceiver read (subsystem 1, opcode 73).
struct transceiver_read {
  u32 page;  // 0xA0 or 0xA2
  u32 link;  // port number & 63
  u32 word[kTransceiverWords];
};

#pragma pack(pop)

static_assert(sizeof(loopback_mode_get) == 4);
static_assert(sizeof(loopback_mode_set) == 4 && offsetof(loopback_mode_set, destination_port) == 1 &&
              offsetof(loopback_mode_set, mode) == 2 && offsetof(loopback_mode_set, state) == 3);
static_assert(sizeof(loopback_test) == 28 && offsetof(loopback_test, loop_count_or_sent) == 4 &&
              offsetof(loopback_test, pattern_or_received) == 8 && offsetof(loopback_test, source_port_or_cycles) == 16 &&
              offsetof(loopback_test, destination_port) == 20 && offsetof(loopback_test, byte_count) == 24);
static_assert(sizeof(ddr_dma_test) == 8208 && offsetof(ddr_dma_test, byte_count) == 8 &&
              offsetof(ddr_dma_test, result) == 12 && offsetof(ddr_dma_test, sent) == 16 &&
              offsetof(ddr_dma_test, received) == 4112);
static_assert(sizeof(baset_self_test) == 555 && offsetof(baset_self_test, test_type) == 4 &&
              offsetof(baset_self_test, source_pair) == 8 && offsetof(baset_self_test, target_pair) == 12);
static_assert(sizeof(baset_tdr) == 24 && offsetof(baset_tdr, length) == 4 && offsetof(baset_tdr, nvp_used) == 20);
static_assert(sizeof(transceiver_read) == 264 && offsetof(transceiver_read, link) == 4 &&
              offsetof(transceiver_read, word) == 8);
