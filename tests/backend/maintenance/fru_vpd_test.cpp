// FRU VPD: two blocks over eleven properties, 127 bytes a property.
#include "backend/adapter/addressing.h"
#include "backend/adapter/command.h"
#include "backend/maintenance/fru_vpd.h"
#include "backend/maintenance/maintenance_fixture.h"

namespace vexo::test {
namespace {

// Checks that VPD read in blocks lands in the right hex text properties, first for the FRU VPD and
// then for the VPD of one function. The tests that read data fill the simulated firmware with a
// byte pattern, trigger a read and compare the cached properties with hex_of over the same bytes,
// two digits a byte with the high half first. The function tests also check the requests in the
// simulator's journal, so they clear it just before a read whose requests they look at.
std::string hex_of(const std::array<u8, 1280>& bytes, size_t from, size_t count) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string s;
  for (size_t i = from; i < from + count; ++i) s += {kDigits[bytes[i] >> 4], kDigits[bytes[i] & 15]};
  return s;
}

class FruVpdTest : public MaintenanceTest {
 protected:
  // get_vpd_data on the VPD group of function (a path below Stoneweaver0),
  // at the function's own address with port given.
  u32 read_vpd(const std::string& function, u32 protocol, u16 selector, u8 port) {
    hm_node* group = node("Stoneweaver0/" + function);
    EXPECT_NE(group, nullptr);
    // EXPECT_NE does not end the helper, so this return keeps a missing group from being used
    // below.
    if (!group) return 99;
    const vexo::adapter::CommandAddress a = vexo::adapter::command_address(group);
    return get_vpd_data(a.function_index, a.domain, port, node("Stoneweaver0/" + function + "/VPD"), protocol,
                        selector);
  }
  // The first four bytes and the header version of each VPD request (1/91).
  std::vector<std::pair<std::array<u8, 4>, u8>> vpd_requests() const {
    std::vector<std::pair<std::array<u8, 4>, u8>> v;
    for (const auto* e : sim->commands())
      if (e->subsystem() == 1 && e->opcode() == 91)
        v.push_back({{e->payload[0], e->payload[1], e->payload[2], e->payload[3]}, e->version()});
    return v;
  }
};

TEST_F(FruVpdTest, ReadingTheFirstPropertyFillsAllElevenFromTwoBlocks) {
  start("sw3");
  auto& fru = mfw().fru;
  // 7 is odd, so 256 neighbouring bytes all differ and a text that starts a few bytes off shows:
  // the first three are 03, 0a and 11.
  for (size_t i = 0; i < fru.size(); ++i) fru[i] = static_cast<u8>(i * 7 + 3);
  u32 r = 1;
  EXPECT_EQ(get("Stoneweaver0/FRUVPD/FRUVPDData0", &r), hex_of(fru, 0, 127));
  EXPECT_EQ(r, 0u);
  EXPECT_EQ(commands(19, 3), 2u);
  for (int k = 1; k < 8; ++k)
    EXPECT_EQ(cached("Stoneweaver0/FRUVPD", ("FRUVPDData" + std::to_string(k)).c_str()), hex_of(fru, 127 * k, 127));
  // Properties 0 to 7 take 8 * 127 = 1016 bytes, so this one holds just the 8 left of the first
  // 1,024, and property 9 starts the second block.
  EXPECT_EQ(cached("Stoneweaver0/FRUVPD", "FRUVPDData8"), hex_of(fru, 1016, 8));
  EXPECT_EQ(cached("Stoneweaver0/FRUVPD", "FRUVPDData9"), hex_of(fru, 1024, 127));
  const std::string last = cached("Stoneweaver0/FRUVPD", "FRUVPDData10");
  // 128 bytes would be 256 digits; the text stops at 255, so the low digit of the last byte is
  // lost.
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
  // Put back before the checks, so that nothing after the read runs as a virtual function.
  vm_flag = 0;
  EXPECT_EQ(r, 1u);
  EXPECT_EQ(status().first, 256u);
}

// The function's own VPD: the selector as given (sw2 NIC functions: by
// port), the iSCSI flag, and the 1,024 bytes over VPDData0 to VPDData8.
TEST_F(FruVpdTest, FunctionVpdIsReadWithTheSelectorOfItsGeneration) {
  struct Case {
    const char* fixture;
    const char* function;
    u32 protocol;
    u16 selector;
    u8 port;
    // Bytes 0 and 1 are the selector, low byte first, so 0x0107 goes out as 07 01; byte 2 is 1 for
    // protocol 1 and 0 for protocol 2. The sw2-nic rows pass 9 but send 2, 3 and 0 for ports 0, 1
    // and 2, while sw2-iscsi keeps its 9.
    std::array<u8, 4> sent;
  } cases[] = {
      {"sw3", "NICPhysicalHBA0", 2, 0x0107, 0, {0x07, 0x01, 0, 0}},
      {"sw3", "iSCSIPhysicalHBA0", 1, 5, 1, {5, 0, 1, 0}},
      {"sw2-nic", "NICPhysicalHBA0", 2, 9, 0, {2, 0, 0, 0}},
      {"sw2-nic", "NICPhysicalHBA0", 2, 9, 1, {3, 0, 0, 0}},
      {"sw2-nic", "NICPhysicalHBA0", 2, 9, 2, {0, 0, 0, 0}},
      {"sw2-iscsi", "iSCSIPhysicalHBA0", 1, 9, 1, {9, 0, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fixture << " " << c.function << " protocol " << c.protocol << " port "
                                    << int{c.port});
    // Each case needs its own adapter within one test, so the last one is taken down by hand. On
    // the first pass nothing has been started yet, and TearDown must cope with that.
    AdapterTest::TearDown();
    start(c.fixture);
    for (size_t i = 0; i < kVpdDataBytes; ++i) fw().vpd[i] = static_cast<u8>(i * 5 + 1);
    sim->clear_journal();
    EXPECT_EQ(read_vpd(c.function, c.protocol, c.selector, c.port), 0u);
    const auto sent = vpd_requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, c.sent);
    EXPECT_EQ(sent[0].second, 0u);
    std::array<u8, 1280> vpd{};
    std::copy(std::begin(fw().vpd), std::end(fw().vpd), vpd.begin());
    const std::string group = std::string("Stoneweaver0/") + c.function + "/VPD";
    EXPECT_EQ(cached(group, "VPDData0"), hex_of(vpd, 0, 127));
    EXPECT_EQ(cached(group, "VPDData7"), hex_of(vpd, 889, 127));
    EXPECT_EQ(cached(group, "VPDData8"), hex_of(vpd, 1016, 8));
  }
}

TEST_F(FruVpdTest, VelkorAsksItsOwnCommandFirstAndAFailureIsReturned) {
  start("velkor");
  for (size_t i = 0; i < kVpdDataBytes; ++i) fw().vpd[i] = static_cast<u8>(255 - i);
  // Copied before vpd[0] is changed further down, so it still holds the old first byte, 255, for
  // the last text check.
  std::array<u8, 1280> vpd{};
  std::copy(std::begin(fw().vpd), std::end(fw().vpd), vpd.begin());
  sim->clear_journal();
  EXPECT_EQ(read_vpd("NICPhysicalHBA0", 2, 3, 0), 0u);
  auto sent = vpd_requests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].second, 1u);  // the version-1 form
  EXPECT_EQ(sent[0].first, (std::array<u8, 4>{0, 0, 0, 0}));
  EXPECT_EQ(cached("Stoneweaver0/NICPhysicalHBA0/VPD", "VPDData1"), hex_of(vpd, 127, 127));

  // Its own command refused: the plain one follows, with the selector.
  sim->fail_command(1, 91, 3, 0, 1);
  sim->clear_journal();
  EXPECT_EQ(read_vpd("NICPhysicalHBA0", 2, 3, 0), 0u);
  sent = vpd_requests();
  // The refused request is in the journal too, so the retry is the second entry.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].second, 0u);
  EXPECT_EQ(sent[1].first, (std::array<u8, 4>{3, 0, 0, 0}));

  // Both refused: the failure comes back and the texts stay.
  fw().vpd[0] = 0xAB;
  sim->fail_command(1, 91, 3, 0, 2);
  EXPECT_NE(read_vpd("NICPhysicalHBA0", 2, 3, 0), 0u);
  EXPECT_EQ(cached("Stoneweaver0/NICPhysicalHBA0/VPD", "VPDData0"), hex_of(vpd, 0, 127));
  EXPECT_EQ(get_vpd_data(0, 0, 0, nullptr, 2, 0), 1u);
}

}  // namespace
}  // namespace vexo::test
