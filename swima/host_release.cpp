// Which host release the plugin runs on, as "/etc/banner" tells: a line that
// holds "6.0" names a release whose network-portal properties this plugin
// does not report.
#include <fstream>
#include <string>

#include "swima/plugin.h"
#include "ground/host_root.h"

namespace vexo::ima {

IMA_STATUS host_release_check(const char* caller) {
  std::ifstream banner(vexo::host::host_path("/etc/banner"));
  // Without the file this is not that release: the call goes on.
  if (!banner) return IMA_STATUS_SUCCESS;
  for (std::string line; std::getline(banner, line);) {
    if (line.find("6.0") != std::string::npos) {
      ppdebug("%s: ESXi 5.x vib is installed on ESXi 6.0 OS. So returning IMA_ERROR_NOT_SUPPORTED\n", caller);
      return IMA_ERROR_NOT_SUPPORTED;
    }
  }
  return IMA_STATUS_SUCCESS;
}

}  // namespace vexo::ima
