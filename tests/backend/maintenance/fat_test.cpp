// Failure-analysis data: validity, retrieval in 64,000-byte requests, the
// first four bytes dropped, clearing, and Velkor's data from its object store.
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "backend/maintenance/fat.h"
#include "backend/maintenance/maintenance_fixture.h"

namespace vexo::test {
namespace {

// Runs retrieval and clearing of the failure-analysis data and compares the output file with what
// the simulator holds. On sw3 the data are mfw().fat, read by firmware commands; on Velkor they
// are an object in flash().objects, or come from a reader installed in its place. The two routes
// write differently: the first drops four bytes, while Velkor appends the whole object to a file
// that already exists.
class FatTest : public MaintenanceTest {
 protected:
  // Having no data also returns 0, so a caller must look at status() or the file to tell it from a
  // real retrieval.
  u32 retrieve() { return act("Stoneweaver0/FATData/RetrieveFATData", {out.c_str()}); }
  std::vector<u32> request_lengths() {
    std::vector<u32> v;
    for (const auto* e : sim->commands())
      if (e->subsystem() == 1 && e->opcode() == 68) v.push_back(e->request_length());
    return v;
  }
  std::string out = file("fat.bin");
};

TEST_F(FatTest, DataAreReadInTwoRequestsAndWrittenWithoutTheirFirstFourBytes) {
  start("sw3");
  auto& fat = mfw().fat;
  // One byte over 64,000 forces a second data request, which carries that single byte.
  fat.resize(64001);
  // The pattern's period of 251 does not divide 64,000: byte 64,000 is 246, not 0, so a second
  // request that read from the start again would show.
  for (size_t i = 0; i < fat.size(); ++i) fat[i] = static_cast<u8>(i % 251);
  EXPECT_EQ(get("Stoneweaver0/FATData/FATDataValid"), "Yes");
  // The validity read above has sent requests of its own, which must not be counted.
  sim->clear_journal();
  ASSERT_EQ(retrieve(), 0u);
  // Validity, size, then 64,000 and 1 bytes, each with the 20-byte head.
  EXPECT_EQ(request_lengths(), (std::vector<u32>{20, 20, 64020, 21}));
  EXPECT_EQ(bytes(out), std::vector<u8>(fat.begin() + 4, fat.end()));
}

TEST_F(FatTest, NoDataSucceedsWithStatus77AndNoFile) {
  start("sw3");
  EXPECT_EQ(get("Stoneweaver0/FATData/FATDataValid"), "No");
  EXPECT_EQ(retrieve(), 0u);
  EXPECT_EQ(status().first, 77u);
  EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(FatTest, DataShorterThanTheirHeadGiveAnEmptyFile) {
  start("sw3");
  // Three bytes are fewer than the four to drop, and an unsigned 3 - 4 would wrap to a huge
  // length.
  mfw().fat = {1, 2, 3};
  ASSERT_EQ(retrieve(), 0u);
  EXPECT_TRUE(std::filesystem::exists(out));
  EXPECT_EQ(std::filesystem::file_size(out), 0u);
}

TEST_F(FatTest, AnOutputLinkIsRefusedAndClearEmptiesTheData) {
  start("sw3");
  mfw().fat.assign(100, 7);
  const std::string target = file("target");
  { std::ofstream(target) << "keep"; }
  ASSERT_EQ(::symlink(target.c_str(), out.c_str()), 0);
  EXPECT_EQ(retrieve(), 1u);
  EXPECT_EQ(status().first, 66u);
  // The target still has the four bytes of "keep", so the link was neither followed nor its target
  // truncated.
  EXPECT_EQ(std::filesystem::file_size(target), 4u);
  ASSERT_EQ(act("Stoneweaver0/FATData/ClearFATData"), 0u);
  EXPECT_TRUE(mfw().fat.empty());
  EXPECT_EQ(get("Stoneweaver0/FATData/FATDataValid"), "No");
}

// Velkor keeps the data as the object "/dbg/dump.bin" of its object store.
TEST_F(FatTest, VelkorReadsTheDumpObjectFromTheObjectStore) {
  start("velkor");
  EXPECT_EQ(get("Stoneweaver0/FATData/FATDataValid"), "No");
  EXPECT_EQ(retrieve(), 0u);
  EXPECT_EQ(status().first, 77u);
  EXPECT_FALSE(std::filesystem::exists(out));

  std::vector<u8>& dump = flash().objects[kDumpObject];
  dump.resize(40000);  // two read requests
  for (size_t i = 0; i < dump.size(); ++i) dump[i] = static_cast<u8>(i % 253);
  EXPECT_EQ(get("Stoneweaver0/FATData/FATDataValid"), "Yes");
  { std::ofstream(out) << std::string(50000, 'o'); }  // an older file: it stays, the object follows
  // The expected file is the 50,000 old bytes and then the full object, with no bytes dropped at
  // its head.
  std::vector<u8> want(50000 + dump.size(), 'o');
  std::copy(dump.begin(), dump.end(), want.begin() + 50000);
  ASSERT_EQ(retrieve(), 0u);
  EXPECT_EQ(bytes(out), want);
  // A second retrieval appends a second copy.
  want.insert(want.end(), dump.begin(), dump.end());
  ASSERT_EQ(retrieve(), 0u);
  EXPECT_EQ(bytes(out), want);
  EXPECT_TRUE(mfw().fat.empty() && mfw().fat_requests == 0);  // no FAT command on Velkor
}

TEST_F(FatTest, VelkorReadFailuresAndAnOutputLink) {
  start("velkor");
  flash().objects[kDumpObject].assign(100, 9);
  // The fault has to cover both the validity read and the retrieval, so it is lifted only after
  // the two.
  sim->fail_command(1, 171, 3, 0);
  u32 result = 0;
  get("Stoneweaver0/FATData/FATDataValid", &result);
  EXPECT_NE(result, 0u);  // the sizing request failed
  EXPECT_NE(retrieve(), 0u);
  // Without this, the retrieval below could fail from the fault and say nothing about the link.
  sim->clear_faults();
  const std::string target = file("target");
  { std::ofstream(target) << "keep"; }
  ASSERT_EQ(::symlink(target.c_str(), out.c_str()), 0);
  EXPECT_EQ(retrieve(), 1u);
  EXPECT_EQ(std::filesystem::file_size(target), 4u);
}

TEST_F(FatTest, AnInstalledReaderTakesThePlaceOfTheObjectStore) {
  start("velkor");
  std::vector<std::string> asked;
  // The first callback reports an object's size, the second writes the object to the given path.
  // Both capture a local by reference, so they must not be called once this test has ended.
  const vexo::maintenance::VelkorObjectReader reader{
      [&](hm_node*, const char* object, u32& size) {
        asked.push_back(object);
        size = 10;
        return 0u;
      },
      [&](hm_node*, const char* object, const char* path) {
        asked.push_back(object);
        std::ofstream(path, std::ios::app) << "object";
        return 0u;
      }};
  vexo::maintenance::set_velkor_object_reader(&reader);
  EXPECT_EQ(retrieve(), 0u);
  EXPECT_EQ(retrieve(), 0u);
  vexo::maintenance::set_velkor_object_reader(nullptr);
  // Two retrievals append the six bytes of "object" each. The reported size of 10 does not limit
  // or pad the file.
  EXPECT_EQ(bytes(out).size(), 12u);
  EXPECT_EQ(asked.front(), "/dbg/dump.bin");
  // Back to the object store, which holds nothing.
  EXPECT_EQ(retrieve(), 0u);
  EXPECT_EQ(status().first, 77u);
}

}  // namespace
}  // namespace vexo::test
