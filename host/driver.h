// Driver seam: every open, fcntl, ioctl and close on the adapter drivers'
// device nodes goes through driver(). The default calls the C library; the
// simulated adapter installs its own implementation in-process. Internal only:
// nothing of it is exported.
#pragma once

namespace vexo::host {

class Driver {
 public:
  virtual ~Driver() = default;
  // Each returns what the C library call returns, with errno set on failure.
  virtual int open(const char* path, int flags) = 0;
  virtual int fcntl(int fd, int command, int argument) = 0;
  virtual int ioctl(int fd, unsigned long request, void* argument) = 0;
  virtual int close(int fd) = 0;
};

Driver& driver();
// Installs a driver; nullptr puts the C library back.
void set_driver(Driver* d);

}  // namespace vexo::host
