// What another local user or a crash can leave at the fixed paths the start-up
// and the log level touch: nothing there is followed, blocks, or gets a mode
// or content meant for the library's own files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "adapter_fixture.h"

namespace vexo::test {
namespace {

constexpr const char kLevelFile[] = "/scratch/Quorix/libvexo.conf";

mode_t mode_of(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

bool is_regular(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

struct Shape {
  const char* what;
  void (*plant)(const TestRoot& root, const std::string& at);
};

// The victim is a file of this user elsewhere, mode 0640, "precious".
void plant_victim(const TestRoot& root) {
  root.write("/victim", "precious");
  chmod(root.path("/victim").c_str(), 0640);
}

const Shape kShapes[] = {
    {"link to a file",
     [](const TestRoot& r, const std::string& at) {
       plant_victim(r);
       ASSERT_EQ(symlink(r.path("/victim").c_str(), r.path(at).c_str()), 0);
     }},
    {"dangling link",
     [](const TestRoot& r, const std::string& at) {
       ASSERT_EQ(symlink(r.path("/made_by_link").c_str(), r.path(at).c_str()), 0);
     }},
    {"link to a folder",
     [](const TestRoot& r, const std::string& at) {
       ASSERT_EQ(mkdir(r.path("/victim_dir").c_str(), 0750), 0);
       ASSERT_EQ(symlink(r.path("/victim_dir").c_str(), r.path(at).c_str()), 0);
     }},
    {"FIFO", [](const TestRoot& r, const std::string& at) { ASSERT_EQ(mkfifo(r.path(at).c_str(), 0666), 0); }},
    {"folder", [](const TestRoot& r, const std::string& at) { ASSERT_EQ(mkdir(r.path(at).c_str(), 0777), 0); }},
    {"another user's file",
     [](const TestRoot& r, const std::string& at) {
       r.write(at, "Stoneweaver,iSCSIPhysicalHBA,LogicalHBA");
       ASSERT_EQ(chown(r.path(at).c_str(), 4242, 4242), 0);
       chmod(r.path(at).c_str(), 0666);
     }},
};

void expect_untouched(const TestRoot& r) {
  if (r.exists("/victim")) {
    EXPECT_EQ(r.read("/victim"), "precious");
    EXPECT_EQ(mode_of(r.path("/victim")), 0640u);
  }
  if (r.exists("/victim_dir")) {
    EXPECT_EQ(mode_of(r.path("/victim_dir")), 0750u);
  }
  EXPECT_FALSE(r.exists("/made_by_link"));
}

using HostileFiles = AdapterTest;

// Start-up and a level change over each shape at the log-level file: it ends
// as the library's own regular file, 0644, holding the level.
TEST_F(HostileFiles, LogLevelFileIsReplacedNeverFollowed) {
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.what);
    root.write("/scratch/Quorix/.keep", "");
    unlink(root.path(kLevelFile).c_str());
    rmdir(root.path(kLevelFile).c_str());
    shape.plant(root, kLevelFile);
    load("none");
    ASSERT_EQ(VEXO_init(), 0u);
    EXPECT_EQ(set("VEXODebugLevel", "3"), 0u);
    EXPECT_EQ(get("VEXODebugLevel"), "3");
    VEXO_exit();
    vexo_debug_level = 0;
    expect_untouched(root);
    if (std::string(shape.what) != "folder") {  // a folder cannot be renamed over
      EXPECT_TRUE(is_regular(root.path(kLevelFile)));
      EXPECT_EQ(mode_of(root.path(kLevelFile)), 0644u);
      EXPECT_NE(root.read(kLevelFile).find("VEXOLogLevel 3"), std::string::npos);
    }
    unlink(root.path("/victim").c_str());
    rmdir(root.path("/victim_dir").c_str());
  }
}

// The saved iSCSI files: only a regular file of this user is re-moded (0600
// for all three) or deleted as corrupted; any other shape is left as it is.
TEST_F(HostileFiles, SavedFilesOfAnotherShapeAreLeftAlone) {
  for (const char* saved :
       {"/scratch/Quorix/savetgt.txt", "/scratch/Quorix/savestp.txt", "/scratch/Quorix/intr_logopts.txt"}) {
    for (const Shape& shape : kShapes) {
      SCOPED_TRACE(std::string(saved) + ": " + shape.what);
      root.write("/scratch/Quorix/.keep", "");
      shape.plant(root, saved);
      struct stat before {};
      ASSERT_EQ(lstat(root.path(saved).c_str(), &before), 0);
      load("none");
      ASSERT_EQ(VEXO_init(), 0u);
      VEXO_exit();
      expect_untouched(root);
      struct stat after {};
      ASSERT_EQ(lstat(root.path(saved).c_str(), &after), 0) << "removed";
      EXPECT_EQ(after.st_mode, before.st_mode);
      EXPECT_EQ(after.st_ino, before.st_ino);
      unlink(root.path(saved).c_str());
      rmdir(root.path(saved).c_str());
      unlink(root.path("/victim").c_str());
      rmdir(root.path("/victim_dir").c_str());
    }
  }
}

TEST_F(HostileFiles, AllThreeSavedFilesGetOwnerOnlyMode) {
  for (const char* saved :
       {"/scratch/Quorix/savetgt.txt", "/scratch/Quorix/savestp.txt", "/scratch/Quorix/intr_logopts.txt"}) {
    root.write(saved, "");
    chmod(root.path(saved).c_str(), 0666);
  }
  start("none");
  for (const char* saved :
       {"/scratch/Quorix/savetgt.txt", "/scratch/Quorix/savestp.txt", "/scratch/Quorix/intr_logopts.txt"})
    EXPECT_EQ(mode_of(root.path(saved)), 0600u) << saved;
}

// A link in place of the library's folder is left alone, and so is its target.
TEST_F(HostileFiles, ALinkedFolderIsNotReModed) {
  ASSERT_EQ(mkdir(root.path("/victim_dir").c_str(), 0750), 0);
  ASSERT_EQ(mkdir(root.path("/scratch").c_str(), 0755), 0);
  ASSERT_EQ(symlink(root.path("/victim_dir").c_str(), root.path("/scratch/Quorix").c_str()), 0);
  load("none");
  ASSERT_EQ(VEXO_init(), 0u);
  VEXO_exit();
  EXPECT_EQ(mode_of(root.path("/victim_dir")), 0750u);
  struct stat st {};
  ASSERT_EQ(lstat(root.path("/scratch/Quorix").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

}  // namespace
}  // namespace vexo::test
