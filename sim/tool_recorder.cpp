/*
 * Simulates host tools without starting them: run() logs each absolute-path call under the tool's
 * base name, selects a reply registered through reply(), and passes successful calls to the apply
 * hook.
 */
#include "sim/tool_recorder.h"

#include <algorithm>

namespace vexo::sim {

void ToolRecorder::reply(std::vector<std::string> prefix, Reply reply) {
  replies_.emplace_back(std::move(prefix), std::move(reply));
}

vexo::host::ToolResult ToolRecorder::run(const std::vector<std::string>& argv, unsigned capture) {
  vexo::host::ToolResult result;
  if (argv.empty() || argv[0].empty() || argv[0][0] != '/') {
    ++relative_;
    return result;
  }
  std::vector<std::string> call = argv;
  call[0] = call[0].substr(call[0].rfind('/') + 1);
  calls_.push_back(call);
  Reply r;
  // Searches newest first, so a later reply overrides an earlier one even when its prefix is
  // shorter.
  for (auto it = replies_.rbegin(); it != replies_.rend(); ++it) {
    const auto& prefix = it->first;
    if (prefix.size() <= call.size() && std::equal(prefix.begin(), prefix.end(), call.begin())) {
      r = it->second;
      break;
    }
  }
  if (r.exit_code == 0 && apply_) apply_(call);
  // Exit code 2 becomes 0x200, the wait-status layout.
  result.wait_status = (r.exit_code & 0xff) << 8;
  if (capture & vexo::host::kCaptureStdout) result.out = r.out;
  if (capture & vexo::host::kCaptureStderr) result.err = r.err;
  return result;
}

}  // namespace vexo::sim
