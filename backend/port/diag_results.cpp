/*
 * Turns diagnostic input and raw test counts into checked values and properties. parse_pattern
 * accepts a hexadecimal pattern or sets a status. results_of derives cycle totals from the counts,
 * and write_results stores them in a diagnostics group; zero_results uses the same path to reset
 * them.
 */
#include "backend/port/diag_results.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace vexo::port {
namespace {

constexpr int64_t kMaxProperty = INT32_MAX;

// Holds a value within 0 to 2147483647: -5 becomes 0 and 3000000000 becomes 2147483647.
int64_t bounded(int64_t v) { return v < 0 ? 0 : (v > kMaxProperty ? kMaxProperty : v); }

}  // namespace

std::optional<uint64_t> parse_pattern(const char* text) {
  // strtoull would take a sign or leading blanks: a pattern is digits only.
  if (!text || !std::isxdigit(static_cast<unsigned char>(text[0]))) {
    set_status(Status::PatternInvalid);
    return std::nullopt;
  }
  // strtoull sets errno on overflow but does not clear it on success, so an old ERANGE would make
  // a good pattern look out of range.
  errno = 0;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 16);
  // Trailing characters are rejected before the range is checked: "12G" is invalid, while "0x1F"
  // passes because base 16 allows the prefix.
  if (*end != '\0') {
    set_status(Status::PatternInvalid);
    return std::nullopt;
  }
  if (errno == ERANGE) {
    set_status(Status::PatternOutOfRange);
    return std::nullopt;
  }
  return static_cast<uint64_t>(value);
}

TestResults results_of(const TestCounts& c) {
  TestResults r{};
  const int64_t loops = c.loops;
  const int64_t errors = int64_t{c.send_errors} + c.receive_errors;
  // More errors than loops gives 0 instead of a negative count. With 100 loops, 10 errors and 50
  // cycles, 90 loops are complete, giving 50 * 90 / 100 = 45 complete cycles and 10 * 50 / 100 = 5
  // error cycles.
  const int64_t complete = loops > errors ? loops - errors : 0;
  const int64_t cycles = c.cycles;
  r.total_cycles = bounded(cycles);
  // With no loops run both shares are 0, which avoids a division by zero.
  r.complete_cycles = loops ? bounded(cycles * complete / loops) : 0;
  r.error_cycles = loops ? bounded(errors * cycles / loops) : 0;
  r.send_errors = c.send_errors;
  r.receive_errors = c.receive_errors;
  r.complete_count = complete;
  return r;
}

u32 write_results(hm_node* d, const TestResults& r) {
  u32 w = set_prop_val(d, "TotalTestCycles", "%lld", static_cast<long long>(r.total_cycles));
  w |= set_prop_val(d, "TotalCompleteCycles", "%lld", static_cast<long long>(r.complete_cycles));
  w |= set_prop_val(d, "TotalErrorCycles", "%lld", static_cast<long long>(r.error_cycles));
  w |= set_prop_val(d, "SendErrorCount", "%lld", static_cast<long long>(r.send_errors));
  w |= set_prop_val(d, "ReceiveErrorCount", "%lld", static_cast<long long>(r.receive_errors));
  w |= set_prop_val(d, "DataMiscompareCount", "%lld", static_cast<long long>(r.receive_errors));
  w |= set_prop_val(d, "TotalCompleteCount", "%lld", static_cast<long long>(r.complete_count));
  return w ? 1 : 0;
}

u32 zero_results(hm_node* d) { return write_results(d, TestResults{}); }

}  // namespace vexo::port
