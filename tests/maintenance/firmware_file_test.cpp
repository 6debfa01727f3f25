// Reading firmware files named by the client.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "backend/maintenance/firmware_file.h"
#include "sim/maintenance/image_builder.h"
#include "support/test_root.h"

namespace vexo::maintenance {
namespace {

// Loads small files through load_firmware_file and checks both the result code and the bytes left
// in the buffer. A bare name is found in the fallback folder below the test root just when the
// caller allows it.
TEST(FirmwareFile, GivenPathThenTheFallbackFolderWhereAllowed) {
  vexo::test::TestRoot root;
  // mkdir makes one level at a time, so each parent has to come before its child.
  for (const char* d : {"/opt", "/opt/Quorix", "/opt/Quorix/Marrowlink"}) ::mkdir(root.path(d).c_str(), 0755);
  const std::vector<u8> bytes = {1, 2, 3, 4, 5};
  ASSERT_TRUE(sim::write_file(root.path("/opt/Quorix/Marrowlink/fw.ufi"), bytes));
  ASSERT_TRUE(sim::write_file(root.path("/given.ufi"), std::vector<u8>{9}));

  OwnedBuffer b;
  EXPECT_EQ(load_firmware_file(root.path("/given.ufi").c_str(), Fallback::No, b), FileResult::Loaded);
  EXPECT_EQ(std::vector<u8>(b.bytes().begin(), b.bytes().end()), std::vector<u8>{9});
  EXPECT_EQ(load_firmware_file("fw.ufi", Fallback::No, b), FileResult::CannotOpen);
  EXPECT_EQ(load_firmware_file("fw.ufi", Fallback::Yes, b), FileResult::Loaded);
  EXPECT_EQ(std::vector<u8>(b.bytes().begin(), b.bytes().end()), bytes);
  // A name the fallback path cannot hold is refused, not cut to one that exists.
  const std::string long_name = "fw.ufi" + std::string(240, '/');
  EXPECT_EQ(load_firmware_file(long_name.c_str(), Fallback::Yes, b), FileResult::CannotOpen);
}

TEST(FirmwareFile, OnlyRegularFilesAreRead) {
  vexo::test::TestRoot root;
  ASSERT_EQ(::mkfifo(root.path("/fifo").c_str(), 0600), 0);
  OwnedBuffer b;
  // A plain blocking open for reading would hang here, as nobody has the FIFO open for writing.
  EXPECT_EQ(load_firmware_file(root.path("/fifo").c_str(), Fallback::No, b), FileResult::CannotOpen);
  EXPECT_EQ(load_firmware_file(root.dir().c_str(), Fallback::No, b), FileResult::CannotOpen);
  // Joined to the fallback folder, an empty name would denote the folder itself.
  EXPECT_EQ(load_firmware_file("", Fallback::Yes, b), FileResult::CannotOpen);
  ASSERT_TRUE(sim::write_file(root.path("/empty"), std::vector<u8>{}));
  // An empty file counts as loaded, so callers must check the size themselves.
  EXPECT_EQ(load_firmware_file(root.path("/empty").c_str(), Fallback::No, b), FileResult::Loaded);
  EXPECT_EQ(b.size(), 0u);
}

}  // namespace
}  // namespace vexo::maintenance
