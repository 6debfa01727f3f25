// The host-to-adapter-memory DMA test of a controller's Diagnostics group:
// the pattern goes to the adapter's memory and back LoopCount times; the
// result properties count the loops that failed and how long it all took.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "backend/adapter/prop_util.h"
#include "backend/port/diag_handlers.h"
#include "backend/port/diag_results.h"
#include "backend/port/number_text.h"
#include "backend/port/port_common.h"
#include "host/clock.h"
#include "transport/commands.h"
#include "transport/records/diag_records.h"

using namespace vexo::port;

namespace {

int64_t elapsed_ms(const timeval& from, const timeval& to) {
  const int64_t us = (int64_t{to.tv_sec} - from.tv_sec) * 1000000 + (int64_t{to.tv_usec} - from.tv_usec);
  return us > 0 ? us / 1000 : 0;
}

// The data sent: the pattern's eight bytes, least significant first, repeated.
void fill_pattern(uint64_t pattern, std::array<u8, kDmaDataBytes>& data) {
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<u8>(pattern >> (8 * (i % 8)));
}

}  // namespace

extern "C" {

u32 do_HostToDDRDMATest(hm_node* diagnostics, hm_node*, char params[6][256]) {
  if (!diagnostics || !params) return 1;
  hm_node* controller = diagnostics->parent;
  const u32 sw = get_sw_type(controller);
  if (sw == SW_TYPE_LOOKUP_FAILED) return 1;
  if (sw == SW_TYPE_VELKOR) return fail(Status::NotSupportedOnController);
  const auto pattern = parse_pattern(params[0]);
  if (!pattern) return 1;
  const auto asked_bytes = parse_c_number(params[1]);
  const auto loops = parse_c_number(params[2]);
  if (!asked_bytes || !loops || *loops == 0) return fail(Status::InvalidValueTitleCase);
  // Never more than the record's data area.
  const u32 bytes = std::min<u32>(*asked_bytes, kDmaDataBytes) & ~7u;

  hm_node* function = vexo::adapter::first_function(controller);
  if (!function) return 1;
  vexo::adapter::CommandAddress a = vexo::adapter::command_address(function);
  if (!a.valid()) return 1;
  a.domain = vexo::adapter::domain_of(diagnostics);
  a.port = vexo::adapter::port_of(diagnostics);

  vexo::adapter::FirmwareBuffer<ddr_dma_test> record;
  if (!record) return fail(Status::MemoryAllocationFailed);
  std::array<u8, kDmaDataBytes> expected{};
  fill_pattern(*pattern, expected);

  TestCounts counts;
  counts.loops = *loops;
  const timeval start = vexo::host::time_of_day();
  for (u32 loop = 0; loop < *loops; ++loop) {
    // Every answer lands in the record: each loop sends a fresh request, so
    // a loop the adapter left unanswered cannot pass on the previous answer.
    ddr_dma_test& r = *record.get();
    r.pattern = *pattern;
    r.byte_count = bytes;
    r.result = 0;
    std::memcpy(r.sent, expected.data(), bytes);
    std::memset(r.received, 0, sizeof r.received);
    const vexo::adapter::CommandResult sent = vexo::adapter::send(a, ioctl_ddr_dma_test, &r);
    if (sent.rebuilt) return 1;
    if (sent.status != 0) {
      pdebug(kBackend, 3, "%s: ioctl_ddr_dma_test failed with status = %d in loop %u\n", "do_HostToDDRDMATest",
             sent.status, loop);
      zero_results(diagnostics);
      return fail(Status::DmaTestFailed);
    }
    if (r.result != 0) ++counts.send_errors;
    if (std::memcmp(r.received, expected.data(), bytes) != 0) ++counts.receive_errors;
  }
  const int64_t ms = elapsed_ms(start, vexo::host::time_of_day());
  counts.cycles = ms > INT32_MAX ? INT32_MAX : static_cast<u32>(ms);
  return write_results(diagnostics, results_of(counts));
}

}  // extern "C"
