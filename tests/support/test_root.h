// A fresh, private host root for one test: a folder below the test's working
// directory (the build tree), with the host's fixed folders made inside it.
// Never the machine's own /tmp, /scratch or /etc.
#pragma once

#include <string>

namespace vexo::test {

class TestRoot {
 public:
  TestRoot();
  ~TestRoot();
  TestRoot(const TestRoot&) = delete;
  TestRoot& operator=(const TestRoot&) = delete;

  const std::string& dir() const { return dir_; }
  // dir() + fixed, e.g. path("/tmp/vexo2d.log").
  std::string path(const std::string& fixed) const { return dir_ + fixed; }
  // Whole content of a file below the root ("" when missing).
  std::string read(const std::string& fixed) const;
  void write(const std::string& fixed, const std::string& content) const;
  bool exists(const std::string& fixed) const;

 private:
  std::string dir_;
};

}  // namespace vexo::test
