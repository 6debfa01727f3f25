// The installed library: `cmake --install` into a folder of the build tree,
// then a C program built against it with pkg-config and with the CMake
// package, and the shared library loaded with dlopen.
//
// The programs never call VEXO_init: the installed library has no host-root
// seam, so a started library would work on this machine's /tmp and /scratch.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/run_program.h"

namespace fs = std::filesystem;
using vexo::test::build_dir;
using vexo::test::source_dir;
using vexo::test::Outcome;
using vexo::test::run_program;

namespace {

// The test programs are built the way this test was: sanitized ones need the
// sanitizer runtime in the program too.
#if defined(__SANITIZE_ADDRESS__)
const std::string kSanitize = "-fsanitize=address,undefined";
#else
const std::string kSanitize;
#endif

const char* kProgram = R"(#include <vexo.h>
#include <stdio.h>

int main(void) {
  uint32_t code = 1;
  char message[VEXO_MESSAGE_LEN];
  uint32_t tag = 0;
  hm_param_info info;
  /* Without a tree every lookup fails cleanly and leaves status 0. */
  if (VEXO_get_node_tag(0, "VEXODebugLevel", &tag, NODE_PROPERTY) != 1) return 10;
  if (VEXO_get_last_status(&code, message) != 0 || code != 0) return 11;
  if (VEXO_exit() != 0) return 12;
  if (sizeof info.params[0].name != VEXO_NAME_LEN) return 13;
  printf("linked, %d live allocations\n", vexo_counter);
  return 0;
}
)";

class Installed : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "install.XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    dir_ = fs::absolute(tmpl).string();
    prefix_ = dir_ + "/usr";
    Outcome o = run_program({"/usr/bin/cmake", "--install", build_dir(), "--prefix", prefix_});
    ASSERT_EQ(o.exit_code, 0) << o.out << o.err;
    std::ofstream(dir_ + "/main.c") << kProgram;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs a shell line in dir_ (the test's own words, no outside input).
  Outcome shell(const std::string& line, const std::vector<std::string>& env = {}) {
    return run_program({"/bin/sh", "-c", "cd '" + dir_ + "' && " + line}, "", env);
  }
  std::string lib() const { return prefix_ + "/lib"; }

  std::string dir_;
  std::string prefix_;
};

TEST_F(Installed, LibraryHeaderAndPackageFilesAreInPlace) {
  for (const char* f : {"/lib/libvexo.so", "/lib/libvexo.so.1", "/lib/libvexo.so.1.0.99", "/include/vexo.h",
                        "/lib/pkgconfig/vexo.pc", "/lib/cmake/vexo/vexoConfig.cmake",
                        "/lib/cmake/vexo/vexoConfigVersion.cmake", "/lib/cmake/vexo/vexoTargets.cmake"}) {
    EXPECT_TRUE(fs::exists(prefix_ + f)) << f;
  }
  EXPECT_EQ(fs::read_symlink(lib() + "/libvexo.so"), "libvexo.so.1");
  EXPECT_EQ(fs::read_symlink(lib() + "/libvexo.so.1"), "libvexo.so.1.0.99");
  Outcome o = run_program({"/usr/bin/readelf", "-d", lib() + "/libvexo.so.1.0.99"});
  EXPECT_NE(o.out.find("Library soname: [libvexo.so.1]"), std::string::npos) << o.out;
}

TEST_F(Installed, CProgramBuildsWithPkgConfigAndRuns) {
  Outcome built =
      shell("cc -std=c11 -Wall -Wextra -Werror " + kSanitize + " main.c $(pkg-config --cflags --libs vexo) -o main",
            {"PKG_CONFIG_PATH=" + lib() + "/pkgconfig"});
  ASSERT_EQ(built.exit_code, 0) << built.out << built.err;
  Outcome needed = run_program({"/usr/bin/readelf", "-d", dir_ + "/main"});
  EXPECT_NE(needed.out.find("Shared library: [libvexo.so.1]"), std::string::npos) << needed.out;
  Outcome ran = run_program({dir_ + "/main"}, "", {"LD_LIBRARY_PATH=" + lib()});
  EXPECT_EQ(ran.exit_code, 0) << ran.err;
  EXPECT_EQ(ran.out.rfind("linked, ", 0), 0u) << ran.out;
}

TEST_F(Installed, CMakePackageGivesTheImportedTarget) {
  std::ofstream(dir_ + "/CMakeLists.txt") << "cmake_minimum_required(VERSION 3.20)\n"
                                             "project(consumer C)\n"
                                             "find_package(vexo 1.0 REQUIRED CONFIG)\n"
                                             "add_executable(consumer main.c)\n"
                                             "target_link_libraries(consumer PRIVATE vexo::vexo)\n";
  Outcome built = shell("cmake -S . -B build -DCMAKE_PREFIX_PATH='" + prefix_ + "' -DCMAKE_C_FLAGS='" + kSanitize +
                        "' >/dev/null && cmake --build build");
  ASSERT_EQ(built.exit_code, 0) << built.out << built.err;
  Outcome ran = run_program({dir_ + "/build/consumer"});
  EXPECT_EQ(ran.exit_code, 0) << ran.err;
  EXPECT_EQ(ran.out.rfind("linked, ", 0), 0u) << ran.out;
}

// The command-line client is installed beside the library.
TEST_F(Installed, ClientRunsFromTheInstalledTree) {
  Outcome o = run_program({prefix_ + "/bin/vexocli", "--help"});
  EXPECT_EQ(o.exit_code, 0) << o.err;
  EXPECT_EQ(o.out.rfind("usage: vexocli", 0), 0u) << o.out;
}

// The C block of the README's section on using the library from C builds
// against the installed tree with pkg-config (built, not run: it starts the
// library, which would work on this machine's /tmp).
TEST_F(Installed, ReadmeExampleBuildsWithPkgConfig) {
  std::ifstream in(source_dir() + "/README.md");
  const std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t section = readme.find("\n## Using the library from C");
  const size_t start = readme.find("```c\n", section);
  const size_t end = readme.find("```\n", start + 5);
  ASSERT_TRUE(section != std::string::npos && start != std::string::npos && end != std::string::npos)
      << "the README has no C example";
  const std::string example = readme.substr(start + 5, end - start - 5);
  std::ofstream(dir_ + "/example.c") << example;
  Outcome built =
      shell("cc -std=c11 -Wall -Wextra -Werror " + kSanitize + " example.c $(pkg-config --cflags --libs vexo) -o example",
            {"PKG_CONFIG_PATH=" + lib() + "/pkgconfig"});
  EXPECT_EQ(built.exit_code, 0) << example << built.out << built.err;
}

TEST_F(Installed, EveryInterfaceNameResolvesWithDlopen) {
  void* handle = dlopen((lib() + "/libvexo.so.1").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_TRUE(handle) << dlerror();
  std::ifstream names(source_dir() + "/exports.txt");
  int count = 0;
  for (std::string name; std::getline(names, name);) {
    if (name.empty() || name[0] == '#') continue;
    ++count;
    EXPECT_TRUE(dlsym(handle, name.c_str())) << "does not resolve: " << name;
  }
  EXPECT_GT(count, 0);
  dlclose(handle);
}

}  // namespace
