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

// Drives FirmwareFile::load against files on disk and checks both the FileResult and the bytes it
// leaves. The first test shows the lookup, the path as given and then the fallback folder where
// Fallback::Yes allows it; the second shows which kinds of file are refused. One object serves
// several loads, so a new load has to replace the bytes of the one before.
TEST(FirmwareFile, GivenPathThenTheFallbackFolderWhereAllowed) {
  vexo::test::TestRoot root;
  for (const char* d : {"/opt", "/opt/Quorix", "/opt/Quorix/Marrowlink"}) ::mkdir(root.path(d).c_str(), 0755);
  const std::vector<u8> bytes = {1, 2, 3, 4, 5};
  ASSERT_TRUE(sim::write_file(root.path("/opt/Quorix/Marrowlink/fw.ufi"), bytes));
  ASSERT_TRUE(sim::write_file(root.path("/given.ufi"), std::vector<u8>{9}));

  FirmwareFile b;
  EXPECT_EQ(b.load(root.path("/given.ufi").c_str(), Fallback::No), FileResult::Loaded);
  EXPECT_EQ(std::vector<u8>(b.bytes().begin(), b.bytes().end()), std::vector<u8>{9});
  EXPECT_EQ(b.load("fw.ufi", Fallback::No), FileResult::CannotOpen);
  EXPECT_EQ(b.load("fw.ufi", Fallback::Yes), FileResult::Loaded);
  EXPECT_EQ(std::vector<u8>(b.bytes().begin(), b.bytes().end()), bytes);
  // A name the fallback path cannot hold is refused, not cut to one that exists.
  const std::string long_name = "fw.ufi" + std::string(240, '/');
  // The folder's 23 characters, 246 of the name and the NUL make 270, over the 260 bytes of the
  // fallback path.
  EXPECT_EQ(b.load(long_name.c_str(), Fallback::Yes), FileResult::CannotOpen);
}

TEST(FirmwareFile, OnlyRegularFilesAreRead) {
  vexo::test::TestRoot root;
  ASSERT_EQ(::mkfifo(root.path("/fifo").c_str(), 0600), 0);
  FirmwareFile b;
  // Opening a FIFO for reading normally blocks until a writer comes, so a load that simply opened
  // it would hang here.
  EXPECT_EQ(b.load(root.path("/fifo").c_str(), Fallback::No), FileResult::CannotOpen);
  EXPECT_EQ(b.load(root.dir().c_str(), Fallback::No), FileResult::CannotOpen);
  EXPECT_EQ(b.load("", Fallback::Yes), FileResult::CannotOpen);
  ASSERT_TRUE(sim::write_file(root.path("/empty"), std::vector<u8>{}));
  EXPECT_EQ(b.load(root.path("/empty").c_str(), Fallback::No), FileResult::Loaded);
  EXPECT_EQ(b.bytes().size(), 0u);
}

}  // namespace
}  // namespace vexo::maintenance
