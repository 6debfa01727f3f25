/*
 * Answers questions about the host by running its tools (uname, lspci, modinfo, ethtool) and
 * picking fields out of their text output. Tools get an argument vector, their output is cut into
 * line views, and the results go to the caller, to the PCI address table in vexo_glob or to the
 * driver flags defined here. Many failures are quiet: a tool that gives nothing usable often just
 * leaves the outputs as they were, so callers should set them beforehand. A delimiter-based field
 * parser and the log permission setup complete the set.
 */
#include "transport/os_variant.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "ground/checked_open.h"
#include "ground/host_root.h"
#include "host/safe_file.h"
#include "host/tool_runner.h"
#include "transport/backend_hooks.h"
#include "transport/glob.h"
#include "transport/os_tools.h"
#include "transport/pci_ids.h"

using vexo::host::host_path;
using vexo::host::kCaptureNone;
using vexo::host::kCaptureStderr;
using vexo::host::kCaptureStdout;
using vexo::host::run_tool;
using vexo::host::ToolResult;
using vexo::transport::interface_of;
using vexo::transport::joined;
using vexo::transport::lines_of;
using vexo::transport::run_logged;

namespace {

// Second blank-separated field of every line holding "bus-info".
std::vector<std::string> bus_addresses(std::string_view out) {
  // Owned strings, so the result does not depend on the tool output staying alive. From "bus-info:
  // 0000:04:00.1" it takes "0000:04:00.1".
  std::vector<std::string> found;
  for (std::string_view line : lines_of(out)) {
    if (line.find("bus-info") == std::string_view::npos) continue;
    const size_t blank = line.find(' ');
    if (blank == std::string_view::npos) continue;
    std::string_view field = line.substr(blank);
    while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
    field = field.substr(0, field.find(' '));
    if (!field.empty()) found.emplace_back(field);
  }
  return found;
}

struct KernelRelease {
  const char* text;
  i32 id;
};
constexpr KernelRelease kKernelReleases[] = {
    {"2.6.16.60-0.54.5", 5}, {"2.6.32.12-0.7.1.xs5", 9}, {"2.6.27.42-0.1", 9},     {"2.6.16.60-0.21", 7},
    {"2.6.32.12-0.7", 4},    {"2.6.16.60-0.81.1", 8},    {"2.6.16.60-0.85.1", 8},  {"2.6.18-164", 1},
    {"2.6.18-194", 2},       {"2.6.18-235", 6},          {"2.6.18-238", 6},        {"2.6.18-348", 12},
    {"2.6.32-71", 3},        {"2.6.32-125", 3},          {"2.6.32-131.0.5", 3},    {"2.6.32-131.0.15", 3},
    {"2.6.9-100", 11},       {"2.6.18-262", 10},         {"2.6.18-266", 10},       {"3.0.76-0", 13},
    {"2.6.18-371", 14},      {"3.0.13-0.27", 15},        {"2.6.39-400.206.0", 16}, {"3.8.13-58", 21},
    {"3.8.13-91", 22},       {"3.10.0+0", 18},           {"3.10.0", 17},           {"2.6.32-358", 19},
    {"3.12.28", 20},
};

}  // namespace

namespace vexo::transport {

// The views point into text, whose owner must outlive them. Empty lines in the middle are kept and
// a final newline adds none: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Arguments are not quoted, so one with a blank inside looks like two in the log; the tool itself
// receives the vector.
std::string joined(const std::vector<std::string>& argv) {
  std::string s;
  for (const std::string& a : argv) {
    if (!s.empty()) s += ' ';
    s += a;
  }
  return s;
}

ToolResult run_logged(const char* function, std::vector<std::string> argv, unsigned capture, int level) {
  // The log text must be built before argv is moved into run_tool.
  pdebug(kBackend, level, "%s:cmd = %s\n", function, joined(argv).c_str());
  return run_tool(std::move(argv), capture);
}

// The interface name of NIC function index, when it is a plain name.
const char* interface_of(u32 index) {
  // Indexes count from 1. The result points into vexo_glob.ifname, so it is not the caller's to
  // free and follows later changes of that slot.
  if (index < 1 || index > static_cast<u32>(kMaxFunctions)) return nullptr;
  const char* name = vexo_glob.ifname[index - 1];
  return vexo::host::plain_interface_name(name) ? name : nullptr;
}

}  // namespace vexo::transport

extern "C" {

u8 OPEN_ISCSI_DRIVER_LOADED = 0;
u8 VEXO_ISCSI_INBOX_DRIVER_LOADED = 0;
u8 VEXO_NIC_INBOX_DRIVER_LOADED = 0;

u32 VEXO_refresh_backend_client_iscsi_tgts(void) {
  // With either flag set the refresh is skipped; an unset hook is skipped too, and the result is 0
  // in all cases.
  if (OPEN_ISCSI_DRIVER_LOADED || VEXO_ISCSI_INBOX_DRIVER_LOADED) return 0;
  if (auto refresh = vexo::transport::backend_hooks().refresh_iscsi_targets) refresh();
  return 0;
}

// Defines a C-linkage function that accepts any arguments, ignores them and reports success. The
// list macro below applies it to each name it holds.
#define VEXO_DEFINE_EMPTY(name) \
  u32 name(...) { return 0; }
VEXO_HOST_EMPTY_OPERATIONS(VEXO_DEFINE_EMPTY)
#undef VEXO_DEFINE_EMPTY

i32 find_os_distribution(void) {
  const ToolResult r = run_tool({"uname", "-r"}, kCaptureStdout);
  if (r.wait_status < 0) {
    pdebug(kBackend, 5, "%s: %s not found\n", "find_os_distribution", "uname -r");
    return -1;
  }
  std::string release;
  // If there are several lines, the last one counts.
  for (std::string_view line : lines_of(r.out)) release = std::string(line);
  pdebug(kBackend, 5, "%s: str = %s\n", "find_os_distribution", release.c_str());
  if (release.empty()) return -1;
  for (const KernelRelease& k : kKernelReleases) {
    // The release needs only to contain the text: "3.10.0-123.el7.x86_64" matches "3.10.0" and
    // gives 17.
    if (release.find(k.text) != std::string::npos) return k.id;
  }
  return -1;
}

// Fills the table from slot 0 and returns the number of slots used; slots past that keep their
// earlier contents. The order follows the vendor and device lists, not the bus.
u32 VEXO_get_all_iscsi_devices(void) {
  u32 count = 0;
  for (u16 vendor : vexo::pci::kVendorIds) {
    for (const vexo::pci::DeviceId& d : vexo::pci::device_ids()) {
      if (!d.iscsi_scan) continue;
      char ids[16];
      std::snprintf(ids, sizeof ids, "%x:%x", vendor, d.id);
      // The -D option makes lspci print the PCI domain on every line, so the first field has the
      // form 0000:04:00.0.
      std::vector<std::string> argv = {"lspci", "-D", "-d", ids};
      pdebug(kBackend, 6, "%s: cmd = %s\n", "VEXO_get_all_iscsi_devices", joined(argv).c_str());
      const ToolResult r = run_tool(std::move(argv), kCaptureStdout);
      // A failed query drops this ID pair alone; the scan goes on with the next.
      if (r.exit_code() != 0) continue;
      for (std::string_view line : lines_of(r.out)) {
        const std::string_view address = line.substr(0, line.find(' '));
        // Once kMaxFunctions slots are filled, further devices are passed over, which keeps the
        // write below inside the table.
        if (address.empty() || count >= static_cast<u32>(kMaxFunctions)) continue;
        char* slot = vexo_glob.iscsi_pci_address[count++];
        std::memset(slot, 0, sizeof vexo_glob.iscsi_pci_address[0]);
        std::memcpy(slot, address.data(), std::min<size_t>(address.size(), 15));
      }
    }
  }
  return count;
}

// Sets the flag unless some line holds both "supported:" and "external". No output at all, as when
// modinfo fails, therefore sets it too, and nothing here clears it again.
void VEXO_get_nic_driver_type(void) {
  const ToolResult r = run_tool({"modinfo", "sw2net"}, kCaptureStdout);
  for (std::string_view line : lines_of(r.out)) {
    if (line.find("supported:") != std::string_view::npos && line.find("external") != std::string_view::npos) return;
  }
  VEXO_NIC_INBOX_DRIVER_LOADED = 1;
}

// The return value is 0 whether or not an address was found, so success shows only in the outputs.
// bus and function must each have room for 256 characters. If several lines carry an address, the
// last that parses stays.
u32 VEXO_backend_client_nic_bdf(u32 index, char* bus, char* function, u32* domain) {
  const char* name = interface_of(index);
  if (!name || !bus || !function || !domain) return 0;
  const ToolResult r = run_logged("VEXO_backend_client_nic_bdf", {"ethtool", "-i", name}, kCaptureStdout);
  for (const std::string& text : bus_addresses(r.out)) {
    const auto a = vexo::pci::parse_address(text);
    if (!a) continue;
    // An address without a domain part leaves *domain untouched.
    if (a->has_domain) *domain = a->domain;
    std::snprintf(bus, 256, "0x%lx", static_cast<unsigned long>(a->bus));
    std::snprintf(function, 256, "0x%lx", static_cast<unsigned long>(a->function));
  }
  return 0;
}

u32 VEXO_config_log_dir_permissions(void) {
  vexo::host::prepare_folder("/var/opt/quorix/vexo/logs/", 0644);
  // The log through a descriptor: the open log's own, else the file opened
  // without following a link planted at its name.
  if (vexo_log_fp) {
    ::fchmod(fileno(vexo_log_fp), 0644);
  } else {
    const std::string log = host_path("/tmp/vexo2d.log");
    const int fd = vexo::host::open_checked(log.c_str(), O_RDONLY, 0);
    // A log that cannot be opened keeps its permissions, and the caller still gets 0.
    if (fd >= 0) {
      ::fchmod(fd, 0644);
      ::close(fd);
    }
  }
  return 0;
}

// Returns the n-th field, counted from 1, as a new block that the caller releases with vexo_dfree,
// or null. A line without any delimiter gives null even for n = 1.
char* vexo_parse(const char* line, i32 n, const char* delimiters) {
  if (!line || !delimiters || n < 1) return nullptr;
  const std::string_view text(line);
  const std::string_view delims(delimiters);
  size_t delimiter_count = 0;
  for (char c : text) delimiter_count += delims.find(c) != std::string_view::npos ? 1 : 0;
  // A quick upper bound: d delimiters make at most d + 1 fields. Runs of delimiters can leave
  // fewer, which the loop below finds out.
  if (delimiter_count == 0 || static_cast<size_t>(n) > delimiter_count + 1) return nullptr;
  // Field 1 ends at the first delimiter, even when empty; later fields are the
  // non-empty runs between delimiters.
  size_t start = 0;
  size_t end = text.find_first_of(delims);
  for (i32 field = 1; field < n; ++field) {
    // Skips the whole run of delimiters. In "a,,b" field 2 is "b", and asking for field 3 passes
    // the bound above but ends here with null.
    start = text.find_first_not_of(delims, end);
    if (start == std::string_view::npos) return nullptr;
    end = text.find_first_of(delims, start);
  }
  std::string_view value = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
  // Drops one newline, so the last field of a line read from a file comes out clean.
  if (!value.empty() && value.back() == '\n') value.remove_suffix(1);
  char* copy = reinterpret_cast<char*>(vexo_dmalloc(static_cast<u32>(value.size() + 1)));
  if (!copy) return nullptr;
  std::memcpy(copy, value.data(), value.size());
  copy[value.size()] = '\0';
  return copy;
}

// Picks the part after the last slash by asking for field slashes + 1: "/a/b.bin" has 2 slashes,
// and its third field, after the empty first and "a", is "b.bin". Without a slash vexo_parse gives
// null and the result is 1. At most 255 characters of the path are read, and name needs room for
// 256.
u32 get_flash_name(const char* path, char* name) {
  if (!path || !name) return 1;
  const std::string p(path, strnlen(path, 255));
  const i32 slashes = static_cast<i32>(std::count(p.begin(), p.end(), '/'));
  char* field = vexo_parse(p.c_str(), slashes + 1, "/");
  if (!field) return 1;
  const bool ok = field[0] != '\0';
  // Copied out before the block is freed; an empty field leaves name unchanged and returns 1.
  if (ok) std::snprintf(name, 256, "%s", field);
  vexo_dfree(field);
  return ok ? 0 : 1;
}

}  // extern "C"
