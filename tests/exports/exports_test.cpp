// The shared library exports exactly the names of exports.txt: nothing
// internal leaks, nothing of the interface is missing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

#include "support/run_program.h"

namespace {

using vexo::test::build_dir;
using vexo::test::source_dir;

std::set<std::string> interface_names() {
  std::set<std::string> names;
  std::ifstream in(source_dir() + "/exports.txt");
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] != '#') names.insert(line);
  }
  return names;
}

std::set<std::string> exported_names(const std::string& lib) {
  std::set<std::string> names;
  std::string cmd = "/usr/bin/nm -D --defined-only --format=posix '" + lib + "'";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return names;
  char line[1024];
  while (fgets(line, sizeof line, p)) {
    std::string s(line);
    std::string name = s.substr(0, s.find(' '));
    if (name.find('@') != std::string::npos) name = name.substr(0, name.find('@'));
    if (!name.empty()) names.insert(name);
  }
  pclose(p);
  return names;
}

}  // namespace

TEST(SharedLibrary, ExportsExactlyTheInterface) {
  const std::string lib = build_dir() + "/libvexo.so";
  ASSERT_TRUE(std::ifstream(lib).good()) << lib;
  const auto wanted = interface_names();
  const auto have = exported_names(lib);
  ASSERT_FALSE(wanted.empty());
  for (const auto& n : wanted) EXPECT_TRUE(have.count(n)) << "not exported: " << n;
  for (const auto& n : have) {
    // Symbols the linker and the C++ runtime always add.
    if (n == "_init" || n == "_fini" || n.rfind("__", 0) == 0 || n == "_edata" || n == "_end") continue;
    EXPECT_TRUE(wanted.count(n)) << "exported but not part of the interface: " << n;
  }
}
