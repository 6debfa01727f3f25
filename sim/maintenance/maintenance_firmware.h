// The firmware side of adapter maintenance, per controller: the flash store
// (one component per optype, the flash address space that the offset-based
// method writes, and the erase of configuration regions), the firmware
// configuration with the ASIC revision, and the object store
// of the common object commands. The logs and dumps keep their own state,
// MaintenanceLogs (logs_state.h).
//
//   vexo::sim::MaintenanceFirmware& m = vexo::sim::maintenance(sim.controllers()[0]);
//   m.asic_revision = 0x11;
//
// Commands answered (subsystem/opcode): flash-component query 1/6, flash
// write and erase 1/7 (one handler: operations 1 and 2 write, 3 erases),
// firmware configuration 1/58, read object 1/171 and write object 1/172; with
// the logs' state, core dump 11/21 to 11/24, extended trace 1/125 to 1/130,
// FAT 1/68, event log 2/62 and 2/63 and FRU VPD 19/3.
//
// A committed component or object that begins with "SIMFW " followed by a
// version text (up to 31 characters) becomes the controller's firmware
// version on flash; the "/prg" object takes the revision of its file header.
// The store also holds the iSCSI regions of a Tarquel adapter's ports
// (preload_iscsi_regions, iscsi_regions.cpp).
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "sim/simulator.h"
#include "transport/records/maintenance_records.h"

namespace vexo::sim {

inline constexpr char kVersionMark[] = "SIMFW ";

struct FlashWrite {
  u32 optype;
  u32 offset;  // word 3 of the first chunk
  u32 size;    // bytes of every chunk together
  bool offset_method;  // optype 7: placed at the chunks' own offsets
};

struct MaintenanceFirmware {
  // ---- flash ----
  std::map<u32, std::vector<u8>> components;  // committed, by optype
  std::vector<u8> flash;                      // offset-based writes, by flash offset
  std::vector<FlashWrite> writes;             // every committed write, in order
  std::vector<u32> erased_regions;            // region of every erase request (operation 3)
  u8 erase_status = 0;                        // the answer of an erase
  // A write of this optype is refused with (status, additional status).
  std::map<u32, std::pair<u8, u16>> refuse_optype;

  // ---- what the update reads ----
  u8 asic_revision = 0;

  // ---- objects ----
  std::map<std::string, std::vector<u8>> objects;  // committed, by name
  u8 change_status = 1;  // answer of the last chunk of "/prg": a reset is needed
  u32 take_at_most = 0;  // a write takes at most this many bytes (0: all)
  u32 take_extra = 0;    // a write claims this many bytes more than it took
  u32 read_extra = 0;    // a read claims this many bytes more than it returns

  // Chunks being received (by optype / object name).
  struct PendingChunk {
    u32 offset;
    std::vector<u8> data;
  };
  std::map<u32, std::vector<PendingChunk>> pending_components;
  std::map<std::string, std::vector<u8>> pending_objects;
};

// The maintenance firmware of a controller: controller.state<MaintenanceFirmware>().
MaintenanceFirmware& maintenance(Controller& controller);

// ---- the iSCSI regions (objects of the store above) ----
// The folder of the iSCSI regions' object names; a read of one without a
// length answers the whole region.
inline constexpr char kIscsiRegionFolder[] = "/iscsidata/";
// "/iscsidata/Port<port, hex>/Instance0/Region<region>".
std::string iscsi_region_object(u8 port, u32 region);
// Regions 2 and 3 of every port as a Tarquel adapter leaves the factory: the
// header and one TLV of the boot code's own settings, padded.
void preload_iscsi_regions(Controller& controller);

// Installs every maintenance command handler (flash, objects, logs and dumps)
// into the simulator, each once.
void register_maintenance_commands(Simulator& sim);
// The handler of one of those commands, for a test that wraps it.
Handler maintenance_command(u8 subsystem, u8 opcode);

}  // namespace vexo::sim
