// The header checks of Velkor firmware object files.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "backend/maintenance/velkor_objects.h"
#include "sim/maintenance/image_builder.h"

namespace vexo::maintenance {
namespace {

// Feeds built Velkor object files, some of them edited, to process_obj_file and checks the result
// and the status code it leaves. The tests go through check, which clears the last status first,
// so that a 263 from an earlier call cannot be taken for this one's, and returns result and code
// as a pair.
std::pair<u32, u32> check(const std::vector<u8>& file) {
  vexo_set_last_status(0, "");
  object_file_header h{};
  const u32 r = process_obj_file(file, &h);
  u32 code = 0;
  char message[600] = {};
  vexo_get_last_status(&code, message);
  return {r, code};
}

// Turns round bytes 0-3, 4-7 and 8-11, which hold the size, the magic and the type byte: a size of
// 1000, E8 03 00 00, becomes 00 00 03 E8.
void reverse_words(std::vector<u8>& f) {
  for (int w = 0; w < 3; ++w) {
    std::swap(f[4 * w], f[4 * w + 3]);
    std::swap(f[4 * w + 1], f[4 * w + 2]);
  }
}

TEST(ObjectFile, HeaderChecks) {
  // The magic has two halves, bytes 4-5 and 6-7, and one intact half is enough: the file is
  // refused when both are changed.
  struct Case {
    const char* name;
    void (*edit)(std::vector<u8>&);
    u32 result;
  } cases[] = {
      {"valid", [](std::vector<u8>&) {}, 0},
      {"first magic half only", [](std::vector<u8>& f) { f[6] = f[7] = 0; }, 0},
      {"second magic half only", [](std::vector<u8>& f) { f[4] = 9; }, 0},
      {"stored big-endian", reverse_words, 0},
      {"no magic", [](std::vector<u8>& f) { f[4] = 9, f[6] = 0; }, 1},
      {"size word differs", [](std::vector<u8>& f) { f[0] ^= 1; }, 1},
      {"type not 0xF7", [](std::vector<u8>& f) { f[11] = 0xF6; }, 1},
      {"shorter than the header", [](std::vector<u8>& f) { f.resize(183); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<u8> file = sim::object_file(1000, "4.9.1.0");
    c.edit(file);
    const auto [r, code] = check(file);
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(code, c.result ? 263u : 0u);
  }
}

TEST(ObjectFile, ExactlyTheHeaderPasses) {
  EXPECT_EQ(check(sim::object_file(184, "4.9.1.0")).first, 0u);
}

TEST(ObjectFile, BigEndianSizeIsReadReversed) {
  std::vector<u8> file = sim::object_file(700, "4.9.1.0");
  reverse_words(file);
  EXPECT_EQ(check(file).first, 0u);
  file.push_back(0);  // the reversed size word no longer matches
  EXPECT_EQ(check(file).first, 1u);
}

}  // namespace
}  // namespace vexo::maintenance
