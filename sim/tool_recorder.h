// A tool runner that runs nothing: it records each argument vector and answers
// with a canned reply (a call that succeeds may change the simulated host). Tests and the simulated adapter use it so no host tool
// ever runs (nothing may change the machine's real links).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/tool_runner.h"

namespace vexo::sim {

class ToolRecorder final : public vexo::host::ToolRunner {
 public:
  struct Reply {
    int exit_code = 0;
    std::string out;
    std::string err;
  };
  // Every later call whose vector begins with `prefix` (the tool by its base
  // name, e.g. {"ethtool", "-i"}) gets `reply`; the latest matching one wins.
  // Calls without a reply exit 0 with no output.
  void reply(std::vector<std::string> prefix, Reply reply);
  // The calls so far, the tool by its base name.
  const std::vector<std::vector<std::string>>& calls() const { return calls_; }
  // Calls whose tool was not given by absolute path (never started).
  size_t relative_calls() const { return relative_; }
  void clear() { calls_.clear(); }
  // A call that exits 0 is also handed to `apply`, which changes the simulated
  // host as the tool would (the simulator applies `ip link set ... vf`). One
  // at a time; a later one replaces it.
  using Apply = std::function<void(const std::vector<std::string>& call)>;
  void on_success(Apply apply) { apply_ = std::move(apply); }

  vexo::host::ToolResult run(const std::vector<std::string>& argv, unsigned capture) override;

 private:
  std::vector<std::pair<std::vector<std::string>, Reply>> replies_;
  std::vector<std::vector<std::string>> calls_;
  size_t relative_ = 0;
  Apply apply_;
};

}  // namespace vexo::sim
