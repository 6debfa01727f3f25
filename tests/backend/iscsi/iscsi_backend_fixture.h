// The library started on the simulated "sw3" adapter (two iSCSI functions),
// with LogicalHBA0 of the first function and helpers for targets, sessions
// and the saved files.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "backend/adapter/adapter_fixture.h"
#include "engine/hm.h"
#include "sim/iscsi/iscsi_state.h"

namespace vexo::test {

class IscsiBackendTest : public AdapterTest {
 protected:
  void SetUp() override;
  virtual std::string_view fixture() const { return "sw3"; }
  // Runs the action at path ("Stoneweaver0/.../ConfigureVLAN") with the given
  // parameters (the rest absent); the action's result.
  u32 act(std::string_view path, std::initializer_list<const char*> params = {});

  hm_node* function(int k) const;
  hm_node* lhba(int k = 0) const;
  // A Target under LogicalHBA0 of function k with that name and, when address
  // is given, a TargetPortal.
  hm_node* add_target(const std::string& name, const std::string& address = "", const std::string& port = "3260",
                      int k = 0);
  // A Session under the target with these cached values and one Connection.
  hm_node* add_session(hm_node* target, const std::string& qualifier_hex, const std::string& initiator,
                       const std::string& status, const std::string& address, const std::string& port);
  // A firmware session of function 0 with these flags behind a session made
  // by add_session (its node_handle); false when the firmware holds no room.
  bool hang_firmware_session(hm_node* session, u32 flags);
  vexo::sim::IscsiFunctionState& fw_iscsi(size_t position = 0) { return vexo::sim::iscsi_state(controller(), position); }

  u32 last_code() const { return status().first; }
  // Live allocations of the counting allocator before the library started.
  i32 count_before_start = 0;
  static std::string saved(const std::string& file);  // content of /scratch/Quorix/<file>
  mode_t mode_of(const std::string& file) const;
  // The writable values and creating actions of the tree as save_node writes
  // them, and the restore of such a text (restore_hm's result).
  static std::string dump_writable();
  static u32 restore(std::string text);
};

}  // namespace vexo::test
