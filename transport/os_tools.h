// Small helpers of the host-specific operations that run host tools: output
// split into lines, a logged tool run, and the plain interface name of a NIC
// function.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/hm.h"
#include "host/tool_runner.h"

namespace vexo::transport {

// The lines of a tool's output, without their line ends.
std::vector<std::string_view> lines_of(std::string_view text);
// The argument vector as one blank-separated text, for the log.
std::string joined(const std::vector<std::string>& argv);
// Logs the command line at `level`, then runs the tool.
host::ToolResult run_logged(const char* function, std::vector<std::string> argv, unsigned capture, int level = 6);
// The interface name of NIC function index, when it is a plain name; else null.
const char* interface_of(u32 index);

}  // namespace vexo::transport
