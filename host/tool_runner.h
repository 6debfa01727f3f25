// Tool runner seam: host tools run through run_tool() with an argument vector
// whose first element is the tool's absolute path. No shell is involved, the
// child gets no descriptor of ours but the pipes, and the call waits for it.
// Tests install a recorder (sim/) in place of the real runner. Internal only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vexo::host {

enum ToolCapture : unsigned { kCaptureNone = 0, kCaptureStdout = 1, kCaptureStderr = 2 };

struct ToolResult {
  int wait_status = -1;  // raw status from waitpid; -1 when the tool could not be started
  std::string out;       // captured standard output (when asked for)
  std::string err;       // captured error output (when asked for)
  // Exit code of a tool that exited normally, else -1.
  int exit_code() const;
};

class ToolRunner {
 public:
  virtual ~ToolRunner() = default;
  // argv[0] is an absolute path; output not captured goes to /dev/null.
  virtual ToolResult run(const std::vector<std::string>& argv, unsigned capture) = 0;
};

ToolRunner& tool_runner();
// Installs a runner; nullptr puts the real one back.
void set_tool_runner(ToolRunner* r);

// Absolute path of a host tool, looked up in the system folders only (no
// PATH): /usr/sbin, /usr/bin, /sbin, /bin. A tool found nowhere gets
// "/usr/sbin/<name>", which then fails to start.
std::string tool_path(std::string_view name);

// run_tool({"ethtool", "-i", name}, capture): the tool name is resolved with
// tool_path().
ToolResult run_tool(std::vector<std::string> argv, unsigned capture);

// True for a plain interface name: 1 to 15 letters, digits, '.', '-' or '_',
// not starting with '-'.
bool plain_interface_name(std::string_view name);

}  // namespace vexo::host
