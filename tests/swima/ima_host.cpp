// The stand-in IMA host.
#include "ima_host.h"

#include <dlfcn.h>
#include <zlib.h>

#include <fstream>

#include "engine/vexo.h"

namespace vexo::test {

namespace {
// Every IMA name of the library's export list.
std::vector<std::string> ima_names() {
  std::vector<std::string> names;
  std::ifstream in(VEXO_EXPORTS_FILE);
  bool in_section = false;
  for (std::string line; std::getline(in, line);) {
    // Each line starting with # opens a new section, so names are collected only between the IMA
    // heading and the next such line.
    if (!line.empty() && line[0] == '#') {
      in_section = line == "# IMA plugin";
      continue;
    }
    if (in_section && !line.empty()) names.push_back(line);
  }
  return names;
}
}  // namespace

ImaHost& ImaHost::instance() {
  // Built on first use and kept until the process ends, so all tests share one loaded module;
  // start() and stop() give each test its own state.
  static ImaHost host;
  return host;
}

ImaHost::ImaHost() {
  // RTLD_NOW makes an unresolved reference fail here instead of in the middle of a test;
  // RTLD_LOCAL keeps the module's symbols out of later lookups by other libraries.
  module_ = dlopen(VEXO_IMA_MODULE, RTLD_NOW | RTLD_LOCAL);
  if (!module_) {
    // A constructor cannot use ASSERT, so the failure is recorded, module_ stays null and start()
    // refuses to go on.
    ADD_FAILURE() << "cannot load " << VEXO_IMA_MODULE << ": " << dlerror();
    return;
  }
  for (const std::string& name : ima_names()) {
    void* p = dlsym(module_, name.c_str());
    EXPECT_NE(p, nullptr) << "entry point not resolved: " << name;
    entry_points_[name] = p;
  }
}

// Names outside the IMA list, such as the VEXO calls and the test hooks, are looked up in the
// module on each call.
void* ImaHost::symbol(const char* name) {
  auto it = entry_points_.find(name);
  if (it != entry_points_.end()) return it->second;
  void* p = module_ ? dlsym(module_, name) : nullptr;
  if (!p) ADD_FAILURE() << "no symbol " << name;
  return p;
}

void ImaHost::start(const TestRoot& root, const char* fixture, IMA_UINT owner, bool standins) {
  ASSERT_NE(module_, nullptr);
  // The fixture must be in place before the plugin opens it, and the preparation needs an open
  // plugin. started_ is set only after both checks pass, so stop() does nothing after a failed
  // start.
  ASSERT_EQ(fn<int(const char*, const char*)>("vexo_ima_test_install")(fixture, root.dir().c_str()), 0);
  ASSERT_EQ(fn<IMA_STATUS(IMA_UINT)>("IMA_VMW_PluginInit")(owner), IMA_STATUS_SUCCESS);
  owner_ = owner;
  started_ = true;
  fn<void(int)>("vexo_ima_test_prepare")(standins ? 1 : 0);
}

void ImaHost::stop() {
  if (!started_) return;
  // Clearing the flag first makes a second stop() harmless.
  started_ = false;
  // One cleanup per init; more do nothing.
  for (int i = 0; i < 8; ++i) fn<void()>("IMA_VMW_PluginCleanup")();
  fn<void()>("vexo_ima_test_release")();
}

void ImaHost::free_memory(void* block) { EXPECT_EQ(fn<IMA_STATUS(void*)>("IMA_FreeMemory")(block), 0u); }

namespace {
std::vector<IMA_OID> take(ImaHost& host, IMA_OID_LIST* block, IMA_STATUS s, IMA_STATUS* status) {
  std::vector<IMA_OID> ids;
  if (status) *status = s;
  // Must be the same dummy address that both list() overloads put into the pointer before the
  // call.
  auto* const kUntouched = reinterpret_cast<IMA_OID_LIST*>(static_cast<uintptr_t>(0xA5A5A5A5u));
  if (s != IMA_STATUS_SUCCESS) {
    EXPECT_EQ(block, kUntouched) << "the list pointer was written on failure";
    return ids;
  }
  EXPECT_NE(block, kUntouched);
  EXPECT_NE(block, nullptr);
  // The checks above do not end the function, so a bad pointer has to be turned away before it is
  // read.
  if (!block || block == kUntouched) return ids;
  ids.resize(block->oidCount);
  // The ids begin right after the four-byte count. They are copied as bytes because that offset
  // need not suit the alignment of an id.
  if (!ids.empty()) std::memcpy(ids.data(), reinterpret_cast<unsigned char*>(block) + 4, ids.size() * sizeof(IMA_OID));
  host.free_memory(block);
  return ids;
}
}  // namespace

std::vector<IMA_OID> ImaHost::list(const char* entry, const IMA_OID& oid, IMA_STATUS* status) {
  auto* block = reinterpret_cast<IMA_OID_LIST*>(static_cast<uintptr_t>(0xA5A5A5A5u));
  const IMA_STATUS s = fn<IMA_STATUS(IMA_OID, IMA_OID_LIST**)>(entry)(oid, &block);
  return take(*this, block, s, status);
}

std::vector<IMA_OID> ImaHost::list(const char* entry, IMA_STATUS* status) {
  auto* block = reinterpret_cast<IMA_OID_LIST*>(static_cast<uintptr_t>(0xA5A5A5A5u));
  const IMA_STATUS s = fn<IMA_STATUS(IMA_OID_LIST**)>(entry)(&block);
  return take(*this, block, s, status);
}

// Walks down from tag 0, the root, one name at a time. For "Stoneweaver0/iSCSIPhysicalHBA0" the
// first slash is at 12, so the second lookup starts at 13 below the tag just found. An empty path
// gives 0.
uint32_t ImaHost::tag(const std::string& path) {
  auto get_tag = fn<uint32_t(uint32_t, const char*, uint32_t*, uint32_t)>("VEXO_get_node_tag");
  uint32_t t = 0;
  size_t start = 0;
  while (start < path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (get_tag(t, path.substr(start, end - start).c_str(), &t, 0) != 0) return 0xFFFFFFFFu;
    start = end + 1;
  }
  return t;
}

std::string ImaHost::value(const std::string& path, const char* property) {
  auto get_tag = fn<uint32_t(uint32_t, const char*, uint32_t*, uint32_t)>("VEXO_get_node_tag");
  auto get_val = fn<uint32_t(uint32_t, uint32_t, char*, int32_t)>("VEXO_get_property_val");
  const uint32_t group = tag(path);
  uint32_t prop = 0;
  char value[256] = {};
  // The order matters: the group must exist before the property is looked up in it, and its tag is
  // needed for the value. A failure at any step gives "<failed>", which no caller can take for an
  // empty value.
  if (group == 0xFFFFFFFFu || get_tag(group, property, &prop, NODE_PROPERTY) != 0 ||
      get_val(group, prop, value, sizeof value) != 0)
    return "<failed>";
  return value;
}

IMA_OID ImaHost::oid(IMA_OBJECT_TYPE type, const std::string& path, IMA_UINT owner) {
  const uint32_t t = tag(path);
  const uint32_t check =
      static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(path.data()), static_cast<uInt>(path.size())));
  // The shift binds tighter than the |, so the check value fills the high word and the tag the low
  // one. path_of() relies on this when it cuts the number to 32 bits.
  return IMA_OID{type, owner, static_cast<uint64_t>(check) << 32 | t};
}

}  // namespace vexo::test
