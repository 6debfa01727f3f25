// The IMA plugin's default CHAP settings file on arbitrary bytes, read as the
// plugin reads it, in a private host root below the fuzz build folder.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "ground/host_root.h"
#include "swima/chap_defaults.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    const fs::path root = VEXO_FUZZ_HOST_ROOT;
    fs::create_directories(root / "scratch/Quorix");
    fs::create_directories(root / "tmp");
    vexo::host::set_root(root.string());
    return true;
  }();
  (void)ready;
  const std::string file = vexo::host::host_path(vexo::ima::kChapDefaultsPath);
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  vexo::ima::ChapDefaults defaults;
  if (defaults.load() && defaults.one_way().secret == defaults.mutual().secret) __builtin_trap();
  return 0;
}
