// A private host root for one fuzzing process: below the fuzz build folder and
// named by the process id, so parallel jobs (-jobs, -workers) never wipe each
// other's folders. It is made with the host's fixed folders and removed when
// the process ends.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "ground/host_root.h"

namespace vexo::fuzz {

inline std::string& process_root() {
  static std::string root;
  return root;
}

inline void start_process_root(const char* base) {
  namespace fs = std::filesystem;
  const fs::path root = fs::path(base) / ("p" + std::to_string(getpid()));
  std::error_code ec;
  fs::remove_all(root, ec);
  for (const char* sub : {"/tmp", "/etc/vmware", "/vmfs/devices/char/vmkdriver", "/scratch/Quorix"})
    fs::create_directories(root.string() + sub, ec);
  process_root() = root.string();
  vexo::host::set_root(root.string());
  std::atexit([] {
    std::error_code e;
    fs::remove_all(process_root(), e);
  });
}

}  // namespace vexo::fuzz
