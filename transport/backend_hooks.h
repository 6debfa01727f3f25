// Calls from the transport up into the backend, and the rebuild check that
// runs before every request on the NIC driver's node. The backend installs its
// functions at start; until then the transport counts what it would call.
#pragma once

#include "engine/hm.h"

namespace vexo::transport {

struct BackendHooks {
  // Tears the tree down and builds it again; called when the NIC functions
  // changed since the tree was built.
  void (*rebuild)() = nullptr;
  // The iSCSI target refresh of the client attach; its result is not used.
  u32 (*refresh_iscsi_targets)() = nullptr;
  // Command address of a node: function index (-1 none), domain, port number.
  i32 (*function_index)(hm_node* node) = nullptr;
  i32 (*domain)(hm_node* node) = nullptr;
  i32 (*port_number)(hm_node* node) = nullptr;
};

void set_backend_hooks(const BackendHooks& hooks);
const BackendHooks& backend_hooks();

// The rebuild check. Closes the NIC node, opens it again and counts the NIC
// functions (this re-reads their PCI locations and interface names). Same count
// as vexo_glob.nic_valid_hba: 0, the node open for the caller's request.
// Changed count: the rebuild hook runs (with the one-shot header settings
// cleared while it runs), the node is closed and the result is 1; the caller
// sends nothing and fails with 1. While a build of the tree is in progress the
// build's own count stands: with the node open the check answers 0 at once
// (nothing reopened, nothing counted), and a change is seen by the next check
// after the build.
u32 rebuild_check();

// The end of one request on the NIC node: closes the node, except inside a
// build, which keeps it open from its count to its end.
void release_nic_node();

// While one of these lives, a build of the tree is in progress.
class BuildScope {
 public:
  BuildScope();
  ~BuildScope();
  BuildScope(const BuildScope&) = delete;
  BuildScope& operator=(const BuildScope&) = delete;
};
bool build_in_progress();

// Counters for tests and benchmarks: checks run, and changed counts that called
// (or, without a hook, would have called) the rebuild.
u32 rebuild_checks();
u32 rebuild_requests();

}  // namespace vexo::transport
