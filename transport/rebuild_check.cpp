#include "transport/backend_hooks.h"
#include "transport/device_nodes.h"
#include "transport/glob.h"

namespace vexo::transport {
namespace {

BackendHooks hooks;
int build_depth = 0;
u32 checks = 0;
u32 requests = 0;

// Clears the one-shot header settings for the duration of a rebuild, so the
// rebuilt start-up's own commands do not carry the interrupted command's.
class OneShotPause {
 public:
  OneShotPause() : pf_(vexo_glob.pf_number), version_(vexo_glob.version) {
    vexo_glob.pf_number = 0;
    vexo_glob.version = 0;
  }
  ~OneShotPause() {
    vexo_glob.pf_number = pf_;
    vexo_glob.version = version_;
  }

 private:
  i8 pf_;
  u8 version_;
};

}  // namespace

void set_backend_hooks(const BackendHooks& h) { hooks = h; }

void release_nic_node() {
  if (!build_in_progress()) os_put_nic_port_instances(vexo_glob.nic_oshandle, kMaxFunctions);
}
const BackendHooks& backend_hooks() { return hooks; }

BuildScope::BuildScope() { ++build_depth; }
BuildScope::~BuildScope() { --build_depth; }
bool build_in_progress() { return build_depth > 0; }

u32 rebuild_checks() { return checks; }
u32 rebuild_requests() { return requests; }

u32 rebuild_check() {
  // The build's own requests: the build counted the functions and keeps the
  // node open until it ends, so there is nothing to reopen or count again. A
  // change during the build is seen by the first check after it.
  if (build_in_progress() && vexo_glob.nic_oshandle[0] != -1) return 0;
  ++checks;
  os_put_nic_port_instances(vexo_glob.nic_oshandle, kMaxFunctions);
  const i32 n = os_get_nic_port_instances(vexo_glob.nic_oshandle, kMaxFunctions);
  if (n == vexo_glob.nic_valid_hba) return 0;
  if (build_in_progress()) {
    pdebug(kBackend, 4, "%s:NIC functions changed during a build (%d, was %d); checked again later\n", __func__, n,
           vexo_glob.nic_valid_hba);
    return 0;
  }
  pdebug(kBackend, 2, "%s:NIC functions changed (%d, was %d); rebuilding\n", __func__, n, vexo_glob.nic_valid_hba);
  ++requests;
  if (hooks.rebuild) {
    OneShotPause pause;
    BuildScope build;
    hooks.rebuild();
  }
  os_put_nic_port_instances(vexo_glob.nic_oshandle, kMaxFunctions);
  return 1;
}

}  // namespace vexo::transport
