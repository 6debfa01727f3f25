/*
 * Keeps one process-wide prefix without trailing slashes and joins it by plain concatenation.
 */
#include "ground/host_root.h"

namespace vexo::host {
namespace {
std::string& root_storage() {
  static std::string r;
  return r;
}
}  // namespace

void set_root(std::string_view root) {
  std::string& r = root_storage();
  r.assign(root);
  while (r.size() > 1 && r.back() == '/') r.pop_back();
  // The loop stops at one character, so "///" arrives here as "/".
  if (r == "/") r.clear();
}

const std::string& root() { return root_storage(); }

std::string host_path(std::string_view fixed) {
  std::string p = root_storage();
  p.append(fixed);
  return p;
}

}  // namespace vexo::host
