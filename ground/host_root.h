// Host root: every fixed path of the system goes through host_path(), which
// puts an optional root in front of it. Production leaves the root empty;
// tests and the command-line client point it at a private folder.
#pragma once

#include <string>
#include <string_view>

namespace vexo::host {

void set_root(std::string_view root);
const std::string& root();
// root() + fixed, for a fixed path such as "/tmp/vexo2d.log".
std::string host_path(std::string_view fixed);

}  // namespace vexo::host
