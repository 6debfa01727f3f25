// A fresh private host root for a fuzz target, below its build folder, with
// the host's fixed folders made inside it.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#include "ground/host_root.h"

inline void start_fuzz_host_root(const std::string& root) {
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  for (const char* sub : {"/tmp", "/etc/vmware", "/vmfs/devices/char/vmkdriver", "/scratch/Quorix"})
    std::filesystem::create_directories(root + sub);
  vexo::host::set_root(root);
}
