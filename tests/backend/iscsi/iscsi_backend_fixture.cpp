/*
 * Starts the library on a simulated adapter and gives the iSCSI tests their tools. SetUp prepares
 * the directory, starts the library and makes sure that both functions have a LogicalHBA, on which
 * the helpers for targets and sessions build. Those helpers write straight into the tree, and
 * hang_firmware_session then ties a session to a firmware record through a shared handle. The
 * remaining helpers run actions by path, read saved files and pass the tree through text in
 * memory.
 */
#include "backend/iscsi/iscsi_backend_fixture.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "backend/adapter/addressing.h"
#include "backend/adapter/node_handle.h"
#include "backend/adapter/prop_util.h"
#include "hierarchy/iscsi/builders.h"
#include "ground/host_root.h"

namespace vexo::test {

void IscsiBackendTest::SetUp() {
  std::filesystem::create_directories(root.path("/scratch/Quorix"));
  // Must be taken before start(), or the library's own allocations would be part of the baseline.
  count_before_start = vexo_counter;
  start(fixture());
  for (int k = 0; k < 2; ++k)
    if (!get_first_instance(function(k), "LogicalHBA")) initialize_LogicalHBA(function(k), nullptr, nullptr, nullptr);
  ASSERT_NE(lhba(0), nullptr);
}

u32 IscsiBackendTest::act(std::string_view path, std::initializer_list<const char*> params) {
  const size_t slash = path.rfind('/');
  u32 group = 0, action = 0;
  // 99 marks a path that was not found, apart from the 1 the tests expect of a refused action.
  if (!find(path.substr(0, slash), &group) || !find(path, &action)) return 99;
  char slots[6][256];
  for (auto& slot : slots) {
    std::memset(slot, 0, sizeof slot);
    slot[0] = VEXO_PARAM_ABSENT;
  }
  size_t k = 0;
  for (const char* p : params) {
    // A null parameter leaves its slot marked absent but still takes up a position: {nullptr, "x"}
    // fills only the second slot. There are six slots, so params may hold six entries at most.
    if (p) std::snprintf(slots[k], sizeof slots[k], "%s", p);
    ++k;
  }
  return VEXO_do_action(group, action, slots, nullptr);
}

hm_node* IscsiBackendTest::function(int k) const {
  hm_node* controller = get_first_instance(&ROOT, "Stoneweaver");
  hm_node* f = get_first_instance(controller, "iSCSIPhysicalHBA");
  // Stops early when the instances run out, so a k beyond the last function gives null.
  for (int i = 0; i < k && f; ++i) f = vexo::adapter::next_instance(f);
  return f;
}

hm_node* IscsiBackendTest::lhba(int k) const { return get_first_instance(function(k), "LogicalHBA"); }

hm_node* IscsiBackendTest::add_target(const std::string& name, const std::string& address, const std::string& port,
                                      int k) {
  hm_node* t = initialize_Target(lhba(k), nullptr, nullptr, nullptr);
  if (!t) return nullptr;
  set_prop_val(t, "TargetISCSIName", "%s", name.c_str());
  if (!address.empty()) {
    hm_node* p = initialize_TargetPortal(t, nullptr, nullptr, nullptr);
    set_prop_val(p, "TargetIPAddress", "%s", address.c_str());
    set_prop_val(p, "TargetPortNumber", "%s", port.c_str());
  }
  return t;
}

hm_node* IscsiBackendTest::add_session(hm_node* target, const std::string& qualifier_hex, const std::string& initiator,
                                       const std::string& status, const std::string& address,
                                       const std::string& port) {
  hm_node* s = initialize_Session(target, nullptr, nullptr, nullptr);
  if (!s) return nullptr;
  set_prop_val(s, "ISIDQualifier", "%s", qualifier_hex.c_str());
  set_prop_val(s, "SessionInitiatorName", "%s", initiator.c_str());
  set_prop_val(s, "SessionStatus", "%s", status.c_str());
  hm_node* c = initialize_Connection(s, nullptr, nullptr, nullptr);
  set_prop_val(c, "DestinationIPAddress", "%s", address.c_str());
  set_prop_val(c, "DestinationPortNumber", "%s", port.c_str());
  return s;
}

bool IscsiBackendTest::hang_firmware_session(hm_node* session, u32 flags) {
  vexo::sim::IscsiFunctionState& f = fw_iscsi();
  if (!session || f.session_count >= vexo::sim::kSimSessions) return false;
  session_params& record = f.sessions[f.session_count++];
  record = session_params{};
  // The count has already gone up, so the first session gets 0x5001.
  record.session_handle = 0x5000 + f.session_count;
  record.flags = flags;
  node_handle* h = vexo::adapter::new_node_handle(static_cast<u32>(vexo::adapter::function_index_of(function(0))));
  if (!h) return false;
  h->handle = record.session_handle;
  session->u.group->handle = h;
  return true;
}

std::string IscsiBackendTest::saved(const std::string& file) {
  std::ifstream in(vexo::host::host_path("/scratch/Quorix/" + file), std::ios::binary);
  std::ostringstream s;
  // A file that can't be opened gives an empty string, the same as an empty file.
  s << in.rdbuf();
  return s.str();
}

mode_t IscsiBackendTest::mode_of(const std::string& file) const {
  struct stat st;
  return ::stat(root.path("/scratch/Quorix/" + file).c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

std::string IscsiBackendTest::dump_writable() {
  char* text = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  // The stream's text and size are final only after fclose, so the string is built after it, and
  // the buffer is then ours to free.
  save_node(&ROOT, out, PROP_WRITABLE);
  std::fclose(out);
  std::string s(text, size);
  std::free(text);
  return s;
}

u32 IscsiBackendTest::restore(std::string text) {
  // fmemopen takes a writable buffer, which is why text is passed by value.
  FILE* in = fmemopen(text.data(), text.size(), "r");
  const u32 r = restore_hm(in);
  std::fclose(in);
  return r;
}

}  // namespace vexo::test
