#include "transport/device_nodes.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "ground/host_root.h"
#include "host/driver.h"
#include "host/tool_runner.h"
#include "transport/backend_hooks.h"
#include "transport/glob.h"
#include "transport/pci_ids.h"
#include "transport/pci_text.h"

namespace vexo::transport {
namespace {

u32 listed = 0;

// The record of a PCI configuration read, mapped below 4 GiB: the driver takes
// the data address as 32 bits.
class Low32Record {
 public:
  explicit Low32Record(size_t size) : size_(size) {
#ifdef MAP_32BIT
    constexpr int kLow = MAP_32BIT;
#else
    constexpr int kLow = 0;
#endif
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | kLow, -1, 0);
    if (p == MAP_FAILED) return;
    if (reinterpret_cast<uintptr_t>(p) + size > (uintptr_t{1} << 32)) {
      ::munmap(p, size);
      return;
    }
    data_ = static_cast<u8*>(p);
  }
  ~Low32Record() {
    if (data_) ::munmap(data_, size_);
  }
  Low32Record(const Low32Record&) = delete;
  Low32Record& operator=(const Low32Record&) = delete;
  u8* data() const { return data_; }
  pci_conf_params* params() const { return reinterpret_cast<pci_conf_params*>(data_); }
  u8* pci_data() const { return data_ + kPciConfDataOffset; }

 private:
  size_t size_;
  u8* data_ = nullptr;
};

// Closes the NIC node when a NIC-node request ends, whatever its path.
struct NicNodeCloser {
  ~NicNodeCloser() { release_nic_node(); }
};

void close_slots(i32* table, i32 n) {
  for (i32 i = 0; i < n; ++i) {
    if (table[i] != -1) {
      host::driver().close(table[i]);
      table[i] = -1;
    }
  }
}

void fill_location(u32 index, u8& bus, u8& device, u8& function) {
  const nic_bdf& b = vexo_glob.nic_pci_bdf[index - 1];
  bus = b.bus;
  device = b.device;
  function = b.function;
}

// Field 2 of `text` split at '"': the text between the first pair of quotes
// (to the end when there is only one); empty when there is no quote.
std::string_view quoted_value(std::string_view text) {
  const size_t open = text.find('"');
  if (open == std::string_view::npos) return {};
  std::string_view rest = text.substr(open + 1);
  rest = rest.substr(0, rest.find('"'));
  if (!rest.empty() && rest.back() == '\n') rest.remove_suffix(1);
  return rest;
}

// The interface name of an esx.conf line: the value after the first "=" up to
// the next one, taken between its quotes.
std::string_view line_value(std::string_view line) {
  size_t eq = line.find('=');
  if (eq == std::string_view::npos) return {};
  std::string_view rest = line.substr(eq + 1);
  while (!rest.empty() && rest.front() == '=') rest.remove_prefix(1);
  return quoted_value(rest.substr(0, rest.find('=')));
}

constexpr size_t kInterfaceKeyMax = 24;
constexpr std::string_view kVmkname = "/vmkname";

// The esx.conf key of a NIC function, "%03d:%02d.%d/vmkname" of its bus,
// device and function numbers.
std::string_view interface_key(const nic_bdf& b, char (&out)[kInterfaceKeyMax]) {
  size_t n = 0;
  auto digits = [&](unsigned v, unsigned width) {
    char d[3];
    unsigned len = 0;
    do {
      d[len++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0);
    while (len < width) d[len++] = '0';
    while (len > 0) out[n++] = d[--len];
  };
  digits(b.bus, 3);
  out[n++] = ':';
  digits(b.device, 2);
  out[n++] = '.';
  digits(b.function, 1);
  std::memcpy(out + n, kVmkname.data(), kVmkname.size());
  return {out, n + kVmkname.size()};
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The interface names of NIC functions from esx.conf: a function's name is
// that of the first line holding its key. A key is "<3 digits>:<digits>.<digits>
// /vmkname"; a line contains a function's key exactly where one of its
// "/vmkname" ends such a run, so each "/vmkname" of a line names at most one
// key. The keys asked for are kept by their bus, device and function, and a
// key of the file counts only in the form interface_key writes for them.
class InterfaceNames {
 public:
  // Asks for the name of the function at b.
  void want(const nic_bdf& b) {
    const u32 key = packed(b.bus, b.device, b.function);
    for (u32 i = slot_of(key);; i = (i + 1) & kMask) {
      if (!slots_[i].used) {
        slots_[i] = {true, false, key, {}};
        return;
      }
      if (slots_[i].key == key) return;
    }
  }
  void read(std::string_view text) {
    for (size_t pos = 0; pos < text.size();) {
      const size_t end = std::min(text.find('\n', pos), text.size());
      add_line(text.substr(pos, end - pos));
      pos = end + 1;
    }
  }
  std::string_view name_of(const nic_bdf& b) const {
    const Slot* s = slot(packed(b.bus, b.device, b.function));
    return s ? s->name : std::string_view{};
  }

 private:
  // Room for every function the tables hold, kept at most half full.
  static constexpr u32 kSlots = 2 * kMaxFunctions;
  static_assert((kSlots & (kSlots - 1)) == 0);
  static constexpr u32 kMask = kSlots - 1;
  struct Slot {
    bool used;
    bool found;
    u32 key;
    std::string_view name;
  };
  static u32 packed(u32 bus, u32 device, u32 function) { return bus << 16 | device << 8 | function; }
  static u32 slot_of(u32 key) { return (key * 2654435761u) >> 16 & kMask; }
  const Slot* slot(u32 key) const {
    for (u32 i = slot_of(key);; i = (i + 1) & kMask) {
      if (!slots_[i].used) return nullptr;
      if (slots_[i].key == key) return &slots_[i];
    }
  }

  static bool number_of(std::string_view digits, u32& value) {
    if (digits.empty() || digits.size() > 3) return false;
    value = 0;
    for (char c : digits) value = value * 10 + static_cast<u32>(c - '0');
    return true;
  }

  void add_line(std::string_view line) {
    for (size_t at = line.find(kVmkname); at != std::string_view::npos; at = line.find(kVmkname, at + 1)) {
      size_t i = at;
      while (i > 0 && is_digit(line[i - 1])) --i;  // function
      if (i == at || i == 0 || line[i - 1] != '.') continue;
      const size_t function_at = i;
      const size_t dot = --i;
      while (i > 0 && is_digit(line[i - 1])) --i;  // device
      if (i == dot || i < 4 || line[i - 1] != ':') continue;
      const size_t bus = i - 4;
      if (!is_digit(line[bus]) || !is_digit(line[bus + 1]) || !is_digit(line[bus + 2])) continue;
      u32 b = 0, d = 0, f = 0;
      if (!number_of(line.substr(bus, 3), b) || !number_of(line.substr(i, dot - i), d) ||
          !number_of(line.substr(function_at, at - function_at), f) || b > 255 || d > 255 || f > 255)
        continue;
      Slot* s = const_cast<Slot*>(slot(packed(b, d, f)));
      if (!s || s->found) continue;
      const nic_bdf place{static_cast<u8>(b), static_cast<u8>(d), static_cast<u8>(f), {}};
      char canonical[kInterfaceKeyMax];
      if (interface_key(place, canonical) != line.substr(bus, at + kVmkname.size() - bus)) continue;
      s->found = true;
      s->name = line_value(line);
    }
  }
  Slot slots_[kSlots] = {};
};

// The whole of a file, read in as few calls as its size allows; false when it
// cannot be opened or read.
bool read_whole(const std::string& path, std::string& text) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  text.clear();
  if (::fstat(fd, &st) == 0 && st.st_size > 0) text.reserve(static_cast<size_t>(st.st_size) + 1);
  char chunk[4096];
  bool ok = true;
  for (;;) {
    // Straight into the string while it has room, through the chunk past it.
    const size_t room = text.capacity() - text.size();
    const size_t at = text.size();
    ssize_t n;
    if (room > 1) {
      text.resize(at + room - 1);
      n = ::read(fd, text.data() + at, room - 1);
      text.resize(at + (n > 0 ? static_cast<size_t>(n) : 0));
    } else {
      n = ::read(fd, chunk, sizeof chunk);
      if (n > 0) text.append(chunk, static_cast<size_t>(n));
    }
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
  }
  ::close(fd);
  return ok;
}

// Runs a NIC-node request for a listed NIC function with the rebuild check in
// front: 0 the request was made (result in *result), 1 it was not.
u32 nic_request(unsigned long request, void* argument, int* result) {
  if (rebuild_check() != 0) return 1;
  *result = host::driver().ioctl(vexo_glob.nic_oshandle[0], request, argument);
  return 0;
}

// Request 4 or 7 for a listed NIC function: 0 when it was made (the driver's
// result in r, the node open until the caller closes it), 1 when not.
u32 char_info_request(u32 index, unsigned long request, char_info& info, int& r) {
  if (!valid_nic_index(index)) return 1;
  std::memset(&info, 0, sizeof info);
  fill_location(index, info.bus, info.device, info.function);
  return nic_request(request, &info, &r);
}

// Request 6 on NIC slot `slot` (1 = nic_oshandle slot 0): the driver's result,
// -1 without a record or slot.
int chip_info_request(u32 slot, chip_info* info) {
  if (!info || slot < 1 || slot > static_cast<u32>(kMaxFunctions)) return -1;
  return host::driver().ioctl(vexo_glob.nic_oshandle[slot - 1], kReqChipInfo, info);
}

}  // namespace

u32 nic_functions_listed() { return listed; }
bool valid_nic_index(u32 index) { return index >= 1 && index <= listed; }
bool valid_iscsi_index(u32 index) {
  return index >= 1 && index <= static_cast<u32>(kMaxFunctions) && vexo_glob.iscsi_oshandle[index - 1] != -1;
}

}  // namespace vexo::transport

using namespace vexo::transport;
using vexo::host::driver;
using vexo::host::host_path;

extern "C" {

i32 os_get_port_instances(i32* table, i32 n) {
  if (!table || n < 1) return 0;
  close_slots(table, n);
  i32 count = 0;
  for (i32 i = 0; i < n && i < kIscsiNodes; ++i) {
    const std::string path = host_path(std::string(kIscsiNodePrefix) + std::to_string(i));
    const int fd = driver().open(path.substr(0, 255).c_str(), O_RDWR);
    if (fd < 0) continue;
    const int flags = driver().fcntl(fd, F_GETFD, 0);
    if (flags >= 0) driver().fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    table[count++] = fd;
  }
  pdebug(kBackend, 6, "%s:valid_hba = %d\n", __func__, count);
  return count;
}

void os_put_port_instances(i32* table, i32 n) {
  if (table) close_slots(table, n);
}

void os_put_nic_port_instances(i32* table, i32 n) {
  if (table) close_slots(table, n);
}

i32 os_get_nic_port_instances(i32* table, i32 n) {
  if (!table || n < 1) return 0;
  close_slots(table, n);
  listed = 0;
  const std::string path = host_path(kNicNode);
  const int fd = driver().open(path.c_str(), O_RDWR);
  if (fd < 0) {
    pdebug(kBackend, 3, "could not open device node %s\n", path.c_str());
    return 0;
  }
  table[0] = fd;
  const i32 count = static_cast<i32>(enumerate_sw_nics(0));
  if (count == 0) return 0;
  if (VEXO_get_interface_names(count, 0) == 0) {
    driver().close(fd);
    table[0] = -1;
    listed = 0;
    return 0;
  }
  pdebug(kBackend, 6, "%s:valid_hba = %d\n", __func__, count);
  return count;
}

u32 ioctl_get_chipinfo(u32 slot, chip_info* info) {
  const int r = chip_info_request(slot, info);
  return r < 0 ? 1 : static_cast<u32>(r);
}

constexpr u8 kMaxPciDevice = 31;
constexpr u8 kMaxPciFunction = 7;

u32 enumerate_sw_nics(u32 first) {
  chip_info info;
  std::memset(&info, 0, sizeof info);
  listed = 0;
  const int raw = chip_info_request(1, &info);
  if (raw < 0) pdebug(kBackend, 3, "%s: ioctl_get_chipinfo failed\n", __func__);
  const u32 r = raw < 0 ? 1 : static_cast<u32>(raw);
  if (r != 0) {
    pdebug(kBackend, 3, "%s: ioctl_get_chipinfo failed with status = %d\n", __func__, r);
    return 0;
  }
  // The driver's counts are clamped to what the record and the tables hold,
  // and a place no PCI function can have (device above 31, function above 7)
  // is refused.
  u32 index = first;
  const u32 entries = std::min<u32>(info.entry_count, 8);
  for (u32 k = 0; k < entries; ++k) {
    const chip_info_entry& e = info.entries[k];
    if (e.device > kMaxPciDevice) {
      pdebug(kBackend, 3, "%s: entry %u at device %u refused\n", __func__, k, e.device);
      continue;
    }
    const u32 functions = std::min<u32>(e.function_count, 8);
    for (u32 f = 0; f < functions && index < static_cast<u32>(kMaxFunctions); ++f) {
      if (e.functions[f] > kMaxPciFunction) {
        pdebug(kBackend, 3, "%s: function %u of %02x:%02x refused\n", __func__, e.functions[f], e.bus, e.device);
        continue;
      }
      nic_bdf& b = vexo_glob.nic_pci_bdf[index];
      b.bus = e.bus;
      b.device = e.device;
      b.function = e.functions[f];
      ++index;
    }
  }
  listed = index;
  return index;
}

i32 VEXO_get_interface_names(i32 count, i32 first) {
  std::memset(vexo_glob.ifname, 0, sizeof vexo_glob.ifname);
  count = std::min(count, kMaxFunctions);
  first = std::max(first, 0);
  // The file is read and indexed once for all functions.
  std::string text;
  if (!read_whole(host_path(kEsxConf), text)) {
    pdebug(kBackend, 3, "%s:Failed to open /etc/vmware/esx.conf\n", __func__);
    return 0;
  }
  InterfaceNames names;
  for (i32 e = first; e < count; ++e) names.want(vexo_glob.nic_pci_bdf[e]);
  names.read(text);
  for (i32 e = first; e < count; ++e) {
    const nic_bdf& b = vexo_glob.nic_pci_bdf[e];
    const std::string_view name = names.name_of(b);
    if (!name.empty()) std::memcpy(vexo_glob.ifname[e], name.data(), std::min<size_t>(name.size(), 9));
    pdebug(kBackend, 6, "%s:ifname = %s bus = 0x%x dev = 0x%x fun = 0x%x and i = %d\n", __func__, vexo_glob.ifname[e],
           b.bus, b.device, b.function, e);
  }
  return count;
}

u32 ioctl_get_mtu(u32 index, u8 output[kDinfoBytes]) {
  char_info info;
  int r = 0;
  if (!output || char_info_request(index, kReqDriverInfo, info, r) != 0) return 1;
  NicNodeCloser closer;
  // Any non-zero driver result is a failure: nothing was copied.
  if (r != 0) return 1;
  std::memcpy(output, info.dinfo, kDinfoBytes);
  return 0;
}

u32 ioctl_get_virt_f_info(u32 index, u8 output[kDinfoBytes], u32* count) {
  char_info info;
  int r = 0;
  if (!output || !count || char_info_request(index, kReqVfTable, info, r) != 0) return 1;
  NicNodeCloser closer;
  if (r != 0) {
    pdebug(kBackend, 3, "status = %d Unable to process command\n", r);
    return 1;
  }
  std::memcpy(output, info.dinfo, kDinfoBytes);
  pdebug(kBackend, 6, "%s:char_info.dinfo.vf_table.number_vfs = %d\n", __func__, info.dinfo[kDinfoNumberVfs]);
  *count = info.dinfo[kDinfoNumberVfs];
  return 0;
}

namespace {

// Request 8 for a listed NIC function into a record below 4 GiB of `size`
// bytes; the configuration bytes land at pci_data.
u32 read_pci_conf(u32 index, u32 offset, u32 length, const Low32Record& record) {
  pci_conf_params* p = record.params();
  fill_location(index, p->bus, p->device, p->function);
  p->offset = offset;
  p->data_length = length;
  p->pci_data = static_cast<u32>(reinterpret_cast<uintptr_t>(record.pci_data()));
  const u8* d = record.pci_data();
  pdebug(kBackend, 6, "\n Before sending ioctl, offset = %d,data_length = %d, pci_conf_params.pci_data = %d,%d,%d\n",
         p->offset, p->data_length, d[0], d[1], d[2]);
  int r = 0;
  if (nic_request(kReqPciConf, p, &r) != 0) return 1;
  NicNodeCloser closer;
  if (r != 0) {
    pdebug(kBackend, 3, "status = %d Unable to process command\n", r);
    return 1;
  }
  return 0;
}

constexpr u32 kPciConfRecord = 1039;
constexpr u32 kPciConfRoom = kPciConfRecord - kPciConfDataOffset;  // 979 bytes

}  // namespace

u32 ioctl_velkor_read_pci_conf(u32 index, u32 /*domain*/, u32 /*port*/, u32* value) {
  if (!value || !valid_nic_index(index)) return 1;
  Low32Record record(kPciConfRecord);
  if (!record.data()) return 1;
  if (read_pci_conf(index, 0xA4, 4, record) != 0) return 1;
  const pci_conf_params* p = record.params();
  pdebug(kBackend, 6, "After sending ioctl in response, offset = %d,data_length = %d\n", p->offset, p->data_length);
  std::memcpy(value, record.pci_data(), 4);
  return 0;
}

u32 VEXO_get_velkor_pci_data(u32 index, u32 offset, u32 length, char text[600]) {
  if (!text || !valid_nic_index(index) || length > kPciConfRoom) return 1;
  Low32Record record(kPciConfRecord);
  if (!record.data()) {
    pdebug(kBackend, 3, "%s: memory allocation failed\n", __func__);
    return 1;
  }
  if (read_pci_conf(index, offset, length, record) != 0) return 1;
  const u8* d = record.pci_data();
  const pci_conf_params* p = record.params();
  pdebug(kBackend, 6, "\n After sending ioctl, offset = %d,data_length = %d, pci_conf_params.pci_data = %d,%d,%d\n",
         p->offset, p->data_length, d[0], d[1], d[2]);
  const std::string out = vexo::transport::pci_bytes_text({d, std::min<u32>(length, 256)});
  std::memcpy(text, out.c_str(), out.size() + 1);
  return 0;
}

u32 ioctl_get_vmhba_name(u32 index, char buffer[32]) {
  if (!buffer || !valid_iscsi_index(index)) return 1;
  const int r = driver().ioctl(vexo_glob.iscsi_oshandle[index - 1], kReqVmhbaName, buffer);
  if (r != 0) {
    pdebug(kBackend, 3, "%s:ioctl failed with status = %d\n", __func__, r);
    return 1;
  }
  buffer[31] = '\0';
  return 0;
}

u32 get_the_protocol(i32 controller) {
  if (controller < 0 || controller >= kMaxControllers) return kPathNone;
  const u8 mask = vexo_glob.protocol_mask[controller];
  if (mask & 1) return kPathIscsi;
  if (mask & 2) return kPathNic;
  if (mask & 4) return kPathFcoe;
  return kPathNone;
}

u32 VEXO_check_valid_interface(const char* name) {
  if (!name) return 1;
  auto invalid = [] {
    pdebug(kBackend, 5, "%s:Given Interface name is not valid or not PF.\n", "VEXO_check_valid_interface");
    return 1u;
  };
  if (!vexo::host::plain_interface_name(name)) return invalid();
  const vexo::host::ToolResult info = vexo::host::run_tool({"ethtool", "-i", name}, vexo::host::kCaptureStdout);
  if (info.wait_status < 0) {
    pdebug(kBackend, 3, "%s:Failed to Open file\n", __func__);
    return 1;
  }
  std::string bus_address;
  std::string_view out = info.out;
  for (size_t pos = 0; pos < out.size();) {
    const size_t end = std::min(out.find('\n', pos), out.size());
    const std::string_view line = out.substr(pos, end - pos);
    pos = end + 1;
    if (line.find("bus-info") == std::string_view::npos) continue;
    const size_t blank = line.find(' ');
    if (blank == std::string_view::npos) continue;
    std::string_view field = line.substr(blank + 1);
    while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
    bus_address = std::string(field.substr(0, field.find(' ')));
    break;
  }
  if (!vexo::pci::parse_address(bus_address)) return invalid();
  const vexo::host::ToolResult conf =
      vexo::host::run_tool({"lspci", "-s", bus_address, "-x"}, vexo::host::kCaptureStdout);
  std::string_view cs = conf.out;
  for (size_t pos = 0; pos < cs.size();) {
    const size_t end = std::min(cs.find('\n', pos), cs.size());
    const std::string_view line = cs.substr(pos, end - pos);
    pos = end + 1;
    if (line.substr(0, 3) != "00:") continue;
    for (u16 vendor : vexo::pci::kVendorIds) {
      char pair[8];
      std::snprintf(pair, sizeof pair, "%02x %02x", vendor & 0xff, vendor >> 8);
      // The vendor id is the first configuration word.
      if (line.substr(3).find(pair) == 1) return 0;
    }
    break;
  }
  return invalid();
}

}  // extern "C"
