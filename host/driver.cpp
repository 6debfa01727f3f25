#include "host/driver.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace vexo::host {
namespace {

// Device nodes are opened close-on-exec: no tool or child of the host process
// inherits them.
class LibcDriver final : public Driver {
 public:
  int open(const char* path, int flags) override { return ::open(path, flags | O_CLOEXEC); }
  int fcntl(int fd, int command, int argument) override { return ::fcntl(fd, command, argument); }
  int ioctl(int fd, unsigned long request, void* argument) override { return ::ioctl(fd, request, argument); }
  int close(int fd) override { return ::close(fd); }
};

LibcDriver libc_driver;
Driver* current = &libc_driver;

}  // namespace

Driver& driver() { return *current; }
void set_driver(Driver* d) { current = d ? d : &libc_driver; }

}  // namespace vexo::host
