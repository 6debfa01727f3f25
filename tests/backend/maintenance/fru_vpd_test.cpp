// FRU VPD: two blocks over eleven properties, 127 bytes a property.
#include "backend/adapter/addressing.h"
#include "backend/maintenance/maintenance_fixture.h"

namespace vexo::test {
namespace {

std::string hex_of(const std::array<u8, 1280>& bytes, size_t from, size_t count) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string s;
  for (size_t i = from; i < from + count; ++i) s += {kDigits[bytes[i] >> 4], kDigits[bytes[i] & 15]};
  return s;
}

class FruVpdTest : public MaintenanceTest {};

TEST_F(FruVpdTest, ReadingTheFirstPropertyFillsAllElevenFromTwoBlocks) {
  start("sw3");
  auto& fru = mfw().fru;
  for (size_t i = 0; i < fru.size(); ++i) fru[i] = static_cast<u8>(i * 7 + 3);
  u32 r = 1;
  EXPECT_EQ(get("Stoneweaver0/FRUVPD/FRUVPDData0", &r), hex_of(fru, 0, 127));
  EXPECT_EQ(r, 0u);
  EXPECT_EQ(commands(19, 3), 2u);
  for (int k = 1; k < 8; ++k)
    EXPECT_EQ(cached("Stoneweaver0/FRUVPD", ("FRUVPDData" + std::to_string(k)).c_str()), hex_of(fru, 127 * k, 127));
  EXPECT_EQ(cached("Stoneweaver0/FRUVPD", "FRUVPDData8"), hex_of(fru, 1016, 8));
  EXPECT_EQ(cached("Stoneweaver0/FRUVPD", "FRUVPDData9"), hex_of(fru, 1024, 127));
  const std::string last = cached("Stoneweaver0/FRUVPD", "FRUVPDData10");
  EXPECT_EQ(last.size(), 255u);
  EXPECT_EQ(last, hex_of(fru, 1024 + 127, 128).substr(0, 255));
  // The others answer what the last read stored, without a command.
  sim->clear_journal();
  EXPECT_EQ(get("Stoneweaver0/FRUVPD/FRUVPDData3"), hex_of(fru, 381, 127));
  EXPECT_EQ(commands(19, 3), 0u);
}

TEST_F(FruVpdTest, AVirtualFunctionAnswersNotAvailable) {
  start("sw3");
  vm_flag = 1;
  u32 r = 0;
  get("Stoneweaver0/FRUVPD/FRUVPDData0", &r);
  vm_flag = 0;
  EXPECT_EQ(r, 1u);
  EXPECT_EQ(status().first, 256u);
}

}  // namespace
}  // namespace vexo::test
