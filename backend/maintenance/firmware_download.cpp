/*
 * Flashes a firmware image onto a network interface through the operating system. The interface is
 * brought up if needed, then the image is copied into /lib/firmware under a name built from the
 * process id. If ethtool's help mentions "ethtool -f" that tool does the flashing; otherwise the
 * copy's name is written to the interface's flash_fw file. Scope guards remove the copy and put
 * back the system settings changed for the flash, and success ends in a notice that may ask for a
 * reboot.
 */
#include "backend/maintenance/firmware_download.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "ground/host_root.h"
#include "host/tool_runner.h"
#include "transport/os_tools.h"
#include "transport/os_variant.h"

using vexo::host::host_path;
using vexo::host::kCaptureNone;
using vexo::host::kCaptureStderr;
using vexo::host::kCaptureStdout;
using vexo::host::run_tool;
using vexo::host::ToolResult;
using vexo::transport::interface_of;
using vexo::transport::lines_of;
using vexo::transport::run_logged;

namespace {

// Runs `f` when the scope ends, on every path.
template <typename F>
class ScopeExit {
 public:
  explicit ScopeExit(F f) : f_(std::move(f)) {}
  ~ScopeExit() {
    if (armed_) f_();
  }
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;
  void dismiss() { armed_ = false; }

 private:
  F f_;
  bool armed_ = true;
};

bool read_text(const std::string& path, std::string& out) {
  FILE* f = std::fopen(path.c_str(), "re");
  if (!f) return false;
  char buf[4096];
  size_t n;
  out.clear();
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  std::fclose(f);
  return true;
}

// The file must already exist, since nothing here creates or truncates it. The text goes out in a
// single write, as sysfs attributes expect, and a short write counts as failure. The descriptor is
// closed whatever the write returned.
bool write_text(const std::string& path, std::string_view text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  return ::close(fd) == 0 && ok;
}

// Copies `from` into a new file `to` (mode 0644, never through a link).
bool copy_file(const char* from, const std::string& to) {
  const int in = ::open(from, O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  ::unlink(to.c_str());
  // With O_EXCL the open succeeds only if it creates the file itself, so anything that reappears
  // under the name after the unlink makes the copy fail.
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  bool ok = out >= 0;
  char buf[65536];
  while (ok) {
    const ssize_t n = ::read(in, buf, sizeof buf);
    if (n == 0) break;
    // A read error gives a negative count, which ends the loop before it could be used as a size.
    // A partial file stays behind; the caller's guard removes it.
    ok = n > 0 && ::write(out, buf, static_cast<size_t>(n)) == n;
  }
  ::close(in);
  if (out >= 0 && ::close(out) != 0) ok = false;
  return ok;
}

// Sets a refusal of the flash and returns its code.
u32 refuse(vexo::Status s) {
  vexo::set_status(s);
  return vexo::status_code(s);
}

// The flash has already succeeded here, so the result is 0 on every path and the status only
// carries a notice. Types other than 4 are told to reboot without comparing versions.
u32 completion_notice(hm_node* controller, u32 sw_type) {
  if (sw_type != 4) {
    vexo::set_status(vexo::Status::FirmwareUpdatedReboot);
    return 0;
  }
  char active[256] = {};
  char on_flash[256] = {};
  const u32 a = internal_get_property(controller, "ActiveFirmwareVersion", active);
  const u32 b = internal_get_property(controller, "FirmwareVersionOnFlash", on_flash);
  if (a != 0 || b != 0) {
    pdebug(kBackend, 3, "Flash Succeeded but failed to get the Firmware Versions and status = %d\n", a | b);
    vexo::set_status(vexo::Status::FirmwareVersionsUnread);
  }
  if (strcasecmp(active, on_flash) != 0) vexo::set_status(vexo::Status::FirmwareUpdatedReboot);
  return 0;
}

// The file name a flash goes by in /lib/firmware: the library's own, so no
// file of the user's choosing there is replaced.
std::string own_firmware_name() { return "vexo-flash-" + std::to_string(::getpid()) + ".img"; }

}  // namespace

extern "C" {

u32 VEXO_firmware_download(hm_node* controller_group, u32 index, u32 sw_type, const char* path) {
  constexpr const char* kFn = "VEXO_firmware_download";
  if (!path || !controller_group) return 1;
  const char* name = interface_of(index);
  if (!name) {
    pdebug(kBackend, 3, "%s: There is no such interface to bring up.\n", kFn);
    return 1;
  }
  const std::string ifname(name);
  bool brought_up = false;
  const ToolResult state = run_tool({"ifconfig", ifname}, kCaptureStdout);
  if (state.out.find("UP") == std::string::npos) {
    if (run_tool({"ifconfig", ifname, "up"}, kCaptureNone).exit_code() != 0) {
      pdebug(kBackend, 3, "%s: There is no such interface to bring up.\n", kFn);
      return 1;
    }
    // Remembers that this call raised the interface, so that one which was already up is not taken
    // down afterwards.
    brought_up = true;
  }
  auto take_down = [&] {
    if (brought_up) run_tool({"ifconfig", ifname, "down"}, kCaptureNone);
  };
  const ToolResult help = run_tool({"ethtool", "-h"}, kCaptureStdout | kCaptureStderr);
  // Both output streams are searched, so it does not matter which one the help text is printed to.
  const bool ethtool_method = (help.out + help.err).find("ethtool -f") != std::string::npos;

  char flash_name[256] = {};
  // The name taken from the caller's path is only checked, rejecting "." and ".."; the copy goes
  // by the library's own name.
  auto name_ok = [&] {
    return get_flash_name(path, flash_name) == 0 && std::strcmp(flash_name, ".") != 0 &&
           std::strcmp(flash_name, "..") != 0;
  };
  const std::string own = own_firmware_name();
  const std::string firmware_copy = host_path("/lib/firmware/") + own;
  auto remove_copy = [&] { ::unlink(firmware_copy.c_str()); };

  if (!ethtool_method) {
    const std::string flash_fw = host_path("/sys/class/net/") + ifname + "/flash_fw";
    // Checked before anything is copied or changed, so an interface without this file leaves
    // nothing to undo.
    if (::access(flash_fw.c_str(), F_OK) != 0) {
      return vexo::fail(vexo::Status::FirmwareUpgradeFailed);
    }
    if (!name_ok()) {
      pdebug(kBackend, 3, "%s: Failed to get the name of the flash file\n", kFn);
      return 1;
    }
    bool written = false;
    {
      const std::string timeout = host_path("/sys/class/firmware/timeout");
      std::string saved;
      const bool have_saved = read_text(timeout, saved);
      // Gives the kernel's firmware loader 360 seconds. The result is ignored, so the flash goes
      // on even where the timeout cannot be set; the old value is restored only if it could be
      // read.
      write_text(timeout, "360");
      ScopeExit restore([&] {
        if (have_saved) write_text(timeout, saved);
      });
      // Guards run in reverse order: the copy is removed first, then the timeout is restored, both
      // before the result is examined.
      ScopeExit remove(remove_copy);
      pdebug(kBackend, 5, "%s:cmd = copy %s to %s\n", kFn, path, firmware_copy.c_str());
      // The driver is given the bare file name, as the kernel looks firmware up by name under
      // /lib/firmware. A failed copy skips the write, so no flash is started.
      written = copy_file(path, firmware_copy) && write_text(flash_fw, own);
    }
    if (!written) {
      return vexo::fail(vexo::Status::FirmwareUpgradeFailed);
    }
    take_down();
    return completion_notice(controller_group, sw_type);
  }

  if (!name_ok()) {
    pdebug(kBackend, 3, "%s:Failed to get the name of the flash file\n", kFn);
    return 1;
  }
  // Set up before the copy so that a partial file is removed too, and kept until the function
  // returns because ethtool needs the file while it runs.
  ScopeExit remove(remove_copy);
  pdebug(kBackend, 5, "%s:cmd = copy %s to %s\n", kFn, path, firmware_copy.c_str());
  if (!copy_file(path, firmware_copy)) {
    return vexo::fail(vexo::Status::FirmwareUpgradeFailed);
  }
  ToolResult flash;
  {
    const bool enforcing = run_tool({"getenforce"}, kCaptureStdout).out.find("Enforcing") != std::string::npos;
    if (enforcing) run_tool({"setenforce", "0"}, kCaptureNone);
    // The inner block limits the permissive SELinux mode to the ethtool run. A system that was not
    // enforcing to begin with is left alone.
    ScopeExit restore([enforcing] {
      if (enforcing) run_tool({"setenforce", "1"}, kCaptureNone);
    });
    flash = run_logged(kFn, {"ethtool", "-f", ifname, own}, kCaptureStderr);
  }
  const int code = flash.exit_code();
  pdebug(kBackend, 5, "%s:status = %d ret_status = %d\n", kFn, flash.wait_status, code);
  // Exit code 255 is let through because its cause is read from the error text below; any other
  // failure ends here.
  if (flash.wait_status != 0 && code != 255) {
    return vexo::fail(vexo::Status::FirmwareUpgradeFailed);
  }
  take_down();
  if (code == 255) {
    const std::vector<std::string_view> lines = lines_of(flash.err);
    if (!lines.empty()) {
      const std::string first(lines.front());
      pdebug(kBackend, 6, "%s:buf = %s\n", kFn, first.c_str());
      // The first error line tells the refusals apart by the system's error texts: a busy
      // resource, a missing key and a rejected key each get their own status, and other text is a
      // general failure.
      if (first.find("Resource temporarily unavailable") != std::string::npos) {
        return refuse(vexo::Status::FirmwareDownloadTwice);
      }
      if (first.find("Required key not available") != std::string::npos) {
        return refuse(vexo::Status::FlashSignatureMissing);
      }
      if (first.find("Key was rejected by service") != std::string::npos) {
        return refuse(vexo::Status::FlashSignatureInvalid);
      }
      return vexo::fail(vexo::Status::FirmwareUpgradeFailed);
    }
  }
  return completion_notice(controller_group, sw_type);
}

}  // extern "C"
