/*
 * Gives a test its own host root: the constructor makes a unique directory below the working
 * directory and points the host layer at it, and the destructor resets that root and deletes the
 * tree.
 */
#include "support/test_root.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "ground/host_root.h"

namespace fs = std::filesystem;

namespace vexo::test {

TestRoot::TestRoot() {
  std::string tmpl = (fs::current_path() / "hostroot.XXXXXX").string();
  // mkdtemp replaces the X's in place, so `tmpl` then holds the real name.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  dir_ = tmpl;
  for (const char* sub : {"/tmp", "/etc/vmware", "/vmfs/devices/char/vmkdriver"}) fs::create_directories(dir_ + sub);
  vexo::host::set_root(dir_);
}

TestRoot::~TestRoot() {
  vexo::host::set_root("");
  std::error_code ec;
  // Setting VEXO_KEEP_ROOTS, even to nothing, keeps the tree; `ec` stops a failed removal from
  // throwing out of the destructor.
  if (!std::getenv("VEXO_KEEP_ROOTS")) fs::remove_all(dir_, ec);
}

std::string TestRoot::read(const std::string& fixed) const {
  std::ifstream in(path(fixed), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void TestRoot::write(const std::string& fixed, const std::string& content) const {
  fs::create_directories(fs::path(path(fixed)).parent_path());
  std::ofstream(path(fixed), std::ios::binary) << content;
}

bool TestRoot::exists(const std::string& fixed) const { return fs::exists(path(fixed)); }

}  // namespace vexo::test
