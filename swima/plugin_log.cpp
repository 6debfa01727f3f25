// The plugin log "/tmp/ima.log": plain messages without time or level, each
// format ending its own line. Opened once per opening of the plugin, append
// only, never through a link and never a file of another user.
#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>

#include "swima/plugin.h"
#include "host/safe_file.h"

namespace vexo::ima {

namespace {
constexpr const char* kLogPath = "/tmp/ima.log";
int log_fd = -1;
}  // namespace

void ppdebug(const char* format, ...) {
  if (log_fd < 0) log_fd = vexo::host::open_fixed(kLogPath, O_WRONLY | O_APPEND | O_CREAT, 0600);
  if (log_fd < 0) return;
  char line[1024];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (n <= 0) return;
  const size_t length = static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n) : sizeof line - 1;
  // One write per message, so that messages of two processes never mix.
  if (write(log_fd, line, length) < 0) return;
}

void close_plugin_log() {
  if (log_fd >= 0) close(log_fd);
  log_fd = -1;
}

}  // namespace vexo::ima
