// Writes small valid UFI images (a Tarquel image of three components, a
// generation-3 image whose directory names no row, a generation-2 header)
// into the folder given, as seeds of ufi_fuzz.
#include <cstdio>
#include <string>

#include "sim/maintenance/image_builder.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s folder\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  const vexo::sim::TarquelEntry entries[] = {
      {0xA0, 0, 64}, {0xE0, 1, 32}, {0x30, kNoOptype, 32}, {0xA2, kNoOptype, 16}};
  bool ok = vexo::sim::write_file(dir + "/tarquel.ufi", vexo::sim::tarquel_ufi(entries, 0x10, "1.0").bytes);
  ok = ok && vexo::sim::write_file(dir + "/gen3.ufi", vexo::sim::gen3_ufi({}, 0x11, "1.0").bytes);
  std::vector<u8> gen2 = vexo::sim::gen2_ufi("1.0").bytes;
  gen2.resize(96);
  ok = ok && vexo::sim::write_file(dir + "/gen2.ufi", gen2);
  return ok ? 0 : 1;
}
