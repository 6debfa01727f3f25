// A dump of the writable properties (and the groups actions made) as text,
// and the restore of such a text, for round-trip tests.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/hm.h"

namespace vexo::test {

inline std::string dump_writable_text() {
  char* text = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  save_node(&ROOT, out, PROP_WRITABLE);
  std::fclose(out);
  std::string s(text, size);
  std::free(text);
  return s;
}

// restore_hm's result on the text.
inline u32 restore_text(std::string text) {
  FILE* in = fmemopen(text.data(), text.size(), "r");
  const u32 r = restore_hm(in);
  std::fclose(in);
  return r;
}

}  // namespace vexo::test
