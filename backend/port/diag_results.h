// What the loopback test and the DMA test share: the pattern text, the seven
// result properties of Diagnostics and the arithmetic behind them.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/hm.h"

namespace vexo::port {

// The Pattern parameter as a 64-bit hexadecimal number ("0x" allowed); none
// after setting status 78 (not hexadecimal) or 7 (more than 64 bits).
std::optional<uint64_t> parse_pattern(const char* text);

// One test's counts: loops asked, loops with a send error, loops with a
// receive error, and the elapsed cycles (milliseconds or firmware cycles).
struct TestCounts {
  u32 loops = 0;
  u32 send_errors = 0;
  u32 receive_errors = 0;
  u32 cycles = 0;
};

// The result properties as the counts give them. Products are taken in 64
// bits, so long runs cannot overflow; a loop with both errors counts twice
// among the errors, and the completed count never goes below 0.
struct TestResults {
  int64_t total_cycles;
  int64_t complete_cycles;
  int64_t error_cycles;
  int64_t send_errors;
  int64_t receive_errors;
  int64_t complete_count;
};
TestResults results_of(const TestCounts& counts);

// Writes the seven result properties of the Diagnostics group; 1 when one
// cannot be written.
u32 write_results(hm_node* diagnostics, const TestResults& results);
// Sets all seven to "0".
u32 zero_results(hm_node* diagnostics);

}  // namespace vexo::port
