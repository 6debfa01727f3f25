// The simulated adapter: the drivers' device nodes and the firmware behind
// them, in-process. A Simulator installs itself as the library's driver
// (vexo::host::set_driver) and a ToolRecorder as its tool runner, and writes
// the device nodes and /etc/vmware/esx.conf into the host root. See
// sim/README.md for describing adapters.
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/hm.h"
#include "host/driver.h"
#include "sim/state_store.h"
#include "sim/tool_recorder.h"
#include "transport/pci_ids.h"
#include "transport/records/vf_records.h"

namespace vexo::sim {

using vexo::pci::Asic;

enum class FunctionKind { Iscsi, Nic };

struct Function {
  FunctionKind kind = FunctionKind::Nic;
  u8 bus = 0;
  u8 device = 0;
  u8 function = 0;
  u8 port = 0;
  int node = -1;        // iSCSI: number of its device node (sw2iscsi_<node>)
  bool present = true;  // iSCSI: the node exists
  std::string ifname;   // NIC: interface name in esx.conf ("" none)
  std::string vmhba;    // iSCSI: vmhba name (request 1)
  std::array<u8, 6> mac{};
  u16 mtu = 1500;           // request 4
  u8 link_down_reason = 0;  // request 4
  u8 vf_count = 0;          // request 7: number_vfs
  std::array<vf_entry, kVfTableEntries> vfs{};  // request 7: the entries
  std::vector<u8> config;   // PCI configuration space, 4096 bytes (request 8)

  // Firmware state of this function, one struct per area (see state_store.h).
  template <typename T>
  T& state() {
    return states.get<T>();
  }
  StateStore states;
};

// A physical port of a controller: for now only the firmware state kept per
// port, one struct per area.
struct Port {
  template <typename T>
  T& state() {
    return states.get<T>();
  }
  StateStore states;
};

struct Controller {
  Asic asic = Asic::Sw3;
  u16 device_id = 0;
  std::string serial;
  int ports = 2;
  std::deque<Function> functions;

  // Firmware state of this controller, one struct per area (see
  // state_store.h): controller.state<AdapterFirmware>().
  template <typename T>
  T& state() {
    return states.get<T>();
  }
  // Port `number` (Command::port_number), made on first use; its state
  // stays while the controller does.
  Port& port(u8 number) { return port_states[number]; }
  StateStore states;
  std::map<u8, Port> port_states;
};

// How an adapter is described (see README): a generation, ports, functions.
// Give every field (positional braces):
//   sim.add_controller({Asic::Sw3, "SN0001", /*ports*/ 2, /*iscsi*/ 2, /*nic*/ 2, /*bus*/ -1});
struct ControllerSpec {
  Asic asic = Asic::Sw3;
  std::string serial;  // "" gives "SIM000<k>"
  int ports = 2;
  int iscsi = 0;
  int nic = 0;
  int bus = -1;  // -1: a bus of its own
};

// One mailbox command as the firmware sees it. A handler reads the header
// fields and the payload, writes its answer into the payload and sets status,
// additional status and actual length (defaults: 0, 0, the request length).
struct Command {
  Controller& controller;
  Function& function;
  bool nic_path;
  u8 opcode;
  u8 subsystem;
  u8 port_number;
  u8 domain;
  u8 version;
  u16 pf_number;  // header bytes 14-15, bits 0-9
  u32 timeout;
  std::span<u8> payload;
  u8 status = 0;
  u16 additional_status = 0;
  u32 actual_length = 0;

  // Answers with `size` bytes of `record` at the start of the payload (as
  // many as it holds) and zeros after them, each byte written once.
  void answer_with(const void* record, size_t size);
};
using Handler = std::function<void(Command&)>;

// One driver request as the library sent it. Every request is recorded; the
// payload bytes only while the simulator keeps payloads (keep_payloads, on by
// default): with it off `payload` stays empty and the rest is recorded as
// always.
struct JournalEntry {
  std::string node;  // "sw2iscsi_<n>" or "sw_esx_nic"
  unsigned long request = 0;
  std::vector<u8> prefix;   // NIC mailbox: the 21 prefix bytes
  std::vector<u8> header;   // mailbox: the 16 header bytes
  std::vector<u8> payload;  // mailbox: the request-length payload; other requests: the argument record;
                            // empty while payloads are not kept
  int error = 0;            // errno injected on this request
  std::string rejected;     // why the driver refused it ("" when it was taken)

  bool mailbox() const { return header.size() == 16; }
  u8 opcode() const { return header.at(0); }
  u8 subsystem() const { return header.at(1); }
  u8 port_number() const { return header.at(2); }
  u8 domain() const { return header.at(3); }
  u32 timeout() const;
  u32 request_length() const;
  u8 version() const { return header.at(12); }
  u16 pf_number() const { return static_cast<u16>(header.at(14) | ((header.at(15) & 3) << 8)); }
};

class Simulator final : public vexo::host::Driver {
 public:
  // Uses the current host root (vexo::host::root()) unless one is given.
  Simulator();
  explicit Simulator(std::string host_root);
  ~Simulator() override;
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  // ---- the adapters ----
  Controller& add_controller(const ControllerSpec& spec);
  std::deque<Controller>& controllers() { return controllers_; }
  // Adds a function to a controller at run time (the library notices on its
  // next count of the functions); returns it.
  Function& add_function(size_t controller, FunctionKind kind);
  void remove_function(size_t controller, size_t function);
  // The NIC driver's node: by default present when any NIC function exists.
  enum class Presence { Auto, Present, Absent };
  void set_nic_node(Presence p);
  // Writes the device nodes and esx.conf for the model; every call above does
  // it, direct edits of the records need it too.
  void sync();
  // While one of these lives, sync() waits: the files are written once, when
  // the last one ends (a fixture of many adapters writes them once).
  class SyncBatch {
   public:
    explicit SyncBatch(Simulator& sim) : sim_(sim) { ++sim_.sync_holds_; }
    ~SyncBatch() {
      if (--sim_.sync_holds_ == 0) sim_.sync();
    }
    SyncBatch(const SyncBatch&) = delete;
    SyncBatch& operator=(const SyncBatch&) = delete;

   private:
    Simulator& sim_;
  };
  const std::string& host_root() const { return root_; }

  // ---- firmware commands ----
  // The handler of (subsystem, opcode); unknown commands are answered
  // "not supported" (status 66).
  void on(u8 subsystem, u8 opcode, Handler handler);
  // Status 0 with the payload unchanged.
  void accept(u8 subsystem, u8 opcode);

  // ---- journal ----
  const std::vector<JournalEntry>& journal() const { return journal_; }
  // The mailbox commands of the journal, in order.
  std::vector<const JournalEntry*> commands() const;
  void clear_journal() { journal_.clear(); }
  // Whether journal entries keep the payload bytes (default on). Off, every
  // request is still recorded with its node, number, prefix, header, errno
  // and refusal, but its payload is left empty: a host of many adapters
  // sends megabytes of payload per start-up that no one reads back.
  void keep_payloads(bool keep) { keep_payloads_ = keep; }
  // Descriptors of the device nodes still open.
  size_t open_descriptors() const { return fds_.size(); }

  // ---- fault injection ----
  // The next `times` requests with this number fail with errno `error` (times -1: all).
  void fail_request(unsigned long request, int error, int times = 1);
  // Commands (subsystem, opcode) are answered with this status and additional status.
  void fail_command(u8 subsystem, u8 opcode, u8 status, u16 additional_status, int times = -1);
  void clear_faults();

  ToolRecorder& tools() { return tools_; }

  // ---- the driver interface ----
  int open(const char* path, int flags) override;
  int fcntl(int fd, int command, int argument) override;
  int ioctl(int fd, unsigned long request, void* argument) override;
  int close(int fd) override;

 private:
  struct Open {
    std::string node;
    int iscsi_node;  // -1 for the NIC node
    int fd_flags = 0;
  };
  struct RequestFault {
    unsigned long request;
    int error;
    int times;
  };
  struct CommandFault {
    u8 subsystem;
    u8 opcode;
    u8 status;
    u16 additional;
    int times;
  };

  // Where a function was when the lookups last scanned: indexes into
  // controllers_ and its functions, never pointers (both may change under a
  // test at any time).
  struct Place {
    size_t controller;
    size_t function;
  };
  // The function a request addresses: the place remembered for its iSCSI
  // node number or PCI address when that function still is the one (in
  // range, of its kind, at that number or address, present), else found by
  // a scan of every function, which remembers every place anew (the first
  // function in order at each number or address).
  Function* iscsi_function(int node, Controller** owner);
  Function* nic_function(u8 bus, u8 device, u8 function, Controller** owner);
  Function* at(const Place& place, Controller** owner);
  void scan_places();
  // What a host's `ip link set [dev] IF vf N SETTING...` does to the VF table
  // of the NIC function named IF: vlan, rate (in Mb/s) and mac change entry N.
  void apply_link_tool(const std::vector<std::string>& call);
  int mailbox(JournalEntry& entry, u8* command, bool nic_path, Controller* c, Function* f);
  int driver_request(JournalEntry& entry, unsigned long request, void* argument, int iscsi_node);
  int refuse(JournalEntry& entry, const char* why, int error);
  // Records the bytes as the entry's payload when payloads are kept.
  void record_payload(JournalEntry& entry, const u8* bytes, size_t size);

  std::string root_;
  std::deque<Controller> controllers_;
  Presence nic_node_ = Presence::Auto;
  int next_node_ = 0;
  int sync_holds_ = 0;
  bool keep_payloads_ = true;
  int next_nic_ = 0;
  int next_iscsi_ = 0;
  int next_fd_ = 1000;
  std::unordered_map<int, Open> fds_;
  std::unordered_map<u16, Handler> handlers_;
  std::vector<JournalEntry> journal_;
  std::vector<RequestFault> request_faults_;
  std::vector<CommandFault> command_faults_;
  std::vector<std::string> written_nodes_;
  std::unordered_map<int, Place> iscsi_places_;  // by iSCSI node number
  std::unordered_map<u32, Place> nic_places_;  // by bus << 16 | device << 8 | function
  ToolRecorder tools_;
};

}  // namespace vexo::sim
