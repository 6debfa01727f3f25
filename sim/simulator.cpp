/*
 * Stands in for the driver and its device nodes: it writes node files under a host root and
 * answers open, fcntl, close and ioctl calls on them. An ioctl is journaled, checked against
 * scripted faults, and then goes either to the mailbox path, which runs the registered command
 * handlers, or to the driver's own requests. Controllers and their functions are the shared state;
 * the place maps only speed up finding a function in them. Changes made through the simulator's
 * methods call sync(), which brings the node files and esx.conf into line.
 */
#include "sim/simulator.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "ground/host_root.h"
#include "host/tool_runner.h"
#include "transport/driver_records.h"

namespace fs = std::filesystem;

namespace vexo::sim {
namespace {

constexpr const char* kNodeFolder = "/vmfs/devices/char/vmkdriver/";
constexpr const char* kNicNodeName = "sw_esx_nic";
constexpr u32 kConfigSpace = 4096;

std::string iscsi_node_name(int n) { return "sw2iscsi_" + std::to_string(n); }

// Each part has its own byte, so different addresses cannot share a key: bus 3, device 1, function
// 2 gives 0x030102.
u32 pci_key(u8 bus, u8 device, u8 function) { return u32{bus} << 16 | u32{device} << 8 | function; }

u16 handler_key(u8 subsystem, u8 opcode) { return static_cast<u16>(subsystem << 8 | opcode); }

// The time-out value the drivers expect in a request header.
u32 expected_timeout(u8 opcode, u8 subsystem, bool nic_path) {
  // Opcode 18 has its own values, chosen by subsystem on either path; for the other opcodes the
  // path alone decides. The opcode comes first in the parameters here, unlike in handler_key.
  if (opcode == 18) return subsystem == 2 ? 20 : 11;
  return nic_path ? 30 : 120;
}

// Eight functions fill one PCI device, so position 9 becomes device 1, function 1.
void place(Function& f, size_t position) {
  f.device = static_cast<u8>(position / 8);
  f.function = static_cast<u8>(position % 8);
}

// Builds a zeroed configuration space with vendor and device ID at the start and the same pair
// again as subsystem IDs at 0x2c and 0x2e.
void fill_config(Function& f, u16 device_id) {
  f.config.assign(kConfigSpace, 0);
  auto put16 = [&](u32 at, u16 v) { std::memcpy(&f.config[at], &v, 2); };
  auto put32 = [&](u32 at, u32 v) { std::memcpy(&f.config[at], &v, 4); };
  put16(0, vexo::pci::kVendorIds[0]);
  put16(2, device_id);
  put16(0x2c, vexo::pci::kVendorIds[0]);
  put16(0x2e, device_id);
  // PCI Express link control and status: 8.0 GT/s, x8.
  put32(0xA4, 0x00830000);
  put32(0xD0, 0x00830000);
}

}  // namespace

// Fits a record to the payload: a longer one is cut and a shorter one is padded with zeros, so no
// request bytes remain in the answer. An 8-byte record in a 12-byte payload leaves four zero
// bytes. The command's actual_length is not changed.
void Command::answer_with(const void* record, size_t size) {
  const size_t n = std::min(size, payload.size());
  if (n > 0) std::memcpy(payload.data(), record, n);
  std::memset(payload.data() + n, 0, payload.size() - n);
}

// Reads the journaled header copy at byte 4. Entries without a header make at() throw, so call
// this for mailbox entries only.
u32 JournalEntry::timeout() const {
  u32 v = 0;
  std::memcpy(&v, &header.at(4), 4);
  return v;
}

u32 JournalEntry::request_length() const {
  u32 v = 0;
  std::memcpy(&v, &header.at(8), 4);
  return v;
}

Simulator::Simulator() : Simulator(vexo::host::root()) {}

// Registers this object's address as driver, tool runner target and callback, so it has to stay
// where it was built until the destructor withdraws it. The first sync() then writes the files for
// an empty host.
Simulator::Simulator(std::string host_root) : root_(std::move(host_root)) {
  vexo::host::set_driver(this);
  vexo::host::set_tool_runner(&tools_);
  tools_.on_success([this](const std::vector<std::string>& call) { apply_link_tool(call); });
  sync();
}

// Mirrors a successful "ip link set [dev] IFNAME vf N ..." call in the function's VF table, where
// the VF table request reads it. Calls of another form, an unknown interface or a VF number out of
// range are ignored.
void Simulator::apply_link_tool(const std::vector<std::string>& call) {
  if (call.size() < 5 || call[0] != "ip" || call[1] != "link" || call[2] != "set") return;
  // The word "dev" is optional and shifts everything after it by one.
  const size_t at = call[3] == "dev" ? 4 : 3;
  if (call.size() < at + 3 || call[at + 1] != "vf") return;
  const std::string& ifname = call[at];
  const std::string& vf = call[at + 2];
  char* end = nullptr;
  const unsigned long n = std::strtoul(vf.c_str(), &end, 10);
  // The whole word must be a number, so "3x" is refused and not taken as VF 3.
  if (vf.empty() || *end != '\0') return;
  Function* f = nullptr;
  for (Controller& c : controllers_)
    for (Function& candidate : c.functions)
      if (!f && candidate.kind == FunctionKind::Nic && candidate.ifname == ifname) f = &candidate;
  // vf_count is what the function offers and kVfTableEntries what the table can hold; the index
  // has to be below both.
  if (!f || n >= f->vf_count || n >= kVfTableEntries) return;
  vf_entry& entry = f->vfs[n];
  // The rest is read as pairs of setting and value. An unknown setting or a bad value skips just
  // its pair, and a last word without a value is ignored.
  for (size_t i = at + 3; i + 1 < call.size(); i += 2) {
    const std::string& setting = call[i];
    const std::string& value = call[i + 1];
    const unsigned long number = std::strtoul(value.c_str(), &end, 10);
    const bool whole = !value.empty() && *end == '\0';
    if (setting == "vlan" && whole && number <= 4095) {
      entry.vlan_id = static_cast<u16>(number);
    } else if (setting == "rate" && whole && number <= 0xFFFFul * 10) {
      // The table keeps the rate in tenths of the tool's number: 1000 is stored as 100. The limit
      // above keeps the quotient within 16 bits.
      entry.qos = static_cast<u16>(number / 10);
    } else if (setting == "mac") {
      // The extra %c catches trailing text: exactly six conversions means the address ended there,
      // seven means something followed and the address is ignored.
      unsigned octets[6];
      char tail = 0;
      if (std::sscanf(value.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x%c", &octets[0], &octets[1], &octets[2], &octets[3],
                      &octets[4], &octets[5], &tail) == 6)
        for (size_t k = 0; k < 6; ++k) entry.mac[k] = static_cast<u8>(octets[k]);
    }
  }
}

Simulator::~Simulator() {
  vexo::host::set_driver(nullptr);
  vexo::host::set_tool_runner(nullptr);
}

// Adds the iSCSI functions first, then the NICs, and deals each kind out over the ports from port
// 0. With two of each and two ports, the ports are 0, 1, 0, 1.
Controller& Simulator::add_controller(const ControllerSpec& spec) {
  // Holds back sync() while the functions are added. add_function() would otherwise write the
  // files each time, before the bus from the spec is set below.
  SyncBatch batch(*this);
  const size_t k = controllers_.size();
  Controller& c = controllers_.emplace_back();
  c.asic = spec.asic;
  c.device_id = vexo::pci::first_device_id(spec.asic);
  char serial[32];
  std::snprintf(serial, sizeof serial, "SIM%04zu", k);
  c.serial = spec.serial.empty() ? serial : spec.serial;
  // At least one port, because the port numbers below are taken modulo this count.
  c.ports = std::max(spec.ports, 1);
  const u8 bus = static_cast<u8>(spec.bus >= 0 ? spec.bus : 2 + static_cast<int>(k));
  for (int i = 0; i < spec.iscsi + spec.nic; ++i) {
    Function& f = add_function(k, i < spec.iscsi ? FunctionKind::Iscsi : FunctionKind::Nic);
    f.bus = bus;
    f.port = static_cast<u8>((i < spec.iscsi ? i : i - spec.iscsi) % c.ports);
  }
  return c;
}

// Gives the function the next PCI address on the controller's bus and a name from the
// simulator-wide counters. Those counters only go up, so a removed function's name is not given
// out again.
Function& Simulator::add_function(size_t controller, FunctionKind kind) {
  Controller& c = controllers_.at(controller);
  const size_t position = c.functions.size();
  Function& f = c.functions.emplace_back();
  f.kind = kind;
  f.bus = position > 0 ? c.functions.front().bus : static_cast<u8>(2 + controller);
  place(f, position);
  // Controller, position and kind are part of the address; the leading 0x02 marks it as locally
  // administered.
  f.mac = {0x02, 0x5e, static_cast<u8>(controller), static_cast<u8>(position), 0, static_cast<u8>(kind)};
  fill_config(f, c.device_id);
  if (kind == FunctionKind::Iscsi) {
    f.node = next_node_++;
    f.vmhba = "vmhba" + std::to_string(32 + next_iscsi_++);
  } else {
    f.ifname = "vmnic" + std::to_string(next_nic_++);
  }
  sync();
  return f;
}

// The function index must be valid, as only the controller index is checked. Erasing shifts the
// later functions down and can invalidate references to the others, so fetch them again
// afterwards.
void Simulator::remove_function(size_t controller, size_t function) {
  auto& fs = controllers_.at(controller).functions;
  fs.erase(fs.begin() + static_cast<std::ptrdiff_t>(function));
  sync();
}

void Simulator::set_nic_node(Presence p) {
  nic_node_ = p;
  sync();
}

// Works out the wanted node names, removes stale ones, creates the rest and rewrites esx.conf.
// File errors are not reported. Code that changes a function directly, such as its `present` flag,
// has to call this for the files to follow.
void Simulator::sync() {
  if (root_.empty()) return;  // never the machine's own folders
  if (sync_holds_ > 0) return;  // written when the batch ends
  const std::string folder = root_ + kNodeFolder;
  std::error_code ec;
  fs::create_directories(folder, ec);
  std::vector<std::string> wanted;
  bool any_nic = false;
  for (const Controller& c : controllers_) {
    for (const Function& f : c.functions) {
      if (f.kind == FunctionKind::Iscsi && f.present) wanted.push_back(iscsi_node_name(f.node));
      if (f.kind == FunctionKind::Nic) any_nic = true;
    }
  }
  // All NICs share one node. Auto shows it as soon as any NIC function exists, while Present shows
  // it even without one.
  if (nic_node_ == Presence::Present || (nic_node_ == Presence::Auto && any_nic)) wanted.push_back(kNicNodeName);
  // Only names written by an earlier sync are removed, so other files in the folder stay.
  for (const std::string& n : written_nodes_) {
    if (std::find(wanted.begin(), wanted.end(), n) == wanted.end()) fs::remove(folder + n, ec);
  }
  // The nodes are empty files; open() only checks that they exist.
  for (const std::string& n : wanted) std::ofstream(folder + n).flush();
  written_nodes_ = wanted;

  fs::create_directories(root_ + "/etc/vmware", ec);
  std::ofstream conf(root_ + "/etc/vmware/esx.conf");
  conf << "/adv/Misc/HostName = \"simhost\"\n";
  for (const Controller& c : controllers_) {
    for (const Function& f : c.functions) {
      if (f.kind != FunctionKind::Nic || f.ifname.empty()) continue;
      char line[160];
      // Bus 2, device 0, function 0 named vmnic0 gives /device/002:00.0/vmkname = "vmnic0".
      std::snprintf(line, sizeof line, "/device/%03d:%02d.%d/vmkname = \"%s\"\n", f.bus, f.device, f.function,
                    f.ifname.c_str());
      conf << line;
    }
  }
}

// A second handler for the same subsystem and opcode replaces the first, so a test can override a
// default answer.
void Simulator::on(u8 subsystem, u8 opcode, Handler handler) {
  handlers_[handler_key(subsystem, opcode)] = std::move(handler);
}

// The empty handler leaves the payload as it was sent, so the caller gets its own request bytes
// back.
void Simulator::accept(u8 subsystem, u8 opcode) {
  on(subsystem, opcode, [](Command&) {});
}

// The pointers lead into the journal itself, in the order of the calls; they are not copies.
std::vector<const JournalEntry*> Simulator::commands() const {
  std::vector<const JournalEntry*> out;
  for (const JournalEntry& e : journal_) {
    if (e.mailbox()) out.push_back(&e);
  }
  return out;
}

// Faults are tried in the order they were added. A positive `times` counts down and the fault then
// goes away; zero or less keeps it until clear_faults().
void Simulator::fail_request(unsigned long request, int error, int times) {
  request_faults_.push_back({request, error, times});
}

void Simulator::fail_command(u8 subsystem, u8 opcode, u8 status, u16 additional_status, int times) {
  command_faults_.push_back({subsystem, opcode, status, additional_status, times});
}

void Simulator::clear_faults() {
  request_faults_.clear();
  command_faults_.clear();
}

// Sets *owner only when the place exists; on null it is untouched.
Function* Simulator::at(const Place& place, Controller** owner) {
  if (place.controller >= controllers_.size()) return nullptr;
  Controller& c = controllers_[place.controller];
  if (place.function >= c.functions.size()) return nullptr;
  *owner = &c;
  return &c.functions[place.function];
}

// Rebuilds both maps from the controllers. emplace keeps the first entry, so of two functions with
// the same key the earlier one is found. iSCSI functions that are not present are left out.
void Simulator::scan_places() {
  iscsi_places_.clear();
  nic_places_.clear();
  for (size_t k = 0; k < controllers_.size(); ++k) {
    const std::deque<Function>& functions = controllers_[k].functions;
    for (size_t i = 0; i < functions.size(); ++i) {
      const Function& f = functions[i];
      const Place place{k, i};
      if (f.kind == FunctionKind::Nic) {
        nic_places_.emplace(pci_key(f.bus, f.device, f.function), place);
      } else if (f.present) {
        iscsi_places_.emplace(f.node, place);
      }
    }
  }
}

// The map may be out of date, because functions can be added, removed or changed without touching
// it. A hit is therefore checked against the function itself, and a miss or stale hit leads to one
// rescan and a second try.
Function* Simulator::iscsi_function(int node, Controller** owner) {
  auto found = [&]() -> Function* {
    auto place = iscsi_places_.find(node);
    if (place == iscsi_places_.end()) return nullptr;
    Function* f = at(place->second, owner);
    return f && f->kind == FunctionKind::Iscsi && f->node == node && f->present ? f : nullptr;
  };
  if (Function* f = found()) return f;
  scan_places();
  return found();
}

// Looks up as iscsi_function() does, keyed by PCI address. The check of the current address
// catches a function whose bus was changed after the last scan.
Function* Simulator::nic_function(u8 bus, u8 device, u8 function, Controller** owner) {
  const u32 key = pci_key(bus, device, function);
  auto found = [&]() -> Function* {
    auto place = nic_places_.find(key);
    if (place == nic_places_.end()) return nullptr;
    Function* f = at(place->second, owner);
    return f && f->kind == FunctionKind::Nic && pci_key(f->bus, f->device, f->function) == key ? f : nullptr;
  };
  if (Function* f = found()) return f;
  scan_places();
  return found();
}

// Opens a node only if its file exists under the host root; otherwise the error is ENOENT. A file
// that exists but has no function behind it gives ENODEV, as does an unknown node name.
int Simulator::open(const char* path, int /*flags*/) {
  const std::string prefix = root_ + kNodeFolder;
  const std::string p = path ? path : "";
  if (root_.empty() || p.compare(0, prefix.size(), prefix) != 0 || ::access(p.c_str(), F_OK) != 0) {
    errno = ENOENT;
    return -1;
  }
  const std::string node = p.substr(prefix.size());
  int iscsi_node = -1;
  if (node != kNicNodeName) {
    Controller* c = nullptr;
    if (node.rfind("sw2iscsi_", 0) != 0) {
      errno = ENODEV;
      return -1;
    }
    // The number starts after the nine characters of "sw2iscsi_".
    iscsi_node = std::atoi(node.c_str() + 9);
    if (!iscsi_function(iscsi_node, &c)) {
      errno = ENODEV;
      return -1;
    }
  }
  const int fd = next_fd_++;
  // An iscsi_node of -1 marks the NIC node, and ioctl() tells the two kinds apart by that sign.
  fds_[fd] = {node, iscsi_node, 0};
  return fd;
}

// Only the descriptor flags are kept, so a caller can set close-on-exec and read it back. Other
// commands fail with EINVAL.
int Simulator::fcntl(int fd, int command, int argument) {
  auto it = fds_.find(fd);
  if (it == fds_.end()) {
    errno = EBADF;
    return -1;
  }
  if (command == F_GETFD) return it->second.fd_flags;
  if (command == F_SETFD) {
    it->second.fd_flags = argument;
    return 0;
  }
  errno = EINVAL;
  return -1;
}

int Simulator::close(int fd) {
  if (fds_.erase(fd) == 0) {
    errno = EBADF;
    return -1;
  }
  return 0;
}

// Returns -1 in every case, so a caller can return its result directly. The entry stays in the
// journal with the reason, which lets a test see why a call failed.
int Simulator::refuse(JournalEntry& entry, const char* why, int error) {
  entry.rejected = why;
  errno = error;
  return -1;
}

void Simulator::record_payload(JournalEntry& entry, const u8* bytes, size_t size) {
  if (keep_payloads_) entry.payload.assign(bytes, bytes + size);
}

// Journals the call before any check, so failing calls on an open descriptor are recorded too. The
// header and payload are copied next, then scripted faults apply, and only then is the request
// carried out.
int Simulator::ioctl(int fd, unsigned long request, void* argument) {
  auto it = fds_.find(fd);
  if (it == fds_.end()) {
    errno = EBADF;
    return -1;
  }
  JournalEntry& entry = journal_.emplace_back();
  entry.node = it->second.node;
  entry.request = request;
  if (!argument) return refuse(entry, "no argument", EFAULT);
  const bool nic_node = it->second.iscsi_node < 0;
  u8* arg = static_cast<u8*>(argument);

  Controller* c = nullptr;
  Function* f = nullptr;
  // A mailbox request counts only on its own kind of node. The function is looked up here, but a
  // missing one is reported after the faults, so a scripted fault takes precedence.
  if (request == vexo::transport::kReqIscsiMailbox && !nic_node) {
    f = iscsi_function(it->second.iscsi_node, &c);
    entry.header.assign(arg, arg + sizeof(mailbox_request_header));
  } else if (request == vexo::transport::kReqNicMailbox && nic_node) {
    entry.prefix.assign(arg, arg + sizeof(nic_ioctl_prefix));
    entry.header.assign(arg + sizeof(nic_ioctl_prefix),
                        arg + sizeof(nic_ioctl_prefix) + sizeof(mailbox_request_header));
    nic_ioctl_prefix prefix;
    std::memcpy(&prefix, arg, sizeof prefix);
    // Signature and magic are checked before the address in the prefix is used.
    if (std::memcmp(prefix.signature, kNicSignature, sizeof prefix.signature) != 0 || prefix.magic != kNicMagic) {
      return refuse(entry, "bad NIC prefix", EINVAL);
    }
    f = nic_function(prefix.bus, prefix.device, prefix.function, &c);
  }
  if (entry.mailbox()) {
    const u32 length = entry.request_length();
    // Checked before the payload is copied, since the length comes from the caller and decides how
    // many bytes are read.
    if (length > kMaxMailboxPayload) return refuse(entry, "request length over 65,519", EINVAL);
    u8* command = entry.prefix.empty() ? arg : arg + sizeof(nic_ioctl_prefix);
    record_payload(entry, command + 16, length);
  }

  for (auto fault = request_faults_.begin(); fault != request_faults_.end(); ++fault) {
    if (fault->request != request) continue;
    // Saved in the entry first, because erasing the fault makes it unreadable.
    entry.error = fault->error;
    if (fault->times > 0 && --fault->times == 0) request_faults_.erase(fault);
    errno = entry.error;
    return -1;
  }

  if (entry.mailbox()) {
    if (!f) return refuse(entry, "no such function", ENODEV);
    return mailbox(entry, entry.prefix.empty() ? arg : arg + sizeof(nic_ioctl_prefix), nic_node, c, f);
  }
  return driver_request(entry, request, argument, it->second.iscsi_node);
}

// Failures come in two kinds. A header the driver would not accept fails the ioctl with -1, while
// a command the firmware refuses returns 0 and carries its status in the response header.
int Simulator::mailbox(JournalEntry& entry, u8* command, bool nic_path, Controller* c, Function* f) {
  mailbox_request_header h;
  std::memcpy(&h, command, sizeof h);
  if (h.Timeout != expected_timeout(h.PageCode, h.subsystem, nic_path)) return refuse(entry, "time-out", EINVAL);
  if (h.version > 1) return refuse(entry, "header version", EINVAL);
  if (h.vfnumber != 0 || (h.pfnumber_hi_vh >> 2) != 0) return refuse(entry, "VF or VH number", EINVAL);

  // The payload is a view of the caller's buffer behind the 16-byte header, so what a handler
  // writes reaches the caller without a copy back.
  Command cmd{*c,
              *f,
              nic_path,
              h.PageCode,
              h.subsystem,
              h.port_number,
              h.domain,
              h.version,
              entry.pf_number(),
              h.Timeout,
              std::span<u8>(command + 16, h.request_length)};
  cmd.actual_length = h.request_length;
  bool answered = false;
  // The first matching fault answers in place of the handler, so the simulated firmware state does
  // not change.
  for (auto fault = command_faults_.begin(); fault != command_faults_.end(); ++fault) {
    if (fault->subsystem != h.subsystem || fault->opcode != h.PageCode) continue;
    cmd.status = fault->status;
    cmd.additional_status = fault->additional;
    cmd.actual_length = 0;
    if (fault->times > 0 && --fault->times == 0) command_faults_.erase(fault);
    answered = true;
    break;
  }
  if (!answered) {
    auto handler = handlers_.find(handler_key(h.subsystem, h.PageCode));
    if (handler != handlers_.end()) {
      handler->second(cmd);
    } else {
      // A command without a handler is answered with status 66 and no data; the ioctl itself still
      // succeeds.
      cmd.status = 66;
      cmd.additional_status = 0;
      cmd.actual_length = 0;
    }
  }
  // The response header lies over the request header. It is loaded from there first, so the fields
  // not set below keep the request's bytes.
  mailbox_response_header r;
  std::memcpy(&r, command, sizeof r);
  r.status = cmd.status;
  r.additional_status = cmd.additional_status;
  r.actual_response_length = cmd.actual_length;
  std::memcpy(command, &r, sizeof r);
  return 0;
}

// Handles the requests that carry no firmware command. An iSCSI node knows only the adapter name;
// the NIC node answers for all NIC functions and finds the one meant by the PCI address in the
// record.
int Simulator::driver_request(JournalEntry& entry, unsigned long request, void* argument, int iscsi_node) {
  using namespace vexo::transport;
  u8* arg = static_cast<u8*>(argument);
  Controller* c = nullptr;
  if (iscsi_node >= 0) {
    if (request != kReqVmhbaName) return refuse(entry, "unknown request for this node", ENOTTY);
    Function* f = iscsi_function(iscsi_node, &c);
    if (!f) return refuse(entry, "no such function", ENODEV);
    std::memset(arg, 0, 32);
    // At most 31 characters are copied into the cleared 32 bytes, so the name always ends with a
    // NUL.
    std::memcpy(arg, f->vmhba.data(), std::min<size_t>(f->vmhba.size(), 31));
    return 0;
  }
  switch (request) {
    // Groups the NIC functions by bus and device. Ten NICs on one controller give two entries,
    // device 0 with eight functions and device 1 with two.
    case kReqChipInfo: {
      record_payload(entry, arg, sizeof(chip_info));
      chip_info info;
      std::memset(&info, 0, sizeof info);
      for (const Controller& k : controllers_) {
        for (const Function& f : k.functions) {
          if (f.kind != FunctionKind::Nic) continue;
          chip_info_entry* e = nullptr;
          for (u8 i = 0; i < info.entry_count; ++i) {
            if (info.entries[i].bus == f.bus && info.entries[i].device == f.device) e = &info.entries[i];
          }
          if (!e) {
            // Skips this function but goes on, because later functions may belong to a device
            // already listed.
            if (info.entry_count == 8) continue;  // the record describes 8 devices
            e = &info.entries[info.entry_count++];
            e->bus = f.bus;
            e->device = f.device;
          }
          if (e->function_count < 8) e->functions[e->function_count++] = f.function;
        }
      }
      std::memcpy(arg, &info, sizeof info);
      return 0;
    }
    case kReqDriverInfo:
    case kReqVfTable: {
      record_payload(entry, arg, sizeof(char_info));
      char_info info;
      std::memcpy(&info, arg, sizeof info);
      Function* f = nic_function(info.bus, info.device, info.function, &c);
      if (!f) return refuse(entry, "no such function", ENODEV);
      // Clears the data area so that nothing the caller sent there comes back in the answer.
      std::memset(info.dinfo, 0, sizeof info.dinfo);
      if (request == kReqDriverInfo) {
        info.dinfo[kDinfoLinkDownReason] = f->link_down_reason;
        std::memcpy(&info.dinfo[kDinfoMtu], &f->mtu, 2);
      } else {
        vf_table table{};
        table.number_vfs = f->vf_count;
        std::memcpy(table.vinfo, f->vfs.data(), sizeof table.vinfo);
        std::memcpy(info.dinfo, &table, sizeof table);
      }
      std::memcpy(arg, &info, sizeof info);
      return 0;
    }
    case kReqPciConf: {
      record_payload(entry, arg, sizeof(pci_conf_params));
      pci_conf_params p;
      std::memcpy(&p, arg, sizeof p);
      Function* f = nic_function(p.bus, p.device, p.function, &c);
      if (!f) return refuse(entry, "no such function", ENODEV);
      // The driver takes pci_data as a 32-bit address: the record must lie
      // below 4 GiB and point 60 bytes into itself.
      const uintptr_t expected = reinterpret_cast<uintptr_t>(arg) + kPciConfDataOffset;
      if (expected + p.data_length > (uintptr_t{1} << 32) || p.pci_data != expected) {
        return refuse(entry, "pci_data is not a 32-bit address into the record", EFAULT);
      }
      // The sum is taken in 64 bits so that a large offset cannot wrap around. Offset 4092 with
      // length 4 just fits; offset 4093 is refused.
      if (p.data_length > 979 || uint64_t{p.offset} + p.data_length > kConfigSpace) {
        return refuse(entry, "configuration range", EINVAL);
      }
      // Writes straight into the caller's record, since pci_data was checked to point there; the
      // other fields stay as sent.
      std::memcpy(reinterpret_cast<u8*>(static_cast<uintptr_t>(p.pci_data)), &f->config[p.offset], p.data_length);
      return 0;
    }
    default:
      return refuse(entry, "unknown request for this node", ENOTTY);
  }
}

}  // namespace vexo::sim
